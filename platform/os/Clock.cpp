/*
 * Reads the monotonic clock for tick counts, which setting the system time does not disturb, and
 * the real-time clock for the local date.
 */
#include "platform/os/Clock.h"

#include <ctime>
#include <sys/time.h>

namespace platform {

uint64_t tickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Differences taken in uint32_t stay right across one wrap.
uint32_t tickCount() { return static_cast<uint32_t>(tickCount64()); }

LocalTime localTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    // Seconds and milliseconds come from the same reading, so they agree.
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.dayOfWeek = parts.tm_wday;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
}

}  // namespace platform
