// The orthographic camera manipulator on a viewer that is never realised,
// reading a fake window: an 800 × 600 client area placed at (100, 50) on the
// screen, with a cursor the test moves.
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/CustomManipulatorOrtho3D.h"

#include <gtest/gtest.h>
#include <osgViewer/Viewer>

namespace {

using osgGA::GUIEventAdapter;

// Checks how an orthographic manipulator keeps its view box in step with a window, with no real
// window involved. The fake window supplies the client size, screen position and cursor, and the
// fixture connects it, a viewer and the manipulator before it sets the first box. Tests then call
// conversions directly or send hand-made events, and compare the edges of the box before and
// after. Since the manipulator asks the window for its geometry, a test changes the fake's fields
// first and sends the resize event second.
class FakeViewWindow : public ViewWindowGeometry {
public:
    RkGsRect clientRect() const override { return client; }
    // Converts in place by adding the window's position: client (0, 0) becomes screen (100, 50).
    void clientToScreen(int32_t& x, int32_t& y) const override {
        x += origin[0];
        y += origin[1];
    }
    void cursorPos(int32_t& x, int32_t& y) const override {
        x = cursor[0];
        y = cursor[1];
    }
    RkGsRect client{0, 0, 800, 600};
    int32_t origin[2] = {100, 50};
    // In screen coordinates, not client ones; cursorAtClient adds the origin for the tests.
    int32_t cursor[2] = {0, 0};
};

// No time is set, so the events of a test all carry the same one. Coordinates are client pixels
// within the 800 × 600 input range.
osg::ref_ptr<GUIEventAdapter> orthoEvent(GUIEventAdapter::EventType type, float x, float y, unsigned buttons) {
    osg::ref_ptr<GUIEventAdapter> event = new GUIEventAdapter();
    event->setEventType(type);
    event->setInputRange(0.0f, 0.0f, 800.0f, 600.0f);
    event->setX(x);
    event->setY(y);
    event->setButtonMask(buttons);
    return event;
}

class OrthoManipulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        mViewer = new osgViewer::Viewer();
        mViewer->getCamera()->setViewport(0, 0, 800, 600);
        mOrtho = new CustomManipulatorOrtho3D();
        // The viewer and the window are handed over as plain pointers, and both must be in place
        // before the size is set, since that call also writes the camera's projection.
        mOrtho->setViewKernel(mViewer.get());
        mOrtho->setWindow(&mWindow);
        // One view unit per pixel, the origin in the middle of the window.
        mOrtho->setOrthoSize(800, 600);
    }
    // Nearest is the corner with the smallest coordinates and Furthest the one with the largest.
    // After SetUp the edges are -400 and 400 across, -300 and 300 upwards.
    double left() const { return mOrtho->orthoBox().Nearest().x; }
    double right() const { return mOrtho->orthoBox().Furthest().x; }
    double bottom() const { return mOrtho->orthoBox().Nearest().y; }
    double top() const { return mOrtho->orthoBox().Furthest().y; }
    // Places the cursor over a client pixel by storing its screen position: client (200, 150) is
    // stored as (300, 200), the inverse of what the manipulator has to undo.
    void cursorAtClient(int32_t x, int32_t y) {
        mWindow.cursor[0] = x + mWindow.origin[0];
        mWindow.cursor[1] = y + mWindow.origin[1];
    }

    // Members are destroyed in reverse order, so the manipulator goes before the viewer and the
    // window it was given pointers to.
    FakeViewWindow mWindow;
    osg::ref_ptr<osgViewer::Viewer> mViewer;
    osg::ref_ptr<CustomManipulatorOrtho3D> mOrtho;
};

TEST_F(OrthoManipulatorTest, PixelsAndViewPointsConvertBothWays) {
    const RkGePoint middle = mOrtho->screenToWorld(400, 300);
    EXPECT_NEAR(middle.x, 0.0, 1e-9);
    EXPECT_NEAR(middle.y, 0.0, 1e-9);
    // Pixels grow downwards, view coordinates upwards.
    const RkGePoint corner = mOrtho->screenToWorld(0, 0);
    EXPECT_NEAR(corner.x, -400.0, 1e-9);
    EXPECT_NEAR(corner.y, 300.0, 1e-9);
    int32_t x = 0, y = 0;
    // Across, -200 + 400 = 200; down, 300 - 150 = 150.
    mOrtho->worldToScreen(RkGePoint(-200, 150, 0), x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    EXPECT_NEAR(mOrtho->pixelsToWorldLength(10), 10.0, 1e-9);
    // Lengths keep their sign, which the drag tests use to get a shift to the left.
    EXPECT_NEAR(mOrtho->pixelsToWorldLength(-10), -10.0, 1e-9);
    EXPECT_DOUBLE_EQ(mOrtho->pixelsToWorldLength(0), 0.0);
    // The view rectangle lists its lower edge first, the screen rectangle its upper one. So y1 =
    // -150 becomes bottom 450 and y2 = 150 becomes top 150, and the way back must swap them again.
    const RkGsRect screen = mOrtho->worldRectToScreen(OrthoViewRect{-200, -150, 200, 150});
    EXPECT_EQ(screen.left, 200);
    EXPECT_EQ(screen.top, 150);
    EXPECT_EQ(screen.right, 600);
    EXPECT_EQ(screen.bottom, 450);
    const OrthoViewRect back = mOrtho->screenRectToWorld(screen);
    EXPECT_FLOAT_EQ(back.x1, -200.0f);
    EXPECT_FLOAT_EQ(back.y1, -150.0f);
    EXPECT_FLOAT_EQ(back.x2, 200.0f);
    EXPECT_FLOAT_EQ(back.y2, 150.0f);
    // The camera has the box as its projection.
    double l = 0, r = 0, b = 0, t = 0, n = 0, f = 0;
    ASSERT_TRUE(mViewer->getCamera()->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
    EXPECT_DOUBLE_EQ(r, 400.0);
    EXPECT_DOUBLE_EQ(f, 1000.0);
    // Sizes that are not positive change nothing.
    mOrtho->setOrthoSize(0, 5);
    mOrtho->setOrthoSize(5, -1);
    EXPECT_DOUBLE_EQ(right(), 400.0);
}

TEST_F(OrthoManipulatorTest, TheWheelZoomsAboutTheCursor) {
    // One wheel step changes the width by a tenth of the current one: 800 becomes 720 going in and
    // 880 going out.
    struct Case {
        GUIEventAdapter::ScrollingMotion motion;
        double width;
    };
    for (const Case& c : {Case{GUIEventAdapter::SCROLL_UP, 720.0}, Case{GUIEventAdapter::SCROLL_DOWN, 880.0}}) {
        SCOPED_TRACE(c.width);
        // Starts each case from the same box, since the case before has zoomed it.
        mOrtho->setOrthoSize(800, 600);
        // The wheel event itself carries (0, 0), so the zoom centre can only come from the
        // window's cursor.
        cursorAtClient(200, 150);
        const RkGePoint under = mOrtho->screenToWorld(200, 150);
        osg::ref_ptr<GUIEventAdapter> wheel = orthoEvent(GUIEventAdapter::SCROLL, 0, 0, 0);
        wheel->setScrollingMotion(c.motion);
        EXPECT_TRUE(mOrtho->handle(*wheel, *mViewer));
        EXPECT_NEAR(right() - left(), c.width, 1e-9);
        // The pixel must still show the same point. Zooming in, (200, 150) shows x = -200 and a
        // pixel becomes 0.9 units, so the left edge moves to -200 - 200 × 0.9 = -380 and the right
        // edge to 340.
        const RkGePoint after = mOrtho->screenToWorld(200, 150);
        EXPECT_NEAR(after.x, under.x, 1e-9);
        EXPECT_NEAR(after.y, under.y, 1e-9);
    }
}

TEST_F(OrthoManipulatorTest, AMiddleDragMovesTheViewByTheDraggedPixels) {
    // Taken before the drag. Ten pixels to the right move the box ten units to the left, from -400
    // to -410, so the scene follows the pointer.
    const double shift = mOrtho->pixelsToWorldLength(-10);
    const double oldLeft = left(), oldBottom = bottom();
    // The push sets the point from which the first drag is measured.
    mOrtho->handle(*orthoEvent(GUIEventAdapter::PUSH, 400, 300, GUIEventAdapter::MIDDLE_MOUSE_BUTTON), *mViewer);
    mOrtho->handle(*orthoEvent(GUIEventAdapter::DRAG, 410, 300, GUIEventAdapter::MIDDLE_MOUSE_BUTTON), *mViewer);
    EXPECT_DOUBLE_EQ(left(), oldLeft + shift);
    EXPECT_DOUBLE_EQ(bottom(), oldBottom);
    // Less than a whole pixel, or another button: nothing.
    mOrtho->handle(*orthoEvent(GUIEventAdapter::DRAG, 410.6f, 300.4f, GUIEventAdapter::MIDDLE_MOUSE_BUTTON), *mViewer);
    EXPECT_DOUBLE_EQ(left(), oldLeft + shift);
    mOrtho->handle(*orthoEvent(GUIEventAdapter::PUSH, 400, 300, GUIEventAdapter::LEFT_MOUSE_BUTTON), *mViewer);
    mOrtho->handle(*orthoEvent(GUIEventAdapter::DRAG, 450, 350, GUIEventAdapter::LEFT_MOUSE_BUTTON), *mViewer);
    EXPECT_DOUBLE_EQ(left(), oldLeft + shift);
}

TEST_F(OrthoManipulatorTest, AReleaseRightAfterADragMovesTheViewNoFurther) {
    const double shift = mOrtho->pixelsToWorldLength(-10);
    const double oldLeft = left(), oldBottom = bottom();
    mOrtho->handle(*orthoEvent(GUIEventAdapter::PUSH, 400, 300, GUIEventAdapter::MIDDLE_MOUSE_BUTTON), *mViewer);
    mOrtho->handle(*orthoEvent(GUIEventAdapter::DRAG, 410, 300, GUIEventAdapter::MIDDLE_MOUSE_BUTTON), *mViewer);
    // The events carry one time: the pointer counts as still moving.
    EXPECT_TRUE(mOrtho->handle(*orthoEvent(GUIEventAdapter::RELEASE, 410, 300, 0), *mViewer));
    // The step of the last drag must not be applied again on release: the left edge stays at -410
    // and does not go on to -420.
    EXPECT_DOUBLE_EQ(left(), oldLeft + shift);
    EXPECT_DOUBLE_EQ(bottom(), oldBottom);
}

TEST_F(OrthoManipulatorTest, AResizeKeepsTheScale) {
    const double unit = mOrtho->pixelsToWorldLength(100);
    const double oldLeft = left(), oldTop = top();
    // The event's coordinates say nothing about the new size; it is read from the window. With one
    // unit per pixel the box runs from -400 to 600 across and from 300 down to -400.
    mWindow.client = RkGsRect{0, 0, 1000, 700};
    EXPECT_TRUE(mOrtho->handle(*orthoEvent(GUIEventAdapter::RESIZE, 0, 0, 0), *mViewer));
    EXPECT_DOUBLE_EQ(mOrtho->pixelsToWorldLength(100), unit);
    // The view grows at its right and bottom edges.
    EXPECT_DOUBLE_EQ(left(), oldLeft);
    EXPECT_DOUBLE_EQ(top(), oldTop);
    EXPECT_DOUBLE_EQ(right() - left(), 1000.0);
    EXPECT_DOUBLE_EQ(top() - bottom(), 700.0);
    // A window moved on the screen shifts the view by as many pixels.
    mWindow.origin[0] += 30;
    mOrtho->handle(*orthoEvent(GUIEventAdapter::RESIZE, 0, 0, 0), *mViewer);
    // The scene keeps its place on the screen: x = 0 was at client pixel 400, screen 500, and is
    // now at client pixel 370 with the window at 130, again 500.
    EXPECT_DOUBLE_EQ(left(), oldLeft + 30.0);
}

TEST_F(OrthoManipulatorTest, AnEmptyClientAreaChangesNothing) {
    // A copy, so that the comparison below sees a change of the manipulator's own box.
    const RkGeBox before = mOrtho->orthoBox();
    mWindow.client = RkGsRect{0, 0, 0, 0};
    mOrtho->handle(*orthoEvent(GUIEventAdapter::RESIZE, 0, 0, 0), *mViewer);
    // Fitting a rectangle needs the window's aspect, which an empty client area does not have, so
    // the request leaves the box alone.
    mOrtho->showWorldRect(OrthoViewRect{0, 0, 10, 10});
    EXPECT_EQ(mOrtho->orthoBox().Nearest(), before.Nearest());
    EXPECT_EQ(mOrtho->orthoBox().Furthest(), before.Furthest());
    // The fit read the empty window: conversions answer 0 and nothing is divided by it.
    const RkGePoint point = mOrtho->screenToWorld(10, 10);
    EXPECT_EQ(point.x, 0.0);
    EXPECT_EQ(mOrtho->pixelsToWorldLength(10), 0.0);
    // Back to a real size, the scale is what it was.
    mWindow.client = RkGsRect{0, 0, 800, 600};
    mOrtho->handle(*orthoEvent(GUIEventAdapter::RESIZE, 0, 0, 0), *mViewer);
    EXPECT_DOUBLE_EQ(right() - left(), 800.0);
}

TEST_F(OrthoManipulatorTest, RectanglesOfTheWindowsAspectFillIt) {
    // A 400 × 300 pixel area (the window's 4:3) fills the whole window.
    const RkGePoint lowCorner = mOrtho->screenToWorld(100, 400);
    const RkGePoint highCorner = mOrtho->screenToWorld(500, 100);
    // The area's lower left pixel (100, 400) is view point (-300, -100) and its upper right (500,
    // 100) is (100, 200). These must end up in the window's corners, at half a unit per pixel.
    mOrtho->showScreenRect(RkGsRect{100, 100, 500, 400});
    const RkGePoint low = mOrtho->screenToWorld(0, 600);
    const RkGePoint high = mOrtho->screenToWorld(800, 0);
    EXPECT_NEAR(low.x, lowCorner.x, 1e-9);
    EXPECT_NEAR(low.y, lowCorner.y, 1e-9);
    EXPECT_NEAR(high.x, highCorner.x, 1e-9);
    EXPECT_NEAR(high.y, highCorner.y, 1e-9);
    // Another aspect keeps its height in the wide window and grows its width.
    OrthoViewRect tall{10, 0, 0, 30};
    mOrtho->fitRectToWindow(tall);
    EXPECT_FLOAT_EQ(tall.x1, -15.0f);
    EXPECT_FLOAT_EQ(tall.x2, 25.0f);
    EXPECT_FLOAT_EQ(tall.y1, 0.0f);
    EXPECT_FLOAT_EQ(tall.y2, 30.0f);
    // In a tall window the width stays.
    mWindow.client = RkGsRect{0, 0, 300, 600};
    // The new client size counts at once, without a resize event. Width 40 at 300:600 needs height
    // 80 about the middle y = 5: -35 to 45.
    OrthoViewRect wide{0, 0, 40, 10};
    mOrtho->fitRectToWindow(wide);
    EXPECT_FLOAT_EQ(wide.x2 - wide.x1, 40.0f);
    EXPECT_FLOAT_EQ(wide.y1, -35.0f);
    EXPECT_FLOAT_EQ(wide.y2, 45.0f);
}

TEST_F(OrthoManipulatorTest, TheFixedLookAtIsTheViewAndCarriesOverToThePerspectiveManipulator) {
    mOrtho->setHomeByDirection(osg::Vec3f(5, 6, 100), osg::Vec3f(0, 0, -1), osg::Vec3f(0, 1, 0));
    osg::Vec3d eye, centre, up;
    // The inverse matrix is the view matrix, from which eye, centre and up can be read back.
    mOrtho->getInverseMatrix().getLookAt(eye, centre, up);
    EXPECT_EQ(eye, osg::Vec3d(5, 6, 100));
    EXPECT_EQ(up, osg::Vec3d(0, 1, 0));
    // The class name is that of the library's trackball, so it does not tell this manipulator
    // apart.
    EXPECT_STREQ(mOrtho->className(), "TrackballManipulator");
    osg::ref_ptr<CustomManipulator> perspective = new CustomManipulator();
    // Takes the camera's placement in the world, so getMatrix is passed and not its inverse.
    perspective->setByMatrix(mOrtho->getMatrix());
    perspective->getInverseMatrix().getLookAt(eye, centre, up);
    EXPECT_NEAR((eye - osg::Vec3d(5, 6, 100)).length(), 0.0, 1e-9);
    // getLookAt puts the centre one unit in front of the eye by default, so centre minus eye is
    // the unit view direction.
    EXPECT_NEAR((centre - eye - osg::Vec3d(0, 0, -1)).length(), 0.0, 1e-9);
    // The base's operations that this manipulator does not take do nothing.
    const osg::Matrixd projection = mViewer->getCamera()->getProjectionMatrix();
    mOrtho->setFrustum(-1, 1, -1, 1, 1, 10);
    mOrtho->zoomAll();
    EXPECT_EQ(mViewer->getCamera()->getProjectionMatrix(), projection);
    EXPECT_EQ(mOrtho->getRotatePoint(), osg::Vec3d());
}

}  // namespace
