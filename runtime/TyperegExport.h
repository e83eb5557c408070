#pragma once

// Marks the interface that the Typereg library exports; everything else stays
// hidden, as in a Windows DLL.
#define TYPEREG_API __attribute__((visibility("default")))
