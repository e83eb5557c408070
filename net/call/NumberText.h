#pragma once

#include "net/call/LinkrelayExport.h"

#include <cstdint>
#include <string>

// Number-to-text helpers of the net-call layer, written in the C locale.

// Decimal text of a 32-bit signed value ("-5").
LINKRELAY_API std::string IntToStr(int32_t value);
// Decimal text of a 32-bit signed value (the Windows "long").
LINKRELAY_API std::string LongToStr(int32_t value);
// Decimal text of a 32-bit unsigned value.
LINKRELAY_API std::string ULongToStr(uint32_t value);
// The value in the general ("%g") format with `digits` significant digits.
LINKRELAY_API std::string DblToStr(double value, int digits);
// A 4-byte real in the general format with 50 significant digits.
LINKRELAY_API std::string DblToStr(float value);
