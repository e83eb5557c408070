#pragma once

// Marks the interface that the Linkrelay library exports; everything else
// stays hidden, as in a Windows DLL.
#define LINKRELAY_API __attribute__((visibility("default")))
