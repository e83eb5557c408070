/*
 * Converts date-times between text, calendar fields and a day count held in a double. fromText
 * checks only the shape of the text and leaves the ranges to fromFields, which builds the value;
 * toFields goes the other way. Day numbers come from the platform's calendar functions and are
 * shifted by kEpochOffset in both directions, so the two conversions must keep using the same
 * offset.
 */
#include "cloud/localdb/OleDateTime.h"

#include "platform/os/CivilDate.h"

#include <cmath>
#include <cstdint>

namespace {

// Subtracting this makes 1899-12-30 day 0, so 1900-01-01 is day 2.
const int64_t kEpochOffset = platform::daysFromCivil(1899, 12, 30);

// Reads exactly `count` digits at `pos`; false when there are fewer.
bool readDigits(std::string_view text, std::size_t& pos, int count, int& value) {
    if (pos + static_cast<std::size_t>(count) > text.size()) {
        return false;
    }
    value = 0;
    for (int i = 0; i < count; ++i) {
        char c = text[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    // The position moves only after all digits were read; on failure it stays where it was, though
    // value may hold a partial number.
    pos += static_cast<std::size_t>(count);
    return true;
}

// Consumes the character only on a match, so an optional part can be tried without losing the
// position.
bool expect(std::string_view text, std::size_t& pos, char wanted) {
    if (pos < text.size() && text[pos] == wanted) {
        ++pos;
        return true;
    }
    return false;
}

}  // namespace

OleDateTime OleDateTime::fromFields(int year, int month, int day, int hour, int minute, int second) {
    OleDateTime result;
    // Year and month are checked before daysInMonth is asked, so it sees only a real month.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > platform::daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        result.m_status = invalid;
        return result;
    }
    const int64_t days = platform::daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset;
    // Noon is 43200 / 86400 = 0.5, so 1900-01-01 12:00:00 becomes 2.5.
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    result.m_dt = static_cast<double>(days) + fraction;
    return result;
}

OleDateTime OleDateTime::fromText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    OleDateTime result;
    if (text.empty()) {
        result.m_status = null;
        return result;
    }
    // Set in advance so that every early return below yields an invalid value; only fromFields can
    // produce a valid one.
    result.m_status = invalid;
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, day)) {
        return result;
    }
    // A date alone skips this block and keeps the time at 00:00:00.
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') {
            return result;
        }
        ++pos;
        if (!readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute)) {
            return result;
        }
        if (expect(text, pos, ':')) {
            if (!readDigits(text, pos, 2, second)) {
                return result;
            }
            // Fraction digits are skipped, not rounded: 08:15:30.987 keeps second 30.
            if (expect(text, pos, '.')) {
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
            }
        }
        if (pos != text.size()) {
            return result;
        }
    }
    return fromFields(year, month, day, hour, minute, second);
}

bool OleDateTime::toFields(int& year, int& month, int& day, int& hour, int& minute, int& second) const {
    // NaN and infinity must be turned away here, because converting them to an integer below would
    // be undefined.
    if (m_status != valid || !std::isfinite(m_dt) || m_dt < -657434.0 || m_dt > 2958466.0) {
        return false;
    }
    // floor, unlike truncation, keeps the time of day from going negative: -0.75 splits into day
    // -1 and 0.25, which is 06:00.
    double whole = std::floor(m_dt);
    int64_t seconds = std::llround((m_dt - whole) * 86400.0);
    int64_t days = static_cast<int64_t>(whole);
    // Rounding can reach a full day: 2.999999 leaves 86399.9 seconds, rounded to 86400, and
    // becomes day 3 at 00:00:00 instead of hour 24.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    platform::civilFromDays(days + kEpochOffset, year, month, day);
    hour = static_cast<int>(seconds / 3600);
    minute = static_cast<int>(seconds / 60 % 60);
    second = static_cast<int>(seconds % 60);
    return true;
}
