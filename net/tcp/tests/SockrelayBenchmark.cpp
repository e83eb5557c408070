// Throughput of uploads and downloads of 1 MB, 50 MB and 500 MB through the
// TCP transport and the test peer on loopback, each iteration timed next to a
// plain socket pair doing the same over a connection kept open, as the
// transport keeps its own. The plain pair replays the exchanges of the
// transfer: the same number of them, each with the same bytes each way (the
// client's packets and the server's answers, found from the transport's
// protocol and checked against what the peer received), blocking sockets and
// no protocol work. An upload reads its file on both sides (the transport
// sends a file by name) and the receiving side keeps the bytes in memory, as
// the peer does; a download is written into a file on both sides, in the
// transport's download folder, and closed. Each side's time runs from its
// first byte sent to its last byte received (and, for a download, written
// and the file closed): ours is one NetworkTransMsg. Every side makes one
// untimed exchange first, and the sides take turns going first from one
// iteration to the next, so that none always meets the memory and page cache
// another has just given back. The counters give both rates, the ratio
// (plain time / transport time) and the number of exchanges; the time column
// is the transport's exchange.
#include "collab/common/CMsgContent.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint64_t kMegabyte = 1000u * 1000u;
constexpr uint32_t kChunk = 1000000;
constexpr std::size_t kHeadBytes = 10;  // a packet's head: type, id, information length
using Clock = std::chrono::steady_clock;

// `bytes` bytes of a fixed pattern, made once per size.
std::shared_ptr<const std::string> Payload(uint64_t bytes) {
    static std::map<uint64_t, std::shared_ptr<const std::string>> made;
    auto& data = made[bytes];
    if (!data) {
        auto fresh = std::make_shared<std::string>(bytes, '\0');
        for (std::size_t i = 0; i < fresh->size(); ++i) (*fresh)[i] = static_cast<char>((i * 2654435761u) >> 24);
        data = std::move(fresh);
    }
    return data;
}

std::filesystem::path ScratchPath(const std::string& stem) {
    return std::filesystem::temp_directory_path() / ("sockrelay_bench_" + std::to_string(getpid()) + "_" + stem);
}

// One peer for every run: the transport keeps its connections between
// requests, so they must stay with the same server.
collabtest::CollabTestPeer& Peer() {
    static collabtest::CollabTestPeer* peer = [] {
        auto* made = new collabtest::CollabTestPeer;
        made->SetRecording(false);
        made->SetChunkLimit(1098304);
        made->Start();
        return made;
    }();
    return *peer;
}

// Sends all of `data` in as few calls as the socket takes (a packet is one call, as the peer and the
// transport send theirs: a short tail sent on its own would wait for the acknowledgement of the rest).
bool SendBytes(int fd, const char* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        ssize_t sent = ::send(fd, data + at, size - at, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

// Sends a packet's head and information in one call where the socket takes both, as the peer sends its own.
bool SendPacket(int fd, const char* head, const char* info, std::size_t size) {
    return collabtest::SendHeadAndInfo(fd, head, kHeadBytes, info, size);
}

bool RecvBytes(int fd, char* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        ssize_t got = ::recv(fd, data + at, size - at, 0);
        if (got <= 0) return false;
        at += static_cast<std::size_t>(got);
    }
    return true;
}

// One exchange of the plain pair: the client sends `up` bytes, then the
// server answers `down` bytes. Where `upFromFile` is set, the bytes after the
// 10-byte packet head are read from the file being sent, at the place the
// exchanges before reached; where `downToFile` is set, the server sends the
// bytes after the head from the file's bytes in memory, at the place the
// exchanges before reached, and the client writes them into the file being
// received.
struct PlainStep {
    uint64_t up = 0;
    uint64_t down = 0;
    bool upFromFile = false;
    bool downToFile = false;
};

constexpr uint64_t kHead = kHeadBytes;
constexpr uint64_t kInitPacket = 29;  // INIT with the request's length
constexpr uint64_t kAckPacket = 19;   // "next" with the server's chunk limit
constexpr uint64_t kNextPacket = 14;  // the client's "next"
constexpr uint64_t kEndPacket = 21;   // END

// The exchanges of one request: INIT, each chunk of the request (its
// information sizes, header first), END; the reply's packets (information
// sizes), each answered by "next", and the server's END.
std::vector<PlainStep> TransferSteps(const std::vector<uint32_t>& requestChunks, const std::vector<uint64_t>& replyPackets,
                                     bool uploadsFile, bool downloadsFile) {
    std::vector<PlainStep> steps;
    steps.push_back({kInitPacket, kAckPacket});
    for (std::size_t i = 0; i < requestChunks.size(); ++i) steps.push_back({kHead + requestChunks[i], kAckPacket, uploadsFile && i > 0});
    uint64_t last = kEndPacket;
    for (std::size_t i = 0; i < replyPackets.size(); ++i) {
        steps.push_back({last, kHead + replyPackets[i], false, downloadsFile && i > 0});
        last = kNextPacket;
    }
    steps.push_back({last, kEndPacket});
    return steps;
}

// The plain pair: one loopback TCP connection, kept open, whose server thread
// replays the steps for as long as the client runs them. The client's socket
// sends without delay, as the transport's does; the server's is left as the
// peer leaves its own.
class PlainLink {
public:
    // `served` holds the bytes of a file the server sends (read from memory as the peer reads its own).
    PlainLink(std::vector<PlainStep> steps, std::shared_ptr<const std::string> served)
        : m_steps(std::move(steps)), m_served(std::move(served)) {
        for (const PlainStep& step : m_steps) m_most = std::max({m_most, step.up, step.down});
        m_clientBuffer.reset(new char[m_most]);
        // The server's other packets are the payload's pattern; their bytes cost the same whatever they are.
        m_serverData = Payload(m_most);
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        int on = 1;
        ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_thread = std::thread([this] { Serve(); });
    }
    ~PlainLink() {
        ::shutdown(m_client, SHUT_WR);
        m_thread.join();
        ::close(m_client);
        ::close(m_server);
    }

    // Runs the steps once, sending from `source` where a step says so and
    // writing into `target` where one says so (each opened and closed in the
    // run): seconds, or -1 on failure.
    double Run(const std::filesystem::path& source, const std::filesystem::path& target) {
        const auto start = Clock::now();
        int in = -1, out = -1;
        if (!source.empty()) {
            struct stat info {};
            in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0 || ::fstat(in, &info) != 0) return Close(in, out, -1);
        }
        if (!target.empty() && (out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0) {
            return Close(in, out, -1);
        }
        char* const buffer = m_clientBuffer.get();
        off_t read = 0;
        for (const PlainStep& step : m_steps) {
            if (step.upFromFile) {
                const auto want = static_cast<std::size_t>(step.up - kHead);
                if (::pread(in, buffer + kHead, want, read) != static_cast<ssize_t>(want)) return Close(in, out, -1);
                read += static_cast<off_t>(want);
            }
            if (!SendBytes(m_client, buffer, step.up) || !RecvBytes(m_client, buffer, step.down)) return Close(in, out, -1);
            if (step.downToFile) {
                const auto size = static_cast<std::size_t>(step.down - kHead);
                if (::write(out, buffer + kHead, size) != static_cast<ssize_t>(size)) return Close(in, out, -1);
            }
        }
        return Close(in, out, std::chrono::duration<double>(Clock::now() - start).count());
    }

    std::size_t Exchanges() const { return m_steps.size(); }

private:
    static double Close(int in, int out, double seconds) {
        if (in >= 0) ::close(in);
        if (out >= 0 && ::close(out) != 0) return -1;
        return seconds;
    }

    void Serve() {
        std::unique_ptr<char[]> buffer(new char[m_most]);
        for (;;) {
            uint64_t sent = 0;
            for (const PlainStep& step : m_steps) {
                if (!RecvBytes(m_server, buffer.get(), step.up)) return;
                if (!step.downToFile) {
                    if (!SendBytes(m_server, m_serverData->data(), step.down)) return;
                    continue;
                }
                const uint64_t size = step.down - kHead;
                if (!m_served || sent + size > m_served->size() ||
                    !SendPacket(m_server, m_serverData->data(), m_served->data() + sent, size)) {
                    return;
                }
                sent += size;
            }
        }
    }

    std::vector<PlainStep> m_steps;
    uint64_t m_most = 0;
    std::unique_ptr<char[]> m_clientBuffer;
    std::shared_ptr<const std::string> m_served;
    std::shared_ptr<const std::string> m_serverData;
    int m_client = -1;
    int m_server = -1;
    std::thread m_thread;
};

// The information sizes of the packets of a reply, file chunks included.
std::vector<uint64_t> ReplyPacketSizes(const collabtest::PeerReply& reply) {
    std::vector<uint64_t> sizes;
    for (const std::string& packet : reply.packets) sizes.push_back(packet.size());
    if (reply.file && reply.fileChunk > 0) {
        for (uint64_t at = 0; at < reply.file->size(); at += reply.fileChunk)
            sizes.push_back(std::min<uint64_t>(reply.fileChunk, reply.file->size() - at));
    }
    return sizes;
}

// The chunk sizes of the last request the peer received, after `before` requests; empty when none came.
std::vector<uint32_t> LastRequestChunks(collabtest::CollabTestPeer& peer, std::size_t before) {
    const std::vector<collabtest::PeerRequest> requests = peer.Requests();
    return requests.size() > before ? requests.back().chunkSizes : std::vector<uint32_t>();
}

// Rates in MB/s, the ratio of the plain pair's time to the transport's and the exchanges each makes.
void Report(benchmark::State& state, uint64_t bytes, double ours, double plain, std::size_t exchanges) {
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes) / 1e6;
    state.counters["MB/s"] = total / ours;
    state.counters["plain MB/s"] = total / plain;
    state.counters["vs plain"] = plain / ours;
    state.counters["exchanges"] = static_cast<double>(exchanges);
}

// Runs ours and the plain pair in turns (which goes first alternates) and reports them.
template <class Ours, class Plain>
void RunInTurns(benchmark::State& state, uint64_t bytes, std::size_t exchanges, Ours ours, Plain plain) {
    double oursTotal = 0, plainTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double seconds = 0, copy = 0;
        if (oursFirst) {
            seconds = ours();
            copy = plain();
        } else {
            copy = plain();
            seconds = ours();
        }
        oursFirst = !oursFirst;
        if (seconds < 0) state.SkipWithError("transfer failed");
        if (copy < 0) state.SkipWithError("plain copy failed");
        state.SetIterationTime(std::max(seconds, 1e-9));
        oursTotal += seconds;
        plainTotal += copy;
    }
    Report(state, bytes, oursTotal, plainTotal, exchanges);
}

void BM_SockrelayUpload(benchmark::State& state) {
    NetworkTransInit();
    const uint64_t bytes = static_cast<uint64_t>(state.range(0)) * kMegabyte;
    collabtest::CollabTestPeer& peer = Peer();
    peer.SetHandler(nullptr);
    const auto data = Payload(bytes);
    const auto path = ScratchPath("upload.dat");
    std::ofstream(path, std::ios::binary) << *data;
    // One upload through the transport: seconds, or -1 on failure.
    auto upload = [&] {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(7);
        request.SetLocalFile(path.c_str(), 1);
        request.SetFirstFileFlag(0);
        const auto start = Clock::now();
        if (NetworkTransMsg("127.0.0.1", peer.Port(), request, reply) != 0) return -1.0;
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const std::size_t before = peer.Requests().size();
    if (upload() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    // The request's chunks as the peer took them (the message header, then the file's), and its empty reply.
    const std::vector<uint32_t> chunks = LastRequestChunks(peer, before);
    uint64_t fileBytes = 0;
    for (std::size_t i = 1; i < chunks.size(); ++i) fileBytes += chunks[i];
    if (chunks.empty() || fileBytes != bytes) {
        state.SkipWithError("the request's chunks are not the file's");
        return;
    }
    collabtest::PeerRequest asked;
    asked.image = collabtest::ReplyImage(7).Image();
    PlainLink plain(TransferSteps(chunks, ReplyPacketSizes(collabtest::CollabTestPeer::EmptyReply(asked)), true, false),
                    nullptr);
    auto copy = [&] { return plain.Run(path, {}); };
    if (copy() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    RunInTurns(state, bytes, plain.Exchanges(), upload, copy);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SockrelayUpload)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SockrelayDownload(benchmark::State& state) {
    NetworkTransInit();
    const uint64_t bytes = static_cast<uint64_t>(state.range(0)) * kMegabyte;
    collabtest::CollabTestPeer& peer = Peer();
    const auto data = Payload(bytes);
    const std::string name = "sockrelay_bench_" + std::to_string(getpid()) + ".dat";
    const std::string image = collabtest::ReplyImage(8).Name(name).Image(static_cast<uint32_t>(bytes));
    peer.SetHandler([&](const collabtest::PeerRequest&) { return collabtest::MakeSharedReply(image, data, kChunk); });
    // One download through the transport into its file (removed afterwards): seconds, or -1 on failure.
    std::filesystem::path folder;
    auto download = [&] {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(8);
        const auto start = Clock::now();
        const bool ok = NetworkTransMsg("127.0.0.1", peer.Port(), request, reply) == 0;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (ok) {
            folder = std::filesystem::path(reply.GetLocalFile()).parent_path();
            std::filesystem::remove(reply.GetLocalFile());
        }
        return ok ? seconds : -1.0;
    };
    const std::size_t before = peer.Requests().size();
    if (download() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    const std::vector<uint32_t> chunks = LastRequestChunks(peer, before);
    if (chunks.size() != 1) {
        state.SkipWithError("the request is not one chunk");
        return;
    }
    PlainLink plain(TransferSteps(chunks, ReplyPacketSizes(collabtest::MakeSharedReply(image, data, kChunk)), false, true),
                    data);
    // The plain pair's file lies in the transport's download folder, beside the transport's own.
    const auto plainFile = folder / ("plain_" + name);
    auto copyToFile = [&] {
        const double seconds = plain.Run({}, plainFile);
        std::filesystem::remove(plainFile);
        return seconds;
    };
    if (copyToFile() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    RunInTurns(state, bytes, plain.Exchanges(), download, copyToFile);
    peer.SetHandler(nullptr);
}
BENCHMARK(BM_SockrelayDownload)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
