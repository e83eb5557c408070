// The HTTP transport against a web service built on a real HTTP server
// (Python's http.server, a child process on loopback): the framings that
// HTTP/1.1 allows and real servers use (lengths, chunks, replies closed by
// the server, HTTP/1.0), kept connections that the server drops, folded and
// oddly spaced headers, 100 Continue before the reply, redirects, slow
// peers, peers that close mid-body and large bodies.
#include "net/http/CRkHttpCurl.h"
#include "net/http/Webrelay.h"
#include "net/http/tests/WebrelayTestSupport.h"
#include "net/http/tests/support/NginxFrontServer.h"
#include "net/http/tests/support/PythonHttpPeer.h"
#include "platform/os/TextCodec.h"

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

using webrelaytest::NginxFrontServer;
using webrelaytest::PythonHttpPeer;

namespace {

constexpr double kPeerIdleSeconds = 1.0;

struct PeerDbReply {
    int result = 0;
    std::string status;
    int32_t opResult = 0;
    std::string file;  // "FILE", or "" when absent
};

// A gzip stream inflated; "" when it is none.
std::string GunzipText(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return {};
    std::string out;
    char piece[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int res = Z_OK;
    while (res == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        res = inflate(&stream, Z_NO_FLUSH);
        out.append(piece, sizeof piece - stream.avail_out);
    }
    inflateEnd(&stream);
    return res == Z_STREAM_END ? out : std::string();
}

// Whether the kernel lists a connection to `port` on IPv4 that is still open
// from the connecting side (ESTABLISHED): once the server has closed its end,
// the connecting side's socket waits to be closed instead.
bool ConnectionToPortOpen(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        const std::size_t colon = remote.find(':');
        if (colon == std::string::npos) continue;
        if (std::stoul(remote.substr(colon + 1), nullptr, 16) == port && state == "01") return true;
    }
    return false;
}

}  // namespace

class RealHttpPeerTest : public WebrelayTest {
protected:
    void SetUp() override {
        WebrelayTest::SetUp();
        m_peer = std::make_unique<PythonHttpPeer>(m_folder / "peer", kPeerIdleSeconds);
        std::string error;
        if (!m_peer->Start(&error)) GTEST_SKIP() << "no real HTTP server to test against: " << error;
        m_port = m_peer->Port();
    }
    void TearDown() override {
        m_peer.reset();
        WebrelayTest::TearDown();
    }

    void LogInToPeer() {
        Message reply;
        ASSERT_EQ(HttpworkLogin(7, "协同平台", TestUser(), m_host, m_port, reply.msg), 0);
        ASSERT_EQ(reply.msg.ReadString(), "SUCCESS");
    }

    // A database request to the peer whose database name picks the peer's answer.
    PeerDbReply Ask(const std::string& dbName, const std::string& sql, const std::string& resultFile, int compress = 0) {
        Message request;
        request.msg.SetMsgId(200);
        request.msg.WriteString(dbName.c_str());
        request.msg.WriteString(sql.c_str());
        Message reply;
        reply.msg.SetLocalFile(resultFile.c_str(), 1);
        PeerDbReply out;
        out.result = HttpworkTransMsg(m_host, m_port, request.msg, reply.msg, compress);
        out.status = reply.msg.ReadString();
        char bytes[4] = {};
        if (reply.msg.ReadBytes(bytes, 4) == 0) {
            out.opResult = static_cast<int32_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 |
                                                static_cast<uint8_t>(bytes[2]) << 16 |
                                                static_cast<uint32_t>(static_cast<uint8_t>(bytes[3])) << 24);
        }
        out.file = reply.msg.ReadString();
        return out;
    }

    // The user-type query; its reply's text, or "" when it failed.
    int AskUserType(std::string& text) {
        Message request;
        request.msg.SetMsgId(1025);
        Message reply;
        const int result = HttpworkTransMsg(m_host, m_port, request.msg, reply.msg, 1);
        text = reply.msg.ReadString();
        return result;
    }

    std::unique_ptr<PythonHttpPeer> m_peer;
    uint16_t m_port = 0;  // where the requests go
};

TEST_F(RealHttpPeerTest, LoginTokenAndUserTypeWorkWithARealServer) {
    // Before the login the service refuses the request (401): a failure, no file.
    PeerDbReply refused = Ask("length", "10", TempPath("before.txt"));
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.status, "");
    EXPECT_FALSE(std::filesystem::exists(TempPath("before.txt")));

    LogInToPeer();
    char token[kWebrelayTokenSize] = {};
    ASSERT_EQ(HttpworkLoginToken(token), 0);
    EXPECT_STREQ(token, PythonHttpPeer::kToken);

    // The user-type query's method token "Get" and a chunked reply body.
    std::string userType;
    ASSERT_EQ(AskUserType(userType), 0);
    EXPECT_EQ(userType, "3");

    // A login the service refuses passes its verdict on, trimmed.
    CTeamadminInfo stranger = TestUser();
    SetInfoText(stranger.LoginName, "nobody");
    Message refusal;
    ASSERT_EQ(HttpworkLogin(7, "协同平台", stranger, m_host, m_port, refusal.msg), 0);
    EXPECT_EQ(refusal.msg.ReadString(), "ERROR_USER");
}

TEST_F(RealHttpPeerTest, ResultBodiesArriveWholeInEveryFramingHttpAllows) {
    LogInToPeer();
    const struct {
        const char* framing;
        std::size_t size;
    } cases[] = {
        {"length", 5000},     {"length", 0},      {"chunked", 300001}, {"chunked", 1},
        {"close", 70000},     {"http10", 1000},   {"slow", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.framing) + " " + std::to_string(c.size));
        const std::string file = TempPath(std::string(c.framing) + std::to_string(c.size) + ".txt");
        const PeerDbReply reply = Ask(c.framing, std::to_string(c.size), file);
        ASSERT_EQ(reply.result, 0);
        EXPECT_EQ(reply.status, "SUCCESS");
        EXPECT_EQ(reply.file, "FILE");
        EXPECT_TRUE(ReadFile(file) == PythonHttpPeer::ResultRows(c.size));
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RealHttpPeerTest, FoldedAndOddlySpacedHeadersReadAsHttpDefinesThem) {
    LogInToPeer();
    // "X-Note: first" is folded onto a line that looks like "OpStatus: FAKE";
    // the real OpStatus is written in small letters with blanks around its
    // value, and OpResult's value is folded onto the next line.
    const PeerDbReply reply = Ask("folded", "", TempPath("folded.txt"));
    ASSERT_EQ(reply.result, 0);
    EXPECT_EQ(reply.status, "SUCCESS");
    EXPECT_EQ(reply.opResult, 42);
    EXPECT_EQ(ReadFile(TempPath("folded.txt")), "rows");
}

TEST_F(RealHttpPeerTest, KeptConnectionsAreReusedAndRenewedWhenTheServerEndsThem) {
    LogInToPeer();
    // The peer answers each request with the number of its connection.
    const PeerDbReply first = Ask("length", "10", TempPath("1.txt"));
    const PeerDbReply second = Ask("length", "10", TempPath("2.txt"));
    ASSERT_EQ(first.result, 0);
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.opResult, first.opResult) << "one kept connection";

    // The server closes a connection kept idle too long: the next request opens another.
    // The request is sent once the server has closed it; sent while the close
    // is on its way, it would die on the reused connection, and such a request
    // is not sent again.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ConnectionToPortOpen(m_peer->Port()) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(ConnectionToPortOpen(m_peer->Port())) << "the server ends an idle connection";
    const PeerDbReply third = Ask("length", "10", TempPath("3.txt"));
    ASSERT_EQ(third.result, 0);
    EXPECT_GT(third.opResult, second.opResult);

    // A reply with "Connection: close": the one after it goes on a new connection.
    const PeerDbReply closing = Ask("close", "10", TempPath("4.txt"));
    const PeerDbReply after = Ask("length", "10", TempPath("5.txt"));
    ASSERT_EQ(closing.result, 0);
    ASSERT_EQ(after.result, 0);
    EXPECT_GT(after.opResult, closing.opResult);
    EXPECT_TRUE(ReadFile(TempPath("5.txt")) == PythonHttpPeer::ResultRows(10));
}

TEST_F(RealHttpPeerTest, ARequestWhoseKeptConnectionDiesBeforeTheReplyIsSentOnceAndFails) {
    // The server reads the request that comes on the kept connection and
    // closes it without a reply byte. It may have carried the request out
    // already (an insert, an upload), so the request must not reach it a
    // second time on a fresh connection: the call fails as a transfer that
    // got no answer does.
    const struct {
        const char* request;
        int failure;  // the result of the failed call
    } cases[] = {
        {"insert", -1},
        {"usertype", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        LogInToPeer();
        ASSERT_EQ(Ask("dropnext", "", TempPath("armed.txt")).result, 0);
        const std::size_t boxesBefore = Messages().size();
        const std::string file = TempPath(std::string(c.request) + ".txt");
        if (std::string_view(c.request) == "usertype") {
            std::string userType;
            EXPECT_EQ(AskUserType(userType), c.failure);
            EXPECT_EQ(userType, "") << "nothing is appended to the reply";
        } else {
            const PeerDbReply reply = Ask(c.request, "insert into t values (1)", file);
            EXPECT_EQ(reply.result, c.failure);
            EXPECT_EQ(reply.status, "") << "nothing is appended to the reply";
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        EXPECT_EQ(Messages().size(), boxesBefore + 1) << "the failed transfer's message box";
        const PeerDbReply seen = Ask("seen", "", TempPath("seen.txt"));
        ASSERT_EQ(seen.result, 0);
        EXPECT_EQ(seen.opResult, 1) << "requests that reached the server";
        // The slot goes on with the next request.
        const PeerDbReply next = Ask("length", "3", TempPath("next.txt"));
        ASSERT_EQ(next.result, 0);
        EXPECT_TRUE(ReadFile(TempPath("next.txt")) == PythonHttpPeer::ResultRows(3));
    }
}

TEST_F(RealHttpPeerTest, AReplyCutShortRedirectedOrRefusedIsAFailureAndLeavesNoFile) {
    LogInToPeer();
    const struct {
        const char* answer;
        bool boxShown;  // a failed transfer shows the message box; a status other than 200 does not
    } cases[] = {
        {"cut", true},        // closed after 30000 of 100000 announced bytes
        {"cutchunked", true}, // closed inside a chunk
        {"redirect", false},  // 307: not followed (the target would answer SUCCESS)
        {"error", false},     // 500 whose headers say SUCCESS
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::size_t boxesBefore = Messages().size();
        const std::string file = TempPath(std::string(c.answer) + ".txt");
        const PeerDbReply reply = Ask(c.answer, "", file);
        EXPECT_EQ(reply.result, -1);
        EXPECT_EQ(reply.status, "") << "nothing is appended to the reply";
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(Messages().size(), boxesBefore + (c.boxShown ? 1 : 0));
        // The slot goes on with the next request.
        ASSERT_EQ(Ask("length", "3", TempPath("next.txt")).result, 0);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 2) << "peer folder and next.txt";
}

TEST_F(RealHttpPeerTest, RepliesOfUnusualButValidShapeGiveTheFinalRepliesHeadersAndBody) {
    LogInToPeer();
    const struct {
        const char* answer;
        const char* sql;
        const char* rows;  // the result file
    } cases[] = {
        // "100 Continue" unasked, then "103 Early Hints" with an OpStatus,
        // OpResult and Content-Encoding of its own: those belong to no reply.
        {"early", "", "rows"},
        // Chunk extensions and trailers, a byte at a time: the trailer named
        // OpResult does not replace the header.
        {"chunkext", "", "rows123"},
        // A header line of 60 000 bytes.
        {"longheader", "60000", "rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string file = TempPath(std::string(c.answer) + ".txt");
        const PeerDbReply reply = Ask(c.answer, c.sql, file);
        ASSERT_EQ(reply.result, 0);
        EXPECT_EQ(reply.status, "SUCCESS");
        EXPECT_EQ(reply.opResult, 6);
        EXPECT_EQ(reply.file, "FILE");
        EXPECT_EQ(ReadFile(file), c.rows);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RealHttpPeerTest, ALoginAfterAnInterimReplyTakesTheFinalRepliesVerdict) {
    CTeamadminInfo user = TestUser();
    SetInfoText(user.LoginName, "early");
    Message reply;
    ASSERT_EQ(HttpworkLogin(7, "协同平台", user, m_host, m_port, reply.msg), 0);
    EXPECT_EQ(reply.msg.ReadString(), "SUCCESS");
    CTeamadminInfo info{};
    ASSERT_EQ(reply.msg.ReadBytes(&info, sizeof info), 0);
    EXPECT_EQ(GetInfoText(info.UserID), "U8");
}

TEST_F(RealHttpPeerTest, ABodyLongerThanItsLengthIsCutThereAndItsExcessIsNoReply) {
    LogInToPeer();
    // The four bytes announced are the result; what follows them on the kept
    // connection looks like a reply of its own ("FAKE", 66) and must not be
    // taken as the answer to the next request.
    const PeerDbReply reply = Ask("excess", "", TempPath("excess.txt"));
    ASSERT_EQ(reply.result, 0);
    EXPECT_EQ(reply.status, "SUCCESS");
    EXPECT_EQ(ReadFile(TempPath("excess.txt")), "rows");
    const PeerDbReply next = Ask("length", "7", TempPath("next.txt"));
    ASSERT_EQ(next.result, 0);
    EXPECT_EQ(next.status, "SUCCESS");
    EXPECT_NE(next.opResult, 66);
    EXPECT_TRUE(ReadFile(TempPath("next.txt")) == PythonHttpPeer::ResultRows(7));
}

TEST_F(RealHttpPeerTest, AResetHugeOrOversizedReplyIsAFailureAndTheSlotGoesOn) {
    LogInToPeer();
    for (const char* answer : {"reset", "hugelength"}) {
        SCOPED_TRACE(answer);
        const std::size_t boxesBefore = Messages().size();
        const std::string file = TempPath(std::string(answer) + ".txt");
        const PeerDbReply reply = Ask(answer, "", file);
        EXPECT_EQ(reply.result, -1);
        EXPECT_EQ(reply.status, "");
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(Messages().size(), boxesBefore + 1);
        ASSERT_EQ(Ask("length", "3", TempPath("next.txt")).result, 0);
    }
    // A header line past what the transfer library reads (100 KB) fails the
    // transfer instead of being cut.
    const PeerDbReply longHeader = Ask("longheader", "200000", TempPath("long.txt"));
    EXPECT_EQ(longHeader.result, -1);
    EXPECT_FALSE(std::filesystem::exists(TempPath("long.txt")));
    ASSERT_EQ(Ask("length", "3", TempPath("next.txt")).result, 0);
}

TEST_F(RealHttpPeerTest, ALoginRefusedWithABodyKeepsTheEarlierToken) {
    LogInToPeer();
    // 403 whose headers and body look like an accepted login.
    CTeamadminInfo user = TestUser();
    SetInfoText(user.LoginName, "forbidden");
    Message reply;
    EXPECT_EQ(HttpworkLogin(7, "协同平台", user, m_host, m_port, reply.msg), -1);
    EXPECT_EQ(reply.msg.ReadString(), "");
    char token[kWebrelayTokenSize] = {};
    EXPECT_EQ(HttpworkLoginToken(token), -1) << "a failed login leaves no one logged in";
    LogInToPeer();
    ASSERT_EQ(HttpworkLoginToken(token), 0);
    EXPECT_STREQ(token, PythonHttpPeer::kToken);
}

TEST_F(RealHttpPeerTest, AServerNamedByHostNameIsReachedAndAnAddressOfAnotherFamilyFailsClearly) {
    LogInToPeer();
    Message request;
    request.msg.SetMsgId(200);
    request.msg.WriteString("length");
    request.msg.WriteString("5");
    Message reply;
    reply.msg.SetLocalFile(TempPath("named.txt").c_str(), 1);
    ASSERT_EQ(HttpworkTransMsg("localhost", m_port, request.msg, reply.msg, 0), 0);
    EXPECT_EQ(reply.msg.ReadString(), "SUCCESS");
    EXPECT_TRUE(ReadFile(TempPath("named.txt")) == PythonHttpPeer::ResultRows(5));

    // The service's address is a host name or a dotted IPv4 address; an IPv6
    // address makes no URL of the service's form: a failure with the message
    // box, no file and nothing appended.
    Message v6reply;
    v6reply.msg.SetLocalFile(TempPath("v6.txt").c_str(), 1);
    EXPECT_EQ(HttpworkTransMsg("::1", m_port, request.msg, v6reply.msg, 0), -1);
    EXPECT_EQ(v6reply.msg.ReadString(), "");
    EXPECT_FALSE(std::filesystem::exists(TempPath("v6.txt")));
    ASSERT_EQ(Messages().size(), 1u);
}

// The Part's whole-transfer time-out: a peer that stops sending half-way
// through the body, its connection open, fails the request after 60 s.
TEST_F(RealHttpPeerTest, AReplyThatStallsMidBodyFailsAtTheTransferTimeout) {
    LogInToPeer();
    const auto start = std::chrono::steady_clock::now();
    const PeerDbReply reply = Ask("stall", "", TempPath("stall.txt"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reply.result, -1);
    EXPECT_EQ(reply.status, "");
    EXPECT_FALSE(std::filesystem::exists(TempPath("stall.txt")));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_GE(seconds, CRkHttpCurl::kTransferTimeoutSeconds - 1.0);
    EXPECT_LT(seconds, CRkHttpCurl::kTransferTimeoutSeconds + 20.0);
    ASSERT_EQ(Ask("length", "3", TempPath("next.txt")).result, 0);
}

TEST_F(RealHttpPeerTest, ALargeStatementIsSentAfterTheServersContinue) {
    LogInToPeer();
    // A body this large is announced with "Expect: 100-continue"; the server
    // answers "100 Continue" before it reads it and the final reply follows.
    const std::string sql = "insert into t values ('" + std::string(3 << 20, 'v') + "')";
    const PeerDbReply reply = Ask("expect", sql, TempPath("expect.txt"));
    ASSERT_EQ(reply.result, 0);
    EXPECT_EQ(reply.status, "SUCCESS");
    EXPECT_EQ(reply.opResult, static_cast<int32_t>(sql.size()));
    EXPECT_EQ(ReadFile(TempPath("expect.txt")), "expect=100-continue");
}

TEST_F(RealHttpPeerTest, ALargeChunkedResultAndAGzipResultReachTheFileUnchanged) {
    LogInToPeer();
    const std::size_t size = std::size_t{12} << 20;
    const PeerDbReply large = Ask("chunked", std::to_string(size), TempPath("large.txt"));
    ASSERT_EQ(large.result, 0);
    EXPECT_EQ(large.status, "SUCCESS");
    EXPECT_EQ(std::filesystem::file_size(TempPath("large.txt")), size);
    EXPECT_TRUE(ReadFile(TempPath("large.txt")) == PythonHttpPeer::ResultRows(size));

    const std::string rows = "<NewDataSet><Table><a>中文</a></Table></NewDataSet>";
    const PeerDbReply packed = Ask("gzip", rows, TempPath("packed.gz"), 1);
    ASSERT_EQ(packed.result, 0);
    EXPECT_EQ(packed.status, "SUCCESS_COMPRESS");
    // The peer compressed the statement's UTF-8 bytes; the file keeps the gzip stream.
    EXPECT_EQ(GunzipText(ReadFile(TempPath("packed.gz"))), platform::gbkToUtf8(rows));
}

// The same service behind Debian's nginx, as deployments put a front server
// before it: nginx compresses on the fly and sends its own chunks, answers
// 100 Continue itself and passes a reply cut short on as one cut short.
class NginxFrontTest : public RealHttpPeerTest {
protected:
    void SetUp() override {
        RealHttpPeerTest::SetUp();
        if (IsSkipped()) return;
        m_front = std::make_unique<NginxFrontServer>(m_folder / "front", m_peer->Port());
        std::string error;
        if (!m_front->Start(&error)) GTEST_SKIP() << "no nginx to test against: " << error;
        m_port = m_front->Port();
    }
    void TearDown() override {
        m_front.reset();
        RealHttpPeerTest::TearDown();
    }

    std::unique_ptr<NginxFrontServer> m_front;
};

TEST_F(NginxFrontTest, ResultsPassTheFrontServerWholeCompressedOrNot) {
    LogInToPeer();
    const std::size_t size = 300000;
    const PeerDbReply plain = Ask("length", std::to_string(size), TempPath("plain.txt"), 0);
    ASSERT_EQ(plain.result, 0);
    EXPECT_EQ(plain.status, "SUCCESS");
    EXPECT_TRUE(ReadFile(TempPath("plain.txt")) == PythonHttpPeer::ResultRows(size));

    // Accepting gzip, the reply comes compressed by nginx: the status says so
    // and the file keeps the gzip stream as it came.
    const PeerDbReply packed = Ask("length", std::to_string(size), TempPath("packed.gz"), 1);
    ASSERT_EQ(packed.result, 0);
    EXPECT_EQ(packed.status, "SUCCESS_COMPRESS");
    const std::string stream = ReadFile(TempPath("packed.gz"));
    EXPECT_LT(stream.size(), size);
    EXPECT_TRUE(GunzipText(stream) == PythonHttpPeer::ResultRows(size));

    // nginx answers "100 Continue" for a large statement and passes it on whole.
    const std::string sql = "insert into t values ('" + std::string(3 << 20, 'v') + "')";
    const PeerDbReply large = Ask("expect", sql, TempPath("expect.txt"));
    ASSERT_EQ(large.result, 0);
    EXPECT_EQ(large.opResult, static_cast<int32_t>(sql.size()));
}

TEST_F(NginxFrontTest, AReplyCutShortBehindTheFrontServerIsAFailure) {
    LogInToPeer();
    for (const char* answer : {"cut", "cutchunked"}) {
        SCOPED_TRACE(answer);
        const PeerDbReply reply = Ask(answer, "", TempPath("cut.txt"));
        EXPECT_EQ(reply.result, -1);
        EXPECT_FALSE(std::filesystem::exists(TempPath("cut.txt")));
        ASSERT_EQ(Ask("length", "3", TempPath("next.txt")).result, 0) << "the next request goes through";
    }
}

TEST_F(NginxFrontTest, AFrontServerThatRefusesTheMethodTokenGetIsAFailure) {
    LogInToPeer();
    // The user-type query sends the method token "Get"; nginx accepts only
    // methods in capitals and answers 400, which is a failed query, no type.
    std::string userType;
    EXPECT_EQ(AskUserType(userType), -1);
    EXPECT_EQ(userType, "");
}
