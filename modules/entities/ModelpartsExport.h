#pragma once

// Marks the interface that the imported-model library Modelparts exports;
// everything else stays hidden, as in a Windows DLL.
#define MODELPARTS_API __attribute__((visibility("default")))
