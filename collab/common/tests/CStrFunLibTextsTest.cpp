/*
 * Checks the conversions between values and texts: colours, sizes, dates, time-based identifiers,
 * base-32 numbers and copies between strings and character buffers. Results that depend on the
 * time or the zone are made repeatable by two guard classes, which set a fixed clock or TZ and
 * undo it when they leave scope. Both change process-wide state, so their scopes should not
 * overlap with another user of the same setting.
 */
#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/RuntimeRandom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Installs a fixed clock for one test and the system clock after it.
class FixedClock {
public:
    // The time is kept in a static member, so the callback needs no capture. Two clocks alive
    // together would share that value, and the first one destroyed would bring back the system
    // clock for both.
    explicit FixedClock(int64_t ms) {
        s_now = ms;
        CStrFunLib::SetTimeSource([] { return s_now; });
    }
    ~FixedClock() { CStrFunLib::SetTimeSource(nullptr); }

private:
    static inline int64_t s_now = 0;
};

// Sets TZ for one test.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        // Copied at once, because the pointer from getenv may no longer be valid after setenv.
        if (m_had) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        // A variable that was unset must be removed again; setting it to an empty text would not
        // be the same state.
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// The lowest byte is red, so the byte order turns round in the text: 0x00123456 becomes "#563412".
TEST(CStrFunLibTexts, Colours) {
    std::string text;
    EXPECT_EQ(CStrFunLib::ColorToText(text, 0x000000FF), 1);
    EXPECT_EQ(text, "#FF0000");
    CStrFunLib::ColorToText(text, 0x00FFFFFF);
    EXPECT_EQ(text, "#FFFFFF");
    CStrFunLib::ColorToText(text, 0x00123456);
    EXPECT_EQ(text, "#563412");

    struct Case {
        const char* text;
        uint32_t colour;
    };
    const Case cases[] = {
        {"#563412", 0x00123456}, {"#ff8000", 0x000080FF}, {"#FF8000", 0x000080FF},
        {"#FF", 0x000000FF},     {"", 0},                   {"#1", 0x00000001},
    };
    for (const Case& c : cases) {
        // Starts from a value no case expects, so that a missing digit pair, or an empty text, is
        // seen to write zeros. "#FF" sets only red.
        uint32_t colour = 0xDEADBEEF;
        EXPECT_EQ(CStrFunLib::TextToColor(c.text, colour), 1);
        EXPECT_EQ(colour, c.colour) << c.text;
    }
}

// The unit is chosen from the exact count, before rounding to three decimals. One byte short of a
// gigabyte is therefore "1024.000 MB", and the next count switches to "1.000 GB".
TEST(CStrFunLibTexts, FormatSize) {
    struct Case {
        uint32_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 Byte"},           {1023, "1023 Byte"},        {1024, "1.000 KB"},        {1536, "1.500 KB"},
        {1048575, "1023.999 KB"}, {1048576, "1.000 MB"},     {1073741823, "1024.000 MB"}, {1073741824, "1.000 GB"},
        {4294967295u, "4.000 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(CStrFunLib::FormatSize(c.count), c.text) << c.count;
}

TEST(CStrFunLibTexts, ParseDateTime) {
    // The text carries no zone and is read as local time, so the expected seconds hold only in
    // UTC.
    TimeZone zone("UTC");
    EXPECT_EQ(CStrFunLib::ParseDateTime("2016-11-15 02:33:42"), 1479177222);
    EXPECT_EQ(CStrFunLib::ParseDateTime("1970-01-01 00:00:00"), 0);
    for (const char* bad : {"2016-13-01 00:00:00", "1899-01-01 00:00:00", "2016-01-32 00:00:00",
                            "2016-01-01 24:00:00", "2016-01-01 00:60:00", "2016-01-01", "", "x"}) {
        try {
            CStrFunLib::ParseDateTime(bad);
            // Reached only when nothing was thrown, so a bad date that is accepted also fails the
            // test.
            ADD_FAILURE() << "no failure for " << bad;
        } catch (const CStrFunLibError& e) {
            EXPECT_EQ(e.status(), CStrFunLibError::kStatusFail) << bad;
        }
    }
}

TEST(CStrFunLibTexts, NowTextAndTimeStampIdFollowTheClock) {
    TimeZone zone("UTC");
    {
        FixedClock clock(1488697689000);  // 2017-03-05 07:08:09 UTC
        EXPECT_EQ(CStrFunLib::GetNowText(), "2017-03-05 07:08:09");
    }
    {
        FixedClock clock(1479177222045);
        collab_strings::runtimeSrand(1);
        // The identifier is the millisecond clock followed by the next random value, without
        // padding: 1479177222045 and 41, then the same clock and 18467. Seeding right before the
        // call fixes these values.
        EXPECT_EQ(CStrFunLib::NewTimeStampId(), "147917722204541");  // first value of seed 1 is 41
        EXPECT_EQ(CStrFunLib::NewTimeStampId(), "147917722204518467");
    }
    {
        FixedClock clock(1479177222005);
        collab_strings::runtimeSrand(1);
        // The milliseconds are 5 here and must appear as 005, or the digits would shift.
        EXPECT_EQ(CStrFunLib::NewTimeStampId(), "147917722200541");
    }
    // The system clock gives the same form.
    const std::string now = CStrFunLib::GetNowText();
    ASSERT_EQ(now.size(), 19u);
    for (std::size_t i = 0; i < now.size(); ++i) {
        // The current time is unknown, so only the shape is compared; a '0' in the model stands
        // for any digit.
        const char expected = std::string_view("0000-00-00 00:00:00")[i];
        if (expected == '0') {
            EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
        } else {
            EXPECT_EQ(now[i], expected) << now;
        }
    }
}

// Eight digits of five bits cover 2^40 milliseconds, about 35 years, after which codes repeat.
// This clock value needs one more digit, which is cut off in front.
TEST(CStrFunLibTexts, ShortTimeCodeIsTheLastEightBase32DigitsOfTheMillisecondClock) {
    FixedClock clock(1479177222045);
    EXPECT_EQ(CStrFunLib::NewShortTimeCode(), "B1ITADST");
}

// Texts are padded with zeros to 20 digits, and the digits run from 0 to 9 and then A to V, so 31
// is "V". A negative number throws.
TEST(CStrFunLibTexts, Base32AndIntPower) {
    EXPECT_EQ(CStrFunLib::ToBase32Text(0), std::string(20, '0'));
    EXPECT_EQ(CStrFunLib::ToBase32Text(31), std::string(19, '0') + "V");
    EXPECT_EQ(CStrFunLib::ToBase32Text(32), std::string(18, '0') + "10");
    EXPECT_EQ(CStrFunLib::ToBase32Text(INT64_MAX), "00000007VVVVVVVVVVVV");
    EXPECT_THROW(CStrFunLib::ToBase32Text(-1), CStrFunLibError);

    // 32^13 is 2^65, whose low 64 bits are all zero. Exponents of zero or less give 1.
    EXPECT_EQ(CStrFunLib::IntPower(32, 13), 0);
    EXPECT_EQ(CStrFunLib::IntPower(32, 12), int64_t{1} << 60);
    EXPECT_EQ(CStrFunLib::IntPower(2, 10), 1024);
    EXPECT_EQ(CStrFunLib::IntPower(7, 0), 1);
    EXPECT_EQ(CStrFunLib::IntPower(7, -3), 1);
    EXPECT_EQ(CStrFunLib::IntPower(-3, 3), -27);
    EXPECT_EQ(CStrFunLib::IntPower(3, 41), -420491770248316829LL);  // 3^41 wrapped to 64 bits
    EXPECT_EQ(CStrFunLib::IntPower(1, 2147483647), 1);  // answers at once
}

TEST(CStrFunLibTexts, CopiesThroughUtf16) {
    EXPECT_EQ(CStrFunLib::CharsToString(nullptr), "");
    EXPECT_EQ(CStrFunLib::CharsToString(""), "");
    EXPECT_EQ(CStrFunLib::CharsToString("中文abc"), "中文abc");
    // A byte that is no GBK character comes back as a question mark.
    EXPECT_EQ(CStrFunLib::CharsToString("a\x80" "b"), "a?b");

    char buffer[8] = "keep";
    // An empty source leaves the buffer as it is instead of storing an empty text.
    CStrFunLib::StringToChars("", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "keep");
    CStrFunLib::StringToChars("中文", nullptr, 8);
    CStrFunLib::StringToChars("中文", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "中文");
    char small[4] = "xyz";
    // Four bytes leave three beside the terminator, which would split the second character.
    CStrFunLib::StringToChars("中文", small, sizeof small);
    EXPECT_STREQ(small, "中");  // cut to fit, never inside a character
}

}  // namespace
