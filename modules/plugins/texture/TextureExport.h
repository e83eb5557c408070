#pragma once

// Marks the interface that the texture library exports; everything else
// stays hidden, as in a Windows DLL.
#define TEXTURE_API __attribute__((visibility("default")))
