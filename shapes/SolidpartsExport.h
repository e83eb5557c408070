#pragma once

// Marks the interface that the Solidparts shape library exports; everything
// else stays hidden, as in a Windows DLL.
#define SOLIDPARTS_API __attribute__((visibility("default")))
