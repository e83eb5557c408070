#pragma once

// Marks the interface that the Webrelay library exports; everything else
// stays hidden, as in a Windows DLL.
#define WEBRELAY_API __attribute__((visibility("default")))
