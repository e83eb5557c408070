/*
 * Checks the CStrFunLib functions that clean up text: file names, SQL values, dots, full-width
 * punctuation and pinyin initials. Functions that change their argument get a copy of the table's
 * text, so the original is still there for the failure message. Rows with bytes such as 81 5C and
 * 81 7C hold characters whose second byte equals '\\' or '|', and they fail if a function works
 * byte by byte.
 */
#include "collab/common/strings/CStrFunLib.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Blanks and forbidden characters are both removed, but only a forbidden one turns the result to
// 0: "a b.txt" gives 1 and "a b:c.txt" gives 0.
TEST(CStrFunLibCleanup, CleanFileName) {
    struct Case {
        std::string name;
        std::string expected;
        int result;
    };
    const Case cases[] = {
        {"a b:c.txt", "abc.txt", 0},
        {"a b.txt", "ab.txt", 1},
        {"报告:2016?.doc", "报告2016.doc", 0},
        {"报告 2016.doc", "报告2016.doc", 1},
        {"\\/:*?\"<>|", "", 0},
        // Trail bytes 0x5C and 0x7C are parts of their characters.
        {"x\x81\x5C\x81\x7Cy", "x\x81\x5C\x81\x7Cy", 1},
        {"x\x81\x5C\\y", "x\x81\x5Cy", 0},
    };
    for (Case c : cases) {
        std::string name = c.name;
        EXPECT_EQ(CStrFunLib::CleanFileName(name), c.result) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(CStrFunLibCleanup, ReplaceBadFileChars) {
    std::string text = "a/b^c,d";
    EXPECT_EQ(CStrFunLib::ReplaceBadFileChars(text), 1);
    EXPECT_EQ(text, "a-b-c-d");
    // Backslash and colon stay, so a path with a drive survives, and the result is 1 whether or
    // not something was replaced.
    std::string kept = "c:\\x";
    EXPECT_EQ(CStrFunLib::ReplaceBadFileChars(kept), 1);
    EXPECT_EQ(kept, "c:\\x");
    std::string trail = "*\x81\x7C|";
    CStrFunLib::ReplaceBadFileChars(trail);
    EXPECT_EQ(trail, "-\x81\x7C-");
}

TEST(CStrFunLibCleanup, ToSqlValue) {
    // Leading spaces go, the quote is doubled and the comma becomes the full-width A3 AC, while
    // the trailing space stays. The next row shows that a tab stops the stripping.
    EXPECT_EQ(CStrFunLib::ToSqlValue("  O'Neil, Li "), "O''Neil\xA3\xAC Li ");
    EXPECT_EQ(CStrFunLib::ToSqlValue("\t x"), "\t x");
    EXPECT_EQ(CStrFunLib::ToSqlValue("   "), "");
}

TEST(CStrFunLibCleanup, TrimDots) {
    struct Case {
        std::string text;
        std::string trailing;
        std::string leading;
    };
    // Blanks are trimmed around the text and again after the dots, but the dots are taken once.
    // "a. ." therefore loses its last dot and the blank, and keeps the dot after 'a'.
    const Case cases[] = {
        {" name... ", "name", "name..."},
        {"...", "", ""},
        {"   ", "", ""},
        {"", "", ""},
        {" ..name ", "..name", "name"},
        {"a. .", "a.", "a. ."},
        {". 中 .", ". 中", "中 ."},
    };
    for (const Case& c : cases) {
        std::string trailing = c.text;
        CStrFunLib::TrimTrailingDots(trailing);
        EXPECT_EQ(trailing, c.trailing) << '"' << c.text << '"';
        std::string leading = c.text;
        CStrFunLib::TrimLeadingDots(leading);
        EXPECT_EQ(leading, c.leading) << '"' << c.text << '"';
    }
}

TEST(CStrFunLibCleanup, HalfWidthPunctuationAndSymbols) {
    // The closing quote stays, whereas the opening quotes in the next text are converted.
    std::string text = "（注）”";
    CStrFunLib::ToHalfWidthPunctuation(text);
    EXPECT_EQ(text, "(注)”");
    std::string all = "（）“‘？《》，。；";
    CStrFunLib::ToHalfWidthPunctuation(all);
    EXPECT_EQ(all, "()\"'?<>,.;");

    EXPECT_EQ(CStrFunLib::ToHalfWidthSymbols("〔1〕"), "(1)");
    EXPECT_EQ(CStrFunLib::ToHalfWidthSymbols("，；？！—·“”～∶｜〃〔〕［］（）｛｝〈〉　"),
              ",;?!-.\"\"~:|\"()[](){}<> ");
    // Unlike ToHalfWidthPunctuation, this function leaves the double angle brackets as they are.
    EXPECT_EQ(CStrFunLib::ToHalfWidthSymbols("《》"), "《》");
}

TEST(CStrFunLibCleanup, PinyinInitials) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // The first and last characters of GB 2312 level 2, codes 5601 and 8794, stand in one row to
    // test both ends of that table. The last row is a level 2 component form without a reading,
    // which gives '?'.
    const Case cases[] = {
        {"张三ab", "ZSab"},
        {"abc", "abc"},
        {"啊", "A"},
        {"绿色", "LS"},
        {"亍齄", "CZ"},
        {"\x81\x40x", "\x81\x40x"},  // a GBK extension character stays
        {"a\xD6", "a\xD6"},          // a lone last lead byte stays
        {"，", "?"},                 // a GB 2312 symbol has no syllable
        {"丨", "?"},
    };
    for (Case c : cases) {
        std::string text = c.text;
        CStrFunLib::GetPinyinInitials(text);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

}  // namespace
