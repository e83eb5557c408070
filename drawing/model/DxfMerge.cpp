// Merging one drawing into another: the records and blocks the target
// lacks, then a moved copy of every entity.

#include "drawing/DlgPrompt.h"
#include "drawing/model/Dxf.h"

#include <cmath>
#include <cstdio>

namespace drawing {

namespace {

// Appends the records of `from` whose names `to` lacks; false after the
// overflow prompt. Copied records belong to the target drawing.
template <class Record>
bool mergeTable(DXF& target, std::vector<Record>& to, int32_t& count, int32_t capacity,
                const std::vector<Record>& from, int32_t fromCount, const char* overflow) {
    const int32_t n = std::min<int32_t>(fromCount, int32_t(from.size()));
    for (int32_t i = 0; i < n; ++i) {
        const Record& record = from[std::size_t(i)];
        bool present = false;
        for (int32_t k = 0; k < count && std::size_t(k) < to.size() && !present; ++k)
            present = to[std::size_t(k)].name == record.name;
        if (present) continue;
        if (count + 1 > capacity || std::size_t(count) >= to.size()) {
            ShowPrompt(201, overflow);
            return false;
        }
        to[std::size_t(count)] = record;
        to[std::size_t(count)].owner = &target;
        ++count;
    }
    return true;
}

template <class M>
int transformEntity(ACAD_ENTITY& entity, const M* offset, const M* rotation, const M* scale) {
    if constexpr (std::is_same_v<M, double>)
        return entity.TransformD(rotation, offset, scale);
    else
        return entity.TransformF(rotation, offset, scale);
}

// Gives a merged dimension that no builder draws (a diameter, two-line
// angular or ordinate dimension, or one whose block cannot be built) the
// block it had in the source, under its new name and moved as the entities
// are: a dimension's block is drawn at the origin, so its entities lie where
// the drawing's do. Without it the merged dimension would not be drawn.
template <class M>
void copySourceDimensionBlock(DXF& target, const DXF& source, const std::string& sourceName,
                              const ACAD_DIMENSION& dim, const M* offset, const M* rotation, const M* scale) {
    const ACAD_BLOCK* from = source.FindBlockByName(sourceName.c_str());
    if (from == nullptr || from->entities.empty()) return;
    auto block = std::make_unique<ACAD_BLOCK>();
    block->CopyFrom(*from);
    block->name = dim.blockName;
    for (auto& entity : block->entities) {
        entity->owner = &target;
        transformEntity(*entity, offset, rotation, scale);
    }
    target.blocks.push_back(std::move(block));
}

}  // namespace

template <class M>
static int mergeDrawing(DXF& target, const DXF& source, const M* offset, const M* rotation, const M* scale) {
    if (!mergeTable(target, target.ltypes, target.Num_LType, target.Max_LType, source.ltypes, source.Num_LType,
                    "线型表超界，请增大线型表个数"))
        return 0;
    if (!mergeTable(target, target.layers, target.Num_Layer, target.Max_Layer, source.layers, source.Num_Layer,
                    "层表超界，请增大层表个数"))
        return 0;
    if (!mergeTable(target, target.styles, target.Num_Style, target.Max_Style, source.styles, source.Num_Style,
                    "字型表超界，请增大字型表个数"))
        return 0;

    // Sizes are taken first: a drawing merged into itself copies what it
    // held before, once.
    const std::size_t blockCount = source.blocks.size();
    for (std::size_t i = 0; i < blockCount; ++i) {
        const ACAD_BLOCK& block = *source.blocks[i];
        if (block.name.rfind("*D", 0) == 0 || target.FindBlockByName(block.name.c_str()) != nullptr) continue;
        auto copy = std::make_unique<ACAD_BLOCK>();
        copy->CopyFrom(block);
        target.blocks.push_back(std::move(copy));
    }

    if (!mergeTable(target, target.dimStyles, target.Num_DimStyle, target.Max_DimStyle, source.dimStyles,
                    source.Num_DimStyle, "尺寸样式表超界，请增大尺寸样式表个数"))
        return 0;

    const std::size_t entityCount = source.entities.size();
    for (std::size_t i = 0; i < entityCount; ++i) {
        const ACAD_ENTITY& entity = *source.entities[i];
        const int type = entity.GetType();
        std::unique_ptr<ACAD_ENTITY> copy = CloneEntity(type, entity);
        if (!copy) continue;
        // Merged entities look their names up in the target, never in the
        // source, which may go first.
        copy->owner = &target;
        // Another program's dimension drawn at its style's DIMSCALE keeps
        // that scale as its own before a scale is laid on top of it: the
        // product is then written as its DIMSCALE override.
        if (type == kAcadDimension && scale != nullptr) {
            auto& dim = static_cast<ACAD_DIMENSION&>(*copy);
            const int styleIndex = target.FindDimStyleIndexAnyCase(dim.dimStyle.c_str());
            if (styleIndex >= 0) TakeStyleScale(dim, target.dimStyles[std::size_t(styleIndex)]);
        }
        transformEntity(*copy, offset, rotation, scale);
        if (type == kAcadDimension) {
            auto& dim = static_cast<ACAD_DIMENSION&>(*copy);
            const std::string sourceName = dim.blockName;
            ++target.dimBlockCount;
            char name[32];
            std::snprintf(name, sizeof name, "*D%d", target.dimBlockCount);
            dim.blockName = name;
            if (BuildDimensionBlock(target, dim) == 0)
                copySourceDimensionBlock(target, source, sourceName, dim, offset, rotation, scale);
        }
        target.entities.push_back(std::move(copy));
    }
    return 1;
}

int DXF::MergeDrawing(const DXF& source, const double* offset, const double* rotation, const double* scale) {
    return mergeDrawing(*this, source, offset, rotation, scale);
}

int DXF::MergeDrawingF(const DXF& source, const float* offset, const float* rotation, const float* scale) {
    return mergeDrawing(*this, source, offset, rotation, scale);
}

int DXF::MergeDrawingAt(const DXF& source, double dx, double dy, double angle, double sx, double sy) {
    const double threshold = double(1e-5f);
    double offset[3] = {dx, dy, 0.0};
    double rotation[9] = {};
    double scale[9] = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    const bool moved = std::fabs(dx) > threshold || std::fabs(dy) > threshold;
    const bool turned = std::fabs(angle) > threshold;
    const bool scaled = std::fabs(sx) > threshold || std::fabs(sy) > threshold;
    if (turned) {
        const double a = angle * 3.141592653589793 / 180.0;
        const double c = double(float(std::cos(a)));
        const double s = double(float(std::sin(a)));
        const double rows[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
        std::copy(rows, rows + 9, rotation);
    }
    return MergeDrawing(source, moved ? offset : nullptr, turned ? rotation : nullptr, scaled ? scale : nullptr);
}

}  // namespace drawing
