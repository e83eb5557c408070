#pragma once

// Marks the interface that the Sockrelay library exports; everything else
// stays hidden, as in a Windows DLL.
#define SOCKRELAY_API __attribute__((visibility("default")))
