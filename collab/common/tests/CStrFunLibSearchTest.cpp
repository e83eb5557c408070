/*
 * Checks cutting, replacing, finding, pattern matching and removal on GBK text. Limits and
 * positions are counted in bytes, yet a double-byte character has to be treated as one unit, so
 * many cases place an ASCII-looking trail byte where a plain byte scan would go wrong. Functions
 * that edit in place are judged by both their return value and the text they leave.
 */
#include "collab/common/strings/CStrFunLib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// Runs an in-place cut on a copy of `text` inside a larger buffer.
template <typename Cut>
std::string cut(const std::string& text, int limit, Cut cutFunction) {
    std::vector<char> buffer(text.begin(), text.end());
    // The vector is built without a terminator; the eight zero bytes supply one and leave room
    // behind the text.
    buffer.resize(text.size() + 8, '\0');
    cutFunction(buffer.data(), limit);
    return std::string(buffer.data());
}

// Three bytes of "中文" would hold one character and a half, so only "中" stays. A negative limit
// means no limit, but a lone lead byte at the end is still dropped: "ab\xD6" becomes "ab".
TEST(CStrFunLibSearch, CutBytesNeverLeavesHalfACharacter) {
    struct Case {
        std::string text;
        int limit;
        std::string expected;
    };
    const Case cases[] = {
        {"中文", 3, "中"},       {"中文", -1, "中文"}, {"中文", 0, ""},      {"中文", 4, "中文"},
        {"中文", 9, "中文"},     {"a中", 2, "a"},      {"ab\xD6", -1, "ab"}, {"", 3, ""},
        {"中文", -2, "中文"},    {"\x81\x5C" "a", 2, "\x81\x5C"},
    };
    for (const Case& c : cases) EXPECT_EQ(cut(c.text, c.limit, CStrFunLib::CutBytes), c.expected) << c.limit;
}

// Keeps the end of the text instead of its beginning. The last byte of "A中" is only the trail half
// of "中", so a limit of 1 leaves nothing and a limit of 2 leaves the whole character.
TEST(CStrFunLibSearch, CutBytesFromRightNeverBeginsWithHalfACharacter) {
    struct Case {
        std::string text;
        int limit;
        std::string expected;
    };
    const Case cases[] = {
        {"中文", 3, "文"}, {"A中", 1, ""}, {"A中", 2, "中"}, {"中文", -1, "中文"},
        {"中文", 0, ""},   {"abc", 2, "bc"}, {"中文", 7, "中文"}, {"中文", -5, "中文"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(c.text, c.limit, CStrFunLib::CutBytesFromRight), c.expected) << c.limit;
    }
}

TEST(CStrFunLibSearch, CutStringBytes) {
    std::string ten = "0123456789";
    std::string text = ten;
    CStrFunLib::CutStringBytes(text, 25);
    EXPECT_EQ(text, ten);
    CStrFunLib::CutStringBytes(text, 15);
    EXPECT_EQ(text, ten);
    CStrFunLib::CutStringBytes(text, 4);
    EXPECT_EQ(text, "0123");
    std::string chinese = "中文字";
    // Six bytes cut at five would split the third character, so four bytes remain.
    CStrFunLib::CutStringBytes(chinese, 5);
    EXPECT_EQ(chinese, "中文");
}

TEST(CStrFunLibSearch, ReplaceNoCaseOnStrings) {
    std::string text = "Key=1;KEY=2";
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(text, "key", "id"), 2);
    EXPECT_EQ(text, "id=1;id=2");
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(text, "none", "x"), 0);
    EXPECT_EQ(text, "id=1;id=2");
    // An empty search text counts as no match and leaves the text alone.
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(text, "", "x"), 0);
    EXPECT_EQ(text, "id=1;id=2");
    // Matches do not overlap; a trail byte is never the start of a match.
    std::string repeated = "aaa\x81\x61" "A";
    // The first two letters form the one match. The third is followed by a lead byte, and the
    // trail byte 0x61 with the "A" after it would match only if the scan stepped inside the
    // character.
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(repeated, "aa", "b"), 1);
    EXPECT_EQ(repeated, "ba\x81\x61" "A");
    std::string wide = "ＡＢｃ";
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(wide, "ａｂ", "x"), 1);
    EXPECT_EQ(wide, "xｃ");
}

// The size includes the terminator. "long;long" needs ten bytes and is refused with -1 for a
// buffer of eight, which stays as it was; "four;four" fits a buffer of ten exactly.
TEST(CStrFunLibSearch, ReplaceNoCaseInABufferRefusesToOverflow) {
    char buffer[12] = "Key=1;KEY=2";
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(buffer, sizeof buffer, "key", "id"), 2);
    EXPECT_STREQ(buffer, "id=1;id=2");
    char small[8] = "a;a";
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(small, sizeof small, "A", "long"), -1);
    EXPECT_STREQ(small, "a;a");
    char exact[10] = "a;a";
    EXPECT_EQ(CStrFunLib::ReplaceNoCase(exact, sizeof exact, "A", "four"), 2);
    EXPECT_STREQ(exact, "four;four");
}

TEST(CStrFunLibSearch, FindNoCase) {
    EXPECT_EQ(CStrFunLib::FindNoCase("ABCabc", "CA", 0), 2);
    EXPECT_EQ(CStrFunLib::FindNoCase("ABCabc", "CA", 7), -1);
    EXPECT_EQ(CStrFunLib::FindNoCase("ABCabc", "CA", -1), -1);
    // The result counts from the beginning of the text, not from the start position, so it is 4
    // and not 2.
    EXPECT_EQ(CStrFunLib::FindNoCase("ABCabc", "bc", 2), 4);
    EXPECT_EQ(CStrFunLib::FindNoCase("\x81\x41" "a", "A", 0), 2);
}

// Without a star the whole text must be equal, ignoring case. With stars, the pieces between them
// are trimmed and must occur in order without overlapping, but need not touch the ends: "ab*"
// matches "xaby", while "a**a" needs two letters and fails on "a".
TEST(CStrFunLibSearch, MatchPattern) {
    struct Case {
        const char* pattern;
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"AbC", "abc", 1},   {"abc", "abcd", 0}, {"a*c", "zabcz", 1}, {"c*a", "abc", 0},
        {"", "x", 1},        {"***", "x", 1},    {"ab*", "xaby", 1},  {" a * c ", "xAyC", 1},
        {"k.arx", "K.ARX", 1}, {"a**a", "a", 0}, {"图*纸", "图一纸", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CStrFunLib::MatchPattern(c.pattern, c.text), c.expected) << c.pattern << " / " << c.text;
    }
}

// A hit counts when a comma or the end of the list follows it; what stands before it is not
// compared, so "AB" is found in "XAB,C". A hit followed by something else does not end the search:
// in "ABX,AB" the second one decides.
TEST(CStrFunLibSearch, HasListItem) {
    struct Case {
        const char* list;
        const char* item;
        int expected;
    };
    const Case cases[] = {
        {"A,BC,D", "bc", 1}, {"A,BC,D", "B", 0}, {"A,BC", "C", 1}, {"XAB,C", "AB", 1}, {"", "a", 0},
        {"AB,ABC", "abc", 1}, {"ABX,AB", "ab", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CStrFunLib::HasListItem(c.list, c.item), c.expected) << c.list;
}

TEST(CStrFunLibSearch, RemoveCharsKeepsDoubleByteCharactersWhole) {
    std::string text = "a-b_c";
    EXPECT_EQ(CStrFunLib::RemoveChars(text, "-_"), 2);
    EXPECT_EQ(text, "abc");
    std::string withTrail = "\\a\x81\x5C\\";
    EXPECT_EQ(CStrFunLib::RemoveChars(withTrail, "\\"), 2);
    EXPECT_EQ(withTrail, "a\x81\x5C");
    std::string chinese = "a中b";
    EXPECT_EQ(CStrFunLib::RemoveChars(chinese, "中"), 0);  // a double-byte member matches nothing
    EXPECT_EQ(chinese, "a中b");
}

// Comparison is exact, so "A" stays beside "a". The result is the number of items removed, and the
// rest keep their order.
TEST(CStrFunLibSearch, RemoveDuplicatesKeepsTheFirst) {
    std::vector<std::string> items{"a", "b", "a", "A", "b"};
    EXPECT_EQ(CStrFunLib::RemoveDuplicates(items), 2);
    EXPECT_THAT(items, ElementsAre("a", "b", "A"));
    std::vector<std::string> same{"x", "x", "x"};
    EXPECT_EQ(CStrFunLib::RemoveDuplicates(same), 2);
    EXPECT_THAT(same, ElementsAre("x"));
}

}  // namespace
