#pragma once

// Marks the interface that the Sitevault library exports; everything else
// stays hidden, as in a Windows DLL.
#define SITEVAULT_API __attribute__((visibility("default")))
