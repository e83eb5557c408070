/*
 * Processes GBK text by walking it from a known character start, since a byte alone does not show
 * whether it is a character or the second half of one. charWidth decides the length of every step,
 * and the searches, trims, case changes and reversal are loops over it. find carries replaceAll,
 * while findChar carries the set test that the trims and findLastOf use. No state is kept between
 * calls, and replaceAll is the one function that changes its argument; the others return new
 * values.
 */
#include "collab/common/strings/GbkText.h"

#include "platform/os/TextCodec.h"

namespace gbktext {

namespace {

bool isLead(char c) { return platform::isGbkLeadByte(static_cast<unsigned char>(c)); }

// Double-byte letters with a case: lead byte, first upper-case trail byte,
// last upper-case trail byte, distance to the lower-case trail byte.
struct CaseBlock {
    unsigned char lead;
    unsigned char upperFirst;
    unsigned char upperLast;
    unsigned char toLowerOffset;
};

constexpr CaseBlock kCaseBlocks[] = {
    {0xA3, 0xC1, 0xDA, 0x20},  // full-width Latin Ａ-Ｚ / ａ-ｚ
    {0xA6, 0xA1, 0xB8, 0x20},  // Greek Α-Ω / α-ω
    {0xA7, 0xA1, 0xC1, 0x30},  // Cyrillic А-Я / а-я
};

// Changes the case of the double-byte character `lead`,`trail` in place.
void changeDoubleByteCase(char lead, char& trail, bool lower) {
    // Plain char may be signed, and 0xA3 would then compare as a negative number.
    auto l = static_cast<unsigned char>(lead);
    auto t = static_cast<unsigned char>(trail);
    for (const CaseBlock& block : kCaseBlocks) {
        if (l != block.lead) continue;
        // The range test leaves letters that already have the wanted case alone. Lower-casing
        // turns A3 C1 into A3 E1, and a second pass finds E1 outside C1..DA and keeps it.
        if (lower && t >= block.upperFirst && t <= block.upperLast) {
            trail = static_cast<char>(t + block.toLowerOffset);
        } else if (!lower && t >= block.upperFirst + block.toLowerOffset &&
                   t <= block.upperLast + block.toLowerOffset) {
            trail = static_cast<char>(t - block.toLowerOffset);
        }
        // A lead byte occurs in one block at most, so no later block can match.
        return;
    }
}

std::string changeCase(std::string_view text, bool lower) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        // The width is taken before the character changes. A trail byte is thus never treated as
        // an ASCII letter, even when its value is one.
        std::size_t width = charWidth(out, i);
        if (width == 2) {
            changeDoubleByteCase(out[i], out[i + 1], lower);
        } else if (lower && out[i] >= 'A' && out[i] <= 'Z') {
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
        } else if (!lower && out[i] >= 'a' && out[i] <= 'z') {
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        }
        i += width;
    }
    return out;
}

}  // namespace

std::size_t charWidth(std::string_view text, std::size_t pos) {
    // Whatever byte follows a lead byte counts as its trail byte; the value of the second byte is
    // not checked.
    return (pos + 1 < text.size() && isLead(text[pos])) ? 2 : 1;
}

bool isCharBoundary(std::string_view text, std::size_t pos) {
    if (pos > text.size()) return false;
    // Boundaries can be found only by walking from the first byte, so the cost grows with `pos`.
    // In 81 5C the walk goes from 0 to 2 and passes 1, which is therefore no boundary.
    std::size_t i = 0;
    while (i < pos) i += charWidth(text, i);
    return i == pos;
}

bool isTrailByteAt(std::string_view text, std::size_t pos) {
    // The size test is needed because isCharBoundary also answers false for positions past the
    // end.
    return pos < text.size() && !isCharBoundary(text, pos);
}

bool endsInLoneLeadByte(std::string_view text) {
    std::size_t i = 0;
    std::size_t last = 0;
    while (i < text.size()) {
        last = i;
        i += charWidth(text, i);
    }
    // `last` is the start of the final character. In 81 81 it is 0, so the second byte is
    // recognised as a trail byte although it has a lead byte's value.
    return !text.empty() && last == text.size() - 1 && isLead(text[last]);
}

std::size_t find(std::string_view text, std::string_view needle, std::size_t start) {
    if (start > text.size()) return npos;
    if (needle.empty()) return start;
    // A needle that ends in a lone lead byte may only match at the text's end,
    // where the text's last byte is a lone lead byte too.
    const bool needleEndsInLead = endsInLoneLeadByte(needle);
    // Stepping by character width tests character starts only, so a needle cannot match from a
    // trail byte.
    for (std::size_t i = start; i + needle.size() <= text.size(); i += charWidth(text, i)) {
        if (text.compare(i, needle.size(), needle) != 0) continue;
        if (needleEndsInLead && i + needle.size() != text.size()) continue;
        return i;
    }
    return npos;
}

std::size_t findChar(std::string_view text, char c, std::size_t start) {
    if (start > text.size()) return npos;
    for (std::size_t i = start; i < text.size(); i += charWidth(text, i)) {
        // The width test keeps a lead byte value in `c` from matching the first half of a
        // double-byte character.
        if (text[i] == c && charWidth(text, i) == 1) return i;
    }
    return npos;
}

std::size_t findLastChar(std::string_view text, char c) {
    return findLastOf(text, std::string_view(&c, 1));
}

std::size_t findLastOf(std::string_view text, std::string_view set) {
    std::size_t found = npos;
    for (std::size_t i = 0; i < text.size(); i += charWidth(text, i)) {
        // The walk runs forward and overwrites earlier hits, because from the end a trail byte
        // cannot be told from a single-byte character.
        if (charWidth(text, i) == 1 && containsSingleByte(set, text[i])) found = i;
    }
    return found;
}

bool containsSingleByte(std::string_view set, char c) { return findChar(set, c) != npos; }

std::string toLower(std::string_view text) { return changeCase(text, true); }

std::string toUpper(std::string_view text) { return changeCase(text, false); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Case changes keep the length, so texts of different sizes cannot be equal and need no
    // lower-cased copies.
    return a.size() == b.size() && toLower(a) == toLower(b);
}

std::string reverse(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t end = text.size();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = charWidth(text, i);
        // The output fills from its end while the input is read from its start. The widths add up
        // to the text's size, so `end` reaches 0 with the last character.
        end -= width;
        text.copy(out.data() + end, width, i);
        i += width;
    }
    return out;
}

// The loop stops at the first double-byte character, whatever its bytes are, so `i` always rests
// on a character start.
std::string trimLeft(std::string_view text, std::string_view chars) {
    std::size_t i = 0;
    while (i < text.size() && charWidth(text, i) == 1 && containsSingleByte(chars, text[i])) ++i;
    return std::string(text.substr(i));
}

std::string trimRight(std::string_view text, std::string_view chars) {
    // Walk forward so that a trail byte equal to one of `chars` is never cut.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = charWidth(text, i);
        // `keep` is the end of the last character that must stay, and trimmed characters in the
        // middle are covered by a later one. For "a b  " it ends at 3.
        if (width == 2 || !containsSingleByte(chars, text[i])) keep = i + width;
        i += width;
    }
    return std::string(text.substr(0, keep));
}

std::string trim(std::string_view text, std::string_view chars) {
    return trimLeft(trimRight(text, chars), chars);
}

int replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // find answers an empty needle with the start position, so the loop below would never advance.
    if (from.empty()) return 0;
    std::string out;
    int count = 0;
    std::size_t done = 0;
    // The search runs over the unchanged original, so inserted text is not searched again:
    // replacing "a" by "aa" in "aba" gives "aabaa" with count 2. Each match covers whole
    // characters, which makes its end a valid start for the next search.
    for (std::size_t pos = find(text, from, 0); pos != npos; pos = find(text, from, pos + from.size())) {
        out.append(text, done, pos - done);
        out.append(to);
        done = pos + from.size();
        ++count;
    }
    if (count == 0) return 0;
    out.append(text, done, npos);
    // The text is replaced after the last read of `from` and `to`, so either may be a view into
    // it.
    text = std::move(out);
    return count;
}

}  // namespace gbktext
