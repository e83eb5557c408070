/*
 * Checks the helpers around the local database: conversion between seconds and date texts, field
 * lists, batch texts, the next free number of a column and the key under which statements run. The
 * time, list and batch tests need no database and compare plain results. Their expected local
 * times rest on the time zone at UTC+8 that the fixture's source sets for the whole program. The
 * database tests also read the statements and keys recorded by the fixture's observer, which shows
 * what was sent and where.
 */
#include "LocalDbFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

TEST(LocalDbTime, FormatsSecondsAsLocalTimeLiterals) {
    // Second 0 is 08:00 at UTC+8. The last value is the largest int32_t, 03:14:07 UTC and so
    // 11:14:07 here.
    EXPECT_EQ(LocalDb::FormatSqlTime(0), "'1970-01-01 08:00:00'");
    EXPECT_EQ(LocalDb::FormatSqlTime(1700000000), "'2023-11-15 06:13:20'");
    EXPECT_EQ(LocalDb::FormatSqlTime(2147483647), "'2038-01-19 11:14:07'");

    // A negative time stands for now.
    const std::time_t before = std::time(nullptr);
    const std::string now = LocalDb::FormatSqlTime(-1);
    const std::time_t after = std::time(nullptr);
    // Cuts off the quotes of the SQL literal, which fromText does not expect.
    OleDateTime parsed = OleDateTime::fromText(now.substr(1, now.size() - 2));
    ASSERT_EQ(parsed.m_status, OleDateTime::valid) << now;
    const int32_t seconds = LocalDb::GetRowTime(parsed);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

// 0 stands for "no time", so it covers a status other than valid, dates before 1970 and dates too
// late for int32_t. The epoch itself, 08:00 local time, also gives 0 and cannot be told apart from
// these.
TEST(LocalDbTime, RowTimesBeforeTheEpochOrNotValidGiveZero) {
    struct Case {
        const char* what;
        OleDateTime value;
        int32_t seconds;
    };
    OleDateTime invalid;
    invalid.m_status = OleDateTime::invalid;
    OleDateTime null;
    null.m_status = OleDateTime::null;
    OleDateTime tiny;
    tiny.m_dt = 0.05;
    const Case cases[] = {
        {"invalid", invalid, 0},
        {"null", null, 0},
        {"day 0.05", tiny, 0},
        {"1899-12-31", OleDateTime::fromFields(1899, 12, 31, 0, 0, 0), 0},
        {"1969-12-31", OleDateTime::fromFields(1969, 12, 31, 12, 0, 0), 0},
        {"an hour before the epoch in local time", OleDateTime::fromFields(1970, 1, 1, 7, 0, 0), 0},
        {"the epoch in local time", OleDateTime::fromFields(1970, 1, 1, 8, 0, 0), 0},
        {"one second after", OleDateTime::fromFields(1970, 1, 1, 8, 0, 1), 1},
        {"2023-11-15 06:13:20", OleDateTime::fromFields(2023, 11, 15, 6, 13, 20), 1700000000},
        {"after 2038", OleDateTime::fromFields(2040, 1, 1, 0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalDb::GetRowTime(c.value), c.seconds) << c.what;
    }
    // Later date-times come back as the seconds that the literal was made of.
    for (int32_t seconds : {1, 86399, 951782400, 1234567890, 2000000000}) {
        const std::string literal = LocalDb::FormatSqlTime(seconds);
        EXPECT_EQ(LocalDb::GetRowTime(OleDateTime::fromText(literal.substr(1, literal.size() - 2))), seconds)
            << literal;
    }
}

TEST(LocalDbTime, DateTimeTexts) {
    EXPECT_EQ(OleDateTime::fromText("").m_status, OleDateTime::null);
    EXPECT_EQ(OleDateTime::fromText("2023-02-30 00:00:00").m_status, OleDateTime::invalid);
    EXPECT_EQ(OleDateTime::fromText("2023-11-15 25:00:00").m_status, OleDateTime::invalid);
    EXPECT_EQ(OleDateTime::fromText("2023/11/15").m_status, OleDateTime::invalid);
    EXPECT_EQ(OleDateTime::fromText("2023-11-15 06:13:20x").m_status, OleDateTime::invalid);
    // Day 0 is 30 December 1899, so noon on 1 January 1900 is 2 whole days and a half, 2.5. The
    // time, its seconds and a fraction are optional, and the fraction is dropped.
    EXPECT_DOUBLE_EQ(OleDateTime::fromText("1899-12-30").m_dt, 0.0);
    EXPECT_DOUBLE_EQ(OleDateTime::fromText("1900-01-01 12:00").m_dt, 2.5);
    EXPECT_DOUBLE_EQ(OleDateTime::fromText("2023-11-15T06:13:20.250").m_dt,
                     OleDateTime::fromFields(2023, 11, 15, 6, 13, 20).m_dt);
}

TEST(LocalDbTime, DaylightSavingIsDecidedByTheSystem) {
    const char* previous = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Europe/Berlin", 1);
    // The C library may keep using the old zone until tzset is called, so each change of TZ is
    // followed by it.
    tzset();
    // 2023-07-01 12:00:00 in summer time is 10:00:00 UTC; in winter 11:00:00 UTC.
    const int32_t summer = LocalDb::GetRowTime(OleDateTime::fromFields(2023, 7, 1, 12, 0, 0));
    const int32_t winter = LocalDb::GetRowTime(OleDateTime::fromFields(2023, 1, 1, 12, 0, 0));
    // The literal has to be made while the Berlin zone is still set; the comparisons can wait
    // until the old zone is back.
    const std::string summerLiteral = LocalDb::FormatSqlTime(summer);
    setenv("TZ", saved.c_str(), 1);
    tzset();
    EXPECT_EQ(summer, 1688205600);
    EXPECT_EQ(winter, 1672570800);
    EXPECT_EQ(summerLiteral, "'2023-07-01 12:00:00'");
}

TEST(LocalDbFieldList, SelectsWholeNamesWithoutRegardToCase) {
    struct Case {
        const char* column;
        const char* list;
        int32_t selected;
    };
    // An empty list selects every column, and stray commas at the ends do no harm. Names are
    // compared whole and blanks are not trimmed: " ModelName" after a comma does not match, nor
    // does the prefix "Model".
    const Case cases[] = {
        {"ModelName", "", 1},
        {"ModelName", "ModelID,ModelName", 1},
        {"ModelName", "MODELID,modelname", 1},
        {"ModelName", ",ModelID,ModelName,", 1},
        {"ModelName", "ModelName", 1},
        {"ModelName", "ModelID, ModelName", 0},
        {"Model", "ModelName", 0},
        {"MON_BH", "MON_BH", 1},
        {"MON_BlockName", "MON_BH", 0},
        {"MON_BH", "mon_bh", 1},
        {"Notes", "ModelID", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalDb::IsFieldInList(c.column, c.list), c.selected) << c.column << " in " << c.list;
    }
    // Lowering leaves the second byte of a Chinese character alone: 0x5A ("Z")
    // is a trail byte here and must not match "z".
    EXPECT_EQ(LocalDb::IsFieldInList("\x81\x7A", "\x81\x5A"), 0);
    EXPECT_EQ(LocalDb::IsFieldInList("\x81\x5A", "\x81\x5A"), 1);
}

TEST(LocalDbBatch, BuildsOneTransactionText) {
    CSqlBatch empty;
    // Both blanks stay when the batch is empty, one after the opening and one before COMMIT.
    EXPECT_EQ(empty.GetBatchSql(""), " BEGIN TRANSACTION;  COMMIT; ");
    CSqlBatch batch;
    batch.AddSql("a");
    batch.AddSql("b");
    // A semicolon follows each added statement, and the closing select comes after COMMIT, outside
    // the transaction. An empty select adds nothing, not even a semicolon.
    EXPECT_EQ(batch.GetBatchSql("Select 1 as ID"), " BEGIN TRANSACTION; a;b; COMMIT; Select 1 as ID; ");
    EXPECT_EQ(batch.GetBatchSql(""), " BEGIN TRANSACTION; a;b; COMMIT; ");  // the body stays
}

using LocalDbAccess = LocalDbFixture;

TEST_F(LocalDbAccess, NextNumberOfAColumn) {
    // The result is the maximum plus one: a null maximum gives 1, and 41 beside 7 gives 42.
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 1);  // empty table: null maximum
    rawExec("INSERT INTO RkSn_Monitor_Time (ItemID, TimeId) VALUES ('a', 41), ('b', 7)");
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 42);
    EXPECT_EQ(takeStatements(), std::vector<std::string>({"select Max(TimeId) from RkSn_Monitor_Time",
                                                          "select Max(TimeId) from RkSn_Monitor_Time"}));
    // No number is 0, which no id takes, so a caller cannot insert a
    // colliding row: a failed query, and a column with no number left.
    EXPECT_EQ(LocalDb::GetOneMaxID("NoSuchTable", "TimeId"), 0);
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time", "NoSuchColumn"), 0);
    // One more than 2147483647 does not fit into int32_t, so the answer is 0 and not a negative
    // number.
    rawExec("INSERT INTO RkSn_Monitor_Time (ItemID, TimeId) VALUES ('c', 2147483647)");
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 0);
    // Empties the record, so that the check below sees only what the two refused names would have
    // sent.
    takeStatements();
    // Names that are not plain SQL names never reach the database.
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time; drop table RkSn_Project", "TimeId"), 0);
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId) from RkSn_Project --"), 0);
    EXPECT_TRUE(takeStatements().empty());
    g_localData.CloseDB(m_dbPath.string());
    EXPECT_EQ(LocalDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 0);
}

TEST_F(LocalDbAccess, EveryStatementRunsUnderTheKeyOfTheOpenedPath) {
    // A path longer than a fixed key buffer of the system's path length would
    // hold (the database engine itself takes paths of up to 512 bytes).
    std::filesystem::path deep = m_folder;
    // Eight names of 48 characters with their separators add 392 characters, which passes the 300
    // checked below and, with a temporary folder of usual length, stays within the engine's limit.
    for (int i = 0; i < 8; ++i) {
        deep /= std::string(48, static_cast<char>('a' + i));
    }
    std::filesystem::create_directories(deep);
    const std::filesystem::path longPath = deep / "main.db";
    ASSERT_GT(longPath.string().size(), 300u);
    // The copy has the same tables but is a separate file, so a statement sent to the wrong
    // database would show up in the counts.
    std::filesystem::copy_file(m_dbPath, longPath);
    ASSERT_EQ(g_localData.OpenDB(longPath.string()), LocalDB::eOk);
    // Opening does not choose the database for the LocalDb helpers; this call sets the key they
    // use.
    EXPECT_EQ(LocalDb::SetDbName(longPath.string()), 1);
    EXPECT_EQ(g_szLocalDbName, longPath.string());

    RkSn_ProjectRec project;
    std::strcpy(project.ItemID, "P1");
    EXPECT_EQ(LocalDb::InsertOneRkSn_Project(&project), 1);
    int32_t count = 0;
    // The records come back as an array that the caller must free; only the count matters here.
    delete[] LocalDb::LoadRkSn_ProjectByCnd("1=1", &count);
    EXPECT_EQ(count, 1);
    // One insert and one load make two statements, both recorded with the long path in full.
    EXPECT_EQ(m_keys, std::vector<std::string>(2, longPath.string()));
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "0");  // the other database is untouched

    // Closing keeps the key; a failed open does not change it either.
    g_localData.CloseDB(longPath.string());
    // The key still names the closed database, so the next statement fails with 0 and does not
    // fall back to the fixture's database, which is still open.
    EXPECT_EQ(g_szLocalDbName, longPath.string());
    EXPECT_EQ(LocalDb::ExecuteSQL("delete from RkSn_Project where 1=1"), 0);
    EXPECT_NE(g_localData.OpenDB((m_folder / "missing.db").string()), LocalDB::eOk);
    EXPECT_EQ(g_szLocalDbName, longPath.string());
}

}  // namespace
