#pragma once

#include "platform/ui/PlatformUiExport.h"

#include "platform/draw/DrawTypes.h"

#include <optional>

namespace platform::ui {

// System metric indices with the values the system passes.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXFULLSCREEN = 16;
inline constexpr int SM_CYFULLSCREEN = 17;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
// The distance a pressed mouse moves before a drag begins.
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;

// A system metric: the pinned value, else what Qt reports: the screen size
// (platform/draw's screenSize), the scroll-bar thickness of the style, the
// caption height of the style, the full-screen client area (the screen's
// available area less one caption), Qt's start-drag distance for the two drag
// distances; 0 for an index not listed above.
PLATFORM_UI_API int systemMetric(int index);

// Pins one metric (tests and hosts); false for an index not listed above.
// SM_CXSCREEN and SM_CYSCREEN pin platform/draw's screen size.
PLATFORM_UI_API bool pinSystemMetric(int index, int value);

// Forgets every pinned metric and the pinned screen size.
PLATFORM_UI_API void unpinSystemMetrics();

// The mouse cursor's position in screen coordinates: the pinned position,
// else Qt's cursor.
PLATFORM_UI_API draw::Point cursorPos();

// Pins the cursor position (nullopt: the real cursor again), so that code
// that asks where the mouse is can be tested without moving it.
PLATFORM_UI_API void pinCursorPos(std::optional<draw::Point> position);

}  // namespace platform::ui
