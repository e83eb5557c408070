/*
 * Runs CSQLite against real database files in scratch folders, checking its return codes and the
 * rows it hands over in a CRstData. SQL goes in through Execute, ExecuteBatch or Query, and a
 * query's cells are read back as text or converted to numbers by the getters. The codes depend on
 * state: SQL on an object that was not opened gives 1000, on a closed one 16, while Execute on an
 * open one gives 0 or SQLite's own code. Closing is final, since a later Open is refused.
 */
#include "net/call/SQLite.h"

#include "LinkrelayTestSupport.h"

#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// A CSQLite opened on a new database file with a small table t(n, s).
struct OpenDatabase {
    // Declared before db, so it is built first and destroyed last: the database object goes away
    // while its folder still exists.
    ScratchFolder folder;
    CSQLite db;
    OpenDatabase() {
        EXPECT_EQ(db.Open(folder.text("test.db3").c_str()), 0);
        EXPECT_EQ(db.Execute("CREATE TABLE t (n INTEGER, s TEXT)"), 0);
    }
};

}  // namespace

TEST(SQLite, ReportsCodesForEmptyUnopenedAndClosedDatabases) {
    CSQLite never;
    // Empty and null SQL give 1 even though nothing is open, so the text is judged before the
    // state; real SQL on the same object gives 1000.
    EXPECT_EQ(never.Execute(""), 1);
    EXPECT_EQ(never.Execute(nullptr), 1);
    EXPECT_EQ(never.Execute("CREATE TABLE x (a)"), 1000);
    CRstData rows;
    EXPECT_EQ(never.Query("SELECT 1", rows), 1000);
    EXPECT_EQ(never.Open(""), 1);

    // Close succeeds without an earlier Open and can be repeated, but it still moves the object to
    // the closed state: requests that gave 1000 above give 16 below.
    EXPECT_EQ(never.Close(), 0);
    EXPECT_EQ(never.Close(), 0);
    EXPECT_EQ(never.Open("/tmp/whatever.db3"), 1);
    EXPECT_EQ(never.Execute("SELECT 1"), 16);
    EXPECT_EQ(never.Query("SELECT 1", rows), 16);
    EXPECT_EQ(never.LastInsertRowId(), -1);
}

TEST(SQLite, ExecutesStatementsAndReportsSqliteCodes) {
    OpenDatabase t;
    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (1, 'a')"), 0);
    // n is a plain INTEGER column, not the primary key, so this 1 is the rowid of the first row
    // and not the value stored in n.
    EXPECT_EQ(t.db.LastInsertRowId(), 1);
    EXPECT_EQ(t.db.Execute("UPDATE t SET s='b' WHERE n=99"), 0);  // no row changed is still success
    EXPECT_EQ(t.db.Execute("INSERT INTO nowhere VALUES (1)"), SQLITE_ERROR);
    EXPECT_EQ(t.db.Execute("CREATE TABLE u (k PRIMARY KEY)"), 0);
    EXPECT_EQ(t.db.Execute("INSERT INTO u VALUES (1)"), 0);
    // The primary result code is expected here; SQLite's extended code for a duplicate key is a
    // different number.
    EXPECT_EQ(t.db.Execute("INSERT INTO u VALUES (1)"), SQLITE_CONSTRAINT);
}

TEST(SQLite, RunsBatchesAndKeepsTheLastFailure) {
    OpenDatabase t;
    const std::vector<std::string> good = {"INSERT INTO t VALUES (1,'a')", "", "INSERT INTO t VALUES (2,'b')"};
    EXPECT_EQ(t.db.ExecuteBatch(&good), 1);
    const std::vector<std::string> middleFails = {"INSERT INTO t VALUES (3,'c')", "INSERT INTO nowhere VALUES (1)",
                                                  "INSERT INTO t VALUES (4,'d')"};
    EXPECT_EQ(t.db.ExecuteBatch(&middleFails), SQLITE_ERROR);
    EXPECT_EQ(t.db.ExecuteBatch(nullptr), 1);
    const std::vector<std::string> none;
    EXPECT_EQ(t.db.ExecuteBatch(&none), 1);

    CRstData rows;
    // The stored rows tell what ran: 1 and 2 around the empty text, then 3 and 4 around the
    // failing statement. Row numbers start at 0, so row 3 holds n = 4.
    ASSERT_EQ(t.db.Query("SELECT n FROM t ORDER BY n", rows), 0);
    EXPECT_EQ(rows.GetRowCount(), 4);  // the batch went on after the failure
    EXPECT_EQ(rows.GetInt(3, 0), 4);
}

TEST(SQLite, LoadsQueryRowsAsTextCells) {
    OpenDatabase t;
    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (12, '12ab')"), 0);
    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (NULL, 'letters')"), 0);
    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (3, '2.5e1x')"), 0);

    CRstData rows;
    // Ordering by rowid keeps the order of insertion, which n (12, NULL, 3) would not.
    ASSERT_EQ(t.db.Query("SELECT n, s AS ix_tempfile FROM t ORDER BY rowid", rows), 0);
    EXPECT_EQ(rows.GetRowCount(), 3);
    EXPECT_EQ(rows.GetFieldCount(), 2);
    EXPECT_EQ(rows.GetFieldName(1), "ix_tempfile");
    EXPECT_EQ(rows.GetFieldName(2), "");
    EXPECT_EQ(rows.GetString(0, "ix_tempfile"), "12ab");
    EXPECT_EQ(rows.GetString(0, "IX_TEMPFILE"), "");  // names compare exactly
    EXPECT_EQ(rows.GetInt(0, "ix_tempfile"), 12);
    // Text without a leading number converts to 0, while a row, column or name that does not exist
    // gives -100. Leading digits count: '12ab' gives 12 and '2.5e1x' gives 25.0.
    EXPECT_EQ(rows.GetInt(1, 1), 0);
    EXPECT_EQ(rows.GetString(1, 0), "");  // NULL
    EXPECT_EQ(rows.GetLong(0, "n"), 12);
    EXPECT_DOUBLE_EQ(rows.GetDouble(2, 1), 25.0);
    EXPECT_EQ(rows.GetInt(3, 0), -100);
    EXPECT_EQ(rows.GetLong(0, "none"), -100);
    EXPECT_DOUBLE_EQ(rows.GetDouble(0, 5), -100.0);
    EXPECT_EQ(rows.GetString(0, 7), "");
    EXPECT_EQ(rows.Finalize(), 0);
    EXPECT_EQ(rows.GetFieldCount(), 0);
    EXPECT_EQ(rows.GetString(0, 0), "12");  // the cells stay
}

TEST(SQLite, EmptyAndFailedQueriesLeaveTheResultAsItWas) {
    OpenDatabase t;
    CRstData rows;
    ASSERT_EQ(t.db.Query("SELECT n FROM t", rows), 0);
    EXPECT_EQ(rows.GetRowCount(), 0);
    EXPECT_EQ(rows.GetInt(0, 0), -100);
    EXPECT_EQ(rows.GetString(0, "n"), "");

    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (5, 'x')"), 0);
    ASSERT_EQ(t.db.Query("SELECT n FROM t", rows), 0);
    EXPECT_EQ(rows.GetInt(0, 0), 5);
    // The failed query must not clear the result first, so the 5 of the query before it is still
    // there.
    EXPECT_EQ(t.db.Query("SELECT nothing FROM t", rows), SQLITE_ERROR);
    EXPECT_EQ(rows.GetInt(0, 0), 5);
    EXPECT_EQ(t.db.Query("", rows), 1);

    // A second query into the same result replaces the first one's rows.
    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (6, 'y')"), 0);
    ASSERT_EQ(t.db.Query("SELECT n FROM t WHERE n=6", rows), 0);
    EXPECT_EQ(rows.GetRowCount(), 1);
    EXPECT_EQ(rows.GetInt(0, 0), 6);
}

TEST(SQLite, BindsParametersSoQuotesStayValues) {
    OpenDatabase t;
    const std::string tricky = "it's '); DROP TABLE t; --";
    // Pasted into the SQL, the quote in this text would end the literal early; bound to the ?, it
    // is stored and compared as plain data.
    EXPECT_EQ(t.db.Execute("INSERT INTO t VALUES (1, ?)", {tricky}), 0);
    CRstData rows;
    ASSERT_EQ(t.db.Query("SELECT s FROM t WHERE s=?", {tricky}, rows), 0);
    EXPECT_EQ(rows.GetString(0, 0), tricky);
}

TEST(SQLite, ClosesWhileAResultStillHoldsItsStatement) {
    ScratchFolder folder;
    auto db = std::make_unique<CSQLite>(folder.text("held.db3").c_str());
    EXPECT_EQ(db->Execute("CREATE TABLE t (n)"), 0);
    EXPECT_EQ(db->Execute("INSERT INTO t VALUES (1)"), 0);
    CRstData rows;
    ASSERT_EQ(db->Query("SELECT n FROM t", rows), 0);
    // The result has not been finalized, and Close must succeed all the same. The database object
    // is then destroyed before the result, whose cells stay readable.
    EXPECT_EQ(db->Close(), 0);
    EXPECT_EQ(db->Open(folder.text("held.db3").c_str()), 1);
    db.reset();
    EXPECT_EQ(rows.GetInt(0, 0), 1);
}

TEST(SQLite, OpensAPathWithChineseCharacters) {
    ScratchFolder folder;
    // Narrow literals of this file are GBK, as the callers' texts are.
    const std::string gbkName = platform::utf8ToGbk(folder.text()) + "缓存.db3";
    {
        CSQLite db(gbkName.c_str());
        EXPECT_EQ(db.Execute("CREATE TABLE t (n)"), 0);
    }
    // A u8 literal is UTF-8 whatever the narrow literals are, so this finds the file only if the
    // GBK name was converted before the file was created.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / std::u8string(u8"缓存.db3")));
}
