// The TCP transport against a collaboration server written apart from ours:
// a Python peer (a child process on loopback) that speaks the packet framing
// and the exchange exactly as the protocol gives them, and that can deliver
// its packets in ways TCP allows but our own test peer never uses: every
// packet a byte at a time, all packets of a reply in one segment without
// waiting for the client's "next", a slow drip, a reply that stops half-way
// with the connection half closed, a packet whose length field is absurd.
// It answers heartbeats and the reconnect probe as the protocol gives.
// It echoes each request's image, adds a field telling what file bytes came
// with it, and for message 51 sends a file named in the request.
#include "net/tcp/tests/SockrelayTestSupport.h"

#include "collab/common/CAutoBuf.h"
#include "net/tcp/ClientThread.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/LoopbackServers.h"

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace framingpeer {

constexpr char kPython[] = "/usr/bin/python3";

// argv[1]: the file the port is written to once listening; argv[2]: how the
// peer delivers what it sends. Ends when its parent process is gone.
constexpr char kFramingPeerScript[] = R"PY(
import os, socket, struct, sys, threading, time

port_file, mode = sys.argv[1], sys.argv[2]
parent = os.getppid()
CHUNK_LIMIT = 4097          # the client sends at most 4096 bytes a chunk
REPLY_PIECE = 700           # the information of one reply packet

def packet(pid, info):
    return struct.pack("<IHI", 0x30000, pid & 0xFFFF, len(info)) + info

def field(data):
    return struct.pack("<I", len(data)) + data + b"\0"

def fnv(data):
    h = 0x811C9DC5
    for x in data:
        h = ((h ^ x) * 0x01000193) & 0xFFFFFFFF
    return h

def fields(body):
    out, at = [], 0
    while at + 4 <= len(body):
        n = struct.unpack_from("<I", body, at)[0]
        out.append(body[at + 4:at + 4 + n])
        at += n + 5
    return out

class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.last = 0       # the ID of the client's last packet

    def send(self, data, pace=0.0):
        if mode == "bytes":
            pace = pace or 0.001
        if pace:
            for i in range(len(data)):
                self.sock.sendall(data[i:i + 1])
                time.sleep(pace)
        else:
            self.sock.sendall(data)

    # The ID the client expects in the server's next packet (the reconnect
    # probe's packets carry 20000 more than the counter, the others 10000).
    def answer_id(self):
        return self.last - (20000 if self.last >= 20000 else 10000) + 1

    def recv_exact(self, n):
        data = b""
        while len(data) < n:
            piece = self.sock.recv(n - len(data))
            if not piece:
                raise EOFError
            data += piece
        return data

    def read_packet(self):
        kind, pid, n = struct.unpack("<IHI", self.recv_exact(10))
        self.last = pid
        return self.recv_exact(n)

    def ack(self):
        return packet(self.answer_id(), b"next\0" + struct.pack("<I", CHUNK_LIMIT))

    def serve(self):
        # A 14-byte greeting; dripped, it takes longer than the 2 s greeting wait in all.
        self.send(packet(0, b"next"), 0.16 if mode == "drip" else 0.0)
        while True:
            info = self.read_packet()
            if info == b"Heart_beat_HEART":
                self.send(packet(self.answer_id(), info))
                continue
            wire = struct.unpack_from("<I", info, 15)[0]
            self.send(self.ack(), 0.05 if mode == "drip" else 0.0)
            image = b""
            while len(image) < wire:
                image += self.read_packet()
                if mode == "dropsend":
                    # Gone after the first chunk of the request, without an answer.
                    self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return
                self.send(self.ack())
            self.read_packet()  # END
            self.reply(image)

    def reply(self, image):
        msg_id, total, msg_len = struct.unpack_from("<III", image, 0)
        body = image[269:13 + msg_len]
        upload = image[13 + msg_len:]
        name = b""
        content = b""
        if msg_id == 51:
            wanted = fields(body)
            name, content = wanted[0], bytes(i % 251 for i in range(int(wanted[1])))
        else:
            body += field(b"%d:%08x" % (len(upload), fnv(upload)))
        head = struct.pack("<III", msg_id, 256 + len(body) + len(content), 256 + len(body))
        head += b"\0" + name.ljust(256, b"\0")
        out = head + body
        first = self.answer_id()
        if mode == "halfclose":
            self.send(packet(first, out)[:10 + len(out) // 2])
            self.sock.shutdown(socket.SHUT_WR)
            time.sleep(30)
            return
        if mode == "absurd":
            self.send(struct.pack("<IHI", 0x30000, first, 0xFFFFFFF0) + out)
            time.sleep(30)
            return
        pieces = [out[i:i + REPLY_PIECE] for i in range(0, len(out), REPLY_PIECE)] if msg_id != 51 else [out]
        pieces += [content[i:i + 1000] for i in range(0, len(content), 1000)]
        if mode == "coalesce":
            # Every packet and END in one segment; the client's "next"s are read afterwards.
            data = b"".join(packet(first + i, p) for i, p in enumerate(pieces))
            self.send(data + packet(first + len(pieces), b"END_end_END"))
            for p in pieces:
                self.read_packet()
            return
        for p in pieces:
            self.send(packet(self.answer_id(), p))
            self.read_packet()  # next
        self.send(packet(self.answer_id(), b"END_end_END"))

def handle(sock):
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        Connection(sock).serve()
    except (EOFError, OSError):
        pass
    finally:
        sock.close()

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
with open(port_file + ".part", "w") as out:
    out.write(str(server.getsockname()[1]))
os.rename(port_file + ".part", port_file)

def accept():
    while True:
        sock, _ = server.accept()
        threading.Thread(target=handle, args=(sock,), daemon=True).start()

threading.Thread(target=accept, daemon=True).start()
while os.getppid() == parent:
    time.sleep(0.1)
)PY";

// The Python framing peer in one delivery mode; the test skips without python3.
class FramingPeer {
public:
    bool Start(const std::filesystem::path& folder, const std::string& mode, std::string& error) {
        std::error_code ec;
        if (!std::filesystem::exists(kPython, ec)) {
            error = std::string(kPython) + " is not installed";
            return false;
        }
        std::filesystem::create_directories(folder);
        const std::filesystem::path portFile = folder / ("framing-" + mode + ".port");
        std::filesystem::remove(portFile, ec);
        platform::ChildProcess::Options options;
        options.quiet = true;
        m_process = platform::ChildProcess::start(kPython, {"-c", kFramingPeerScript, portFile.string(), mode},
                                                  options, &error);
        if (!m_process) return false;
        m_port = waitForPortFile(*m_process, portFile, std::chrono::milliseconds(20));
        if (m_port != 0) return true;
        error = "the Python framing peer did not start";
        m_process.reset();
        return false;
    }
    uint16_t Port() const { return m_port; }

private:
    std::unique_ptr<platform::ChildProcess> m_process;
    uint16_t m_port = 0;
};

// The field the peer adds to an echoed request: the count and FNV-1a hash
// of the file bytes that came with it.
std::string UploadField(const std::string& bytes) {
    uint32_t hash = 0x811C9DC5u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x01000193u;
    char text[40];
    std::snprintf(text, sizeof text, "%zu:%08x", bytes.size(), hash);
    return text;
}

std::string PatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file name with Chinese characters (the last one ends in the byte of a
// backslash in GBK), blanks and both kinds of quotes (GBK).
const std::string kOddName = "数据 文件 'a' \"b\" 嘰";

class FramingPeerTest : public SockrelayTest {
protected:
    void SetUp() override {
        SockrelayTest::SetUp();
        m_folder = std::filesystem::temp_directory_path() / UniqueName("framing");
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(SetOption("timeout", "5"), "1");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        SockrelayTest::TearDown();
    }

    // Starts a peer in `mode`.
    void StartPeer(FramingPeer& peer, const std::string& mode) {
        std::string error;
        if (!peer.Start(m_folder / "peer", mode, error)) GTEST_SKIP() << "no Python framing peer: " << error;
    }

    // Writes `bytes` to a file named `name` (GBK) in the test's folder; its GBK path.
    std::string WriteUpload(const std::string& name, const std::string& bytes) {
        const std::string path = platform::utf8ToGbk(m_folder.string()) + "/" + name;
        std::ofstream(platform::pathFromGbk(path), std::ios::binary) << bytes;
        return path;
    }

    // Message 15 with the texts `texts` (and the file `upload`, a GBK path) to `port`.
    int Echo(uint16_t port, const std::vector<std::string>& texts, CMsgContent& reply, const std::string& upload = "") {
        CAutoBuf block(1 << 16);
        CMsgContent request(block);
        request.SetMsgId(15);
        for (const std::string& text : texts) request.WriteString(text.c_str());
        if (!upload.empty()) {
            request.SetLocalFile(upload.c_str(), 1);
            request.SetFirstFileFlag(0);
        }
        return NetworkTransMsg(m_host, port, request, reply);
    }

    // Message 51: the peer sends `size` bytes as the file `name` (GBK).
    int Download(uint16_t port, const std::string& name, std::size_t size, CMsgContent& reply) {
        CAutoBuf block(4096);
        CMsgContent request(block);
        request.SetMsgId(51);
        request.WriteString(name.c_str());
        request.WriteString(std::to_string(size).c_str());
        return NetworkTransMsg(m_host, port, request, reply);
    }

    // The bytes the peer sends as a file of `size` bytes.
    static std::string PeerFileBytes(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
        return bytes;
    }

    std::filesystem::path m_folder;
};

}  // namespace framingpeer

using framingpeer::FramingPeer;
using framingpeer::FramingPeerTest;
using framingpeer::kOddName;
using framingpeer::UploadField;

TEST_F(FramingPeerTest, EveryDeliveryTcpAllowsCarriesRequestsUploadsAndDownloadsWhole) {
    const std::string uploadBytes = framingpeer::PatternBytes(200000);
    const struct {
        const char* mode;
        const char* how;
    } cases[] = {
        {"whole", "each packet in one send"},
        {"bytes", "every packet a byte at a time"},
        {"coalesce", "a reply's packets and END in one segment, sent before the client's nexts"},
        {"drip", "the greeting and first acknowledgement dripped, longer than the greeting wait in all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.how);
        ResetTransport();
        ASSERT_EQ(SetOption("timeout", "5"), "1");
        FramingPeer peer;
        StartPeer(peer, c.mode);
        if (IsSkipped()) return;

        CAutoBuf replyBlock(1 << 16);
        CMsgContent reply(replyBlock);
        const std::string longText(1500, 'x');
        ASSERT_EQ(Echo(peer.Port(), {"中文 text", longText}, reply), 0);
        EXPECT_EQ(TextFields(reply), (std::vector<std::string>{"中文 text", longText, UploadField("")}));

        CMsgContent uploadReply(replyBlock);
        const std::string upload = WriteUpload(kOddName + ".bin", uploadBytes);
        ASSERT_EQ(Echo(peer.Port(), {"up"}, uploadReply, upload), 0);
        EXPECT_EQ(TextFields(uploadReply), (std::vector<std::string>{"up", UploadField(uploadBytes)}));

        CMsgContent downloadReply(replyBlock);
        const std::string name = kOddName + " " + c.mode + ".dat";
        ASSERT_EQ(Download(peer.Port(), name, 3000, downloadReply), 0);
        const std::string expected = sockrelay::DownloadFolder() + "/" + name;
        EXPECT_EQ(std::string(downloadReply.GetLocalFile()), expected);
        EXPECT_TRUE(framingpeer::ReadBytes(platform::pathFromGbk(expected)) == PeerFileBytes(3000));
        EXPECT_EQ(TextFields(downloadReply), (std::vector<std::string>{name, "3000"}));
        std::error_code ec;
        std::filesystem::remove(platform::pathFromGbk(expected), ec);

        // The heartbeat on the request's slot and the reconnect probe on a connection of its own.
        EXPECT_EQ(CClientThread::HeartBeat(3), 0);
        EXPECT_EQ(CClientThread::NetWorkBeat(m_host, peer.Port()), 0);
        EXPECT_EQ(CClientThread::NetWorkBeat(m_host, peer.Port()), 0) << "the probe's connection is kept";
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FramingPeerTest, AnExchangeCutOffHalfWayOrWithAnAbsurdLengthFailsAtOnce) {
    const struct {
        const char* mode;
        int badNet;  // a connection dropped while the request is sent marks the network bad
    } cases[] = {{"halfclose", 0}, {"absurd", 0}, {"dropsend", 1}};
    for (const auto& [mode, badNet] : cases) {
        SCOPED_TRACE(mode);
        ResetTransport();
        ASSERT_EQ(SetOption("timeout", "5"), "1");
        FramingPeer peer;
        StartPeer(peer, mode);
        if (IsSkipped()) return;
        CAutoBuf replyBlock(1 << 16);
        CMsgContent reply(replyBlock);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Echo(peer.Port(), {"hello", std::string(10000, 'h')}, reply), -1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Neither waits for the 5 s time-out: the end of the stream, or the length, decides.
        EXPECT_LT(seconds, 4.0);
        EXPECT_TRUE(TextFields(reply).empty());
        EXPECT_FALSE(IsSlotConnected(3)) << "the failed exchange closed its slot";
        EXPECT_EQ(sockrelay::BadNetState().load(), badNet);
    }
}

TEST_F(FramingPeerTest, FilesOfOddNamesAndEdgeSizesAreCarriedOrRefusedClearly) {
    FramingPeer peer;
    StartPeer(peer, "whole");
    if (IsSkipped()) return;
    CAutoBuf replyBlock(1 << 16);

    // An empty upload file: the request goes without file bytes.
    CMsgContent emptyReply(replyBlock);
    ASSERT_EQ(Echo(peer.Port(), {"empty"}, emptyReply, WriteUpload(kOddName + ".empty", "")), 0);
    EXPECT_EQ(TextFields(emptyReply), (std::vector<std::string>{"empty", UploadField("")}));

    // An empty download named by the server leaves no file in the download folder.
    CMsgContent noFile(replyBlock);
    const std::string name = kOddName + " empty.dat";
    ASSERT_EQ(Download(peer.Port(), name, 0, noFile), 0);
    EXPECT_FALSE(std::filesystem::exists(platform::pathFromGbk(sockrelay::DownloadFolder() + "/" + name)));

    // An upload file longer than the 32-bit length fields can declare is
    // refused before anything is sent; the connection serves the next request.
    const std::string huge = WriteUpload(kOddName + ".huge", "");
    std::filesystem::resize_file(platform::pathFromGbk(huge), (std::uintmax_t{1} << 32) + 1);
    CMsgContent hugeReply(replyBlock);
    EXPECT_EQ(Echo(peer.Port(), {"huge"}, hugeReply, huge), -1);
    EXPECT_TRUE(TextFields(hugeReply).empty());
    CMsgContent after(replyBlock);
    ASSERT_EQ(Echo(peer.Port(), {"after"}, after), 0);
    EXPECT_EQ(TextFields(after), (std::vector<std::string>{"after", UploadField("")}));

    // A download into the caller's file of an odd name.
    CMsgContent intoFile(replyBlock);
    const std::string target = platform::utf8ToGbk(m_folder.string()) + "/" + kOddName + " target.dat";
    intoFile.SetLocalFile(target.c_str(), 1);
    ASSERT_EQ(Download(peer.Port(), "ignored.dat", 5000, intoFile), 0);
    EXPECT_EQ(std::string(intoFile.GetLocalFile()), target);
    EXPECT_TRUE(framingpeer::ReadBytes(platform::pathFromGbk(target)) == PeerFileBytes(5000));

    // A reply without file bytes into the caller's file leaves no file
    // either, the old one gone (the net-call layer's download makes the
    // empty file its caller asked for).
    CMsgContent emptyInto(replyBlock);
    emptyInto.SetLocalFile(target.c_str(), 1);
    ASSERT_EQ(Download(peer.Port(), "ignored.dat", 0, emptyInto), 0);
    EXPECT_FALSE(std::filesystem::exists(platform::pathFromGbk(target)));
}

TEST_F(FramingPeerTest, AServerNamedByHostNameIsReachedAndAnIPv6AddressFailsClearly) {
    FramingPeer peer;
    StartPeer(peer, "whole");
    if (IsSkipped()) return;
    CAutoBuf requestBlock(1024), replyBlock(4096);
    CMsgContent request(requestBlock), reply(replyBlock);
    request.SetMsgId(15);
    request.WriteString("named");
    ASSERT_EQ(NetworkTransMsg("localhost", peer.Port(), request, reply), 0);
    EXPECT_EQ(TextFields(reply), (std::vector<std::string>{"named", UploadField("")}));
    EXPECT_TRUE(Messages().empty());

    // The transport connects over IPv4 (a host name or a dotted address):
    // an IPv6 address is a server that cannot be reached, said so at once.
    ResetTransport();
    CMsgContent v6request(requestBlock), v6reply(replyBlock);
    v6request.SetMsgId(15);
    v6request.WriteString("v6");
    EXPECT_NE(NetworkTransMsg("::1", peer.Port(), v6request, v6reply), 0);
    EXPECT_TRUE(TextFields(v6reply).empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "无法连接到协同服务器!  ( ::1:" + std::to_string(peer.Port()) + " )");
}
