#pragma once

// Marks the interface that the Formkit geometry library exports; everything
// else stays hidden, as in a Windows DLL.
#define FORMKIT_API __attribute__((visibility("default")))
