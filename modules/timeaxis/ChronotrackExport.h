#pragma once

// Marks the class interface that the Chronotrack time-axis library exports;
// everything else stays hidden, as in a Windows DLL.
#define CHRONOTRACK_API __attribute__((visibility("default")))
