#pragma once

// Marks the interface that the PlatformDraw library exports; everything else
// stays hidden, as in a Windows DLL.
#define PLATFORM_DRAW_API __attribute__((visibility("default")))
