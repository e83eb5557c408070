/*
 * Checks the tick counters, the local time and the GUID texts. Clock values change between two
 * reads, so those tests compare differences or bounds; the GUID tests check the form of random
 * texts and the exact text of one fixed value.
 */
#include "platform/os/Clock.h"
#include "platform/os/Guid.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <thread>

using namespace platform;

namespace {

// "{8-4-4-4-12}" upper-case hex, version nibble 4, variant 8..B.
bool hasGuidForm(const std::string& text) {
    // In the shape, h stands for a hex digit and v for the variant digit. Any other character, the
    // version digit 4 included, must appear as it is.
    const std::string shape = "{hhhhhhhh-hhhh-4hhh-vhhh-hhhhhhhhhhhh}";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        char c = text[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        switch (shape[i]) {
            case 'h': if (!hex) return false; break;
            case 'v': if (c != '8' && c != '9' && c != 'A' && c != 'B') return false; break;
            default: if (c != shape[i]) return false;
        }
    }
    return true;
}

}  // namespace

TEST(Clock, TickCountAdvancesInMilliseconds) {
    uint64_t a = tickCount64();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    uint64_t b = tickCount64();
    // A pause of 20 ms may show as 19, since both reads are cut to whole milliseconds.
    EXPECT_GE(b - a, 19u);
    EXPECT_LT(b - a, 5000u);
    // The 32-bit count is the low half of the 64-bit one: read between two
    // 32-bit reads, it lies between them (a millisecond may pass meanwhile).
    const uint32_t before = tickCount();
    const uint32_t low = static_cast<uint32_t>(tickCount64());
    const uint32_t after = tickCount();
    // Unsigned differences stay right when the 32-bit count wraps: with before 0xFFFFFFFF, low 0
    // and after 1 the test is 1 <= 2.
    EXPECT_LE(low - before, after - before);
}

TEST(Clock, LocalTimeMatchesTheCalendar) {
    std::time_t now = std::time(nullptr);
    std::tm expected{};
    localtime_r(&now, &expected);
    LocalTime t = localTime();
    // std::tm counts years from 1900 and months from 0, while LocalTime holds the calendar
    // numbers.
    EXPECT_EQ(t.year, expected.tm_year + 1900);
    EXPECT_EQ(t.month, expected.tm_mon + 1);
    EXPECT_EQ(t.day, expected.tm_mday);
    EXPECT_EQ(t.dayOfWeek, expected.tm_wday);
    EXPECT_GE(t.milliseconds, 0);
    EXPECT_LE(t.milliseconds, 999);
}

TEST(Guid, TextHasBracedUpperCaseFormAndVersion4) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string text = newGuidText();
        EXPECT_TRUE(hasGuidForm(text)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
    Guid fixed{0x0123ABCD, 0x4567, 0x89EF, {1, 2, 3, 4, 5, 6, 0xAB, 0xCD}};
    // The first two of the eight trailing bytes form the fourth group and the other six the last
    // one; single digits keep their leading zero.
    EXPECT_EQ(guidText(fixed), "{0123ABCD-4567-89EF-0102-03040506ABCD}");
}
