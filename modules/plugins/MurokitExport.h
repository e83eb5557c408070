#pragma once

// Marks the interface that the database tool library Murokit exports;
// everything else stays hidden, as in a Windows DLL.
#define MUROKIT_API __attribute__((visibility("default")))
