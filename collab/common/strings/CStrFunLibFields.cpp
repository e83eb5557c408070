// Fixed length, ini values, GUID texts, quoting, list items, names and rounding.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/Folders.h"
#include "platform/os/Guid.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// A profile value is read into a 260-byte buffer: at most 259 bytes.
constexpr std::size_t kMaxIniValueBytes = 259;

constexpr std::string_view kInvalidNameChars = "/<>?|*\\\":";
constexpr std::string_view kInvalidFileNameChars = "/:*<>|?\"";

// `value` with two decimals in the C locale, as "%.2f".
std::string twoDecimals(double value) {
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc()) return std::string();
    return std::string(buffer, result.ptr);
}

// The integer that RoundToText writes for |x| >= 1, with n = x truncated.
int64_t roundedInteger(double x, int64_t n) {
    const double f = x - static_cast<double>(n);
    const int64_t d = n % 10;
    if (d == 0 || d == 5) return n;
    if (d == 1 || d == 6) return x > 6.0 ? n - 1 : n;
    if (d == 4 || d == 9) return x > 9.0 ? n + 1 : n;
    return f - 0.4 >= 0.000001 ? n + 1 : n;
}

}  // namespace

void CStrFunLib::FixLength(std::string& text, int n, int mode) {
    if (n <= 0) {
        text.clear();
        return;
    }
    const std::size_t length = static_cast<std::size_t>(n);
    if (text.size() < length) {
        const std::string zeros(length - text.size(), '0');
        text = mode == 1 ? zeros + text : text + zeros;
        return;
    }
    if (mode == 1) {
        std::size_t from = text.size() - length;
        if (gbktext::isTrailByteAt(text, from)) {
            text = "0" + text.substr(from + 1);  // the half character becomes '0'
        } else {
            text = text.substr(from);
        }
        return;
    }
    std::string kept = platform::cutGbk(text, length);
    kept.resize(length, '0');  // a character cut in half becomes '0'
    text = std::move(kept);
}

std::string CStrFunLib::ReadIniString(const char* section, const char* key, std::string defaultValue,
                                      std::string iniPath) {
    if (section == nullptr || key == nullptr || iniPath.empty()) {
        return platform::cutGbk(defaultValue, kMaxIniValueBytes);
    }
    const auto file = platform::pathFromGbk(iniPath);
    return platform::cutGbk(platform::iniGetString(section, key, defaultValue, file), kMaxIniValueBytes);
}

std::string CStrFunLib::MakeGuidText() {
    const platform::Guid guid = platform::newGuid();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.data1, guid.data2,
                  guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4],
                  guid.data4[5], guid.data4[6], guid.data4[7]);
    return buffer;
}

int CStrFunLib::DoubleQuotes(std::string& text) {
    gbktext::replaceAll(text, "'", "''");
    return 1;
}

int CStrFunLib::ContainsItem(std::string item, std::string list, char separator) {
    if (item.empty() || list.empty()) return 0;
    const std::string wanted = gbktext::toLower(item) + separator;
    return gbktext::find(gbktext::toLower(list), wanted, 0) != gbktext::npos ? 1 : 0;
}

int CStrFunLib::IsValidName(const std::string& name) {
    for (char c : kInvalidNameChars) {
        if (gbktext::findChar(name, c) != gbktext::npos) return 0;
    }
    return 1;
}

void CStrFunLib::MakeValidFileName(std::string& name) {
    // Character by character: a trail byte equal to '|' is part of its
    // character and stays.
    for (std::size_t i = 0; i < name.size(); i += gbktext::charWidth(name, i)) {
        if (gbktext::charWidth(name, i) == 1 && kInvalidFileNameChars.find(name[i]) != std::string_view::npos) {
            name[i] = '_';
        }
    }
}

std::string CStrFunLib::RoundToText(double value) {
    if (!std::isfinite(value) || std::fabs(value) < 1.0) return twoDecimals(value);
    // Integer parts beyond 64 bits have no digits left to round.
    if (std::fabs(value) >= 9.2e18) return twoDecimals(std::trunc(value));
    const int64_t n = static_cast<int64_t>(value);
    return twoDecimals(static_cast<double>(roundedInteger(value, n)));
}
