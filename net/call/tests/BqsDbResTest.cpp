/*
 * Checks the in-memory result set column by column, then the number-to-text helpers and the
 * date-time type its cells rely on. Tests declare fields first, append values by field index, and
 * read them back by row and field through the text, integer, double and time getters. A value goes
 * to one column at a time, so a record is complete once its columns have each received a value.
 * Bad indexes, unknown names and unsuitable classes are expected to give neutral results, not
 * errors.
 */
#include "net/call/BqsDbRes.h"
#include "net/call/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>

using linkrelay::OleDateTime;

namespace {

// A set with an integer, a double, a date-time and a text field.
struct SampleSet {
    // Left at its first record until a test moves it; the operator[] reads depend on that
    // position.
    CBqsDbRes res;
    // Indexes returned by AddField. They follow the order of the calls, so the tests also use the
    // plain numbers 0 to 3.
    int intField, doubleField, timeField, textField;

    SampleSet() {
        intField = res.AddField("id", 4, 0, 3);
        doubleField = res.AddField("price", 8, 0, 5);
        timeField = res.AddField("created", 16, 0, 135);
        textField = res.AddField("Name", 50, 0, 200);
    }
    // Appends one value to each of the four columns, which keeps them equally long. Skipping one
    // would leave later values of that column a row too high.
    void add(int32_t id, double price, OleDateTime created, const std::string& name) {
        res.AppendInt(intField, id);
        res.AppendDouble(doubleField, price);
        res.AppendTime(timeField, created);
        res.AppendText(textField, name);
    }
};

// Sets the time zone for one test and restores it afterwards.
class ScopedTimeZone {
public:
    // Copies the old value before setenv, because the pointer from getenv may not outlive a change
    // to the environment. The zone applies to the whole process, and tzset makes the C library
    // take it up at once.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) { m_old = old; m_had = true; }
        setenv("TZ", zone, 1);
        tzset();
    }
    // Runs even when an ASSERT leaves the test early, so later tests see the zone they started
    // with.
    ~ScopedTimeZone() {
        if (m_had) setenv("TZ", m_old.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    // Tells an unset TZ from one set to an empty text; the first must be removed again, not set to
    // "".
    bool m_had = false;
};

}  // namespace

TEST(BqsDbRes, EmptySetGivesNeutralValuesEverywhere) {
    CBqsDbRes res;
    EXPECT_EQ(res.GetFieldCount(), 0);
    EXPECT_EQ(res.GetRecordCount(), 0);
    EXPECT_EQ(res.MoveFirst(), 0);
    EXPECT_EQ(res.MoveNext(), 0);
    EXPECT_EQ(res["id"], "");
    EXPECT_EQ(res[0], "");
    EXPECT_EQ(res.GetFiledName(0), "");
    EXPECT_EQ(res.GetFiledLength(-1), 0);
    EXPECT_EQ(res.GetFieldNameId("id"), -1);
    // With no fields there is no column to hold a default, so the count stays 0.
    res.AddOneRow();
    EXPECT_EQ(res.GetRecordCount(), 0);

    // A set with fields but no record: reading by name or summing is harmless.
    SampleSet sample;
    EXPECT_EQ(sample.res["id"], "");
    sample.res.AddSumInfo({"id", "price"});
    EXPECT_EQ(sample.res.GetRecordCount(), 0);
}

// With records 0 to 2, two MoveNext calls reach index 2. The third returns 0 and leaves the
// position there, so a loop that ends on 0 still has a readable current record.
TEST(BqsDbRes, NavigatesRecordsAndStopsAtTheLast) {
    SampleSet sample;
    for (int i = 0; i < 3; ++i) sample.add(i + 1, 0.5, OleDateTime(), "n");
    CBqsDbRes& res = sample.res;
    EXPECT_EQ(res.GetFieldCount(), 4);
    EXPECT_EQ(res.GetRecordCount(), 3);
    EXPECT_EQ(res.MoveFirst(), 1);
    EXPECT_EQ(res.MoveNext(), 1);
    EXPECT_EQ(res.MoveNext(), 1);
    EXPECT_EQ(res.MoveNext(), 0);
    EXPECT_EQ(res.m_nCurRecord, 2);
    EXPECT_EQ(res["id"], "3");
    EXPECT_EQ(res.MoveFirst(), 1);
    EXPECT_EQ(res[0], "1");
}

TEST(BqsDbRes, FindsFieldsByTrimmedNameWithoutRegardToCase) {
    SampleSet sample;
    sample.add(7, 1.0, OleDateTime(), "alpha");
    CBqsDbRes& res = sample.res;
    EXPECT_EQ(res["  NAME \t"], "alpha");
    EXPECT_EQ(res["name"], "alpha");
    // The whole name has to match; a leading part of it finds nothing.
    EXPECT_EQ(res["nam"], "");
    EXPECT_EQ(res.GetFieldNameId("PRICE"), 1);
    EXPECT_EQ(res.GetFieldNameId(" price"), -1);  // only operator[] trims
    EXPECT_EQ(res._str(0, "ID"), "7");
    EXPECT_EQ(res.GetFiledName(3), "Name");
}

// The two records are picked so that each getter meets both signs, a set and a zero date-time, and
// text with and without leading digits.
TEST(BqsDbRes, ConvertsValuesByClass) {
    SampleSet sample;
    const OleDateTime date = OleDateTime::fromParts(2015, 3, 7, 8, 9, 10);
    sample.add(-5, 12.5, date, "12ab");
    sample.add(0, -2.5, OleDateTime(), "abc");
    CBqsDbRes& res = sample.res;

    EXPECT_EQ(res._str(0, 0), "-5");
    EXPECT_EQ(res._str(0, 1), "12.500000");
    EXPECT_EQ(res._str(0, 2), "2015-03-07 08:09:10");
    // Only the result set turns a zero date-time into an empty text; calling formatted() on the
    // same value gives "1899-12-30 00:00:00".
    EXPECT_EQ(res._str(1, 2), "");  // the zero date-time
    EXPECT_EQ(res._str(0, 3), "12ab");
    EXPECT_EQ(res._str(-1, 0), "");
    // Valid fields are 0 to 3 and valid rows 0 and 1, so field 4 and row 2 are the first ones past
    // the end.
    EXPECT_EQ(res._str(0, 4), "");
    EXPECT_EQ(res._str(2, 0), "");

    EXPECT_EQ(res._int(0, 0), -5);
    EXPECT_EQ(res._int(0, 1), 13);  // doubles round up
    EXPECT_EQ(res._int(1, 1), -2);
    EXPECT_EQ(res._int(0, 2), 0);
    // Text converts by its leading digits: "12ab" gives 12, and "abc", which has none, gives 0.
    EXPECT_EQ(res._int(0, 3), 12);
    EXPECT_EQ(res._int(1, 3), 0);
    EXPECT_EQ(res._int(5, 0), 0);

    EXPECT_DOUBLE_EQ(res._dabl(0, "id"), -5.0);
    EXPECT_DOUBLE_EQ(res._dabl(0, "price"), 12.5);
    EXPECT_DOUBLE_EQ(res._dabl(0, "created"), 0.0);
    // Unlike _int, _dabl does not parse text: the same "12ab" gives 0 here.
    EXPECT_DOUBLE_EQ(res._dabl(0, "name"), 0.0);
    EXPECT_DOUBLE_EQ(res._dabl(0, "missing"), 0.0);

    EXPECT_EQ(res._time(0, "created"), date);
    EXPECT_TRUE(res._time(0, "name").isZero());
    EXPECT_TRUE(res._time(9, "created").isZero());
}

// Rounding goes towards positive infinity, so 2.1 becomes 3 but -2.5 becomes -2. A value outside
// the 32-bit range gives INT32_MIN whatever its sign, so 1e12 does not come out as a large
// positive number.
TEST(BqsDbRes, RoundsDoublesUpToIntegers) {
    const struct { double value; int32_t expected; } cases[] = {
        {2.1, 3}, {-2.5, -2}, {-0.5, 0}, {7.0, 7}, {1e12, INT32_MIN}, {-1e12, INT32_MIN},
    };
    for (const auto& c : cases) {
        CBqsDbRes res;
        res.AddField("v", 0, 0, 5);
        res.AppendDouble(0, c.value);
        EXPECT_EQ(res._int(0, 0), c.expected) << c.value;
    }
}

TEST(BqsDbRes, MapsIntegerAndTextFieldsToTexts) {
    SampleSet sample;
    sample.add(1, 0, OleDateTime(), "a");
    sample.add(2, 0, OleDateTime(), "b");
    CBqsDbRes& res = sample.res;

    // Mapping turns the integer column into a text column, hence the new type 202. A value without
    // an entry, here 2, becomes empty instead of keeping its digits, and the field length follows
    // the new text: 3 for "one".
    res.ReplaceIntByFieldName("ID", {{1, "one"}});
    EXPECT_EQ(res.GetFieldType(0), 202);
    EXPECT_EQ(res._str(0, 0), "one");
    EXPECT_EQ(res._str(1, 0), "");
    EXPECT_EQ(res.GetFiledLength(0), 3);

    res.ReplaceStrByFieldName("name", {{"a", "first"}});
    EXPECT_EQ(res._str(0, 3), "first");
    EXPECT_EQ(res._str(1, 3), "");
    EXPECT_EQ(res.GetFiledLength(3), 5);

    // Fields of another class and unknown names are left alone.
    res.ReplaceStrByFieldName("price", {{"0.000000", "x"}});
    res.ReplaceIntByFieldName("missing", {{1, "x"}});
    EXPECT_EQ(res._str(0, 1), "0.000000");
}

TEST(BqsDbRes, AddsARowOfDefaultsAndColumnSums) {
    // In POSIX notation the minus sign means ahead of UTC, so this zone is eight hours ahead and
    // the epoch reads as 08:00. Without a fixed zone the expected text would depend on the
    // machine.
    ScopedTimeZone zone("CST-8");
    SampleSet sample;
    sample.add(1, 0.25, OleDateTime(), "x");
    sample.add(2, 0.5, OleDateTime(), "y");
    sample.add(3, 1.0, OleDateTime(), "z");
    CBqsDbRes& res = sample.res;

    res.AddOneRow();
    ASSERT_EQ(res.GetRecordCount(), 4);
    EXPECT_EQ(res._int(3, 0), 0);
    EXPECT_EQ(res._str(3, 2), "1970-01-01 08:00:00");  // the epoch in local time
    EXPECT_EQ(res._str(3, 3), "");

    // Sums go into the last record, which is why AddOneRow comes first: 1+2+3 gives 6 and
    // 0.25+0.5+1.0 gives 1.75. The text field and the unknown name are passed over.
    res.AddSumInfo({"id", "PRICE", "name", "unknown"});
    EXPECT_EQ(res._int(3, 0), 6);
    EXPECT_DOUBLE_EQ(res._dabl(3, 1), 1.75);
    EXPECT_EQ(res._str(3, 3), "");

    // With one record the sum of "all records but the last" is 0.
    CBqsDbRes single;
    single.AddField("n", 0, 0, 2);
    single.AppendInt(0, 9);
    // The 9 is overwritten, since the last record always counts as the place for the sum.
    single.AddSumInfo({"n"});
    EXPECT_EQ(single._int(0, 0), 0);
}

TEST(BqsDbRes, DeletesAColumnAndShiftsTheRest) {
    CBqsDbRes res;
    res.AddField("a", 0, 1, 3);
    res.AddField("b", 0, 2, 200);
    res.AppendInt(0, 1);
    res.AppendText(1, "x");
    res.AppendText(1, "y");  // a second column may be longer than the first
    res.DelOneColumn("nothing");
    EXPECT_EQ(res.GetFieldCount(), 2);
    res.DelOneColumn("A");
    EXPECT_EQ(res.GetFieldCount(), 1);
    EXPECT_EQ(res.GetFiledName(0), "b");
    // The length 2 is the one "b" was added with, so a column's description moves along with its
    // values.
    EXPECT_EQ(res.GetFiledLength(0), 2);
    EXPECT_EQ(res.GetRecordCount(), 2);
    EXPECT_EQ(res._str(1, 0), "y");
}

TEST(BqsDbRes, RefusesValuesOfTheWrongClass) {
    CBqsDbRes res;
    res.AddField("a", 0, 0, 11);
    EXPECT_FALSE(res.AppendText(0, "x"));
    EXPECT_FALSE(res.AppendInt(1, 1));
    EXPECT_TRUE(res.AppendInt(0, 1));
    // A field added after records exist gets defaults for them.
    res.AddField("b", 0, 0, 7);
    // Still one record, so the refused appends above stored nothing. The default filled in for an
    // existing record is the zero date-time, whereas AddOneRow writes the epoch.
    EXPECT_EQ(res.GetRecordCount(), 1);
    EXPECT_TRUE(res._time(0, 1).isZero());
}

TEST(NumberText, WritesDecimalAndGeneralForms) {
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(LongToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(ULongToStr(4294967295u), "4294967295");
    // The second argument limits significant digits, not decimals, and trailing zeros are dropped.
    // Very small or large values switch to an exponent: 123456 with 3 digits becomes 1.23e+05.
    EXPECT_EQ(DblToStr(100.0, 20), "100");
    EXPECT_EQ(DblToStr(0.1, 20), "0.10000000000000000555");
    EXPECT_EQ(DblToStr(1e-5, 20), "1.0000000000000000818e-05");
    EXPECT_EQ(DblToStr(123456.0, 3), "1.23e+05");
    EXPECT_EQ(DblToStr(1.5f), "1.5");
    // The float form writes the exact binary value, all 27 significant digits of it.
    EXPECT_EQ(DblToStr(0.1f), "0.100000001490116119384765625");
}

TEST(OleDateTime, ConvertsCalendarPartsBothWays) {
    const OleDateTime date = OleDateTime::fromParts(2015, 3, 7, 8, 9, 10);
    EXPECT_EQ(date.status(), OleDateTime::valid);
    // Whole days count from 30 December 1899 and the fraction is the time: 08:09:10 is 29350 of
    // 86400 seconds, about 0.339699.
    EXPECT_NEAR(date.value(), 42070.339699074, 1e-8);
    EXPECT_EQ(date.formatted(), "2015-03-07 08:09:10");
    EXPECT_EQ(OleDateTime().formatted(), "1899-12-30 00:00:00");
    // Before 30 December 1899 the time of day still counts forward.
    const OleDateTime early = OleDateTime::fromParts(1899, 12, 29, 6, 0, 0);
    // Day -1 with a quarter day gives -1.25, not -0.75: the fraction's size is the time, whatever
    // the sign.
    EXPECT_DOUBLE_EQ(early.value(), -1.25);
    EXPECT_EQ(early.formatted(), "1899-12-29 06:00:00");
    EXPECT_EQ(OleDateTime::fromParts(2016, 2, 29, 0, 0, 0).formatted(), "2016-02-29 00:00:00");

    // Each row breaks one part: 29 February outside a leap year, month 13, hour 24, year 99, day 0
    // and minute 60. Such parts are refused, not carried over into the next unit.
    const int bad[][6] = {{2015, 2, 29, 0, 0, 0}, {2015, 13, 1, 0, 0, 0}, {2015, 1, 1, 24, 0, 0},
                          {99, 1, 1, 0, 0, 0},    {2015, 1, 0, 0, 0, 0},  {2015, 1, 1, 0, 60, 0}};
    for (const auto& p : bad) {
        const OleDateTime invalid = OleDateTime::fromParts(p[0], p[1], p[2], p[3], p[4], p[5]);
        EXPECT_EQ(invalid.status(), OleDateTime::invalid) << p[0] << "-" << p[1] << "-" << p[2];
        EXPECT_EQ(invalid.formatted(), "");
    }
}
