#pragma once

// Marks the interface that the PlatformOs library exports; everything else
// stays hidden, as in a Windows DLL.
#define PLATFORM_OS_API __attribute__((visibility("default")))
