/*
 * Checks the session functions by calling them directly and comparing their results with the
 * global session values and with the copy of the server address that CBqsServer holds. The fixture
 * puts the globals back to their load values around each test, since they would otherwise carry
 * over from one test to the next. Tests then set values through the functions or straight in the
 * globals, and read them back mostly through _GetServerInfo.
 */
#include "CloudDbTestSupport.h"
#include "LocalDbFixture.h"

#include "cloud/session/Session.h"
#include "net/call/BqsServer.h"
#include "platform/os/Folders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The session values as the library has them at load, put back after each test.
void resetSession() {
    g_strWorkPath.clear();
    g_bLoggedIn = 0;
    g_UserInfo = CTeamadminInfo{};
    g_strUserID.clear();
    g_strUserName.clear();
    g_strLoginName.clear();
    g_strUserPwd.clear();
    g_strComputerName.clear();
    g_strServerName.clear();
    g_nServerPort = 0;
    g_strProjectId = "1";
    g_strProjectBH.clear();
    // The net-call layer keeps its own server name and port, which clearing the globals above does
    // not touch.
    CBqsServer::ResetState();
}

class SessionExports : public BothLayersFixture {
protected:
    // The reset follows the base SetUp, so the tests start from the load values whatever that step
    // set. g_szLocalDbName is not among them, so the fixture's database stays the open one.
    void SetUp() override {
        BothLayersFixture::SetUp();
        resetSession();
    }
    void TearDown() override {
        resetSession();
        BothLayersFixture::TearDown();
    }

    // What _GetServerInfo hands out, each buffer one byte larger than it
    // needs to hold, that byte marked so that a write past the buffer shows.
    struct ServerInfo {
        std::string server;
        int32_t port = -1;
        std::string projectId;
    };
    ServerInfo serverInfo() {
        char server[kServerNameBufferSize + 1];
        char projectId[kProjectIdBufferSize + 1];
        // With the buffers full of 'x', a text comes back right only if the function writes the
        // terminating zero itself.
        std::memset(server, 'x', sizeof server);
        std::memset(projectId, 'x', sizeof projectId);
        ServerInfo info;
        EXPECT_EQ(_GetServerInfo(server, &info.port, projectId), 1);
        EXPECT_EQ(server[kServerNameBufferSize], 'x');
        EXPECT_EQ(projectId[kProjectIdBufferSize], 'x');
        info.server = server;
        info.projectId = projectId;
        return info;
    }
};

TEST_F(SessionExports, TheLibraryKnowsItsFolder) {
    // Appending an empty path adds the closing separator that the module folder is expected to
    // carry.
    const std::string folder = platform::utf8ToGbk((platform::programFolder() / "").string());
    EXPECT_EQ(g_strModuleFolder, folder) << "the objects of the library lie in this program";
    // Emptied first, so that the second check proves InitInstance fills it in again.
    g_strModuleFolder.clear();
    CRkStratahubDataApp app;
    EXPECT_TRUE(app.InitInstance());
    EXPECT_EQ(g_strModuleFolder, folder);
}

TEST_F(SessionExports, WorkPathIsKeptAsGiven) {
    EXPECT_EQ(_SetWorkPath(u"/data/工作"), 1);
    EXPECT_EQ(g_strWorkPath, "/data/工作");
    // A null path is accepted and clears the value; it does not count as an error.
    EXPECT_EQ(_SetWorkPath(nullptr), 1);
    EXPECT_EQ(g_strWorkPath, "");
}

TEST_F(SessionExports, ServerInfoFitsTheDocumentedBuffers) {
    ServerInfo info = serverInfo();
    EXPECT_EQ(info.server, "");
    EXPECT_EQ(info.port, 0);
    EXPECT_EQ(info.projectId, "1");

    EXPECT_EQ(_SetConinfo("server.example", 8090), 1);
    EXPECT_EQ(CBqsServer::GetServerName(), "server.example") << "the net-call layer got it too";
    EXPECT_EQ(CBqsServer::GetServerPort(), 8090u);
    info = serverInfo();
    EXPECT_EQ(info.server, "server.example");
    EXPECT_EQ(info.port, 8090);

    // Longer texts are cut to the buffers, never inside a character.
    std::string chinese;
    for (int i = 0; i < 150; ++i) {
        chinese += "服";
    }
    // The byte counts show the cut: the character takes two bytes and the server limit is 255, so
    // 127 characters give 254, while a leading "a" shifts them to 1 + 254 = 255. For the project
    // id with its limit of 50, 25 characters fill it exactly, and a leading "p" leaves 1 + 48 =
    // 49.
    struct Case {
        std::string server;
        std::string projectId;
        std::size_t serverBytes;
        std::size_t projectIdBytes;
    };
    for (const Case& c : {Case{std::string(300, 'a'), std::string(60, 'p'), 255, 50},
                          Case{chinese, chinese, 254, 50}, Case{"a" + chinese, "p" + chinese, 255, 49}}) {
        _SetConinfo(c.server.c_str(), 1);
        g_strProjectId = c.projectId;
        info = serverInfo();
        EXPECT_EQ(info.server, c.server.substr(0, c.serverBytes));
        EXPECT_EQ(info.projectId, c.projectId.substr(0, c.projectIdBytes));
    }
    EXPECT_EQ(_SetConinfo(nullptr, 0), 1);
    EXPECT_EQ(g_strServerName, "");

    char buffer[kServerNameBufferSize] = "untouched";
    int32_t port = 5;
    // One null argument is enough for the answer 0, and the other outputs must then stay as they
    // were.
    EXPECT_EQ(_GetServerInfo(nullptr, &port, buffer), 0);
    EXPECT_EQ(_GetServerInfo(buffer, nullptr, buffer), 0);
    EXPECT_EQ(_GetServerInfo(buffer, &port, nullptr), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(port, 5);
}

TEST_F(SessionExports, LogOutEndsTheLoginAndKeepsTheProject) {
    _SetConinfo("server.example", 8090);
    EXPECT_EQ(_UserLogOut(), 1) << "nobody logged in: nothing changes";
    EXPECT_EQ(g_strServerName, "server.example");
    EXPECT_EQ(g_nServerPort, 8090);

    // This flag makes the difference to the call above: with it set, logging out clears the user
    // texts and the server.
    g_bLoggedIn = 1;
    SetInfoText(g_UserInfo.LoginName, "zhang");
    g_strUserID = "U1";
    g_strUserName = "张三";
    g_strLoginName = "zhang";
    g_strUserPwd = "0123456789abcdef0123456789abcdef";
    g_strComputerName = "desk";
    g_strProjectId = "P7";
    g_strProjectBH = "BH7";
    EXPECT_EQ(_UserLogOut(), 1);
    EXPECT_EQ(g_bLoggedIn, 0);
    for (const std::string* cleared : {&g_strUserID, &g_strUserName, &g_strLoginName, &g_strUserPwd, &g_strServerName}) {
        EXPECT_EQ(*cleared, "");
    }
    const ServerInfo info = serverInfo();
    EXPECT_EQ(info.server, "");
    EXPECT_EQ(info.port, 0);
    EXPECT_EQ(info.projectId, "P7");
    EXPECT_EQ(g_strProjectBH, "BH7");
    EXPECT_EQ(g_strComputerName, "desk");
    // Logging out leaves the user record alone and clears only the separate texts, so g_UserInfo
    // must not be read as a sign of a login.
    EXPECT_STREQ(g_UserInfo.LoginName, "zhang");
    EXPECT_EQ(CBqsServer::GetServerName(), "server.example") << "the net-call layer keeps its connection";
}

TEST_F(SessionExports, AFailedOpenOfTheLocalDatabaseKeepsTheKey) {
    EXPECT_EQ(_OpenLocalDB(u"/nonexistent/x.db"), 0);
    // Taking the messages also empties the list, so the check at the end sees only what the two
    // closes add.
    EXPECT_EQ(takeMessages(), std::vector<std::string>({"打开数据库/nonexistent/x.db时发生错误"}));
    EXPECT_EQ(g_szLocalDbName, m_dbPath.string());
    EXPECT_EQ(_CloseLocalDB(u"/nonexistent/x.db"), 0);
    EXPECT_EQ(_CloseLocalDB(nullptr), 0);
    EXPECT_TRUE(takeMessages().empty()) << "a failed close shows nothing";
}

}  // namespace
