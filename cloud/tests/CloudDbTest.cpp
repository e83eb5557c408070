/*
 * Checks the CloudDb helpers without a server: the conversions between seconds, SQL time literals
 * and OLE dates, the match of a name in a field list, and the calls that build and send SQL. The
 * SQL tests run on RecordingFixture, whose executor notes each call in sent and answers from
 * queues. A test therefore queues its answers first, then calls CloudDb, then compares the
 * recorded texts, keys and paths.
 */
#include "CloudDbTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

namespace {

using linkrelay::OleDateTime;

// February 2023 has 28 days, so these parts name no real day; RowTimes expects such a date to read
// as 0 seconds.
OleDateTime invalidDate() {
    return OleDateTime::fromParts(2023, 2, 30, 0, 0, 0);
}

TEST(CloudDb, TimeLiterals) {
    // 1462325400 is 01:30 UTC, so 09:30 holds only while local time runs eight hours ahead of UTC.
    // The test relies on that zone being in force before it starts.
    EXPECT_EQ(CloudDb::SecondsToSqlTime(1462325400), "'2016-05-04 09:30:00'");
    EXPECT_EQ(CloudDb::SecondsToSqlTime(1), "'1970-01-01 08:00:01'");
    // Zero means no time and becomes an unquoted null, while -5 becomes a call that lets the
    // server fill in its own clock.
    EXPECT_EQ(CloudDb::SecondsToSqlTime(0), "null");
    EXPECT_EQ(CloudDb::SecondsToSqlTime(-5), "getdate()");
    // The same seconds now print eight hours earlier, which shows that the literal follows the TZ
    // in force at the time of the call.
    ScopedTimeZone utc("UTC");
    EXPECT_EQ(CloudDb::SecondsToSqlTime(1462325400), "'2016-05-04 01:30:00'");
}

TEST(CloudDb, RowTimes) {
    struct Case {
        const char* what;
        OleDateTime value;
        int32_t seconds;
    };
    // Whatever has no positive 32-bit count of seconds reads as 0: dates before 1970, the zero
    // date and the hour or so after it (0.05 of a day is 01:12), and 2040, which lies past
    // 2147483647.
    const Case cases[] = {
        {"not valid", invalidDate(), 0},
        {"the zero date", OleDateTime(), 0},
        {"day 0.05", OleDateTime(0.05), 0},
        {"1899-12-31", OleDateTime::fromParts(1899, 12, 31, 12, 0, 0), 0},
        {"1969-12-31", OleDateTime::fromParts(1969, 12, 31, 12, 0, 0), 0},
        {"2016-05-04 09:30:00", OleDateTime::fromParts(2016, 5, 4, 9, 30, 0), 1462325400},
        {"after 2038", OleDateTime::fromParts(2040, 1, 1, 0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudDb::DbTimeToSeconds(c.value), c.seconds) << c.what;
    }
    // In both zones a literal comes back as the seconds it was made of.
    for (const char* zone : {"Asia/Shanghai", "UTC"}) {
        ScopedTimeZone pinned(zone);
        // 1 and 2147483647 are the ends of the positive 32-bit range, and 951782400 is midnight
        // UTC on a leap day, 29 February 2000.
        for (int32_t seconds : {1, 951782400, 1462325400, 2147483647}) {
            EXPECT_EQ(CloudDb::DbTimeToSeconds(OleDateTime::fromTimeT(seconds)), seconds) << zone << " " << seconds;
        }
    }
}

TEST(CloudDb, FieldListTest) {
    struct Case {
        const char* list;
        int32_t found;
    };
    // Entries match whole and without regard to case, so Notes2 is no match for Notes. A blank
    // after a comma belongs to the entry and spoils the match, stray commas at either end do no
    // harm, and an empty list matches.
    const Case cases[] = {
        {"", 1},           {",Notes", 1},       {"Notes,", 1},          {"ProjectName,notes", 1},
        {"Notes2", 0},     {"ProjectName, Notes", 0}, {",ProjectName,NOTES,", 1}, {"ItemID", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloudDb::IsFieldInList("Notes", c.list), c.found) << c.list;
    }
}

using CloudDbFrame = RecordingFixture;

TEST_F(CloudDbFrame, EveryCallGoesToTheServerUnderTheConnectionKey) {
    EXPECT_EQ(g_szCloudDbName, "Stratahub");
    RkSn_ProjectRec project;
    int32_t count = 0;
    CloudDb::LoadRkSn_ProjectByCnd("1=1", &count);
    CloudDb::InsertOneRkSn_Project(&project);
    EXPECT_EQ(CloudDb::DownloadFileFromDB("select Data from F", "/tmp/a"), 1);
    // Neither the insert nor the download found a code queued, so this 2 goes to the upload, where
    // CloudDb turns the nonzero code into 0.
    m_executor->QueueResult(2);
    EXPECT_EQ(CloudDb::UpdateFileToDB("select Data from F", "Data", "/tmp/b"), 0);
    ASSERT_EQ(m_executor->sent.size(), 4u);
    for (const SentSql& call : m_executor->sent) {
        EXPECT_EQ(call.key, "Stratahub") << call.sql;
        // The recorder itself notes 0 for statements and file calls, so this check has weight for
        // the select alone.
        EXPECT_EQ(call.useCache, 0) << "no select is answered from the offline cache";
    }
    EXPECT_EQ(m_executor->sent[2].localPath, "/tmp/a");
    EXPECT_EQ(m_executor->sent[3].column, "Data");
    m_executor->sent.clear();

    EXPECT_EQ(CloudDb::SetDbName("Other"), 1);
    CloudDb::DelRkSn_ProjectByCnd("1=0");
    // Put back before the assertion below, which leaves the test when it fails; later tests would
    // otherwise run under the key Other.
    CloudDb::SetDbName("Stratahub");
    ASSERT_EQ(m_executor->sent.size(), 1u);
    EXPECT_EQ(m_executor->sent[0].key, "Other");
}

TEST_F(CloudDbFrame, NextNumberOfAColumn) {
    m_executor->QueueSelect(AnswerIntegers({41}));
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 42);
    // Over an empty table the maximum is null and reads as 0.
    m_executor->QueueSelect([](CBqsDbRes& result) {
        result.AddField("Value", 4, 4, 3);
        result.AppendInt(0, 0);
        return 0;
    });
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 1);
    // No number is 0, which no id takes: a failed select, a result without a
    // column, and a column whose largest value has no number after it.
    m_executor->QueueSelect(AnswerFailure());
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 0);
    // Nothing is queued for this call, so the select succeeds but brings no column to read a
    // maximum from.
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 0) << "a result without a column";
    // One more than 2147483647 does not fit in 32 bits, so the answer is 0 instead of a wrapped
    // negative id; 2147483646 still has a successor.
    m_executor->QueueSelect(AnswerIntegers({2147483647}));
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 0);
    m_executor->QueueSelect(AnswerIntegers({2147483646}));
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId"), 2147483647);
    // Six calls got as far as the server. TakeTexts also empties the record, which the final check
    // for refused names depends on.
    EXPECT_EQ(m_executor->TakeTexts(), std::vector<std::string>(6, "select Max(TimeId) from RkSn_Monitor_Time"));
    // Names that are not plain SQL names are never sent.
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time; drop table RkSn_Project", "TimeId"), 0);
    EXPECT_EQ(CloudDb::GetOneMaxID("RkSn_Monitor_Time", "TimeId) from RkSn_Project --"), 0);
    EXPECT_TRUE(m_executor->sent.empty());
}

TEST_F(CloudDbFrame, OneIntegerFromASelect) {
    m_executor->QueueSelect(AnswerFailure());
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model", 1), 0);
    m_executor->QueueSelect(AnswerIntegers({17}));
    // With a second argument of 0 the call reports mere success, 1, and not the 17 it read; with 1
    // it returns the value, and then 0 can also mean failure.
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model", 0), 1);
    m_executor->QueueSelect(AnswerIntegers({17}));
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model", 1), 17);
    EXPECT_EQ(CloudDb::SelectOneInt("select count(*) from RkSn_Model", 1), 0) << "a result without a column";
    EXPECT_EQ(m_executor->sent.size(), 4u);
}

TEST_F(CloudDbFrame, RealsKeepTheirPointUnderACommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        GTEST_SKIP() << "no comma-decimal locale installed";
    }
    RkSn_ModelRec model;
    std::strcpy(model.ItemID, "M");
    model.SortXH = 2.5;
    CloudDb::InsertOneRkSn_Model(&model);
    CloudDb::UpdateOneRkSn_Model(&model, "SortXH");
    // Restored before any assertion can leave the test, so the German locale does not reach later
    // tests.
    std::setlocale(LC_ALL, saved.c_str());
    const std::vector<std::string> texts = m_executor->TakeTexts();
    ASSERT_EQ(texts.size(), 2u);
    // A decimal comma would turn 2.5 into 2,500000, which SQL reads as two values.
    EXPECT_NE(texts[0].find(",2.500000,"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "update RkSn_Model set SortXH=2.500000 where ItemID='M'");
}

}  // namespace
