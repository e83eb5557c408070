#pragma once

#include "database/MurovantexExport.h"

#include <cstdarg>
#include <string>

// printf-style formatting with the system's own conventions, on glibc.
//
// In a wide format "%s" and "%c" take wide texts and characters and "%S"/"%C"
// narrow ones; in a narrow format it is the other way round; "h" always means
// narrow and "l" always wide. "I64" marks a 64-bit integer; "F", "N" and "L"
// are size prefixes without effect; an integer without "I64" is 32 bits.
// Narrow texts are in the ANSI code page (GBK): a wide result decodes them, a
// narrow result keeps their bytes as they are. A null text prints "(null)".
// "%n" is never honoured: its argument is taken and nothing is written there.
// Formats are program constants; never pass outside text as a format.

// Formats a wide format with its arguments.
MUROVANTEX_API std::wstring ktFormatWide(const wchar_t* format, va_list args);
// Formats a narrow (GBK) format with its arguments; the result is GBK.
MUROVANTEX_API std::string ktFormatNarrow(const char* format, va_list args);
