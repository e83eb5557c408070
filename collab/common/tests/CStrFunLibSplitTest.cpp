/*
 * Checks the splitting and joining functions, which differ mainly in what they do with empty
 * pieces, blanks and earlier contents of the output. Many tests start from an output holding
 * "stale" or "keep" to show whether it is replaced or left alone. The tokenizer hands out pieces
 * one call at a time and remembers its place between calls, so its tests also cover two threads.
 * Delimiters equal to a GBK trail byte must not split the character.
 */
#include "collab/common/strings/CStrFunLib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Strings = std::vector<std::string>;

namespace {

// The pieces that TokenizeKeepEmpty yields for `text`.
Strings tokenize(std::string text, const char* delimiters) {
    Strings pieces;
    for (char* p = CStrFunLib::TokenizeKeepEmpty(text.data(), delimiters); p != nullptr;
         p = CStrFunLib::TokenizeKeepEmpty(nullptr, delimiters)) {
        pieces.emplace_back(p);
    }
    return pieces;
}

// Leading and inner empty pieces are kept, but a delimiter at the very end adds none: "a," gives
// one piece and ",a" gives two. Each character of the delimiter text separates by itself.
TEST(CStrFunLibSplit, TokenizeKeepsEmptyPieces) {
    EXPECT_THAT(tokenize("a,,b", ","), ElementsAre("a", "", "b"));
    EXPECT_THAT(tokenize(",a", ","), ElementsAre("", "a"));
    EXPECT_THAT(tokenize("a,", ","), ElementsAre("a"));
    EXPECT_THAT(tokenize("", ","), IsEmpty());
    EXPECT_THAT(tokenize("x\ny,z", ",\n"), ElementsAre("x", "y", "z"));
}

// The other thread runs a complete split between two calls of this one. If the remembered place
// were shared, the next call here would not return "b".
TEST(CStrFunLibSplit, TokenizingOnAnotherThreadDoesNotDisturbThisOne) {
    std::string mine = "a,b,c";
    ASSERT_STREQ(CStrFunLib::TokenizeKeepEmpty(mine.data(), ","), "a");
    Strings theirs;
    std::thread other([&theirs] { theirs = tokenize("x,y", ","); });
    // Joining first makes it sound to read `theirs` from this thread.
    other.join();
    EXPECT_THAT(theirs, ElementsAre("x", "y"));
    EXPECT_STREQ(CStrFunLib::TokenizeKeepEmpty(nullptr, ","), "b");
    EXPECT_STREQ(CStrFunLib::TokenizeKeepEmpty(nullptr, ","), "c");
    EXPECT_EQ(CStrFunLib::TokenizeKeepEmpty(nullptr, ","), nullptr);
}

// A last index of 0 still fills two slots, so the third stays empty. A last index of 5 is bounded
// by the array of two. Both calls answer 1, the index of the last slot filled.
TEST(CStrFunLibSplit, SplitToStringsStopsAfterLastPlusOneAndNeverPastTheArray) {
    std::string text = "x,y,z";
    Strings items(3);
    EXPECT_EQ(CStrFunLib::SplitToStrings(text.data(), items, 0), 1);
    EXPECT_THAT(items, ElementsAre("x", "y", ""));

    std::string longer = "a,b,c,d";
    Strings two(2);
    EXPECT_EQ(CStrFunLib::SplitFields(longer.data(), two, 5), 1);
    EXPECT_THAT(two, ElementsAre("a", "b"));
}

TEST(CStrFunLibSplit, IsInListComparesPiecesExactly) {
    struct Case {
        const char* word;
        std::string list;
        int expected;
    };
    const Case cases[] = {{"b", "a,b", 1}, {"B", "a,b", 0}, {"", "a,,b", 1}, {"c", "a\nc", 1}, {"a", "ab", 0}};
    // The case is copied so that data() gives a writable pointer to the list.
    for (Case c : cases) EXPECT_EQ(CStrFunLib::IsInList(c.word, c.list.data()), c.expected) << c.word;
}

TEST(CStrFunLibSplit, JoinStrings) {
    std::string out = "old";
    EXPECT_EQ(CStrFunLib::JoinStrings({"a", "b", "c"}, out, "|"), 3);
    EXPECT_EQ(out, "a|b|c");
    out = "old";
    // With nothing to join, the output keeps its old text instead of being cleared.
    EXPECT_EQ(CStrFunLib::JoinStrings({}, out, "|"), 0);
    EXPECT_EQ(out, "old");
}

// Empty pieces are dropped before trimming, not after. In " a ,, b " the piece between the commas
// vanishes, but in " , x" the first piece is a blank, which passes as filled and is then trimmed
// to an empty string.
TEST(CStrFunLibSplit, SplitTrimmedAndByDelimiters) {
    Strings out{"stale"};
    CStrFunLib::SplitTrimmed(" a ,, b ", out, ",");
    EXPECT_THAT(out, ElementsAre("a", "b"));
    CStrFunLib::SplitTrimmed(" , x", out, ",");
    EXPECT_THAT(out, ElementsAre("", "x"));
    CStrFunLib::SplitTrimmed("1.2,3", out, ",.");
    EXPECT_THAT(out, ElementsAre("1", "2", "3"));
    CStrFunLib::SplitByDelimiters(" a ,, b ", out, ",");
    EXPECT_THAT(out, ElementsAre(" a ", " b "));
    // A delimiter byte that is a trail byte does not split its character.
    CStrFunLib::SplitByDelimiters("a\\\x81\x5C\\b", out, "\\");
    EXPECT_THAT(out, ElementsAre("a", "\x81\x5C", "b"));
    // Double-byte delimiter characters.
    CStrFunLib::SplitByDelimiters("甲，乙", out, "，");
    EXPECT_THAT(out, ElementsAre("甲", "乙"));
}

// Inner empty pieces stay and a last one is dropped. An empty delimiter text splits at commas. An
// empty input clears the output, whereas a null delimiter leaves it untouched.
TEST(CStrFunLibSplit, SplitByChar) {
    Strings out{"stale"};
    CStrFunLib::SplitByChar("a,,b,", out, ",");
    EXPECT_THAT(out, ElementsAre("a", "", "b"));
    CStrFunLib::SplitByChar("a,b", out, "");
    EXPECT_THAT(out, ElementsAre("a", "b"));
    CStrFunLib::SplitByChar("", out, ",");
    EXPECT_THAT(out, IsEmpty());
    out = {"keep"};
    CStrFunLib::SplitByChar("a,b", out, nullptr);
    EXPECT_THAT(out, ElementsAre("keep"));
    CStrFunLib::SplitByChar("x|\x81\x7C|y", out, "|");
    EXPECT_THAT(out, ElementsAre("x", "\x81\x7C", "y"));
}

// The flag decides whether empty fields are kept. With it set, n delimiters give n + 1 fields, so
// "-a-" gives three and an empty text gives one empty field; a null text gives none.
TEST(CStrFunLibSplit, ExtractFields) {
    Strings out{"stale"};
    CStrFunLib::ExtractFields("1.2..3", out, '.', true);
    EXPECT_THAT(out, ElementsAre("1", "2", "", "3"));
    CStrFunLib::ExtractFields("1.2..3", out, '.', false);
    EXPECT_THAT(out, ElementsAre("1", "2", "3"));
    CStrFunLib::ExtractFields("", out, '.', true);
    EXPECT_THAT(out, ElementsAre(""));
    CStrFunLib::ExtractFields(nullptr, out, '.', true);
    EXPECT_THAT(out, IsEmpty());
    CStrFunLib::ExtractFields("-a-", out, '-', true);
    EXPECT_THAT(out, ElementsAre("", "a", ""));
}

// Returns the number of pieces. Blanks stay around the pieces when the delimiter occurs, but a
// text without the delimiter comes back as one trimmed piece.
TEST(CStrFunLibSplit, SplitToVector) {
    Strings out{"stale"};
    EXPECT_EQ(CStrFunLib::SplitToVector("a , b", ',', out), 2);
    EXPECT_THAT(out, ElementsAre("a ", " b"));
    EXPECT_EQ(CStrFunLib::SplitToVector(",,", ',', out), 0);
    EXPECT_THAT(out, IsEmpty());
    EXPECT_EQ(CStrFunLib::SplitToVector("  word ", ',', out), 1);
    EXPECT_THAT(out, ElementsAre("word"));
    EXPECT_EQ(CStrFunLib::SplitToVector("1|\x81\x7C|2", '|', out), 3);
    EXPECT_THAT(out, ElementsAre("1", "\x81\x7C", "2"));
}

// The position is moved just past the delimiter, to 2 after "a;", and becomes -1 with the last
// piece; a call made with -1 returns an empty string.
TEST(CStrFunLibSplit, NextPieceAndSplitByString) {
    int position = 0;
    EXPECT_EQ(CStrFunLib::NextPiece("a;b", ";", position), "a");
    EXPECT_EQ(position, 2);
    EXPECT_EQ(CStrFunLib::NextPiece("a;b", ";", position), "b");
    EXPECT_EQ(position, -1);
    EXPECT_EQ(CStrFunLib::NextPiece("a;b", ";", position), "");

    EXPECT_THAT(CStrFunLib::SplitByString("a;b", ";"), ElementsAre("a", "b"));
    // The split ends at the first empty piece, so "b" is not reached, and a leading delimiter
    // yields nothing at all.
    EXPECT_THAT(CStrFunLib::SplitByString("a;;b", ";"), ElementsAre("a"));
    EXPECT_THAT(CStrFunLib::SplitByString(";a", ";"), IsEmpty());
    EXPECT_THAT(CStrFunLib::SplitByString("abc", ";"), ElementsAre("abc"));
    EXPECT_THAT(CStrFunLib::SplitByString("abc", ""), IsEmpty());
    EXPECT_THAT(CStrFunLib::SplitByString("a::b::c", "::"), ElementsAre("a", "b", "c"));
}

}  // namespace
