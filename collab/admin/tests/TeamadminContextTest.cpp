// The login context: the server it points the compiled-in requests at, and
// the user type the server answers to request 1025 over TCP.

#include "collab/admin/TeamadminContext.h"
#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/LoginState.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

namespace {

using collabtest::CollabTestPeer;

// The context and the login state belong to the whole process, not to the fixture. They are reset
// before each test, against what ran earlier, and again after it, so that no server or user is
// left behind.
class TeamadminContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        teamadmin::ResetContext();
        userservice::ResetLoginState();
    }

    void TearDown() override {
        teamadmin::ResetContext();
        userservice::ResetLoginState();
    }

    static CTeamadminInfo HostUser() {
        // The braces zero every field, so those not set below are empty.
        CTeamadminInfo user{};
        SetInfoText(user.UserID, "SU261215000001");
        SetInfoText(user.UserName, "张三");
        return user;
    }
};

TEST_F(TeamadminContextTest, AtLoadEverythingIsEmpty) {
    const CTeamadminLoginContext& context = teamadmin::LoginContext();
    EXPECT_EQ(context.m_strServerName, "");
    EXPECT_EQ(context.m_nServerPort, 0u);
    EXPECT_EQ(context.m_strCurUserName, "");
    EXPECT_EQ(context.m_strCurUserId, "");
    EXPECT_EQ(context.m_nUserType, 0);
    EXPECT_TRUE(teamadmin::Folders().m_programFolder.empty());
    EXPECT_TRUE(teamadmin::Folders().m_workFolder.empty());
}

TEST_F(TeamadminContextTest, TheServerIsWhereTheRequestsGo) {
    // One call fills two places: the context itself and the login state of the user service.
    teamadmin::SetContextServer("collab.example", 7001);
    EXPECT_EQ(teamadmin::LoginContext().m_strServerName, "collab.example");
    EXPECT_EQ(teamadmin::LoginContext().m_nServerPort, 7001u);
    EXPECT_EQ(userservice::CurrentLoginState().serverName, "collab.example");
    EXPECT_EQ(userservice::CurrentLoginState().serverPort, 7001u);
}

TEST_F(TeamadminContextTest, TheUserTypeIsTheServersAnswer) {
    // Locals are destroyed in reverse order, so the session goes before the engine it was given,
    // and both go before the folder with their files.
    TestFolder folder;
    netcalltest::PeerSqlEngine engine((folder / "server.db3").string());
    netcalltest::NetCallPeerSession session(folder.path(), engine);
    ASSERT_TRUE(session.Start());
    // Only request 1025 gets a real answer. The type travels as the text "3" and must arrive in
    // the context as the number 3.
    session.Peer().SetHandler(CollabTestPeer::LoginHandler(7, "", [](const collabtest::PeerRequest& request) {
        if (request.MsgId() == 1025) return collabtest::MakeReply(collabtest::ReplyImage(1025).Text("3").Image());
        return CollabTestPeer::EmptyReply(request);
    }));

    // The server has to be set before the user, because SetContextUser asks for the user type at
    // once. The port is taken from the session, which is already running.
    teamadmin::SetContextServer("127.0.0.1", session.Peer().Port());
    teamadmin::SetContextUser(HostUser());
    EXPECT_EQ(teamadmin::LoginContext().m_strCurUserName, "张三");
    EXPECT_EQ(teamadmin::LoginContext().m_strCurUserId, "SU261215000001");
    EXPECT_EQ(teamadmin::LoginContext().m_nUserType, 3);

    // With the peer stopped, the same call must bring the type from 3 back to 0: an earlier answer
    // is not kept.
    session.Peer().Stop();
    teamadmin::SetContextUser(HostUser());
    EXPECT_EQ(teamadmin::LoginContext().m_nUserType, 0) << "a failed request gives 0: editing allowed";
}

}  // namespace
