// The local database mode: the pool of named connections, result sets
// filled from local queries, the file transfers and the local branches of
// the database requests, with connections the caller manages or that each
// request opens with the server's connection string (message 710).
#include "NetCallTestSupport.h"

#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"
#include "net/call/BqsServer.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/tcp/tests/support/CollabTestPeer.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace netcalltest;

// Each test starts with a new SQLite file and the layer switched to local mode. A server address
// is stored as well, so a request that did go out would be recorded by the scripted transport;
// that is why several tests end by checking that Requests() is empty.
class LocalDataTest : public NetCallFixture {
protected:
    void SetUp() override {
        // Has to come first: it creates the module folder that WriteServerType writes into and
        // resets the server state that the following lines fill in.
        NetCallFixture::SetUp();
        WriteServerType("TCP_IP");
        CBqsServer::SetConinfo("10.1.2.3", 9100);
        m_file = m_scratch.text("local.db3");
        PeerSqlEngine engine(m_file);
        // The script passes through gbkToUtf8 before it is stored, while the name is later
        // compared with an unconverted literal, so the query path has to convert texts back. The
        // NULLs are spread over both records so that no column can take its type or width from the
        // first record alone.
        ASSERT_GE(engine.Execute(platform::gbkToUtf8(
                      "create table items(id INT, n INT, flag BIT, data BLOB, stamp DATETIME, x FLOAT, "
                      "name VARCHAR(20));"
                      "insert into items values(1, NULL, 1, x'0102', '2015-03-07 08:09:10', 2.5, '  钻孔 A  ');"
                      "insert into items values(2, 12345, 0, NULL, NULL, NULL, NULL);"
                      "create table files(id INTEGER PRIMARY KEY, data BLOB);"
                      "insert into files values(1, x'CAFE');")),
                  0);
        CBqsServer::UseLocalDB(1);
    }
    void TearDown() override {
        // Closing a name that is not registered just returns 0, so the list may hold names the
        // finished test never opened. PLATDB is on it because the settings query uses a connection
        // of that name.
        for (const char* name : {"GEODB", "PLATDB", "Main", "Empty"}) CBqsServer::CloseLocalDB(name);
        NetCallFixture::TearDown();
    }

    // Serves both as the string a test passes to OpenLocalDB and as the one the scripted server
    // hands out for message 710.
    std::string ConnectionString() const { return "Provider=SQLite;Data Source=" + m_file; }

    // Path of the test's database file inside the scratch folder. ConnectionString() depends on
    // it, so it is useful only after SetUp.
    std::string m_file;
};

TEST_F(LocalDataTest, ConnectionsAreNamedWithoutRegardToCase) {
    EXPECT_EQ(CBqsServer::OpenLocalDB("Main", ConnectionString()), 1);
    EXPECT_EQ(CBqsServer::OpenLocalDB("MAIN", "Data Source=" + m_scratch.text("missing.db3")), 1)
        << "the entry reopens with the string it was created with";
    EXPECT_EQ(CBqsServer::CloseLocalDB("main"), 1);
    EXPECT_EQ(CBqsServer::CloseLocalDB("Main"), 0) << "there was one entry";
    EXPECT_EQ(CBqsServer::CloseLocalDB("never"), 0);

    EXPECT_EQ(CBqsServer::OpenLocalDB("Empty", ""), 0);
    const std::string sql = "select * from items";
    CBqsDbRes res;
    // The entry exists but has no open database, which gives 1. After CloseLocalDB removes the
    // entry the same query gives 1 again, so the code does not tell a failed open from an unknown
    // name.
    EXPECT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "Empty", 0), 1);
    EXPECT_EQ(CBqsServer::CloseLocalDB("Empty"), 1) << "registered although its open failed";
    EXPECT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "Empty", 0), 1) << "unknown name";
    EXPECT_TRUE(m_transport->Requests().empty()) << "caller-managed connections ask the server nothing";
}

TEST_F(LocalDataTest, QueriesFillTheResultSet) {
    ASSERT_EQ(CBqsServer::OpenLocalDB("GEODB", ConnectionString()), 1);
    const std::string sql = "select * from items order by id";
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "GEODB", 0), 0);
    ASSERT_EQ(res.GetFieldCount(), 7);
    ASSERT_EQ(res.GetRecordCount(), 2);
    struct FieldCase {
        const char* name;
        uint8_t type;
        int width;
    };
    // Widths come from the values of all records: n is 5 for 12345 although the first record holds
    // NULL, and stamp is 19 characters. The name is 6 bytes, two for each Chinese character plus a
    // space and a letter, counted after trimming. The double has a fixed 8 and the blob 0.
    for (const FieldCase& c : {FieldCase{"id", 3, 1}, {"n", 3, 5}, {"flag", 11, 1}, {"data", 205, 0},
                               {"stamp", 135, 19}, {"x", 5, 8}, {"name", 200, 6}}) {
        const int field = res.GetFieldNameId(c.name);
        // Stops the test on an unknown name, because a negative id must not be used as the field
        // index below.
        ASSERT_GE(field, 0) << c.name;
        EXPECT_EQ(res.GetFieldType(field), c.type) << c.name;
        EXPECT_EQ(res.GetFiledLength(field), c.width) << c.name;
    }
    EXPECT_EQ(res._int(0, "n"), 0) << "null integers are 0";
    EXPECT_EQ(res._int(0, "flag"), 1) << "true is 1";
    EXPECT_EQ(res._int(1, "flag"), 0);
    // The record holds two bytes here, yet a blob reads as an empty text, in line with its
    // reported width of 0.
    EXPECT_EQ(res._str(0, "data"), "");
    EXPECT_EQ(res._str(0, "stamp"), "2015-03-07 08:09:10");
    EXPECT_DOUBLE_EQ(res._dabl(0, "x"), 2.5);
    EXPECT_EQ(res._str(0, "name"), "钻孔 A") << "texts are trimmed";
    EXPECT_EQ(res._str(1, "name"), "");

    // A result set used again holds the new result only.
    const std::string other = "select id from files";
    ASSERT_EQ(CBqsDatabase::SelectSQL(&other, &res, "GEODB", 0), 0);
    EXPECT_EQ(res.GetFieldCount(), 1);
    EXPECT_EQ(res.GetRecordCount(), 1);

    // Stored procedures run their text as a statement; statements change the database.
    const std::string insert = "insert into files(data) values(x'01')";
    EXPECT_EQ(CBqsDatabase::ExecuteSP(&insert, &res, "GEODB", 0), 0);
    // The insert above gave no id, so SQLite numbers the record itself: 1 is taken, the new one
    // gets 2, and this update finds it.
    const std::string update = "update files set data = x'02' where id = 2";
    EXPECT_EQ(CBqsDatabase::ExecuteSQL(&update, "GEODB"), 0);
    const std::string broken = "update nowhere set a = 1";
    EXPECT_EQ(CBqsDatabase::ExecuteSQL(&broken, "GEODB"), 1);
    EXPECT_EQ(CBqsDatabase::SelectSQL(&broken, &res, "GEODB", 0), 1);
    const std::string empty;
    EXPECT_EQ(CBqsDatabase::SelectSQL(&empty, &res, "GEODB", 0), 1);
    // Two records show that the insert was kept, and that a result set can be filled again after
    // queries that failed with it.
    ASSERT_EQ(CBqsDatabase::SelectSQL(&other, &res, "GEODB", 0), 0);
    EXPECT_EQ(res.GetRecordCount(), 2);
    EXPECT_TRUE(m_transport->Requests().empty());
}

TEST_F(LocalDataTest, FilesGoIntoAndComeOutOfFields) {
    ASSERT_EQ(CBqsServer::OpenLocalDB("GEODB", ConnectionString()), 1);
    const std::string target = m_scratch.text("out.bin");
    EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 0);
    EXPECT_EQ(readFileBytes(target), "\xCA\xFE");
    std::filesystem::remove(target);
    EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select id, data from files", target.c_str(), "GEODB"), 1);
    EXPECT_FALSE(std::filesystem::exists(target)) << "two fields";

    // The length is given because the content starts with a zero byte; built from the bare
    // literal, the string would be empty.
    writeFileBytes(m_scratch.path() / "in.bin", std::string("\x00new", 4));
    const std::string in = m_scratch.text("in.bin");
    // In local mode the first argument is a select that finds the record to change and the second
    // names the field to fill. With no record found there is nothing to write into, and the result
    // is 1.
    EXPECT_EQ(CBqsDatabase::UpdateFileToDB("select data from files where id=7", "data", in.c_str(), "GEODB"), 1)
        << "no record";
    EXPECT_EQ(CBqsDatabase::UpdateFileToDB("select data from files where id=1", "data", in.c_str(), "GEODB"), 0);
    // The target was removed earlier and the refused download did not create it, so these bytes
    // can only come from this call.
    EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 0);
    EXPECT_EQ(readFileBytes(target), std::string("\x00new", 4));

    const std::vector<std::string> batch = {"delete from files"};
    // Batches and file inserts answer -1 in local mode and are not passed on to the server either,
    // as the last check shows.
    EXPECT_EQ(CBqsDatabase::ExecuteMultiSQL(&batch, "GEODB"), -1);
    EXPECT_EQ(CBqsDatabase::InsertFileToDB("a", "b", "c", in.c_str(), "GEODB"), -1);
    EXPECT_TRUE(m_transport->Requests().empty());
}

TEST_F(LocalDataTest, ADownloadLeavesAReadOnlyTargetAsItIs) {
    ASSERT_EQ(CBqsServer::OpenLocalDB("GEODB", ConnectionString()), 1);
    // A folder of its own lets the listing at the end reveal a temporary file left beside the
    // target.
    const std::filesystem::path folder = m_scratch.path() / "downloads";
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "kept.bin";
    writeFileBytes(target, "the user's own bytes");
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    std::filesystem::permissions(target, readOnly);
    EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 1);
    EXPECT_EQ(readFileBytes(target), "the user's own bytes");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, readOnly);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"kept.bin"});
}

TEST_F(LocalDataTest, RequestsOpenTheirOwnConnectionsWithTheServersString) {
    CBqsServer::CareOpenDBConn(0);
    std::string answer = ConnectionString();
    // The answer is captured by reference, so clearing it further down changes the reply without a
    // new handler. The reply is "1" followed by the connection string, or "0" alone.
    m_transport->SetHandler([&answer](const SentMessage& m, CMsgContent& reply) {
        EXPECT_EQ(m.id, 710);
        reply.WriteString(answer.empty() ? "0" : "1");
        if (!answer.empty()) reply.WriteString(answer.c_str());
        return 0;
    });
    const std::string sql = "select id from items";
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "GEODB", 0), 0);
    EXPECT_EQ(res.GetRecordCount(), 2);
    std::vector<std::string> asked;
    // The first field of message 710 is the name of the connection wanted. PLATDB comes first
    // because the settings are due before the first query; its file has no settings table, and the
    // request succeeds all the same.
    for (const SentMessage& m : m_transport->Requests()) asked.push_back(m.fields.at(0));
    EXPECT_EQ(asked, (std::vector<std::string>{"PLATDB", "GEODB"})) << "the settings query runs locally too";
    EXPECT_EQ(CBqsServer::CloseLocalDB("GEODB"), 0) << "closed after the request";

    answer.clear();
    EXPECT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "GEODB", 0), 1) << "no string from the server";
    // A request that got no string leaves no entry behind, whereas OpenLocalDB keeps one even when
    // its open fails.
    EXPECT_EQ(CBqsServer::CloseLocalDB("GEODB"), 0);
}

// The same against the TCP test peer, which names its own database file.
TEST(LocalDataEndToEnd, EachQueryAsksOnlyForTheConnectionString) {
    ScratchFolder scratch;
    PeerSqlEngine engine(scratch.text("server.db3"));
    ASSERT_EQ(engine.Execute("create table boreholes(id INT, name TEXT);"
                             "insert into boreholes values(1, 'ZK-1'), (2, 'ZK-2');"),
              2);
    NetCallPeerSession session(scratch.path(), engine);
    ASSERT_TRUE(session.Start());
    CBqsServer::UseLocalDB(1);
    CBqsServer::CareOpenDBConn(0);
    const std::string sql = "select id, name from boreholes order by id";
    // The first round asks twice, for the settings query and for the query itself, and the second
    // round once, which makes the three 710 messages after the login. This count needs the
    // settings to be still due when the test starts.
    for (int round = 0; round < 2; ++round) {
        CBqsDbRes res;
        ASSERT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "GEODB", 0), 0);
        ASSERT_EQ(res.GetRecordCount(), 2);
        EXPECT_EQ(res._str(1, "name"), "ZK-2");
    }
    std::vector<uint32_t> ids;
    for (const collabtest::PeerRequest& r : session.Peer().Requests()) ids.push_back(r.MsgId());
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 710, 710, 710})) << "login, then only connection strings";

    engine.SetConnectionString("");
    CBqsDbRes res;
    EXPECT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "GEODB", 0), 1);
    // No fixture resets the layer for this test, so it puts both switches back itself for the
    // tests that follow.
    CBqsServer::UseLocalDB(0);
    CBqsServer::CareOpenDBConn(1);
}

TEST_F(LocalDataTest, AQueryWhoseRecordsCannotAllBeReadFails) {
    ASSERT_EQ(CBqsServer::OpenLocalDB("GEODB", ConnectionString()), 1);
    PeerSqlEngine engine(m_file);
    ASSERT_GE(engine.Execute("create table big(v INTEGER); insert into big values(1), (-9223372036854775808);"), 0);
    // SQLite's abs() raises an integer overflow for -9223372036854775808, whose positive value
    // does not fit in 64 bits. Ordering by rowid puts the readable record first, so the failure
    // comes in the middle of reading, and the query must give 1 rather than succeed with one
    // record.
    const std::string sql = "select abs(v) as a from big order by rowid";
    CBqsDbRes res;
    EXPECT_EQ(CBqsDatabase::SelectSQL(&sql, &res, "GEODB", 0), 1);
}
