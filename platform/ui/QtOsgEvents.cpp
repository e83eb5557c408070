/*
 * Translates Qt input, resize and close events into calls on an osgGA event queue. feedOsgEvent is
 * the way in: it updates the queue's current state (y orientation, modifier mask, pointer position
 * for the wheel) and then queues through feedMouse, feedKey or a direct call. The state has to
 * come first, because osgGA builds each queued event as a copy of it. Key codes are worked out
 * separately, from two lookup tables first and the event's text or Qt key code after them.
 */
#include "platform/ui/QtOsgEvents.h"

#include <osgGA/EventQueue>
#include <osgGA/GUIEventAdapter>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>
#include <utility>

namespace platform::ui {

namespace {

using Event = osgGA::GUIEventAdapter;

// Qt reports Shift+Tab as Key_Backtab, so it maps to the plain Tab symbol and Shift shows only in
// the modifier mask. Modifier keys take their left-hand symbols, matching the left-hand bits of
// osgModKeyMaskOf.
constexpr std::pair<int, int> kNamedOsgKeys[] = {
    {Qt::Key_Escape, Event::KEY_Escape},       {Qt::Key_Tab, Event::KEY_Tab},
    {Qt::Key_Backtab, Event::KEY_Tab},         {Qt::Key_Backspace, Event::KEY_BackSpace},
    {Qt::Key_Return, Event::KEY_Return},       {Qt::Key_Enter, Event::KEY_KP_Enter},
    {Qt::Key_Insert, Event::KEY_Insert},       {Qt::Key_Delete, Event::KEY_Delete},
    {Qt::Key_Pause, Event::KEY_Pause},         {Qt::Key_Print, Event::KEY_Print},
    {Qt::Key_Home, Event::KEY_Home},           {Qt::Key_End, Event::KEY_End},
    {Qt::Key_Left, Event::KEY_Left},           {Qt::Key_Up, Event::KEY_Up},
    {Qt::Key_Right, Event::KEY_Right},         {Qt::Key_Down, Event::KEY_Down},
    {Qt::Key_PageUp, Event::KEY_Page_Up},      {Qt::Key_PageDown, Event::KEY_Page_Down},
    {Qt::Key_Shift, Event::KEY_Shift_L},       {Qt::Key_Control, Event::KEY_Control_L},
    {Qt::Key_Meta, Event::KEY_Meta_L},         {Qt::Key_Alt, Event::KEY_Alt_L},
    {Qt::Key_CapsLock, Event::KEY_Caps_Lock},  {Qt::Key_NumLock, Event::KEY_Num_Lock},
    {Qt::Key_ScrollLock, Event::KEY_Scroll_Lock}, {Qt::Key_Menu, Event::KEY_Menu},
    {Qt::Key_Space, Event::KEY_Space},
};

constexpr std::pair<int, int> kKeypadOsgKeys[] = {
    {Qt::Key_Asterisk, Event::KEY_KP_Multiply}, {Qt::Key_Plus, Event::KEY_KP_Add},
    {Qt::Key_Minus, Event::KEY_KP_Subtract},    {Qt::Key_Period, Event::KEY_KP_Decimal},
    {Qt::Key_Slash, Event::KEY_KP_Divide},      {Qt::Key_Enter, Event::KEY_KP_Enter},
    {Qt::Key_Equal, Event::KEY_KP_Equal},
};

// The keypad lookup runs first, since Qt gives keypad and main keys the same codes and only
// KeypadModifier tells them apart. A keypad key missing there, such as an arrow, falls through to
// the general table. 0 sends osgKeyOf on to its other rules.
int namedOsgKey(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return Event::KEY_KP_0 + (qtKey - Qt::Key_0);
        for (const auto& [qt, osg] : kKeypadOsgKeys)
            if (qt == qtKey) return osg;
    }
    // Works because both libraries number F1 to F35 consecutively: F5 becomes KEY_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35) return Event::KEY_F1 + (qtKey - Qt::Key_F1);
    for (const auto& [qt, osg] : kNamedOsgKeys)
        if (qt == qtKey) return osg;
    return 0;
}

// The scene library's button number of a Qt button; 0 for others.
unsigned osgButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

// The scene's y of a Qt y in a window of the height: from the bottom edge up.
float sceneY(double qtY, int windowHeight, double scale) { return float(windowHeight - qtY * scale); }

bool feedMouse(const QMouseEvent& event, osgGA::EventQueue& queue, int windowHeight, double scale) {
    const float x = float(event.position().x() * scale);
    // With a 600 pixel high window and scale 2, Qt's y of 100 becomes 600 - 200 = 400.
    const float y = sceneY(event.position().y(), windowHeight, scale);
    // Must precede the button check: Qt reports NoButton for a move, which would be rejected as
    // button 0.
    if (event.type() == QEvent::MouseMove) return queue.mouseMotion(x, y) != nullptr;
    const unsigned button = osgButtonOf(event.button());
    if (button == 0) return false;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        return queue.mouseButtonPress(x, y, button) != nullptr;
    case QEvent::MouseButtonRelease:
        return queue.mouseButtonRelease(x, y, button) != nullptr;
    case QEvent::MouseButtonDblClick:
        // Qt sends this in place of the second press, so no separate press is queued for that
        // click.
        return queue.mouseDoubleButtonPress(x, y, button) != nullptr;
    default:
        return false;
    }
}

bool feedKey(const QKeyEvent& event, osgGA::EventQueue& queue) {
    const int key = osgKeyOf(event);
    if (key == 0) return false;
    const int unmodified = osgUnmodifiedKeyOf(event);
    if (event.type() == QEvent::KeyPress) return queue.keyPress(key, unmodified) != nullptr;
    return queue.keyRelease(key, unmodified) != nullptr;
}

// Guards the cast to QInputEvent in feedOsgEvent, so only types whose event class derives from it
// may be listed. For resize and close the mask keeps its last value.
bool isInputEvent(const QEvent& event) {
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

}  // namespace

unsigned osgModKeyMaskOf(Qt::KeyboardModifiers modifiers) {
    unsigned mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= Event::MODKEY_LEFT_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= Event::MODKEY_LEFT_CTRL;
    if (modifiers & Qt::AltModifier) mask |= Event::MODKEY_LEFT_ALT;
    if (modifiers & Qt::MetaModifier) mask |= Event::MODKEY_LEFT_META;
    return mask;
}

int osgKeyOf(const QKeyEvent& event) {
    const int qtKey = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (int named = namedOsgKey(qtKey, keypad)) return named;
    // Comes before the text rule, because the text of Ctrl+letter is usually a control character
    // that isPrint rejects, and the key would end up as a plain letter. Shift makes no difference:
    // Ctrl+Shift+C also gives 3.
    if ((event.modifiers() & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 1 + (qtKey - Qt::Key_A);
    const QString text = event.text();
    // The size test turns away empty text and characters that need two UTF-16 units.
    if (text.size() == 1 && text[0].isPrint()) return text[0].unicode();
    // Reached when the event carries no usable text; Shift alone decides the case, so Shift with
    // Key_B gives 'A' + 1 = 66.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        const bool upper = event.modifiers() & Qt::ShiftModifier;
        return (upper ? 'A' : 'a') + (qtKey - Qt::Key_A);
    }
    // In this range Qt's key codes equal the ASCII codes, so the value passes unchanged.
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) return qtKey;
    return 0;
}

int osgUnmodifiedKeyOf(const QKeyEvent& event) {
    const int qtKey = event.key();
    // Tested before osgKeyOf so that Ctrl+A, whose key is 1, still reports 'a' (97) here.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'a' + (qtKey - Qt::Key_A);
    // Keypad digits are left out so that they keep their keypad symbols through osgKeyOf.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9 && !(event.modifiers() & Qt::KeypadModifier)) return qtKey;
    return osgKeyOf(event);
}

// Halves round away from zero: 101 at scale 1.5 is 151.5 and gives 152.
int devicePixels(int qtPixels, double scale) { return int(std::lround(qtPixels * scale)); }

bool feedOsgEvent(const QEvent& event, osgGA::EventQueue& queue) {
    return feedOsgEvent(event, queue, queue.getCurrentEventState()->getWindowHeight());
}

bool feedOsgEvent(const QEvent& event, osgGA::EventQueue& queue, int windowHeight, double scale) {
    // Written as a negation so that NaN, for which every comparison is false, also falls back to
    // 1.
    if (!(scale > 0.0)) scale = 1.0;
    osgGA::GUIEventAdapter& state = *queue.getCurrentEventState();
    state.setMouseYOrientation(Event::Y_INCREASING_UPWARDS);
    if (isInputEvent(event))
        state.setModKeyMask(osgModKeyMaskOf(static_cast<const QInputEvent&>(event).modifiers()));
    switch (event.type()) {
    case QEvent::Resize: {
        const QSize size = static_cast<const QResizeEvent&>(event).size();
        return queue.windowResize(0, 0, devicePixels(size.width(), scale), devicePixels(size.height(), scale)) !=
               nullptr;
    }
    case QEvent::Close:
        return queue.closeWindow() != nullptr;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return feedKey(static_cast<const QKeyEvent&>(event), queue);
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return feedMouse(static_cast<const QMouseEvent&>(event), queue, windowHeight, scale);
    case QEvent::Wheel: {
        const auto& wheel = static_cast<const QWheelEvent&>(event);
        // Only the sign counts: each event with a vertical delta queues one step, whatever its
        // size. A purely horizontal scroll has delta 0 and queues nothing.
        const int delta = wheel.angleDelta().y();
        if (delta == 0) return false;
        // The step happens where the pointer is, also when no motion came before.
        state.setX(float(wheel.position().x() * scale));
        state.setY(sceneY(wheel.position().y(), windowHeight, scale));
        return queue.mouseScroll(delta > 0 ? Event::SCROLL_UP : Event::SCROLL_DOWN) != nullptr;
    }
    default:
        return false;
    }
}

}  // namespace platform::ui
