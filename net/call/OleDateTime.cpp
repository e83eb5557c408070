/*
 * Converts between calendar parts and a date-time held as a count of days from 30 December 1899
 * with the time of day as its fraction. fromParts checks and encodes, and parts decodes; both text
 * methods go through parts, so a null, invalid or out-of-range value gives an empty text. The
 * status has to be looked at before the number means anything.
 */
#include "net/call/OleDateTime.h"

#include "platform/os/CivilDate.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace linkrelay {

namespace {

using platform::civilFromDays;
using platform::daysFromCivil;
using platform::daysInMonth;

// Day 0 of the stored value, expressed in the day numbers of daysFromCivil, which start at
// 1970-01-01; it is therefore negative.
const int64_t kEpochDays = daysFromCivil(1899, 12, 30);
const std::string kDefaultFormat = "%Y-%m-%d %H:%M:%S";

// Day counts of 1 January 100 and 31 December 9999, the range the
// framework's date-time accepts.
const double kMinDays = static_cast<double>(daysFromCivil(100, 1, 1) - kEpochDays) - 1.0;
// The extra day leaves room for a time of day on the last date. The lower limit has one too,
// because there the fraction is subtracted.
const double kMaxDays = static_cast<double>(daysFromCivil(9999, 12, 31) - kEpochDays) + 1.0;

}  // namespace

OleDateTime OleDateTime::fromParts(int year, int month, int day, int hour, int minute, int second) {
    OleDateTime result;
    // The month is tested before daysInMonth uses it.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        result.m_status = invalid;
        return result;
    }
    const int64_t dayNumber = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const double days = static_cast<double>(dayNumber - kEpochDays);
    // 06:00:00 gives 21600 / 86400 = 0.25.
    const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
    // Before 1899-12-30 the day count is negative and the time of day still
    // counts forward: -1.25 is 29 December 1899, 06:00.
    result.m_value = days >= 0 ? days + fraction : days - fraction;
    return result;
}

OleDateTime OleDateTime::fromTimeT(std::time_t seconds) {
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        OleDateTime result;
        result.m_status = invalid;
        return result;
    }
    // std::tm counts years from 1900 and months from 0.
    return fromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec);
}

OleDateTime OleDateTime::nullValue() {
    OleDateTime result;
    result.m_status = null;
    return result;
}

bool OleDateTime::parts(int& year, int& month, int& day, int& hour, int& minute,
                        int& second) const {
    if (m_status != valid || !std::isfinite(m_value) || m_value < kMinDays || m_value > kMaxDays)
        return false;
    // Cutting towards zero splits -1.25 into day -1 and 0.25, the reverse of what fromParts does.
    double whole = std::trunc(m_value);
    // Round to the nearest second, as the framework does.
    long secondsOfDay = std::lround(std::fabs(m_value - whole) * 86400.0);
    if (secondsOfDay >= 86400) {
        secondsOfDay -= 86400;
        whole += m_value >= 0 ? 1 : -1;
    }
    civilFromDays(static_cast<int64_t>(whole) + kEpochDays, year, month, day);
    hour = static_cast<int>(secondsOfDay / 3600);
    minute = static_cast<int>(secondsOfDay / 60 % 60);
    second = static_cast<int>(secondsOfDay % 60);
    return true;
}

std::string OleDateTime::formatted() const {
    int y, mo, d, h, mi, s;
    if (!parts(y, mo, d, h, mi, s)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

std::string OleDateTime::Format(const std::string& format) const {
    std::tm tm{};
    // The tm fields hold the plain year and a month from 1 to 12 for now, not the offsets std::tm
    // normally has; they are adjusted only just before strftime.
    if (!parts(tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec)) return {};
    const std::string& codes = format.empty() ? kDefaultFormat : format;
    // The numeric codes are written here; a text with any other code goes to strftime.
    std::string out;
    out.reserve(codes.size() + 8);
    // The parts are never negative (years 100 to 9999).
    auto digits = [&out](int value, int width) {
        // Four characters are enough as long as the callers ask for a width of at most 4. Digits
        // are filled from the right, so 7 with width 2 becomes "07".
        char text[4];
        for (int i = width - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
        out.append(text, static_cast<std::size_t>(width));
    };
    bool simple = true;
    for (std::size_t i = 0; simple && i < codes.size(); ++i) {
        if (codes[i] != '%') {
            out += codes[i];
            continue;
        }
        // A "%" at the very end yields a zero character and so takes the default case.
        switch (i + 1 < codes.size() ? codes[++i] : '\0') {
        case 'Y': digits(tm.tm_year, 4); break;
        case 'm': digits(tm.tm_mon, 2); break;
        case 'd': digits(tm.tm_mday, 2); break;
        case 'H': digits(tm.tm_hour, 2); break;
        case 'M': digits(tm.tm_min, 2); break;
        case 'S': digits(tm.tm_sec, 2); break;
        case '%': out += '%'; break;
        // What was collected in `out` is dropped, and strftime formats the whole text from the
        // start.
        default: simple = false; break;
        }
    }
    // The same limit of 255 characters applies on both ways; a longer text gives an empty one.
    if (simple) return out.size() <= 255 ? out : std::string();
    const int64_t dayNumber = daysFromCivil(tm.tm_year, static_cast<unsigned>(tm.tm_mon), static_cast<unsigned>(tm.tm_mday));
    // The remainder lies between -6 and 6, so adding 11 keeps the sum positive; day 0 gives 11 % 7
    // = 4, Thursday.
    tm.tm_wday = static_cast<int>(((dayNumber % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    tm.tm_yday = static_cast<int>(dayNumber - daysFromCivil(tm.tm_year, 1, 1));
    // Must follow the two day calculations above, which need the plain year and month.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    char text[256];
    // strftime returns 0 when the text does not fit, which makes the result empty.
    const std::size_t length = std::strftime(text, sizeof text, codes.c_str(), &tm);
    return std::string(text, length);
}

}  // namespace linkrelay
