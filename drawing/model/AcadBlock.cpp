#include "drawing/model/AcadBlock.h"

#include "drawing/model/DxfEntityRecords.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/model/DxfObjectCoordinates.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace drawing {

namespace {

template <class T>
std::unique_ptr<ACAD_ENTITY> copied(const ACAD_ENTITY& source) {
    auto entity = std::make_unique<T>();
    *entity = static_cast<const T&>(source);
    return entity;
}

// DXF places a block by scaling it along its own axes and then turning it
// (R S); the drawing model turns it and then scales it along the drawing's
// axes (S R). Where a placement has the same meaning in both, the one form
// is made the other: equal scales need nothing; opposite ones (a mirrored
// block) turn the other way, as R(a) S = S R(-a); a half turn needs
// nothing and a quarter turn swaps the scales, as R(90) S(x, y) =
// S(y, x) R(90). Any other placement (unequal scales turned by another
// angle) shears its block, which neither form can hold for every entity: it
// is kept as it is. The change is its own inverse, so it serves reading
// and writing alike.
void exchangePlacementForm(double& rotation, double& scaleX, double& scaleY) {
    auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); };
    if (same(scaleX, scaleY) || !std::isfinite(rotation)) return;
    if (same(scaleX, -scaleY)) {
        const double turn = std::fmod(rotation, 360.0);
        rotation = turn == 0.0 ? 0.0 : (turn > 0.0 ? 360.0 - turn : -turn);
        return;
    }
    const double halfTurns = std::fmod(std::fabs(rotation), 180.0);
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
    if (near(halfTurns, 90.0)) std::swap(scaleX, scaleY);
}

}  // namespace

// ---- INSERT ----------------------------------------------------------------

ACAD_INSERT::ACAD_INSERT() { Reset(); }

void ACAD_INSERT::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    color = -1;
    blockName.clear();
    insertPoint = {};
    scaleX = 1.0;
    scaleY = 1.0;
    rotation = 0.0;
    columnCount = rowCount = 1;
    columnStep = rowStep = {};
}

int ACAD_INSERT::ReadDxf(DxfReader& in) {
    Reset();
    DxfExtrusion extrusion;
    double columnSpacing = 0.0;
    double rowSpacing = 0.0;
    const int result = ReadDxfRecord(in, "INSERT", [&](int32_t& code, std::string_view& value) {
        if (ReadDxfPointGroup(code, value, '0', insertPoint) || extrusion.ReadGroup(code, value)) return true;
        if (code == 8)
            SetDxfField(layer, value);
        else if (code == 2)
            SetDxfField(blockName, value);
        else if (code == 41)
            scaleX = DxfReal(value);
        else if (code == 42)
            scaleY = DxfReal(value);
        else if (code == 50)
            rotation = DxfReal(value);
        else if (code == 62)
            color = DxfInt(value);
        else if (code == 70)
            columnCount = std::max(DxfInt(value), 1);
        else if (code == 71)
            rowCount = std::max(DxfInt(value), 1);
        else if (code == 44)
            columnSpacing = DxfReal(value);
        else if (code == 45)
            rowSpacing = DxfReal(value);
        else
            ReadXData(code, value, in);
        return true;
    });
    if (result == 0) return 0;
    // Arrays larger than any drawing holds are damage, not a drawing.
    const int64_t copies = int64_t(columnCount) * rowCount;
    if (copies > 1 && (copies > int64_t(kDxfMaxArrayCopies) || !in.TakeArrayCopies(std::size_t(copies)))) return 0;
    const DxfObjectCoordinates ocs = DxfObjectCoordinates::FromExtrusion(extrusion);
    {
        // The steps run along the reference's turned axes in its plane.
        const double a = rotation * 3.141592653589793 / 180.0;
        const DxfPoint3 origin = ocs.ToWorld({});
        auto worldStep = [&](double x, double y) {
            const DxfPoint3 p = ocs.ToWorld({x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a), 0});
            return DxfPoint3{p.x - origin.x, p.y - origin.y, p.z - origin.z};
        };
        columnStep = worldStep(columnSpacing, 0.0);
        rowStep = worldStep(0.0, rowSpacing);
    }
    // The placement in the model's form, in the reference's plane.
    exchangePlacementForm(rotation, scaleX, scaleY);
    if (!ocs.IsWorld()) {
        // A reference turns its block and then scales it along the drawing's
        // axes. The block's x axis keeps its world direction; under a
        // mirrored plane the scale along x changes sign and the turn is the
        // one that, so mirrored, gives that direction (under (0, 0, -1) the
        // turn stays as it is).
        insertPoint = ocs.ToWorld(insertPoint);
        const double direction = ocs.AngleToWorld(rotation);
        if (ocs.Mirrors()) {
            scaleX = -scaleX;
            rotation = 180.0 - direction;
        } else {
            rotation = direction;
        }
    }
    return result;
}

std::vector<std::unique_ptr<ACAD_INSERT>> ACAD_INSERT::ArrayCopies() const {
    std::vector<std::unique_ptr<ACAD_INSERT>> copies;
    const int32_t columns = std::max(columnCount, 1);
    const int32_t rows = std::max(rowCount, 1);
    if (int64_t(columns) * rows > int64_t(kDxfMaxArrayCopies)) return copies;
    copies.reserve(std::size_t(columns) * std::size_t(rows));
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            auto copy = std::make_unique<ACAD_INSERT>(*this);
            copy->columnCount = copy->rowCount = 1;
            copy->columnStep = copy->rowStep = {};
            copy->insertPoint.x = insertPoint.x + column * columnStep.x + row * rowStep.x;
            copy->insertPoint.y = insertPoint.y + column * columnStep.y + row * rowStep.y;
            copy->insertPoint.z = insertPoint.z + column * columnStep.z + row * rowStep.z;
            copies.push_back(std::move(copy));
        }
    }
    return copies;
}

int ACAD_INSERT::WriteR12(DxfWriter& out) {
    out.Pair("  0", "INSERT");
    out.Pair("  8", layer);
    // The colour is read (the block's entities of colour BYBLOCK take it),
    // so it is written too, as every entity's is: when it is given.
    if (color >= 0) out.Int(" 62", color);
    WritePlacement(out);
    return 1;
}

namespace {

// A scale factor with two decimals, as references are written, or with six
// when two would change it by more than a thousandth of itself: a block
// scaled by 0.001 (millimetres to metres) written "0.00" would vanish.
void writeScale(DxfWriter& out, const char* code, double scale) {
    const double twoDecimals = DxfDouble(FormatReal(scale, 2));
    const bool kept = std::fabs(twoDecimals - scale) <= 1e-3 * std::fabs(scale);
    out.Real(code, scale, kept ? 2 : 6);
}

}  // namespace

void ACAD_INSERT::WritePlacement(DxfWriter& out) {
    // The placement in the form DXF gives it (see exchangePlacementForm).
    double turn = rotation, x = scaleX, y = scaleY;
    exchangePlacementForm(turn, x, y);
    out.Pair("  2", blockName);
    WriteDxfPoint(out, insertPoint, '0', 2);
    writeScale(out, " 41", x);
    writeScale(out, " 42", y);
    out.Real(" 50", turn, 2);
    WriteXData(out);
}

int ACAD_INSERT::WriteR2000(DxfWriter& out) {
    out.Pair("  0", "INSERT");
    out.Hex("  5", handle);
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    if (color >= 0) out.Int(" 62", color);
    out.Pair("100", "AcDbBlockReference");
    WritePlacement(out);
    return 1;
}

// ---- BLOCK -----------------------------------------------------------------

ACAD_BLOCK::ACAD_BLOCK() { Reset(); }

ACAD_BLOCK::~ACAD_BLOCK() = default;

void ACAD_BLOCK::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    name = "0";
    flags = 0;
    color = -1;
    basePoint = {};
    entities.clear();
    skippedEntities.clear();
}

ACAD_ENTITY* ACAD_BLOCK::WorkingEntity(int typeCode) { return WorkingEntityOf(*this, typeCode); }

int ACAD_BLOCK::ReadDxf(DxfReader& in) {
    Reset();
    int32_t code = kDxfNoCode;
    std::string_view value;
    if (!in.ReadPair(code, value) || code != 0 || value != "BLOCK") return 0;

    // Header.
    while (!in.AtEnd()) {
        std::size_t mark = in.Tell();
        in.ReadPair(code, value);
        if (EndsDxfRecord(code)) {
            in.Seek(mark);
            break;
        }
        if (code == 8)
            SetDxfField(layer, value);
        else if (code == 2)
            SetDxfField(name, value);
        else if (code == 70)
            flags = DxfInt(value);
        else
            ReadDxfPointGroup(code, value, '0', basePoint);
    }

    bool whole = true;
    for (;;) {
        // Whether each text gave its own width factor is told afresh, so
        // that the drawing's reader can give the others their style's.
        const int type = ReadNextKnownEntity(in, code, value, true, &skippedEntities, [this](int kind) {
            if (kind == kAcadText) curText.widthFactorRead = 0;
            return WorkingEntity(kind);
        });
        whole = type != kReadFailed;
        if (type == kReadFailed || type == kReadEnd) break;
        ACAD_ENTITY* working = WorkingEntity(type);
        if (working == nullptr) continue;
        AppendReadEntity(entities, type, *working);
    }
    // The block ends just after its ENDBLK pair, or at the end of the text;
    // entities end earlier at ENDSEC or EOF, or where an entity could not be
    // read.
    while (!(code == 0 && value == "ENDBLK") && in.ReadPair(code, value)) {
    }
    return whole ? 1 : 0;
}

int ACAD_BLOCK::ReadNextEntity(DxfReader& in) {
    int32_t code = kDxfNoCode;
    std::string_view value;
    return ReadNextKnownEntity(in, code, value, true, &skippedEntities,
                               [this](int type) { return WorkingEntity(type); });
}

int ACAD_BLOCK::WriteR12(DxfWriter& out) {
    out.Pair("  0", "BLOCK");
    out.Pair("  8", layer);
    out.Pair("  2", name);
    out.Int(" 70", flags);
    WriteDxfPoint(out, basePoint, '0', 2);
    out.Pair("  1", "");
    for (const auto& entity : entities) entity->WriteR12(out);
    out.Pair("  0", "ENDBLK");
    return 1;
}

int ACAD_BLOCK::WriteR2000Block(DxfWriter& out, uint32_t* nextHandle) {
    const uint32_t first = handle;
    out.Pair("  0", "BLOCK");
    out.Hex("  5", first);
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    out.Pair("100", "AcDbBlockBegin");
    out.Pair("  2", name);
    out.Int(" 70", flags);
    WriteDxfPoint(out, basePoint, '0', 6);
    out.Pair("  3", name);
    out.Pair("  1", "");
    uint32_t next = first + 1;
    for (const auto& entity : entities) {
        entity->handle = next++;
        entity->WriteR2000(out);
        // An entity that takes a second handle leaves its field past it.
        next = std::max(next, entity->handle);
    }
    out.Pair("  0", "ENDBLK");
    out.Hex("  5", next);
    out.Pair("100", "AcDbEntity");
    out.Pair("  8", layer);
    out.Pair("100", "AcDbBlockEnd");
    handle = next + 1;
    if (nextHandle != nullptr) *nextHandle = handle;
    return 1;
}

int ACAD_BLOCK::WriteR2000(DxfWriter&) { return 1; }

ACAD_BLOCK* ACAD_BLOCK::CopyFrom(const ACAD_BLOCK& source) {
    if (&source == this) return this;
    Reset();
    layer = source.layer;
    name = source.name;
    color = source.color;
    basePoint = source.basePoint;
    flags = source.flags;
    id = source.id;
    highlight = source.highlight;
    for (const auto& entity : source.entities)
        if (auto copy = CloneEntity(entity->GetType(), *entity)) entities.push_back(std::move(copy));
    return this;
}

// ---- factory ---------------------------------------------------------------

std::unique_ptr<ACAD_ENTITY> CloneEntity(int typeCode, const ACAD_ENTITY& source) {
    // The source must be of the code's class: a mismatch creates nothing.
    if (source.GetType() != typeCode) return nullptr;
    switch (typeCode) {
        case kAcadPoint: return copied<ACAD_POINT>(source);
        case kAcadLine: return copied<ACAD_LINE>(source);
        case kAcadText: return copied<ACAD_TEXT>(source);
        case kAcadCircle: return copied<ACAD_CIRCLE>(source);
        case kAcadArc: return copied<ACAD_ARC>(source);
        case kAcadPolyline: {
            auto polyline = std::make_unique<ACAD_POLYLINE>();
            polyline->CopyGeometry(static_cast<const ACAD_POLYLINE&>(source));
            return polyline;
        }
        case kAcadSolid: return copied<ACAD_SOLID>(source);
        case kAcad3DFace: return copied<ACAD_3DFACE>(source);
        case kAcadInsert: return copied<ACAD_INSERT>(source);
        case kAcadDimension: return copied<ACAD_DIMENSION>(source);
        case kAcadHatch: {
            auto hatch = std::make_unique<ACAD_HATCH>();
            hatch->CopyFrom(static_cast<const ACAD_HATCH&>(source));
            return hatch;
        }
        case kAcadImage:
        case kAcadWipeout: {
            std::unique_ptr<ACAD_IMAGE> image;
            if (typeCode == kAcadImage)
                image = std::make_unique<ACAD_IMAGE>();
            else
                image = std::make_unique<ACAD_WIPEOUT>();
            image->CopyFrom(static_cast<const ACAD_IMAGE&>(source));
            return image;
        }
        default: return nullptr;
    }
}

}  // namespace drawing
