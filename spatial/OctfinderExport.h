#pragma once

// Marks the interface that the Octfinder spatial-index library exports;
// everything else stays hidden, as in a Windows DLL.
#define OCTFINDER_API __attribute__((visibility("default")))
