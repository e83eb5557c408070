#pragma once

#include "graphics/handlers/BaseHandler.h"

#include <osg/Group>
#include <osg/NodeCallback>
#include <osg/Timer>

#include <functional>

// Applies the view's camera requests on the rendering side. The view kernel
// does not move the camera itself: it queues a user event (type 65536)
// whose user data is a view-event record (UserDefineExtendsEventReference);
// in the next event traversal this handler gives a look-at record to the
// view's manipulator as its home position, or a frustum record to its
// projection, and sends the view home. Never consumes an event.
class VISTACORE_API ViewOperHandles : public BaseHandler {
public:
    // `sceneRoot` is the scene-content group ("secondroot"), held for the
    // handler's lifetime.
    ViewOperHandles(osg::Group* sceneRoot, osgViewer::Viewer* kernel);

    osg::Group* sceneRoot() const { return mSceneRoot.get(); }

    // Always false, so that the other handlers see the event too.
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~ViewOperHandles() override;

private:
    // A main or orthographic manipulator takes the look-at as its home
    // position, the off-screen one too; others are left alone. Nothing
    // without a viewport.
    void lookAt(const osg::Vec3d& eye, const osg::Vec3d& target, const osg::Vec3d& up);
    // Only a main or orthographic manipulator takes a frustum.
    void frustum(double left, double right, double bottom, double top, double zNear, double zFar);

    osg::ref_ptr<osg::Group> mSceneRoot;
};

// Switches the first light of its node on and off every 0.65 seconds (on
// each update traversal), traversing the node's children only on a switch;
// while steady, keeps the light on without traversing. The clock answers
// seconds; by default the scene library's timer.
class VISTACORE_API BlinkCallback : public osg::NodeCallback {
public:
    using Clock = std::function<double()>;
    static constexpr double kBlinkSeconds = 0.65;

    explicit BlinkCallback(Clock clock = {});

    void setSteady(bool steady) { mSteady = steady; }
    bool steady() const { return mSteady; }
    bool lit() const { return mLit; }

    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

protected:
    ~BlinkCallback() override;

private:
    Clock mClock;
    double mLastSwitch = 0.0;
    bool mLit = false;
    bool mSteady = false;
};
