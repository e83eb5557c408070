// Login, the login check of requests, the link options and the automatic
// login after a dropped link.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "collab/common/MsgByteOrder.h"
#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/PrivateTempFolder.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using collabtest::CollabTestPeer;
using collabtest::PeerRequest;

namespace {

// Message id 0 is what a login carries on the wire, so this counts explicit and automatic logins
// alike and leaves ordinary requests such as id 200 out.
int CountLogins(const std::vector<PeerRequest>& requests) {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const PeerRequest& r) { return r.MsgId() == 0; }));
}

}  // namespace

TEST_F(SockrelayTest, RequestsAbove100NeedALogin) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent low(requestBlock), reply(replyBlock);
    low.SetMsgId(5);
    EXPECT_EQ(Send(low, reply), 0) << "ids below 100 need no login";

    // The same block backs a second message object. Id 200 falls in the range that needs a login,
    // and the refusal shows up both as -1 and as a user message, while the peer's count stays at
    // the one request sent with id 5.
    CMsgContent high(requestBlock);
    high.SetMsgId(200);
    EXPECT_EQ(Send(high, reply), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"请先执行登陆操作."});
    EXPECT_EQ(m_peer.Requests().size(), 1u) << "the refused request never reached the server";
}

TEST_F(SockrelayTest, LoginSendsTheUserRecordAndOpensRequestsAbove100) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);

    auto requests = m_peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].MsgId(), 0u);
    const CTeamadminInfo user = TestUser();
    // The explicit length 4 is needed because the string constructor would otherwise stop at the
    // first zero byte and keep only \x07. The four bytes are the number 7 with its lowest byte
    // first. The last field is the user record byte for byte, so a change to the layout of
    // CTeamadminInfo changes what goes over the wire, and TestUser() must give identical bytes on
    // each call.
    const std::vector<std::string> fields = {std::string("\x07\x00\x00\x00", 4), "Teamlogin", " ",
                                             std::string(reinterpret_cast<const char*>(&user), sizeof user)};
    EXPECT_EQ(requests[0].Fields(), fields);
    EXPECT_EQ(loginReply.ReadString(), "SUCCESS") << "the caller reads the server's answer";
    EXPECT_EQ(sockrelay::LoggedIn().load(), 1);
    EXPECT_EQ(sockrelay::LoginSlot().load(), 3);

    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent high(requestBlock), reply(replyBlock);
    high.SetMsgId(200);
    EXPECT_EQ(Send(high, reply), 0);
    // ReadOption returns a status followed by the value: the first "1" says the option was read,
    // the second that the link is logged in. An unknown option yields the status "0" alone.
    EXPECT_EQ(ReadOption("linkstate"), (std::vector<std::string>{"1", "1"}));
}

// A return of 0 from a login only means that an answer arrived. Whether the server accepted is in
// the first string of the reply, so a caller has to check both.
TEST_F(SockrelayTest, RefusedLoginKeepsNoStateAndNoCredentials) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77, "FAILURE"));
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    EXPECT_EQ(Login(loginReply), 0) << "the exchange completed; the caller reads the refusal";
    EXPECT_EQ(loginReply.ReadString(), "FAILURE");
    EXPECT_EQ(sockrelay::LoggedIn().load(), 0);
    // The stored login is checked apart from the LoggedIn flag, because a cleared flag alone would
    // not show that the password and subsystem name were dropped too.
    sockrelay::StoredLogin stored = sockrelay::GetStoredLogin();
    EXPECT_EQ(GetInfoText(stored.user.UserPwd), "");
    EXPECT_EQ(stored.subsystemName, "");

    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent high(requestBlock), reply(replyBlock);
    high.SetMsgId(200);
    EXPECT_EQ(Send(high, reply), -1);
    EXPECT_EQ(ReadOption("linkstate"), (std::vector<std::string>{"1", "0"}));
}

TEST_F(SockrelayTest, LoginWithoutSubsystemNameFails) {
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    EXPECT_EQ(Login(loginReply, ""), -1);
    // The call has to fail before a connection is opened, so this test sets no handler on the
    // peer.
    EXPECT_EQ(m_peer.ConnectionCount(), 0);
}

TEST_F(SockrelayTest, ServerNamesAreComparedWhole) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    // Both names are read as 127.0.0.1; they share their first 14 characters.
    const std::string server = "127.000.000.001";
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    // NetworkLogin is called directly here because the test needs control over the exact spelling
    // of the server name that the login is remembered under.
    ASSERT_EQ(NetworkLogin(7, "Teamlogin", TestUser(), server, m_peer.Port(), loginReply), 0);

    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent same(requestBlock), reply(replyBlock);
    same.SetMsgId(200);
    EXPECT_EQ(Send(server, same, reply), 0);
    CMsgContent other(requestBlock);
    other.SetMsgId(200);
    // This name is the logged-in one with a 9 appended. A comparison that stopped after the 15
    // characters of the first name would take the two as equal and let the request through without
    // a login.
    EXPECT_EQ(Send("127.000.000.0019", other, reply), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"请先执行登陆操作."});
}

TEST_F(SockrelayTest, LinkOptionsAreReadAndSet) {
    EXPECT_EQ(ReadOption("timeout"), (std::vector<std::string>{"1", "30"}));
    // Option names ignore case: the value set as TIMEOUT is read back as timeout. The option is in
    // seconds and the exchange works in milliseconds, so "5" becomes 5000.
    EXPECT_EQ(SetOption("TIMEOUT", "5"), "1");
    EXPECT_EQ(ReadOption("timeout"), (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(sockrelay::ExchangeTimeoutMs(), 5000u);
    EXPECT_EQ(SetOption("linkstate", "1"), "0") << "linkstate is read only";
    EXPECT_EQ(ReadOption("linkstate"), (std::vector<std::string>{"1", "0"}));
    // The status "1" means the set was accepted, not that the text was kept: "yes" is stored as
    // off and reads back as "0".
    EXPECT_EQ(SetOption("DispMsg", "yes"), "1");
    EXPECT_EQ(ReadOption("dispmsg"), (std::vector<std::string>{"1", "0"})) << "on exactly when the value is 1";
    EXPECT_EQ(SetOption("autolink", "0"), "1");
    EXPECT_EQ(ReadOption("AUTOLINK"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(ReadOption("colour"), std::vector<std::string>{"0"});
    EXPECT_EQ(SetOption("colour", "red"), "0");

    // Reserved ids are served even while the network is bad, and never reach the server.
    NetworkBadState(1);
    EXPECT_EQ(ReadOption("autolink"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(m_peer.ConnectionCount(), 0);
}

TEST_F(SockrelayTest, DroppedLinkLogsInAgainWithAutolink) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    // Shortens the wait from the default 30 seconds, so an exchange on the dead link cannot hold
    // up the test for long.
    EXPECT_EQ(SetOption("timeout", "2"), "1");
    CAutoBuf loginBlock(2048), requestBlock(1024), replyBlock(1024);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);

    m_peer.DropConnections();
    CMsgContent first(requestBlock), reply(replyBlock);
    first.SetMsgId(200);
    // The request that meets the dropped link is not repeated behind the caller's back. It fails
    // with -1 and marks the network as bad, and the caller has to send again.
    EXPECT_EQ(Send(first, reply), -1) << "the exchange finds the link dropped";
    EXPECT_EQ(NetworkIsBadState(0), 1);
    // With autolink on the drop stays silent. The next test makes the same drop with autolink off
    // and expects a message.
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(NetworkIsBadState(1), 0) << "the server is reachable again";

    CMsgContent second(requestBlock);
    second.SetMsgId(200);
    EXPECT_EQ(Send(second, reply), 0);
    auto requests = m_peer.Requests();
    // One login is the explicit call above, the other was made by the second Send. Since the last
    // request is the one with id 200, the new login went ahead of it.
    EXPECT_EQ(CountLogins(requests), 2) << "an automatic login came first";
    EXPECT_EQ(requests.back().MsgId(), 200u);
}

TEST_F(SockrelayTest, DroppedLinkWithoutAutolinkIsReported) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    EXPECT_EQ(SetOption("timeout", "2"), "1");
    // Must be set before the link drops, since the failing exchange already behaves differently:
    // it reports the lost connection to the user.
    EXPECT_EQ(SetOption("autolink", "0"), "1");
    CAutoBuf loginBlock(2048), requestBlock(1024), replyBlock(1024);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);

    m_peer.DropConnections();
    CMsgContent first(requestBlock), reply(replyBlock);
    first.SetMsgId(200);
    EXPECT_EQ(Send(first, reply), -1);
    EXPECT_EQ(Messages(), std::vector<std::string>{"与服务器的连接被关闭了!\r\n 建议重新登陆."});
    EXPECT_EQ(NetworkIsBadState(1), 0);

    CMsgContent second(requestBlock);
    second.SetMsgId(200);
    // The server is reachable at this point, but the drop has ended the login. The request is
    // refused, and the login count stays at 1 until Login is called again.
    EXPECT_EQ(Send(second, reply), -1) << "no automatic login until the next explicit one";
    EXPECT_EQ(CountLogins(m_peer.Requests()), 1);
    ASSERT_EQ(Login(loginReply), 0);
    CMsgContent third(requestBlock);
    third.SetMsgId(200);
    EXPECT_EQ(Send(third, reply), 0);
}

TEST_F(SockrelayTest, UploadOfAFileHeldByAnotherProgramSendsACopy) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);

    auto path = std::filesystem::temp_directory_path() / UniqueName("held");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened and locked below.
    std::ofstream(path, std::ios::binary) << "held contents";
    int holder = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to the open file description, not to the process. The library's own
    // open of the same path therefore conflicts with this one, and the test can play the other
    // program without starting a second process.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(100);
    request.WriteString("name");
    request.SetLocalFile(path.c_str(), 1);
    request.SetFirstFileFlag(0);
    ASSERT_EQ(Send(request, reply), 0);
    auto requests = m_peer.Requests();
    EXPECT_EQ(requests.back().FileBytes(), "held contents");
    // Send replaces the local file name in the request, so afterwards it names the copy and not
    // the caller's file. The name stays readable although the copy itself is gone.
    const std::string copy = request.GetLocalFile();
    EXPECT_NE(copy, path.string());
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), platform::privateTempFolder());
    EXPECT_NE(std::filesystem::path(copy).filename().string().find("~rkcoupfile_"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy is deleted after the request";
    ::close(holder);
    std::filesystem::remove(path);
}

TEST_F(SockrelayTest, UnusableTransferFilesFailWithoutNetwork) {
    m_peer.SetHandler(CollabTestPeer::LoginHandler(77));
    CAutoBuf loginBlock(2048);
    CMsgContent loginReply(loginBlock);
    ASSERT_EQ(Login(loginReply), 0);
    // The login has already connected, so the cases below are compared with this count and not
    // with zero.
    const int connections = m_peer.ConnectionCount();
    const auto folder = std::filesystem::temp_directory_path();
    // A file the user made read-only does not take a download.
    const auto keptFolder = folder / UniqueName("kept");
    // The file gets a folder of its own so that the listing at the end can be compared exactly and
    // shows anything a failed download leaves behind.
    std::filesystem::create_directory(keptFolder);
    const auto kept = keptFolder / "kept.dat";
    std::ofstream(kept) << "the user's own bytes";
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    std::filesystem::permissions(kept, readOnly);
    struct Case {
        uint32_t id;
        std::string requestFile;
        std::string replyFile;
    };
    // Ids 101 and 131 vary the reply file, the target of a download. Ids 100, 130 and 400 vary the
    // request file, the source of an upload. Among the unusable paths are a name ending in a
    // separator, an existing folder, a read-only file and a file that does not exist.
    const Case cases[] = {
        {101, "", "downloads\\"},
        {131, "", ""},
        {101, "", folder.string()},
        {101, "", kept.string()},
        {131, "", kept.string()},
        {100, "", ""},
        {130, folder.string(), ""},
        {400, (folder / UniqueName("absent")).string(), ""},
    };
    for (const Case& c : cases) {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(c.id);
        request.SetLocalFile(c.requestFile.c_str(), 1);
        reply.SetLocalFile(c.replyFile.c_str(), 1);
        EXPECT_EQ(Send(request, reply), -1) << c.id << " " << c.requestFile << c.replyFile;
    }
    EXPECT_EQ(m_peer.Requests().size(), 1u) << "only the login reached the server";
    EXPECT_EQ(m_peer.ConnectionCount(), connections);
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own bytes");
    // The mode is checked as well as the contents, because a download attempt could make the file
    // writable and then fail without changing a byte.
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all, readOnly);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(keptFolder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"kept.dat"});
    // Removing the read-only file works because deletion needs write permission on the folder,
    // which was left unchanged.
    std::filesystem::remove_all(keptFolder);
}
