// The user service over the real path: the net-call layer sends the SQL over
// the TCP client to a logged-in collaboration peer, which runs it on the
// peer-side SQLite engine.

#include "UserServiceFixture.h"

#include "collab/client/userservice/UserServiceRecords.h"
#include "net/call/BqsDatabase.h"
#include "net/call/BqsServer.h"
#include "net/call/NetCallTransport.h"
#include "net/call/tests/support/PeerUserTables.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <gmock/gmock.h>

#include <fstream>

using namespace userservicetest;
using collabtest::CollabTestPeer;
using collabtest::MakeReply;
using collabtest::PeerReply;
using collabtest::PeerRequest;
using collabtest::ReplyImage;
using ::testing::ElementsAre;

namespace {

// Unlike the fixtures in UserServiceFixture.h, this one installs no service database, so requests
// go through the net-call layer. SetUp therefore has to bring up the transport, the peer and a
// login before a test can send its first request.
class UserServiceEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder / "module");
        std::filesystem::create_directories(m_folder / "results");
        linkrelay::ResetTransports();
        linkrelay::SetModuleFolder(m_folder / "module");
        std::ofstream(m_folder / "module" / "Sockrelay.ini") << "[Basic]\nServerType=TCP_IP\n";
        CBqsServer::ResetState();
        CBqsDatabase::ResetSettings();
        CBqsDatabase::SetFileTempInfo(((m_folder / "results").string() + "/").c_str(), "rkcd", "tmp");
        userservice::ResetUserServiceState();
        userservice::SetUserTypeQuery([] { return 0; });
        userservice::SetServiceClock(FixedTestTime);

        ASSERT_TRUE(netcalltest::CreateUserTables(m_engine));
        // The layer's settings: no compression, so every query is message 200.
        ASSERT_EQ(m_engine.Execute("CREATE TABLE CoD_sys_BaseInfo(CI_ServerSetCache TEXT, CI_ServerCompress TEXT, "
                                   "CI_DefaultSelectCompress TEXT, CI_DefaultDisplayCompress TEXT, "
                                   "CI_DefaultDisplayDomain TEXT); INSERT INTO CoD_sys_BaseInfo VALUES "
                                   "('0','0','0','0','1')"),
                  1);

        ASSERT_EQ(NetworkTransInit(), 0);
        // The handler is set before Start, so no connection can meet a peer without one.
        // LoginHandler is given the same 7 that NetworkLogin sends below, and Serve takes the
        // requests that follow the login.
        m_peer.SetHandler(CollabTestPeer::LoginHandler(7, "", [this](const PeerRequest& r) { return Serve(r); }));
        ASSERT_TRUE(m_peer.Start());
        CTeamadminInfo user{};
        SetInfoText(user.LoginName, "admin");
        CAutoBuf block(1024);
        CMsgContent reply(block);
        ASSERT_EQ(NetworkLogin(7, "Teamlogin", user, "127.0.0.1", m_peer.Port(), reply), 0);
        // The net-call layer gets the same address and port as the login, so its SQL goes to this
        // peer. The port is read after Start.
        CBqsServer::SetConinfo("127.0.0.1", m_peer.Port());
    }

    // The settings reset here live outside the fixture object and would otherwise carry over into
    // the next test of the process. GoogleTest runs TearDown even when an assertion in SetUp has
    // failed, so it may meet a half-built state.
    void TearDown() override {
        m_peer.Stop();
        sockrelay::DisconnectFreeSlots();
        sockrelay::ClearLoginState();
        sockrelay::BadNetState() = 0;
        CBqsServer::ResetState();
        CBqsDatabase::ResetSettings();
        CBqsDatabase::Ini();
        linkrelay::SetModuleFolder({});
        userservice::ResetUserServiceState();
    }

    // The server: queries (message 200) answered in the rowset form and
    // statements (message 300) run, both on the engine; the peer takes the
    // client's GBK texts as the server would and keeps UTF-8.
    PeerReply Serve(const PeerRequest& request) {
        const uint32_t id = request.MsgId();
        const std::vector<std::string> fields = request.Fields();
        if (id == 200 && fields.size() == 2) {
            // Recorded before it runs, so a statement that the engine rejects is in the list too.
            m_statements.emplace_back(fields[0], fields[1]);
            netcalltest::QueryTable table;
            if (!m_engine.Query(platform::gbkToUtf8(fields[1]), table))
                return MakeReply(ReplyImage(id).Text("DBERROR").Int(9).Image());
            const std::string xml = netcalltest::RowsetXml(table);
            // The reply image carries the byte size of the XML and the XML itself follows as
            // separate data. Both come from the same string, so they agree.
            return MakeReply(ReplyImage(id).Text("SUCCESS").Int(0).Text("FILE").Image(static_cast<uint32_t>(xml.size())),
                             xml);
        }
        if (id == 300 && fields.size() == 2) {
            m_statements.emplace_back(fields[0], fields[1]);
            // A result of 0 or more counts as success, so a statement that changes no rows is not
            // reported as a failure.
            const bool ran = m_engine.Execute(platform::gbkToUtf8(fields[1])) >= 0;
            return MakeReply(ReplyImage(id).Text(ran ? "SUCCESS" : "FAIL").Image());
        }
        return CollabTestPeer::EmptyReply(request);
    }

    // Members are built in this order and destroyed in reverse: the engine's path needs m_folder,
    // and the peer, whose handler uses the engine, goes before it.
    TestFolder m_folder;
    platform::ScopedPromptSink m_sink{std::make_shared<platform::ScriptedPromptResponder>()};
    netcalltest::PeerSqlEngine m_engine{(m_folder / "server.db3").string()};
    CollabTestPeer m_peer;
    std::vector<std::pair<std::string, std::string>> m_statements;  // database, SQL
};

// Each step builds on rows stored by the one before: the membership needs both new ids, and the
// member list needs the membership. The quote in the login name has to survive being put into SQL.
TEST_F(UserServiceEndToEndTest, UsersAndDepartmentsTravelToThePeerAndBack) {
    CTeamadminInfo sent{};
    SetInfoText(sent.UserName, "张三");
    SetInfoText(sent.LoginName, "zhang'san");
    SetInfoText(sent.UserPwd, "900150983cd24fb0d6963f7d28e17f72");
    ServiceCall add(1010);
    add.With(sent);
    ASSERT_EQ(add.Run(), 0);
    ASSERT_EQ(add.NextText(), "1");
    const auto stored = add.NextRecord<CTeamadminInfo>();
    ASSERT_TRUE(stored);
    // The id is SU, the fixed date as 261215 and a six-digit running number; the code is the year
    // 2026 and a four-digit one.
    EXPECT_EQ(GetInfoText(stored->UserID), "SU261215000001");
    EXPECT_EQ(GetInfoText(stored->UserCode), "20260001");

    DepartInfo depart{};
    SetInfoText(depart.UserGrpName, "勘察部");
    ServiceCall addDepart(1020);
    addDepart.Text("XTROOT").With(depart);
    ASSERT_EQ(addDepart.Run(), 0);
    EXPECT_EQ(addDepart.NextText(), "1");
    ServiceCall join(1023);
    join.Text("UG261215000001").Text("SU261215000001");
    ASSERT_EQ(join.Run(), 0);
    EXPECT_EQ(join.NextText(), "1");

    ServiceCall members(1000);
    members.Text("UG261215000001");
    ASSERT_EQ(members.Run(), 0);
    EXPECT_EQ(members.NextText(), "1");
    const auto member = members.NextRecord<CTeamadminInfo>();
    ASSERT_TRUE(member);
    EXPECT_EQ(GetInfoText(member->UserName), "张三");
    EXPECT_EQ(GetInfoText(member->LoginName), "zhang'san");
    // The digest was sent with request 1010, but a member list leaves the password field empty.
    EXPECT_EQ(GetInfoText(member->UserPwd), "");

    ServiceCall tops(1005);
    tops.Text("xtroot");
    ASSERT_EQ(tops.Run(), 0);
    EXPECT_EQ(tops.NextText(), "1");
    // An id field is 15 bytes: 14 characters and the terminating zero, which the explicit length
    // takes from the literal.
    EXPECT_EQ(tops.NextBytes(15), std::string("UG261215000001", 15));

    // The net-call layer reads its settings first; everything else is the service's.
    ASSERT_FALSE(m_statements.empty());
    EXPECT_EQ(m_statements[0].first, "PLATDB");
    // A second read of the settings would appear here as another PLATDB entry and fail the test.
    for (std::size_t i = 1; i < m_statements.size(); ++i) EXPECT_EQ(m_statements[i].first, "UserDB");
    netcalltest::QueryTable rows;
    ASSERT_TRUE(m_engine.Query("SELECT SU_UserName FROM CoUser", rows));
    ASSERT_EQ(rows.rows.size(), 1u);
    // The literal holds GBK bytes, so it is converted before it is compared with the row read
    // straight from the engine.
    EXPECT_EQ(rows.rows[0][0], std::optional<std::string>(platform::gbkToUtf8("张三"))) << "the peer keeps UTF-8";
}

}  // namespace
