#include "net/call/NetText.h"

#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <charconv>
#include <cmath>

namespace linkrelay {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte positions where a character (one or two bytes) starts.
template <typename F>
void forEachCharacter(std::string_view gbk, F visit) {
    for (std::size_t i = 0; i < gbk.size();) {
        const bool twoBytes = platform::isGbkLeadByte(static_cast<unsigned char>(gbk[i])) &&
                              i + 1 < gbk.size();
        visit(i, twoBytes);
        i += twoBytes ? 2 : 1;
    }
}

}  // namespace

double readDecimalDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
    double value = 0.0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone; atof gives infinity or zero.
        const std::string_view rest = text.substr(i);
        const auto e = rest.find_first_of("eE");
        const bool smallNumber = e != std::string_view::npos && platform::readDecimalInt(rest.substr(e + 1)) < 0;
        value = smallNumber ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

std::string trimBlanks(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string fixedText(double value) {
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

std::string gbkFromPath(const std::filesystem::path& path) { return platform::utf8ToGbk(path.string()); }

bool endsWithSeparator(std::string_view gbk) {
    bool separator = false;
    forEachCharacter(gbk, [&](std::size_t i, bool twoBytes) {
        separator = !twoBytes && (gbk[i] == '/' || gbk[i] == '\\');
    });
    return separator;
}

std::string fileNameOf(std::string_view gbk) {
    std::size_t start = 0;
    forEachCharacter(gbk, [&](std::size_t i, bool twoBytes) {
        if (!twoBytes && (gbk[i] == '/' || gbk[i] == '\\')) start = i + 1;
    });
    return std::string(gbk.substr(start));
}

}  // namespace linkrelay
