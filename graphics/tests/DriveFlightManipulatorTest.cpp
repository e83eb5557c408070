// The drive and flight cameras fed with events of explicit times, without a
// window: each test starts the camera at a known place and reads where the
// events took it.

#include "NotifyCapture.h"
#include "graphics/handlers/CustomDriveManipulator.h"
#include "graphics/handlers/CustomFlightManipulator.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osgGA/GUIActionAdapter>

#include <cmath>

namespace {

using osgGA::GUIEventAdapter;

// Records what the cameras ask of the view.
struct RecordingActions : osgGA::GUIActionAdapter {
    void requestRedraw() override { ++redraws; }
    void requestContinuousUpdate(bool on) override { continuous = on; }
    void requestWarpPointer(float, float) override {}
    int redraws = 0;
    bool continuous = false;
};

// Builds an event on an 800 x 600 input range. The default pointer (400, 300) is the centre, so
// both normalised coordinates are 0 and the mouse asks for nothing; x 800 gives normalised x 1,
// and y 600 gives -1 because y grows downwards.
osg::ref_ptr<GUIEventAdapter> cameraEvent(GUIEventAdapter::EventType type, double time, float x = 400.0f,
                                          float y = 300.0f) {
    osg::ref_ptr<GUIEventAdapter> event = new GUIEventAdapter();
    event->setEventType(type);
    event->setTime(time);
    event->setInputRange(0.0f, 0.0f, 800.0f, 600.0f);
    event->setX(x);
    event->setY(y);
    return event;
}

osg::ref_ptr<GUIEventAdapter> keyEvent(GUIEventAdapter::EventType type, int key, double time) {
    osg::ref_ptr<GUIEventAdapter> event = cameraEvent(type, time);
    event->setKey(key);
    return event;
}

// A camera at `eye` looking along +y, z up.
osg::Matrixd lookingNorth(const osg::Vec3d& eye) {
    // lookAt returns the world-to-eye matrix, while the manipulators take and return the camera's
    // placement in the world, so the inverse is needed.
    return osg::Matrixd::inverse(osg::Matrixd::lookAt(eye, eye + osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1)));
}

// The heading of the camera's view direction in the ground plane, in degrees
// counter-clockwise from +y (so a left turn is positive).
double headingDegrees(const osg::Matrixd& camera) {
    // A camera looks along its own -z, and osg multiplies row vectors from the left. Keeping just
    // the rotation stops the camera's position from entering the direction.
    const osg::Vec3d look = osg::Vec3d(0, 0, -1) * osg::Matrixd(camera.getRotate());
    // Negating x makes left positive: a look of (-1, 0) gives atan2(1, 0) = 90 degrees.
    return osg::RadiansToDegrees(std::atan2(-look.x(), look.y()));
}

double angleDegrees(const osg::Vec3d& a, const osg::Vec3d& b) {
    // Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN,
    // hence the clamp. Neither vector may have length 0.
    return osg::RadiansToDegrees(std::acos(std::clamp(a * b / (a.length() * b.length()), -1.0, 1.0)));
}

// A flat square of the half size at height 0.
osg::ref_ptr<osg::Geode> groundQuad(float half) {
    osg::ref_ptr<osg::Geometry> ground = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array();
    // The corners run round the outline, as GL_QUADS needs; crossing the order would fold the
    // square.
    for (const osg::Vec3& corner : {osg::Vec3(-half, -half, 0), osg::Vec3(half, -half, 0), osg::Vec3(half, half, 0),
                                    osg::Vec3(-half, half, 0)}) {
        corners->push_back(corner);
    }
    ground->setVertexArray(corners.get());
    ground->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(ground.get());
    return geode;
}

// Starts each test with a fresh drive camera 5 above the origin, facing +y. Time comes from the
// events alone, so the order and the times in which a test feeds them decide every step the camera
// takes.
class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDrive = new CustomDriveManipulator();
        mDrive->setByMatrix(lookingNorth(osg::Vec3d(0, 0, 5)));
    }
    bool feed(const osg::ref_ptr<GUIEventAdapter>& event) {
        // Holding a reference keeps the event alive beyond this call, since the next step is
        // measured against an earlier event.
        mEvents.push_back(event);
        return mDrive->handle(*event, mActions);
    }
    void frames(int count, double from, double step) {
        // The times are from, from + step and so on: frames(10, 0.1, 0.1) covers 0.1 to 1.0. The
        // first interval runs from whatever event the camera took last, so `from` should lie one
        // step after it.
        for (int i = 0; i < count; ++i) feed(cameraEvent(GUIEventAdapter::FRAME, from + i * step));
    }

    osg::ref_ptr<CustomDriveManipulator> mDrive;
    RecordingActions mActions;
    std::vector<osg::ref_ptr<GUIEventAdapter>> mEvents;
};

}  // namespace

// Ten frames with Left held turn the camera by +10 degrees. Right is then pressed while Left is
// still down, and four frames take it back to 10 - 4 = 6, so Right wins when both are held.
TEST_F(DriveTest, LeftHeldTurnsOneDegreePerFrameAndBothKeysTurnRight) {
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.0));
    const double start = headingDegrees(mDrive->getMatrix());
    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYDOWN, GUIEventAdapter::KEY_Left, 0.0)));
    frames(10, 0.1, 0.1);
    EXPECT_NEAR(headingDegrees(mDrive->getMatrix()) - start, 10.0, 1e-6);

    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYDOWN, GUIEventAdapter::KEY_KP_Right, 1.0)));
    frames(4, 1.1, 0.1);
    EXPECT_NEAR(headingDegrees(mDrive->getMatrix()) - start, 6.0, 1e-6);

    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYUP, GUIEventAdapter::KEY_Left, 1.5)));
    // The right turn was begun with the keypad key and is ended with the plain arrow key: both
    // clear the same flag. The three frames after it must leave the heading at 6.
    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYUP, GUIEventAdapter::KEY_Right, 1.5)));
    frames(3, 1.6, 0.1);
    EXPECT_NEAR(headingDegrees(mDrive->getMatrix()) - start, 6.0, 1e-6);
    EXPECT_FALSE(mDrive->turningLeft());
    EXPECT_FALSE(mDrive->turningRight());
}

TEST_F(DriveTest, KeysSetTheirFlagsAndOthersAreNotHandled) {
    struct KeyCase {
        int key;
        // A pointer to the getter lets one loop check each key against the flag it should set.
        bool (CustomDriveManipulator::*flag)() const;
    };
    for (const KeyCase& c : {KeyCase{GUIEventAdapter::KEY_Up, &CustomDriveManipulator::accelerating},
                             KeyCase{GUIEventAdapter::KEY_KP_Up, &CustomDriveManipulator::accelerating},
                             KeyCase{'9', &CustomDriveManipulator::accelerating},
                             KeyCase{GUIEventAdapter::KEY_Down, &CustomDriveManipulator::decelerating},
                             KeyCase{'6', &CustomDriveManipulator::decelerating},
                             KeyCase{GUIEventAdapter::KEY_KP_Left, &CustomDriveManipulator::turningLeft},
                             KeyCase{GUIEventAdapter::KEY_Right, &CustomDriveManipulator::turningRight}}) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYDOWN, c.key, 0.0)));
        EXPECT_TRUE((mDrive.get()->*c.flag)());
        // The release must clear the flag, or the next key sharing it would pass without having
        // set anything.
        EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYUP, c.key, 0.0)));
        EXPECT_FALSE((mDrive.get()->*c.flag)());
    }
    EXPECT_FALSE(feed(keyEvent(GUIEventAdapter::KEYDOWN, 'x', 0.0)));
    // Releasing 'q' is not taken, although pressing it is, as the mouse speed test shows: it
    // switches a mode and has no held state to end.
    EXPECT_FALSE(feed(keyEvent(GUIEventAdapter::KEYUP, 'q', 0.0)));

    // An event that another handler has already marked as handled must be passed over, even for a
    // key that otherwise sets a flag.
    osg::ref_ptr<GUIEventAdapter> handled = keyEvent(GUIEventAdapter::KEYDOWN, GUIEventAdapter::KEY_Up, 0.0);
    handled->setHandled(true);
    EXPECT_FALSE(feed(handled));
    EXPECT_FALSE(mDrive->accelerating());

    // Frames are never taken; mouse events are, and keep the view updating.
    EXPECT_FALSE(feed(cameraEvent(GUIEventAdapter::FRAME, 0.0)));
    EXPECT_TRUE(feed(cameraEvent(GUIEventAdapter::MOVE, 0.1)));
    EXPECT_TRUE(mActions.continuous);
    // Earlier events may have asked for redraws too, so the count is taken here and the resize
    // must add exactly one.
    const int redraws = mActions.redraws;
    EXPECT_TRUE(feed(cameraEvent(GUIEventAdapter::RESIZE, 0.2)));  // without a scene too
    EXPECT_EQ(mActions.redraws, redraws + 1);
    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYDOWN, GUIEventAdapter::KEY_Space, 0.3)));
}

// A wheel event just records the direction; the tilt happens at the following event, at 0.5 per
// second of the interval between them. From 0.2 to 0.6 that is 0.5 x 0.4 = 0.2.
TEST_F(DriveTest, WheelTiltsAtTheNextEvent) {
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.0));
    osg::ref_ptr<GUIEventAdapter> wheel = cameraEvent(GUIEventAdapter::SCROLL, 0.2);
    wheel->setScrollingMotion(GUIEventAdapter::SCROLL_UP);
    feed(wheel);
    EXPECT_DOUBLE_EQ(mDrive->pitch(), 0.0);
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.6));
    EXPECT_DOUBLE_EQ(mDrive->pitch(), 0.5 * 0.4);

    wheel = cameraEvent(GUIEventAdapter::SCROLL, 0.7);
    wheel->setScrollingMotion(GUIEventAdapter::SCROLL_DOWN);
    feed(wheel);
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.8));
    // The interval from 0.6 to the second wheel event adds no tilt, so one wheel event tilts once.
    // The result is 0.2 - 0.05 = 0.15, with a tolerance because 0.8 - 0.7 is not exactly 0.1 in
    // binary.
    EXPECT_NEAR(mDrive->pitch(), 0.2 - 0.5 * 0.1, 1e-12);
}

TEST_F(DriveTest, SettlesAtItsHeightAboveTheGround) {
    osg::ref_ptr<osg::Geode> ground = groundQuad(1000.0f);
    mDrive->setNode(ground.get());
    mDrive->setByMatrix(lookingNorth(osg::Vec3d(0, 0, 5)));
    mDrive->setHeight(1.5);
    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYDOWN, 'a', 0.0)));  // mouse Y no longer sets the speed
    mDrive->setVelocity(10.0);

    // This frame has the same time as the key event, so it gives the next one a starting time
    // without moving the camera along: 10 x 0.1 = 1.0 is the whole way at the check below.
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.0));
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.1));
    osg::Vec3d eye = mDrive->getMatrix().getTrans();
    EXPECT_NEAR(eye.z(), 1.5, 1e-6);
    EXPECT_NEAR(eye.y(), 1.0, 1e-6);
    EXPECT_NEAR(eye.x(), 0.0, 1e-6);

    // Speeding up by the arrow key: 1.5 x 10 per second added.
    feed(keyEvent(GUIEventAdapter::KEYDOWN, GUIEventAdapter::KEY_Up, 0.1));
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.2));
    EXPECT_NEAR(mDrive->getVelocity(), 10.0 + 0.1 * 15.0, 1e-9);
    eye = mDrive->getMatrix().getTrans();
    EXPECT_NEAR(eye.z(), 1.5, 1e-6);
    // The speed is raised before the step is taken: 0.1 s at the new 11.5 adds 1.15, where the old
    // speed would have added 1.0.
    EXPECT_NEAR(eye.y(), 1.0 + 1.15, 1e-6);

    // A resize starts the library's camera over the scene.
    EXPECT_TRUE(feed(cameraEvent(GUIEventAdapter::RESIZE, 0.3)));
}

// In mouse mode the speed is the normalised y times the camera's height, here 0.5 x 2.0 = 1.0.
TEST_F(DriveTest, MouseYSetsTheSpeedUnlessButtonsModeIsOn) {
    mDrive->setHeight(2.0);
    EXPECT_TRUE(feed(keyEvent(GUIEventAdapter::KEYDOWN, 'q', 0.0)));
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.0, 400.0f, 150.0f));  // normalised y 0.5 (y grows downwards)
    EXPECT_DOUBLE_EQ(mDrive->getVelocity(), 0.0);                   // no previous event: no step
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.1, 400.0f, 150.0f));
    EXPECT_DOUBLE_EQ(mDrive->getVelocity(), 1.0);

    feed(keyEvent(GUIEventAdapter::KEYDOWN, 'a', 0.1));
    // Mouse mode would turn this pointer position, normalised y -1, into a speed of -2. After 'a'
    // neither the position nor the pressed button may change the speed from 1.0.
    osg::ref_ptr<GUIEventAdapter> push = cameraEvent(GUIEventAdapter::PUSH, 0.2, 400.0f, 600.0f);
    push->setButtonMask(GUIEventAdapter::LEFT_MOUSE_BUTTON);
    feed(push);
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.3, 400.0f, 600.0f));
    EXPECT_DOUBLE_EQ(mDrive->getVelocity(), 1.0);
}

TEST_F(DriveTest, NegativeIntervalIsLoggedAndCountsAsNone) {
    feed(cameraEvent(GUIEventAdapter::FRAME, 1.0));
    const osg::Matrixd before = mDrive->getMatrix();
    NotifyCapture capture(osg::INFO);
    // Without 'a' the centred mouse would set the speed back to 0, and the unchanged camera would
    // prove nothing about the interval.
    feed(keyEvent(GUIEventAdapter::KEYDOWN, 'a', 0.5));
    mDrive->setVelocity(10.0);
    feed(cameraEvent(GUIEventAdapter::FRAME, 0.5));
    EXPECT_EQ(capture.at(osg::INFO), std::vector<std::string>{"warning dt = -0.5\n"});
    // Taken at face value, -0.5 s at speed 10 would have moved the camera 5 units backwards.
    EXPECT_EQ(mDrive->getMatrix(), before);
}

// The first frame has no predecessor and sets the time; the second moves the camera 2 x 1 s along
// +y, from (0, 0, 5) to (0, 2, 5). A third second with the pointer at the right edge rolls it by 3
// degrees and leaves the view direction alone.
TEST(FlightTest, CentredMouseFliesStraightAndTheRightEdgeRolls) {
    osg::ref_ptr<CustomFlightManipulator> flight = new CustomFlightManipulator();
    EXPECT_STREQ(flight->className(), "FlightManipulator");
    flight->setByMatrix(lookingNorth(osg::Vec3d(0, 0, 5)));
    flight->setVelocity(2.0);
    RecordingActions actions;
    std::vector<osg::ref_ptr<GUIEventAdapter>> events;
    auto feed = [&](const osg::ref_ptr<GUIEventAdapter>& event) {
        events.push_back(event);
        flight->handle(*event, actions);
    };

    feed(cameraEvent(GUIEventAdapter::FRAME, 0.0));
    feed(cameraEvent(GUIEventAdapter::FRAME, 1.0));
    osg::Matrixd camera = flight->getMatrix();
    EXPECT_NEAR(angleDegrees(osg::Vec3d(0, 0, -1) * osg::Matrixd(camera.getRotate()), osg::Vec3d(0, 1, 0)), 0.0, 1e-9);
    EXPECT_NEAR(angleDegrees(osg::Vec3d(0, 1, 0) * osg::Matrixd(camera.getRotate()), osg::Vec3d(0, 0, 1)), 0.0, 1e-9);
    EXPECT_NEAR((camera.getTrans() - osg::Vec3d(0, 2, 5)).length(), 0.0, 1e-9);

    const osg::Vec3d upBefore = osg::Vec3d(0, 1, 0) * osg::Matrixd(camera.getRotate());
    feed(cameraEvent(GUIEventAdapter::FRAME, 2.0, 800.0f, 300.0f));  // normalised x 1
    camera = flight->getMatrix();
    const osg::Matrixd turned(camera.getRotate());
    // The tolerance is wider than above because acos is steep near 1: a tiny rounding error in the
    // cosine grows to about the square root of twice its size in radians.
    EXPECT_NEAR(angleDegrees(osg::Vec3d(0, 1, 0) * turned, upBefore), 3.0, 1e-4);
    EXPECT_NEAR(angleDegrees(osg::Vec3d(0, 0, -1) * turned, osg::Vec3d(0, 1, 0)), 0.0, 1e-4);
    // Rolled to the right: the camera's up leans towards +x.
    EXPECT_GT((osg::Vec3d(0, 1, 0) * turned).x(), 0.0);
}

TEST(FlightTest, NegativeIntervalIsAWarning) {
    osg::ref_ptr<CustomFlightManipulator> flight = new CustomFlightManipulator();
    flight->setByMatrix(lookingNorth(osg::Vec3d(0, 0, 5)));
    RecordingActions actions;
    // Both events hold the pointer at the right edge, so an interval taken as positive would show
    // up as a roll. The first event has no predecessor and leaves the camera where it was set.
    osg::ref_ptr<GUIEventAdapter> later = cameraEvent(GUIEventAdapter::FRAME, 2.0, 800.0f, 300.0f);
    osg::ref_ptr<GUIEventAdapter> earlier = cameraEvent(GUIEventAdapter::FRAME, 1.5, 800.0f, 300.0f);
    flight->handle(*later, actions);
    // Capturing starts after the first event, so the list holds what the backward step logs: 1.5 -
    // 2.0 = -0.5. The drive camera reports the same case at INFO, this one at WARN.
    NotifyCapture capture(osg::WARN);
    flight->handle(*earlier, actions);
    EXPECT_EQ(capture.at(osg::WARN), std::vector<std::string>{"Manipulator warning: eventTimeDelta = -0.5\n"});
    EXPECT_TRUE(flight->getMatrix() == lookingNorth(osg::Vec3d(0, 0, 5)));
}
