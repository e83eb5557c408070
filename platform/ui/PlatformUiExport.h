#pragma once

// Marks the interface that the PlatformUi library exports; everything else
// stays hidden, as in a Windows DLL.
#define PLATFORM_UI_API __attribute__((visibility("default")))
