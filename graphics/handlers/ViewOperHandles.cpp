/*
 * Carries queued camera requests to the view's manipulator and, separately, blinks a node's light.
 * An event is checked for its type and user data, the record's kind picks look-at or frustum, and
 * the values are stored on the manipulator before the viewer is sent home to apply them. The blink
 * callback shares nothing with that path and keeps its own clock, switch time and light state
 * between traversals.
 */
#include "graphics/handlers/ViewOperHandles.h"

#include "graphics/gs_osg/ViewEventRecords.h"
#include "graphics/handlers/CustomManipulatorBase.h"
#include "graphics/handlers/OffScreenManipulator.h"
#include "graphics/handlers/SharedStateSets.h"

namespace {

constexpr int kViewRequestEventType = 65536;

osg::Vec3d toVec3d(const RkGePoint& point) { return osg::Vec3d(point.x, point.y, point.z); }

}  // namespace

ViewOperHandles::ViewOperHandles(osg::Group* sceneRoot, osgViewer::Viewer* kernel)
    : BaseHandler(kernel), mSceneRoot(sceneRoot) {}

ViewOperHandles::~ViewOperHandles() = default;

bool ViewOperHandles::handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) {
    // This kernel test also covers lookAt and frustum, which use mKernel without testing it again.
    if (!mKernel || static_cast<int>(ea.getEventType()) != kViewRequestEventType) return false;
    auto* record = dynamic_cast<const UserDefineExtendsEventReference*>(ea.getUserData());
    if (!record) return false;
    if (record->kind() == UserDefineExtendsEventReference::kLookAt) {
        RkGePoint eye, target, pivot;
        RkGeVector up;
        double first = 0, second = 0;
        record->getCamera(eye, target, up, pivot, first, second);
        lookAt(toVec3d(eye), toVec3d(target), osg::Vec3d(up.x, up.y, up.z));
    } else {
        double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
        record->getFrustum(left, right, bottom, top, zNear, zFar);
        frustum(left, right, bottom, top, zNear, zFar);
    }
    return false;
}

void ViewOperHandles::lookAt(const osg::Vec3d& eye, const osg::Vec3d& target, const osg::Vec3d& up) {
    if (!mKernel->getCamera()->getViewport()) return;
    osgGA::CameraManipulator* manipulator = mKernel->getCameraManipulator();
    if (auto* main = dynamic_cast<CustomManipulatorBase*>(manipulator)) {
        // The camera as asked for, to the last bit: a camera read from a file
        // and rounded to single precision on the way in was saved back as
        // another one.
        main->setHomeLookAt(eye, target, up);
    } else if (auto* offscreen = dynamic_cast<OffScreenManipulator*>(manipulator)) {
        offscreen->setHomePosition(eye, target, up, false);
    } else {
        // Returning before home() keeps a manipulator that took no look-at from jumping to its own
        // home position.
        return;
    }
    mKernel->home();
}

void ViewOperHandles::frustum(double left, double right, double bottom, double top, double zNear, double zFar) {
    if (!mKernel->getCamera()->getViewport()) return;
    auto* main = dynamic_cast<CustomManipulatorBase*>(mKernel->getCameraManipulator());
    if (!main) return;
    main->setFrustum(left, right, bottom, top, zNear, zFar);
    mKernel->home();
}

BlinkCallback::BlinkCallback(Clock clock) : mClock(std::move(clock)) {
    // Calling an empty std::function throws, so the default must be in place before the first
    // reading below. That reading puts the first switch at least 0.65 seconds after construction.
    if (!mClock) mClock = [] { return osg::Timer::instance()->time_s(); };
    mLastSwitch = mClock();
}

BlinkCallback::~BlinkCallback() = default;

void BlinkCallback::operator()(osg::Node* node, osg::NodeVisitor* nv) {
    // Steady mode leaves mLit and mLastSwitch alone, so lit() still tells the last blink switch.
    if (mSteady) {
        writableStateSet(*node)->setMode(GL_LIGHT0, osg::StateAttribute::ON);
        return;
    }
    const double now = mClock();
    if (now - mLastSwitch < kBlinkSeconds) return;
    // Counting from now drops missed switches: after a gap of 2 seconds the light switches once,
    // and the next switch is due 0.65 seconds later.
    mLastSwitch = now;
    writableStateSet(*node)->setMode(GL_LIGHT0, mLit ? osg::StateAttribute::OFF : osg::StateAttribute::ON);
    mLit = !mLit;
    traverse(node, nv);
}
