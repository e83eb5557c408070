// The main camera manipulator on a viewer that is never realised (an
// 800 × 600 viewport, a 30° perspective, fixed matrices), fed with events of
// explicit times: the wheel's steps towards and through the surfaces along
// the mouse ray, drags by button and operation mode, the headlights, the
// fits, the framing functions and the off-screen manipulator.
#include "GraphicsTestSupport.h"
#include "NotifyCapture.h"

#include "database/HvApInterface.h"
#include "database/RkDbExtents.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/OffScreenManipulator.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/handlers/ViewFraming.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightSource>

#include <cmath>
#include <limits>

namespace {

using osgGA::GUIEventAdapter;

constexpr unsigned int kMainFlags =
    osgGA::StandardManipulator::UPDATE_MODEL_SIZE | osgGA::StandardManipulator::PROCESS_MOUSE_WHEEL;

// A wall from x = -10 to 14 and z = -10 to 10 in the plane y = `y`, as two
// triangles whose shared edge passes beside the y axis.
osg::ref_ptr<osg::Geode> wallAt(float y) {
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array();
    for (const osg::Vec3& corner : {osg::Vec3(-10, y, -10), osg::Vec3(14, y, -10), osg::Vec3(14, y, 10),
                                    osg::Vec3(-10, y, -10), osg::Vec3(14, y, 10), osg::Vec3(-10, y, 10)}) {
        corners->push_back(corner);
    }
    osg::ref_ptr<osg::Geometry> wall = new osg::Geometry();
    wall->setVertexArray(corners.get());
    wall->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 6));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(wall.get());
    return geode;
}

osg::ref_ptr<GUIEventAdapter> pointerEvent(GUIEventAdapter::EventType type, float x, float y, unsigned buttons,
                                           double time) {
    osg::ref_ptr<GUIEventAdapter> event = new GUIEventAdapter();
    event->setEventType(type);
    event->setInputRange(0.0f, 0.0f, 800.0f, 600.0f);
    event->setMouseYOrientation(GUIEventAdapter::Y_INCREASING_UPWARDS);
    event->setX(x);
    event->setY(y);
    event->setButtonMask(buttons);
    event->setTime(time);
    return event;
}

osg::ref_ptr<GUIEventAdapter> wheelEvent(GUIEventAdapter::ScrollingMotion motion, float x, float y) {
    osg::ref_ptr<GUIEventAdapter> event = pointerEvent(GUIEventAdapter::SCROLL, x, y, 0, 0.0);
    event->setScrollingMotion(motion);
    return event;
}

// Two parallel walls at y = 0 and y = 10 seen from (0, -100, 0) along +y,
// with the main manipulator as the viewer's camera manipulator. The session
// gives the host's current point and an empty working database.
class CameraManipulatorTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mScene = new osg::Group();
        mScene->addChild(wallAt(0.0f));
        mScene->addChild(wallAt(10.0f));
        mViewer = new osgViewer::Viewer();
        mViewer->getCamera()->setViewport(0, 0, 800, 600);
        mViewer->getCamera()->setProjectionMatrixAsPerspective(30.0, 800.0 / 600.0, 1.0, 10000.0);
        mViewer->setSceneData(mScene.get());
        mManipulator = new CustomManipulator(kMainFlags);
        mManipulator->setViewKernel(mViewer.get());
        mViewer->setCameraManipulator(mManipulator.get(), false);
        lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
        acedSetPoint(0, 0, 0);
    }
    void TearDown() override {
        mViewer = nullptr;
        mManipulator = nullptr;
        SessionTest::TearDown();
    }
    void lookFrom(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) {
        mManipulator->setByInverseMatrix(osg::Matrixd::lookAt(eye, centre, up));
        sync();
    }
    // The camera takes the manipulator's view, as a frame's update would do.
    void sync() { mViewer->getCamera()->setViewMatrix(mManipulator->getInverseMatrix()); }
    osg::Vec3d eye() const {
        osg::Vec3d eyePoint, centre, up;
        mManipulator->getInverseMatrix().getLookAt(eyePoint, centre, up);
        return eyePoint;
    }
    osg::Vec3d direction() const {
        osg::Vec3d eyePoint, centre, up;
        mManipulator->getInverseMatrix().getLookAt(eyePoint, centre, up);
        osg::Vec3d look = centre - eyePoint;
        look.normalize();
        return look;
    }
    osg::Vec3d upVector() const {
        osg::Vec3d eyePoint, centre, up;
        mManipulator->getInverseMatrix().getLookAt(eyePoint, centre, up);
        return up;
    }
    void wheel(GUIEventAdapter::ScrollingMotion motion, float x = 400.0f, float y = 300.0f) {
        EXPECT_TRUE(mManipulator->handle(*wheelEvent(motion, x, y), *mViewer));
        sync();
    }
    // A press at `from` and a drag to `to` with the buttons held.
    bool drag(unsigned buttons, const osg::Vec2& from, const osg::Vec2& to, double pressTime = 0.0,
              double dragTime = 0.1) {
        mManipulator->handle(*pointerEvent(GUIEventAdapter::PUSH, from.x(), from.y(), buttons, pressTime), *mViewer);
        const bool handled =
            mManipulator->handle(*pointerEvent(GUIEventAdapter::DRAG, to.x(), to.y(), buttons, dragTime), *mViewer);
        sync();
        return handled;
    }
    osg::Vec3d windowOf(const osg::Vec3d& world) const { return worldToWindow(*mViewer->getCamera(), world); }
    osg::Vec3d worldAt(const osg::Vec2& window, double depth) const {
        return windowToWorld(*mViewer->getCamera(), osg::Vec3d(window.x(), window.y(), depth));
    }

    osg::ref_ptr<osg::Group> mScene;
    osg::ref_ptr<osgViewer::Viewer> mViewer;
    osg::ref_ptr<CustomManipulator> mManipulator;
};

void expectNear(const osg::Vec3d& actual, const osg::Vec3d& expected, double tolerance) {
    EXPECT_NEAR((actual - expected).length(), 0.0, tolerance)
        << "(" << actual.x() << ", " << actual.y() << ", " << actual.z() << ")";
}

TEST_F(CameraManipulatorTest, WheelUpStepsTowardsTheWallAndThenThroughIt) {
    const osg::Vec3d look = direction();
    wheel(GUIEventAdapter::SCROLL_UP);
    expectNear(eye(), osg::Vec3d(0, -80, 0), 1e-6);
    expectNear(direction(), look, 1e-9);
    expectNear(mManipulator->getRotatePoint(), osg::Vec3d(0, 0, 0), 1e-4);
    ASSERT_EQ(mManipulator->wheelHits().length(), 2);
    // Each step covers a fifth of what is left: 64, 51.2, ...
    double distance = 80.0;
    while (distance >= 5.0) {
        wheel(GUIEventAdapter::SCROLL_UP);
        distance *= 0.8;
        expectNear(eye(), osg::Vec3d(0, -distance, 0), 1e-4);
    }
    EXPECT_EQ(mManipulator->wheelHitIndex(), 0);
    // Within 5 units of the first wall the next step aims at the second.
    wheel(GUIEventAdapter::SCROLL_UP);
    EXPECT_EQ(mManipulator->wheelHitIndex(), 1);
    expectNear(mManipulator->getRotatePoint(), osg::Vec3d(0, 10, 0), 1e-4);
    expectNear(eye(), osg::Vec3d(0, -distance + 0.2 * (10 + distance), 0), 1e-4);
    expectNear(direction(), look, 1e-9);
}

TEST_F(CameraManipulatorTest, WheelOverEmptySpaceKeepsTheRotatePointAndWheelDownStepsBack) {
    wheel(GUIEventAdapter::SCROLL_UP);
    // The corner of the window looks past both walls.
    wheel(GUIEventAdapter::SCROLL_UP, 5.0f, 5.0f);
    expectNear(mManipulator->getRotatePoint(), osg::Vec3d(0, 0, 0), 1e-4);
    expectNear(eye(), osg::Vec3d(0, -64, 0), 1e-4);
    wheel(GUIEventAdapter::SCROLL_DOWN);
    expectNear(eye(), osg::Vec3d(0, -76.8, 0), 1e-4);
    wheel(GUIEventAdapter::SCROLL_DOWN, 5.0f, 5.0f);
    expectNear(eye(), osg::Vec3d(0, -92.16, 0), 1e-4);
    // Other scroll motions do nothing.
    EXPECT_FALSE(mManipulator->handle(*wheelEvent(GUIEventAdapter::SCROLL_LEFT, 400, 300), *mViewer));
    expectNear(eye(), osg::Vec3d(0, -92.16, 0), 1e-4);
}

TEST_F(CameraManipulatorTest, APanKeepsThePointUnderTheCursor) {
    struct Case {
        const char* what;
        unsigned buttons;
        osg::Vec2 from;
        osg::Vec3d host;  // the host's current point
    };
    constexpr unsigned kLeftRight = GUIEventAdapter::LEFT_MOUSE_BUTTON | GUIEventAdapter::RIGHT_MOUSE_BUTTON;
    const Case cases[] = {
        {"middle over a wall", GUIEventAdapter::MIDDLE_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec3d(0, 0, 0)},
        {"left and right over a wall", kLeftRight, osg::Vec2(420, 250), osg::Vec3d(0, 0, 0)},
        {"middle over empty space, host point far behind", GUIEventAdapter::MIDDLE_MOUSE_BUTTON, osg::Vec2(5, 5),
         osg::Vec3d(30, 400, 20)},
        // All three coordinates negative: still a point, not "no point".
        {"middle over empty space, host point in the negative octant", GUIEventAdapter::MIDDLE_MOUSE_BUTTON,
         osg::Vec2(5, 5), osg::Vec3d(-30, -60, -20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
        acedSetPoint(c.host.x(), c.host.y(), c.host.z());
        // The grabbed point: the nearest hit, else a point at the host point's depth.
        KtArray<RkGePoint> hits;
        collectPointerHits(*pointerEvent(GUIEventAdapter::MOVE, c.from.x(), c.from.y(), 0, 0), mViewer.get(), hits);
        const osg::Vec3d grabbed = hits.length() > 0 ? osg::Vec3d(hits[0].x, hits[0].y, hits[0].z)
                                                     : worldAt(c.from, windowOf(c.host).z());
        const osg::Vec2 to = c.from + osg::Vec2(37.0f, -21.0f);
        EXPECT_TRUE(drag(c.buttons, c.from, to));
        const osg::Vec3d after = windowOf(grabbed);
        EXPECT_NEAR(after.x(), to.x(), 0.5);
        EXPECT_NEAR(after.y(), to.y(), 0.5);
    }
}

TEST_F(CameraManipulatorTest, LeftDragsFollowTheOperationMode) {
    CHandleStatusControl control;
    mManipulator->setStatusControl(&control);
    mManipulator->setRotatePoint(osg::Vec3d(0, 0, 0));
    struct Case {
        int mode;
        bool moves;
    };
    const Case cases[] = {{CHandleStatusControl::kPan, true},
                          {CHandleStatusControl::kIdle, false},
                          {CHandleStatusControl::kPick, false},
                          {CHandleStatusControl::kZoomToRotatePoint, true},
                          {CHandleStatusControl::kFreeRotate, true},
                          {CHandleStatusControl::kVerticalAxisRotate, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
        control.SetOperationMode(c.mode);
        const osg::Matrixd before = mManipulator->getMatrix();
        drag(GUIEventAdapter::LEFT_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(430, 340));
        EXPECT_EQ(mManipulator->getMatrix() != before, c.moves);
    }
    // Zooming towards the rotate point: a fifth of the way for an upward drag.
    control.SetOperationMode(CHandleStatusControl::kZoomToRotatePoint);
    lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    drag(GUIEventAdapter::LEFT_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(400, 301));
    expectNear(eye(), osg::Vec3d(0, -80, 0), 1e-6);
    // Free rotation turns the camera about the rotate point.
    control.SetOperationMode(CHandleStatusControl::kFreeRotate);
    mManipulator->setRotatePoint(osg::Vec3d(0, 10, 0));
    drag(GUIEventAdapter::LEFT_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(480, 300));
    EXPECT_NEAR((eye() - osg::Vec3d(0, 10, 0)).length(), 90.0, 1e-6);
    EXPECT_FALSE(mManipulator->getVerticalAxisFixed());
    // Without a status control a left drag does nothing.
    mManipulator->setStatusControl(nullptr);
    const osg::Matrixd before = mManipulator->getMatrix();
    drag(GUIEventAdapter::LEFT_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(430, 340));
    EXPECT_EQ(mManipulator->getMatrix(), before);
}

TEST_F(CameraManipulatorTest, ARotationThatWouldTipOverHalvesItsPitchThenOnlyYaws) {
    CHandleStatusControl control;
    control.SetOperationMode(CHandleStatusControl::kVerticalAxisRotate);
    mManipulator->setStatusControl(&control);
    mManipulator->setRotatePoint(osg::Vec3d(0, 0, 0));
    // A drag over 0.9 of the window's height asks for a pitch of 1.8 rad, past
    // the vertical: it is halved once, to 0.9 rad.
    drag(GUIEventAdapter::LEFT_MOUSE_BUTTON, osg::Vec2(400, 30), osg::Vec2(400, 570));
    EXPECT_TRUE(mManipulator->getVerticalAxisFixed());
    EXPECT_NEAR(std::fabs(std::asin(direction().z())), 0.9, 1e-6);
    EXPECT_NEAR((eye() - osg::Vec3d(0, 0, 0)).length(), 100.0, 1e-6);

    // Looking all but straight down, a pitch over the top never fits: the
    // drag only turns the view about the vertical.
    const double tilt = 1e-8;
    lookFrom(osg::Vec3d(0, 0, 100), osg::Vec3d(0, 100 * std::sin(tilt), 0), osg::Vec3d(0, 1, 0));
    const osg::Vec3d downwards = direction();
    const double headingBefore = std::atan2(upVector().y(), upVector().x());
    // A drag down the window would tip the view over the vertical.
    drag(GUIEventAdapter::LEFT_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(480, 30));
    expectNear(direction(), downwards, 1e-6);
    // The yaw is the horizontal drag: 80 pixels of 800 are 0.2 normalized.
    const double headingAfter = std::atan2(upVector().y(), upVector().x());
    EXPECT_NEAR(std::fabs(headingAfter - headingBefore), 0.2, 1e-6);
}

TEST_F(CameraManipulatorTest, AQuickReleaseEndsTheDragWhereTheLastDragLeftTheCamera) {
    CHandleStatusControl control;
    mManipulator->setStatusControl(&control);
    mManipulator->setRotatePoint(osg::Vec3d(0, 10, 0));
    constexpr unsigned kLeftRight = GUIEventAdapter::LEFT_MOUSE_BUTTON | GUIEventAdapter::RIGHT_MOUSE_BUTTON;
    struct Case {
        const char* what;
        unsigned buttons;
        int mode;
    };
    const Case cases[] = {
        {"middle-button pan", GUIEventAdapter::MIDDLE_MOUSE_BUTTON, CHandleStatusControl::kIdle},
        {"left and right pan", kLeftRight, CHandleStatusControl::kIdle},
        {"left pan in the pan mode", GUIEventAdapter::LEFT_MOUSE_BUTTON, CHandleStatusControl::kPan},
        {"free rotation", GUIEventAdapter::LEFT_MOUSE_BUTTON, CHandleStatusControl::kFreeRotate},
        {"rotation about the vertical", GUIEventAdapter::LEFT_MOUSE_BUTTON, CHandleStatusControl::kVerticalAxisRotate},
        {"zoom mode", GUIEventAdapter::LEFT_MOUSE_BUTTON, CHandleStatusControl::kZoomToRotatePoint},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
        control.SetOperationMode(c.mode);
        const osg::Matrixd before = mManipulator->getMatrix();
        // The pointer still moving fast when the button comes up 5 ms after
        // the last drag event, at the same place.
        drag(c.buttons, osg::Vec2(400, 300), osg::Vec2(440, 320), 0.0, 0.1);
        const osg::Matrixd dragged = mManipulator->getMatrix();
        ASSERT_NE(dragged, before);
        EXPECT_TRUE(mManipulator->handle(*pointerEvent(GUIEventAdapter::RELEASE, 440, 320, 0, 0.105), *mViewer));
        EXPECT_EQ(mManipulator->getMatrix(), dragged);
        // Frames after it move nothing either (no throw).
        EXPECT_FALSE(mManipulator->handle(*pointerEvent(GUIEventAdapter::FRAME, 440, 320, 0, 0.2), *mViewer));
        EXPECT_EQ(mManipulator->getMatrix(), dragged);
    }
}

TEST_F(CameraManipulatorTest, ARightDragIsHandledAndMovesNothing) {
    const osg::Matrixd before = mManipulator->getMatrix();
    EXPECT_TRUE(drag(GUIEventAdapter::RIGHT_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(450, 350)));
    EXPECT_EQ(mManipulator->getMatrix(), before);
}

TEST_F(CameraManipulatorTest, AStepBackInTimeIsReportedAndCountsAsNone) {
    NotifyCapture capture;
    drag(GUIEventAdapter::MIDDLE_MOUSE_BUTTON, osg::Vec2(400, 300), osg::Vec2(420, 300), 2.0, 1.5);
    const std::vector<std::string> warnings = capture.at(osg::WARN);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Manipulator warning: eventTimeDelta = -0.5\n");
    // The pan still happened.
    EXPECT_NEAR(windowOf(osg::Vec3d(0, 0, 0)).x(), 420.0, 0.5);
}

TEST_F(CameraManipulatorTest, TwoHeadlightsFollowTheView) {
    osg::ref_ptr<osg::Group> lights = new osg::Group();
    mManipulator->setLightGroup(lights.get());
    mManipulator->getInverseMatrix();
    ASSERT_EQ(lights->getNumChildren(), 2u);
    const auto lightOf = [&](unsigned i) {
        auto* source = dynamic_cast<osg::LightSource*>(lights->getChild(i)->asGroup()->getChild(0));
        return source ? source->getLight() : nullptr;
    };
    ASSERT_NE(lightOf(0), nullptr);
    ASSERT_NE(lightOf(1), nullptr);
    EXPECT_EQ(lightOf(0)->getLightNum(), 0);
    EXPECT_EQ(lightOf(1)->getLightNum(), 1);
    EXPECT_EQ(lightOf(0)->getDiffuse(), osg::Vec4(0.7176471f, 0.7176471f, 0.8078431f, 1.0f));
    EXPECT_EQ(lightOf(1)->getDiffuse(), osg::Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_EQ(lights->getChild(0)->getStateSet()->getMode(GL_LIGHT0), osg::StateAttribute::ON);
    // Directional, shining along the view (+y).
    expectNear(osg::Vec3d(lightOf(0)->getPosition().x(), lightOf(0)->getPosition().y(),
                          lightOf(0)->getPosition().z()),
               osg::Vec3d(0, -1, 0), 1e-6);
    EXPECT_EQ(lightOf(0)->getPosition().w(), 0.0f);
    // Turning the camera re-aims the same lights.
    lookFrom(osg::Vec3d(-100, 0, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    ASSERT_EQ(lights->getNumChildren(), 2u);
    expectNear(osg::Vec3d(lightOf(0)->getPosition().x(), lightOf(0)->getPosition().y(),
                          lightOf(0)->getPosition().z()),
               osg::Vec3d(-1, 0, 0), 1e-6);
    // A fit aims them as well, before any frame reads the view: an
    // off-screen picture of the model is lit as the fit left them.
    mManipulator->setByInverseMatrix(
        osg::Matrixd::lookAt(osg::Vec3d(0, 0, 100), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0)));
    mManipulator->zoomToExtents(RkDbExtents(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1)));
    expectNear(osg::Vec3d(lightOf(0)->getPosition().x(), lightOf(0)->getPosition().y(),
                          lightOf(0)->getPosition().z()),
               osg::Vec3d(0, 0, 1), 1e-6);
    // A group of another shape is left alone.
    osg::ref_ptr<osg::Group> foreign = new osg::Group();
    foreign->addChild(new osg::Geode());
    mManipulator->setLightGroup(foreign.get());
    mManipulator->getInverseMatrix();
    EXPECT_EQ(foreign->getNumChildren(), 1u);
}

// The fitted frustum for rectangles of the sizes in a window of the aspect:
// the window grows by tenths of the rectangle's larger side until the
// rectangle fits.
TEST_F(CameraManipulatorTest, RectanglesAreFittedByTenthsOfTheirLargerSide) {
    struct Case {
        const char* what;
        double aspect, width, height;
        double windowHeight;
    };
    const Case cases[] = {
        {"twice as wide as the aspect allows: first trial", 4.0 / 3.0, 8.0, 3.0, 6.0},
        {"a little too tall for a wide window", 4.0 / 3.0, 4.0, 3.5, 3.6},
        {"too wide for a tall window: grows by tenths of its height", 0.5, 2.9, 4.0, 6.0},
        {"square in a square window", 1.0, 2.0, 2.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mViewer->getCamera()->setProjectionMatrixAsPerspective(30.0, c.aspect, 1.0, 101.0);
        mManipulator->zoomToRectangle(RkGePoint(1, 2, 0), RkGePoint(1 + c.width, 2 + c.height, 0));
        double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
        ASSERT_TRUE(mManipulator->getFrustum(left, right, bottom, top, zNear, zFar));
        EXPECT_NEAR(top - bottom, c.windowHeight, 1e-9);
        EXPECT_NEAR(right - left, c.windowHeight * c.aspect, 1e-9);
        const double nearPlane = c.windowHeight / 2 / std::tan(osg::DegreesToRadians(15.0));
        EXPECT_NEAR(zNear, nearPlane, 1e-9);
        EXPECT_NEAR(zFar - zNear, 100.0, 1e-9);
        EXPECT_NEAR(mManipulator->getDistance(), nearPlane, 1e-9);
    }
}

// A fit keeps the camera's field of view as it is (with pi cut to 3.1415926
// every fit narrowed it by a part in 60 million, and the eye went back a
// little further each time), and a camera fitted to a box stays exactly as
// it is when fitted to it again, also after its eye, centre and up went
// through a file: each open of a saved project fits once more.
TEST_F(CameraManipulatorTest, FittingAFittedCameraAgainMovesNothingToTheLastBit) {
    const struct {
        const char* what;
        RkGePoint low, high;
    } cases[] = {
        {"a box at the origin", RkGePoint(0, 0, 0), RkGePoint(1, 1, 1)},
        {"a site in map coordinates", RkGePoint(500123.25, 3300456.5, 12.0), RkGePoint(500387.75, 3300612.0, 48.5)},
        {"a flat ground", RkGePoint(-50, -50, 0), RkGePoint(50, 50, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mViewer->getCamera()->setProjectionMatrixAsPerspective(30.0, 800.0 / 600.0, 1.0, 10000.0);
        // An oblique view from far away.
        const osg::Vec3d middle((c.low.x + c.high.x) / 2, (c.low.y + c.high.y) / 2, (c.low.z + c.high.z) / 2);
        mManipulator->setTransformation(middle + osg::Vec3d(-300, -800, 400), middle, osg::Vec3d(0, 0, 1));
        const RkDbExtents box(c.low, c.high);
        const osg::Matrixd far = mManipulator->getMatrix();
        mManipulator->zoomToExtents(box);
        double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
        ASSERT_TRUE(mManipulator->getPerspective(fovy, aspect, zNear, zFar));
        EXPECT_NEAR(fovy, 30.0, 1e-12);
        EXPECT_NEAR(aspect, 800.0 / 600.0, 1e-12);
        const osg::Matrixd fitted = mManipulator->getMatrix();
        const osg::Matrixd projection = mViewer->getCamera()->getProjectionMatrix();
        ASSERT_NE(fitted, far) << "the fit moved the camera";
        for (int again = 0; again < 3; ++again) {
            mManipulator->zoomToExtents(box);
            EXPECT_EQ(mManipulator->getMatrix(), fitted);
            EXPECT_EQ(mViewer->getCamera()->getProjectionMatrix(), projection);
        }
        // Eye, centre and up read, stored and given back, as a save and an
        // open do, and fitted again: read back they are what was stored.
        osg::Vec3d eyePoint, centre, up;
        mManipulator->getTransformation(eyePoint, centre, up);
        for (int cycle = 0; cycle < 3; ++cycle) {
            mManipulator->setTransformation(eyePoint, centre, up);
            mManipulator->zoomToExtents(box);
            osg::Vec3d e, m, u;
            mManipulator->getTransformation(e, m, u);
            EXPECT_EQ(e, eyePoint);
            EXPECT_EQ(m, centre);
            EXPECT_EQ(u, up);
        }
        expectNear(mManipulator->getRotatePoint(), middle, 1e-9);
    }
}

// The look-at given to the manipulator is what it gives back, to the last
// bit, while the camera stays; a camera that moved since, and a look-at
// whose up the camera could not take as it is, are read from the camera.
TEST_F(CameraManipulatorTest, ALookAtIsReadBackAsGivenUntilTheCameraMoves) {
    const osg::Vec3d eyePoint(500123.1, 3300456.7, 80.3), centre(500200.9, 3300500.1, 10.2);
    const osg::Vec3d sight = centre - eyePoint;
    osg::Vec3d up = (sight ^ osg::Vec3d(0, 0, 1)) ^ sight;
    up.normalize();
    mManipulator->setTransformation(eyePoint, centre, up);
    osg::Vec3d e, m, u;
    mManipulator->getTransformation(e, m, u);
    EXPECT_EQ(e, eyePoint);
    EXPECT_EQ(m, centre);
    EXPECT_EQ(u, up);
    // The camera drawn is that one.
    sync();
    expectNear(eye(), eyePoint, 1e-6);

    mManipulator->moveCenterBy(1, 0, 0);
    mManipulator->getTransformation(e, m, u);
    EXPECT_EQ(m, centre - osg::Vec3d(1, 0, 0));
    expectNear(e, eyePoint - osg::Vec3d(1, 0, 0), 1e-6);

    // An up along the world's vertical, across the line of sight: the
    // camera's own up comes back, at right angles to the sight.
    mManipulator->setTransformation(eyePoint, centre, osg::Vec3d(0, 0, 1));
    mManipulator->getTransformation(e, m, u);
    EXPECT_NEAR(u * sight / sight.length(), 0.0, 1e-9);
    expectNear(u, up, 1e-9);
}

TEST_F(CameraManipulatorTest, AFitWithoutASymmetricPerspectiveChangesNothing) {
    const osg::Matrixd ortho = osg::Matrixd::ortho(-10, 10, -10, 10, 1, 100);
    const osg::Matrixd skewed = osg::Matrixd::frustum(-1, 3, -1, 1, 1, 100);
    for (const osg::Matrixd& projection : {ortho, skewed}) {
        mViewer->getCamera()->setProjectionMatrix(projection);
        const double distance = mManipulator->getDistance();
        mManipulator->zoomToRectangle(RkGePoint(0, 0, 0), RkGePoint(4, 3, 0));
        EXPECT_EQ(mViewer->getCamera()->getProjectionMatrix(), projection);
        EXPECT_EQ(mManipulator->getDistance(), distance);
    }
}

TEST_F(CameraManipulatorTest, ZoomAllOnAnEmptyModelFitsTheUnitBox) {
    mManipulator->zoomAll();
    sync();
    expectNear(mManipulator->getRotatePoint(), osg::Vec3d(0.5, 0.5, 0.5), 1e-9);
    // The view keeps its direction and looks at the middle of the box's near face.
    expectNear(direction(), osg::Vec3d(0, 1, 0), 1e-9);
    expectNear(mManipulator->getCenter(), osg::Vec3d(0.5, 0, 0.5), 1e-6);
    // The unit face grows to a 1.4 × 1.05 window at the aspect 4:3, and the
    // near plane lies on it: its lower edge shows 0.5 of 0.525 below the middle.
    EXPECT_NEAR(windowOf(osg::Vec3d(0.5, 0, 0)).y(), 300.0 * (1.0 - 0.5 / 0.525), 1e-6);
    // A box flat across the view only moves the centre.
    mManipulator->setRotatePoint(osg::Vec3d(7, 7, 7));
    const double distance = mManipulator->getDistance();
    mManipulator->zoomToExtents(RkDbExtents(RkGePoint(3, 0, 0), RkGePoint(3, 5, 5)));
    expectNear(mManipulator->getCenter(), osg::Vec3d(3, 0, 2.5), 1e-6);
    EXPECT_EQ(mManipulator->getDistance(), distance);
    expectNear(mManipulator->getRotatePoint(), osg::Vec3d(7, 7, 7), 1e-9);
}

// Extents with a corner at no finite point (a damaged model's) leave the
// camera where it is: a fit to them put the view at no number, and every
// later fit, which starts from the view there is, stayed there.
TEST_F(CameraManipulatorTest, AFitToExtentsAtNoFinitePointKeepsTheCamera) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        RkGePoint low, high;
    } cases[] = {
        {"an infinite corner", RkGePoint(0, 0, 0), RkGePoint(inf, 1, 1)},
        {"a corner at minus infinity", RkGePoint(0, -inf, 0), RkGePoint(1, 1, 1)},
        {"infinite on both sides", RkGePoint(-inf, -inf, -inf), RkGePoint(inf, inf, inf)},
        {"no number", RkGePoint(0, 0, nan), RkGePoint(1, 1, 1)},
        {"beyond a float's magnitude", RkGePoint(0, 0, 0), RkGePoint(1e300, 1e300, 1e300)},
        // A model moved far along one axis only: its other axes are small.
        {"beyond a float's magnitude on one axis", RkGePoint(3.5e38, -20, -22), RkGePoint(1e308, 20, 1.5)},
    };
    mViewer->getCamera()->setProjectionMatrixAsPerspective(30.0, 4.0 / 3.0, 1.0, 101.0);
    mManipulator->setRotatePoint(osg::Vec3d(7, 7, 7));
    const osg::Matrixd view = mManipulator->getMatrix();
    const osg::Matrixd projection = mViewer->getCamera()->getProjectionMatrix();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mManipulator->zoomToExtents(RkDbExtents(c.low, c.high));
        // (A matrix with an entry that is no number compares equal to any.)
        EXPECT_TRUE(mManipulator->getMatrix().valid());
        EXPECT_EQ(mManipulator->getMatrix(), view);
        EXPECT_EQ(mViewer->getCamera()->getProjectionMatrix(), projection);
        expectNear(mManipulator->getRotatePoint(), osg::Vec3d(7, 7, 7), 0.0);
    }
    // A sound box afterwards is fitted as ever.
    mManipulator->zoomToExtents(RkDbExtents(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1)));
    sync();
    expectNear(mManipulator->getCenter(), osg::Vec3d(0.5, 0, 0.5), 1e-6);
    EXPECT_TRUE(mManipulator->getMatrix().valid());
}

TEST_F(CameraManipulatorTest, HomeLookAtMovesTheCameraOnlyAtHome) {
    const osg::Matrixd before = mManipulator->getMatrix();
    mManipulator->setHomeLookAt(osg::Vec3f(5, -40, 3), osg::Vec3f(5, 0, 3), osg::Vec3f(0, 0, 1));
    EXPECT_EQ(mManipulator->getMatrix(), before);
    mViewer->home();
    expectNear(eye(), osg::Vec3d(5, -40, 3), 1e-5);
    mManipulator->setHomeByDirection(osg::Vec3f(0, 0, 50), osg::Vec3f(0, 0, -2), osg::Vec3f(0, 1, 0));
    mViewer->home();
    expectNear(eye(), osg::Vec3d(0, 0, 50), 1e-5);
    expectNear(direction(), osg::Vec3d(0, 0, -1), 1e-6);
    osg::Vec3f eyePoint, look, up;
    mManipulator->getEyeDirectionUp(eyePoint, look, up);
    expectNear(osg::Vec3d(look), osg::Vec3d(0, 0, -1), 1e-6);
}

TEST_F(CameraManipulatorTest, FramingABoundKeepsTheDirection) {
    const osg::Vec3d look = direction();
    EXPECT_DOUBLE_EQ(fitViewToBound(osg::BoundingSphere(osg::Vec3d(10, 20, 30), 2.0), mViewer.get()), 4.0);
    expectNear(direction(), look, 1e-6);
    expectNear(eye(), osg::Vec3d(10, 20 - 4 * 1.55, 30), 1e-5);
    expectNear(mManipulator->getRotatePoint(), osg::Vec3d(10, 20, 30), 1e-9);
    // A sphere without radius moves nothing.
    const osg::Matrixd before = mManipulator->getMatrix();
    EXPECT_DOUBLE_EQ(fitViewToBound(osg::BoundingSphere(osg::Vec3d(1, 1, 1), 0.0), mViewer.get()), 0.0);
    EXPECT_EQ(mManipulator->getMatrix(), before);
}

TEST_F(CameraManipulatorTest, WindowBoxesFrameTheSameWhicheverCornerComesFirst) {
    const osg::Vec3d a(100, 450, 0), b(600, 120, 0);
    osg::Vec3d min1, max1, min2, max2;
    windowBoxToWorld(a, b, min1, max1, mViewer.get());
    windowBoxToWorld(b, a, min2, max2, mViewer.get());
    EXPECT_EQ(min1, min2);
    EXPECT_EQ(max1, max2);
    EXPECT_LT(min1.x(), max1.x());
    EXPECT_LT(min1.z(), max1.z());

    const osg::Matrixd projection = mViewer->getCamera()->getProjectionMatrix();
    EXPECT_EQ(zoomToWindowRect(a, b, mViewer.get()), mManipulator.get());
    const osg::Matrixd first = mManipulator->getMatrix();
    EXPECT_NE(mViewer->getCamera()->getProjectionMatrix(), projection);
    lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    mViewer->getCamera()->setProjectionMatrix(projection);
    zoomToWindowRect(b, a, mViewer.get());
    expectNear(mManipulator->getMatrix().getTrans(), first.getTrans(), 1e-6);
    mViewer->getCamera()->setProjectionMatrix(projection);
    // A zero-size rectangle still reaches the manipulator: a box flat
    // across the view moves only the centre.
    lookFrom(osg::Vec3d(0, -100, 0), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 0, 1));
    EXPECT_EQ(zoomToWindowRect(a, a, mViewer.get()), mManipulator.get());
    expectNear(mManipulator->getCenter(), worldAt(osg::Vec2(a.x(), a.y()), 0.0), 1e-6);
}

TEST_F(CameraManipulatorTest, FramingWithAnotherManipulatorOrAnEmptyModelMovesNothing) {
    zoomToModelExtents(mViewer.get());
    expectNear(eye(), osg::Vec3d(0, -100, 0), 1e-9);
    osg::ref_ptr<OffScreenManipulator> other = new OffScreenManipulator();
    other->setByMatrix(mManipulator->getMatrix());
    mViewer->setCameraManipulator(other.get(), false);
    const osg::Matrixd before = other->getMatrix();
    EXPECT_EQ(zoomToBox(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 1, 1), mViewer.get()), other.get());
    EXPECT_DOUBLE_EQ(fitViewToBound(osg::BoundingSphere(osg::Vec3d(), 1.0), mViewer.get()), 2.0);
    EXPECT_EQ(other->getMatrix(), before);
    mViewer->setCameraManipulator(nullptr, false);
    EXPECT_EQ(zoomToBox(osg::Vec3d(0, 0, 0), osg::Vec3d(1, 1, 1), mViewer.get()), nullptr);
}

TEST(OffScreenManipulatorTest, AHomePositionPlacesTheCameraExactly) {
    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer();
    osg::ref_ptr<OffScreenManipulator> manipulator = new OffScreenManipulator(0);
    viewer->setCameraManipulator(manipulator.get(), false);
    manipulator->setHomePosition(osg::Vec3d(3, -40, 12), osg::Vec3d(3, 0, 2), osg::Vec3d(0, 0, 1), false);
    viewer->home();
    osg::Vec3d eye, centre, up;
    manipulator->getTransformation(eye, centre, up);
    EXPECT_NEAR((eye - osg::Vec3d(3, -40, 12)).length(), 0.0, 1e-9);
    osg::Vec3d look = centre - eye;
    look.normalize();
    osg::Vec3d wanted = osg::Vec3d(3, 0, 2) - eye;
    wanted.normalize();
    EXPECT_NEAR((look - wanted).length(), 0.0, 1e-9);
    EXPECT_STREQ(manipulator->className(), "TrackballManipulator");
}

}  // namespace
