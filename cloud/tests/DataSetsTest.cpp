/*
 * Checks the table sets over the cloud and over the local database: the scope they add to
 * conditions, their batches, their messages and the opening of database files. A set keeps the
 * project and model ids as state, and a scope flag of 1 turns them into a condition. Alloc comes
 * before a write, since it makes the records to be written. BothLayersFixture records both sides,
 * so a test can also show that the other layer received nothing.
 */
#include "CloudDbTestSupport.h"
#include "LocalDbFixture.h"

#include "cloud/datasets/CloudTableSet.h"
#include "cloud/datasets/LocalTableSet.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using CCloudTableSetTest = BothLayersFixture;
using CLocalTableSetTest = BothLayersFixture;

TEST_F(CCloudTableSetTest, ReadsTheCloudDatabaseWithTheScope) {
    CCloudTableSet set;
    // The quote in the id shows the escaping: P'1 has to arrive in the SQL as 'P''1'.
    set.m_strProjectId = "P'1";
    set.m_strModelID = "M1";
    const std::string select = "select ItemID,ProjectId,TM_ID,TM_Name,TM_BH,TM_MgrUserID,TM_MgrUserName,TM_PhoneNum,"
                               "CreateDate,Disabled,TM_Notes from RkSn_SG_Team where ";
    EXPECT_EQ(set.ReadRkSn_SG_Team("", 1), 1);
    // The caller's condition is put in parentheses, so an or inside it could not reach past the
    // project.
    EXPECT_EQ(set.ReadRkSn_SG_Team("Disabled=0", 1), 1);
    // The model select is scoped by ModelID as well, while the team select, with the same ids set,
    // is scoped by project alone.
    EXPECT_EQ(set.ReadRkSn_Model("ModelName<>''", 1), 1);
    EXPECT_EQ(set.ReadRkSn_SG_Team("", 0), 1) << "the recording server takes the empty condition";
    const std::vector<std::string> texts = m_cloud->TakeTexts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], select + "ProjectId = 'P''1'");
    EXPECT_EQ(texts[1], select + "ProjectId = 'P''1' and (Disabled=0)");
    EXPECT_NE(texts[2].find(" where ProjectId = 'P''1' and ModelID = 'M1' and (ModelName<>'')"), std::string::npos);
    EXPECT_EQ(texts[3], select);
    EXPECT_TRUE(takeStatements().empty()) << "nothing reached the local database";
}

TEST_F(CCloudTableSetTest, WritesInBatchesAndNamesTheFailedOne) {
    CCloudTableSet set;
    set.m_bShowMsg = 1;
    set.m_strProjectId = "P1";
    ASSERT_EQ(set.AllocRkSn_SG_Team(250), 1);
    m_cloud->QueueResult(0);  // the delete
    m_cloud->QueueResult(0);  // records 0-99
    m_cloud->QueueResult(1);  // records 100-199 are refused
    // 250 records make batches of 100, 100 and 50. The second is refused and the third is not
    // sent, so the server sees the delete and two inserts. The message gives the failed batch's
    // first index, 100, and its size.
    EXPECT_EQ(set.WriteRkSn_SG_Team("", 1), 0);
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"写出“施工队数据[100](共100条)”时发生错误。"}));
    EXPECT_EQ(m_cloud->TakeTexts().size(), 3u);
    // The project id is written into the records batch by batch before sending, so record 199 of
    // the refused batch already carries it.
    EXPECT_STREQ(set.m_pRkSn_SG_Team[199].ProjectId, "P1");
    EXPECT_STREQ(set.m_pRkSn_SG_Team[200].ProjectId, "") << "records after the failed batch are untouched";

    ASSERT_EQ(set.AllocRkSn_SG_Team(101), 1);
    // With the flag at 0 no delete goes out first, so both texts are inserts. The result queue is
    // used up by now, and each insert succeeds.
    EXPECT_EQ(set.WriteRkSn_SG_Team("", 0), 1);
    EXPECT_EQ(m_cloud->TakeTexts().size(), 2u) << "a batch of 100 and one of 1";
    EXPECT_TRUE(takeStatements().empty());
}

TEST_F(CLocalTableSetTest, ReadsAndWritesTheLocalDatabaseOnly) {
    CLocalTableSet set;
    set.m_bShowMsg = 1;
    set.m_strProjectId = "P1";
    ASSERT_EQ(set.AllocRkSn_SG_Team(3), 1);
    std::strcpy(set.m_pRkSn_SG_Team[1].TM_ID, "Team-B");
    // A row of another project makes the scope visible: the scoped read below must find 3 rows,
    // not 4. Raw statements do not appear in the list of four.
    rawExec("INSERT INTO RkSn_SG_Team (ItemID, ProjectId) VALUES ('other', 'P2')");
    EXPECT_EQ(set.WriteRkSn_SG_Team("", 1), 1);
    const std::vector<std::string> statements = takeStatements();
    ASSERT_EQ(statements.size(), 4u) << "the scope's delete, then one insert per record";
    EXPECT_EQ(statements[0], "delete from RkSn_SG_Team where ProjectId = 'P1'");
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_SG_Team WHERE ProjectId='P1'"), "3");

    EXPECT_EQ(set.ReadRkSn_SG_Team("", 1), 1);
    EXPECT_EQ(set.m_nRkSn_SG_Team, 3);
    EXPECT_NE(set.FindRkSn_SG_Team("team-b"), nullptr) << "keys compare without case";
    EXPECT_EQ(set.ReadRkSn_SG_Team("", 0), 0) << "an empty unscoped condition is refused";
    // The refused read also drops the three rows that the set held from the read before.
    EXPECT_EQ(set.m_nRkSn_SG_Team, 0);
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"读入“施工队数据”时发生错误。"}));
    EXPECT_TRUE(m_cloud->sent.empty()) << "nothing reached the server";
}

TEST_F(CLocalTableSetTest, EmptyLocalTablesKeepsProjectsPropertiesAndVersions) {
    // Gives each table one row, so that a count of 1 or 0 later tells kept from emptied; views are
    // passed over because they hold no rows of their own.
    for (const RkSnTable* table : rkSnTables()) {
        if (!table->isView) {
            rawExec(std::string("INSERT INTO ") + table->name + " (ItemID) VALUES ('row')");
        }
    }
    CLocalTableSet set;
    ASSERT_EQ(set.AllocRkSn_Model(2), 1);
    EXPECT_EQ(set.EmptyLocalTables(), 1);
    for (const RkSnTable* table : rkSnTables()) {
        if (table->isView) {
            continue;
        }
        const std::string name = table->name;
        const bool kept = name == "RkSn_Project" || name == "RkSn_Prop" || name == "RkSn_DbVersion";
        EXPECT_EQ(rawText("SELECT count(*) FROM " + name), kept ? "1" : "0") << name;
    }
    EXPECT_EQ(set.m_nRkSn_Model, 2) << "the cached rows stay";
    const std::vector<std::string> statements = takeStatements();
    EXPECT_EQ(statements.size(), 24u);
    for (const std::string& statement : statements) {
        // The expected ending is ten characters long. A statement shorter than that would make
        // substr throw, because the subtraction wraps around.
        EXPECT_EQ(statement.substr(statement.size() - 10), " where 1=1") << statement;
    }
}

TEST_F(CLocalTableSetTest, OpensAndClosesItsOwnDatabase) {
    const std::filesystem::path other = m_folder / "other.db";
    // A second file with the same schema, so that opening and closing it does not touch the
    // fixture's own database.
    std::filesystem::copy_file(m_dbPath, other);
    CLocalTableSet keeper;
    ASSERT_EQ(keeper.OpenDB(other.string()), 1);
    {
        CLocalTableSet set;
        set.m_bShowMsg = 1;
        EXPECT_EQ(set.OpenDB("/nonexistent/x.db"), 0);
        EXPECT_EQ(set.m_strDbName, "/nonexistent/x.db");
        EXPECT_EQ(takeMessages(), std::vector<std::string>({"打开数据库/nonexistent/x.db时发生错误"}));
        ASSERT_EQ(set.OpenDB(other.string()), 1);
        EXPECT_EQ(set.CloseDB(), 1);
        // This close must not count against the keeper: the file was opened twice and is closed
        // once here, so one opening has to remain.
        EXPECT_EQ(set.CloseDB(), 1) << "nothing left of its own to close";
    }
    EXPECT_EQ(g_szLocalDbName, other.string());
    EXPECT_EQ(keeper.ReadRkSn_Project("1=1", 0), 1) << "the other set's opening stays";
    EXPECT_EQ(keeper.CloseDB(), 1);
    // The same read that succeeded above now returns 0, as no set holds the file open any longer.
    EXPECT_EQ(keeper.ReadRkSn_Project("1=1", 0), 0) << "closed with its last holder";
}

}  // namespace
