/*
 * Exercises counted openings, statement execution, result sets and stored file contents of the
 * local SQLite database. Most tests go through g_localData and the LocalDb helpers under the key
 * that the fixture has opened, while rawExec and rawText prepare and inspect rows over a
 * connection of their own. Text crosses an encoding border on the way: literals and result values
 * are GBK here, the database holds UTF-8. Several checks look at the table after a refused call,
 * because an error code alone would not show that nothing ran.
 */
#include "LocalDbFixture.h"

#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode and stream iterators keep zero bytes and line ends as they are. A file that cannot
// be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Uses a CLocalData of its own, so the openings of g_localData play no part.
TEST(LocalData, OpensOnlyExistingDatabaseFiles) {
    const std::filesystem::path folder = makeTempFolder();
    CLocalData data;
    // SQLite's plain open would create a missing file, so the test also checks that none has
    // appeared.
    EXPECT_NE(data.OpenDB((folder / "missing.db").string()), LocalDB::eOk);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.db"));
    // SQLite reads a file's header only when it first needs it. A file of 4096 "x" bytes therefore
    // shows whether opening really looks at the content.
    writeFile(folder / "text.db", std::string(4096, 'x'));
    EXPECT_NE(data.OpenDB((folder / "text.db").string()), LocalDB::eOk);
    // SQLite itself takes an empty name as a private temporary database; here it has to be
    // refused.
    EXPECT_NE(data.OpenDB(""), LocalDB::eOk);
    // The failed opening was not counted, so there is nothing to close.
    EXPECT_EQ(data.CloseDB((folder / "text.db").string()), LocalDB::eNotOpen);
    RESLOC result;
    EXPECT_EQ(data.SelectSQL("select 1", result, "nothing open"), LocalDB::eNotOpen);
    EXPECT_EQ(result.GetFieldCount(), 0);
    EXPECT_EQ(data.ExecuteSQL("delete from RkSn_Project where 1=1", "nothing open"), LocalDB::eNotOpen);
    std::filesystem::remove_all(folder);
}

using LocalDataFixture = LocalDbFixture;

// Openings per name go 1 (SetUp), 2, 1, 0 here. Statements work until the count reaches 0, and one
// more close reports eNotOpen, which is also what the close in TearDown then meets.
TEST_F(LocalDataFixture, OpensAreCountedPerName) {
    // The fixture holds one opening; a second holder opens the same file.
    ASSERT_EQ(g_localData.OpenDB(m_dbPath.string()), LocalDB::eOk);
    EXPECT_EQ(g_localData.CloseDB(m_dbPath.string()), LocalDB::eOk);
    // The table is empty, so the 1 means success and not a number of deleted rows.
    EXPECT_EQ(LocalDb::ExecuteSQL("delete from RkSn_Project where 1=1"), 1) << "the first holder's opening stays";
    EXPECT_EQ(g_localData.CloseDB(m_dbPath.string()), LocalDB::eOk);
    EXPECT_EQ(LocalDb::ExecuteSQL("delete from RkSn_Project where 1=1"), 0);
    EXPECT_EQ(g_localData.CloseDB(m_dbPath.string()), LocalDB::eNotOpen);
}

TEST_F(LocalDataFixture, RunsExactlyOneStatement) {
    rawExec("INSERT INTO RkSn_Project (ItemID) VALUES ('P1')");
    // The whole text is refused before its first statement runs: the row P1 is still there
    // afterwards.
    EXPECT_EQ(LocalDb::ExecuteSQL("delete from RkSn_Project; drop table RkSn_Project"), 0);
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "1");
    RESLOC result;
    EXPECT_EQ(g_localData.SelectSQL("select ItemID from RkSn_Project; delete from RkSn_Project", result,
                                    g_szLocalDbName),
              LocalDB::eMultipleStatements);
    EXPECT_EQ(result.GetFieldCount(), 0);
    EXPECT_EQ(rawText("SELECT count(*) FROM RkSn_Project"), "1");
    // A closing semicolon, blanks or a comment after the one statement are fine.
    EXPECT_EQ(LocalDb::ExecuteSQL("update RkSn_Project set Notes='a;b' where ItemID='P1'; "), 1);
    EXPECT_EQ(LocalDb::ExecuteSQL("update RkSn_Project set ServerPort=1 where ItemID='P1' -- done"), 1);
    EXPECT_EQ(rawText("SELECT Notes FROM RkSn_Project"), "a;b");
    EXPECT_EQ(LocalDb::ExecuteSQL(""), 0);
    EXPECT_EQ(LocalDb::ExecuteSQL("not sql at all"), 0);
}

TEST_F(LocalDataFixture, ResultSetReadsValuesByColumnName) {
    // rawExec passes its text to SQLite unchanged, so the GBK literal is converted first. M2
    // carries NULLs and an unreadable time for the checks on the second row.
    rawExec(platform::gbkToUtf8("INSERT INTO RkSn_Model (ItemID, ModelName, Version, SortXH, CreateTime) "
                                "VALUES ('M1', '模型一', 7, 2.5, '2023-11-15 06:13:20'), ('M2', NULL, NULL, NULL, 'junk')"));
    RESLOC result;
    ASSERT_EQ(g_localData.SelectSQL("select * from RkSn_Model order by ItemID", result, g_szLocalDbName), LocalDB::eOk);
    EXPECT_EQ(result.GetRecordCount(), 2);
    EXPECT_EQ(result.GetFieldCount(), 14);
    EXPECT_EQ(result["ItemID"], "");  // no current row yet
    // A new result stands before its first row, where values read as empty. MoveFirst and MoveNext
    // return 1 on a row and 0 when there is none.
    ASSERT_EQ(result.MoveFirst(), 1);
    EXPECT_EQ(result["itemid"], "M1");
    EXPECT_EQ(result["ModelName"], "模型一");  // GBK on this side
    EXPECT_EQ(result["Version"], "7");
    EXPECT_EQ(result["NoSuchColumn"], "");
    EXPECT_DOUBLE_EQ(result._dabl(result.m_nCurRow, "SortXH"), 2.5);
    // The stored text is local time at UTC+8: 06:13:20 on 15 November is 22:13:20 UTC the day
    // before, or 1700000000 seconds.
    OleDateTime time = result._time(result.m_nCurRow, "CreateTime");
    EXPECT_EQ(time.m_status, OleDateTime::valid);
    EXPECT_EQ(LocalDb::GetRowTime(time), 1700000000);
    ASSERT_EQ(result.MoveNext(), 1);
    EXPECT_EQ(result["ModelName"], "");
    EXPECT_EQ(result._dabl(result.m_nCurRow, "SortXH"), 0.0);
    // Text that is no date gives the status invalid, while a NULL column such as ModTime gives
    // null.
    EXPECT_EQ(result._time(result.m_nCurRow, "CreateTime").m_status, OleDateTime::invalid);
    EXPECT_EQ(result._time(result.m_nCurRow, "ModTime").m_status, OleDateTime::null);
    EXPECT_EQ(result.MoveNext(), 0);
    // Row 5 lies outside the two rows and gives 0.0, the same as a NULL value.
    EXPECT_EQ(result._dabl(5, "SortXH"), 0.0);
    // The text is stored as UTF-8.
    EXPECT_EQ(rawText("SELECT ModelName FROM RkSn_Model WHERE ItemID='M1'"), platform::gbkToUtf8("模型一"));
}

TEST_F(LocalDataFixture, RowByRowSelectHandsOutWhatTheWholeResultHolds) {
    rawExec(platform::gbkToUtf8("INSERT INTO RkSn_Model (ItemID, ModelName, Version, SortXH, CreateTime) "
                                "VALUES ('M1', '模型一', 7, 2.5, '2023-11-15 06:13:20'), ('M2', NULL, -3, NULL, 'junk'), "
                                "('M3', 'x', 0, 1e10, NULL)"));
    // Each row's values, asked for in and out of the result's order.
    auto values = [](RESLOC& row) {
        std::string text;
        for (const char* name : {"ItemID", "ModelName", "Version", "ItemID", "x", "SortXH", "version", "Y"}) {
            text += row[name] + "|";
        }
        return text + std::to_string(row._dabl(row.m_nCurRow, "SortXH")) + "|" +
               std::to_string(LocalDb::GetRowTime(row._time(row.m_nCurRow, "CreateTime")));
    };
    struct Case {
        const char* sql;
        std::vector<std::string> rows;
    };
    // In the second query both Version and "ItemID as version" match the name without regard to
    // case. The first column wins, so M1 answers 7 and not M1.
    const Case cases[] = {
        {"select ItemID, ModelName, Version, SortXH, CreateTime, ItemID as x, 5 as y from RkSn_Model order by ItemID",
         {"M1|模型一|7|M1|M1|2.5|7|5|2.500000|1700000000", "M2||-3|M2|M2||-3|5|0.000000|0",
          "M3|x|0|M3|M3|10000000000.0|0|5|10000000000.000000|0"}},
        // Two columns share a name: the first of them answers.
        {"select ItemID, Version, ItemID as version, ModelName, SortXH, 1 as x, 2 as y, CreateTime from RkSn_Model "
         "order by ItemID",
         {"M1|模型一|7|M1|1|2.5|7|2|2.500000|1700000000", "M2||-3|M2|1||-3|2|0.000000|0",
          "M3|x|0|M3|1|10000000000.0|0|2|10000000000.000000|0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        RESLOC whole;
        ASSERT_EQ(g_localData.SelectSQL(c.sql, whole, g_szLocalDbName), LocalDB::eOk);
        std::vector<std::string> rows;
        for (int more = whole.MoveFirst(); more; more = whole.MoveNext()) {
            rows.push_back(values(whole));
        }
        EXPECT_EQ(rows, c.rows);
        // The preset -1 shows whether the begin callback ran. It receives the row count, and its
        // result decides whether rows follow; in both callbacks the comma expression does the work
        // and then returns true.
        int32_t counted = -1;
        rows.clear();
        EXPECT_EQ(g_localData.SelectRows(
                      c.sql, g_szLocalDbName, [&](int32_t count) { return counted = count, true; },
                      [&](RESLOC& row) { return rows.push_back(values(row)), true; }),
                  LocalDB::eOk);
        EXPECT_EQ(counted, 3);
        EXPECT_EQ(rows, c.rows);
    }

    // The handing stops when asked; a refused begin hands nothing.
    int calls = 0;
    // The second call returns false (2 < 2), so the third row is not handed out. Stopping early,
    // like refusing at the start, is no error and still gives eOk.
    EXPECT_EQ(g_localData.SelectRows(
                  "select ItemID from RkSn_Model", g_szLocalDbName, [](int32_t) { return true; },
                  [&](RESLOC&) { return ++calls < 2; }),
              LocalDB::eOk);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(g_localData.SelectRows(
                  "select ItemID from RkSn_Model", g_szLocalDbName, [](int32_t) { return false; },
                  [&](RESLOC&) { return ++calls, true; }),
              LocalDB::eOk);
    EXPECT_EQ(calls, 2);
    bool began = false;
    // A query that cannot be prepared fails before the begin callback, so a caller has not started
    // anything it would need to undo.
    EXPECT_NE(g_localData.SelectRows(
                  "select nothing from nowhere", g_szLocalDbName, [&](int32_t) { return began = true; },
                  [](RESLOC&) { return true; }),
              LocalDB::eOk);
    EXPECT_FALSE(began);
    // Inside the caller's transaction the rows are those the transaction sees.
    ASSERT_EQ(g_localData.BeginTransaction(g_szLocalDbName), LocalDB::eOk);
    ASSERT_EQ(LocalDb::ExecuteSQL("delete from RkSn_Model where ItemID='M1'"), 1);
    EXPECT_EQ(g_localData.SelectRows(
                  "select ItemID from RkSn_Model", g_szLocalDbName, [&](int32_t rows) { return calls = rows, true; },
                  [](RESLOC&) { return true; }),
              LocalDB::eOk);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(g_localData.CommitTransaction(g_szLocalDbName), LocalDB::eOk);
}

TEST_F(LocalDataFixture, StoresAndFetchesFileContents) {
    rawExec("CREATE TABLE Files (ItemID TEXT, Data BLOB)");
    rawExec("INSERT INTO Files VALUES ('a', NULL), ('b', NULL)");
    // The length is given because the text holds a zero byte, at which a plain literal would end:
    // 5 + 1 + 4 + 1 + 5 = 16 bytes.
    std::string content("bytes\0with\xff zero", 16);
    writeFile(m_folder / "in.bin", content);
    // The same select picks the row for storing and for fetching; the update takes the column name
    // separately.
    const std::string select = "select Data from Files where ItemID='a'";
    EXPECT_EQ(LocalDb::UpdateFileToDB(select, "Data", (m_folder / "in.bin").string()), 1);
    EXPECT_EQ(LocalDb::DownloadFileFromDB(select, (m_folder / "out.bin").string()), 1);
    EXPECT_EQ(readFile(m_folder / "out.bin"), content);
    // Row b was not selected and keeps no content.
    EXPECT_EQ(LocalDb::DownloadFileFromDB("select Data from Files where ItemID='b'", (m_folder / "b.bin").string()), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "b.bin"));

    // Four refusals: a missing source file, a column name that smuggles in SQL, a select without a
    // row, and a text that is no select. The final count of 2 shows that the delete was not run.
    EXPECT_EQ(LocalDb::UpdateFileToDB(select, "Data", (m_folder / "missing.bin").string()), 0);
    EXPECT_EQ(LocalDb::UpdateFileToDB(select, "Data=NULL --", (m_folder / "in.bin").string()), 0);
    EXPECT_EQ(LocalDb::UpdateFileToDB("select Data from Files where ItemID='zz'", "Data",
                                      (m_folder / "in.bin").string()),
              0);
    EXPECT_EQ(LocalDb::UpdateFileToDB("delete from Files", "Data", (m_folder / "in.bin").string()), 0);
    EXPECT_EQ(rawText("SELECT count(*) FROM Files"), "2");
}

}  // namespace
