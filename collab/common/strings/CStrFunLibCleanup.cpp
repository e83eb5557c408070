// Text clean-up: file names, SQL values, dots, full-width punctuation, pinyin initials.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <string_view>

namespace {

// A full-width character (its GBK bytes) and the ASCII text that replaces it.
struct Replacement {
    const char* fullWidth;
    const char* ascii;
};

// Each replacement is one ASCII byte, so a hit shortens the text by one byte, and no later row can
// match what an earlier one wrote.
constexpr Replacement kPunctuation[] = {
    {"\xA3\xA8", "("},   // （
    {"\xA3\xA9", ")"},   // ）
    {"\xA1\xB0", "\""},  // “
    {"\xA1\xAE", "'"},   // ‘
    {"\xA3\xBF", "?"},   // ？
    {"\xA1\xB6", "<"},   // 《
    {"\xA1\xB7", ">"},   // 》
    {"\xA3\xAC", ","},   // ，
    {"\xA1\xA3", "."},   // 。
    {"\xA3\xBB", ";"},   // ；
};

// Not a superset of kPunctuation: 《, 》, 。 and ‘ have no row here, so ToHalfWidthSymbols leaves
// them as they are.
constexpr Replacement kSymbols[] = {
    {"\xA3\xAC", ","},   // ，
    {"\xA3\xBB", ";"},   // ；
    {"\xA3\xBF", "?"},   // ？
    {"\xA3\xA1", "!"},   // ！
    {"\xA1\xAA", "-"},   // —
    {"\xA1\xA4", "."},   // ·
    {"\xA1\xB0", "\""},  // “
    {"\xA1\xB1", "\""},  // ”
    {"\xA1\xAB", "~"},   // ～
    {"\xA1\xC3", ":"},   // ∶
    {"\xA3\xFC", "|"},   // ｜
    {"\xA1\xA8", "\""},  // 〃
    {"\xA1\xB2", "("},   // 〔
    {"\xA1\xB3", ")"},   // 〕
    {"\xA3\xDB", "["},   // ［
    {"\xA3\xDD", "]"},   // ］
    {"\xA3\xA8", "("},   // （
    {"\xA3\xA9", ")"},   // ）
    {"\xA3\xFB", "{"},   // ｛
    {"\xA3\xFD", "}"},   // ｝
    {"\xA1\xB4", "<"},   // 〈
    {"\xA1\xB5", ">"},   // 〉
    {"\xA1\xA1", " "},   // ideographic space
};

constexpr std::string_view kForbiddenFileChars = "\\/:*?\"<>|";
// Unlike kForbiddenFileChars this set has no backslash and no colon, so ReplaceBadFileChars keeps
// both; it adds '^' and ','.
constexpr std::string_view kBadFileChars = "/^,*?\"<>|";

template <std::size_t N>
void replaceAll(std::string& text, const Replacement (&table)[N]) {
    for (const Replacement& r : table) gbktext::replaceAll(text, r.fullWidth, r.ascii);
}

}  // namespace

// Returns 1 when no forbidden character was found and 0 otherwise. Removing spaces does not count
// as a change: "a b" becomes "ab" with 1, while "a:b c" becomes "abc" with 0.
int CStrFunLib::CleanFileName(std::string& name) {
    bool clean = true;
    // Stays valid through the loop because a forbidden byte is replaced by exactly one space.
    const std::size_t length = name.size();
    for (std::size_t i = 0; i < length;) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // Steps over both bytes, since a trail byte may have the value of '\' or '|' and must not
        // be taken for one.
        if (platform::isGbkLeadByte(byte) && i + 1 < length) {
            i += 2;
            continue;
        }
        if (byte < 0x80 && kForbiddenFileChars.find(name[i]) != std::string_view::npos) {
            const char forbidden[2] = {name[i], '\0'};
            gbktext::replaceAll(name, forbidden, " ");
            clean = false;
        }
        ++i;
    }
    // Has to wait until the loop is done, as it shortens the name. It also removes the spaces just
    // put in for forbidden characters.
    gbktext::replaceAll(name, " ", "");
    return clean ? 1 : 0;
}

int CStrFunLib::ReplaceBadFileChars(std::string& text) {
    for (char c : kBadFileChars) gbktext::replaceAll(text, std::string_view(&c, 1), "-");
    return 1;
}

// Drops leading spaces only; trailing ones stay. "  O'Neil,x" becomes "O''Neil，x".
std::string CStrFunLib::ToSqlValue(const std::string& text) {
    // For an empty or all-space text the search gives npos; the min turns that into size(), so
    // substr answers an empty string instead of throwing.
    std::string value = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    gbktext::replaceAll(value, "'", "''");
    gbktext::replaceAll(value, ",", "\xA3\xAC");  // ，
    return value;
}

void CStrFunLib::TrimTrailingDots(std::string& text) {
    if (text.empty()) return;
    // Trims first so that dots followed by blanks are found, and again at the end for blanks that
    // stood before the dots: "a .. " ends as "a". A text without a final dot still comes back
    // trimmed.
    text = gbktext::trim(text);
    if (text.empty() || text.back() != '.') return;
    // Dots are single-byte characters that no trail byte equals.
    while (!text.empty() && text.back() == '.') text.pop_back();
    text = gbktext::trim(text);
}

// Turns the text round so that leading dots become trailing ones, which also trims both ends: "
// ..ab" ends as "ab".
void CStrFunLib::TrimLeadingDots(std::string& text) {
    if (text.empty()) return;
    std::string reversed = gbktext::reverse(text);
    TrimTrailingDots(reversed);
    text = gbktext::reverse(reversed);
}

void CStrFunLib::ToHalfWidthPunctuation(std::string& text) {
    if (text.empty()) return;
    replaceAll(text, kPunctuation);
}

std::string CStrFunLib::ToHalfWidthSymbols(const std::string& text) {
    std::string out = text;
    replaceAll(out, kSymbols);
    return out;
}

void CStrFunLib::GetPinyinInitials(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto first = static_cast<unsigned char>(text[i]);
        if (first < 0x80) {
            out.push_back(text[i++]);
            continue;
        }
        if (i + 1 >= text.size()) {  // a lone last byte: kept as it is
            out.push_back(text[i++]);
            break;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (first >= 0xA1 && second >= 0xA1) {
            std::string syllable;
            // Row and cell numbers form the decimal code: bytes B0 A1 give 16 * 100 + 1 = 1601.
            // GetPinyinOfCode leaves the string alone when it has no syllable, so it must start
            // empty for the '?' below.
            GetPinyinOfCode((first - 160) * 100 + (second - 160), syllable);
            out.push_back(syllable.empty() ? '?' : syllable[0]);
        } else {
            out.append(text, i, 2);
        }
        i += 2;
    }
    text = std::move(out);
}
