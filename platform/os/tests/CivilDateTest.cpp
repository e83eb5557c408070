/*
 * Checks the conversion between calendar dates and day counts, where day 0 is 1970-01-01 and
 * earlier days are negative, and the month lengths. Each table row is converted both ways, so the
 * two functions must be inverses of each other.
 */
#include "platform/os/CivilDate.h"

#include <gtest/gtest.h>

TEST(CivilDate, DayCountsOfKnownDatesAndBack) {
    struct Case {
        int year, month, day;
        int64_t days;
    };
    // For example 2000-02-29: 30 years of 365 days are 10950, the 7 leap days from 1972 to 1996
    // make 10957, and 31 + 28 days more give 11016.
    const Case cases[] = {
        {1970, 1, 1, 0},
        {1969, 12, 31, -1},
        {1899, 12, 30, -25569},
        {2000, 2, 29, 11016},
        {1600, 3, 1, -135080},
        {100, 1, 1, -683003},
        {9999, 12, 31, 2932896},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::daysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)), c.days)
            << c.year << "-" << c.month << "-" << c.day;
        int year = 0, month = 0, day = 0;
        platform::civilFromDays(c.days, year, month, day);
        EXPECT_EQ(year, c.year) << c.days;
        EXPECT_EQ(month, c.month) << c.days;
        EXPECT_EQ(day, c.day) << c.days;
    }
    // Consecutive days across a leap day and a century that is no leap year.
    EXPECT_EQ(platform::daysFromCivil(2024, 3, 1) - platform::daysFromCivil(2024, 2, 28), 2);
    // 1900 is divisible by 100 but not by 400, so 1 March follows 28 February directly.
    EXPECT_EQ(platform::daysFromCivil(1900, 3, 1) - platform::daysFromCivil(1900, 2, 28), 1);
}

TEST(CivilDate, DaysInMonthFollowTheLeapYearRules) {
    EXPECT_EQ(platform::daysInMonth(2023, 2), 28);
    EXPECT_EQ(platform::daysInMonth(2024, 2), 29);
    EXPECT_EQ(platform::daysInMonth(1900, 2), 28);
    EXPECT_EQ(platform::daysInMonth(2000, 2), 29);
    EXPECT_EQ(platform::daysInMonth(2023, 4), 30);
    EXPECT_EQ(platform::daysInMonth(2023, 12), 31);
}
