/*
 * Moves values between raw row records and the SQL layers, and gives those values their SQL
 * spelling. A record is plain memory: the column description supplies the byte offset, and for
 * text the width, so a getter or setter is correct only with a column of the record's own table
 * and of the matching kind. The other helpers work on values alone: literals for statements,
 * conversion between local time and seconds, field-list lookup, name checks and id numbering. They
 * share no state, but the time functions depend on the process's time zone.
 */
#include "cloud/schema/RkSnFields.h"

#include "platform/os/DecimalText.h"
#include "platform/os/TextCodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

const char* fieldAt(const void* record, const RkSnColumn& column) {
    return static_cast<const char*>(record) + column.offset;
}

char* fieldAt(void* record, const RkSnColumn& column) {
    return static_cast<char*>(record) + column.offset;
}

}  // namespace

// The view points into the record, so it is good only while the record lives and the field is
// unchanged.
std::string_view rkSnGetText(const void* record, const RkSnColumn& column) {
    const char* field = fieldAt(record, column);
    return std::string_view(field, strnlen(field, column.width));
}

void rkSnSetText(void* record, const RkSnColumn& column, std::string_view gbk) {
    char* field = fieldAt(record, column);
    // One byte is kept back for the terminating zero, so the width must be at least 1. With width
    // 5, a letter followed by two double-byte characters is cut to 3 bytes, since 4 would split
    // the last character.
    const std::size_t length = platform::gbkCutLength(gbk, column.width - 1);
    // Clearing the whole field removes leftovers of a longer old text. It happens before the copy,
    // so `gbk` must not point into this same field.
    std::memset(field, 0, column.width);
    std::memcpy(field, gbk.data(), length);
}

int32_t rkSnGetInt(const void* record, const RkSnColumn& column) {
    int32_t value;
    // Copied bytewise because an offset in a record need not be aligned for a direct typed read.
    std::memcpy(&value, fieldAt(record, column), sizeof value);
    return value;
}

void rkSnSetInt(void* record, const RkSnColumn& column, int32_t value) {
    std::memcpy(fieldAt(record, column), &value, sizeof value);
}

double rkSnGetReal(const void* record, const RkSnColumn& column) {
    double value;
    std::memcpy(&value, fieldAt(record, column), sizeof value);
    return value;
}

void rkSnSetReal(void* record, const RkSnColumn& column, double value) {
    std::memcpy(fieldAt(record, column), &value, sizeof value);
}

std::string rkSnSqlText(std::string_view gbk) {
    // A GBK trail byte is never 0x27, so the quotes are found byte by byte.
    std::string literal;
    // Room for the text and its two outer quotes; doubled quotes may still make it grow, as when
    // it's becomes 'it''s'.
    literal.reserve(gbk.size() + 2);
    literal += '\'';
    for (char c : gbk) {
        literal += c;
        if (c == '\'') {
            literal += '\'';
        }
    }
    literal += '\'';
    return literal;
}

std::string rkSnSqlInteger(int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so the conversion always fits and its
    // error code can be ignored.
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    return std::string(buffer, end);
}

std::string rkSnSqlReal(double value) {
    if (!std::isfinite(value)) {
        // printf's spelling; the statement that holds it fails, as it would have.
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    }
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters. 1.5 gives 1.500000.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc()) {
        return "0.000000";
    }
    return std::string(buffer, end);
}

int32_t rkSnParseInt(std::string_view text) {
    return platform::readDecimalInt(text);
}

std::string rkSnSqlLocalTime(int64_t seconds) {
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm local{};
    // localtime_r fills the caller's own structure, so calls on several threads do not share a
    // buffer.
    if (!localtime_r(&moment, &local)) {
        return std::string();
    }
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "'%Y-%m-%d %H:%M:%S'", &local);
    return std::string(buffer, length);
}

int32_t rkSnLocalTimeToSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 2024-03 is stored as 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 makes mktime work out daylight saving itself; 0 would treat a summer time as standard
    // time and shift the result.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    // mktime reports failure as -1, which the negative test catches together with moments before
    // 1970.
    if (seconds < 0 || seconds > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(seconds);
}

bool rkSnIsFieldInList(std::string_view column, std::string_view fields) {
    if (fields.empty()) {
        return true;
    }
    // Commas at both ends let one search match whole names only: "Name,ItemID" becomes
    // ",Name,ItemID,", where ",itemid," is found after lowering but ",item," is not.
    std::string framedList(fields);
    if (framedList.back() != ',') {
        framedList += ',';
    }
    if (framedList.front() != ',') {
        framedList.insert(framedList.begin(), ',');
    }
    const std::string framedName = platform::lowerAsciiGbk("," + std::string(column) + ",");
    return platform::lowerAsciiGbk(framedList).find(framedName) != std::string::npos;
}

bool rkSnIsPlainName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        bool digit = c >= '0' && c <= '9';
        // A digit is accepted only after the first character, so T1 passes and 1T does not; a dot,
        // blank or quote fails anywhere.
        if (!letter && !(digit && i > 0)) {
            return false;
        }
    }
    return true;
}

int32_t rkSnNumberAfter(int64_t largest) {
    // Tested before the addition so the sum fits 32 bits: 2147483646 still gives 2147483647, the
    // next value gives 0, and so does a negative maximum.
    if (largest < 0 || largest >= std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    return static_cast<int32_t>(largest + 1);
}

void rkSnLogNoNextNumber(const char* layer, std::string_view table, std::string_view column, const char* reason) {
    // Copied into strings because %s needs a terminating zero, which a string_view does not
    // promise.
    const std::string tableName(rkSnIsPlainName(table) ? table : "?");
    const std::string columnName(rkSnIsPlainName(column) ? column : "?");
    std::fprintf(stderr, "%s: no next number of %s.%s (0 answered): %s\n", layer, tableName.c_str(),
                 columnName.c_str(), reason);
}
