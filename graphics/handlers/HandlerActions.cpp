/*
 * Holds the actions that the view's handlers share: redrawing the rubber band, Escape, the middle
 * double click and the two-click frame. FrameByTwoClicks expects recordPress before begin, then
 * follow for the events after it, and finish at the closing press. Its recorded start point serves
 * both the drawn band and the final selection.
 */
#include "graphics/handlers/HandlerActions.h"

#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/handlers/ViewFraming.h"
#include "runtime/HvEdCommandLine.h"

osg::ref_ptr<osg::Vec3Array> rubberBandCorners(float sx, float sy, float x, float y) {
    // The corners run round the rectangle, so consecutive ones share a side: from (-0.5, 0.2) to
    // (0.3, -0.4) they are (-0.5, 0, 0.2), (-0.5, 0, -0.4), (0.3, 0, -0.4) and (0.3, 0, 0.2).
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array(4);
    (*corners)[0].set(sx, 0.0f, sy);
    (*corners)[1].set(sx, 0.0f, y);
    (*corners)[2].set(x, 0.0f, y);
    (*corners)[3].set(x, 0.0f, sy);
    return corners;
}

void redrawRubberBand(osg::Geometry* band, float sx, float sy, float x, float y) {
    if (!band) return;
    band->setVertexArray(rubberBandCorners(sx, sy, x, y));
    band->dirtyDisplayList();
    // The cached bound would otherwise still describe the old corners, and culling could drop the
    // band.
    band->dirtyBound();
}

void runEscapeAction(CHandleStatusControl& control) {
    const int action = *control.GetEscapeActionPtr();
    // The combined action is settled here by the selection count; when something is selected it
    // falls to the clearing branch below.
    const bool toDefaultPick = action == CHandleStatusControl::kEscapeDefaultPick ||
                               (action == CHandleStatusControl::kEscapeClearsOrDefaultPick && countSelected() < 1);
    if (toDefaultPick) {
        control.SetPickStyle(3);
        control.SetWorkMode(0);
    } else if (action == CHandleStatusControl::kEscapeClears ||
               action == CHandleStatusControl::kEscapeClearsOrDefaultPick) {
        hvedCommand(L"_UnHighlightAll");
    }
}

void runMiddleDoubleClickAction(const osgGA::GUIEventAdapter& event, CHandleStatusControl& control,
                                osgViewer::Viewer* kernel) {
    if (event.getEventType() != osgGA::GUIEventAdapter::DOUBLECLICK ||
        event.getButton() != osgGA::GUIEventAdapter::MIDDLE_MOUSE_BUTTON)
        return;
    if (*control.GetMiddleDoubleClickActionPtr() == CHandleStatusControl::kMiddleDoubleClickFits)
        zoomToModelExtents(kernel);
}

void FrameByTwoClicks::recordPress(const osgGA::GUIEventAdapter& press) {
    mStartX = press.getXnormalized();
    mStartY = press.getYnormalized();
}

void FrameByTwoClicks::follow(const osgGA::GUIEventAdapter& event) {
    if (!mDragging) return;
    if (event.getEventType() == osgGA::GUIEventAdapter::DRAG) {
        mDragging = false;
        return;
    }
    if (event.getEventType() != osgGA::GUIEventAdapter::MOVE) return;
    osg::ref_ptr<osg::Geometry> band;
    if (mRubberBand.lock(band)) redrawRubberBand(band.get(), mStartX, mStartY, event.getXnormalized(), event.getYnormalized());
}

void FrameByTwoClicks::finish(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event) {
    mDragging = false;
    boxSelect(mStartX, mStartY, kernel, event);
    osg::ref_ptr<osg::Geometry> band;
    // Four equal corners leave a rectangle without area, so the band vanishes while its geometry
    // stays in the scene.
    if (mRubberBand.lock(band)) redrawRubberBand(band.get(), 0.0f, 0.0f, 0.0f, 0.0f);
}
