/*
 * Runs queries and statements through the whole network layer and compares what arrives with the
 * contents of a small SQLite database. The fixture resets the layer's shared state, builds the
 * database and offers a TCP peer; tests add a loopback web server where they need one. The server
 * type written to the ini file steers the layer to one transport or leaves the choice to its
 * probe. Over TCP the peer works on the database itself, while HTTP answers are computed
 * beforehand and queued in the order the requests will come.
 */
#include "LinkrelayTestSupport.h"
#include "NetCallTestSupport.h"

#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"
#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "net/http/tests/support/NginxFrontServer.h"
#include "net/tcp/tests/support/CollabTestPeer.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using namespace netcalltest;
using collabtest::CollabTestPeer;
using collabtest::PeerRequest;

// The layer against a real server peer: the TCP test peer or the loopback
// HTTP server, both answering from the same SQLite database.
class EndToEndTest : public ::testing::Test {
protected:
    // The layer keeps its state in statics, so it is cleared before the folders are set; otherwise
    // a transport or setting of an earlier test would carry over.
    void SetUp() override {
        std::filesystem::create_directories(m_scratch.path() / "module");
        std::filesystem::create_directories(m_scratch.path() / "results");
        linkrelay::ResetTransports();
        linkrelay::SetModuleFolder(m_scratch.path() / "module");
        CBqsServer::ResetState();
        CBqsDatabase::ResetSettings();
        // Temporary result files go to a folder of their own, so that tests can check that none is
        // left behind.
        CBqsDatabase::SetFileTempInfo((m_scratch.text("results") + "/").c_str(), "rkcd", "tmp");
        // Prompts go to a scripted responder while a test runs, so no message box waits for a
        // person.
        m_sink = std::make_unique<platform::ScopedPromptSink>(std::make_shared<platform::ScriptedPromptResponder>());

        m_engine = std::make_unique<PeerSqlEngine>(m_scratch.text("server.db3"));
        // The database holds UTF-8 texts; the literals of this file are GBK.
        ASSERT_EQ(m_engine->Execute(platform::gbkToUtf8(
                      "create table CoD_sys_BaseInfo(CI_ServerSetCache TEXT, CI_ServerCompress TEXT, "
                      "CI_DefaultSelectCompress TEXT, CI_DefaultDisplayCompress TEXT, CI_DefaultDisplayDomain TEXT);"
                      "insert into CoD_sys_BaseInfo values('0','1','1','0','1');"
                      "create table boreholes(id INTEGER, name TEXT, depth REAL);"
                      "insert into boreholes values(1,'ZK-1 钻孔',12.5),(2,'ZK-2',NULL),(3,'a<b>&''c''',-3.25);")),
                  4);
    }

    // The peer stops before the layer is reset, and the prompt sink goes last so that messages
    // raised on the way still reach it.
    void TearDown() override {
        m_peer.Stop();
        ResetNetCallLayer();
        m_sink.reset();
    }

    // An empty type leaves the choice to the probe. The stream closes on return, so the file is
    // complete before the layer reads it.
    void WriteServerType(const std::string& type) {
        std::ofstream out(m_scratch.path() / "module" / "Sockrelay.ini", std::ios::trunc);
        out << "[Basic]\nServerType=" << type << "\n";
    }

    // A failed ASSERT in a helper returns from the helper only; the test body goes on and will
    // fail at its own checks.
    void StartTcpPeerAndLogIn() { ASSERT_TRUE(StartLoggedInPeer(m_peer, *m_engine)); }

    // Queues the HTTP answers of the next queries, computed from the database.
    void QueueHttpAnswer(webrelaytest::LoopbackHttpServer& server, const std::string& sql) {
        // The answer is fixed at this moment, so later changes to the database do not show in it.
        QueryTable table;
        ASSERT_TRUE(m_engine->Query(sql, table));
        server.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 0"}, SchemaXml(table)});
    }

    // Writes each cell as "name=value", so comparing two sets covers field names, field order and
    // row order as well as the values.
    static std::vector<std::vector<std::string>> Rows(const CBqsDbRes& res) {
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < res.GetRecordCount(); ++r) {
            std::vector<std::string> row;
            for (int f = 0; f < res.GetFieldCount(); ++f) row.push_back(res.GetFiledName(f) + "=" + res._str(r, f));
            rows.push_back(row);
        }
        return rows;
    }

    // Members are destroyed in reverse order: the peer goes before the engine it was given, and
    // the folder with the database file outlives both.
    ScratchFolder m_scratch;
    std::unique_ptr<PeerSqlEngine> m_engine;
    CollabTestPeer m_peer;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
    // The fixed order lets tests address rows by number.
    const std::string m_sql = "select id,name,depth from boreholes order by id";
    // Names the table with a database and owner in front, though SetUp creates it under the last
    // part alone; the engine has to accept both.
    const std::string m_settingsSql =
        "select CI_ServerSetCache,CI_ServerCompress,CI_DefaultSelectCompress,CI_DefaultDisplayCompress,"
        "CI_DefaultDisplayDomain from RkCoMis.dbo.CoD_sys_BaseInfo";
};

TEST_F(EndToEndTest, TcpAndHttpPeersReturnTheSameRows) {
    // Over TCP: the probe finds the server, the settings allow compression,
    // so the query goes out as message 210 and comes back packed.
    WriteServerType("");
    StartTcpPeerAndLogIn();
    CBqsDbRes overTcp;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &overTcp, "GEODB", 0), 0);
    EXPECT_EQ(CBqsServer::GetStoredServerType(), "TCP_IP");
    // These values come from the settings row inserted in SetUp, so they also show that the
    // settings were fetched before the query.
    EXPECT_EQ(CBqsDatabase::GetServerIsCompressMode(), 1);
    EXPECT_EQ(CBqsDatabase::GetDefaultDisplayDomain(), 1);
    std::vector<uint32_t> ids;
    for (const PeerRequest& r : m_peer.Requests()) ids.push_back(r.MsgId());
    // Comparing the whole list also catches a repeated or additional message, not just a missing
    // one.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0, 3, 200, 210}));
    EXPECT_TRUE(FilesIn(m_scratch.path() / "results").empty());

    // Over HTTP: the same database behind the web service.
    webrelaytest::LoopbackHttpServer web;
    // Both resets make the layer start over: it takes the server type from the rewritten ini file
    // and fetches the settings again. That is why two answers are queued and two requests counted.
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    WriteServerType("WEB_IIS");
    CBqsServer::SetConinfo("127.0.0.1", web.Port());
    // The settings answer has to be first, because the layer asks for them before its first query.
    QueueHttpAnswer(web, m_settingsSql);
    QueueHttpAnswer(web, m_sql);
    CBqsDbRes overHttp;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &overHttp, "GEODB", 0), 0);
    ASSERT_EQ(web.Requests().size(), 2u);
    EXPECT_NE(web.Requests()[1].body.find("boreholes"), std::string::npos);
    EXPECT_TRUE(web.Requests()[1].HasHeader("Accept-Encoding")) << "the server allows compressed results";

    ASSERT_EQ(overTcp.GetRecordCount(), 3);
    EXPECT_EQ(overTcp._str(0, "name"), "ZK-1 钻孔");
    EXPECT_EQ(overTcp._str(2, "name"), "a<b>&'c'");
    EXPECT_EQ(Rows(overTcp), Rows(overHttp));

    // A packed answer of the web service is unpacked the same way.
    QueryTable table;
    ASSERT_TRUE(m_engine->Query(m_sql, table));
    // One answer is enough now, as the settings are still held from the query before.
    web.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 0", "Content-Encoding: gzip"},
                    webrelaytest::Gzip(SchemaXml(table))});
    CBqsDbRes packed;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &packed, "GEODB", 0), 0);
    EXPECT_EQ(Rows(packed), Rows(overHttp));
    EXPECT_TRUE(FilesIn(m_scratch.path() / "results").empty());

    // The request offers deflate too: answers in that coding, as a zlib
    // stream or as bare deflate data, and in gzip under its old name give
    // the same rows.
    const std::vector<std::pair<const char*, std::string>> codings = {
        {"deflate", webrelaytest::Deflate(SchemaXml(table), true)},
        {"deflate", webrelaytest::Deflate(SchemaXml(table), false)},
        {"x-gzip", webrelaytest::Gzip(SchemaXml(table))},
    };
    // The layer must tell the two deflate forms apart by the data, since both come under the same
    // header.
    for (const auto& [coding, body] : codings) {
        SCOPED_TRACE(coding);
        const std::string codingHeader = std::string("Content-Encoding: ") + coding;
        web.QueueReply({200, "OK", {"OpStatus: SUCCESS", "OpResult: 0", codingHeader}, body});
        CBqsDbRes coded;
        ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &coded, "GEODB", 0), 0);
        EXPECT_EQ(Rows(coded), Rows(overHttp));
        EXPECT_TRUE(FilesIn(m_scratch.path() / "results").empty());
    }
}

TEST_F(EndToEndTest, RowsCompressedOnTheFlyByARealFrontServerReadAsTheServiceSentThem) {
    // The web service behind Debian's nginx, which compresses its answers
    // (chunked, with its own gzip stream) for clients that accept gzip.
    webrelaytest::LoopbackHttpServer web;
    // The front server passes requests on to the loopback server, so the requests can still be
    // examined there although the client only knows the front's port.
    webrelaytest::NginxFrontServer front(m_scratch.path() / "front", web.Port());
    std::string error;
    // A machine without a usable nginx skips the test instead of failing it.
    if (!front.Start(&error)) GTEST_SKIP() << "no nginx to test against: " << error;
    WriteServerType("WEB_IIS");
    CBqsServer::SetConinfo("127.0.0.1", front.Port());
    QueueHttpAnswer(web, m_settingsSql);
    QueueHttpAnswer(web, m_sql);
    CBqsDbRes overHttp;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &overHttp, "GEODB", 0), 0);
    ASSERT_EQ(web.Requests().size(), 2u);
    // Seen behind the front server, so the header was sent by the client and also passed on.
    EXPECT_TRUE(web.Requests()[1].HasHeader("Accept-Encoding")) << "the server allows compressed results";

    QueryTable table;
    ASSERT_TRUE(m_engine->Query(m_sql, table));
    ASSERT_EQ(overHttp.GetRecordCount(), 3);
    EXPECT_EQ(overHttp._str(0, "name"), "ZK-1 钻孔");
    EXPECT_EQ(overHttp._str(2, "name"), "a<b>&'c'");
    EXPECT_TRUE(FilesIn(m_scratch.path() / "results").empty());

    // The same rows uncompressed, for comparison: a query over TCP.
    CBqsServer::ResetState();
    CBqsDatabase::ResetSettings();
    // Names the transport outright, so no probe is needed to choose it.
    WriteServerType("TCP_IP");
    StartTcpPeerAndLogIn();
    CBqsDbRes overTcp;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &overTcp, "GEODB", 0), 0);
    EXPECT_EQ(Rows(overHttp), Rows(overTcp));
}

TEST_F(EndToEndTest, StatementsAndBatchesChangeThePeerDatabase) {
    WriteServerType("TCP_IP");
    StartTcpPeerAndLogIn();
    const std::string update = "update boreholes set depth=99 where id=2";
    EXPECT_EQ(CBqsDatabase::ExecuteSQL(&update, "GEODB"), 0);
    const std::string broken = "update nowhere set x=1";
    // A statement the database rejects gives 1, where success gives 0.
    EXPECT_EQ(CBqsDatabase::ExecuteSQL(&broken, "GEODB"), 1);

    const std::vector<std::string> batch = {"insert into boreholes values(4,'ZK-4',1)",
                                            "delete from boreholes where id=1"};
    // The batch call reports the other way round: this working batch gives 102 and the failing one
    // below gives 0, so its result must not be tested like that of ExecuteSQL.
    EXPECT_EQ(CBqsDatabase::ExecuteMultiSQL(&batch, "GEODB"), 102);
    const std::vector<std::string> failing = {"delete from nowhere"};
    EXPECT_EQ(CBqsDatabase::ExecuteMultiSQL(&failing, "GEODB"), 0);

    CBqsDbRes res;
    ASSERT_EQ(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
    // Three rows again: id 4 was added and id 1 deleted, which leaves 2, 3 and 4. Row 0 is
    // therefore id 2 with its NULL depth now 99, and row 2 is id 4.
    ASSERT_EQ(res.GetRecordCount(), 3);
    EXPECT_EQ(res._int(0, "id"), 2);
    EXPECT_DOUBLE_EQ(res._dabl(0, "depth"), 99.0);
    EXPECT_EQ(res._int(2, "id"), 4);

    const std::string bad = "select nothing from nowhere";
    // A rejected query has its own result, 3, different from the 1 of a rejected statement.
    EXPECT_EQ(CBqsDatabase::SelectSQL(&bad, &res, "GEODB", 0), 3);
}

// The empty server type forces a probe, and nothing accepts connections on the chosen port. The
// query must then fail with some result other than 0; the exact number is left open.
TEST_F(EndToEndTest, UnreachableServerFailsWithTheTransportResult) {
    WriteServerType("");
    const uint16_t port = webrelaytest::RefusingPort();
    CBqsServer::SetConinfo("127.0.0.1", port);
    CBqsDbRes res;
    EXPECT_NE(CBqsDatabase::SelectSQL(&m_sql, &res, "GEODB", 0), 0);
    EXPECT_EQ(CBqsServer::GetStoredServerType(), "WEB_IIS") << "the failed probe chose HTTP";
    EXPECT_EQ(CBqsServer::CheckSvrTei(0), 1);
    std::string value;
    ASSERT_EQ(CBqsServer::GetNetClientPara("dispmsg", value), 1);
    // The probe changes this option while it runs, so a failed probe must restore it too, or later
    // errors would stay silent.
    EXPECT_EQ(value, "1") << "the probe put the message-box option back";
}
