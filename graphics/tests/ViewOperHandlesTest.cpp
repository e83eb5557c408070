// The view-operation handler on a viewer that is never realised: camera
// requests are queued as user events and applied in the event traversal.
#include "graphics/gs_osg/ViewEventRecords.h"
#include "graphics/handlers/CustomDriveManipulator.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/OffScreenManipulator.h"
#include "graphics/handlers/ViewOperHandles.h"

#include <gtest/gtest.h>

#include <osg/Geode>
#include <osg/ShapeDrawable>

namespace {

enum class RequestManipulator { Main, OffScreen, Drive };

// Each test gets a fresh viewer, scene and handler, and calls the handler directly, so no window
// or frame loop is needed.
class ViewOperHandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mViewer = new osgViewer::Viewer();
        // The handler acts on camera requests only while the camera has a viewport, so one is set
        // here by hand; without a window nothing else would supply it.
        mViewer->getCamera()->setViewport(0, 0, 800, 600);
        mViewer->getCamera()->setProjectionMatrixAsPerspective(30.0, 800.0 / 600.0, 1.0, 10000.0);
        mScene = new osg::Group();
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 2.0f)));
        mScene->addChild(geode);
        mViewer->setSceneData(mScene);
        mHandler = new ViewOperHandles(mScene, mViewer);
        mViewer->addEventHandler(mHandler);
    }

    // Installs a new manipulator and parks its eye at (7, 8, 9), a marker that tells an untouched
    // camera from a moved one.
    void useManipulator(RequestManipulator kind) {
        osg::ref_ptr<osgGA::CameraManipulator> manipulator;
        switch (kind) {
        case RequestManipulator::Main: {
            osg::ref_ptr<CustomManipulator> main = new CustomManipulator();
            // Of the three kinds, only this one is handed the viewer.
            main->setViewKernel(mViewer);
            manipulator = main;
            break;
        }
        case RequestManipulator::OffScreen: manipulator = new OffScreenManipulator(); break;
        case RequestManipulator::Drive: manipulator = new CustomDriveManipulator(); break;
        }
        // Passing false stops the viewer from homing the manipulator on the scene. The marker
        // position is set afterwards, so it is the last word on where the eye stands.
        mViewer->setCameraManipulator(manipulator, false);
        manipulator->setByMatrix(osg::Matrixd::translate(7, 8, 9));
    }

    // Hands the handler a user event carrying `record` (none for null), as
    // the view's event traversal does; it must not consume it. (A viewer
    // without a graphics context ends at its first event traversal, so the
    // kernel's tests cover the way through the event queue.)
    void deliver(osg::Referenced* record) {
        osg::ref_ptr<osgGA::GUIEventAdapter> event = mViewer->getEventQueue()->createEvent();
        event->setEventType(osgGA::GUIEventAdapter::USER);
        event->setUserData(record);
        EXPECT_FALSE(mHandler->handle(*event, *mViewer));
    }

    // Asks for the eye at (10, -20, 5), looking at (1, 2, 3) with z up. The eye differs from the
    // marker on every axis.
    static osg::ref_ptr<UserDefineExtendsEventReference> lookAtRecord() {
        osg::ref_ptr<UserDefineExtendsEventReference> record = new UserDefineExtendsEventReference();
        record->setKind(UserDefineExtendsEventReference::kLookAt);
        record->setCamera(RkGePoint(10, -20, 5), RkGePoint(1, 2, 3), RkGeVector(0, 0, 1), RkGePoint(), 0, 0);
        return record;
    }
    // Near 3 and far 300 differ from the 1 and 10000 set up on the camera, so a projection that
    // was replaced is easy to recognise.
    static osg::ref_ptr<UserDefineExtendsEventReference> frustumRecord() {
        osg::ref_ptr<UserDefineExtendsEventReference> record = new UserDefineExtendsEventReference();
        record->setKind(UserDefineExtendsEventReference::kFrustum);
        record->setFrustum(-2, 2, -1, 1, 3, 300);
        return record;
    }
    // The manipulator's matrix maps camera space to world space, so the transformed origin is the
    // eye: translate(7, 8, 9) gives (7, 8, 9).
    osg::Vec3d manipulatorEye() const {
        return osg::Vec3d() * mViewer->getCameraManipulator()->getMatrix();
    }

    osg::ref_ptr<osgViewer::Viewer> mViewer;
    osg::ref_ptr<osg::Group> mScene;
    osg::ref_ptr<ViewOperHandles> mHandler;
};

TEST_F(ViewOperHandlesTest, ALookAtRequestBecomesTheHomeOfTheMainAndOffScreenManipulators) {
    struct Case {
        const char* what;
        RequestManipulator manipulator;
        bool moves;
    };
    const Case cases[] = {
        {"main", RequestManipulator::Main, true},
        {"off-screen", RequestManipulator::OffScreen, true},
        {"drive (another kind)", RequestManipulator::Drive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useManipulator(c.manipulator);
        deliver(lookAtRecord());
        // A drive manipulator ignores the request and stays on the marker; the other two must
        // reach the requested eye.
        const osg::Vec3d wanted = c.moves ? osg::Vec3d(10, -20, 5) : osg::Vec3d(7, 8, 9);
        EXPECT_NEAR((manipulatorEye() - wanted).length(), 0.0, 1e-5);
        // The home position is checked only where the request was accepted.
        if (!c.moves) continue;
        osg::Vec3d eye, centre, up;
        mViewer->getCameraManipulator()->getHomePosition(eye, centre, up);
        EXPECT_EQ(centre, osg::Vec3d(1, 2, 3));
        EXPECT_EQ(up, osg::Vec3d(0, 0, 1));
    }
}

TEST_F(ViewOperHandlesTest, AFrustumRequestReachesOnlyTheMainManipulator) {
    const RequestManipulator kinds[] = {RequestManipulator::Main, RequestManipulator::OffScreen,
                                        RequestManipulator::Drive};
    for (RequestManipulator kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Restored on every pass, because the camera is shared between them: the frustum accepted
        // in the Main pass would otherwise remain, and the later passes would read a near plane of
        // 3 where they expect 1.
        mViewer->getCamera()->setProjectionMatrixAsPerspective(30.0, 800.0 / 600.0, 1.0, 10000.0);
        useManipulator(kind);
        deliver(frustumRecord());
        double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
        // Fails for a projection that is not a perspective one, in which case the six values would
        // mean nothing.
        ASSERT_TRUE(mViewer->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar));
        if (kind == RequestManipulator::Main) {
            EXPECT_NEAR(right, 2.0, 1e-9);
            EXPECT_NEAR(top, 1.0, 1e-9);
            EXPECT_NEAR(zNear, 3.0, 1e-9);
            // The tolerance is wider than for the near plane because the far plane is recovered by
            // dividing by a small difference of matrix terms, which magnifies rounding.
            EXPECT_NEAR(zFar, 300.0, 1e-6);
        } else {
            EXPECT_NEAR(zNear, 1.0, 1e-9);
        }
    }
}

TEST_F(ViewOperHandlesTest, RequestsWithoutViewportOrRecordChangeNothing) {
    useManipulator(RequestManipulator::Main);
    // A user event may carry no record, or one of a foreign type; both must pass through without
    // moving the camera.
    deliver(nullptr);
    deliver(new osg::Referenced());
    EXPECT_NEAR((manipulatorEye() - osg::Vec3d(7, 8, 9)).length(), 0.0, 1e-9);

    // From here the records are valid and the manipulator is one that accepts both, so the absent
    // viewport is the only reason for them to be ignored.
    mViewer->getCamera()->setViewport(nullptr);
    deliver(lookAtRecord());
    deliver(frustumRecord());
    EXPECT_NEAR((manipulatorEye() - osg::Vec3d(7, 8, 9)).length(), 0.0, 1e-9);
    EXPECT_EQ(mHandler->sceneRoot(), mScene.get());
    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(mViewer->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar));
    EXPECT_NEAR(zNear, 1.0, 1e-9);
}

TEST(BlinkCallbackTest, TheLightSwitchesEveryBlinkIntervalAndStaysOnWhileSteady) {
    double now = 100.0;
    // The callback reads its time from this lambda, which captures `now` by reference, so the test
    // moves the clock by assignment and never has to sleep.
    osg::ref_ptr<BlinkCallback> blink = new BlinkCallback([&now] { return now; });
    osg::ref_ptr<osg::Group> node = new osg::Group();
    node->setUpdateCallback(blink);
    osg::NodeVisitor visitor(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    const auto lightMode = [&node] { return node->getOrCreateStateSet()->getMode(GL_LIGHT0); };
    // The light's mode is not set on the node before the callback first runs, and an unset mode
    // reads as INHERIT.
    EXPECT_EQ(lightMode(), osg::StateAttribute::INHERIT);
    struct Step {
        double at;
        bool lit;
    };
    // A switch needs 0.65 s since the last one.
    const Step steps[] = {{100.5, false}, {100.75, true}, {101.25, true}, {101.5, false}, {102.0, false}};
    // Counting from 100.0: at 100.5 only 0.5 s have passed, so nothing switches; at 100.75 it is
    // 0.75 s and the light goes on. At 101.25 it is 0.5 s since that switch, so it stays on; 101.5
    // makes 0.75 s and turns it off, and at 102.0 it is still off.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        now = step.at;
        (*blink)(node.get(), &visitor);
        EXPECT_EQ(blink->lit(), step.lit);
        // The node's mode is compared only from the first switch onwards; at 100.5 just the flag
        // is checked.
        if (step.at > 100.5) {
            EXPECT_EQ(lightMode(), step.lit ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
        }
    }
    // The clock still stands at 102.0, 0.5 s after the last switch and with the light off, so it
    // is the steady setting that lights it here and not an elapsed interval.
    blink->setSteady(true);
    (*blink)(node.get(), &visitor);
    EXPECT_EQ(lightMode(), osg::StateAttribute::ON);
}

}  // namespace
