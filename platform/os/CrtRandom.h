#pragma once

#include "platform/os/PlatformOsExport.h"

namespace platform {

// The C run-time's pseudo-random generator as the system's files and texts
// expect it: values 0..32767 from the sequence x = x * 214013 + 2531011
// (the value is bits 16..30 of x), started at 1, one state per thread.

// The next value of this thread's sequence, 0..32767.
PLATFORM_OS_API int crtRand();

// Restarts this thread's sequence from `seed`.
PLATFORM_OS_API void crtSrand(unsigned int seed);

}  // namespace platform
