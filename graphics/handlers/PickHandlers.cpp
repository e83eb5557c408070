#include "graphics/handlers/PickHandlers.h"

#include "database/HvApInterface.h"
#include "database/HvRxDocClient.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/HandlerActions.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/handlers/ViewFraming.h"
#include "runtime/HvEdCommandLine.h"

#include <algorithm>

namespace {

using Event = osgGA::GUIEventAdapter;

bool isLeftPress(const Event& ea) {
    return ea.getEventType() == Event::PUSH && ea.getButtonMask() == Event::LEFT_MOUSE_BUTTON;
}

// The rubber band's corners from (sx, sy) to (x, y), in the plane y = 0.
void fillRubberBand(osg::Vec3Array& vertices, float sx, float sy, float x, float y) {
    vertices[0].set(sx, 0.0f, sy);
    vertices[1].set(sx, 0.0f, y);
    vertices[2].set(x, 0.0f, y);
    vertices[3].set(x, 0.0f, sy);
}

// Moves the band's vertices in place when the geometry still has four.
void moveRubberBandInPlace(osg::Geometry* geometry, float sx, float sy, float x, float y) {
    auto* vertices = dynamic_cast<osg::Vec3Array*>(geometry->getVertexArray());
    if (!vertices || vertices->size() < 4) return;
    fillRubberBand(*vertices, sx, sy, x, y);
    vertices->dirty();
    geometry->dirtyBound();
}

// Unhighlights the selection and hands the change to the scene; false when
// nothing was selected.
bool clearSelection() {
    HvDbObjectIdArray ids;
    acedGetCurrentSelectionSet(ids);
    if (ids.isEmpty()) return false;
    hvedSSFree(ids);
    HvUpdateElementEffect1(nullptr);
    return true;
}

}  // namespace

CFPickHandler::~CFPickHandler() = default;

bool CFPickHandler::handle(const Event& ea, osgGA::GUIActionAdapter&) {
    const bool toggle = actsInMode(CHandleStatusControl::kPick);
    if (!toggle && !actsInMode(CHandleStatusControl::kSinglePick)) return false;
    if (!isLeftPress(ea)) return false;
    const int modifiers = ea.getModKeyMask();
    if (modifiers == Event::MODKEY_LEFT_CTRL || modifiers == Event::MODKEY_LEFT_SHIFT) return false;
    if (isPointerOverEmpty(ea, mKernel)) {
        // A click on the background leaves nothing selected.
        if (clearSelection()) hvedCommand(L"SelectedCmds");
        return false;
    }
    if (!toggle) clearSelection();
    pickSelectAtPointer(mKernel, ea, toggle);
    return false;
}

CFrameSawHandler::~CFrameSawHandler() = default;

bool CFrameSawHandler::handle(const Event& ea, osgGA::GUIActionAdapter& aa) {
    if (!actsInMode(CHandleStatusControl::kFrameSelect)) return false;
    if (isLeftPress(ea)) {
        mDragging = true;
        mStartX = ea.getXnormalized();
        mStartY = ea.getYnormalized();
        return false;
    }
    if (!mDragging) return false;
    osg::ref_ptr<osg::Geometry> band;
    mRubberBand.lock(band);
    if (ea.getEventType() == Event::DRAG) {
        if (band) moveRubberBandInPlace(band.get(), mStartX, mStartY, ea.getXnormalized(), ea.getYnormalized());
    } else if (ea.getEventType() == Event::RELEASE) {
        mDragging = false;
        boxSelect(mStartX, mStartY, mKernel, ea);
        if (band) moveRubberBandInPlace(band.get(), 0.0f, 0.0f, 0.0f, 0.0f);
        // The band goes and what it caught shows selected.
        aa.requestRedraw();
    }
    return false;
}

CFrameScaleHandler::~CFrameScaleHandler() = default;

bool CFrameScaleHandler::handle(const Event& ea, osgGA::GUIActionAdapter& aa) {
    if (!actsInMode(CHandleStatusControl::kFrameZoom)) return false;
    if (isLeftPress(ea)) {
        mDragging = true;
        mStartX = ea.getXnormalized();
        mStartY = ea.getYnormalized();
        mPressX = ea.getX();
        mPressY = ea.getY();
        return false;
    }
    if (!mDragging) return false;
    osg::ref_ptr<osg::Geometry> band;
    mRubberBand.lock(band);
    if (ea.getEventType() == Event::DRAG) {
        if (band) band->setVertexArray(rubberBandCorners(mStartX, mStartY, ea.getXnormalized(), ea.getYnormalized()));
    } else if (ea.getEventType() == Event::RELEASE) {
        if (band) band->setVertexArray(rubberBandCorners(0.0f, 0.0f, 0.0f, 0.0f));
        mReleaseX = ea.getX();
        mReleaseY = ea.getY();
        // A click, or a drag along a line, frames no window: the camera
        // stays. Fitted, such a rectangle lies flat on the near plane and the
        // fit only moved the orbit centre there, which sent the eye back by
        // the orbit distance (from a close-up to where the whole model shows).
        if (mPressX != mReleaseX && mPressY != mReleaseY)
            zoomToWindowRect(osg::Vec3d(std::min(mPressX, mReleaseX), std::min(mPressY, mReleaseY), 0.0),
                             osg::Vec3d(std::max(mPressX, mReleaseX), std::max(mPressY, mReleaseY), 0.0), mKernel);
        mDragging = false;
        aa.requestRedraw();
    }
    return false;
}
