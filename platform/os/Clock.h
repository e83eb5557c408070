#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point (system start), wrapping at 2^32
// as the Windows tick count does.
PLATFORM_OS_API uint32_t tickCount();

// The same count without wrapping.
PLATFORM_OS_API uint64_t tickCount64();

// A local date and time with milliseconds, in the fields of a system time.
struct LocalTime {
    int year = 0;
    int month = 0;      // 1..12
    int dayOfWeek = 0;  // 0 = Sunday
    int day = 0;        // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// The current local time.
PLATFORM_OS_API LocalTime localTime();

}  // namespace platform
