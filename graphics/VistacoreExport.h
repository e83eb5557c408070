#pragma once

// Marks the interface that the Vistacore graphics library exports; everything
// else stays hidden, as in a Windows DLL.
#define VISTACORE_API __attribute__((visibility("default")))
