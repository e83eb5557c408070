#include "platform/os/NumberFormats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace platform {

// The kind of a built-in number format: the date and time formats of the
// standard set and of the Chinese one (年/月/日, 时/分/秒).
NumberShown builtInNumberFormatShown(unsigned id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 54) || id == 57 ||
        id == 58)
        return NumberShown::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47) || id == 55 || id == 56)
        return NumberShown::Time;
    return id == 22 ? NumberShown::DateTime : NumberShown::Number;
}

// The kind of a format code such as "yyyy/m/d h:mm": date when it shows a
// year or a day (or a month), time when it shows hours or seconds, both
// when it shows both. Quoted texts, escaped characters, bracketed parts
// ("[Red]", "[$-804]"; "[h]" counts as hours) and the sections after the
// first are not looked at. "m" counts as minutes only beside hours or seconds.
NumberShown numberFormatCodeShown(std::string_view code) {
    bool date = false, time = false, month = false;
    char last = 0;  // the last date or time letter seen
    const size_t lastSeconds = code.find_last_of("sS");
    for (size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == ';') break;
        if (c == '"') {
            const size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i;
            continue;
        }
        if (c == '[') {
            const size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 's' || inside[0] == 'S'))
                time = true;
            i = close;
            continue;
        }
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c == 'a' || c == 'p') {
            // "AM/PM" and "A/P" mark a time of day.
            const std::string_view rest = code.substr(i);
            for (std::string_view marker : {"AM/PM", "am/pm", "A/P", "a/p"}) {
                if (rest.substr(0, marker.size()) == marker) {
                    time = true;
                    i += marker.size() - 1;
                    break;
                }
            }
            continue;
        }
        if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            if (last != 'h' && last != 's' && (lastSeconds == std::string_view::npos || lastSeconds < i)) month = true;
        } else {
            continue;
        }
        // A run of one letter ("mm", "yyyy") is one part.
        while (i + 1 < code.size() && (code[i + 1] == c || code[i + 1] == char(c - 'a' + 'A'))) ++i;
        last = c;
    }
    date = date || month;
    if (date && time) return NumberShown::DateTime;
    return date ? NumberShown::Date : time ? NumberShown::Time : NumberShown::Number;
}

// A date serial number as text the way the binary reader gives it
// ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS"); empty when the number
// is no date the workbook can hold. In the 1900 system serial 60 is the
// 29 February 1900 that the format keeps for compatibility.
std::string dateSerialText(double serial, NumberShown shown, bool date1904) {
    if (!(serial >= 0 && serial < 2958466)) return {};
    int64_t days = int64_t(serial);
    int64_t seconds = std::llround((serial - double(days)) * 86400.0);
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    int year = 1900, month = 2, day = 29;
    if (date1904 || days != 60) {
        // Days since 1970-01-01 of the serial, then the civil date.
        int64_t z = date1904 ? days - 24107 : days - (days < 60 ? 25568 : 25569);
        z += 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        day = int(doy - (153 * mp + 2) / 5 + 1);
        month = int(mp < 10 ? mp + 3 : mp - 9);
        year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
    }
    char buffer[40];
    const int hh = int(seconds / 3600), mm = int(seconds / 60 % 60), ss = int(seconds % 60);
    if (shown == NumberShown::Date)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    else if (shown == NumberShown::DateTime)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hh, mm, ss);
    else
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hh, mm, ss);
    return buffer;
}

}  // namespace platform
