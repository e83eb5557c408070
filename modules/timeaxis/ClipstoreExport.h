#pragma once

// Marks the class interface that the Clipstore media library exports;
// everything else stays hidden, as in a Windows DLL.
#define CLIPSTORE_API __attribute__((visibility("default")))
