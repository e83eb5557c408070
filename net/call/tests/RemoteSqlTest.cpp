/*
 * Checks the database requests that go to a server, from the message sent to the code and data the
 * caller gets back. ServeQueries installs a handler that tells the settings query from the test's
 * own query and answers each with prepared bytes; the tests then read the recorded messages, the
 * result set and the result folder. The settings row decides about compression and caching and is
 * read once until it is reset, so tests that compare settings call ResetSettings between cases.
 * Several tests also check that the result folder is empty, on failure as well as on success.
 */
#include "NetCallTestSupport.h"

#include "collab/common/LoginParamRecord.h"
#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"
#include "net/call/BqsServer.h"
#include "net/call/SqlCache.h"
#include "net/http/tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

using namespace netcalltest;

namespace {

using StringList = std::vector<std::string>;

// The second record has no depth, so a null value passes through the parsers in the tests that use
// this table.
QueryTable Boreholes() {
    QueryTable t;
    t.columns = {{"id", 'i'}, {"name", 't'}, {"depth", 'r'}};
    t.rows = {{"1", "ZK-1", "12.5"}, {"2", "ZK-2", std::nullopt}};
    return t;
}

}  // namespace

// Starts with a stored TCP server. Tests that want HTTP rewrite the server type, and have to pass
// ServeQueries the schema form of their data, as only the settings reply picks its form by itself.
class RemoteSqlTest : public NetCallFixture {
protected:
    void SetUp() override {
        NetCallFixture::SetUp();
        CBqsServer::SetConinfo("10.1.2.3", 9100);
        WriteServerType("TCP_IP");
    }

    // Answers the settings query with `settings` and every other query with
    // `bytes` (`status` and `memory` as given).
    void ServeQueries(const QueryTable& settings, std::string bytes, bool memory = false,
                      std::string status = "SUCCESS") {
        // Captured by value, because the handler runs long after this call has returned.
        m_transport->SetHandler([settings, bytes, memory, status](const SentMessage& m, CMsgContent& reply) {
            // A query has two fields, the connection name and the text, and the text identifies
            // the settings query. Its reply goes by file with the plain status whatever memory and
            // status say, so those two affect only the query under test.
            if (m.fields.size() == 2 && m.fields[1] == kSettingsSql) {
                return AnswerQuery(m, reply, m.http ? SchemaXml(settings) : RowsetXml(settings), false);
            }
            return AnswerQuery(m, reply, bytes, memory, status);
        });
    }

    // Messages with fewer than two fields are kept, so a malformed request shows up in the counts
    // instead of vanishing.
    std::vector<SentMessage> Queries() const {
        std::vector<SentMessage> out;
        for (const SentMessage& m : m_transport->Requests()) {
            if (m.fields.size() < 2 || m.fields[1] != kSettingsSql) out.push_back(m);
        }
        return out;
    }

    // A failed ASSERT leaves only this function; the calling test carries on with its next line.
    static void ExpectBoreholes(CBqsDbRes& res) {
        ASSERT_EQ(res.GetRecordCount(), 2);
        ASSERT_EQ(res.GetFieldCount(), 3);
        EXPECT_EQ(res._int(0, "id"), 1);
        EXPECT_EQ(res._str(1, "name"), "ZK-2");
        EXPECT_DOUBLE_EQ(res._dabl(0, "depth"), 12.5);
    }

    const std::string m_sql = "select id,name,depth from boreholes";
};

TEST_F(RemoteSqlTest, FirstQueryFetchesTheSettingsRowFirst) {
    ServeQueries(SettingsTable("0", "0", "0", "0", "0"), RowsetXml(Boreholes()));
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
    ExpectBoreholes(res);

    std::vector<SentMessage> sent = m_transport->Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, 200);
    EXPECT_EQ(sent[0].fields, (StringList{"PLATDB", kSettingsSql}));
    EXPECT_EQ(sent[1].id, 200);
    EXPECT_EQ(sent[1].fields, (StringList{"GEODB", m_sql}));
    EXPECT_EQ(sent[1].transfer, 0);
    EXPECT_EQ(sent[1].replyMode, 0);
    const std::string name = std::filesystem::path(sent[1].replyFile).filename().string();
    // 11 characters for "TempClient_", 38 for a GUID in braces and 4 for ".txt", 53 in all.
    // Asserted because the substr calls and the loop below index into the name.
    ASSERT_EQ(name.size(), 11u + 38u + 4u) << name;
    EXPECT_EQ(name.substr(0, 12), "TempClient_{");
    EXPECT_EQ(name.substr(48), "}.txt");
    // The 36 characters between the braces are grouped 8-4-4-4-12. Counted from position 12, the
    // hyphens fall on 12 + 8 = 20 and then on 25, 30 and 35.
    for (std::size_t i = 12; i < 48; ++i) {
        const bool hyphen = i == 20 || i == 25 || i == 30 || i == 35;
        EXPECT_TRUE(hyphen ? name[i] == '-' : std::isxdigit(static_cast<unsigned char>(name[i])) != 0) << name;
    }
    EXPECT_EQ(std::filesystem::path(sent[1].replyFile).parent_path(), ResultDir());
    EXPECT_TRUE(FilesIn(ResultDir()).empty()) << "result files are deleted";

    CBqsDbRes again;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &again, "GEODB", 0), 0);
    // Two messages from the first call and one from this one. After the update request below, the
    // next query costs two again, which makes five.
    EXPECT_EQ(m_transport->Requests().size(), 3u) << "the settings are read once";

    CBqsDatabase::SetNeedUpdateCompressState();
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &again, "GEODB", 0), 0);
    EXPECT_EQ(m_transport->Requests().size(), 5u) << "until a host asks for them again";
}

TEST_F(RemoteSqlTest, ResultInTheReplyEqualsResultInTheFile) {
    // The client names a file on every query, and the server decides whether to use it or to put
    // the bytes into the reply. Either way the caller sees the same records and no file remains.
    for (bool memory : {true, false}) {
        ServeQueries(SettingsTable("0", "0", "0", "0", "0"), RowsetXml(Boreholes()), memory);
        CBqsDbRes res;
        ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0) << memory;
        ExpectBoreholes(res);
        EXPECT_TRUE(FilesIn(ResultDir()).empty());
    }
}

TEST_F(RemoteSqlTest, CompressedQueriesFollowTheServerSettings) {
    struct Case {
        QueryTable settings;
        int expectedId;
    };
    // Compression needs "1" in both the second and the third value; "2" and "yes" count as off.
    // Message 210 asks for a compressed result and 200 for a plain one.
    const Case cases[] = {
        {SettingsTable("0", "1", "1", "0", "0"), 210},
        {SettingsTable("0", "1", "0", "0", "0"), 200},
        {SettingsTable("0", "0", "1", "0", "0"), 200},
        {SettingsTable("0", "1", "2", "0", "0"), 200},
        {SettingsTable("0", "yes", "1", "0", "0"), 200},
        // The user is offered the choice and has no saved choice.
        {SettingsTable("0", "1", "1", "1", "0"), 200},
    };
    for (const Case& c : cases) {
        // Without this the row read in the first case would serve all the others. The record of
        // messages is cleared too, because Queries() looks at everything sent so far.
        CBqsDatabase::ResetSettings();
        m_transport->sent.clear();
        // The reply is plain even when 210 was sent. That works because the status, not the
        // message id, says whether the bytes are compressed.
        ServeQueries(c.settings, RowsetXml(Boreholes()));
        CBqsDbRes res;
        ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
        ASSERT_EQ(Queries().size(), 1u);
        EXPECT_EQ(Queries()[0].id, c.expectedId) << c.settings.rows[0][1].value() << c.settings.rows[0][2].value();
    }
}

TEST_F(RemoteSqlTest, CompressedResultIsUnpackedAndDamagedOneGivesTen) {
    ServeQueries(SettingsTable("0", "1", "1", "0", "0"), webrelaytest::Gzip(RowsetXml(Boreholes())), false,
                 "SUCCESS_COMPRESS");
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
    ExpectBoreholes(res);
    EXPECT_TRUE(FilesIn(ResultDir()).empty());

    std::string damaged = webrelaytest::Gzip(RowsetXml(Boreholes()));
    // Half a gzip stream starts correctly and then breaks off, so the damage shows only while
    // unpacking. The other input, plain XML under the compressed status, is no gzip data from its
    // first byte. Both give 10, unlike a readable reply that is not a recordset, which gives 1.
    damaged.resize(damaged.size() / 2);
    for (const std::string& bytes : {damaged, RowsetXml(Boreholes())}) {
        ServeQueries(SettingsTable("0", "1", "1", "0", "0"), bytes, false, "SUCCESS_COMPRESS");
        CBqsDbRes broken;
        EXPECT_EQ(CBqsDatabase::SelectSQL(&m_sql, &broken, "GEODB", 0), 10);
        EXPECT_TRUE(FilesIn(ResultDir()).empty()) << "no file is left behind";
    }
}

TEST_F(RemoteSqlTest, QueryFailuresGiveTheirCodes) {
    CBqsDbRes res;
    const std::string empty;
    // No handler is set yet, so a request would fail with -1; the 1 shows that the empty text is
    // turned down beforehand.
    EXPECT_EQ(CBqsDatabase::SelectSQL(&empty, &res, "GEODB", 0), 1);

    // Refused by the server.
    m_transport->SetHandler([](const SentMessage&, CMsgContent& reply) {
        reply.WriteString("ERROR");
        const std::string code = Le32Field(17);
        reply.WriteBytes(code.data(), 4);
        return 0;
    });
    // The server's own number, 17, does not reach the caller; a refusal gives 3.
    EXPECT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 3);

    // Fields after the status missing.
    m_transport->SetHandler([](const SentMessage&, CMsgContent& reply) {
        reply.WriteString("SUCCESS");
        return 0;
    });
    // After the status a query reply must carry a number and the kind of result. Ending at the
    // status gives 2.
    EXPECT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 2);

    // Not a recordset.
    ServeQueries(SettingsTable("0", "0", "0", "0", "0"), "not xml");
    EXPECT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 1);

    // Transport failure.
    m_transport->SetHandler([](const SentMessage&, CMsgContent&) { return -1; });
    EXPECT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), -1);
    EXPECT_TRUE(FilesIn(ResultDir()).empty());

    // A transport that throws becomes a result code too.
    m_transport->SetHandler([](const SentMessage&, CMsgContent&) -> int { throw std::runtime_error("broken"); });
    // The exception must not leave SelectSQL, whose callers expect a code; it gives the same -1 as
    // a transport that reports failure.
    EXPECT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), -1);
}

TEST_F(RemoteSqlTest, HttpQueriesUseTheSchemaFormAndTheCompressArgument) {
    WriteServerType("WEB_IIS");
    // These settings lead to message 210 over TCP. Over HTTP the same wish travels as the compress
    // argument, and the id stays 200.
    ServeQueries(SettingsTable("0", "1", "1", "0", "0"), SchemaXml(Boreholes()));
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
    ExpectBoreholes(res);
    const std::vector<SentMessage> sent = m_transport->Requests();
    // Asserted because the checks below index into the list.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].http);
    EXPECT_EQ(sent[0].compress, 0) << "the settings query is never compressed";
    EXPECT_EQ(sent[1].id, 200) << "over HTTP the id is always 200";
    EXPECT_EQ(sent[1].compress, 1);
}

TEST_F(RemoteSqlTest, ExecuteSqlAndBatches) {
    const std::string sql = "update boreholes set depth=1";
    for (const char* status : {"SUCCESS", "FAIL"}) {
        m_transport->SetHandler([status](const SentMessage& m, CMsgContent& reply) {
            EXPECT_EQ(m.id, 300);
            // Checks placed in the handler run only when a message arrives. They apply to the
            // empty statement after the loop as well: sending it would fail this comparison.
            EXPECT_EQ(m.fields, (StringList{"GEODB", "update boreholes set depth=1"}));
            EXPECT_EQ(m.transfer, 0);
            // A statement returns no records, so the reply names no file.
            EXPECT_TRUE(m.replyFile.empty());
            reply.WriteString(status);
            return 0;
        });
        EXPECT_EQ(CBqsDatabase::ExecuteSQL(&sql, "GEODB"), std::string(status) == "SUCCESS" ? 0 : 1);
    }
    const std::string empty;
    EXPECT_EQ(CBqsDatabase::ExecuteSQL(&empty, "GEODB"), 1);

    const std::vector<std::string> batch = {"delete from a", "insert into a values(1)"};
    struct Case {
        StringList reply;
        int expected;
    };
    // One number comes back as it is, so 2 gives 2; with the second number 5 the result is 105. A
    // refused batch gives 0, which for ExecuteSQL means success, so the two results must not be
    // tested in the same way.
    for (const Case& c : {Case{{"SUCCESS", Le32Field(2), Le32Field(5)}, 105}, Case{{"FAIL"}, 0},
                          Case{{"SUCCESS", Le32Field(2)}, 2}}) {
        m_transport->SetHandler([&c](const SentMessage& m, CMsgContent& reply) {
            EXPECT_EQ(m.id, 310);
            EXPECT_FALSE(m.http);
            // The number of statements comes before the statements themselves.
            EXPECT_EQ(m.fields, (StringList{"GEODB", Le32Field(2), "delete from a", "insert into a values(1)"}));
            reply.WriteString(c.reply[0].c_str());
            // Written as four raw bytes, because the zero bytes inside would end a string early.
            for (std::size_t i = 1; i < c.reply.size(); ++i) reply.WriteBytes(c.reply[i].data(), 4);
            return 0;
        });
        EXPECT_EQ(CBqsDatabase::ExecuteMultiSQL(&batch, "GEODB"), c.expected);
    }
    // Without a handler the transport answers -1, which the batch call passes on. It also drops
    // the handler that referred to the loop's last case.
    m_transport->SetHandler(nullptr);
    EXPECT_EQ(CBqsDatabase::ExecuteMultiSQL(&batch, "GEODB"), -1);
}

TEST_F(RemoteSqlTest, FileUploadsReportARefusal) {
    const std::string file = m_scratch.text("report.dat");
    writeFileBytes(file, "payload");
    // A file that does not exist and an empty file name are both turned down with 1 before
    // anything is sent, as the empty record confirms.
    EXPECT_EQ(CBqsDatabase::UpdateFileToDB("update t set f=? where id=1", "f", m_scratch.text("none.dat").c_str(),
                                           "GEODB"),
              1);
    EXPECT_EQ(CBqsDatabase::UpdateFileToDB("update t", "f", "", "GEODB"), 1);
    EXPECT_TRUE(m_transport->Requests().empty());

    struct Case {
        const char* status;
        int expected;
    };
    // A reply without any field counts as success, just like "SUCCESS"; "FAIL" gives 3.
    for (const Case& c : {Case{"SUCCESS", 0}, Case{"FAIL", 3}, Case{nullptr, 0}}) {
        m_transport->SetHandler([&c](const SentMessage&, CMsgContent& reply) {
            if (c.status) reply.WriteString(c.status);
            return 0;
        });
        EXPECT_EQ(CBqsDatabase::UpdateFileToDB("update t set f=? where id=1", "f", file.c_str(), "GEODB"), c.expected);
        EXPECT_EQ(CBqsDatabase::InsertFileToDB("t1", "t2", "t3", file.c_str(), "GEODB"), c.expected);
    }
    const std::vector<SentMessage> sent = m_transport->Requests();
    ASSERT_GE(sent.size(), 2u);
    // The first two messages are the update and the insert of the first case. No settings query
    // comes before them, since uploads do not need the settings.
    EXPECT_EQ(sent[0].id, 400);
    EXPECT_EQ(sent[0].fields, (StringList{"GEODB", "update t set f=? where id=1", "f"}));
    // The header carries the bare file name, while the local file keeps its full path.
    EXPECT_EQ(sent[0].name, "report.dat");
    EXPECT_EQ(sent[0].localFile, file);
    EXPECT_EQ(sent[0].mode, 1);
    EXPECT_EQ(sent[0].transfer, 0);
    EXPECT_EQ(sent[1].id, 600);
    EXPECT_EQ(sent[1].fields, (StringList{"GEODB", "t1", "t2", "t3"}));
    EXPECT_EQ(sent[1].name, "report.dat");
}

TEST_F(RemoteSqlTest, DownloadWritesTheOneBinaryValue) {
    QueryTable one;
    one.columns = {{"data", 'b'}};
    // A zero byte and 0xFF are included so that treating the value as text would be noticed. The
    // length is given because the literal would otherwise end at the zero byte.
    one.rows = {{std::string("\x01\x02\x00\xFF", 4)}};
    QueryTable two = one;
    two.rows.push_back({std::string("zz")});
    QueryTable text;
    text.columns = {{"data", 't'}};
    text.rows = {{std::string("abc")}};

    const std::string target = m_scratch.text("out.bin");
    ServeQueries(SettingsTable("0", "0", "0", "0", "0"), RowsetXml(one));
    ASSERT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 0);
    EXPECT_EQ(readFileBytes(target), std::string("\x01\x02\x00\xFF", 4));
    EXPECT_EQ(Queries().back().id, 200);
    // Removed so that the checks in the loop can tell whether a refused download creates the file.
    std::filesystem::remove(target);

    // One input has two records and the other a text column instead of a binary one. Either is
    // refused with 1, and the target is not created.
    for (const QueryTable& bad : {two, text}) {
        ServeQueries(SettingsTable("0", "0", "0", "0", "0"), RowsetXml(bad));
        EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files", target.c_str(), "GEODB"), 1);
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    EXPECT_TRUE(FilesIn(ResultDir()).empty());

    // Over HTTP the schema form names the target through its parts.
    WriteServerType("WEB_IIS");
    // The reset drops the stored server along with the rest, so the address has to be set again
    // after it.
    CBqsServer::ResetState();
    CBqsServer::SetConinfo("10.1.2.3", 9100);
    ServeQueries(SettingsTable("0", "0", "0", "0", "0"), SchemaXml(one));
    ASSERT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 0);
    EXPECT_EQ(readFileBytes(target), std::string("\x01\x02\x00\xFF", 4));
    EXPECT_TRUE(Queries().back().http);
    EXPECT_EQ(Queries().back().compress, 0);

    // A target without an extension is written under its own name, with no
    // trailing dot added.
    const std::string bare = m_scratch.text("report");
    ServeQueries(SettingsTable("0", "0", "0", "0", "0"), SchemaXml(one));
    ASSERT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", bare.c_str(), "GEODB"), 0);
    EXPECT_EQ(readFileBytes(bare), std::string("\x01\x02\x00\xFF", 4));
    EXPECT_FALSE(std::filesystem::exists(bare + "."));
}

// A target the user made read-only keeps its bytes and mode over TCP (the
// rowset form) and HTTP (the schema form): the download fails, and neither
// the target's folder nor the result folder keeps anything of it.
TEST_F(RemoteSqlTest, DownloadLeavesAReadOnlyTargetAsItIs) {
    QueryTable one;
    one.columns = {{"data", 'b'}};
    one.rows = {{std::string("\x01\x02\x00\xFF", 4)}};
    // The target gets a folder to itself, so that anything left beside it shows in the listing.
    const std::filesystem::path folder = m_scratch.path() / "downloads";
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "kept.bin";
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    for (bool web : {false, true}) {
        // Names the round in failure messages, as both transports run through the same checks.
        SCOPED_TRACE(web ? "HTTP" : "TCP");
        WriteServerType(web ? "WEB_IIS" : "");
        CBqsServer::ResetState();
        CBqsServer::SetConinfo("10.1.2.3", 9100);
        // The content has to be written before the permissions are taken away.
        writeFileBytes(target, "the user's own bytes");
        std::filesystem::permissions(target, readOnly);
        ServeQueries(SettingsTable("0", "0", "0", "0", "0"), web ? SchemaXml(one) : RowsetXml(one));
        EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 1);
        EXPECT_EQ(readFileBytes(target), "the user's own bytes");
        EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, readOnly);
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"kept.bin"});
        EXPECT_TRUE(FilesIn(ResultDir()).empty());
        // Writable again, it takes the value.
        std::filesystem::permissions(target, readOnly | std::filesystem::perms::owner_write);
        ServeQueries(SettingsTable("0", "0", "0", "0", "0"), web ? SchemaXml(one) : RowsetXml(one));
        EXPECT_EQ(CBqsDatabase::DownloadFileFromDB("select data from files where id=1", target.c_str(), "GEODB"), 0);
        EXPECT_EQ(readFileBytes(target), std::string("\x01\x02\x00\xFF", 4));
        // Lets the next round create its target anew.
        std::filesystem::remove(target);
    }
}

TEST_F(RemoteSqlTest, OfflineCacheServesQueriesWhenSwitchedOn) {
    // The cache is a single object shared by the whole process, so it is pointed at the scratch
    // folder to keep other entries out of this test.
    CSqlCache::Instance().SetFolder(m_scratch.text("cache/"));
    // The first value switches caching on; with it, a query made with useCache 1 is stored as well
    // as answered.
    ServeQueries(SettingsTable("1", "0", "0", "0", "0"), RowsetXml(Boreholes()));
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 1), 0) << "online: fetched and cached";
    const std::size_t sentOnline = m_transport->Requests().size();

    // From here on cached queries are answered without the server. The message count noted above
    // is the baseline for the checks that follow.
    ASSERT_EQ(CBqsServer::SetCacheState(1), 1);
    CBqsDbRes cached;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &cached, "GEODB", 1), 0);
    ExpectBoreholes(cached);
    EXPECT_EQ(m_transport->Requests().size(), sentOnline) << "answered from the cache alone";

    const std::string other = "select 1";
    EXPECT_EQ(CBqsDatabase::SelectSQL(&other, &cached, "GEODB", 1), 1) << "a miss sends nothing";
    EXPECT_EQ(m_transport->Requests().size(), sentOnline);
    // A statement cannot be served from the cache, so it fails in this state instead of being
    // sent.
    EXPECT_EQ(CBqsDatabase::ExecuteSQL(&other, "GEODB"), 1);
    EXPECT_EQ(m_transport->Requests().size(), sentOnline);

    CBqsDbRes fresh;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &fresh, "GEODB", 0), 0);
    // Just one message more, because the settings were read during the first query.
    EXPECT_EQ(m_transport->Requests().size(), sentOnline + 1) << "useCache 0 goes to the server";
    EXPECT_TRUE(FilesIn(ResultDir()).empty());
    // The cache and its switch outlive the test, so both are put back by hand.
    CSqlCache::Instance().Clear();
    CBqsServer::SetCacheState(0);
}

TEST_F(RemoteSqlTest, OfferedCompressionFollowsTheUsersSavedChoice) {
    // The user's choice lives in the login-parameter record of kind 4 in the
    // user's data folder, here inside the scratch folder.
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied before setenv runs, which may invalidate the pointer that getenv returned.
    const std::string saved = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", m_scratch.text("data").c_str(), 1);
    struct Case {
        bool haveRecord;
        int32_t choice;
        int expectedId;
    };
    // The case without a record has to come first, because the record saved by a later case stays
    // in the folder. With nothing saved the query goes uncompressed; a saved 1 gives 210 and a
    // saved 0 gives 200.
    for (const Case& c : {Case{false, 0, 200}, Case{true, 1, 210}, Case{true, 0, 200}}) {
        if (c.haveRecord) {
            LoginParamRecord record;
            // The fill comes before the choice is written, as it would otherwise overwrite it.
            FillRandomBytes(record, 4);
            const uint32_t word = static_cast<uint32_t>(c.choice);
            // Stores the choice in little-endian order, lowest byte first: 1 becomes 01 00 00 00.
            for (int i = 0; i < 4; ++i) {
                record.payload[LoginParamRecord::kCompressedOffset + i] = static_cast<unsigned char>(word >> (8 * i));
            }
            ASSERT_EQ(SaveLoginRecord(record), 1);
        }
        CBqsDatabase::ResetSettings();
        m_transport->sent.clear();
        // The server's own default is "0" while the choice is offered, so the 210 in the second
        // case can come only from the user's record.
        ServeQueries(SettingsTable("0", "1", "0", "1", "0"), RowsetXml(Boreholes()));
        CBqsDbRes res;
        ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
        ASSERT_EQ(Queries().size(), 1u);
        EXPECT_EQ(Queries()[0].id, c.expectedId) << c.haveRecord << c.choice;
    }
    // The old pointer serves only to tell whether the variable was set. If it was not, it is
    // removed again rather than left empty.
    if (oldData) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST_F(RemoteSqlTest, StoredProceduresUseTheirOwnIdAndSkipTheSettingsOverTcp) {
    // The same row makes an ordinary query use 210. The procedure call keeps its id 900 because it
    // does not look at the settings here.
    ServeQueries(SettingsTable("0", "1", "1", "0", "0"), RowsetXml(Boreholes()));
    const std::string call = "exec p_boreholes 1";
    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::ExecuteSP(&call, &res, "GEODB", 0), 0);
    ExpectBoreholes(res);
    const std::vector<SentMessage> sent = m_transport->Requests();
    ASSERT_EQ(sent.size(), 1u) << "no settings query over TCP";
    EXPECT_EQ(sent[0].id, 900);
    EXPECT_EQ(sent[0].fields, (StringList{"GEODB", call}));
    // Without a result set to fill, the call is refused with 1, although the handler would have
    // answered it.
    EXPECT_EQ(CBqsDatabase::ExecuteSP(&call, nullptr, "GEODB", 0), 1);
    EXPECT_TRUE(FilesIn(ResultDir()).empty());
}
