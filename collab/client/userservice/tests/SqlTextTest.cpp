/*
 * Checks the two functions that stand between request text and SQL statements. SqlQuote turns a
 * text into a quoted literal, and IsPlainCondition decides whether a condition may enter a
 * statement as written.
 */
#include "collab/client/userservice/SqlText.h"

#include <gtest/gtest.h>

using userservice::IsPlainCondition;
using userservice::SqlQuote;

// Texts with a zero byte are built with an explicit length, since a bare literal would end there.
TEST(SqlText, QuoteDoublesSingleQuotesAndStopsAtAZeroByte) {
    const struct {
        std::string text;
        std::string literal;
    } cases[] = {
        {"", "''"},
        {"u1", "'u1'"},
        {"O'Brien", "'O''Brien'"},
        {"'; DROP TABLE CoUser; --", "'''; DROP TABLE CoUser; --'"},
        {std::string("ab\0' OR 1=1", 11), "'ab'"},
        // A GBK character whose trail byte is a backslash stays whole.
        {"\xB1\x5C'", "'\xB1\x5C'''"},
    };
    for (const auto& c : cases) EXPECT_EQ(SqlQuote(c.text), c.literal) << c.text;
}

// Semicolons and comment marks count outside quotes only. In 'a''; DELETE FROM CoUser; --' the
// doubled quote keeps the literal open up to the last character, so it is plain.
TEST(SqlText, ConditionsThatCouldEndTheirStatementAreRefused) {
    const struct {
        std::string condition;
        bool plain;
    } cases[] = {
        {"SU_LoginName = 'u1'", true},
        {"SU_UserName LIKE '%a;b--c/*d%' AND SU_IsDel = 0", true},
        {"SU_UserName = 'O''Brien'", true},
        {"RightType = 1 OR RightType = 2", true},
        {"1=1; DELETE FROM CoUser", false},
        {"SU_IsDel = 0 -- and more", false},
        {"SU_IsDel = 0 /* comment */", false},
        {"SU_UserName = 'a' ; --", false},
        {"SU_UserName = 'open", false},
        {"SU_UserName = 'a''; DELETE FROM CoUser; --'", true},
        {std::string("SU_IsDel = 0\0; x", 16), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainCondition(c.condition), c.plain) << c.condition;
}
