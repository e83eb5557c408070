/*
 * Checks the basic GBK text functions: finding, changing case, trimming, reversing and replacing.
 * Positions are byte offsets, but each step has to cover a whole character, and the test
 * characters have trail bytes that look like ASCII to catch a scan that does not.
 */
#include "collab/common/strings/GbkText.h"

#include <gtest/gtest.h>

namespace {

// Double-byte characters whose trail byte is '\' (0x5C), '|' (0x7C) or 'A'.
const std::string kTrailBackslash = "\x81\x5C";
const std::string kTrailBar = "\x81\x7C";
const std::string kTrailA = "\x81\x41";

// In the first case the trail byte at offset 2 is also 0x5C, but the answer is 3, the real
// backslash after it.
TEST(GbkText, FindNeverMatchesInsideADoubleByteCharacter) {
    struct Case {
        std::string text;
        std::string needle;
        std::size_t expected;
    };
    const Case cases[] = {
        {"a" + kTrailBackslash + "\\b", "\\", 3},
        {kTrailBar + "|", "|", 2},
        {kTrailA + "A", "A", 2},
        {kTrailA, "A", gbktext::npos},
        {"x" + kTrailA + "A", "\x41\x41", gbktext::npos},  // would start on a trail byte
        {"中文", "文", 2},
        {"中文", "\xD0\xCE", gbktext::npos},  // trail of 中 + lead of 文
        {"ab", "", 0},
        {"ab\xD6", "\xD6", 2},  // a lone last lead byte matches itself
        {"ab\xD6\xD0", "b\xD6", gbktext::npos},
    };
    for (const Case& c : cases) EXPECT_EQ(gbktext::find(c.text, c.needle, 0), c.expected) << c.text;
    // A start beyond the end, 4 in a text of three bytes, finds nothing.
    EXPECT_EQ(gbktext::find("abc", "c", 4), gbktext::npos);
}

TEST(GbkText, CaseChangesKeepTrailBytesAndConvertFullWidthLetters) {
    EXPECT_EQ(gbktext::toLower("AbC" + kTrailA), "abc" + kTrailA);
    EXPECT_EQ(gbktext::toUpper("abc\x81\x61"), "ABC\x81\x61");
    EXPECT_EQ(gbktext::toLower("\xA3\xC1"), "\xA3\xE1");  // Ａ -> ａ
    EXPECT_EQ(gbktext::toUpper("\xA3\xE1"), "\xA3\xC1");
    // The lead byte stays and the trail byte moves by 0x20 for the Greek letter but by 0x30 for
    // the Cyrillic one.
    EXPECT_EQ(gbktext::toLower("\xA6\xA1\xA7\xA1"), "\xA6\xC1\xA7\xD1");  // Α А -> α а
    EXPECT_TRUE(gbktext::equalsNoCase("ＡＢ", "ａｂ"));
}

TEST(GbkText, TrimReverseAndReplaceWorkOnWholeCharacters) {
    EXPECT_EQ(gbktext::trim(" \t中 \r\n"), "中");
    // The last byte equals the character to trim but belongs to a double-byte character, so
    // nothing is removed.
    EXPECT_EQ(gbktext::trimRight("x" + kTrailBackslash, "\\"), "x" + kTrailBackslash);
    EXPECT_EQ(gbktext::trimLeft("..a.", "."), "a.");
    EXPECT_EQ(gbktext::reverse("a中b"), "b中a");
    std::string text = "a|" + kTrailBar + "|";
    EXPECT_EQ(gbktext::replaceAll(text, "|", "-"), 2);
    EXPECT_EQ(text, "a-" + kTrailBar + "-");
    EXPECT_EQ(gbktext::replaceAll(text, "", "x"), 0);
    // The last 0x5C byte is at offset 4, inside a character, so the separator at 1 is the answer.
    EXPECT_EQ(gbktext::findLastChar("a\\b" + kTrailBackslash, '\\'), 1u);
}

}  // namespace
