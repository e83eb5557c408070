/*
 * Drives the exported table functions in one process, with a real local database on one side and a
 * recording cloud layer on the other. Rows go in as wide records, are stored as GBK-limited text
 * and come back through a cache per table: a load by condition fills it and reads by index copy
 * rows out. The tests pin down what each call answers and which out-values it touches when it is
 * refused or finds nothing. The current database type is process-wide and decides which side
 * receives a statement, so the fixture sets it before each test.
 */
#include "CloudDbTestSupport.h"
#include "LocalDbFixture.h"
#include "WideRecordTestSupport.h"

#include "cloud/datasets/CloudTableSet.h"
#include "cloud/session/Session.h"
#include "cloud/tables/TableApi.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>

namespace {

// The exported table functions called in this process beside both layers;
// the database type is local unless a test says otherwise.
class TableInterface : public BothLayersFixture {
protected:
    // The type is set after the base fixture is up; type 1 is the one that routes to the local
    // database.
    void SetUp() override {
        BothLayersFixture::SetUp();
        _SetCurDbType(1);
    }
    // The row cache is global, so rows left in it would still be readable by index in the next
    // test.
    void TearDown() override {
        g_tableApiCache.FreeAll();
        BothLayersFixture::TearDown();
    }

    // Inserts models M0.. and projects P0.. through the exports.
    void insertModelsAndProjects(int models, int projects) {
        // Ids are a letter and one digit, M0, M1 and so on, which keeps them in text order for up
        // to ten rows. A model's Version equals its index, so a row read back can be recognised.
        std::vector<RkSn_ModelRecW> modelRows(static_cast<std::size_t>(models));
        for (int i = 0; i < models; ++i) {
            std::u16string id = u"M" + std::u16string(1, static_cast<char16_t>(u'0' + i));
            // Copies the terminator too: M0 is two characters and a zero, 6 bytes.
            std::memcpy(modelRows[i].ItemID, id.c_str(), (id.size() + 1) * 2);
            std::memcpy(modelRows[i].ModelID, id.c_str(), (id.size() + 1) * 2);
            modelRows[i].Version = i;
        }
        ASSERT_EQ(_InsertMultRkSn_Model(modelRows.data(), models), 1);
        std::vector<RkSn_ProjectRecW> projectRows(static_cast<std::size_t>(projects));
        for (int i = 0; i < projects; ++i) {
            // Only two characters are written; the text ends there because the vector creates its
            // records zeroed.
            projectRows[i].ItemID[0] = u'P';
            projectRows[i].ItemID[1] = static_cast<char16_t>(u'0' + i);
        }
        // An insert of no rows answers 0, which would fail the assertion, so a caller asking for
        // no projects skips it.
        if (projects > 0) {
            ASSERT_EQ(_InsertMultRkSn_Project(projectRows.data(), projects), 1);
        }
    }
};

TEST_F(TableInterface, PublishingRoadOnACopyOfTheTemplateDatabase) {
    const std::filesystem::path package = m_folder / "package" / "main.db";
    std::filesystem::create_directories(package.parent_path());
    std::filesystem::copy_file(platform::programFolder() / "Template" / "RkStratahub.db", package);
    const std::u16string path = platform::gbkToUtf16(package.string());

    ASSERT_EQ(_OpenLocalDB(path.c_str()), 1);
    // Clears the rows with an empty model id from the copied template, so that the later load by
    // the same condition finds exactly the 250 inserted here.
    EXPECT_EQ(_DelRkSn_Model_GouJianByCnd(u"ModelID = ''"), 1);
    const RkSnTable& table = rkSnTableOf<RkSn_Model_GouJianRec>();
    std::vector<RkSn_Model_GouJianRecW> parts(250);
    // The load has no order by, so rows are matched to what was sent by their id and not by
    // position.
    std::map<std::u16string, std::size_t> byItemId;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::vector<unsigned char> filled = filledWideRecord(table, static_cast<int>(i) + 1);
        std::memcpy(&parts[i], filled.data(), sizeof parts[i]);
        setWideText(table, &parts[i], "ModelID", u"");  // publishing leaves the model id empty
        byItemId[parts[i].ItemID] = i;
    }
    // The last record carries 65535, so a large transparency has to survive the round trip as
    // well.
    parts[249].GjTransparency = 65535;
    // Batches start at 0, 100 and 200 and hold 100, 100 and 50 records.
    for (std::size_t first : {0, 100, 200}) {
        EXPECT_EQ(_InsertMultRkSn_Model_GouJian(&parts[first], first == 200 ? 50 : 100), 1) << first;
    }

    int32_t count = -1;
    int32_t error = -1;
    ASSERT_EQ(_LoadRkSn_Model_GouJianByCnd(u"ModelID = ''", &count, nullptr, &error), 250);
    EXPECT_EQ(count, 250);
    EXPECT_EQ(error, 0);
    for (int32_t i = 0; i < count; ++i) {
        RkSn_Model_GouJianRecW row;
        ASSERT_EQ(_GetRkSn_Model_GouJianByIdx(i, &row), 1);
        // Checked before the lookup, because operator[] would add an unknown id with index 0 and
        // compare the row with the wrong record.
        ASSERT_EQ(byItemId.count(row.ItemID), 1u);
        const RkSn_Model_GouJianRecW& sent = parts[byItemId[row.ItemID]];
        // Compares whole records byte by byte, so numbers, texts and what follows each text's end
        // all have to agree.
        EXPECT_EQ(std::memcmp(&row, &sent, sizeof row), 0) << i;
    }
    EXPECT_EQ(_CloseLocalDB(path.c_str()), 1);
    EXPECT_EQ(_CloseLocalDB(path.c_str()), 0) << "closed already";
    EXPECT_TRUE(m_cloud->sent.empty());
}

// Loads of one table replace or empty that table's rows only. The projects loaded at the start are
// still readable after all the model loads below.
TEST_F(TableInterface, EachTableKeepsItsOwnCachedRows) {
    insertModelsAndProjects(3, 5);
    int32_t count = 0;
    ASSERT_EQ(_LoadRkSn_ModelByCnd(u"1=1 order by ModelID", &count, u"", nullptr), 3);
    ASSERT_EQ(_LoadRkSn_ProjectByCnd(u"1=1", &count, nullptr, nullptr), 5);
    EXPECT_EQ(count, 5);

    RkSn_ModelRecW model;
    ASSERT_EQ(_GetRkSn_ModelByIdx(2, &model), 1);
    EXPECT_EQ(std::u16string(model.ModelID), u"M2");
    ASSERT_EQ(_GetRkSn_ModelByIdx(0, &model), 1) << "rows can be read in any order, again";
    EXPECT_EQ(model.Version, 0);
    // A marker that no stored row has, as versions run from 0 to 2; it shows that a refused index
    // does not write to the record.
    model.Version = 77;
    for (int32_t index : {3, -1}) {
        EXPECT_EQ(_GetRkSn_ModelByIdx(index, &model), 0) << index;
        EXPECT_EQ(model.Version, 77) << "the record is left alone";
    }
    EXPECT_EQ(_GetRkSn_Model_SliceByIdx(0, nullptr), 0);

    // A load without rows, a refused one and one with an empty condition all
    // leave the table's cache empty; only the first two write the out-values.
    int32_t error = -1;
    // No match and a refused statement both answer 0; the error flag tells them apart, 0 here and
    // 1 for the unknown column below.
    EXPECT_EQ(_LoadRkSn_ModelByCnd(u"ModelID = 'none'", &count, nullptr, &error), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(_LoadRkSn_ModelByCnd(u"NoSuchColumn = 1", &count, nullptr, &error), 0);
    EXPECT_EQ(error, 1);
    ASSERT_EQ(_LoadRkSn_ModelByCnd(u"1=1", &count, nullptr, &error), 3);
    for (const char16_t* empty : {static_cast<const char16_t*>(nullptr), u""}) {
        // 42 is a marker: with an empty condition the call returns before it writes either
        // out-value, yet the cached rows are gone.
        count = 42;
        error = 42;
        EXPECT_EQ(_LoadRkSn_ModelByCnd(empty, &count, nullptr, &error), 0);
        EXPECT_EQ(count, 42);
        EXPECT_EQ(error, 42);
        EXPECT_EQ(_GetRkSn_ModelByIdx(0, &model), 0);
    }
    // Fills the cache again, so that the empty cache after the next call is the work of that call.
    ASSERT_EQ(_LoadRkSn_ModelByCnd(u"1=1", &count, nullptr, &error), 3);
    EXPECT_EQ(_LoadRkSn_ModelByCnd(u"1=1", nullptr, nullptr, &error), 0) << "no count to write";
    EXPECT_EQ(_GetRkSn_ModelByIdx(0, &model), 0);
    // A null record is refused even though row 4 is cached, as the same index with a record shows
    // next.
    EXPECT_EQ(_GetRkSn_ProjectByIdx(4, nullptr), 0);
    RkSn_ProjectRecW project;
    EXPECT_EQ(_GetRkSn_ProjectByIdx(4, &project), 1) << "the projects stayed";
}

TEST_F(TableInterface, ALoadWithATableTextReadsThatTableWithTheRecordsColumns) {
    // RkSn_Model is empty at this point, so the copy has its columns and no rows, and the load can
    // find just the one inserted next.
    rawExec("CREATE TABLE Model_Archive AS SELECT * FROM RkSn_Model");
    // This goes straight to the database, past the exports and their conversion, so the text has
    // to be turned into UTF-8 here.
    rawExec(platform::gbkToUtf8("INSERT INTO Model_Archive (ItemID, ModelID, ModelName) VALUES ('A1', 'M9', '旧模型')"));
    int32_t count = 0;
    int32_t error = -1;
    ASSERT_EQ(_LoadRkSn_ModelByCnd(u"1=1", &count, u"Model_Archive", &error), 1);
    RkSn_ModelRecW model;
    ASSERT_EQ(_GetRkSn_ModelByIdx(0, &model), 1);
    EXPECT_EQ(std::u16string(model.ModelName), u"旧模型");
    // A table text must be a plain name: nothing runs otherwise.
    takeStatements();
    EXPECT_EQ(_LoadRkSn_ModelByCnd(u"1=1", &count, u"RkSn_Model; drop table RkSn_Project", &error), 0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(_GetTopRkSn_ModelByCnd(u"1=1", &model, u"RkSn_Model m, RkSn_Project", &error), 0);
    EXPECT_EQ(error, 1);
    EXPECT_TRUE(takeStatements().empty());
}

TEST_F(TableInterface, TopRowReadsTheFirstMatchOrLeavesTheRecord) {
    insertModelsAndProjects(3, 0);
    RkSn_ModelRecW model;
    int32_t error = -1;
    // M1 and M2 match; the descending order puts M2 first, so the order by is applied before the
    // top row is taken.
    ASSERT_EQ(_GetTopRkSn_ModelByCnd(u"ModelID <> 'M0' order by ModelID desc", &model, nullptr, &error), 1);
    EXPECT_EQ(std::u16string(model.ModelID), u"M2");
    EXPECT_EQ(error, 0);
    model.Version = 77;
    EXPECT_EQ(_GetTopRkSn_ModelByCnd(u"ModelID = 'none'", &model, nullptr, &error), 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(model.Version, 77);
    // Unlike the load by condition, the top-row read sends an empty condition on and reports the
    // database's refusal in the error flag.
    EXPECT_EQ(_GetTopRkSn_ModelByCnd(u"", &model, nullptr, &error), 0);
    EXPECT_EQ(error, 1) << "an empty condition is refused by the database";
    EXPECT_EQ(_GetTopRkSn_ModelByCnd(u"1=1", nullptr, nullptr, &error), 0);
    EXPECT_EQ(model.Version, 77);
    EXPECT_EQ(_GetTopRkSn_ModelByCnd(u"1=1", &model, nullptr, nullptr), 1) << "the error flag may be null";
}

TEST_F(TableInterface, OneRowUpdateSetsTheListedColumns) {
    insertModelsAndProjects(1, 0);
    RkSn_ModelRecW model;
    setWideText(rkSnTableOf<RkSn_ModelRec>(), &model, "ItemID", u"M0");
    setWideText(rkSnTableOf<RkSn_ModelRec>(), &model, "ModelID", u"changed");
    setWideText(rkSnTableOf<RkSn_ModelRec>(), &model, "ModelName", u"新名称");
    setWideText(rkSnTableOf<RkSn_ModelRec>(), &model, "Notes", u"备注'一");
    model.Version = 9;
    struct Case {
        const char16_t* fields;
        int32_t result;
        const char* row;  // ModelID|ModelName|Notes|Version afterwards
    };
    // The cases run in turn on the same row. Column names match whatever their case, and ModelID
    // and Version stay while they are not listed. A name with a leading space is not recognised,
    // so the update answers 0 and changes nothing. A null list writes the whole record, which
    // renames M0 to changed.
    const Case cases[] = {
        {u"modelname,NOTES", 1, "M0|新名称|备注'一|0"},
        {u" Notes", 0, "M0|新名称|备注'一|0"},
        {nullptr, 1, "changed|新名称|备注'一|9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_UpdateOneRkSn_Model(&model, c.fields), c.result);
        EXPECT_EQ(rawText("SELECT ModelID||'|'||ModelName||'|'||Notes||'|'||Version FROM RkSn_Model WHERE ItemID='M0'"),
                  platform::gbkToUtf8(c.row));
    }
    EXPECT_EQ(_UpdateOneRkSn_Model(nullptr, u""), 0);
    // Finds the row by the id the last case gave it and raises its version from 9 to 10.
    EXPECT_EQ(_UpdateRkSn_ModelByCnd(u"Version = Version + 1", u"ModelID = 'changed'"), 1);
    EXPECT_EQ(rawText("SELECT Version FROM RkSn_Model"), "10");
    EXPECT_EQ(_UpdateRkSn_ModelByCnd(u"Version = 1", u""), 0) << "an empty condition is refused";
}

TEST_F(TableInterface, TextsArriveInGbkCutBetweenCharacters) {
    RkSn_Model_RightRecW right;
    setWideText(rkSnTableOf<RkSn_Model_RightRec>(), &right, "ItemID", u"a€b");
    // 26 characters are 52 bytes in GBK and 25 are stored, which is 50 bytes; the cut falls
    // between characters. The 100 characters of RightValue fit whole.
    setWideText(rkSnTableOf<RkSn_Model_RightRec>(), &right, "UserName", std::u16string(26, u'名'));
    setWideText(rkSnTableOf<RkSn_Model_RightRec>(), &right, "RightValue", std::u16string(100, u'权'));
    ASSERT_EQ(_InsertOneRkSn_Model_Right(&right), 1);
    // The euro sign has no counterpart in the conversion used here and is stored as a question
    // mark.
    EXPECT_EQ(rawText("SELECT ItemID FROM RkSn_Model_Right"), "a?b");
    EXPECT_EQ(rawText("SELECT length(UserName) || '/' || length(RightValue) FROM RkSn_Model_Right"), "25/100");

    int32_t count = 0;
    ASSERT_EQ(_LoadRkSn_Model_RightByCnd(u"RightValue LIKE '权%'", &count, nullptr, nullptr), 1);
    RkSn_Model_RightRecW back;
    ASSERT_EQ(_GetRkSn_Model_RightByIdx(0, &back), 1);
    EXPECT_EQ(std::u16string(back.UserName), std::u16string(25, u'名'));
    EXPECT_EQ(std::u16string(back.RightValue), std::u16string(100, u'权'));
    EXPECT_EQ(_DelRkSn_Model_RightByCnd(u"ItemID = 'a?b'"), 1);
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Model_Right"), "0");
}

TEST_F(TableInterface, InsertsRefuseEmptyArraysAndNullRecords) {
    RkSn_ProjectRecW project;
    // Covers a zero count, a negative count, null arrays and records, and a delete without a
    // condition. Each is refused with 0, and the count at the end shows that no row was added.
    const std::function<int32_t()> refused[] = {
        [&] { return _InsertMultRkSn_Project(&project, 0); },
        [&] { return _InsertMultRkSn_Project(&project, -1); },
        [&] { return _InsertMultRkSn_Project(nullptr, 3); },
        [&] { return _InsertOneRkSn_Project(nullptr); },
        [&] { return _InsertOneRkSn_DbVersion(nullptr); },
        [&] { return _DelRkSn_ProjectByCnd(nullptr); },
    };
    for (const auto& call : refused) {
        EXPECT_EQ(call(), 0);
    }
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "0");
}

TEST_F(TableInterface, RoutesByTheCurrentDatabaseType) {
    struct Case {
        int32_t type;
        bool cloud;
    };
    // Only type 1 is local; 0, 2 and -1 go to the cloud. Local comes up twice between cloud types,
    // so a switch is shown in both directions.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{1, false}, Case{-1, true}}) {
        _SetCurDbType(c.type);
        takeStatements();
        EXPECT_EQ(_DelRkSn_SG_TaskByCnd(u"TSK_ID = '任务'"), 1);
        // The local table is empty (1); the cloud stand-in answers no column (0).
        EXPECT_EQ(_GetOneMaxID(u"RkSn_Monitor_Time", u"TimeId"), c.cloud ? 0 : 1);
        // Both logs are emptied on each round. Two statements, the delete and then the maximum
        // query, must be on the chosen side and none on the other.
        const std::vector<std::string> cloud = m_cloud->TakeTexts();
        const std::vector<std::string> local = takeStatements();
        EXPECT_EQ(cloud.size(), c.cloud ? 2u : 0u) << c.type;
        EXPECT_EQ(local.size(), c.cloud ? 0u : 2u) << c.type;
        const std::string& deleted = c.cloud ? cloud.at(0) : local.at(0);
        EXPECT_EQ(deleted, "delete from RkSn_SG_Task where TSK_ID = '任务'");
    }
    // Names pasted into the maximum query must be plain names: nothing is sent otherwise.
    EXPECT_EQ(_GetOneMaxID(u"RkSn_Monitor_Time; delete from RkSn_Project", u"TimeId"), 0);
    EXPECT_EQ(_GetOneMaxID(u"RkSn_Monitor_Time", u"max(TimeId)"), 0);
    EXPECT_TRUE(takeStatements().empty());
    EXPECT_TRUE(m_cloud->TakeTexts().empty());
}

}  // namespace
