// Region selection and OpenGL drawing over a whole drawing.

#include "drawing/model/AcadEntities.h"
#include "drawing/model/Dxf.h"
#include "drawing/view/CFCoor.h"
#include "drawing/view/CFRegion.h"
#include "drawing/view/CRKCADPlatOption.h"
#include "drawing/view/CRkQuadTree.h"

namespace drawing {

namespace {

// Tests one entity; answers whether the walk is decided (and *result then).
bool selectionDecided(DXF& drawing, ACAD_ENTITY* entity, const CFRegion& region, int mode, double rotation,
                      double tilt, bool* result) {
    // Entity code reads its drawing through owner, as GetDashPattern does for ltScale, so the link
    // is set before the test.
    entity->owner = &drawing;
    const bool selected = entity->IsInRegion(&region, mode, rotation, tilt) != 0;
    // Mode 1 asks for every tested entity, so one miss settles the answer as false; in other modes
    // one hit settles it as true. Otherwise *result stays untouched and the walk goes on.
    if (mode == 1 && !selected) {
        *result = false;
        return true;
    }
    if (mode != 1 && selected) {
        *result = true;
        return true;
    }
    return false;
}

}  // namespace

bool DXF::IsInRegion(const CFRegion& region, int mode, double rotation, double tilt) {
    bool result = false;
    // With the pick tree on, only entities in the cells returned for the visible area are tested;
    // without it the whole entity list is walked.
    if (quadTree != nullptr && quadTree->Root() != nullptr && g_cadPlatOption.usePickTree != 0) {
        const CFCoor& view = coor != nullptr ? *coor : *DefaultCoor();
        platform::draw::Rect visible = view.client;
        const int margin = g_cadPlatOption.pickMargin;
        // The margin comes off all four sides: 10 turns an 800 by 600 client area into 10, 10,
        // 790, 590.
        visible = {visible.left + margin, visible.top + margin, visible.right - margin, visible.bottom - margin};
        CFRect area;
        view.ScreenRectToView(visible, area);
        std::vector<QuadNode*> cells;
        quadTree->QueryRect(area.xMin, area.yMin, area.xMax, area.yMax, cells);
        for (const QuadNode* cell : cells) {
            for (void* item : cell->items) {
                if (selectionDecided(*this, static_cast<ACAD_ENTITY*>(item), region, mode, rotation, tilt, &result)) {
                    return result;
                }
            }
        }
        // Nothing decided the walk. Mode 1 met no miss and so holds, even when no entity was
        // tested; the other modes met no hit.
        return mode == 1;
    }
    for (const auto& entity : entities) {
        if (selectionDecided(*this, entity.get(), region, mode, rotation, tilt, &result)) return result;
    }
    return mode == 1;
}

void DXF::DrawGL(void* context) {
    if (inMemory == 0) return;
    for (const auto& entity : entities) {
        entity->owner = this;
        entity->DrawGL();
        // DrawTextGL comes on top of the text's own DrawGL and is left out when there is no
        // context.
        if (entity->GetType() == kAcadText && context != nullptr) static_cast<ACAD_TEXT*>(entity.get())->DrawTextGL(context);
    }
}

bool DXF::IsInPolygon(const CFRect& rect, int mode, double rotation, double tilt) {
    const CFRegion region(rect);
    return IsInRegion(region, mode, rotation, tilt);
}

}  // namespace drawing
