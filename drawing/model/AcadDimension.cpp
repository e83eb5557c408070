#include "drawing/model/AcadDimension.h"

#include "drawing/model/AcadTable.h"
#include "drawing/model/DxfLineIo.h"
#include "drawing/view/TextEngine.h"

#include <cmath>
#include <cstring>

namespace drawing {

namespace {

// Stores a coordinate group of the points 10..16 (x 1N, y 2N, z 3N).
bool readPointGroup(ACAD_DIMENSION& dim, int32_t code, std::string_view value) {
    DxfPoint3* points[] = {&dim.point10, &dim.point11, &dim.point12, &dim.point13,
                           &dim.point14, &dim.point15, &dim.point16};
    for (int i = 0; i < 7; ++i)
        if (ReadDxfPointGroup(code, value, char('0' + i), *points[i])) return true;
    return false;
}

// Reads the DSTYLE group after its "1000" "DSTYLE" pair, up to "1002" "}".
// This program's (RKDIMSTY) group names the variables by their group codes
// as three-column texts (" 40").
void readOverrides(ACAD_DIMENSION& dim, DxfReader& in) {
    int32_t code = kDxfNoCode;
    std::string_view value;
    for (;;) {
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return;
        if (EndsDxfRecord(code)) {
            in.Seek(mark);
            return;
        }
        if (code == 1002 && value == "}") return;
        if (code == 1000) {
            SetDxfField(dim.textPosition, value);
            continue;
        }
        if (code != 1070) continue;
        const std::string_view which = value;
        mark = in.Tell();
        if (!in.ReadPair(code, value)) return;
        if (EndsDxfRecord(code)) {
            in.Seek(mark);
            return;
        }
        if (which == " 14" && code == 1010) {
            // The point on the curve of a radius or diameter dimension,
            // which the R2000 form has no group of its own for: x here, y
            // and z in the 1020 and 1030 pairs after it.
            dim.point14.x = DxfReal(value);
            for (double* coordinate : {&dim.point14.y, &dim.point14.z}) {
                const int32_t wanted = coordinate == &dim.point14.y ? 1020 : 1030;
                mark = in.Tell();
                if (!in.ReadPair(code, value)) return;
                if (code != wanted) {
                    in.Seek(mark);
                    break;
                }
                *coordinate = DxfReal(value);
            }
        } else if (which == " 50")
            dim.angle = DxfReal(value);
        else if (which == " 40")
            dim.dimScale = DxfReal(value);
        else if (which == "144")
            dim.lengthFactor = DxfReal(value);
        else if (which == "280")
            dim.dimJust = DxfInt(value);
        else if (which == "287")
            dim.dimFit = DxfInt(value);
        else if (which == " 77")
            dim.dimTad = DxfInt(value);
    }
}

// The dimension variables a dimension holds of its own when another
// program's "ACAD" DSTYLE group overrides them: the override bit, the
// variable's group code and the member that holds it (a real, an integer or
// a text), in the order they are written back.
struct DstyleVariable {
    uint32_t bit;
    int32_t variable;
    double ACAD_DIMENSION::*real = nullptr;
    int32_t ACAD_DIMENSION::*integer = nullptr;
    std::string ACAD_DIMENSION::*text = nullptr;
};

const DstyleVariable kDstyleVariables[] = {
    {ACAD_DIMENSION::kOverrideScale, 40, &ACAD_DIMENSION::dimScale},
    {ACAD_DIMENSION::kOverrideLengthFactor, 144, &ACAD_DIMENSION::lengthFactor},
    {ACAD_DIMENSION::kOverrideJust, 280, nullptr, &ACAD_DIMENSION::dimJust},
    {ACAD_DIMENSION::kOverrideFit, 287, nullptr, &ACAD_DIMENSION::dimFit},
    {ACAD_DIMENSION::kOverrideTad, 77, nullptr, &ACAD_DIMENSION::dimTad},
    {ACAD_DIMENSION::kOverrideDec, 271, nullptr, &ACAD_DIMENSION::dimDec},
    {ACAD_DIMENSION::kOverrideZin, 78, nullptr, &ACAD_DIMENSION::dimZin},
    {ACAD_DIMENSION::kOverridePost, 3, nullptr, nullptr, &ACAD_DIMENSION::dimPost},
    {ACAD_DIMENSION::kOverrideRnd, 45, &ACAD_DIMENSION::dimRnd},
    {ACAD_DIMENSION::kOverrideTxt, 140, &ACAD_DIMENSION::dimTxt},
    {ACAD_DIMENSION::kOverrideAsz, 41, &ACAD_DIMENSION::dimAsz},
};

// Reads DXF's own DSTYLE group (application "ACAD") after its "1000"
// "DSTYLE" pair, up to "1002" "}": pairs of a 1070 naming a dimension
// variable by its group code (an integer, "40" or "    40") and the value's
// pair (1040 for reals, 1070 for integers, 1000 or 1005 for names). The
// variables the dimension holds are taken (the scale and length factor,
// the text's place, format and height, the arrow size); the others belong
// to the style here and are passed over.
void readAcadOverrides(ACAD_DIMENSION& dim, DxfReader& in) {
    int32_t code = kDxfNoCode;
    std::string_view value;
    for (;;) {
        std::size_t mark = in.Tell();
        if (!in.ReadPair(code, value)) return;
        if (EndsDxfRecord(code)) {
            in.Seek(mark);
            return;
        }
        if (code == 1002 && value == "}") return;
        if (code != 1070) continue;
        const int32_t variable = DxfInt(value);
        mark = in.Tell();
        if (!in.ReadPair(code, value)) return;
        if (EndsDxfRecord(code) || (code == 1002 && value == "}")) {
            in.Seek(mark);
            continue;
        }
        for (const DstyleVariable& held : kDstyleVariables) {
            if (held.variable != variable) continue;
            if (held.real) dim.*held.real = DxfReal(value);
            if (held.integer) dim.*held.integer = DxfInt(value);
            if (held.text) SetDxfField(dim.*held.text, value);
            dim.acadOverrides |= held.bit;
            break;
        }
    }
}

// A radius or diameter dimension of another program's record gives DXF's
// points: 15 on the curve, 10 the centre (radius) or the point opposite 15
// (diameter). This class holds the centre in point15, the point on the
// curve in point14 and the direction from the one to the other in `angle`,
// as the radius builder takes them; point10 stays as read.
void takeDxfRadialPoints(ACAD_DIMENSION& dim) {
    const DxfPoint3 onCurve = dim.point15;
    DxfPoint3 centre = dim.point10;
    if (dim.Kind() == 3) {
        centre.x = (dim.point10.x + onCurve.x) / 2.0;
        centre.y = (dim.point10.y + onCurve.y) / 2.0;
        centre.z = (dim.point10.z + onCurve.z) / 2.0;
    }
    dim.point14 = onCurve;
    dim.point15 = centre;
    double degrees = std::atan2(onCurve.y - centre.y, onCurve.x - centre.x) * 180.0 / M_PI;
    if (degrees < 0.0) degrees += 360.0;
    dim.angle = degrees;
}

}  // namespace

ACAD_DIMENSION::ACAD_DIMENSION() { Reset(); }

void ACAD_DIMENSION::Reset() {
    ACAD_ENTITY::Reset();
    layer = "0";
    lineType = "BYLAYER";
    color = -1;
    blockName.clear();
    dimStyle = "STANDARD";
    point10 = point11 = point12 = point13 = point14 = point15 = point16 = {};
    dimType = 0;
    text.clear();
    leaderLength = 100.0;
    angle = 0.0;
    dimScale = 1.0;
    lengthFactor = 1.0;
    textPosition = "TC";
    dimJust = 0;
    dimFit = 3;
    dimTad = 1;
    dimDec = 0;
    dimZin = 0;
    dimPost.clear();
    dimRnd = 0.0;
    dimTxt = 0.0;
    dimAsz = 0.0;
    dxfPointForm = false;
    acadOverrides = 0;
    leaderLengthRead = false;
}

bool ACAD_DIMENSION::WritesLeaderLength() const { return !dxfPointForm || leaderLengthRead; }

int ACAD_DIMENSION::ReadDxf(DxfReader& in) {
    Reset();
    // The application of the extended data being read (its 1001 pair) and
    // whether this program's group was met.
    std::string application;
    bool ownGroup = false;
    const int result = ReadDxfRecord(in, "DIMENSION", [&](int32_t& code, std::string_view& value) {
        if (ReadCommonGroup(code, value)) return true;
        if (readPointGroup(*this, code, value)) return true;
        if (code == 2)
            SetDxfField(blockName, value);
        else if (code == 3)
            SetDxfField(dimStyle, value);
        else if (code == 70)
            dimType = DxfInt(value);
        else if (code == 1)
            SetDxfField(text, value);
        else if (code == 40) {
            leaderLength = DxfReal(value);
            leaderLengthRead = true;
        }
        else if (code == 50)
            angle = DxfReal(value);
        else if (code == 1000 && value == "DSTYLE" && application == "ACAD")
            readAcadOverrides(*this, in);
        else if (code == 1000 && value == "DSTYLE") {
            readOverrides(*this, in);
            ownGroup = true;
        } else {
            if (code == 1001) application.assign(value);
            ReadXData(code, value, in);
        }
        return true;
    });
    if (result != 1) return result;
    dxfPointForm = !ownGroup;
    if (dxfPointForm && (Kind() == 3 || Kind() == 4)) takeDxfRadialPoints(*this);
    return result;
}

const DxfPoint3& ACAD_DIMENSION::Point15Written() const {
    return dxfPointForm && (Kind() == 3 || Kind() == 4) ? point14 : point15;
}

void ACAD_DIMENSION::WriteAcadOverrides(DxfWriter& out, bool r12) const {
    uint32_t which = acadOverrides;
    if (r12) which &= ~(kOverrideJust | kOverrideFit);
    // Another program's dimension keeps a scale or length factor that a
    // scaled merge gave it, as this program's group is not written for it.
    if (dxfPointForm && dimScale != 1.0) which |= kOverrideScale;
    if (dxfPointForm && lengthFactor != 1.0) which |= kOverrideLengthFactor;
    if (which == 0) return;
    out.Pair("1001", "ACAD");
    out.Pair("1000", "DSTYLE");
    out.Pair("1002", "{");
    for (const DstyleVariable& held : kDstyleVariables) {
        if (!(which & held.bit)) continue;
        out.Int("1070", held.variable);
        if (held.real) out.Real("1040", this->*held.real, 6);
        if (held.integer) out.Int("1070", this->*held.integer);
        if (held.text) out.Pair("1000", this->*held.text);
    }
    out.Pair("1002", "}");
}

void ACAD_DIMENSION::WriteOverrides(DxfWriter& out, bool r12) {
    WriteAcadOverrides(out, r12);
    // Another program's dimension has no group of this program: one would
    // make it read back in this program's form.
    if (dxfPointForm) {
        WriteXData(out);
        return;
    }
    out.Pair("1001", "RKDIMSTY");
    out.Pair("1000", "DSTYLE");
    out.Pair("1002", "{");
    out.Pair("1070", " 40");
    out.Real("1040", dimScale, 2);
    out.Pair("1070", "144");
    out.Real("1040", lengthFactor, 2);
    out.Pair("1070", "280");
    out.Int("1040", dimJust);
    out.Pair("1070", "287");
    out.Int("1040", dimFit);
    out.Pair("1070", " 77");
    out.Int("1040", dimTad);
    out.Pair("1000", textPosition);
    // The R2000 form of a radius or diameter dimension has groups for its
    // centre (15) and leader length alone: the point on the curve and the
    // direction the builder draws from the centre come here, so that the
    // dimension reads back, and merges, as it was made. Earlier saves,
    // without them, read as before; readers that do not know the group
    // pass over it.
    if (!r12 && (Kind() == 3 || Kind() == 4)) {
        out.Pair("1070", " 14");
        out.Real("1010", point14.x, 6);
        out.Real("1020", point14.y, 6);
        out.Real("1030", point14.z, 6);
        out.Pair("1070", " 50");
        out.Real("1040", angle, 6);
    }
    out.Pair("1002", "}");
    WriteXData(out);
}

int ACAD_DIMENSION::WriteR12(DxfWriter& out) {
    WriteCommonR12(out, "DIMENSION");
    out.Pair("  2", blockName);
    out.Pair("  3", dimStyle);
    WriteDxfPoint(out, point10, '0', 2);
    WriteDxfPoint(out, point11, '1', 2);
    WriteDxfPoint(out, point12, '2', 2);
    out.Int(" 70", dimType);
    out.Pair("  1", text);
    WriteDxfPoint(out, point13, '3', 2);
    WriteDxfPoint(out, point14, '4', 2);
    WriteDxfPoint(out, Point15Written(), '5', 2);
    WriteDxfPoint(out, point16, '6', 2);
    if (WritesLeaderLength()) out.Real(" 40", leaderLength, 2);
    out.Real(" 50", angle, 2);
    WriteOverrides(out, true);
    return 1;
}

int ACAD_DIMENSION::WriteR2000(DxfWriter& out) {
    WriteCommonR2000(out, "DIMENSION");
    out.Pair("100", "AcDbDimension");
    out.Pair("  2", blockName);
    out.Pair("  3", dimStyle);
    WriteDxfPoint(out, point10, '0', 6);
    WriteDxfPoint(out, point11, '1', 6);
    WriteDxfPoint(out, point12, '2', 6);
    out.Int(" 70", dimType);
    out.Pair("  1", text);
    const int32_t kind = Kind();
    switch (kind) {
        case 0:
        case 1:
            out.Pair("100", "AcDbAlignedDimension");
            WriteDxfPoint(out, point13, '3', 6);
            WriteDxfPoint(out, point14, '4', 6);
            if (kind == 0) {
                out.Real(" 50", angle, 6);
                out.Pair("100", "AcDbRotatedDimension");
            }
            break;
        case 3:
        case 4:
            out.Pair("100", kind == 3 ? "AcDbDiametricDimension" : "AcDbRadialDimension");
            WriteDxfPoint(out, Point15Written(), '5', 6);
            if (WritesLeaderLength()) out.Real(" 40", leaderLength, 6);
            break;
        case 2:
        case 5:
            // The points of the legs and the vertex come before 16, as DXF
            // has them; without them the angle is lost to every reader.
            out.Pair("100", kind == 2 ? "AcDb2LineAngularDimension" : "AcDb3PointAngularDimension");
            WriteDxfPoint(out, point13, '3', 6);
            WriteDxfPoint(out, point14, '4', 6);
            WriteDxfPoint(out, point15, '5', 6);
            WriteDxfPoint(out, point16, '6', 6);
            break;
        case 6:
            // An ordinate dimension: the feature's point and the end of its
            // leader.
            out.Pair("100", "AcDbOrdinateDimension");
            WriteDxfPoint(out, point13, '3', 6);
            WriteDxfPoint(out, point14, '4', 6);
            break;
        default: break;
    }
    WriteOverrides(out, false);
    return 1;
}

// ---- measuring and text placement ------------------------------------------

namespace {

// The y of p in the frame of the line through o with direction `angle`.
float acrossLine(float ox, float oy, float angle, float px, float py) {
    float dx = px - ox;
    float dy = py - oy;
    return -dx * std::sin(angle) + dy * std::cos(angle);
}

}  // namespace

float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py) {
    float direction = float(std::atan2(double(y2 - y1), double(x2 - x1)));
    if (direction < 0.0f) direction += float(2.0 * M_PI);
    return std::fabs(acrossLine(x1, y1, direction, px, py));
}

float DistanceFromLine(float ox, float oy, float angle, float px, float py) {
    return std::fabs(acrossLine(ox, oy, angle, px, py));
}

bool IsLeftOfLine(float ox, float oy, float angle, float px, float py) {
    return acrossLine(ox, oy, angle, px, py) >= 0.0f;
}

DimensionTextPlace PlaceDimensionText(const ACAD_DIMSTYLE& style, float scale, const char* code, float length,
                                      float angleDeg, float textWidth) {
    const float h = float(style.DIMTXT) * scale;
    const float g = float(style.DIMGAP) * scale;
    const float w = textWidth;
    const float l = length;
    const bool reversed = angleDeg > 90.0f && angleDeg <= 270.0f;
    const std::string position = code != nullptr ? code : "";

    struct Row {
        const char* code;
        float x, y, xr, yr;
    };
    const Row rows[] = {
        {"TC", l / 2 - w / 2, g, l / 2 + w / 2, -g},    {"TL", -w, g, l + w, -g},
        {"TR", l, g, 0.0f, -g},                         {"BC", l / 2 - w / 2, -(h + g), l / 2 + w / 2, h + g},
        {"BL", -w, -(h + g), l + w, h + g},             {"BR", l, -(h + g), 0.0f, h + g},
    };
    // An unknown code places the text as "TC".
    const Row* chosen = &rows[0];
    for (const Row& row : rows)
        if (position == row.code) {
            chosen = &row;
            break;
        }

    DimensionTextPlace place;
    place.x = reversed ? chosen->xr : chosen->x;
    place.y = reversed ? chosen->yr : chosen->y;
    place.angleDeg = reversed ? angleDeg + 180.0f : angleDeg;
    // Brought below 360 by the exact remainder: taking 360 off at a time
    // never ended for an angle of a damaged file (1e10 and more, where 360
    // is less than half a float's step), and an angle that is no finite
    // number has no direction at all.
    if (!std::isfinite(place.angleDeg))
        place.angleDeg = 0.0f;
    else if (place.angleDeg >= 360.0f)
        place.angleDeg = std::fmod(place.angleDeg, 360.0f);
    return place;
}

float DimensionTextWidth(const std::string& text, float height, float widthFactor) {
    return g_textEngine.TextWidth(text.c_str(), height, widthFactor);
}

}  // namespace drawing
