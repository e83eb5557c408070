// The camera of the program's 3-D view under the mouse: orbiting in the two
// orbit modes turns the model the way the pointer moves, panning (in the pan
// mode and with the middle button) keeps the grabbed point under the
// pointer without zooming, the wheel and the zoom mode move the eye towards
// or away from the model, a frame zoom fills the view with the framed
// part, and centring on a picked entity brings it to the middle of the view;
// from an oblique view and from above.
#include "viewer/view/tests/InteractionTestSupport.h"

#include "viewer/view/CStrataviewView.h"

#include "database/HvApInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbObject.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CustomManipulator.h"
#include "runtime/HvEdCommandLine.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <osg/NodeCallback>
#include <osg/Viewport>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace ribbon_commands;

// The ribbon's "居中显示": centres the camera on the selection.
constexpr int kCentreSelection = 32790;


// The top of borehole ZK2, a point of the model that shows from every side.
const osg::Vec3d kProbe(0, -15, 1.5);

class CameraMotion : public InteractionTest {
protected:
    CustomManipulator& manipulator() {
        auto* main = dynamic_cast<CustomManipulator*>(kernel().getCameraManipulator());
        EXPECT_NE(main, nullptr);
        return *main;
    }
    // Two points at the height of the rotate point, 10 units nearer to and
    // farther from the eye than it (seen from above: towards the bottom and
    // the top of the view).
    std::pair<osg::Vec3d, osg::Vec3d> nearAndFar() {
        // The manipulator is read while no frame moves it.
        HvSceneChangeScope drawingHeld;
        const osg::Vec3d centre = manipulator().getRotatePoint();
        osg::Vec3d eyePoint, lookAt, up;
        viewMatrix().getLookAt(eyePoint, lookAt, up);
        osg::Vec3d towards = lookAt - eyePoint;
        towards.z() = 0;
        // Looking straight down the view's up vector points away from the viewer.
        if (towards.length() < 1e-6) towards = osg::Vec3d(up.x(), up.y(), 0);
        towards.normalize();
        return {centre - towards * 10.0, centre + towards * 10.0};
    }
    QPoint viewCentre() { return QPoint(view().width() / 2, view().height() / 2); }
};

// How far a point moved on screen in the direction of `along` (a unit vector).
double movedAlong(const QPointF& before, const QPointF& after, const QPointF& along) {
    const QPointF moved = after - before;
    return moved.x() * along.x() + moved.y() * along.y();
}

TEST_F(CameraMotion, OrbitingTurnsTheModelTheWayThePointerMoves) {
    struct Case {
        const char* what;
        int direction;
        int mode;
        int operation;
        QPoint offset;
    };
    const Case cases[] = {
        {"constrained, south-west, right", kLookFromSouthWest, kConstrainedOrbit,
         CHandleStatusControl::kVerticalAxisRotate, {100, 0}},
        {"constrained, south-west, up", kLookFromSouthWest, kConstrainedOrbit,
         CHandleStatusControl::kVerticalAxisRotate, {0, -100}},
        {"constrained, from above, right", kLookFromTop, kConstrainedOrbit,
         CHandleStatusControl::kVerticalAxisRotate, {100, 0}},
        {"constrained, from above, up", kLookFromTop, kConstrainedOrbit,
         CHandleStatusControl::kVerticalAxisRotate, {0, -100}},
        {"free, south-west, left", kLookFromSouthWest, kFreeOrbit, CHandleStatusControl::kFreeRotate, {-100, 0}},
        {"free, south-west, down", kLookFromSouthWest, kFreeOrbit, CHandleStatusControl::kFreeRotate, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookFrom(c.direction);
        run(c.mode);
        ASSERT_EQ(*status().GetOperationModePtr(), c.operation);
        const auto [nearPoint, farPoint] = nearAndFar();
        const QPointF nearBefore = widgetPoint(nearPoint);
        const QPointF farBefore = widgetPoint(farPoint);
        const osg::Matrixd before = viewMatrix();
        drag(viewCentre(), viewCentre() + c.offset, Qt::LeftButton, {}, 4);
        EXPECT_NE(viewMatrix(), before);
        // The side of the model towards the viewer follows the pointer; the far side goes the other way.
        const QPointF along = QPointF(c.offset) / std::hypot(c.offset.x(), c.offset.y());
        EXPECT_GT(movedAlong(nearBefore, widgetPoint(nearPoint), along), 1.0);
        EXPECT_LT(movedAlong(farBefore, widgetPoint(farPoint), along), -1.0);
    }
}

TEST_F(CameraMotion, PanningKeepsTheGrabbedPointUnderThePointerWithoutZooming) {
    struct Case {
        const char* what;
        int direction;
        Qt::MouseButton button;
        QPoint offset;
    };
    const Case cases[] = {
        {"pan mode, south-west, right", kLookFromSouthWest, Qt::LeftButton, {90, 0}},
        {"pan mode, south-west, up", kLookFromSouthWest, Qt::LeftButton, {0, -90}},
        {"middle button, south-west, down and left", kLookFromSouthWest, Qt::MiddleButton, {-60, 70}},
        {"pan mode, from above, up", kLookFromTop, Qt::LeftButton, {0, -90}},
        {"pan mode, from above, down", kLookFromTop, Qt::LeftButton, {0, 90}},
        {"middle button, from above, up and right", kLookFromTop, Qt::MiddleButton, {70, -60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookFrom(c.direction);
        run(kPanMode);
        ASSERT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kPan);
        const QPoint start = pixelOf(kProbe);
        // How far in front of the eye the point lies: a pan keeps it, a zoom would not.
        const double depth = -(kProbe * viewMatrix()).z();
        drag(start, start + c.offset, c.button, {}, 4);
        const QPointF now = widgetPoint(kProbe);
        EXPECT_NEAR(now.x(), start.x() + c.offset.x(), 3.0);
        EXPECT_NEAR(now.y(), start.y() + c.offset.y(), 3.0);
        EXPECT_NEAR(-(kProbe * viewMatrix()).z() / depth, 1.0, 0.01);
    }
}

TEST_F(CameraMotion, TheWheelAndTheZoomModeMoveTheEyeTowardsAndAwayFromTheModel) {
    for (int direction : {kLookFromSouthWest, kLookFromTop}) {
        SCOPED_TRACE(direction);
        lookFrom(direction);
        const QPoint at = pixelOf(kProbe);
        const double before = (eye() - kProbe).length();
        wheel(at, 1);
        // A step covers a fifth of the way; the point stays where the pointer is.
        EXPECT_NEAR((eye() - kProbe).length() / before, 0.8, 0.02);
        EXPECT_NEAR(widgetPoint(kProbe).x(), at.x(), 2.0);
        EXPECT_NEAR(widgetPoint(kProbe).y(), at.y(), 2.0);
        wheel(at, -1);
        EXPECT_NEAR((eye() - kProbe).length() / before, 0.96, 0.02);
        EXPECT_NEAR(widgetPoint(kProbe).x(), at.x(), 2.0);
        EXPECT_NEAR(widgetPoint(kProbe).y(), at.y(), 2.0);
    }
    // The zoom mode: the eye goes towards the rotate point as the pointer goes up.
    lookFrom(kLookFromSouthWest);
    run(kZoomMode);
    ASSERT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kZoomToRotatePoint);
    const osg::Vec3d centre = manipulator().getRotatePoint();
    const double before = (eye() - centre).length();
    drag(viewCentre(), viewCentre() + QPoint(0, -40), Qt::LeftButton, {}, 2);
    const double nearer = (eye() - centre).length();
    EXPECT_LT(nearer, before * 0.9);
    drag(viewCentre(), viewCentre() + QPoint(0, 40), Qt::LeftButton, {}, 2);
    EXPECT_GT((eye() - centre).length(), nearer * 1.1);
}

TEST_F(CameraMotion, AFrameZoomFillsTheViewWithTheFramedPart) {
    lookFrom(kLookFromSouthWest);
    run(kFrameZoomMode);
    ASSERT_EQ(*status().GetOperationModePtr(), CHandleStatusControl::kFrameZoom);
    const RkDbExtents borehole = extentsOf(entityNamed(L"钻孔ZK2"));
    const QRectF before = widgetRect(borehole);
    const QRectF frame = before.adjusted(-10, -10, 10, 10);
    drag(frame.topLeft().toPoint(), frame.bottomRight().toPoint(), Qt::LeftButton, {}, 3);
    const QRectF after = widgetRect(borehole);
    EXPECT_GT(after.height(), before.height() * 1.5);
    EXPECT_NEAR(after.center().x(), view().width() / 2.0, view().width() * 0.25);
    EXPECT_NEAR(after.center().y(), view().height() / 2.0, view().height() * 0.25);
}

// After a close-up made with the wheel (the eye among the model's parts,
// the near plane just in front of it) a frame zoom still fills the view with
// the framed part, as it does from afar: a point's neighbourhood grows by
// about as much as the frame is smaller than the view.
TEST_F(CameraMotion, AFrameZoomAfterACloseUpFillsTheViewWithTheFramedPart) {
    for (int notches : {5, 9}) {
        SCOPED_TRACE(notches);
        lookFrom(kLookFromTop);
        wheel(viewCentre(), notches);
        run(kFrameZoomMode);
        const QPoint corner = viewCentre() + QPoint(20, -20);
        const QRect frame(corner, QSize(view().width() / 5, view().height() / 5));
        const osg::Vec3d middle = worldAt(QRectF(frame).center(), manipulator().getRotatePoint());
        const auto unitWidth = [&] { return widgetPoint(middle + osg::Vec3d(1, 0, 0)).x() - widgetPoint(middle).x(); };
        const double before = unitWidth();
        drag(frame.topLeft(), frame.bottomRight(), Qt::LeftButton, {}, 3);
        EXPECT_GT(unitWidth(), before * 3.0);
        EXPECT_NEAR(widgetPoint(middle).x(), view().width() / 2.0, view().width() * 0.25);
        EXPECT_NEAR(widgetPoint(middle).y(), view().height() / 2.0, view().height() * 0.25);
    }
}

// A click in the frame-zoom mode frames no window, nor does a drag along a
// line: the camera stays as it was, from afar and in a close-up. (A click
// sent the eye back to where it saw the whole model from a close-up.)
TEST_F(CameraMotion, AFrameZoomWithoutAnAreaLeavesTheCamera) {
    struct Case {
        const char* what;
        int notches;
        QPoint offset;
    };
    const Case cases[] = {
        {"a click from afar", 0, {0, 0}},
        {"a click in a close-up", 7, {0, 0}},
        {"a drag down in a close-up", 7, {0, 60}},
        {"a drag across in a close-up", 7, {60, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookFrom(kLookFromTop);
        if (c.notches) wheel(viewCentre(), c.notches);
        run(kFrameZoomMode);
        const osg::Matrixd before = viewMatrix();
        const QPoint at = viewCentre() + QPoint(30, 20);
        drag(at, at + c.offset, Qt::LeftButton, {}, 2);
        const osg::Matrixd after = viewMatrix();
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(after.ptr()[i], before.ptr()[i], 1e-9) << i;
    }
}

TEST_F(CameraMotion, CentringOnAPickedEntityBringsItToTheMiddleOfTheView) {
    struct Case {
        const char* what;
        int direction;
        const wchar_t* name;
        osg::Vec3d point;  // a point of the entity that nothing hides from that direction
    };
    const Case cases[] = {
        {"from above, the north borehole", kLookFromTop, L"钻孔ZK5", {0, 15, 1.5}},
        {"south-west, the east borehole", kLookFromSouthWest, L"钻孔ZK6", {22, 14, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookFrom(c.direction);
        run(kPickMode);
        click(pixelOf(c.point));
        ASSERT_EQ(selectedNames(), std::set<std::wstring>{c.name});
        const RkDbExtents extents = extentsOf(entityNamed(c.name));
        const osg::Vec3d middle((extents.minPoint().x + extents.maxPoint().x) / 2,
                                (extents.minPoint().y + extents.maxPoint().y) / 2,
                                (extents.minPoint().z + extents.maxPoint().z) / 2);
        const QPointF before = widgetPoint(middle);
        ASSERT_GT(std::hypot(before.x() - viewCentre().x(), before.y() - viewCentre().y()), 50.0);
        const double depth = -(middle * viewMatrix()).z();
        run(kCentreSelection);
        // The camera follows the manipulator with the next frame the view draws.
        ASSERT_TRUE(waitFor([this] {
            HvSceneChangeScope drawingHeld;
            return viewMatrix() == kernel().getCameraManipulator()->getInverseMatrix();
        }));
        // The camera turns to the entity: its centre shows in the middle, as far away as before.
        const QPointF after = widgetPoint(middle);
        EXPECT_NEAR(after.x(), view().width() / 2.0, 2.0);
        EXPECT_NEAR(after.y(), view().height() / 2.0, 2.0);
        EXPECT_NEAR(-(middle * viewMatrix()).z() / depth, 1.0, 0.05);
        run(kCancelSelection);
    }
}

// While the view draws continuously (a camera path being recorded with the
// main manipulator), the view's camera, which viewpoints and the model file
// take, follows what an orbit with the mouse makes of the manipulator in the
// rendering thread's frames: after the drag it is the manipulator's camera,
// not the one it had when the last mouse message came.
TEST_F(CameraMotion, WhileTheViewDrawsContinuouslyItsCameraFollowsTheManipulator) {
    constexpr int kAnimationRecord = 32879;  // "CameraPath_Start", then "CameraPath_End"
    lookFrom(kLookFromSouthWest);
    run(kConstrainedOrbit);
    run(kAnimationRecord);
    ASSERT_TRUE(graphicsView().hasRenderingThread());
    struct Cameras {
        osg::Vec3d viewEye, viewTarget, viewUp;
        osg::Vec3d eye, centre, up;
    };
    // The view's camera and the manipulator's, read while no frame moves them.
    const auto cameras = [this] {
        HvSceneChangeScope drawingHeld;
        RkGePoint eye, target;
        RkGeVector up;
        graphicsView().eye(eye);
        graphicsView().target(target);
        graphicsView().upVector(up);
        Cameras both{{eye.x, eye.y, eye.z}, {target.x, target.y, target.z}, {up.x, up.y, up.z}, {}, {}, {}};
        manipulator().getTransformation(both.eye, both.centre, both.up);
        return both;
    };
    const auto agree = [](const Cameras& c) {
        const auto same = [](const osg::Vec3d& a, const osg::Vec3d& b) {
            return (a - b).length() <= 1e-9 * (1.0 + a.length());
        };
        return same(c.viewEye, c.eye) && same(c.viewTarget, c.centre) && same(c.viewUp, c.up);
    };
    const osg::Vec3d before = cameras().eye;
    drag(viewCentre(), viewCentre() + QPoint(120, 0), Qt::LeftButton, {}, 6);
    Cameras after;
    EXPECT_TRUE(waitFor([&] {
        after = cameras();
        return agree(after) && (after.eye - before).length() > 1e-3;
    })) << "view eye " << after.viewEye.x() << "," << after.viewEye.y() << "," << after.viewEye.z()
        << ", the manipulator's " << after.eye.x() << "," << after.eye.y() << "," << after.eye.z();
    run(kAnimationRecord);
}

// A hold taken while the view draws continuously (a camera path being
// recorded) stops the rendering thread and handles the messages that waited;
// a mouse move among them, which asks for continuous drawing, does not start
// the thread again inside the hold: it goes on once the hold ends.
TEST_F(CameraMotion, AMouseMoveHandledAsAHoldBeginsLeavesTheRenderingThreadStoppedUntilItEnds) {
    constexpr int kAnimationRecord = 32879;
    lookFrom(kLookFromSouthWest);
    run(kAnimationRecord);
    ASSERT_TRUE(graphicsView().hasRenderingThread());
    const QPoint at = viewCentre() + QPoint(15, 10);
    QCoreApplication::postEvent(&view(), new QMouseEvent(QEvent::MouseMove, QPointF(at), QPointF(view().mapToGlobal(at)),
                                                         Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    bool threadInTheHold = true;
    {
        HvSceneChangeScope drawingHeld;
        threadInTheHold = graphicsView().hasRenderingThread();
    }
    EXPECT_FALSE(threadInTheHold) << "a rendering thread drew while the hold was in place";
    EXPECT_TRUE(graphicsView().hasRenderingThread()) << "continuous drawing did not go on after the hold";
    run(kAnimationRecord);
}

// Holds the first frame that another thread culls the node with until the
// test's thread is about to take the scene-change hold; then, while the hold
// is being taken, the frame opens an entity under the document client's
// lock, as a pick handler of a frame does, and goes on.
class OpenEntityInCull : public osg::NodeCallback {
public:
    explicit OpenEntityInCull(const DbObjectId& entity) : mEntity(entity) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override {
        if (std::this_thread::get_id() != mTestThread) {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!held && !gaveUp) {
                held = true;
                mChanged.notify_all();
                mChanged.wait(lock, [this] { return holdAsked; });
                lock.unlock();
                // The hold is taken meanwhile and waits for this frame.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                RkDbObject* object = nullptr;
                const bool opened = hvdbOpenRkDbEntity(object, mEntity, KtDb::kForRead, false) == Vand::eOk;
                if (object) object->close();
                lock.lock();
                openedInFrame = opened;
                frameDone = true;
                mChanged.notify_all();
            }
        }
        traverse(node, visitor);
    }
    // Waits until a frame is held; without a rendering thread asks for
    // redraws meanwhile. False after 5 s.
    bool waitUntilHeld(bool askForRedraws) {
        std::unique_lock<std::mutex> lock(mMutex);
        for (int tries = 0; !held && tries < 500; ++tries) {
            if (askForRedraws) {
                lock.unlock();
                hvedCommand(L"redrawall");
                lock.lock();
            }
            mChanged.wait_for(lock, std::chrono::milliseconds(10), [this] { return held; });
        }
        // A frame that comes later is not held: nothing would let it go.
        if (!held) gaveUp = true;
        return held;
    }
    void askHold() {
        std::lock_guard<std::mutex> lock(mMutex);
        holdAsked = true;
        mChanged.notify_all();
    }
    bool done() {
        std::lock_guard<std::mutex> lock(mMutex);
        return frameDone;
    }

    bool held = false;
    bool gaveUp = false;
    bool holdAsked = false;
    bool frameDone = false;
    bool openedInFrame = false;

private:
    const DbObjectId mEntity;
    const std::thread::id mTestThread = std::this_thread::get_id();
    std::mutex mMutex;
    std::condition_variable mChanged;
};

// Ends the test program with a failure when it is not dismissed in time: a
// deadlocked test thread could not report one.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, const char* what)
        : mThread([this, limit, what] {
              std::unique_lock<std::mutex> lock(mMutex);
              if (mChanged.wait_for(lock, limit, [this] { return mDismissed; })) return;
              std::fprintf(stderr, "Watchdog: %s\n", what);
              std::fflush(stderr);
              std::_Exit(1);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDismissed = true;
        }
        mChanged.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mDismissed = false;
    std::thread mThread;
};

// An entity open for writing on the user's thread (a command editing it)
// while a frame of another thread (the rendering thread of continuous
// drawing, or the redraw worker's) is in progress and about to open an
// entity itself: the user's thread takes the scene-change hold, which waits
// for that frame. The client's lock is held only inside each open, close and
// hand-over, never while an object stays open, so the frame gets it and
// ends, and the hold follows; the edit then closes under the hold.
TEST_F(CameraMotion, AHoldTakenWhileAnEntityIsOpenForWritingWaitsForAFrameThatOpensAnEntity) {
    constexpr int kAnimationRecord = 32879;
    lookFrom(kLookFromSouthWest);
    const DbObjectId edited = entityNamed(L"地表面");
    const DbObjectId openedByTheFrame = entityNamed(L"钻孔ZK2");
    ASSERT_FALSE(edited.isNull());
    ASSERT_FALSE(openedByTheFrame.isNull());
    for (bool continuously : {true, false}) {
        SCOPED_TRACE(continuously ? "a frame of the rendering thread" : "a frame of the redraw worker");
        if (continuously) {
            run(kAnimationRecord);
            ASSERT_TRUE(graphicsView().hasRenderingThread());
        }
        osg::ref_ptr<OpenEntityInCull> frameCull = new OpenEntityInCull(openedByTheFrame);
        osg::Group* scene = kernel().sceneGroup();
        ASSERT_NE(scene, nullptr);
        {
            HvSceneChangeScope drawingHeld;
            scene->setCullCallback(frameCull);
        }
        RkDbObject* object = nullptr;
        ASSERT_EQ(hvdbOpenRkDbEntity(object, edited, KtDb::kForWrite, false), Vand::eOk);
        const bool held = frameCull->waitUntilHeld(!continuously);
        bool frameEndedFirst = false;
        if (held) {
            Watchdog watchdog(std::chrono::seconds(60), "the scene-change hold never came: a deadlock");
            frameCull->askHold();
            HvSceneChangeScope drawingHeld;
            frameEndedFirst = frameCull->done();
            object->close();
        } else {
            object->close();
        }
        {
            HvSceneChangeScope drawingHeld;
            scene->setCullCallback(nullptr);
        }
        ASSERT_TRUE(held) << "no frame of another thread culled the scene";
        EXPECT_TRUE(frameEndedFirst) << "the hold began while the frame was still drawn";
        EXPECT_TRUE(frameCull->openedInFrame);
        if (continuously) {
            EXPECT_TRUE(graphicsView().hasRenderingThread()) << "continuous drawing did not go on after the hold";
            run(kAnimationRecord);
        }
    }
}

// What a frame reads of the main camera for the window's size: the viewport
// and the projection.
struct WindowCamera {
    osg::Vec4d viewport;
    osg::Matrixd projection;
    bool operator==(const WindowCamera&) const = default;
};

WindowCamera windowCamera(const osg::Camera& camera) {
    const osg::Viewport* viewport = camera.getViewport();
    return {viewport ? osg::Vec4d(viewport->x(), viewport->y(), viewport->width(), viewport->height()) : osg::Vec4d(),
            camera.getProjectionMatrix()};
}

// Holds the first frame that another thread culls the node with: notes the
// camera, waits until the test's thread has asked for its change, gives
// the change a tenth of a second to return (a change that waits for the
// frame, as it must, does not), notes the camera again and goes on.
class HoldFrameInCull : public osg::NodeCallback {
public:
    explicit HoldFrameInCull(const osg::Camera* camera) : mCamera(camera) {}
    void operator()(osg::Node* node, osg::NodeVisitor* visitor) override {
        if (std::this_thread::get_id() != mTestThread) {
            std::unique_lock<std::mutex> lock(mMutex);
            if (!held && !gaveUp) {
                held = true;
                atStop = windowCamera(*mCamera);
                mChanged.notify_all();
                mChanged.wait(lock, [this] { return changeAsked; });
                returnedDuringFrame =
                    mChanged.wait_for(lock, std::chrono::milliseconds(100), [this] { return changeReturned; });
                atGoOn = windowCamera(*mCamera);
                wentOn = true;
                mChanged.notify_all();
            }
        }
        traverse(node, visitor);
    }
    // Asks for redraws until a frame is held; false after 5 s.
    bool waitUntilHeld() {
        std::unique_lock<std::mutex> lock(mMutex);
        for (int tries = 0; !held && tries < 500; ++tries) {
            lock.unlock();
            hvedCommand(L"redrawall");
            lock.lock();
            mChanged.wait_for(lock, std::chrono::milliseconds(10), [this] { return held; });
        }
        // A frame that comes later is not held: nothing would let it go.
        if (!held) gaveUp = true;
        return held;
    }
    // Makes `change` on this thread while the frame is held; returns once the frame went on.
    void change(const std::function<void()>& change) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            changeAsked = true;
        }
        mChanged.notify_all();
        change();
        std::unique_lock<std::mutex> lock(mMutex);
        changeReturned = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return wentOn; });
    }

    bool held = false;
    bool gaveUp = false;
    bool changeAsked = false;
    bool changeReturned = false;
    bool returnedDuringFrame = false;
    bool wentOn = false;
    WindowCamera atStop, atGoOn;

private:
    const osg::Camera* mCamera;
    const std::thread::id mTestThread = std::this_thread::get_id();
    std::mutex mMutex;
    std::condition_variable mChanged;
};

// The view resized (as the panes beside it are shown or hidden) while the
// redraw worker draws a frame: the cameras take the new size after that
// frame, which draws the old viewport and projection whole, and the camera
// then fits the new size, undistorted.
TEST_F(CameraMotion, AResizeWhileAFrameIsDrawnWaitsForItAndTheCameraTakesTheNewSize) {
    lookFrom(kLookFromSouthWest);
    osg::Camera* camera = kernel().getCamera();
    const QSize original = view().size();
    const WindowCamera before = windowCamera(*camera);
    osg::ref_ptr<HoldFrameInCull> hold = new HoldFrameInCull(camera);
    osg::Group* scene = kernel().sceneGroup();
    ASSERT_NE(scene, nullptr);
    {
        HvSceneChangeScope drawingHeld;
        scene->setCullCallback(hold);
    }
    const bool held = hold->waitUntilHeld();
    if (held) hold->change([&] { view().resize(original.width() - 120, original.height() - 40); });
    {
        HvSceneChangeScope drawingHeld;
        scene->setCullCallback(nullptr);
    }
    ASSERT_TRUE(held) << "no frame of the worker culled the scene";
    EXPECT_FALSE(hold->returnedDuringFrame) << "the view was resized while the frame was drawn";
    EXPECT_TRUE(hold->atStop == before);
    EXPECT_TRUE(hold->atGoOn == hold->atStop) << "the frame's viewport or projection changed under it";
    {
        HvSceneChangeScope drawingHeld;
        EXPECT_LT(windowCamera(*camera).viewport[2], before.viewport[2]) << "the camera kept the old size";
    }

    // The camera fits the window's size: the context's width, a projection of the viewport's shape.
    const auto fitsTheWindow = [&] {
        HvSceneChangeScope drawingHeld;
        const WindowCamera now = windowCamera(*camera);
        const osg::GraphicsContext* context = camera->getGraphicsContext();
        double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
        if (!context || !now.projection.getFrustum(left, right, bottom, top, zNear, zFar) || !(now.viewport[3] > 0))
            return false;
        const double viewportRatio = now.viewport[2] / now.viewport[3];
        return now.viewport[2] == context->getTraits()->width &&
               std::abs((right - left) / (top - bottom) - viewportRatio) < 1e-3 * viewportRatio;
    };
    hvedCommand(L"redrawall");
    EXPECT_TRUE(waitFor(fitsTheWindow));
    view().resize(original);
    hvedCommand(L"redrawall");
    EXPECT_TRUE(waitFor(fitsTheWindow));
}

}  // namespace
