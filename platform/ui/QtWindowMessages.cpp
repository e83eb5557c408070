/*
 * Turns Qt events into the numbered window messages, with packed wParam and lParam, that Windows
 * views handle. windowMessagesOf picks a translator by event type; the mouse, wheel, key and
 * context-menu helpers each read one event class and return one message or an empty list. Key
 * events first pass through virtualKeyOf, which tries the keypad table, then the plain code
 * ranges, then the named keys. Nothing here keeps state, so a result depends only on the event and
 * the window passed in.
 */
#include "platform/ui/QtWindowMessages.h"

#include "platform/ui/WindowMessage.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include <utility>

namespace platform::ui {

namespace {

// Bits of a key message's lParam.
constexpr intptr_t kKeyRepeatOnce = 1;
constexpr intptr_t kKeyAltDown = intptr_t(1) << 29;
constexpr intptr_t kKeyWasDown = intptr_t(1) << 30;
// The shift is done in intptr_t, so with 64-bit pointers bit 31 is an ordinary positive bit and
// the upper half stays zero.
constexpr intptr_t kKeyReleased = intptr_t(1) << 31;

// Qt keys whose virtual key is not a plain range of codes.
constexpr std::pair<int, uint32_t> kNamedKeys[] = {
    {Qt::Key_Backspace, VK_BACK},    {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},     {Qt::Key_Enter, VK_RETURN},    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},   {Qt::Key_Alt, VK_MENU},        {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},  {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},      {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},         {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},       {Qt::Key_Down, VK_DOWN},       {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},     {Qt::Key_Menu, 0x5D},          {Qt::Key_Print, 0x2C},
    {Qt::Key_NumLock, 0x90},         {Qt::Key_ScrollLock, 0x91},    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},           {Qt::Key_Equal, 0xBB},         {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},           {Qt::Key_Less, 0xBC},          {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},      {Qt::Key_Period, 0xBE},        {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},           {Qt::Key_Question, 0xBF},      {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},      {Qt::Key_BracketLeft, 0xDB},   {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},       {Qt::Key_Bar, 0xDC},           {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},      {Qt::Key_Apostrophe, 0xDE},    {Qt::Key_QuoteDbl, 0xDE},
    {Qt::Key_Exclam, '1'},           {Qt::Key_At, '2'},             {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},           {Qt::Key_Percent, '5'},        {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},        {Qt::Key_Asterisk, '8'},       {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

// Keypad keys that are not digits.
constexpr std::pair<int, uint32_t> kKeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},    {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Slash, VK_DIVIDE}, {Qt::Key_Enter, VK_RETURN},
};

// Builds the low word shared by the button, move and wheel messages. Qt reports the buttons as
// they are after the event, so releasing the only held button gives flags without that button.
uintptr_t mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uintptr_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

// The first message of a button's three (down, up, double click); 0 for a
// button the system's mouse messages do not name.
uint32_t buttonDownMessage(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN;
    case Qt::RightButton:
        return WM_RBUTTONDOWN;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN;
    default:
        return 0;
    }
}

std::vector<TranslatedMessage> mouseMessages(const QMouseEvent& event) {
    const QPoint at = event.position().toPoint();
    const intptr_t lParam = makeLParam(at.x(), at.y());
    const uintptr_t wParam = mouseKeyFlags(event.buttons(), event.modifiers());
    // A move must be answered before the button is looked at: a move event carries no button of
    // its own, so buttonDownMessage would give 0 and the move would be dropped.
    if (event.type() == QEvent::MouseMove) return {{WM_MOUSEMOVE, wParam, lParam}};
    const uint32_t down = buttonDownMessage(event.button());
    if (down == 0) return {};
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        return {{down, wParam, lParam}};
    case QEvent::MouseButtonRelease:
        // Relies on each button's numbers being consecutive in the order down, up, double click:
        // for the right button 0x0204, 0x0205 and 0x0206.
        return {{down + 1, wParam, lParam}};
    case QEvent::MouseButtonDblClick:
        return {{down + 2, wParam, lParam}};
    default:
        return {};
    }
}

std::vector<TranslatedMessage> wheelMessages(const QWheelEvent& event) {
    const int delta = event.angleDelta().y();
    if (delta == 0) return {};
    const QPoint screen = event.globalPosition().toPoint();
    const uintptr_t keys = mouseKeyFlags(event.buttons(), event.modifiers());
    // Going through int16_t and uint16_t keeps a negative delta inside the high word. One notch
    // towards the user with Ctrl held is -120, or 0xFF88, so wParam becomes 0xFF880008; a reader
    // must take the high word as signed.
    const uintptr_t wParam = (keys & 0xFFFF) | (uintptr_t(uint16_t(int16_t(delta))) << 16);
    return {{WM_MOUSEWHEEL, wParam, makeLParam(screen.x(), screen.y())}};
}

std::vector<TranslatedMessage> keyMessages(const QKeyEvent& event) {
    // The keypad flag has to go along, because Qt uses the same key code for a main and a keypad
    // key, and only the modifier tells them apart.
    const uint32_t key = virtualKeyOf(event.key(), event.modifiers() & Qt::KeypadModifier);
    if (key == 0) return {};
    const bool press = event.type() == QEvent::KeyPress;
    const bool alt = event.modifiers() & Qt::AltModifier;
    // F10 alone selects the system message but does not set the Alt bit: pressing it gives
    // WM_SYSKEYDOWN with lParam 1.
    const bool system = alt || key == VK_F10;
    intptr_t lParam = kKeyRepeatOnce;
    if (alt) lParam |= kKeyAltDown;
    // A release always reports the key as down before, so its lParam is 0xC0000001, or 0xE0000001
    // with Alt held. A first press leaves both bits clear; an auto-repeated one sets only bit 30.
    if (!press) lParam |= kKeyWasDown | kKeyReleased;
    else if (event.isAutoRepeat()) lParam |= kKeyWasDown;
    uint32_t message = press ? WM_KEYDOWN : WM_KEYUP;
    if (system) message = press ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    return {{message, key, lParam}};
}

std::vector<TranslatedMessage> contextMenuMessages(const QContextMenuEvent& event, const QWidget& window) {
    const bool fromKeyboard = event.reason() == QContextMenuEvent::Keyboard;
    const QPoint screen = event.globalPos();
    // The keyboard case packs to 0xFFFFFFFF, both halves 0xFFFF, which is a positive number where
    // intptr_t has 64 bits. Compare it with makeLParam(-1, -1), not with -1.
    const intptr_t lParam = fromKeyboard ? makeLParam(-1, -1) : makeLParam(screen.x(), screen.y());
    return {{WM_CONTEXTMENU, wParamFromObject(&window), lParam}};
}

}  // namespace

uint32_t virtualKeyOf(int qtKey, bool keypad) {
    // The keypad table comes first because its symbols also stand in kNamedKeys with other codes:
    // Plus is VK_ADD here but 0xBB on the main keys. Keypad keys not listed, such as the arrows,
    // fall through to the general lookup.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return VK_NUMPAD0 + uint32_t(qtKey - Qt::Key_0);
        for (const auto& [qt, vk] : kKeypadKeys)
            if (qt == qtKey) return vk;
    }
    // Qt's codes for letters and digits are their ASCII codes, as the virtual keys are, so Key_A
    // passes through as 0x41.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return uint32_t(qtKey);
    // Both numberings are consecutive, so the distance from F1 carries over: F5 is 0x70 + 4 =
    // 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + uint32_t(qtKey - Qt::Key_F1);
    for (const auto& [qt, vk] : kNamedKeys)
        if (qt == qtKey) return vk;
    // keyMessages takes 0 as no message at all, so a key missing from the tables is dropped
    // without a trace.
    return 0;
}

// The casts below rest on the event type naming the event class, so a new case must cast to the
// class Qt uses for that type.
std::vector<TranslatedMessage> windowMessagesOf(const QEvent& event, const QWidget& window) {
    switch (event.type()) {
    case QEvent::Paint:
        return {{WM_PAINT, 0, 0}};
    case QEvent::Resize: {
        const QSize size = static_cast<const QResizeEvent&>(event).size();
        // The width goes in the low half and the height in the high half: 800 by 600 gives
        // 0x02580320.
        return {{WM_SIZE, SIZE_RESTORED, makeLParam(size.width(), size.height())}};
    }
    case QEvent::Move: {
        const QPoint at = static_cast<const QMoveEvent&>(event).pos();
        return {{WM_MOVE, 0, makeLParam(at.x(), at.y())}};
    }
    case QEvent::Close:
        return {{WM_CLOSE, 0, 0}};
    case QEvent::FocusIn:
        return {{WM_SETFOCUS, 0, 0}};
    case QEvent::FocusOut:
        return {{WM_KILLFOCUS, 0, 0}};
    case QEvent::ContextMenu:
        return contextMenuMessages(static_cast<const QContextMenuEvent&>(event), window);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyMessages(static_cast<const QKeyEvent&>(event));
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return mouseMessages(static_cast<const QMouseEvent&>(event));
    case QEvent::Wheel:
        return wheelMessages(static_cast<const QWheelEvent&>(event));
    default:
        return {};
    }
}

}  // namespace platform::ui
