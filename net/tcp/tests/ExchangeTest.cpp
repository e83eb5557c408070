// The exchange of one request and its reply: packet bytes, chunking, replies
// in memory and in files, and the failures of a misbehaving server.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "collab/common/MsgByteOrder.h"
#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/TransferFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using collabtest::MakeReply;
using collabtest::PeerReply;
using collabtest::PeerRequest;
using collabtest::ReplyImage;

namespace {

// Builds the bytes expected on the wire: a fixed 4-byte value, the 2-byte packet ID and the 4-byte
// length of `info`, low byte first, then `info` itself. The header is thus 10 bytes; ID 10001,
// which is 0x2711, goes out as 11 27.
std::string Packet(uint16_t id, const std::string& info) {
    std::string bytes;
    for (uint32_t v : {0x30000u}) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
    bytes.push_back(static_cast<char>(id & 0xFF));
    bytes.push_back(static_cast<char>(id >> 8));
    uint32_t n = static_cast<uint32_t>(info.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(n >> (8 * i)));
    return bytes + info;
}

// A file that is missing or cannot be opened reads as an empty string, so comparing with non-empty
// content also proves that the file exists.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The values run 7, 138, 13 and so on, and repeat after 256 bytes because 131 is odd. A lost,
// doubled or shifted piece therefore shows in a comparison unless the shift is a multiple of 256.
std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// The names in `folder`, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    // A directory is listed in no fixed order, so the names are sorted to compare them with a
    // fixed list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(SockrelayTest, WorkedExchangeIsByteExact) {
    // The worked request of the message record: id 1025 is above 100, so the
    // same fields go out under id 5, which needs no login.
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(5);
    request.WriteString("abc");
    uint32_t seven = 7;
    request.WriteBytes(&seven, 4);
    // The 286-byte image is below this limit, so the whole message travels in one chunk.
    m_peer.SetChunkLimit(1025);
    m_peer.SetHandler([](const PeerRequest&) { return MakeReply(ReplyImage(5).Text("done").Image()); });

    ASSERT_EQ(Send(request, reply), 0);

    // The INIT packet is spelled out by hand: 10 27 is ID 10000, and length 0x13 is 19, made of 14
    // characters of text and 5 further bytes. The explicit lengths 10 and 5 are needed because the
    // literals contain zero bytes.
    const std::string init = std::string("\x00\x00\x03\x00\x10\x27\x13\x00\x00\x00", 10) + "INIT_init_INIT" +
                             std::string("\x00\x1E\x01\x00\x00", 5);
    // The image is copied after Send, since the length fields in the block are filled at send
    // time. A request without fields takes 269 bytes and these two fields add 17, which gives 286.
    std::string image(reinterpret_cast<const char*>(requestBlock.GetBuffer()), 286);
    std::string expected = init + Packet(10001, image) + Packet(10002, "END_end_END") + Packet(10003, "next");
    EXPECT_EQ(m_peer.Received(0), expected);
    // The length field leaves out the first 13 bytes of the image: 286 - 13 = 273.
    EXPECT_EQ(collab::LoadLe32(requestBlock.GetBuffer() + 4), 273u) << "total length filled at send time";
    EXPECT_EQ(collab::LoadLe32(requestBlock.GetBuffer() + 8), 273u);

    EXPECT_EQ(reply.GetMsgId(), 5);
    EXPECT_EQ(TextFields(reply), std::vector<std::string>{"done"});
    EXPECT_EQ(CClientThread::Slot(3).counter, 4) << "INIT, one chunk, the reply turn and one reply packet";
}

// The largest chunk is one byte less than the announced limit, and the last chunk takes what is
// left. With 17 bytes of fields the image is 286 bytes, so a limit of 100 gives 99 + 99 + 88.
TEST_F(SockrelayTest, ChunksFollowTheAcknowledgedLimit) {
    struct Case {
        uint32_t announced;
        std::size_t bodyBytes;
        std::vector<uint32_t> chunks;
    };
    // A 269-byte request with a limit of 1024 goes in one chunk; a server
    // that announces 100 gets chunks of 99 bytes.
    const Case cases[] = {{1024, 0, {269}}, {100, 17, {99, 99, 88}}};
    for (const Case& c : cases) {
        ResetTransport();
        // A new peer for each case starts with no recorded requests, so index 0 below is the
        // request just sent.
        collabtest::CollabTestPeer peer;
        ASSERT_TRUE(peer.Start());
        peer.SetChunkLimit(c.announced);
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(6);
        if (c.bodyBytes) {
            request.WriteString("abc");
            uint32_t seven = 7;
            request.WriteBytes(&seven, 4);
        }
        ASSERT_EQ(NetworkTransMsg(m_host, peer.Port(), request, reply), 0) << c.announced;
        auto requests = peer.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].chunkSizes, c.chunks) << c.announced;
        // Joined together, the chunks must give back the request block byte for byte, whatever the
        // limit was.
        EXPECT_EQ(requests[0].image, std::string(reinterpret_cast<const char*>(requestBlock.GetBuffer()), 269 + c.bodyBytes));
    }
}

// The message fills a chunk of its own and the file follows in separate chunks. The announced
// limit of 2000000 is above the client's own maximum, so full file chunks stop at 1098303 bytes
// and the third carries the remaining 949122.
TEST_F(SockrelayTest, UploadFileGoesInLargeChunksAfterTheMessage) {
    auto path = std::filesystem::temp_directory_path() / UniqueName("upload");
    const std::string content = PatternBytes(3 * 1024 * 1024);
    std::ofstream(path, std::ios::binary) << content;
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(7);
    request.WriteString("file.bin");
    request.SetLocalFile(path.c_str(), 1);
    request.SetFirstFileFlag(0);
    m_peer.SetChunkLimit(2000000);

    ASSERT_EQ(Send(request, reply), 0);
    auto requests = m_peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The field "file.bin" adds 13 bytes to the 269 of a request without fields.
    const uint32_t inBuffer = 269 + 13;
    EXPECT_EQ(requests[0].chunkSizes, (std::vector<uint32_t>{inBuffer, 1098303, 1098303, 3145728 - 2 * 1098303}));
    // The total length covers the file as well but, as in other messages, not the first 13 bytes
    // of the image: 269 - 13 = 256, plus the field and the file.
    EXPECT_EQ(requests[0].TotalLength(), 256 + 13 + content.size());
    EXPECT_EQ(requests[0].FileBytes(), content);
    std::filesystem::remove(path);
}

TEST_F(SockrelayTest, UploadFileThatShrinksEndsTheSendEarly) {
    auto path = std::filesystem::temp_directory_path() / UniqueName("shrinking");
    std::ofstream(path, std::ios::binary) << PatternBytes(300000);
    // The send ends without a reply, so the test has to sit out the time-out; one second keeps
    // that wait short.
    EXPECT_EQ(SetOption("timeout", "1"), "1");
    // This allows file chunks of 100000 bytes, so the 300000-byte file would need three if it kept
    // its size.
    m_peer.SetChunkLimit(100001);
    // Once the first chunk (the message) arrived, the file loses most of its bytes.
    m_peer.SetChunkObserver([&](const PeerRequest& request) {
        // One recorded chunk means that just the message has arrived. The condition holds once, so
        // the file is cut a single time, before its own bytes are received.
        if (request.chunkSizes.size() == 1) std::filesystem::resize_file(path, 1000);
    });
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(18);
    request.SetLocalFile(path.c_str(), 1);
    request.SetFirstFileFlag(0);
    EXPECT_EQ(Send(request, reply), -1) << "no END is sent, and no reply comes in time";
    // The peer lists a request here once it is complete; this one never ends, so its pieces are
    // looked up among the raw packets instead.
    EXPECT_TRUE(m_peer.Requests().empty());
    const auto packets = m_peer.Packets(0);
    ASSERT_EQ(packets.size(), 3u) << "INIT, the message, 1000 bytes of the file";
    EXPECT_EQ(packets[2].info.size(), 1000u);
    EXPECT_EQ(sockrelay::BadNetState().load(), 0) << "a reply time-out is no dropped link";
    std::filesystem::remove(path);
}

TEST_F(SockrelayTest, UploadFileRewrittenWhileSentGoesAsTheServerAsksForIt) {
    // The next chunk is read while the server takes the one before; a file rewritten meanwhile (same
    // length) is sent as it is when the server asks for each chunk, never as it was read ahead.
    auto path = std::filesystem::temp_directory_path() / UniqueName("rewritten");
    const std::string before = PatternBytes(500000);
    std::string after = before;
    // Flipping every bit makes the new content differ from the old at each position, so a single
    // stale byte would be noticed.
    for (char& c : after) c = static_cast<char>(~c);
    std::ofstream(path, std::ios::binary) << before;
    m_peer.SetChunkLimit(100001);
    // Once the first chunk of the file arrived, the rest of the file is rewritten in place.
    m_peer.SetChunkObserver([&](const PeerRequest& request) {
        // Two recorded chunks are the message and the first 100000 bytes of the file; at any other
        // count the file is left alone.
        if (request.chunkSizes.size() != 2) return;
        // Opening for both reading and writing keeps the existing content, whereas opening for
        // output alone would empty the file and change its length.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(100000);
        file.write(after.data() + 100000, static_cast<std::streamsize>(after.size() - 100000));
    });
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(7);
    request.SetLocalFile(path.c_str(), 1);
    request.SetFirstFileFlag(0);
    ASSERT_EQ(Send(request, reply), 0);
    auto requests = m_peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The bytes up to 100000 were sent before the rewrite and stay old; from there on the new
    // content is expected, including the chunk that may have been read ahead.
    EXPECT_EQ(requests[0].FileBytes(), before.substr(0, 100000) + after.substr(100000));
    std::filesystem::remove(path);
}

// The 2000-character text cannot fit into the 1024-byte block. WriteString still returns 0 because
// the message moves to an overflow file, and the peer must receive both fields as if nothing had
// happened.
TEST_F(SockrelayTest, OverflowedRequestIsSentFromItsOverflowFile) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(8);
    request.WriteString("first");
    const std::string big(2000, 'x');
    ASSERT_EQ(request.WriteString(big.c_str()), 0);
    ASSERT_TRUE(request.IsOverflowed());

    ASSERT_EQ(Send(request, reply), 0);
    auto requests = m_peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].MsgId(), 8u);
    EXPECT_EQ(requests[0].Fields(), (std::vector<std::string>{"first", big}));
}

// The image is cut at fixed offsets with no regard to its fields, and both cuts fall inside the
// long text. The fields read back whole only if the pieces are joined in order without gaps.
TEST_F(SockrelayTest, ReplyInSeveralPacketsIsReassembled) {
    std::string image = ReplyImage(9).Text("alpha").Int(42).Text(std::string(3000, 'b')).Image();
    m_peer.SetHandler([image](const PeerRequest&) {
        PeerReply reply;
        reply.packets = {image.substr(0, 1000), image.substr(1000, 1000), image.substr(2000)};
        return reply;
    });
    // The reply block has to hold the whole image of more than 3000 bytes; a block of 1024 would
    // make the exchange fail.
    CAutoBuf requestBlock(1024), replyBlock(10240);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(9);
    ASSERT_EQ(Send(request, reply), 0);
    EXPECT_EQ(reply.ReadString(), "alpha");
    uint32_t value = 0;
    EXPECT_EQ(reply.ReadBytes(&value, 4), 0);
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(reply.ReadString(), std::string(3000, 'b'));
    EXPECT_EQ(reply.GetTotalLength(), image.size() - 13);
}

// No handler is set, so the peer gives its default answer: a reply that carries the request's ID
// and no fields.
TEST_F(SockrelayTest, EmptyReplySucceedsWithoutFields) {
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(10);
    ASSERT_EQ(Send(request, reply), 0);
    EXPECT_EQ(reply.GetMsgId(), 10);
    EXPECT_TRUE(TextFields(reply).empty());
}

TEST_F(SockrelayTest, ReplyNamedByTheServerIsWrittenToTheDownloadFolder) {
    const std::string name = UniqueName("a") + ".dat";
    const std::string content = PatternBytes(5000);
    m_peer.SetHandler([&](const PeerRequest&) {
        // The number given to Image announces how many file bytes follow the image. The 5000 bytes
        // then arrive as three packets of 1500 and one of 500.
        std::string image = ReplyImage(11).Name(name).Text("meta").Image(static_cast<uint32_t>(content.size()));
        return MakeReply(image, content, 1500);
    });
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(11);
    ASSERT_EQ(Send(request, reply), 0);

    // The server sends a bare name, and the client places it in its own download folder.
    const std::string expectedPath = sockrelay::DownloadFolder() + "/" + name;
    EXPECT_EQ(std::string(reply.GetLocalFile()), expectedPath);
    EXPECT_EQ(reply.GetSecondFileFlag(), 0) << "the downloaded file is temporary";
    EXPECT_EQ(reply.GetFirstFileFlag(), 0);
    EXPECT_EQ(ReadFile(expectedPath), content);
    EXPECT_EQ(TextFields(reply), std::vector<std::string>{"meta"});

    // The same reply reused for a reply without a file removes the temporary file.
    CMsgContent request2(requestBlock);
    request2.SetMsgId(12);
    // Without a handler the peer answers with no file, so the reply object has to let go of the
    // file it still holds from the first exchange.
    m_peer.SetHandler(nullptr);
    ASSERT_EQ(Send(request2, reply), 0);
    EXPECT_FALSE(std::filesystem::exists(expectedPath));
}

TEST_F(SockrelayTest, ReplyIntoTheCallersFileKeepsIt) {
    // Neither the unique folder nor "sub" exists yet, so the client has to make both before it can
    // write the file.
    auto path = std::filesystem::temp_directory_path() / UniqueName("reply") / "sub" / "out.bin";
    const std::string content = PatternBytes(70000);
    m_peer.SetHandler([&](const PeerRequest&) {
        // The 70000 bytes are split into packets of 65536 and 4464, so the file is put together
        // from more than one packet.
        return MakeReply(ReplyImage(13).Image(static_cast<uint32_t>(content.size())), content, 65536);
    });
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(13);
    reply.SetLocalFile(path.c_str(), 1);
    ASSERT_EQ(Send(request, reply), 0);
    EXPECT_EQ(ReadFile(path), content) << "the folders along the path are made";
    // Going up twice from out.bin reaches the unique folder, which removes "sub" along with it.
    std::filesystem::remove_all(path.parent_path().parent_path());
}

// A reply file takes the place of the old one after its last packet has been accepted. Until then
// a failure at any of the tried points must leave the old content and no partial file beside it.
TEST_F(SockrelayTest, ReplyFileReplacesTheOldOneOnlyWhenComplete) {
    const auto folder = std::filesystem::temp_directory_path() / UniqueName("replace");
    const auto path = folder / "model.bin";
    std::filesystem::create_directories(folder);
    const std::string old = "the model as it was before, longer than nothing";
    std::ofstream(path, std::ios::binary) << old;
    // A mode that differs from the usual default for new files shows whether the replacement takes
    // over the mode of the old file.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    const std::string content = PatternBytes(5000);
    struct Case {
        const char* what;
        int shiftIdAt;  // the reply packet sent with a wrong ID; -1 for none
        int result;
        std::string expected;
    };
    // Packet 0 is the image and packets 1 to 4 carry the file as 1500, 1500, 1500 and 500 bytes,
    // so index 3 is the third file packet and index 4 the last. The complete reply must stay at
    // the end, because it replaces the content that the failing cases compare with.
    const Case cases[] = {
        {"image packet wrong", 0, -1, old},
        {"third file packet wrong", 3, -1, old},
        {"last file packet wrong", 4, -1, old},
        {"complete reply", -1, 0, content},
    };
    for (const Case& c : cases) {
        ResetTransport();
        m_peer.SetHandler([&](const PeerRequest&) {
            PeerReply reply = MakeReply(ReplyImage(18).Image(static_cast<uint32_t>(content.size())), content, 1500);
            reply.shiftIdAt = c.shiftIdAt;
            reply.idShift = 1;
            return reply;
        });
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(18);
        reply.SetLocalFile(path.c_str(), 1);
        EXPECT_EQ(Send(request, reply), c.result) << c.what;
        EXPECT_EQ(ReadFile(path), c.expected) << c.what;
        // Listing the folder finds a leftover under any name, so the test need not know what the
        // temporary file is called.
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"model.bin"}) << c.what << ": no temporary file is left";
    }
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640)) << "the replaced file keeps its mode";
    std::filesystem::remove_all(folder);
}

TEST_F(SockrelayTest, ServerFileNamesOutsideTheDownloadFolderAreRefused) {
    // The names try a step upwards, an absolute path, a backslash as separator and the parent
    // folder itself.
    for (const std::string name : {"../escape.dat", "/tmp/escape.dat", "sub\\x.dat", ".."}) {
        ResetTransport();
        m_peer.SetHandler([&](const PeerRequest&) { return MakeReply(ReplyImage(14).Name(name).Image(4), "data"); });
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(14);
        EXPECT_EQ(Send(request, reply), -1) << name;
        // A refused name must not remain in the reply, where a caller could take it for a
        // downloaded file.
        EXPECT_EQ(reply.GetLocalFile()[0], '\0') << name;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(sockrelay::DownloadFolder()).parent_path().parent_path() /
                                         "escape.dat"));
}

TEST_F(SockrelayTest, ServerFileNameThatIsALinkIsNotWrittenThrough) {
    const std::string name = UniqueName("link") + ".dat";
    const auto outside = std::filesystem::temp_directory_path() / (UniqueName("outside") + ".dat");
    std::ofstream(outside) << "keep";
    // The link can be made only in a folder that exists, and no earlier download is sure to have
    // created it. The trailing slash marks the whole path as folders.
    sockrelay::MakeFileFolders(sockrelay::DownloadFolder() + "/", 0);
    const auto link = std::filesystem::path(sockrelay::DownloadFolder()) / name;
    std::filesystem::create_symlink(outside, link);
    m_peer.SetHandler([&](const PeerRequest&) { return MakeReply(ReplyImage(19).Name(name).Image(4), "data"); });
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(19);
    // The exchange fails as a whole: the target keeps its content, and the link is neither
    // followed nor replaced.
    EXPECT_EQ(Send(request, reply), -1);
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    std::filesystem::remove(link);
    std::filesystem::remove(outside);
}

// Each case breaks one rule of the reply: the packet ID, the packet size, the announced lengths,
// or the room in the caller's block. The connection is given up afterwards, so that what is left
// of the bad reply cannot be read as the answer to the next request.
TEST_F(SockrelayTest, MisbehavingRepliesFailAndCloseTheSlot) {
    struct Case {
        const char* what;
        std::function<PeerReply(const PeerRequest&)> handler;
        uint32_t replyBlock;
    };
    const std::string small = ReplyImage(15).Text("x").Image();
    const Case cases[] = {
        {"packet ID one too high", [&](const PeerRequest&) { PeerReply r = MakeReply(small); r.shiftIdAt = 0; r.idShift = 1; return r; }, 1024},
        {"information of 1098295 bytes", [&](const PeerRequest&) { PeerReply r = MakeReply(small); r.oversizeAt = 0; return r; }, 1024},
        {"lengths that do not add up", [&](const PeerRequest&) { return MakeReply(ReplyImage(15).Text("x").Image(100)); }, 1024},
        {"file longer than announced", [&](const PeerRequest&) { return MakeReply(ReplyImage(15).Name(UniqueName("long")).Image(10), std::string(30, 'f'), 10); }, 1024},
        {"body larger than the reply block", [&](const PeerRequest&) { return MakeReply(ReplyImage(15).Text(std::string(2000, 'z')).Image()); }, 1024},
    };
    for (const Case& c : cases) {
        ResetTransport();
        m_peer.SetHandler(c.handler);
        CAutoBuf requestBlock(1024), replyBlock(c.replyBlock);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(15);
        const int before = m_peer.ConnectionCount();
        EXPECT_EQ(Send(request, reply), -1) << c.what;
        EXPECT_FALSE(IsSlotConnected(3)) << c.what;
        // A malformed reply is not counted as a bad network. If it were, the next request would be
        // refused without connecting.
        EXPECT_EQ(sockrelay::BadNetState().load(), 0) << c.what;
        // The next request connects and is greeted again.
        m_peer.SetHandler(nullptr);
        EXPECT_EQ(Send(request, reply), 0) << c.what;
        // One connection belongs to the failed exchange and one to the request after it, which
        // shows that the closed slot was not used again.
        EXPECT_EQ(m_peer.ConnectionCount(), before + 2) << c.what;
    }
}

// The peer acknowledges nothing, so the client gives up after the one-second time-out. Unlike a
// reply that comes too late, this sets the bad network state, and the second Send fails because of
// it.
TEST_F(SockrelayTest, MissingAcknowledgementIsADroppedLink) {
    EXPECT_EQ(SetOption("timeout", "1"), "1");
    m_peer.SetAckBudget(0);
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(16);
    EXPECT_EQ(Send(request, reply), -1);
    EXPECT_EQ(sockrelay::BadNetState().load(), 1);
    EXPECT_TRUE(Messages().empty()) << "with autolink on nothing is shown";
    EXPECT_EQ(Send(request, reply), -1) << "requests fail while the network is bad";
}

// Chunks are one byte smaller than the announced limit, so a limit of 1 would leave chunks of 0
// bytes and the request could never advance. The client fails the request and closes the slot
// instead.
TEST_F(SockrelayTest, ChunkLimitOfOneIsRefused) {
    m_peer.SetChunkLimit(1);
    CAutoBuf requestBlock(1024), replyBlock(1024);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(17);
    EXPECT_EQ(Send(request, reply), -1);
    EXPECT_FALSE(IsSlotConnected(3));
}
