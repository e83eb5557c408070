/*
 * Checks the lookup from a GB2312 position code, row times 100 plus cell, to a pinyin syllable,
 * and the two tables behind it. The first tests go through the lookup itself, while the last two
 * walk the tables for gaps, order and stray entries.
 */
#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/PinyinTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Seeds the output with `before`, so a caller can tell a lookup that wrote nothing from one that
// wrote a syllable.
std::string pinyinOf(int code, std::string before = "") {
    CStrFunLib::GetPinyinOfCode(code, before);
    return before;
}

TEST(CStrFunLibPinyin, TellingCodesGiveTheirSyllables) {
    struct Case {
        int code;
        const char* syllable;
    };
    const Case cases[] = {
        {1601, "A"},    {1602, "A"},   {1603, "AI"},  {5589, "ZUO"}, {5601, "CHU"},  {8794, "ZHA"},
        {2101, "DAI"},  {1801, "BING"}, {1738, "BI"}, {2288, "ER"},  {2301, "ER"},   {2433, "GA"},
        {4808, "XIE"},  {3593, "MIU"}, {3444, "LU"},  {3411, "LU"},  {3714, "NU"},   {3451, "LUE"},
        {3716, "NUE"},  {1833, "CA"},  {2053, "COU"}, {5507, "ZHUAI"}, {5603, "WU"}, {5604, "GAI"},
        {5605, "NIAN"}, {5606, "SA"},  {6328, "M"},   {6437, "N"},   {8793, "HAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(pinyinOf(c.code), c.syllable) << c.code;
}

// The codes lie below, between and beyond the two tables, or in cells without a reading. The
// output starts as "LI" because an untouched empty string would look the same as a cleared one.
TEST(CStrFunLibPinyin, CodesWithoutReadingLeaveTheOutputUnchanged) {
    for (int code : {5590, 5600, 8795, 0, -1, 101, 5602, 5613, 5615, 5628, 5673, 6763, 1600, 1000000}) {
        EXPECT_EQ(pinyinOf(code, "LI"), "LI") << code;
    }
}

TEST(CStrFunLibPinyin, LevelOneRunsAreContiguousAndAlphabetical) {
    using namespace pinyin_tables;
    std::set<std::string> syllables;
    int singles = 0;
    for (int i = 0; i < kLevel1RunCount; ++i) {
        const PinyinRun& run = kLevel1Runs[i];
        ASSERT_LE(run.first, run.last);
        if (i == 0) {
            EXPECT_EQ(run.first, 1601);
        } else {
            const PinyinRun& before = kLevel1Runs[i - 1];
            EXPECT_LT(std::string(before.syllable), std::string(run.syllable));
            // The next run begins at the character after the previous run's
            // last one: the next code, or the first cell of the next row.
            const int expected = before.last % 100 == 94 ? before.last + 7 : before.last + 1;
            // For example, a run ending at 1694 is followed by one starting at 1694 + 7 = 1701,
            // since cells run from 1 to 94.
            EXPECT_EQ(run.first, expected) << run.syllable;
        }
        syllables.insert(run.syllable);
        if (run.first == run.last) ++singles;
    }
    EXPECT_EQ(kLevel1Runs[kLevel1RunCount - 1].last, 5589);
    // The syllables rise strictly from run to run, so none repeats and this is also the number of
    // runs.
    EXPECT_EQ(syllables.size(), 395u);
    EXPECT_EQ(singles, 28);
}

TEST(CStrFunLibPinyin, LevelTwoReadingsAreUpperCaseAsciiAndEmptyForNonCharacters) {
    using namespace pinyin_tables;
    int filled = 0;
    for (int i = 0; i < kLevel2SlotCount; ++i) {
        const int cell = (kLevel2FirstCode + i) % 100;
        const char* syllable = kLevel2Slots[i];
        // Cells 0 and 95 to 99 exist in the array only because it is indexed by plain code
        // difference; they must stay null.
        if (cell == 0 || cell > 94) {
            EXPECT_EQ(syllable, nullptr) << kLevel2FirstCode + i;
            continue;
        }
        // A null in a real cell is allowed and means a character without a reading.
        if (syllable == nullptr) continue;
        ++filled;
        for (const char* p = syllable; *p; ++p) EXPECT_TRUE(*p >= 'A' && *p <= 'Z') << syllable;
    }
    // Keeps the loop from passing on a table that is nearly empty.
    EXPECT_GT(filled, 2800);
}

}  // namespace
