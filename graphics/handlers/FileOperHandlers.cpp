/*
 * Turns mouse and key events into picks, two-click frame selections and view changes. Each handler
 * shows an event to its FrameByTwoClicks first, so a drag cancels a pending frame before anything
 * else happens. A left press then finishes a pending frame or is recorded; a recorded press picks
 * on an entity or may start a frame on empty space. The keys reach the camera through its
 * manipulator's home position or the framing helpers.
 */
#include "graphics/handlers/FileOperHandlers.h"

#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/handlers/ViewFraming.h"
#include "runtime/HvEdCommandLine.h"

#include <osg/ComputeBoundsVisitor>

namespace {

using Event = osgGA::GUIEventAdapter;

// The window rectangle (pixels) that 'a' zooms to.
constexpr double kFixedZoomWidth = 500.0;
constexpr double kFixedZoomHeight = 600.0;

}  // namespace

FCadHandles::~FCadHandles() = default;

bool FCadHandles::handle(const Event& ea, osgGA::GUIActionAdapter&) {
    if (!mEnabled || !mKernel || !mStatusControl) return false;
    mFrame.follow(ea);
    switch (ea.getEventType()) {
    case Event::PUSH:
        if (ea.getButton() == Event::LEFT_MOUSE_BUTTON) press(ea);
        return false;
    case Event::DOUBLECLICK:
        runMiddleDoubleClickAction(ea, *mStatusControl, mKernel);
        return false;
    case Event::KEYDOWN:
        return key(ea.getKey());
    default:
        return false;
    }
}

void FCadHandles::press(const Event& ea) {
    if (mFrame.dragging()) {
        // The press that ends a frame is neither recorded nor used as a pick, even when it lands
        // on an entity.
        mFrame.finish(mKernel, ea);
        return;
    }
    mFrame.recordPress(ea);
    if (!isPointerOverEmpty(ea, mKernel)) {
        if (*mStatusControl->GetOperationModePtr() == CHandleStatusControl::kPick)
            pickSelectAtPointer(mKernel, ea, false);
        return;
    }
    if (mStatusControl->GetFrameSelectOnEmpty()) mFrame.begin();
}

bool FCadHandles::key(int key) {
    switch (key) {
    case Event::KEY_Escape:
        // With 0 no key ends the viewer's run loop, which leaves Escape to the action below.
        mKernel->setKeyEventSetsDone(0);
        runEscapeAction(*mStatusControl);
        return true;
    case Event::KEY_Delete:
        if (*mStatusControl->GetDeleteActionPtr() == CHandleStatusControl::kDeleteErases) eraseSelected();
        return true;
    case 'p': {
        osg::BoundingSphere bound;
        if (modelBound(bound)) fitViewToBound(bound, mKernel);
        return true;
    }
    case 'a': {
        const double depth = worldToWindow(*mKernel->getCamera(), osg::Vec3d(0.0, 0.0, 0.0)).z();
        zoomToWindowRect(osg::Vec3d(0.0, 0.0, depth), osg::Vec3d(kFixedZoomWidth, kFixedZoomHeight, depth), mKernel);
        return true;
    }
    case 'c':
        frontView();
        return true;
    case 'e':
        if (osgGA::CameraManipulator* manipulator = mKernel->getCameraManipulator()) {
            // Asked for explicitly, because frontView turns the automatic computation off and home
            // alone would then go back to the front position.
            manipulator->computeHomePosition(nullptr, false);
            manipulator->home(0.0);
        }
        return true;
    default:
        return false;
    }
}

bool FCadHandles::modelBound(osg::BoundingSphere& bound) const {
    if (!mModelRoot) return false;
    osg::ComputeBoundsVisitor boxes(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    mModelRoot->accept(boxes);
    const osg::BoundingBox& box = boxes.getBoundingBox();
    if (box.valid()) {
        // Emptying the sphere first lets the box alone decide it: a box from (0, 0, 0) to (2, 2,
        // 2) gives centre (1, 1, 1) and radius about 1.73.
        bound = osg::BoundingSphere();
        bound.expandBy(box);
    } else {
        bound = mModelRoot->getBound();
    }
    return true;
}

void FCadHandles::frontView() {
    osgGA::CameraManipulator* manipulator = mKernel->getCameraManipulator();
    if (!manipulator) return;
    manipulator->computeHomePosition(nullptr, false);
    manipulator->home(0.0);
    osg::BoundingSphere bound;
    if (!modelBound(bound)) return;
    osg::Vec3d eye, centre, up;
    manipulator->getHomePosition(eye, centre, up);
    const osg::Vec3d middle = bound.center();
    // The eye keeps the y of the computed home and takes x and z from the model's centre, so the
    // view runs parallel to the y axis: eye y -35 and centre (2, 5, 1) put the eye at (2, -35, 1).
    // The false keeps automatic computation off, so that the home call below uses this position.
    manipulator->setHomePosition(osg::Vec3d(middle.x(), eye.y(), middle.z()), middle, up, false);
    mKernel->home();
}

CFileOperHandler::~CFileOperHandler() = default;

bool CFileOperHandler::handle(const Event& ea, osgGA::GUIActionAdapter&) {
    if (!mEnabled || !mKernel || !mStatusControl) return false;
    mFrame.follow(ea);
    if (ea.getEventType() != Event::PUSH || ea.getButtonMask() != Event::LEFT_MOUSE_BUTTON) return false;
    if (mFrame.dragging()) {
        mFrame.finish(mKernel, ea);
        return false;
    }
    mFrame.recordPress(ea);
    if (isPointerOverEmpty(ea, mKernel)) {
        if (mStatusControl->GetFrameSelectOnEmpty()) mFrame.begin();
        return false;
    }
    const int modifiers = ea.getModKeyMask();
    // The whole mask is compared, so Ctrl held with another modifier falls through to the mode
    // test.
    if (modifiers == Event::MODKEY_LEFT_CTRL) {
        pickSelectAtPointer(mKernel, ea, true);
    } else if (modifiers == Event::MODKEY_LEFT_SHIFT) {
        pickSelectAtPointer(mKernel, ea, false);
    } else if (*mStatusControl->GetOperationModePtr() == CHandleStatusControl::kPick) {
        // The pick below is the same call as for Shift; clearing first is what makes it replace
        // the selection.
        hvedCommand(L"_UnHighlightAll");
        pickSelectAtPointer(mKernel, ea, false);
    }
    return false;
}
