// Transfers by server type against real peers on loopback: the TCP test peer
// with its file store for "TCP_IP", and an FTP server logged in to with the
// web login token for "WEB_IIS".
#include "cloud/session/ServerFileTransfer.h"
#include "cloud/session/Session.h"

#include "collab/common/CAutoBuf.h"
#include "collab/common/CMD5.h"
#include "collab/common/CMsgContent.h"
#include "net/call/tests/support/LoopbackFtpServer.h"
#include "net/call/tests/support/NetCallPeerService.h"
#include "net/call/tests/support/PeerFileStore.h"
#include "net/http/Webrelay.h"
#include "net/http/tests/support/LoopbackHttpServer.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Common ground for both server types: a scripted responder answers the prompts and keeps the
// message boxes for Messages(), and the local files get a subfolder of their own, apart from what
// the server side stores.
class ServerFileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_responder = std::make_shared<platform::ScriptedPromptResponder>();
        m_sink = std::make_unique<platform::ScopedPromptSink>(m_responder);
        std::filesystem::create_directories(m_folder / "local");
    }
    void TearDown() override {
        // The connection is cleared before the net-call layer is reset, and the prompt sink goes
        // last, so a prompt raised by either step still reaches the responder.
        _SetConinfo("", 0);
        netcalltest::ResetNetCallLayer();
        m_sink.reset();
    }

    std::string Local(const std::string& name) const { return (m_folder / "local" / name).string(); }
    // Texts come back in GBK and in the responder's order, which matters where a test reads them
    // by index.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& box : m_responder->messageBoxes()) texts.push_back(platform::wideToGbk(box.text));
        return texts;
    }

    TestFolder m_folder;
    std::shared_ptr<platform::ScriptedPromptResponder> m_responder;
    std::unique_ptr<platform::ScopedPromptSink> m_sink;
};

TEST_F(ServerFileTransferTest, TcpServerSendsTheExactServerPathThroughTheFileRequests) {
    netcalltest::PrepareNetCallLayer(m_folder.path(), "TCP_IP");
    // Engine and store are declared before the peer, which is handed both, so they are destroyed
    // after it.
    netcalltest::PeerSqlEngine engine((m_folder / "server.db3").string());
    netcalltest::PeerFileStore store(m_folder / "store");
    collabtest::CollabTestPeer peer;
    ASSERT_TRUE(netcalltest::StartLoggedInPeer(peer, engine, &store));
    _SetConinfo("127.0.0.1", peer.Port());
    ASSERT_EQ(IsWebServer(), 0);
    // With a TCP server there is no FTP session to open, so 0 is the expected answer here and not
    // a failed login; g_pFtp stays null even after the upload below.
    EXPECT_EQ(FtpLogInIfWebServer(), 0);

    const char* serverPath = "QSN\\P\\M\\Model\\0\\X.dat";
    writeTestFile(Local("a.dat"), "model bytes");
    ASSERT_EQ(UploadFileToServer(Local("a.dat"), serverPath), 1);
    EXPECT_EQ(readTestFile(store.PathOf(serverPath)), "model bytes");
    EXPECT_EQ(g_pFtp, nullptr);

    // A download over a read-only local file makes it writable first.
    writeTestFile(Local("b.dat"), "old");
    std::filesystem::permissions(Local("b.dat"), std::filesystem::perms::owner_read);
    ASSERT_EQ(DownloadFileFromServer(Local("b.dat"), serverPath), 1);
    EXPECT_EQ(readTestFile(Local("b.dat")), "model bytes");

    ASSERT_EQ(DeleteFileOnServer(serverPath), 1);
    EXPECT_FALSE(std::filesystem::exists(store.PathOf(serverPath)));
    // A download that fails must not leave an empty c.dat behind. Neither this failure nor the
    // upload of a missing file shows a message on the TCP path.
    EXPECT_EQ(DownloadFileFromServer(Local("c.dat"), serverPath), 0);
    EXPECT_FALSE(std::filesystem::exists(Local("c.dat")));
    EXPECT_EQ(UploadFileToServer(Local("missing.dat"), serverPath), 0);
    EXPECT_TRUE(Messages().empty());
    peer.Stop();
}

// A web server: the FTP server on loopback takes the web login token as its
// password; the HTTP login that hands out the token goes to a loopback web
// service.
class WebServerTransferTest : public ServerFileTransferTest {
protected:
    // The web setting has to be in place before the transfer layer starts, and the FTP server must
    // be running before its port can be passed to _SetConinfo. A fatal failure here skips the test
    // body, but gtest still runs TearDown.
    void SetUp() override {
        ServerFileTransferTest::SetUp();
        netcalltest::PrepareNetCallLayer(m_folder.path(), "WEB_IIS");
        // Append mode keeps the settings already in the file. std::ofstream creates no folders, so
        // "module" must exist by now.
        std::ofstream(m_folder / "module" / "Sockrelay.ini", std::ios::app)
            << "FtpUser=" << netcalltest::LoopbackFtpServer::kUser << "\n";
        m_ftp = std::make_unique<netcalltest::LoopbackFtpServer>(m_folder / "ftproot");
        std::string error;
        ASSERT_TRUE(m_ftp->Start(&error)) << error;
        ASSERT_EQ(HttpworkTransInit(), 0);
        WebLogin(netcalltest::LoopbackFtpServer::kPassword);
        _SetConinfo("127.0.0.1", m_ftp->Port());
    }
    void TearDown() override {
        WebLogout();
        ServerFileTransferTest::TearDown();
    }

    // The reply is queued first because HttpworkLogin asks m_web for it during the call. The token
    // goes into the JSON text unescaped, so it must hold no quote or backslash. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    void WebLogin(const std::string& token) {
        m_web.QueueReply({200, "OK", {"OpStatus: SUCCESS"},
                          "{\"AccessToken\":\"" + token + "\",\"UserId\":\"U1\",\"Password\":\"p\"}"});
        CAutoBuf block(8192);
        CMsgContent reply(block);
        ASSERT_EQ(HttpworkLogin(7, "协同平台", User(), "127.0.0.1", m_web.Port(), reply), 0);
    }
    // Uses the login function again, with 0, empty names and port 0. The result is not checked, so
    // TearDown goes on whatever it answers.
    void WebLogout() {
        CAutoBuf block(8192);
        CMsgContent reply(block);
        HttpworkLogin(0, "", User(), "127.0.0.1", 0, reply);
    }
    // The password field carries the MD5 text of the password, not the password itself.
    static CTeamadminInfo User() {
        CTeamadminInfo user{};
        SetInfoText(user.LoginName, "u");
        SetInfoText(user.UserPwd, GetMD5String("secret"));
        return user;
    }
    std::filesystem::path OnServer(const std::string& path) const {
        return m_ftp->Root() / platform::pathFromGbk(path);
    }

    webrelaytest::LoopbackHttpServer m_web;
    std::unique_ptr<netcalltest::LoopbackFtpServer> m_ftp;
};

TEST_F(WebServerTransferTest, FilesTravelOverOneFtpSessionWithALeadingBackslash) {
    ASSERT_EQ(IsWebServer(), 1);
    const char* serverPath = "QSN\\P\\M\\Model\\0\\X.dat";
    // The target folders are made on the FTP side before the upload; the TCP test does without
    // this step.
    std::filesystem::create_directories(OnServer("QSN\\P\\M\\Model\\0\\"));
    writeTestFile(Local("a.dat"), "model bytes");
    ASSERT_EQ(UploadFileToServer(Local("a.dat"), serverPath), 1);
    EXPECT_EQ(readTestFile(OnServer(serverPath)), "model bytes");
    ASSERT_NE(g_pFtp, nullptr);
    // The pointer is kept so that the check after the download can tell a reused session object
    // from a new one.
    const CBqsFtp* session = g_pFtp;
    EXPECT_EQ(g_bFtpLoggedIn, 1);

    writeTestFile(Local("b.dat"), "old");
    std::filesystem::permissions(Local("b.dat"), std::filesystem::perms::owner_read);
    ASSERT_EQ(DownloadFileFromServer(Local("b.dat"), serverPath), 1);
    EXPECT_EQ(readTestFile(Local("b.dat")), "model bytes");
    EXPECT_EQ(g_pFtp, session) << "one session serves every transfer";

    ASSERT_EQ(DeleteFileOnServer(serverPath), 1);
    EXPECT_FALSE(std::filesystem::exists(OnServer(serverPath)));
    EXPECT_TRUE(Messages().empty());

    // Failures name the path and the component's error code.
    EXPECT_EQ(DeleteFileOnServer(serverPath), 0);
    EXPECT_EQ(UploadFileToServer(Local("missing.dat"), serverPath), 0);
    EXPECT_EQ(DownloadFileFromServer(Local("c.dat"), serverPath), 0);
    const std::vector<std::string> texts = Messages();
    // Three calls failed but two boxes are expected: the failed download shows none, so index 0
    // belongs to the delete and index 1 to the upload.
    ASSERT_EQ(texts.size(), 2u);
    // rfind with position 0 is a prefix test, which leaves the number after the text open.
    EXPECT_EQ(texts[0].rfind("删除文件QSN\\P\\M\\Model\\0\\X.dat(ftp)失败,错误码", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1].rfind("上载文件" + Local("missing.dat") + "(ftp)失败,错误码", 0), 0u) << texts[1];
    // The error code must be a real one: a message with code 0 would say that nothing went wrong.
    // The token, which serves as the FTP password, must not show up in a message either.
    EXPECT_EQ(texts[1].find("错误码0"), std::string::npos);
    EXPECT_EQ(texts[0].find(netcalltest::LoopbackFtpServer::kPassword), std::string::npos);
}

TEST_F(WebServerTransferTest, LogoutAndANewServerEndTheFtpSession) {
    writeTestFile(Local("a.dat"), "a");
    ASSERT_EQ(UploadFileToServer(Local("a.dat"), "a.dat"), 1);
    ASSERT_EQ(g_bFtpLoggedIn, 1);

    // Logging out drops both the session object and the flag. The next upload logs in by itself,
    // without a call to FtpSessionLogin in between.
    EXPECT_EQ(_UserLogOut(), 1);
    EXPECT_EQ(g_pFtp, nullptr);
    EXPECT_EQ(g_bFtpLoggedIn, 0);
    ASSERT_EQ(UploadFileToServer(Local("a.dat"), "b.dat"), 1) << "a fresh login";
    EXPECT_EQ(g_bFtpLoggedIn, 1);

    // Another server: the old session must not carry the files there.
    _SetConinfo("127.0.0.1", webrelaytest::RefusingPort());
    EXPECT_EQ(g_pFtp, nullptr);
    EXPECT_EQ(UploadFileToServer(Local("a.dat"), "c.dat"), 0);
    EXPECT_FALSE(std::filesystem::exists(OnServer("c.dat")));
    EXPECT_EQ(g_bFtpLoggedIn, 0);

    // A refused login leaves the object, and the next transfer tries again.
    _SetConinfo("127.0.0.1", m_ftp->Port());
    // The web login itself succeeds and only hands out another token, so it is the FTP server that
    // refuses. The object then exists without a login, which is why g_pFtp alone does not tell
    // whether a session is usable.
    WebLogin("wrong token");
    EXPECT_EQ(FtpSessionLogin(), 0);
    EXPECT_NE(g_pFtp, nullptr);
    WebLogin(netcalltest::LoopbackFtpServer::kPassword);
    // Answers 1 for a web server once the login stands, where the TCP test gets 0.
    EXPECT_EQ(FtpLogInIfWebServer(), 1);
    ASSERT_EQ(UploadFileToServer(Local("a.dat"), "d.dat"), 1);
    EXPECT_TRUE(std::filesystem::exists(OnServer("d.dat")));
}

}  // namespace
