// The ADO-shaped layer over SQLite files: typed reads and their text forms,
// field information, recordset modes, edits, the error rules and the error
// report, chunk transfers and recordsets persisted in the rowset form.
#include "LinkrelayTestSupport.h"
#include "NetCallTestSupport.h"

#include "net/call/AdoConnection.h"
#include "net/call/AdoDatabase.h"
#include "net/call/tests/support/PeerSqlEngine.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <variant>

using namespace netcalltest;
using linkrelay::OleDateTime;

// Gives each test its own scratch folder holding a SQLite file, filled through PeerSqlEngine, with
// m_db opened on that file. The layer under test thus reads data it did not write itself. m_db is
// declared last, so it is destroyed first, while the folder object still exists.
class AdoLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the first failure of a test: the report entries are numbered, and
        // ProviderKindsAndFailedOpens expects its first one to be number 1.
        linkrelay::ResetReportErr();
        m_file = m_scratch.text("local.db3");
        PeerSqlEngine engine(m_file);
        // The engine takes UTF-8; the literals of this file are GBK.
        ASSERT_GE(engine.Execute(platform::gbkToUtf8(
                      "create table kinds(s SMALLINT, b BIGINT, d DECIMAL(20,2), tx VARCHAR(20), f BIT, r REAL, "
                      "x FLOAT, dt DATETIME, m MONEY, n INT, g TINYINT, blob BLOB);"
                      "insert into kinds values(-1, 4294967301, '12345678901.25', NULL, 1, 0.1, 0.1, "
                      "'2015-03-07 08:09:10', 12.5, 7, 200, x'00FF10');"
                      "insert into kinds values(2, 3, 0.5, '中文 ', 0, 1.5, 2.5, NULL, 0, NULL, NULL, NULL);"
                      "create table files(id INTEGER PRIMARY KEY, name VARCHAR(20), data BLOB);"
                      "insert into files values(1, 'one', NULL), (2, 'two', x'0102');"
                      "create table guarded(id INT, data BLOB);"
                      "insert into guarded values(1, NULL);"
                      "create trigger refuse before update on guarded begin select raise(abort, 'refused'); end;")),
                  0);
        ASSERT_TRUE(m_db.Open(ConnectionString()));
    }
    // The hooks set by tests capture local variables by reference, so none may stay installed for
    // the next test.
    void TearDown() override { linkrelay::SetAdoFaultHook(nullptr); }

    std::string ConnectionString(const std::string& extra = "") const {
        return "Provider=SQLite;Data Source=" + m_file + ";" + extra;
    }
    // The lines of the error report ("" when there is none).
    std::string Report() const { return readFileBytes(linkrelay::ReportErrPath()); }

    ScratchFolder m_scratch;
    std::string m_file;
    CADODatabase m_db;
};

TEST_F(AdoLayerTest, TypedReadsAndTextForms) {
    CADORecordset rs;
    // Ordering by s puts the row with -1 first, and the table of cases reads that row. The
    // MoveNext further down reaches the row whose dt and n are null.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select * from kinds order by s", CADORecordset::openTable));
    ASSERT_EQ(rs.GetRecordCount(), 2);
    // Each case: the field, how it is read, whether the read succeeds and the value read.
    using Value = std::variant<int32_t, double, std::string>;
    struct Case {
        const char* field;
        char read;  // 'l' long, 'i' int, 'd' double, 't' text, 'f' text with "%d/%m/%Y"
        bool ok;
        Value value;
    };
    // Some expected values need explaining. b holds 4294967301, which is 4294967296 + 5, so a
    // 32-bit read keeps 5. f holds 1 but reads as -1, the ADO form of true. r and x both hold 0.1,
    // yet r shows the nearest single-precision number in full and x the nearest double to 20
    // decimals. A refused read expects the variable's starting value.
    const Case cases[] = {
        {"s", 'l', true, int32_t{-1}},
        {"b", 'l', true, int32_t{5}},
        {"b", 't', false, std::string("unchanged")},
        {"d", 'd', true, 12345678901.25},
        {"d", 't', true, std::string("12345678901.25")},
        {"tx", 't', true, std::string("")},
        {"f", 't', false, std::string("unchanged")},
        {"f", 'i', true, int32_t{-1}},
        {"r", 't', true, std::string("0.100000001490116119384765625")},
        {"x", 't', true, std::string("0.10000000000000000555")},
        {"x", 'l', false, int32_t{77}},
        {"dt", 't', true, std::string("2015-03-07 08:09:10")},
        {"dt", 'f', true, std::string("07/03/2015")},
        {"m", 't', false, std::string("unchanged")},
        {"m", 'd', true, 12.5},
        {"n", 't', true, std::string("7")},
        {"g", 't', true, std::string("200")},
        {"blob", 't', false, std::string("unchanged")},
    };
    for (const Case& c : cases) {
        bool ok = false;
        Value read;
        if (c.read == 'l' || c.read == 'i') {
            // 77, like "unchanged" below, is a value no successful case expects, so it shows that
            // a refused read left the variable alone.
            int32_t value = 77;
            ok = c.read == 'l' ? rs.GetFieldValueLong(c.field, value) : rs.GetFieldValueInt(c.field, value);
            read = value;
        } else if (c.read == 'd') {
            double value = -1.0;
            ok = rs.GetFieldValue(c.field, value);
            read = value;
        } else {
            std::string value = "unchanged";
            ok = rs.GetFieldValue(c.field, value, c.read == 'f' ? "%d/%m/%Y" : "");
            read = value;
        }
        EXPECT_EQ(ok, c.ok) << c.field << " " << c.read;
        EXPECT_EQ(read, c.value) << c.field << " " << c.read;
    }
    OleDateTime date;
    ASSERT_TRUE(rs.GetFieldValue("DT", date)) << "names are found without regard to case";
    EXPECT_EQ(date.formatted(), "2015-03-07 08:09:10");
    EXPECT_EQ(rs.GetLastError(), 0u) << "refused kinds are no errors";

    rs.MoveNext();
    ASSERT_TRUE(rs.GetFieldValue("dt", date));
    EXPECT_EQ(date.status(), OleDateTime::null);
    std::string text;
    ASSERT_TRUE(rs.GetFieldValue("tx", text));
    EXPECT_EQ(text, "中文 ") << "texts arrive in GBK, untrimmed";
    // Starting from 9 proves that the read really writes the 0 for a null.
    int32_t value = 9;
    ASSERT_TRUE(rs.GetFieldValueLong("n", value));
    EXPECT_EQ(value, 0) << "null reads 0";
}

TEST_F(AdoLayerTest, FieldInformationAndCounts) {
    PeerSqlEngine engine(m_file);
    const std::string name63(63, 'n');
    // One name has exactly the 63 characters that fit and the other has 70, so both sides of the
    // limit are tested; the longer one comes back cut to 63.
    ASSERT_GE(engine.Execute("create table wide(" + name63 + " INT, " + std::string(70, 'w') + " INT);"), 0);
    CADORecordset rs;
    // The condition leaves a single row, so the one MoveNext below reaches the end. In that row tx
    // is null and blob holds three bytes, 00 FF 10.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select s, tx, d, blob from kinds where s = -1", 2));
    CADOFieldInfo info;
    ASSERT_TRUE(rs.GetFieldInfo(1, &info));
    EXPECT_STREQ(info.m_strName, "tx");
    EXPECT_EQ(info.m_nType, 200);
    EXPECT_EQ(info.m_lDefinedSize, 20);
    EXPECT_EQ(info.m_lSize, 0) << "a null value";
    ASSERT_TRUE(rs.GetFieldInfo(3, &info));
    EXPECT_EQ(info.m_nType, 205);
    EXPECT_EQ(info.m_lSize, 3);
    // Four columns were selected, so index 4 is the first one outside the range.
    EXPECT_FALSE(rs.GetFieldInfo(4, &info));
    rs.MoveNext();
    ASSERT_TRUE(rs.IsEof());
    // Field information stays available without a current record; only the size of the value is
    // lost.
    ASSERT_TRUE(rs.GetFieldInfo(3, &info));
    EXPECT_EQ(info.m_lSize, 0) << "at the end the actual size is 0";

    struct TypeCase {
        const char* field;
        int16_t type;
    };
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select * from kinds", 2));
    // Each column is looked up by name, so these cases need not follow the order of the table's
    // columns.
    for (const TypeCase& c : {TypeCase{"s", 2}, {"b", 20}, {"d", 131}, {"f", 11}, {"r", 4}, {"x", 5}, {"dt", 135},
                              {"m", 6}, {"n", 3}, {"g", 17}}) {
        for (int i = 0; i < rs.GetFieldCount(); ++i) {
            rs.GetFieldInfo(i, &info);
            if (std::string(info.m_strName) == c.field) {
                EXPECT_EQ(info.m_nType, c.type) << c.field;
            }
        }
    }

    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select * from wide", 2));
    ASSERT_TRUE(rs.GetFieldInfo(0, &info));
    EXPECT_EQ(info.m_strName, name63) << "63 characters are kept whole";
    ASSERT_TRUE(rs.GetFieldInfo(1, &info));
    EXPECT_EQ(std::string(info.m_strName), std::string(63, 'w'));

    // "where 0" matches no row, which gives a recordset that opens successfully and is at its end
    // at once.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select * from kinds where 0", 2));
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.IsEof());
}

TEST_F(AdoLayerTest, RecordsetModes) {
    CADORecordset rs;
    EXPECT_FALSE(rs.Open(m_db.GetActiveConnection(), "select * from kinds", 4));
    EXPECT_EQ(rs.GetLastError(), 0u);
    EXPECT_EQ(Report(), "") << "an unknown mode is no error";

    // Mode 3 runs the text as a statement; an empty statement reruns the last one.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), " \r\n\tinsert into files(name) values('three')", 3));
    // The blanks, line break and tab in front of the statement are gone from the stored query.
    EXPECT_EQ(rs.GetQuery(), "insert into files(name) values('three')");
    // Running the stored insert again adds a second 'three', which is why the select below counts
    // 2.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "", 3));
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select * from files where name='three'", 2));
    EXPECT_EQ(rs.GetRecordCount(), 2);

    // Both 'three' rows go through the connection, behind the recordset's back. Reopening with an
    // empty text then counts 0, which shows that the stored select is really run again and not
    // answered from the records read before.
    ASSERT_TRUE(m_db.Execute("delete from files where name='three'"));
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "", 2));
    EXPECT_EQ(rs.GetRecordCount(), 0);
}

TEST_F(AdoLayerTest, EditsAreCommittedByUpdate) {
    CADORecordset rs;
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from files where id=1", 2));
    EXPECT_TRUE(rs.Update()) << "no edit pending";
    rs.Edit();
    EXPECT_EQ(rs.GetEditStatus(), 2);
    // The two chunks join into one value of 4 bytes with a NUL in the middle, so the given lengths
    // must count and not a terminator.
    ASSERT_TRUE(rs.AppendChunk("data", "ab", 2));
    ASSERT_TRUE(rs.AppendChunk("data", "\0c", 2));
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.GetEditStatus(), 0);

    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from files where id=1", 2));
    std::string bytes;
    ASSERT_TRUE(rs.GetChunk("data", bytes));
    EXPECT_EQ(bytes, std::string("ab\0c", 4));
    // The record with id 2 had x'0102' from the start; reading it checks that the update was
    // limited to the record being edited.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from files where id=2", 2));
    ASSERT_TRUE(rs.GetChunk("data", bytes));
    EXPECT_EQ(bytes, "\x01\x02") << "only the edited record changed";

    // A refused commit cancels the edit.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from guarded", 2));
    rs.Edit();
    ASSERT_TRUE(rs.AppendChunk("data", "x", 1));
    // The trigger on this table aborts any update, so Edit and AppendChunk still succeed and the
    // failure appears only when Update writes. The edit status must be 0 again afterwards.
    EXPECT_FALSE(rs.Update());
    EXPECT_EQ(rs.GetEditStatus(), 0);
    EXPECT_EQ(rs.GetLastError(), linkrelay::kHrIntegrityViolation);
    // The report quotes the failing statement in square brackets behind an indent of eight blanks.
    EXPECT_NE(Report().find("        [select data from guarded]"), std::string::npos);
    EXPECT_TRUE(m_db.IsOpen()) << "only the unspecified error closes the connection";

    // A computed field has no record to write to.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select count(*) as c, max(data) as d from files", 2));
    rs.Edit();
    // The chunk is accepted even for the result of max(data); only Update finds that there is no
    // record to write to.
    ASSERT_TRUE(rs.AppendChunk("d", "x", 1));
    EXPECT_FALSE(rs.Update());
    EXPECT_EQ(rs.GetLastError(), linkrelay::kHrNotCapable);
}

TEST_F(AdoLayerTest, OnlyTheUnspecifiedErrorClosesTheConnection) {
    uint32_t fault = 0;
    std::vector<std::string> seen;
    // The hook sees the operation and its text before the statement runs, and a result other than
    // 0 is taken as its error. `fault` is captured by reference, so the test switches errors
    // without setting a new hook.
    linkrelay::SetAdoFaultHook([&](const std::string& operation, const std::string& text) {
        seen.push_back(operation + ":" + text);
        return fault;
    });
    CADORecordset rs;
    // Both codes go through the same steps, once with Execute and once with a recordset. Only
    // 0x80004005 may leave the connection closed.
    for (const uint32_t code : {0x80040E14u, 0x80004005u}) {
        // The fault is 0 while the connection opens, so that only the statement after it meets the
        // chosen code.
        fault = 0;
        ASSERT_TRUE(m_db.Open(""));
        fault = code;
        EXPECT_FALSE(m_db.Execute("delete from files"));
        EXPECT_EQ(m_db.GetLastError(), code);
        EXPECT_EQ(m_db.IsOpen(), code != 0x80004005u);
        fault = 0;
        ASSERT_TRUE(m_db.Open("")) << "an empty string reopens with the earlier one";
        fault = code;
        EXPECT_FALSE(rs.Open(m_db.GetActiveConnection(), "select * from files", 2));
        EXPECT_EQ(m_db.IsOpen(), code != 0x80004005u) << "the recordset closes its database's connection";
    }
    EXPECT_EQ(seen.back(), "query:select * from files");
    fault = 0;
    // No fault is set any more, so this failure comes from the closed connection alone, and
    // Execute does not reopen it.
    EXPECT_FALSE(m_db.Execute("delete from files")) << "closed";
    EXPECT_FALSE(m_db.IsOpen());
    ASSERT_TRUE(m_db.Open(""));
    CADORecordset check;
    ASSERT_TRUE(check.Open(m_db.GetActiveConnection(), "select * from files", 2));
    // Both rows are still there although "delete from files" was issued three times: twice it was
    // stopped by the fault and once by the closed connection.
    EXPECT_EQ(check.GetRecordCount(), 2) << "no faulted statement ran";
}

TEST_F(AdoLayerTest, ProviderKindsAndFailedOpens) {
    struct Case {
        const char* text;
        int kind;
    };
    // In these cases a provider name at the very start, or after two blanks, gives -1, while the
    // same name after "Provider=" is recognised. When both names occur, SQLOLEDB decides and gives
    // 0, even though it stands later in the text.
    for (const Case& c : {Case{"Provider=SQLOLEDB.1;Data Source=x", 0}, {"Provider=OraOLEDB.Oracle.1;Data Source=x", 1},
                          {"Provider=Other;Data Source=x", -1}, {"SQLOLEDB", -1}, {"  SQLOLEDB", -1},
                          {"Provider=OraOLEDB;Extended=SQLOLEDB", 0}, {"", -1}}) {
        EXPECT_EQ(GetProviderKind(c.text), c.kind) << c.text;
    }

    CADODatabase other;
    const std::string secret = "Provider=SQLOLEDB.1;Data Source=server;User ID=sa;Password=Secret-42";
    EXPECT_FALSE(other.Open(secret));
    EXPECT_EQ(other.GetLastError(), linkrelay::kHrProviderNotFound);
    // The kind is taken from the connection string even though the open failed.
    EXPECT_EQ(other.GetProviderKind(), 0);
    EXPECT_FALSE(other.Open("Data Source=" + m_scratch.text("missing.db3")));
    EXPECT_FALSE(std::filesystem::exists(m_scratch.path() / "missing.db3")) << "a database is never created";
    // SQLite does not read a file's header until it is first used, so opening alone would accept
    // this text file. The layer has to notice during Open that it is no database.
    writeFileBytes(m_scratch.path() / "plain.txt", "not a database at all, not at all");
    EXPECT_FALSE(other.Open("Data Source=" + m_scratch.text("plain.txt")));
    EXPECT_FALSE(other.IsOpen());

    const std::string report = Report();
    // rfind with position 0 can match only at the start of the report, so this compares the whole
    // first entry: process id, running number, code, meaning, source and description.
    EXPECT_EQ(report.rfind("PID:" + std::to_string(getpid()) + " (         1) [0]:  CADODatabase CADODataBase Error\n"
                           "\tCode = 800a0e7a\n\tCode meaning = Unknown error 0x800A0E7A\n\tSource = SQLite\n"
                           "\tDescription = Provider cannot be found. It may not be properly installed.\n\n",
                           0),
              0u)
        << report;
    // The three failed opens above wrote one entry each, so the last one carries number 3.
    EXPECT_NE(report.find("PID:" + std::to_string(getpid()) + " (         3) [0]:"), std::string::npos);
    EXPECT_NE(report.find("Code meaning = Unspecified error"), std::string::npos);
    EXPECT_EQ(report.find("Secret-42"), std::string::npos) << "connection strings never reach the report";
    EXPECT_EQ(report.find("missing.db3"), std::string::npos);
}

TEST_F(AdoLayerTest, TheErrorReportIsPrivateAndFollowsNoLink) {
    CADODatabase other;
    // Any failed open will do here; its only purpose is to make the layer write a report.
    other.Open("Provider=Other");
    const std::filesystem::path path = linkrelay::ReportErrPath();
    EXPECT_EQ(path, m_scratch.path() / "data" / "Strata" / "ReportErr.txt");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A link in its place is not followed.
    std::filesystem::remove(path);
    writeFileBytes(m_scratch.path() / "elsewhere.txt", "kept");
    // Creating a link fails when the name is taken, which is why the report is removed before this
    // step.
    std::filesystem::create_symlink(m_scratch.path() / "elsewhere.txt", path);
    other.Open("Provider=Other");
    EXPECT_EQ(readFileBytes(m_scratch.path() / "elsewhere.txt"), "kept");

    // A setting moves it.
    platform::SettingsStore::user().setString(L"Linkrelay", L"ReportErrFile",
                                              platform::utf8ToWide(m_scratch.text("moved/errors.txt")));
    other.Open("Provider=Other");
    // The test never creates the folder "moved", so finding the entry there also shows that the
    // folder is made when needed.
    EXPECT_NE(readFileBytes(m_scratch.path() / "moved/errors.txt").find("CADODataBase Error"), std::string::npos);
}

TEST_F(AdoLayerTest, ChunksGoToAndComeFromFiles) {
    // The length 9 has to be given, since a plain literal would end at its first byte, a NUL. The
    // line break inside would reveal any text translation on the way.
    const std::string bytes("\x00\x01\xFEzip\r\n\x00", 9);
    writeFileBytes(m_scratch.path() / "in.bin", bytes);
    writeFileBytes(m_scratch.path() / "empty.bin", "");
    CADORecordset rs;
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from files where id=1", 2));
    rs.Edit();
    // An empty file, a missing one and an overlong name each give 0 without ending the edit. The
    // comparison with out.bin below shows that they added nothing to the value either.
    EXPECT_EQ(rs.AppendChunkFromFile("data", m_scratch.text("empty.bin")), 0);
    EXPECT_EQ(rs.AppendChunkFromFile("data", m_scratch.text("missing.bin")), 0);
    EXPECT_EQ(rs.AppendChunkFromFile("data", m_scratch.text(std::string(520, 'p'))), 0);
    EXPECT_EQ(rs.AppendChunkFromFile("data", m_scratch.text("in.bin")), 1);
    ASSERT_TRUE(rs.Update());

    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from files where id=1", 2));
    EXPECT_EQ(rs.GetChunkToFile("data", m_scratch.text("out.bin")), 1);
    EXPECT_EQ(readFileBytes(m_scratch.path() / "out.bin"), bytes);
    EXPECT_EQ(rs.GetChunkToFile("data", m_scratch.text(std::string(520, 'q'))), 0);

    // The value in this table is null, so nothing is written and the target file must not even be
    // created.
    ASSERT_TRUE(rs.Open(m_db.GetActiveConnection(), "select data from guarded", 2));
    EXPECT_EQ(rs.GetChunkToFile("data", m_scratch.text("none.bin")), 0) << "a value of size 0";
    EXPECT_FALSE(std::filesystem::exists(m_scratch.path() / "none.bin"));
    EXPECT_EQ(rs.GetChunkToFile("nosuch", m_scratch.text("none.bin")), 0);
    EXPECT_EQ(rs.GetLastError(), linkrelay::kHrItemNotFound);
}

TEST_F(AdoLayerTest, PersistedRowsetFilesOpenAsRecordsets) {
    QueryTable table;
    table.columns = {{"id", 'i'}, {"data", 'b'}, {"name", 't'}};
    // The binary value contains a NUL, and the text has characters that XML must escape, so both
    // have to survive the trip out to the file and back. std::nullopt stands for a null value.
    table.rows = {{"1", std::string("\x0A\x1B\x00", 3), "a &<b>"}, {"2", std::nullopt, std::nullopt}};
    writeFileBytes(m_scratch.path() / "rowset.xml", RowsetXml(table));
    CADORecordset rs;
    ASSERT_EQ(rs.OpenFromFile(m_scratch.text("rowset.xml")), 1);
    ASSERT_EQ(rs.GetRecordCount(), 2);
    CADOFieldInfo info;
    ASSERT_TRUE(rs.GetFieldInfo(1, &info));
    EXPECT_EQ(info.m_nType, 205);
    EXPECT_EQ(rs.GetChunkToFile("data", m_scratch.text("value.bin")), 1);
    EXPECT_EQ(readFileBytes(m_scratch.path() / "value.bin"), std::string("\x0A\x1B\x00", 3));
    std::string name;
    ASSERT_TRUE(rs.GetFieldValue("name", name));
    EXPECT_EQ(name, "a &<b>");
    rs.MoveNext();
    // The second record's data is null, which gives 0 just like a null read from a database.
    EXPECT_EQ(rs.GetChunkToFile("data", m_scratch.text("value2.bin")), 0);
    EXPECT_TRUE(FilesIn(m_scratch.path() / "tmp" / ("strata-" + std::to_string(getuid()))).empty())
        << "the files the reader wrote for binary values are gone";
    EXPECT_EQ(rs.OpenFromFile(m_scratch.text("missing.xml")), 0);
}

TEST_F(AdoLayerTest, OnePassRecordsetsReadAsTheyGo) {
    CADORecordset rs;
    ASSERT_TRUE(rs.OpenForward(m_db.GetActiveConnection(), "select id, name from files order by id"));
    // The open already stands on the first record, so the count begins at 1; it reaches 2 only
    // after the pass.
    EXPECT_EQ(rs.GetRecordCount(), 1) << "only the records reached so far are counted";
    std::string name;
    ASSERT_TRUE(rs.GetFieldValue("name", name));
    EXPECT_EQ(name, "one");
    rs.MoveNext();
    // MoveFirst has no effect here: the second record, reached by the MoveNext before it, stays
    // current.
    rs.MoveFirst();
    ASSERT_TRUE(rs.GetFieldValue("name", name));
    EXPECT_EQ(name, "two") << "a one-pass recordset does not go back";
    rs.Edit();
    // As with a computed field, the chunk is accepted and only Update refuses the edit.
    EXPECT_TRUE(rs.AppendChunk("name", "x", 1));
    EXPECT_FALSE(rs.Update());
    EXPECT_EQ(rs.GetLastError(), linkrelay::kHrNotCapable);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEof());
    EXPECT_EQ(rs.GetRecordCount(), 2);

    // A record that cannot be read ends the pass with an error.
    PeerSqlEngine engine(m_file);
    // SQLite's abs fails for -9223372036854775808 because the positive number does not fit in 64
    // bits. The 1 stored before it lets the open succeed, so the error arises in the middle of the
    // pass.
    ASSERT_GE(engine.Execute("create table big(v INTEGER); insert into big values(1), (-9223372036854775808);"), 0);
    ASSERT_TRUE(rs.OpenForward(m_db.GetActiveConnection(), "select abs(v) as a from big order by rowid"));
    EXPECT_EQ(rs.GetLastError(), linkrelay::kHrNotCapable) << "the earlier error is still the last";
    rs.MoveNext();
    // A failed step also ends in IsEof, so a reader tells a broken pass from a finished one only
    // by the last error.
    EXPECT_TRUE(rs.IsEof());
    EXPECT_EQ(rs.GetLastError(), linkrelay::kHrErrorsInCommand);
    EXPECT_TRUE(m_db.IsOpen());
}

TEST_F(AdoLayerTest, AnOracleConnectionRunsTheRewrittenStatement) {
    // The kind comes from the whole connection string.
    CADODatabase oracle;
    // The provider is still SQLite and the file is the same; the name in the extended properties
    // alone makes the kind 1 and switches the rewriting on.
    ASSERT_TRUE(oracle.Open(ConnectionString("Extended Properties=OraOLEDB")));
    EXPECT_EQ(oracle.GetProviderKind(), 1);
    std::vector<std::string> executed;
    linkrelay::SetAdoFaultHook([&](const std::string& operation, const std::string& text) {
        // Only statements run through Execute are recorded, and returning 0 lets each of them go
        // on.
        if (operation == "execute") executed.push_back(text);
        return 0u;
    });
    // The result is left unchecked because SQLite cannot run the rewritten block; only the text
    // handed to the engine matters.
    oracle.Execute("update [files] set name='a b' where id=1; update dbo.files set name='c' where id=2");
    m_db.Execute("update [files] set name='x' where id=1");
    ASSERT_EQ(executed.size(), 2u);
    // The brackets and "dbo." are gone, the literal 'a b' keeps its blank, and the two parts are
    // joined in one block with a semicolon after the last.
    EXPECT_EQ(executed[0], "BEGIN update files set name='a b' where id=1; update files set name='c' where id=2;END;");
    EXPECT_EQ(executed[1], "update [files] set name='x' where id=1") << "other providers run the statement as given";
}
