// Measuring and drawing a whole drawing through a view transform.

#include "drawing/LineIntersections.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/model/AcadTable.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CClipDC.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CRKCADPlatOption.h"
#include "drawing/view/CRkQuadTree.h"
#include "drawing/view/EntityDrawing.h"

#include <algorithm>

namespace drawing {

namespace {

using platform::draw::DrawContext;
using platform::draw::Rect;

// The first entity's box is taken as it is, because uniting it with the default box could pull
// that box's coordinates into the result. A drawing without entities gives the default box.
template <class F>
CFRect unionOfDrawing(DXF& drawing, F extentsOf) {
    CFRect box;
    bool first = true;
    for (auto& entity : drawing.entities) {
        entity->owner = &drawing;
        const CFRect r = extentsOf(*entity);
        box = first ? r : (box | r);
        first = false;
    }
    return box;
}

bool isOpaqueText(const ACAD_ENTITY& entity) {
    return entity.GetType() == kAcadText && static_cast<const ACAD_TEXT&>(entity).opaque != 0;
}

// True when the extents meet the visible rectangle: the boxes overlap, a
// box of zero height or width inside counting as meeting it.
bool extentsMeetView(const CFRect& e, const CFRect& view) {
    return RectsOverlap2f(e.xMin, e.yMin, e.xMax, e.yMax, view.xMin, view.yMin, view.xMax, view.yMax, 0.0f) != 0;
}

// An all-zero rectangle is how a caller of DrawInRect asks for the whole drawing.
bool isEmptyRect(const Rect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

CFRect DXF::GetExtents() {
    return unionOfDrawing(*this, [](ACAD_ENTITY& e) { return e.GetExtents(); });
}

CFRect DXF::GetViewExtents(double rotation, double tilt) {
    return unionOfDrawing(*this, [&](ACAD_ENTITY& e) { return e.GetViewExtents(rotation, tilt); });
}

void DXF::Draw(DrawContext* dc, CFCoor* view, double rotation, double tilt) {
    // The view is stored before the checks, so a null view or a drawing not in memory still
    // replaces the earlier pointer.
    coor = view;
    if (inMemory == 0 || dc == nullptr || view == nullptr) return;
    dc->setBkMode(platform::draw::TRANSPARENT);
    g_clipDC.m_pDC = dc;
    for (auto& entity : entities) {
        entity->owner = this;
        entity->DrawAtView(dc, view, rotation, tilt);
    }
}

// Draws through the quad tree when one is built and a clip is given, otherwise by walking the
// entities in order. The tree path tests whole cells only, so an entity outside the clip may still
// be drawn, and entities come out in cell order. Opaque texts are held back in both paths.
void DXF::DrawInRect(DrawContext* dc, CFCoor* view, const Rect& clip) {
    coor = view;
    if (inMemory == 0 || dc == nullptr || view == nullptr) return;
    dc->setBkMode(platform::draw::TRANSPARENT);
    g_clipDC.m_pDC = dc;
    std::vector<ACAD_ENTITY*> opaqueTexts;
    const auto drawOne = [&](ACAD_ENTITY* entity) {
        entity->owner = this;
        if (IsOnHiddenLayer(*entity)) return;
        if (isOpaqueText(*entity)) {
            opaqueTexts.push_back(entity);
            return;
        }
        entity->Draw(dc, view, 0, 0);
    };
    const bool clipped = !isEmptyRect(clip);
    if (quadTree != nullptr && quadTree->Root() != nullptr && clipped) {
        // The queried area is the clip moved inwards by the margin on each side: with a margin of
        // 5, a clip from 0 to 800 queries 5 to 795.
        const int margin = g_cadPlatOption.pickMargin;
        const Rect inner{clip.left + margin, clip.top + margin, clip.right - margin, clip.bottom - margin};
        CFRect area;
        view->ScreenRectToView(inner, area);
        std::vector<QuadNode*> cells;
        quadTree->QueryRect(area.xMin, area.yMin, area.xMax, area.yMax, cells);
        for (const QuadNode* cell : cells) {
            const CFRect box(float(cell->rect.minX), float(cell->rect.minY), float(cell->rect.maxX),
                             float(cell->rect.maxY));
            Rect pixels;
            view->ViewRectToScreen(box, pixels);
            // A cell's size is its longer side in pixels; the absolute value is needed because the
            // conversion may swap the edges.
            const int size = std::max(std::abs(pixels.right - pixels.left), std::abs(pixels.bottom - pixels.top));
            if (g_cadPlatOption.simplifyEntities != 0 && size <= g_cadPlatOption.skipPixels) continue;
            // Reached only by cells larger than skipPixels. With skipPixels 2 and boxPixels 5, a
            // cell of 2 pixels is left out, one of 4 becomes a plain rectangle in place of its
            // items, and one of 6 has its items drawn.
            if (g_cadPlatOption.simplifyEntities != 0 && size <= g_cadPlatOption.boxPixels) {
                dc->rectangle({std::min(pixels.left, pixels.right), std::min(pixels.top, pixels.bottom),
                               std::max(pixels.left, pixels.right), std::max(pixels.top, pixels.bottom)});
                continue;
            }
            for (void* item : cell->items) drawOne(static_cast<ACAD_ENTITY*>(item));
        }
    } else {
        CFRect visible;
        view->ScreenRectToView(clip, visible);
        for (auto& entity : entities) {
            if (clipped) {
                // The owner is set before the extents are asked for, as in the other loops here,
                // since drawOne sets it only afterwards.
                entity->owner = this;
                if (!extentsMeetView(entity->GetExtents(), visible)) continue;
            }
            drawOne(entity.get());
        }
    }
    // Drawn last so that their backgrounds cover the other entities and are not crossed by them.
    for (ACAD_ENTITY* text : opaqueTexts) text->Draw(dc, view, 0, 0);
}

// The tree holds plain pointers into the entity list and the boxes of this moment, so it must be
// built again after entities are removed, moved or resized. Init gets the extents of the whole
// drawing, and GetExtents also sets each entity's owner before the loop measures it again.
CRkQuadTree* DXF::BuildQuadTree() {
    quadTree.reset();
    const CFRect all = GetExtents();
    auto tree = std::make_unique<CRkQuadTree>();
    tree->Init(all.xMin, all.yMin, all.xMax, all.yMax, g_cadPlatOption.treeDepth, g_cadPlatOption.treeOverlap);
    for (auto& entity : entities) {
        const CFRect e = entity->GetExtents();
        tree->Insert(entity.get(), e.xMin, e.yMin, e.xMax, e.yMax);
    }
    quadTree = std::move(tree);
    return quadTree.get();
}

}  // namespace drawing
