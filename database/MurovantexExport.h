#pragma once

// Marks the interface that the Murovantex database library exports; everything
// else stays hidden, as in a Windows DLL.
#define MUROVANTEX_API __attribute__((visibility("default")))
