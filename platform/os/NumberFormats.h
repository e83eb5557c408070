#pragma once

// What a spreadsheet cell's number format shows its number as, and a date
// serial number as the text the workbook readers give for it. Both workbook
// kinds (.xls and .xlsx) and both of their readers (the pipeline import and
// the user import) tell dates by these.

#include "platform/os/PlatformOsExport.h"

#include <string>
#include <string_view>

namespace platform {

// What a cell style shows a number as.
enum class NumberShown { Number, Date, DateTime, Time };

// The kind of a built-in number format: the date and time formats of the
// standard set and of the Chinese one (年/月/日, 时/分/秒).
PLATFORM_OS_API NumberShown builtInNumberFormatShown(unsigned id);

// The kind of a format code such as "yyyy/m/d h:mm": date when it shows a
// year or a day (or a month), time when it shows hours or seconds, both
// when it shows both. Quoted texts, escaped characters, bracketed parts
// ("[Red]", "[$-804]"; "[h]" counts as hours) and the sections after the
// first are not looked at. "m" counts as minutes only beside hours or seconds.
PLATFORM_OS_API NumberShown numberFormatCodeShown(std::string_view code);

// A date serial number as text the way the binary reader gives it
// ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"); empty when the number
// is no date the workbook can hold. In the 1900 system serial 60 is the
// 29 February 1900 that the format keeps for compatibility.
PLATFORM_OS_API std::string dateSerialText(double serial, NumberShown shown, bool date1904);

}  // namespace platform
