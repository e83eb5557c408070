#pragma once

// Marks the interface that the Clashcheck collision library exports;
// everything else stays hidden, as in a Windows DLL.
#define CLASHCHECK_API __attribute__((visibility("default")))
