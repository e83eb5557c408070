#pragma once

#include "platform/ui/PlatformUiExport.h"

#include <cstdint>
#include <vector>

class QEvent;
class QWidget;

namespace platform::ui {

// Window message numbers of a view's drawing and input, as the system's
// views receive them (WM_CLOSE and WM_COMMAND are in WindowMessage.h).
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;

// Key and button state flags of the mouse messages (wParam).
inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// WM_SIZE kinds (wParam).
inline constexpr uint32_t SIZE_RESTORED = 0;

// Virtual key codes the system's code compares with.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_NUMPAD0 = 0x60;
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F24 = 0x87;

// One window message: its number and its two parameters.
struct TranslatedMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    friend bool operator==(const TranslatedMessage&, const TranslatedMessage&) = default;
};

// The two 16-bit halves packed into a message parameter, as MAKELPARAM does
// (negative coordinates keep their low 16 bits).
constexpr intptr_t makeLParam(int32_t low, int32_t high) {
    return intptr_t((uint32_t(uint16_t(low))) | (uint32_t(uint16_t(high)) << 16));
}

// The window messages that a Qt event of the window `window` stands for, in
// the order the system delivers them: paint, resize (WM_SIZE with the client
// size), move (WM_MOVE with the client origin), close, focus in and out, the
// context-menu request (WM_CONTEXTMENU with the window and the screen point,
// (-1, -1) from the keyboard), keys (WM_KEYDOWN/WM_KEYUP with the virtual key;
// WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is held and for F10; lParam carries
// the repeat count 1, bit 29 for Alt, bit 30 when the key was down before
// and bit 31 on release), and the mouse (button state flags in wParam,
// client point in lParam; the wheel with its delta of 120 per notch in the
// high word of wParam and the screen point in lParam). Empty for every
// other event, for keys without a virtual key and for horizontal wheels.
PLATFORM_UI_API std::vector<TranslatedMessage> windowMessagesOf(const QEvent& event, const QWidget& window);

// The virtual key code of a Qt key; 0 when it has none.
PLATFORM_UI_API uint32_t virtualKeyOf(int qtKey, bool keypad = false);

}  // namespace platform::ui
