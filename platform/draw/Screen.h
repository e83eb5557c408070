#pragma once

#include "platform/draw/DrawTypes.h"
#include "platform/draw/PlatformDrawExport.h"

#include <optional>

namespace platform::draw {

// The primary screen's size in pixels: the pinned size, else Qt's primary
// screen, else 1920 x 1080 when there is no screen (no application).
PLATFORM_DRAW_API Size screenSize();

// The screen's logical pixel density (pixels per inch): the pinned value,
// else Qt's primary screen, else 96.
PLATFORM_DRAW_API int screenDpi();

// Pins the screen size (nullopt: back to the real screen). Tests pin it so
// that sizes and clamps do not depend on the machine.
PLATFORM_DRAW_API void pinScreenSize(std::optional<Size> size);

// Pins the screen density (nullopt: back to the real screen).
PLATFORM_DRAW_API void pinScreenDpi(std::optional<int> dpi);

}  // namespace platform::draw
