/*
 * Runs the access functions of the RkSn_Project table against a real database: single and batch
 * insert, lookup by item id, queries by condition, partial update and delete. The usual path is
 * that makeProject builds a record, a LocalDb call writes it, takeStatements yields the SQL text
 * that was sent, and the row is read back and compared. takeStatements also empties the shared
 * list, so a bare call to it keeps the statements of a setup step out of the next comparison. For
 * reads, a separate error flag tells an empty result (0) from a failed query (1).
 */
#include "LocalDbFixture.h"

#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives a value to all twelve columns, so the expected statements can be written out in full. The
// narrow literals are GBK text, which is why one Chinese character counts as two bytes in the
// length test. strcpy checks no length, so the arguments must fit their fields.
RkSn_ProjectRec makeProject(const char* itemId, const char* projectId, const char* name) {
    RkSn_ProjectRec project;
    std::strcpy(project.ItemID, itemId);
    std::strcpy(project.ProjectId, projectId);
    std::strcpy(project.ProjectName, name);
    std::strcpy(project.ProjectBH, "BH-01");
    std::strcpy(project.ProjectAddress, "北京市海淀区");
    project.CreateDate = 1700000000;
    std::strcpy(project.ServerIP, "10.0.0.5");
    project.ServerPort = 8800;
    project.WebApiPort = 8080;
    project.ProjectState = 1;
    project.LimitDate = 0;
    std::strcpy(project.Notes, "备注");
    return project;
}

// Compares raw bytes, which is stricter than comparing the texts: bytes behind a terminator and
// any padding must match too. It therefore holds only while new records and loaded records have
// the same content in those unused bytes.
void expectSameProject(const RkSn_ProjectRec& a, const RkSn_ProjectRec& b) {
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a.ItemID << " / " << b.ItemID;
}

using LocalDbProject = LocalDbFixture;

TEST_F(LocalDbProject, InsertWritesEveryColumnInItsForm) {
    RkSn_ProjectRec project = makeProject("P1", "PID1", "O'Neil");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Project(&project), 1);
    // Numbers stand bare, texts are quoted with an inner quote doubled, and times become quoted
    // local time. 1700000000 is 2023-11-14 22:13:20 UTC, so eight hours later it reads 06:13:20 on
    // the 15th; 0 is written as 08:00 on the first day of 1970, not as null.
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"INSERT INTO RkSn_Project (ItemID,ProjectId,ProjectName,ProjectBH,"
                                        "ProjectAddress,CreateDate,ServerIP,ServerPort,WebApiPort,ProjectState,"
                                        "LimitDate,Notes) VALUES ('P1','PID1','O''Neil','BH-01','北京市海淀区',"
                                        "'2023-11-15 06:13:20','10.0.0.5',8800,8080,1,'1970-01-01 08:00:00',"
                                        "'备注')"}));
    RkSn_ProjectRec back;
    int32_t error = -1;
    // The flag starts at -1, so finding 0 afterwards proves that the call wrote it on success.
    ASSERT_EQ(LocalDb::GetRkSn_ProjectByItemID("P1", &back, "", &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"select ItemID,ProjectId,ProjectName,ProjectBH,ProjectAddress,CreateDate,"
                                        "ServerIP,ServerPort,WebApiPort,ProjectState,LimitDate,Notes from "
                                        "RkSn_Project where ItemID='P1'"}));
    expectSameProject(back, project);  // O'Neil and the epoch come back unchanged
}

TEST_F(LocalDbProject, AStrayLeadByteBeforeAQuoteCannotSwallowIt) {
    // A text that ends in the first byte of a double-byte character, followed
    // by the value's closing quote and another value.
    RkSn_ProjectRec project = makeProject("P1", "PID1", "ab\x81");
    // Here the stray byte stands directly before a quote inside the value. If the two were taken
    // as one character, the quote would not be doubled, and the text after it would be read as
    // SQL.
    std::strcpy(project.ProjectBH, "\x81', 'x");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Project(&project), 1);
    RkSn_ProjectRec back;
    ASSERT_EQ(LocalDb::GetRkSn_ProjectByItemID("P1", &back), 1);
    // The incomplete character is stored as a question mark and the quote after it survives as a
    // character of its own. The address, which follows in the same statement, shows that the later
    // values kept their places.
    EXPECT_STREQ(back.ProjectName, "ab?");
    EXPECT_STREQ(back.ProjectBH, "?', 'x");
    EXPECT_STREQ(back.ProjectAddress, project.ProjectAddress);
}

TEST_F(LocalDbProject, LoadByCondition) {
    const RkSn_ProjectRec rows[] = {makeProject("P1", "A", "一"), makeProject("P2", "A", "二"),
                                    makeProject("P3", "A", "三"), makeProject("P4", "B", "四")};
    ASSERT_EQ(LocalDb::InsertMultRkSn_Project(rows, 4), 1);

    int32_t count = -1;
    int32_t error = -1;
    // The condition is placed after "where" as it stands, so it can carry an "order by" as well.
    // The loop below needs that order, because it matches loaded[i] with rows[i].
    RkSn_ProjectRec* loaded = LocalDb::LoadRkSn_ProjectByCnd("ProjectId='A' order by ItemID", &count, "", &error);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(error, 0);
    for (int i = 0; i < 3; ++i) {
        expectSameProject(loaded[i], rows[i]);
    }
    // The loaded array belongs to the caller and has to be freed with delete[].
    delete[] loaded;

    // Nothing matches: no array, no error.
    EXPECT_EQ(LocalDb::LoadRkSn_ProjectByCnd("ProjectId='none'", &count, "", &error), nullptr);
    // The count is set to 0 when nothing is found, so the 3 of the previous call does not linger.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 0);
    // Not valid SQL, or an empty condition: no array and the error flag.
    EXPECT_EQ(LocalDb::LoadRkSn_ProjectByCnd("ProjectId=", &count, "", &error), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 1);
    error = 0;
    EXPECT_EQ(LocalDb::LoadRkSn_ProjectByCnd("", &count, "", &error), nullptr);
    EXPECT_EQ(error, 1);
    // A caller's condition cannot carry a second statement.
    error = 0;
    EXPECT_EQ(LocalDb::LoadRkSn_ProjectByCnd("1=1; delete from RkSn_Project", &count, "", &error), nullptr);
    EXPECT_EQ(error, 1);
    // All four rows are still there, so the part before the semicolon was not run with the delete
    // behind it.
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "4");
    // The error flag may be left out.
    delete[] LocalDb::LoadRkSn_ProjectByCnd("1=1", &count);
    EXPECT_EQ(count, 4);
}

TEST_F(LocalDbProject, LoadFromAnotherTableWithTheSameColumns) {
    // The copy takes over the column names and no rows, since RkSn_Project is still empty in this
    // test.
    rawExec("CREATE TABLE RkSn_Project_Old AS SELECT * FROM RkSn_Project");
    rawExec("INSERT INTO RkSn_Project_Old (ItemID, ProjectId) VALUES ('OLD', 'X')");
    int32_t count = 0;
    int32_t error = -1;
    RkSn_ProjectRec* loaded = LocalDb::LoadRkSn_ProjectByCnd("1=1", &count, "RkSn_Project_Old", &error);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(loaded[0].ItemID, "OLD");
    delete[] loaded;
    // Drops the statement of the successful load, so that the empty list at the end speaks for the
    // refused calls alone.
    takeStatements();
    // A table argument that is not a plain name is refused without running anything.
    EXPECT_EQ(LocalDb::LoadRkSn_ProjectByCnd("1=1", &count, "RkSn_Project where 1=1 --", &error), nullptr);
    EXPECT_EQ(error, 1);
    RkSn_ProjectRec record;
    EXPECT_EQ(LocalDb::GetTopRkSn_ProjectByCnd("1=1", &record, "x y", &error), 0);
    EXPECT_EQ(error, 1);
    EXPECT_TRUE(takeStatements().empty());
}

TEST_F(LocalDbProject, FirstRowSelectionAndItemIdOperations) {
    const RkSn_ProjectRec rows[] = {makeProject("P1", "A", "一"), makeProject("P2", "A", "二")};
    ASSERT_EQ(LocalDb::InsertMultRkSn_Project(rows, 2), 1);

    RkSn_ProjectRec first;
    int32_t error = -1;
    // Descending order makes P2 the first row, although P1 was inserted first.
    EXPECT_EQ(LocalDb::GetTopRkSn_ProjectByCnd("ProjectId='A' order by ItemID desc", &first, "", &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_STREQ(first.ItemID, "P2");

    RkSn_ProjectRec untouched = makeProject("KEEP", "K", "K");
    const RkSn_ProjectRec copy = untouched;
    EXPECT_EQ(LocalDb::GetTopRkSn_ProjectByCnd("ProjectId='none'", &untouched, "", &error), 0);
    EXPECT_EQ(error, 0);
    // With no match the caller's record keeps its bytes, so defaults set before the call survive.
    // The return value 0 alone does not tell this case from a failed query; the error flag does.
    expectSameProject(untouched, copy);
    EXPECT_EQ(LocalDb::GetTopRkSn_ProjectByCnd("no such column=1", &untouched, "", &error), 0);
    EXPECT_EQ(error, 1);

    RESLOC result;
    // Returns the number of rows, here P1 and P2. The number of columns is also 2 and is asked of
    // the result itself.
    EXPECT_EQ(LocalDb::SelectRkSn_ProjectFields("ItemID,ProjectName", "ProjectId='A'", &result, "", &error), 2);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(result.GetFieldCount(), 2);
    EXPECT_EQ(LocalDb::SelectRkSn_ProjectFields("Nope", "1=1", &result, "", &error), 0);
    EXPECT_EQ(error, 1);

    takeStatements();
    EXPECT_EQ(LocalDb::DelRkSn_ProjectByItemID("P1"), 1);
    EXPECT_EQ(takeStatements(), std::vector<std::string>({"delete from RkSn_Project where ItemID='P1'"}));
    EXPECT_EQ(LocalDb::GetRkSn_ProjectByItemID("P1", &first), 0);
    EXPECT_EQ(LocalDb::GetRkSn_ProjectByItemID("P2", &first), 1);
    // The return value means that the statement ran, not that a row was removed. The quotes in the
    // id are doubled, so the whole text is compared as one id and P2 stays.
    EXPECT_EQ(LocalDb::DelRkSn_ProjectByItemID("x' or '1'='1"), 1);  // a quoted value, matching nothing
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "1");
    takeStatements();
    EXPECT_EQ(LocalDb::DelRkSn_ProjectByCnd("ProjectId='A'"), 1);
    EXPECT_EQ(takeStatements(), std::vector<std::string>({"delete from RkSn_Project where ProjectId='A'"}));
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "0");
    EXPECT_EQ(LocalDb::DelRkSn_ProjectByCnd("no such column=1"), 0);
}

TEST_F(LocalDbProject, PartialUpdateSetsOnlyTheListedColumns) {
    RkSn_ProjectRec stored = makeProject("P1", "A", "Old");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Project(&stored), 1);
    takeStatements();

    // ProjectId, ServerPort and Notes differ from the stored row as well, so a column written
    // without being listed would show up in the statement.
    RkSn_ProjectRec changed = makeProject("P1", "B", "New");
    std::strcpy(changed.Notes, "n2");
    changed.ServerPort = 9;
    ASSERT_EQ(LocalDb::UpdateOneRkSn_Project(&changed, "ProjectName"), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"update RkSn_Project set ProjectName='New' where ItemID='P1'"}));
    RkSn_ProjectRec back;
    ASSERT_EQ(LocalDb::GetRkSn_ProjectByItemID("P1", &back), 1);
    EXPECT_STREQ(back.ProjectName, "New");
    EXPECT_STREQ(back.ProjectId, "A");
    takeStatements();

    // Names in the list match without regard to case, and the statement uses the spelling of the
    // schema.
    ASSERT_EQ(LocalDb::UpdateOneRkSn_Project(&changed, "projectname,NOTES"), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"update RkSn_Project set ProjectName='New',Notes='n2' where ItemID='P1'"}));

    // An empty list sets every column but ItemID; a negative time keeps its stored value.
    changed.CreateDate = -1;
    changed.LimitDate = 86400;
    // CreateDate is missing from the expected text because it is negative. LimitDate 86400 is one
    // day after the epoch, which is 08:00 on 2 January in local time.
    ASSERT_EQ(LocalDb::UpdateOneRkSn_Project(&changed, ""), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"update RkSn_Project set ProjectId='B',ProjectName='New',ProjectBH='BH-01',"
                                        "ProjectAddress='北京市海淀区',ServerIP='10.0.0.5',ServerPort=9,"
                                        "WebApiPort=8080,ProjectState=1,LimitDate='1970-01-02 08:00:00',Notes='n2' "
                                        "where ItemID='P1'"}));
    ASSERT_EQ(LocalDb::GetRkSn_ProjectByItemID("P1", &back), 1);
    EXPECT_EQ(back.CreateDate, 1700000000);
    EXPECT_EQ(back.LimitDate, 86400);
    EXPECT_STREQ(back.ProjectId, "B");

    // A list that selects nothing, or only the negative time, makes no valid statement.
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Project(&changed, "ItemID"), 0);
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Project(&changed, "CreateDate"), 0);
    // The list is split at commas without trimming, so " Notes" with its leading blank matches no
    // column. The call still returns 1, and the caller gets no sign that a name was passed over.
    EXPECT_EQ(LocalDb::UpdateOneRkSn_Project(&changed, "ProjectName, Notes"), 1);  // only ProjectName
    // Looks at the last statement only, because the lookup further up has recorded one too.
    EXPECT_EQ(takeStatements().back(), "update RkSn_Project set ProjectName='New' where ItemID='P1'");
}

TEST_F(LocalDbProject, UpdateByConditionChangesEveryMatchingRow) {
    const RkSn_ProjectRec rows[] = {makeProject("P1", "P1", "a"), makeProject("P2", "P1", "b"),
                                    makeProject("P3", "P2", "c")};
    ASSERT_EQ(LocalDb::InsertMultRkSn_Project(rows, 3), 1);
    takeStatements();
    // Both arguments are SQL fragments used as written, so the caller has to quote the values in
    // them.
    ASSERT_EQ(LocalDb::UpdateRkSn_ProjectByCnd("ProjectState=2", "ProjectId='P1'"), 1);
    EXPECT_EQ(takeStatements(),
              std::vector<std::string>({"update RkSn_Project set ProjectState=2 where ProjectId='P1'"}));
    // The inner query fixes the row order before the states are joined: P1 and P2 changed to 2,
    // while P3 has another ProjectId and keeps 1.
    EXPECT_EQ(rawText("SELECT group_concat(ProjectState, ',') FROM (SELECT ProjectState FROM RkSn_Project ORDER BY ItemID)"),
              "2,2,1");
    EXPECT_EQ(LocalDb::UpdateRkSn_ProjectByCnd("NoSuchColumn=2", "1=1"), 0);
}

TEST_F(LocalDbProject, StoredTextsLongerThanTheFieldAreCut) {
    RkSn_ProjectRec project = makeProject("P1", "A", "a");
    ASSERT_EQ(LocalDb::InsertOneRkSn_Project(&project), 1);
    // 300 bytes of ASCII, and 150 Chinese characters after one ASCII byte (301 bytes).
    rawExec("UPDATE RkSn_Project SET Notes='" + std::string(300, 'n') + "'");
    std::string chinese = "x";
    for (int i = 0; i < 150; ++i) chinese += "字";
    // rawExec expects UTF-8 while the literals are GBK, so the statement is converted first.
    rawExec(platform::gbkToUtf8("UPDATE RkSn_Project SET ProjectAddress='" + chinese + "'"));
    RkSn_ProjectRec back;
    ASSERT_EQ(LocalDb::GetRkSn_ProjectByItemID("P1", &back), 1);
    // The field holds 256 bytes of text plus the terminator; the other 44 of the 300 are dropped
    // without an error.
    EXPECT_EQ(std::string(back.Notes), std::string(256, 'n'));
    // 256 bytes would end inside a character: 255 bytes, one ASCII and 127 whole characters.
    EXPECT_EQ(std::strlen(back.ProjectAddress), 255u);
    EXPECT_EQ(std::string(back.ProjectAddress), chinese.substr(0, 255));
}

}  // namespace
