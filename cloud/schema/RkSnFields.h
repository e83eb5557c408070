#pragma once

#include "cloud/schema/RkSnSchema.h"

#include <cstdint>
#include <string>
#include <string_view>

// Access to one field of a row record through its column description, and the
// SQL forms of the values, shared by the SQL layers. `record` points at a row
// record of the table the column belongs to.

// Returns the text of a text field: the bytes before its terminating zero,
// never more than the field's width.
std::string_view rkSnGetText(const void* record, const RkSnColumn& column);

// Stores `gbk` in a text field, cut to the width less one byte and never
// inside a double-byte character; the rest of the field is zeroed.
void rkSnSetText(void* record, const RkSnColumn& column, std::string_view gbk);

// Returns the value of an integer or time field.
int32_t rkSnGetInt(const void* record, const RkSnColumn& column);
// Stores the value of an integer or time field.
void rkSnSetInt(void* record, const RkSnColumn& column, int32_t value);

// Returns the value of a real field.
double rkSnGetReal(const void* record, const RkSnColumn& column);
// Stores the value of a real field.
void rkSnSetReal(void* record, const RkSnColumn& column, double value);

// Returns `gbk` as an SQL string literal: in single quotes, every single quote
// inside doubled.
std::string rkSnSqlText(std::string_view gbk);

// Returns the integer in decimal.
std::string rkSnSqlInteger(int32_t value);

// Returns the real with six decimals and a "." whatever the process locale is
// (the form of printf "%f" in the C locale).
std::string rkSnSqlReal(double value);

// Returns the integer that a decimal text starts with: leading blanks and a
// sign allowed, reading stops at the first other character, no digits give 0;
// values beyond 32 bits are held at the nearest limit.
int32_t rkSnParseInt(std::string_view text);

// Returns the local date and time of `seconds` (since 1970-01-01 00:00:00
// UTC) as the SQL literal "'%Y-%m-%d %H:%M:%S'", quotes included; empty when
// the C runtime cannot form that local time.
std::string rkSnSqlLocalTime(int64_t seconds);

// Returns the seconds since 1970-01-01 00:00:00 UTC of a local date and time,
// daylight saving as the C runtime decides; 0 (the records' "no time") for a
// moment before 1970-01-01 00:00:01 UTC or after what 32 bits hold.
int32_t rkSnLocalTimeToSeconds(int year, int month, int day, int hour, int minute, int second);

// True when the comma-separated `fields` list is empty (every column) or
// names `column`: whole names between commas, ASCII case ignored, blanks
// counting as part of a name.
bool rkSnIsFieldInList(std::string_view column, std::string_view fields);

// True when `name` is a plain SQL name: a letter or "_", then letters, digits
// or "_". Only such names are pasted into statements as table or column names.
bool rkSnIsPlainName(std::string_view name);

// The number a new row of a numeric id column gets: `largest` + 1 when that
// lies in 1 .. 2^31 - 1; otherwise 0, which no id takes (the column is full).
int32_t rkSnNumberAfter(int64_t largest);

// Logs (standard error) that `layer` ("Sitevault local" or "Sitevault cloud")
// has no next number for table.column, and why; names that are not plain SQL
// names are logged as "?".
void rkSnLogNoNextNumber(const char* layer, std::string_view table, std::string_view column, const char* reason);
