/*
 * Trims, converts and splits the texts of the net-call layer. The path helpers walk a GBK text
 * character by character, because the second byte of a two-byte character can have the value of a
 * backslash.
 */
#include "net/call/NetText.h"

#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <charconv>

namespace linkrelay {

namespace {

// Covers the space and the codes 9 to 13, whatever the locale.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte positions where a character (one or two bytes) starts.
template <typename F>
void forEachCharacter(std::string_view gbk, F visit) {
    for (std::size_t i = 0; i < gbk.size();) {
        // A lead byte at the very end has no partner and counts as a single character.
        const bool twoBytes = platform::isGbkLeadByte(static_cast<unsigned char>(gbk[i])) &&
                              i + 1 < gbk.size();
        visit(i, twoBytes);
        i += twoBytes ? 2 : 1;
    }
}

}  // namespace

std::string trimBlanks(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

std::string fixedText(double value) {
    // The longest double needs 309 digits, a sign, a point and six decimals, 317 characters in
    // all.
    char text[400];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

namespace {

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string gbkFromUtf8(std::string_view utf8) {
    // ASCII bytes are the same in both encodings.
    return isAscii(utf8) ? std::string(utf8) : platform::utf8ToGbk(utf8);
}

std::string utf8FromGbk(std::string_view gbk) { return isAscii(gbk) ? std::string(gbk) : platform::gbkToUtf8(gbk); }

std::string gbkFromPath(const std::filesystem::path& path) { return platform::utf8ToGbk(path.string()); }

bool endsWithSeparator(std::string_view gbk) {
    bool separator = false;
    forEachCharacter(gbk, [&](std::size_t i, bool twoBytes) {
        // Each character overwrites the answer, so the last one decides; an empty text gives
        // false.
        separator = !twoBytes && (gbk[i] == '/' || gbk[i] == '\\');
    });
    return separator;
}

std::string fileNameOf(std::string_view gbk) {
    std::size_t start = 0;
    forEachCharacter(gbk, [&](std::size_t i, bool twoBytes) {
        // For "C:\a/b.txt" start becomes 3, then 5, which leaves "b.txt"; a text ending in a
        // separator gives an empty name.
        if (!twoBytes && (gbk[i] == '/' || gbk[i] == '\\')) start = i + 1;
    });
    return std::string(gbk.substr(start));
}

}  // namespace linkrelay
