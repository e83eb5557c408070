#pragma once

// JSON texts as the viewer writes and reads them. Narrow texts inside JSON
// values are GBK bytes, and they stay GBK bytes in the written text: nothing
// above 0x7F is turned into a \u escape (jsoncpp's own writers would decode
// the bytes as UTF-8 and garble them). The two layouts are jsoncpp's classic
// ones, which the package files and the viewpoint texts use:
//   styled:  members in ascending byte order of their names, three blanks of
//            indentation per level, " : " between name and value, short
//            arrays of plain values on one line "[ 1, 2, 3 ]";
//   compact: the same order on one line without blanks.
// Both end with one "\n". Readers take every byte of a string as it is and
// never throw on values of an unexpected type.

#include <json/value.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The styled text of `value`.
std::string StyledJsonText(const Json::Value& value);
// The compact text of `value`.
std::string CompactJsonText(const Json::Value& value);

// `text` with every "\n" written as "\r\n", as a file opened in text mode on
// the system the package format comes from stores it.
std::string TextModeLineEnds(std::string_view text);

// Parses `text` (comments allowed and dropped, nesting depth capped) into
// `value`; false, with `value` null, when it is not one JSON value.
bool ParseJsonText(std::string_view text, Json::Value& value);

// Reads and parses the file at `file`; false, with `value` null, when it
// cannot be read, is larger than kMaxJsonFileBytes or does not parse.
bool ParseJsonFile(const std::filesystem::path& file, Json::Value& value);
inline constexpr std::uintmax_t kMaxJsonFileBytes = 256u << 20;

// Typed reads that never throw. `JsonMember` answers the member `name` of an
// object, or null when `object` is not an object or has no such member; the
// value readers take a null pointer or a value of another type as missing.
const Json::Value* JsonMember(const Json::Value& object, const char* name);
// A number as a double; a truth value as 1 or 0; anything else 0.
double JsonNumber(const Json::Value* value);
// A number truncated towards zero and held to the 32-bit range; a truth value
// as 1 or 0; anything else 0.
int32_t JsonInt(const Json::Value* value);
// 1 for true or a non-zero number, else 0.
int32_t JsonTruth(const Json::Value* value);
// The bytes of a string; empty for anything else.
std::string JsonString(const Json::Value* value);
