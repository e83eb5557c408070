#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>

namespace platform {

// Day counts of the proleptic Gregorian calendar, counted from 1970-01-01
// (negative before it), for the date-time values that keep days as numbers.

// The day count of a date (month 1..12, day 1..31).
PLATFORM_OS_API int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);

// The date of a day count.
PLATFORM_OS_API void civilFromDays(int64_t days, int& year, int& month, int& day);

// The number of days of `month` (1..12) in `year`.
PLATFORM_OS_API int daysInMonth(int year, int month);

}  // namespace platform
