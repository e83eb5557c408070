/*
 * Exercises a set of in-memory tables that are read from and written to either the cloud or a
 * local database, chosen by a flag that is looked at on each call. Reads build a condition from
 * the set's project and model ids and the caller's text; writes optionally delete first, then give
 * records ids and scope before inserting them. For the cloud the tests queue answers beforehand,
 * which are used up in call order, and then take the texts that were sent. Local results are
 * checked through direct queries on the fixture's database.
 */
#include "CloudDbTestSupport.h"
#include "LocalDbFixture.h"

#include "cloud/localdb/LocalDbTables.h"
#include "cloud/tableset/TableSet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>

namespace {

// A set with a project and a model for its scope, beside both layers.
class CTableSetTest : public BothLayersFixture {
protected:
    // The project id contains an apostrophe on purpose: each condition built from it must show it
    // doubled, as P''1.
    void SetUp() override {
        BothLayersFixture::SetUp();
        m_set.m_strProjectId = "P'1";
        m_set.m_strModelID = "M1";
    }

    // The number of INSERTs in each text sent to the server.
    std::vector<std::size_t> insertsPerText() {
        // A text without an insert, such as a delete, counts as 0, so the result also shows where
        // deletes were sent.
        std::vector<std::size_t> counts;
        for (const std::string& text : m_cloud->TakeTexts()) {
            std::size_t count = 0;
            for (std::size_t at = text.find("INSERT INTO"); at != std::string::npos; at = text.find("INSERT INTO", at + 1)) {
                ++count;
            }
            counts.push_back(count);
        }
        return counts;
    }

    CTableSet m_set;
};

// Accepts a GUID text in braces with upper-case hex digits, 38 characters in all. The dashes at 9,
// 14, 19 and 24 split it into groups of 8, 4, 4, 4 and 12.
bool isItemId(const char* text) {
    const std::string id = text;
    if (id.size() != 38 || id.front() != '{' || id.back() != '}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? id[i] != '-' : !(std::isdigit(static_cast<unsigned char>(id[i])) || (id[i] >= 'A' && id[i] <= 'F'))) {
            return false;
        }
    }
    return true;
}

TEST_F(CTableSetTest, ReadsPutTheScopeInFrontOfTheCallersCondition) {
    m_set.m_bCloudDb = 1;
    struct Case {
        std::function<int32_t(CTableSet&)> read;
        const char* table;
        const char* where;
    };
    // The second argument 1 adds the scope, and 0 sends the caller's condition as it is. The
    // caller's part is put in brackets, with a trailing order by moved behind them. An order by
    // inside quotes or a subquery, or within a longer word such as border_by, is not taken for
    // one.
    const Case cases[] = {
        {[](CTableSet& s) { return s.ReadRkSn_Model("", 1); }, "RkSn_Model", "ProjectId = 'P''1' and ModelID = 'M1'"},
        {[](CTableSet& s) { return s.ReadRkSn_Model("SortXH>1 order by SortXH", 1); }, "RkSn_Model",
         "ProjectId = 'P''1' and ModelID = 'M1' and (SortXH>1) order by SortXH"},
        // An "or" of the caller's cannot reach past the scope.
        {[](CTableSet& s) { return s.ReadRkSn_Model_Slice("OwnerID='a' or OwnerID='b'", 1); }, "RkSn_Model_Slice",
         "ModelID = 'M1' and (OwnerID='a' or OwnerID='b')"},
        {[](CTableSet& s) { return s.ReadRkSn_Monitor_Time("Notes='x order by y' ORDER  BY TimeId", 1); },
         "RkSn_Monitor_Time", "ProjectId = 'P''1' and (Notes='x order by y') ORDER  BY TimeId"},
        {[](CTableSet& s) { return s.ReadRkSn_Monitor_Time("TimeId in (select TimeId from t order by 1)", 1); },
         "RkSn_Monitor_Time", "ProjectId = 'P''1' and (TimeId in (select TimeId from t order by 1))"},
        {[](CTableSet& s) { return s.ReadRkSn_ProjectUser("order by UserCode", 1); }, "RkSn_ProjectUser",
         "ProjectId = 'P''1' order by UserCode"},
        {[](CTableSet& s) { return s.ReadRkSn_Monitor_Camera("border_by=1", 1); }, "RkSn_Monitor_Camera",
         "ModelID = 'M1' and (border_by=1)"},
        {[](CTableSet& s) { return s.ReadRkSn_Model_Slice("ModelID='X' and OwnerID='Y'", 0); }, "RkSn_Model_Slice",
         "ModelID='X' and OwnerID='Y'"},
        {[](CTableSet& s) { return s.ReadView_RkSn_SG_TaskWorkInfo("", 1); }, "View_RkSn_SG_TaskWorkInfo",
         "ModelID = 'M1'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.read(m_set), 1);
        const std::vector<std::string> texts = m_cloud->TakeTexts();
        ASSERT_EQ(texts.size(), 1u);
        const std::string tail = std::string(" from ") + c.table + " where " + c.where;
        // Keeps the subtraction in the next line from wrapping round if the text is shorter than
        // expected.
        ASSERT_GE(texts[0].size(), tail.size());
        // Only the end of the text is compared, so the column list does not matter here.
        EXPECT_EQ(texts[0].substr(texts[0].size() - tail.size()), tail) << texts[0];
    }
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(CTableSetTest, AFailedReadEmptiesTheTableAndTellsWhichOne) {
    m_set.m_bCloudDb = 1;
    m_set.m_bShowMsg = 1;
    RkSn_ModelRec rows[2];
    std::strcpy(rows[0].ModelID, "M1");
    // Two rows first, so that the failed read after it has something to empty.
    m_cloud->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_ModelRec>(), rows, 2));
    ASSERT_EQ(m_set.ReadRkSn_Model("", 1), 1);
    EXPECT_EQ(m_set.m_nRkSn_Model, 2);
    m_cloud->QueueSelect(AnswerFailure());
    EXPECT_EQ(m_set.ReadRkSn_Model("", 1), 0);
    EXPECT_EQ(m_set.m_nRkSn_Model, 0);
    EXPECT_EQ(m_set.m_pRkSn_Model, nullptr);
    m_cloud->QueueSelect(AnswerFailure());
    EXPECT_EQ(m_set.ReadRkSn_Monitor_Project("", 1), 0);
    // The message carries a descriptive name for the table; RkSn_Monitor_Project has an empty one,
    // so its quotes stay empty.
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"读入“模型数据”时发生错误。", "读入“”时发生错误。"}));
    // No row is no failure.
    EXPECT_EQ(m_set.ReadRkSn_Model("", 1), 1);
    EXPECT_EQ(m_set.m_nRkSn_Model, 0);
    EXPECT_EQ(m_set.m_pRkSn_Model, nullptr);
    // Two reads of the models, one of the monitor project and the empty one: failed reads are sent
    // as well.
    EXPECT_EQ(m_cloud->TakeTexts().size(), 4u);

    // The flag is read at each call: the same read now goes to the local
    // database, where an empty unscoped condition is refused.
    m_set.m_bCloudDb = 0;
    EXPECT_EQ(m_set.ReadRkSn_Model("", 0), 0);
    EXPECT_EQ(takeStatements().back(), "select ItemID,ProjectId,ModelID,ModelName,ModelBH,CreateTime,PubType,"
                                       "HvpFileID,SnapFileID,Version,ModUserName,ModTime,SortXH,Notes from "
                                       "RkSn_Model where ");
    m_set.m_bShowMsg = 0;
    EXPECT_EQ(m_set.ReadRkSn_Model("", 0), 0);
    // Two local reads failed but only the first is reported, since messages were switched off
    // before the second.
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"读入“模型数据”时发生错误。"}));
    EXPECT_TRUE(m_cloud->sent.empty()) << "nothing more went to the server";
}

TEST_F(CTableSetTest, CloudWritesGoInBatchesOfAHundred) {
    m_set.m_bCloudDb = 1;
    struct Case {
        int32_t records;
        std::vector<std::size_t> batches;
    };
    // 250 records go as 100, 100 and 50. An empty table sends nothing and still succeeds.
    for (const Case& c : {Case{1, {1}}, Case{100, {100}}, Case{101, {100, 1}}, Case{250, {100, 100, 50}}, Case{0, {}}}) {
        ASSERT_EQ(m_set.AllocRkSn_Project(c.records), 1);
        EXPECT_EQ(m_set.WriteRkSn_Project("", 0), 1);
        EXPECT_EQ(insertsPerText(), c.batches) << c.records;
    }
    // An empty table with the delete asked for deletes the scope's rows only.
    EXPECT_EQ(m_set.WriteRkSn_Project("", 1), 1);
    EXPECT_EQ(m_cloud->TakeTexts(), std::vector<std::string>({"delete from RkSn_Project where ProjectId = 'P''1'"}));
}

TEST_F(CTableSetTest, AFailedCloudBatchStopsTheWrite) {
    m_set.m_bCloudDb = 1;
    m_set.m_bShowMsg = 1;
    ASSERT_EQ(m_set.AllocRkSn_Project(250), 1);
    // Marks the records of the third batch, to see later that they were never touched.
    for (int i = 200; i < 250; ++i) {
        std::strcpy(m_set.m_pRkSn_Project[i].ItemID, "old");
    }
    // A queued 0 lets a statement succeed and 1 makes it fail; the answers are used in the order
    // of sending.
    m_cloud->QueueResult(0);  // the delete
    m_cloud->QueueResult(0);  // records 0-99
    m_cloud->QueueResult(1);  // records 100-199 are refused
    EXPECT_EQ(m_set.WriteRkSn_Project("", 1), 0);
    // The delete has no insert, then come two batches of 100. The third, with 50 records, is never
    // sent.
    EXPECT_EQ(insertsPerText(), (std::vector<std::size_t>{0, 100, 100}));
    // The message gives the index of the failing batch's first record, 100, and the size of that
    // batch, not the 250 of the table.
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"写出“项目数据[100](共100条)”时发生错误。"}));
    std::set<std::string> ids;
    // Ids and scope are filled in just before a batch is sent, so the refused records 100 to 199
    // have them too, while those of the unsent batch keep their old values.
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(isItemId(m_set.m_pRkSn_Project[i].ItemID)) << m_set.m_pRkSn_Project[i].ItemID;
        EXPECT_STREQ(m_set.m_pRkSn_Project[i].ProjectId, "P'1");
        ids.insert(m_set.m_pRkSn_Project[i].ItemID);
    }
    EXPECT_EQ(ids.size(), 200u) << "every record has an id of its own";
    for (int i = 200; i < 250; ++i) {
        EXPECT_STREQ(m_set.m_pRkSn_Project[i].ItemID, "old");
        EXPECT_STREQ(m_set.m_pRkSn_Project[i].ProjectId, "");
    }
    // Without messages the same failure is silent.
    m_set.m_bShowMsg = 0;
    m_cloud->QueueResult(1);
    EXPECT_EQ(m_set.WriteRkSn_Project("", 0), 0);
    EXPECT_TRUE(takeMessages().empty());
}

TEST_F(CTableSetTest, AFailedDeleteStopsTheWriteBeforeAnyInsert) {
    m_set.m_bShowMsg = 1;
    ASSERT_EQ(m_set.AllocRkSn_Project(3), 1);
    m_set.m_bCloudDb = 1;
    m_cloud->QueueResult(1);
    EXPECT_EQ(m_set.WriteRkSn_Project("", 1), 0);
    // The one text is the delete; its failure ends the write before the three records go out.
    EXPECT_EQ(m_cloud->TakeTexts().size(), 1u);
    m_set.m_bCloudDb = 0;
    // The unknown column makes the local delete fail, which stops the write in the same way.
    EXPECT_EQ(m_set.WriteRkSn_Project("NoSuchColumn=1", 1), 0);
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "0");
    // The cloud message counts the records of the batch, while the local one names just a single
    // record, as local rows are written one at a time.
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"写出“项目数据[0](共3条)”时发生错误。", "写出“项目数据[0]”时发生错误。"}));
}

TEST_F(CTableSetTest, ALocalWriteStopsAtTheFailingRecord) {
    m_set.m_bShowMsg = 1;
    // Keeps the ids set below. With fresh ones, record 7 would not collide with the existing row.
    m_set.m_bNewItemID = 0;
    ASSERT_EQ(m_set.AllocRkSn_Project(10), 1);
    for (int i = 0; i < 10; ++i) {
        std::snprintf(m_set.m_pRkSn_Project[i].ItemID, sizeof m_set.m_pRkSn_Project[i].ItemID, "R%d", i);
    }
    // A row with the key of record 7 is there already.
    rawExec("INSERT INTO RkSn_Project (ItemID, ProjectId) VALUES ('R7', 'other')");
    EXPECT_EQ(m_set.WriteRkSn_Project("", 0), 0);
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"写出“项目数据[7]”时发生错误。"}));
    // Records 0 to 6 stay in the database: a local write that fails halfway does not take back
    // what it has already inserted. The row with the other project id is left out by the
    // condition.
    EXPECT_EQ(rawText("SELECT group_concat(ItemID) FROM (SELECT ItemID FROM RkSn_Project WHERE ProjectId='P''1' "
                      "ORDER BY ItemID)"),
              "R0,R1,R2,R3,R4,R5,R6");
    EXPECT_TRUE(m_cloud->sent.empty());
}

TEST_F(CTableSetTest, WriteConditionReplacesTheScopeAndFlagsKeepTheRecords) {
    m_set.m_bCloudDb = 1;
    ASSERT_EQ(m_set.AllocRkSn_Prop(2), 1);
    std::strcpy(m_set.m_pRkSn_Prop[0].ItemID, "keep");
    std::strcpy(m_set.m_pRkSn_Prop[0].ModelID, "local");
    // With both flags off, records are written exactly as filled in; the texts keep and local in
    // the insert show it.
    m_set.m_bNewItemID = 0;
    m_set.m_bStampScope = 0;
    EXPECT_EQ(m_set.WriteRkSn_Prop("ModelID = 'M1' and PropFrom <> 1", 1), 1);
    const std::vector<std::string> texts = m_cloud->TakeTexts();
    ASSERT_EQ(texts.size(), 2u);
    // A condition given to a write is used alone. Reads add it to the scope, but here the scope is
    // dropped, so the caller has to name the model itself.
    EXPECT_EQ(texts[0], "delete from RkSn_Prop where ModelID = 'M1' and PropFrom <> 1");
    EXPECT_NE(texts[1].find("VALUES ('keep','local',"), std::string::npos) << texts[1];
    // A model-scoped table stamps ModelID only; the model table both ids.
    m_set.m_bStampScope = 1;
    EXPECT_EQ(m_set.WriteRkSn_Prop("", 0), 1);
    EXPECT_STREQ(m_set.m_pRkSn_Prop[0].ModelID, "M1");
    ASSERT_EQ(m_set.AllocRkSn_Model(1), 1);
    EXPECT_EQ(m_set.WriteRkSn_Model("", 1), 1);
    EXPECT_STREQ(m_set.m_pRkSn_Model[0].ProjectId, "P'1");
    EXPECT_STREQ(m_set.m_pRkSn_Model[0].ModelID, "M1");
    // The first text is the insert of the properties above, so the delete for the models is the
    // second.
    EXPECT_EQ(m_cloud->TakeTexts().at(1), "delete from RkSn_Model where ProjectId = 'P''1' and ModelID = 'M1'");
    // Ids longer than the record's field are cut to it.
    m_set.m_strModelID = std::string(80, 'm');
    EXPECT_EQ(m_set.WriteRkSn_Prop("", 0), 1);
    // The id of 80 characters is cut to 50 in the record; the set's own m_strModelID keeps its
    // length.
    EXPECT_EQ(std::string(m_set.m_pRkSn_Prop[1].ModelID), std::string(50, 'm'));
}

TEST_F(CTableSetTest, VersionRow) {
    m_set.m_bCloudDb = 1;
    m_set.m_bShowMsg = 1;
    m_set.m_DbVersion.DbVersion = 1.25;
    // The old version row is deleted even though the second argument is 0, so the table does not
    // collect more than one.
    EXPECT_EQ(m_set.WriteRkSn_DbVersion("", 0), 1);
    std::vector<std::string> texts = m_cloud->TakeTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "delete from RkSn_DbVersion where 1=1");
    EXPECT_TRUE(isItemId(m_set.m_DbVersion.ItemID));
    EXPECT_EQ(texts[1], std::string("INSERT INTO RkSn_DbVersion (ItemID,DbVersion,UpdateTime,Notes) VALUES ('") +
                            m_set.m_DbVersion.ItemID + "',1.250000,null,'')");

    const std::string select = "select top(1) ItemID,DbVersion,UpdateTime,Notes from RkSn_DbVersion where  ";
    const RkSn_DbVersionRec before = m_set.m_DbVersion;
    // With the second argument 1 the condition starts from 1=1 and the caller's text is added with
    // and; with 0 the caller's text stands alone.
    EXPECT_EQ(m_set.ReadRkSn_DbVersion("", 1), 1);
    EXPECT_EQ(m_set.ReadRkSn_DbVersion("x", 1), 1);
    EXPECT_EQ(m_set.ReadRkSn_DbVersion("y", 0), 1);
    EXPECT_EQ(m_cloud->TakeTexts(), std::vector<std::string>({select + "1=1", select + "1=1 and x", select + "y"}));
    // Finding no row answers 1 and keeps the record, unlike the table reads, which empty their
    // table in that case.
    EXPECT_EQ(std::memcmp(&m_set.m_DbVersion, &before, sizeof before), 0) << "no row leaves the record alone";

    RkSn_DbVersionRec server;
    std::strcpy(server.ItemID, "V");
    server.DbVersion = 3.5;
    m_cloud->QueueSelect(AnswerRecords(rkSnTableOf<RkSn_DbVersionRec>(), &server, 1));
    EXPECT_EQ(m_set.ReadRkSn_DbVersion("", 1), 1);
    EXPECT_EQ(m_set.m_DbVersion.DbVersion, 3.5);

    m_cloud->QueueSelect(AnswerFailure());
    EXPECT_EQ(m_set.ReadRkSn_DbVersion("", 1), 0);
    m_cloud->QueueResult(1);  // the delete fails: nothing is inserted
    EXPECT_EQ(m_set.WriteRkSn_DbVersion("1=1", 1), 0);
    // Had the write gone on after the failed delete, an insert would make it four.
    EXPECT_EQ(m_cloud->TakeTexts().size(), 3u) << "two reads and the delete";
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"读入“数据库版本信息”时发生错误。", "写出“数据库版本信息”时发生错误。"}));

    // The same row written to the local database and read back there.
    m_set.m_bCloudDb = 0;
    // The record still holds 3.5 from the server, as neither the failed read nor the failed write
    // changed it.
    EXPECT_EQ(m_set.WriteRkSn_DbVersion("", 1), 1);
    // Cleared first, so that 3.5 can only come from the local database.
    m_set.m_DbVersion = RkSn_DbVersionRec();
    EXPECT_EQ(m_set.ReadRkSn_DbVersion("", 1), 1);
    EXPECT_EQ(m_set.m_DbVersion.DbVersion, 3.5);
}

TEST_F(CTableSetTest, FindAllocAndFree) {
    EXPECT_EQ(m_set.FindRkSn_Project("x"), nullptr) << "an empty table";
    ASSERT_EQ(m_set.AllocRkSn_Project(3), 1);
    std::strcpy(m_set.m_pRkSn_Project[0].ProjectId, "xyz");
    std::strcpy(m_set.m_pRkSn_Project[1].ProjectId, "ABC");
    std::strcpy(m_set.m_pRkSn_Project[2].ProjectId, "abc");
    EXPECT_EQ(m_set.FindRkSn_Project("abc"), &m_set.m_pRkSn_Project[1]) << "case aside, the lower index";
    // The whole text has to match; the beginning of an id is not enough.
    EXPECT_EQ(m_set.FindRkSn_Project("ab"), nullptr);
    ASSERT_EQ(m_set.AllocRkSn_Model_EntType(2), 1);
    m_set.m_pRkSn_Model_EntType[1].EntTypeCode = 7;
    EXPECT_EQ(m_set.FindRkSn_Model_EntType(7), &m_set.m_pRkSn_Model_EntType[1]);
    EXPECT_EQ(m_set.FindRkSn_Model_EntType(8), nullptr);
    // This table was never allocated, and even a key of 0 finds nothing in it.
    EXPECT_EQ(m_set.FindRkSn_Monitor_Time(0), nullptr);
    ASSERT_EQ(m_set.AllocRkSn_SG_TaskWorkAttach(1), 1);
    std::strcpy(m_set.m_pRkSn_SG_TaskWorkAttach[0].TWA_ID, "A1");
    EXPECT_EQ(m_set.FindRkSn_SG_TaskWorkAttach("a1"), m_set.m_pRkSn_SG_TaskWorkAttach);

    EXPECT_EQ(m_set.AllocRkSn_Model(0), 1);
    EXPECT_EQ(m_set.m_nRkSn_Model, 0);
    // An allocation of no records succeeds with a pointer that is not null, so the count and not
    // the pointer tells whether there are rows. Freeing sets the pointer back to null.
    EXPECT_NE(m_set.m_pRkSn_Model, nullptr);
    EXPECT_EQ(m_set.FreeRkSn_Model(), 1);
    EXPECT_EQ(m_set.m_pRkSn_Model, nullptr);
    EXPECT_EQ(m_set.AllocRkSn_Model(-1), 0);

    m_set.m_DbVersion.DbVersion = 2;
    m_set.m_bCloudDb = 1;
    // Frees the tables but keeps the version record, the flags and the scope ids, so the set can
    // go on being used with the same settings.
    EXPECT_EQ(m_set.FreeAll(), 1);
    EXPECT_EQ(m_set.m_nRkSn_Project, 0);
    EXPECT_EQ(m_set.m_pRkSn_Project, nullptr);
    EXPECT_EQ(m_set.m_pRkSn_SG_TaskWorkAttach, nullptr);
    EXPECT_EQ(m_set.m_DbVersion.DbVersion, 2);
    EXPECT_EQ(m_set.m_bCloudDb, 1);
    EXPECT_EQ(m_set.m_strModelID, "M1");
}

TEST_F(CTableSetTest, OpensAndClosesItsOwnLocalDatabase) {
    CTableSet set;
    set.m_bShowMsg = 1;
    EXPECT_EQ(set.OpenDB("nonexistent/dir/x.db"), 0);
    EXPECT_EQ(set.m_strDbName, "nonexistent/dir/x.db");
    // A failed open changes the set's own m_strDbName but not the global key, so local calls still
    // reach the fixture's database.
    EXPECT_EQ(g_szLocalDbName, m_dbPath.string()) << "the key stays";
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"打开数据库nonexistent/dir/x.db时发生错误"}));
    EXPECT_EQ(set.CloseDB(), 1) << "nothing of its own to close";

    // A second file: opening it makes it the key of every local call.
    const std::filesystem::path other = m_folder / "other.db";
    std::filesystem::copy_file(m_dbPath, other);
    {
        CTableSet second;
        ASSERT_EQ(second.OpenDB(other.string()), 1);
        EXPECT_EQ(g_szLocalDbName, other.string());
        // Both sets now hold the same file, and it has to stay open until the last of them lets
        // go.
        ASSERT_EQ(set.OpenDB(other.string()), 1);
        second.m_bNewItemID = 0;
        ASSERT_EQ(second.AllocRkSn_Project(1), 1);
        std::strcpy(second.m_pRkSn_Project[0].ItemID, "X");
        EXPECT_EQ(second.WriteRkSn_Project("", 0), 1);
    }
    // The other set's closing left this set's opening of the same file alone.
    EXPECT_EQ(set.ReadRkSn_Project("1=1", 0), 1);
    EXPECT_EQ(set.m_nRkSn_Project, 1);
    EXPECT_EQ(set.CloseDB(), 1);
    EXPECT_EQ(set.ReadRkSn_Project("1=1", 0), 0) << "closed with its last holder";
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "0") << "the fixture's database was not written";
    // A set that never opened anything leaves the fixture's database open.
    { CTableSet unused; }
    // Opening the other file moved the global key, so it is pointed back at the fixture's database
    // before checking that this is still open.
    LocalDb::SetDbName(m_dbPath.string());
    EXPECT_EQ(LocalDb::ExecuteSQL("delete from RkSn_Project where 1=1"), 1);
}

TEST_F(CTableSetTest, NewItemIdsAreFreshGuidTexts) {
    // Two calls in a row, as ids that repeat would collide when records are inserted.
    const std::string first = m_set.NewItemID();
    const std::string second = m_set.NewItemID();
    EXPECT_TRUE(isItemId(first.c_str())) << first;
    EXPECT_TRUE(isItemId(second.c_str())) << second;
    EXPECT_NE(first, second);
}

}  // namespace
