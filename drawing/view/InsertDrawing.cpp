// Measuring, drawing and picking of block references, dimensions, images
// and wipeouts.
//
// A reference never changes its block: every call works on a deep copy of
// the block whose entities are moved to the reference's place. A dimension
// is drawn as a reference to its own block at the origin.

#include "drawing/PlaneSpaceUtils.h"
#include "drawing/model/AcadBlock.h"
#include "drawing/model/AcadImage.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/EntityDrawing.h"
#include "platform/draw/Region.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace drawing {

namespace {

using platform::draw::DrawContext;
using platform::draw::Point;

// The blocks being expanded by the references on the call stack. A block
// met again while it is being expanded refers to itself: it is not expanded
// a second time. The depth cap stops chains of distinct blocks as well.
std::vector<const ACAD_BLOCK*>& blocksInExpansion() {
    static std::vector<const ACAD_BLOCK*> stack;
    return stack;
}
constexpr size_t kMaxBlockNesting = 64;

// The colour number that stands for the block (BYBLOCK) in an entity.
constexpr int32_t kColourByBlock = 0;

// The colour an entity of colour BYBLOCK takes from its reference: the
// reference's own, or its layer's when the reference is drawn by layer
// (then the entity, which may lie on a layer of its own, carries that
// layer's colour number; without the layer it stays by layer).
int32_t colourFromReference(const ACAD_INSERT& ref) {
    if (ref.color != 256 && ref.color != -1 && ref.color != kColourByBlock) return ref.color;
    const int index = ref.owner != nullptr ? ref.owner->FindLayerIndexAnyCase(ref.layer.c_str()) : -1;
    if (index < 0) return -1;
    return ref.owner->layers[std::size_t(index)].color;
}

// The linetype an entity of linetype BYBLOCK takes from its reference. A
// reference has no linetype of its own (it is drawn by layer): the linetype
// of its layer, or by layer when the layer is missing.
std::string lineTypeFromReference(const ACAD_INSERT& ref) {
    const int index = ref.owner != nullptr ? ref.owner->FindLayerIndexAnyCase(ref.layer.c_str()) : -1;
    if (index < 0) return "BYLAYER";
    return ref.owner->layers[std::size_t(index)].lineType;
}

// A block's entities on layer "0" are drawn on the reference's layer, and
// those of colour or linetype BYBLOCK in the reference's, as in every DXF
// reader.
void takeReferenceAttributes(ACAD_ENTITY& entity, const ACAD_INSERT& ref) {
    if (entity.color == kColourByBlock) entity.color = colourFromReference(ref);
    if (entity.lineType == "BYBLOCK") entity.lineType = lineTypeFromReference(ref);
    if (entity.layer == "0") entity.layer = ref.layer;
}

// A block is placed so that its base point lands on the reference's
// insertion point: a point p of the block goes to S R (p - base) + insertion.
// The offset of the reference's transform becomes insertion - S R base
// (worked out in double precision from the reference's own point).
void placeBasePointAtInsertion(const ACAD_INSERT& ref, const DxfPoint3& base, const float rotation[9],
                               const float scale[9], float offset[3]) {
    if (base.x == 0.0 && base.y == 0.0 && base.z == 0.0) return;
    const double b[3] = {base.x, base.y, base.z};
    auto times = [](const float m[9], const double v[3], int row) {
        return double(m[3 * row]) * v[0] + double(m[3 * row + 1]) * v[1] + double(m[3 * row + 2]) * v[2];
    };
    const double turned[3] = {times(rotation, b, 0), times(rotation, b, 1), times(rotation, b, 2)};
    const double insertion[3] = {ref.insertPoint.x, ref.insertPoint.y, ref.insertPoint.z};
    for (int i = 0; i < 3; ++i) offset[i] = float(insertion[i] - times(scale, turned, i));
}

// A reference's block copied and moved into place for the length of a call.
class PlacedBlockCopy {
public:
    PlacedBlockCopy(const ACAD_INSERT& ref, const ACAD_BLOCK& block) {
        blocksInExpansion().push_back(&block);
        m_copy.CopyFrom(block);
        float offset[3], rotation[9], scale[9];
        ref.GetTransform(offset, rotation, scale);
        placeBasePointAtInsertion(ref, block.basePoint, rotation, scale, offset);
        for (auto& entity : m_copy.entities) {
            entity->TransformF(rotation, offset, scale);
            entity->owner = ref.owner;
            takeReferenceAttributes(*entity, ref);
        }
    }
    ~PlacedBlockCopy() { blocksInExpansion().pop_back(); }
    PlacedBlockCopy(const PlacedBlockCopy&) = delete;
    PlacedBlockCopy& operator=(const PlacedBlockCopy&) = delete;

    ACAD_BLOCK& block() { return m_copy; }

private:
    ACAD_BLOCK m_copy;
};

// The union of the rectangles in list order; (0, 0, 0, 0) without entities.
template <class F>
CFRect unionOfEntities(ACAD_BLOCK& block, F extentsOf) {
    CFRect box;
    bool first = true;
    for (auto& entity : block.entities) {
        const CFRect r = extentsOf(*entity);
        box = first ? r : (box | r);
        first = false;
    }
    return box;
}

}  // namespace

// ---- INSERT -----------------------------------------------------------------------

void ACAD_INSERT::GetTransform(float offset[3], float rot[9], float scale[9]) const {
    offset[0] = float(insertPoint.x);
    offset[1] = float(insertPoint.y);
    offset[2] = float(insertPoint.z);
    const double a = rotation * 3.141592653589793 / 180.0;
    const float c = float(std::cos(a)), s = float(std::sin(a));
    const float r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    const float k[9] = {float(scaleX), 0, 0, 0, float(scaleY), 0, 0, 0, 1};
    std::copy(r, r + 9, rot);
    std::copy(k, k + 9, scale);
}

ACAD_BLOCK* ACAD_INSERT::ExpandableBlock() const {
    ACAD_BLOCK* block = FindBlock(blockName);
    if (block == nullptr) return nullptr;
    const auto& stack = blocksInExpansion();
    if (stack.size() >= kMaxBlockNesting) return nullptr;
    if (std::find(stack.begin(), stack.end(), block) != stack.end()) return nullptr;
    return block;
}

CFRect ACAD_INSERT::GetExtents() const {
    const ACAD_BLOCK* found = ExpandableBlock();
    if (found == nullptr) return {};
    PlacedBlockCopy copy(*this, *found);
    return unionOfEntities(copy.block(), [](ACAD_ENTITY& e) { return e.GetExtents(); });
}

CFRect ACAD_INSERT::GetViewExtents(double rotationAngle, double tilt) const {
    const ACAD_BLOCK* found = ExpandableBlock();
    if (found == nullptr) return {};
    PlacedBlockCopy copy(*this, *found);
    return unionOfEntities(copy.block(),
                           [&](ACAD_ENTITY& e) { return e.GetViewExtents(rotationAngle, tilt); });
}

void ACAD_INSERT::Draw(DrawContext* dc, CFCoor* coor, double, double) {
    const ACAD_BLOCK* found = ExpandableBlock();
    if (found == nullptr) return;
    PlacedBlockCopy copy(*this, *found);
    // The copies stand where the placement put them, base point included.
    // Those on a layer that is off or frozen are left out, as the plan view
    // leaves out such entities of the drawing.
    for (auto& entity : copy.block().entities) {
        if (IsOnHiddenLayer(*entity)) continue;
        entity->highlight = highlight;
        entity->Draw(dc, coor, 0, 0);
    }
}

void ACAD_INSERT::DrawAtView(DrawContext* dc, CFCoor* coor, double rotationAngle, double tilt) {
    const ACAD_BLOCK* found = ExpandableBlock();
    if (found == nullptr) return;
    PlacedBlockCopy copy(*this, *found);
    for (auto& entity : copy.block().entities) {
        entity->highlight = highlight;
        entity->DrawAtView(dc, coor, rotationAngle, tilt);
    }
}

int ACAD_INSERT::IsInRegion(const CFRegion* region, int mode, double rotationAngle, double tilt) {
    const ACAD_BLOCK* found = ExpandableBlock();
    if (found == nullptr || region == nullptr) return 0;
    PlacedBlockCopy copy(*this, *found);
    int result = 0;
    for (auto& entity : copy.block().entities) {
        result = entity->IsInRegion(region, mode, rotationAngle, tilt);
        if (mode != 0 && result == 0) return 0;
        if (mode == 0 && result != 0) return 1;
    }
    return result;
}

// ---- DIMENSION --------------------------------------------------------------------

void ACAD_DIMENSION::MakeReference(const ACAD_DIMENSION& dim, ACAD_INSERT& ref) {
    ref.blockName = dim.blockName;
    ref.highlight = dim.highlight;
    ref.color = dim.color;
    ref.layer = dim.layer;
    ref.owner = dim.owner;
    ref.insertPoint = {0, 0, 0};
    ref.rotation = 0;
    ref.scaleX = ref.scaleY = 1;
}

CFRect ACAD_DIMENSION::GetExtents() const {
    ACAD_INSERT ref;
    MakeReference(*this, ref);
    return ref.GetExtents();
}

CFRect ACAD_DIMENSION::GetViewExtents(double rotation, double tilt) const {
    ACAD_INSERT ref;
    MakeReference(*this, ref);
    return ref.GetViewExtents(rotation, tilt);
}

void ACAD_DIMENSION::Draw(DrawContext* dc, CFCoor* coor, double, double) {
    ACAD_INSERT ref;
    MakeReference(*this, ref);
    ref.Draw(dc, coor, 0, 0);
}

void ACAD_DIMENSION::DrawAtView(DrawContext* dc, CFCoor* coor, double rotation, double tilt) {
    ACAD_INSERT ref;
    MakeReference(*this, ref);
    ref.DrawAtView(dc, coor, rotation, tilt);
}

int ACAD_DIMENSION::IsInRegion(const CFRegion* region, int mode, double rotation, double tilt) {
    ACAD_INSERT ref;
    MakeReference(*this, ref);
    return ref.IsInRegion(region, mode, rotation, tilt);
}

// ---- IMAGE and WIPEOUT ------------------------------------------------------------

CFRect ACAD_IMAGE::GetExtents() const {
    float b[4];
    GetClipBounds(b);
    // Assigned field by field: the constructor would order an inverted box.
    CFRect box;
    box.xMin = b[0];
    box.yMin = b[1];
    box.xMax = b[2];
    box.yMax = b[3];
    return box;
}

CFRect ACAD_IMAGE::GetViewExtents(double rotation, double tilt) const {
    ACAD_IMAGE projected;
    float px = 0, py = 0;
    ProjectToView(insertPoint[0], insertPoint[1], insertPoint[2], float(rotation), float(tilt), &px, &py);
    projected.insertPoint[0] = px;
    projected.insertPoint[1] = py;
    projected.insertPoint[2] = 0;
    for (size_t i = 0; i < clipX.size() && i < clipY.size(); ++i) {
        float vx = 0, vy = 0;
        ProjectToView(float(insertPoint[0] + clipX[i]), float(insertPoint[1] + clipY[i]), insertPoint[2],
                      float(rotation), float(tilt), &vx, &vy);
        projected.clipX.push_back(double(vx) - px);
        projected.clipY.push_back(double(vy) - py);
    }
    return projected.ACAD_IMAGE::GetExtents();
}

void ACAD_IMAGE::Draw(DrawContext* dc, CFCoor* coor, double, double) {
    EntityDrawColour(*this, color);
    if (dc == nullptr || coor == nullptr || dc->isMetafile()) return;
    const DrawContext* current = g_clipDC.m_pDC != nullptr ? g_clipDC.m_pDC : dc;
    const platform::draw::ColorRef fill = current->bkColor();
    const size_t n = std::min(clipX.size(), clipY.size());
    std::vector<Point> device;
    if (clipType == 1) {
        if (n < 2) return;
        const double x0 = insertPoint[0] + clipX[0], y0 = insertPoint[1] + clipY[0];
        const double x1 = insertPoint[0] + clipX[1], y1 = insertPoint[1] + clipY[1];
        device = {ViewPointToDevice(*coor, x0, y0), ViewPointToDevice(*coor, x1, y0), ViewPointToDevice(*coor, x1, y1),
                  ViewPointToDevice(*coor, x0, y1)};
    } else {
        for (size_t i = 0; i < n; ++i)
            device.push_back(ViewPointToDevice(*coor, insertPoint[0] + clipX[i], insertPoint[1] + clipY[i]));
    }
    const platform::draw::Region area = platform::draw::Region::fromPolygon(device, platform::draw::ALTERNATE);
    if (area.isEmpty()) return;
    dc->fillRegion(area, platform::draw::Brush::solid(fill));
}

int ACAD_IMAGE::IsInRegion(const CFRegion* region, int mode, double, double) {
    if (region == nullptr) return 0;
    const size_t n = std::min(clipX.size(), clipY.size());
    std::vector<float> points;
    points.reserve(3 * n);
    for (size_t i = 0; i < n; ++i) {
        points.push_back(float(insertPoint[0] + clipX[i]));
        points.push_back(float(insertPoint[1] + clipY[i]));
        points.push_back(0.0f);
    }
    const CFRegion polygon(points.data(), int(n));
    return PointsInRegion(*region, polygon, mode) ? 1 : 0;
}

}  // namespace drawing
