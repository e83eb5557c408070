/*
 * Checks the readers that take a number from the start of a text, as atoi and atof do. Text after
 * the number is ignored, and a text that does not begin with a number gives 0 and no error. Each
 * table pairs a text with the value it must give.
 */
#include "platform/os/DecimalText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(DecimalText, ReadsTheLeadingNumberAsAtoiDoes) {
    struct Case {
        std::string text;
        int32_t value;
    };
    // White space is skipped, then one sign at most is taken, and digits must follow it directly.
    // A value out of range stops at the nearest limit: 2147483648 gives INT32_MAX and does not
    // wrap to a negative number.
    const Case cases[] = {
        {"42", 42},
        {"  \t\n-17", -17},
        {"+8", 8},
        {"12abc", 12},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::readDecimalInt(c.text), c.value) << '"' << c.text << '"';
    }
    // Only the given bytes are read, even when digits follow them.
    EXPECT_EQ(platform::readDecimalInt(std::string_view("12345").substr(0, 2)), 12);
}

TEST(DecimalText, ReadsTheLeadingRealAsAtofDoes) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"2.5", 2.5},
        {" \t-0.125xyz", -0.125},
        {"+1e3", 1000.0},
        {"7", 7.0},
        {".5", 0.5},
        {"", 0.0},
        {"abc", 0.0},
        {"+-5", 0.0},
        {"-+5", 0.0},
        {"1e-999", 0.0},
        // Numbers as the Windows C run-time writes them: its exponents have
        // three digits, and its infinities and NaNs read as their leading 1.
        {"1e+005", 100000.0},
        {"-2.5e-005", -0.000025},
        {"0.10000000000000001", 0.1},
        {"1.#INF", 1.0},
        {"-1.#IND", -1.0},
        {"1.#QNAN", 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(platform::readDecimalDouble(c.text), c.value) << '"' << c.text << '"';
    }
    // A real too large for a double becomes infinity with its sign, while one too small, such as
    // 1e-999 above, becomes 0.
    EXPECT_EQ(platform::readDecimalDouble("1e999"), HUGE_VAL);
    EXPECT_EQ(platform::readDecimalDouble("-1e999"), -HUGE_VAL);
}
