// The two translations of a view's Qt events: into the window messages the
// system's views dispatch on, and into the scene library's event queue.
#include "platform/ui/QtOsgEvents.h"
#include "platform/ui/QtWindowMessages.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>
#include <osgGA/EventQueue>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform::ui;
using Osg = osgGA::GUIEventAdapter;

namespace {

// Gives each test a plain widget of 200 x 100 that is never shown. The application has to come
// first, because Qt cannot construct a QWidget without one.
class QtEventTranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ensureApplication());
        owned = std::make_unique<QWidget>();
        owned->resize(200, 100);
    }
    // Empty until SetUp has run, so window() may only be called from a test body.
    std::unique_ptr<QWidget> owned;
    QWidget& window() { return *owned; }
};

// Text and auto-repeat are passed separately from the key because the two translations read
// different parts: the window messages expect the key ('A' for text "a"), the scene queue the text
// where there is one.
std::unique_ptr<QEvent> keyEvent(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text = {},
                                 bool autoRepeat = false) {
    return std::make_unique<QKeyEvent>(type, key, modifiers, text, autoRepeat);
}

// `buttons` is the state after the event, as Qt reports it: a press includes its own button, a
// release no longer does.
std::unique_ptr<QEvent> mouseEvent(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The global position is deliberately unlike the local one: (5, 7) becomes (105, 57) on the
    // screen. The expected values hold the local point, so a translation that took the wrong one
    // would fail.
    return std::make_unique<QMouseEvent>(type, at, at + QPointF(100, 50), button, buttons, modifiers);
}

// Each case pairs one Qt event with the full list of messages it must yield, where an empty list
// means that the event has none.
TEST_F(QtEventTranslationTest, EventsBecomeTheWindowMessagesOfTheSystemsViews) {
    struct Case {
        std::string name;
        std::unique_ptr<QEvent> event;
        std::vector<TranslatedMessage> expected;
    };
    std::vector<Case> cases;
    cases.push_back({"paint", std::make_unique<QEvent>(QEvent::Paint), {{WM_PAINT, 0, 0}}});
    // The new size differs from the widget's own 200 x 100, which shows that the message carries
    // the size from the event and not the one read from the widget.
    cases.push_back({"resize", std::make_unique<QResizeEvent>(QSize(640, 480), QSize(10, 10)),
                     {{WM_SIZE, SIZE_RESTORED, makeLParam(640, 480)}}});
    cases.push_back({"close", std::make_unique<QEvent>(QEvent::Close), {{WM_CLOSE, 0, 0}}});
    cases.push_back({"focus in", std::make_unique<QFocusEvent>(QEvent::FocusIn), {{WM_SETFOCUS, 0, 0}}});
    cases.push_back({"left down", mouseEvent(QEvent::MouseButtonPress, {5, 7}, Qt::LeftButton, Qt::LeftButton),
                     {{WM_LBUTTONDOWN, MK_LBUTTON, makeLParam(5, 7)}}});
    // The key state holds only MK_CONTROL, since the right button is already up when its release
    // is reported.
    cases.push_back({"right up with Ctrl", mouseEvent(QEvent::MouseButtonRelease, {5, 7}, Qt::RightButton, {}, Qt::ControlModifier),
                     {{WM_RBUTTONUP, MK_CONTROL, makeLParam(5, 7)}}});
    cases.push_back({"middle double click",
                     mouseEvent(QEvent::MouseButtonDblClick, {1, 2}, Qt::MiddleButton, Qt::MiddleButton),
                     {{WM_MBUTTONDBLCLK, MK_MBUTTON, makeLParam(1, 2)}}});
    // A drag can leave the window to the left or the top, so coordinates may be negative. In the
    // Windows packing -3 is the low word 0xFFFD, and a reader has to sign-extend it to get -3
    // back.
    cases.push_back({"move with Shift and left held",
                     mouseEvent(QEvent::MouseMove, {-3, 4}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier),
                     {{WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, makeLParam(-3, 4)}}});
    // The distance goes into the high word as a signed 16-bit number: -120 is 0x10000 - 120 =
    // 0xFF88. Unlike the button messages, the wheel message carries the screen position, so (300,
    // 200) is expected and not the local (5, 5).
    cases.push_back({"wheel down one notch",
                     std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(300, 200), QPoint(), QPoint(0, -120),
                                                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false),
                     {{WM_MOUSEWHEEL, uintptr_t(0xFF88) << 16, makeLParam(300, 200)}}});
    // The virtual key of a letter is its capital, whatever text was typed. The 1 in lParam is the
    // repeat count.
    cases.push_back({"key A down", keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"), {{WM_KEYDOWN, 'A', 1}}});
    // Bit 30 says that the key was down before and bit 31 that it is being released, so a key up
    // carries both: 0xC0000001.
    cases.push_back({"Escape up", keyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier),
                     {{WM_KEYUP, VK_ESCAPE, 1 | (intptr_t(1) << 30) | (intptr_t(1) << 31)}}});
    // An automatic repeat is told from a first press by bit 30 alone, giving 0x40000001.
    cases.push_back({"F1 repeated", keyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, {}, true),
                     {{WM_KEYDOWN, VK_F1, 1 | (intptr_t(1) << 30)}}});
    // With Alt held the key arrives as a system key, and bit 29 marks Alt as down: 0x20000001.
    cases.push_back({"Alt+X", keyEvent(QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, "x"),
                     {{WM_SYSKEYDOWN, 'X', 1 | (intptr_t(1) << 29)}}});
    // Qt gives both 5 keys the same key code. Only the keypad modifier selects VK_NUMPAD0 + 5 over
    // the digit '5'.
    cases.push_back({"keypad 5", keyEvent(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, "5"),
                     {{WM_KEYDOWN, VK_NUMPAD0 + 5, 1}}});
    cases.push_back({"a key without a virtual key", keyEvent(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier), {}});
    // A menu asked for by key has no pointer position, which Windows expresses as (-1, -1). The
    // event's own (40, 50) must therefore not appear in the message.
    cases.push_back({"context menu from the keyboard",
                     std::make_unique<QContextMenuEvent>(QContextMenuEvent::Keyboard, QPoint(3, 3), QPoint(40, 50)),
                     {{WM_CONTEXTMENU, wParamFromObject(&window()), makeLParam(-1, -1)}}});
    // From the mouse the message carries the screen position (40, 50), not the local (3, 3).
    cases.push_back({"context menu of the mouse",
                     std::make_unique<QContextMenuEvent>(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(40, 50)),
                     {{WM_CONTEXTMENU, wParamFromObject(&window()), makeLParam(40, 50)}}});
    cases.push_back({"an event of no message", std::make_unique<QEvent>(QEvent::Enter), {}});
    // Whole lists are compared, so an extra message fails as well as a wrong or a missing one.
    for (const Case& c : cases) EXPECT_EQ(windowMessagesOf(*c.event, window()), c.expected) << c.name;
}

// Feeds one event at a time and compares the single scene event that comes out. The modifier mask
// must match exactly: a translation that set both the left and the right Ctrl bit would fail.
TEST_F(QtEventTranslationTest, EventsReachTheSceneQueueWithExactlyTheLeftModifiers) {
    struct Case {
        std::string name;
        std::unique_ptr<QEvent> event;
        int type;
        // 0 in `key` or `button` means that the field is not checked. A mask of 0 is checked and
        // stands for no modifier at all.
        int key;         // keys only
        unsigned mask;   // modifier mask
        int button;      // mouse buttons only
    };
    std::vector<Case> cases;
    // With Ctrl held the text of A is the control character 1, and that character is the key the
    // scene receives, not 'A'.
    cases.push_back({"Ctrl+A", keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1))),
                     Osg::KEYDOWN, 1, Osg::MODKEY_LEFT_CTRL, 0});
    cases.push_back({"Shift+a", keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A"), Osg::KEYDOWN, 'A',
                     Osg::MODKEY_LEFT_SHIFT, 0});
    cases.push_back({"z up", keyEvent(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z"), Osg::KEYUP, 'z', 0, 0});
    // Escape, Delete and the arrow are sent without text, so their scene key can only come from
    // the Qt key code.
    cases.push_back({"Escape", keyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier), Osg::KEYDOWN,
                     Osg::KEY_Escape, 0, 0});
    cases.push_back({"Delete", keyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier), Osg::KEYDOWN,
                     Osg::KEY_Delete, 0, 0});
    cases.push_back({"left arrow", keyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier), Osg::KEYDOWN,
                     Osg::KEY_Left, 0, 0});
    cases.push_back({"Ctrl+click", mouseEvent(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton,
                                              Qt::ControlModifier),
                     Osg::PUSH, 0, Osg::MODKEY_LEFT_CTRL, Osg::LEFT_MOUSE_BUTTON});
    cases.push_back({"middle release", mouseEvent(QEvent::MouseButtonRelease, {10, 20}, Qt::MiddleButton, {}),
                     Osg::RELEASE, 0, 0, Osg::MIDDLE_MOUSE_BUTTON});
    cases.push_back({"right double click",
                     mouseEvent(QEvent::MouseButtonDblClick, {10, 20}, Qt::RightButton, Qt::RightButton),
                     Osg::DOUBLECLICK, 0, 0, Osg::RIGHT_MOUSE_BUTTON});
    // DRAG stands here for either kind of motion; the check below accepts MOVE too.
    cases.push_back({"motion", mouseEvent(QEvent::MouseMove, {10, 20}, Qt::NoButton, {}), Osg::DRAG, 0, 0, 0});
    for (const Case& c : cases) {
        // A new queue for each case, because an event queue remembers modifiers and held buttons
        // from one event to the next and would carry them into the following case.
        osg::ref_ptr<osgGA::EventQueue> queue = new osgGA::EventQueue();
        ASSERT_TRUE(feedOsgEvent(*c.event, *queue)) << c.name;
        osgGA::EventQueue::Events events;
        // Empties the queue into the list. Exactly one event must be there, so a translation that
        // fed an event twice is noticed.
        queue->takeEvents(events);
        ASSERT_EQ(events.size(), 1u) << c.name;
        const Osg* event = events.front()->asGUIEventAdapter();
        ASSERT_NE(event, nullptr) << c.name;
        // Motion without a button held is a move; the queue reports both kinds as its own.
        if (c.type == Osg::DRAG) {
            EXPECT_TRUE(event->getEventType() == Osg::MOVE || event->getEventType() == Osg::DRAG) << c.name;
        } else {
            EXPECT_EQ(event->getEventType(), c.type) << c.name;
        }
        if (c.key) {
            EXPECT_EQ(event->getKey(), c.key) << c.name;
        }
        // Checked for each case, also those without modifiers, where any bit left set is an error.
        EXPECT_EQ(unsigned(event->getModKeyMask()), c.mask) << c.name;
        if (c.button) {
            EXPECT_EQ(event->getButton(), c.button) << c.name;
        }
    }
}

// Covers the events that are taken and those that are refused. A refused event must return false
// and also leave nothing in the queue, which is why four events are fed and two are expected.
TEST_F(QtEventTranslationTest, WheelStepsAndResizesReachTheQueue) {
    osg::ref_ptr<osgGA::EventQueue> queue = new osgGA::EventQueue();
    QWheelEvent up(QPointF(30, 40), QPointF(300, 200), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QResizeEvent resize(QSize(800, 600), QSize(10, 10));
    // Only the horizontal part of the angle is set, and such a wheel step is not passed on.
    QWheelEvent sideways(QPointF(30, 40), QPointF(300, 200), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
    QEvent enter(QEvent::Enter);
    EXPECT_TRUE(feedOsgEvent(up, *queue));
    EXPECT_TRUE(feedOsgEvent(resize, *queue));
    EXPECT_FALSE(feedOsgEvent(sideways, *queue));
    EXPECT_FALSE(feedOsgEvent(enter, *queue));
    osgGA::EventQueue::Events events;
    queue->takeEvents(events);
    ASSERT_EQ(events.size(), 2u);
    // Events come out in the order they were fed: the wheel step first, the resize last.
    const Osg* wheel = events.front()->asGUIEventAdapter();
    EXPECT_EQ(wheel->getEventType(), Osg::SCROLL);
    EXPECT_EQ(wheel->getScrollingMotion(), Osg::SCROLL_UP);
    EXPECT_FLOAT_EQ(wheel->getX(), 30.0f);
    const Osg* resized = events.back()->asGUIEventAdapter();
    EXPECT_EQ(resized->getEventType(), Osg::RESIZE);
    EXPECT_EQ(resized->getWindowWidth(), 800);
    EXPECT_EQ(resized->getWindowHeight(), 600);
}


TEST_F(QtEventTranslationTest, PointerPositionsReachTheSceneWithYGrowingUpwardsFromTheBottom) {
    // A window 800 wide and 600 high; Qt counts y from the top edge down.
    osg::ref_ptr<osgGA::EventQueue> queue = new osgGA::EventQueue();
    QResizeEvent resize(QSize(800, 600), QSize(10, 10));
    // The resize goes in first, so the positions that follow belong to a window of 800 x 600. The
    // last argument is the height from which y is turned over.
    ASSERT_TRUE(feedOsgEvent(resize, *queue, 600));
    struct Case {
        QPointF at;
        float sceneY;
        float normalizedY;
    };
    // The scene's y is the height less Qt's y, and the normalized value maps 0..600 to -1..1. For
    // y = 150 that is 600 - 150 = 450, then 2 * 450 / 600 - 1 = 0.5. The last two cases are the
    // top and bottom edges.
    const Case cases[] = {{{200, 150}, 450, 0.5f}, {{200, 450}, 150, -0.5f}, {{0, 0}, 600, 1.0f}, {{0, 600}, 0, -1.0f}};
    for (const Case& c : cases) {
        auto press = mouseEvent(QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(feedOsgEvent(*press, *queue, 600));
        QWheelEvent wheel(c.at, c.at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        ASSERT_TRUE(feedOsgEvent(wheel, *queue, 600));
    }
    osgGA::EventQueue::Events events;
    queue->takeEvents(events);
    // One resize, then a press and a wheel step for each of the four cases: nine events.
    ASSERT_EQ(events.size(), 1u + 2 * std::size(cases));
    events.pop_front();  // the resize
    for (const Case& c : cases) {
        // The press and the wheel step of a case lie next to each other in the queue and share one
        // position, so the same checks serve both.
        for (int i = 0; i < 2; ++i) {
            const Osg* event = events.front()->asGUIEventAdapter();
            ASSERT_NE(event, nullptr);
            EXPECT_EQ(event->getMouseYOrientation(), Osg::Y_INCREASING_UPWARDS);
            EXPECT_FLOAT_EQ(event->getX(), c.at.x());
            EXPECT_FLOAT_EQ(event->getY(), c.sceneY);
            // The tolerance leaves room for a range that is one pixel off, which changes the value
            // by about 2 / 600 = 0.003.
            EXPECT_NEAR(event->getYnormalized(), c.normalizedY, 0.01);
            events.pop_front();
        }
    }
}

// On a screen that Qt scales, positions and sizes reach the scene in the
// native window's device pixels: Qt's times the scale.
TEST_F(QtEventTranslationTest, OnAScaledScreenPositionsAndSizesAreInDevicePixels) {
    // A window 400 x 300 of Qt's pixels at 1.5 device pixels each: 600 x 450.
    osg::ref_ptr<osgGA::EventQueue> queue = new osgGA::EventQueue();
    QResizeEvent resize(QSize(400, 300), QSize(10, 10));
    // The height is handed over in device pixels already, 300 * 1.5 = 450, while the event itself
    // is still in Qt's pixels and is scaled by the last argument. Passing 300 here would turn y
    // over at the wrong height.
    ASSERT_TRUE(feedOsgEvent(resize, *queue, devicePixels(300, 1.5), 1.5));
    auto press = mouseEvent(QEvent::MouseButtonPress, QPointF(100, 50), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(feedOsgEvent(*press, *queue, devicePixels(300, 1.5), 1.5));
    // The bottom right corner: (400, 300) becomes (600, 450), and turned over from the height of
    // 450 its y is 0.
    QWheelEvent wheel(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    ASSERT_TRUE(feedOsgEvent(wheel, *queue, devicePixels(300, 1.5), 1.5));
    osgGA::EventQueue::Events events;
    queue->takeEvents(events);
    ASSERT_EQ(events.size(), 3u);
    const Osg* resized = events.front()->asGUIEventAdapter();
    EXPECT_EQ(resized->getWindowWidth(), 600);
    EXPECT_EQ(resized->getWindowHeight(), 450);
    events.pop_front();
    const Osg* pressed = events.front()->asGUIEventAdapter();
    EXPECT_FLOAT_EQ(pressed->getX(), 150.0f);
    // Qt's y of 50 is 75 device pixels from the top, and 450 - 75 = 375 from the bottom. Scaling
    // after turning over within 300 would give the same, but mixing the two units would not.
    EXPECT_FLOAT_EQ(pressed->getY(), 375.0f);
    EXPECT_NEAR(pressed->getYnormalized(), 2.0 * 375.0 / 450.0 - 1.0, 0.01);
    events.pop_front();
    const Osg* wheeled = events.front()->asGUIEventAdapter();
    EXPECT_FLOAT_EQ(wheeled->getX(), 600.0f);
    EXPECT_FLOAT_EQ(wheeled->getY(), 0.0f);
    // 401 * 1.5 = 601.5, which must round up; cutting off the fraction would give 601.
    EXPECT_EQ(devicePixels(401, 1.5), 602) << "rounded as the native window's size";
}

}  // namespace
