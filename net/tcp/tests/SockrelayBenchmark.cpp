// Throughput of a 50 MB transfer through the TCP transport and the test peer
// on loopback, next to a plain socket copy of the same bytes.
#include "collab/common/CMsgContent.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr std::size_t kTransferBytes = 50u * 1000u * 1000u;

const std::string& Payload() {
    static const std::string bytes = [] {
        std::string data(kTransferBytes, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 24);
        return data;
    }();
    return bytes;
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

void ReportRate(benchmark::State& state) {
    const double bytes = static_cast<double>(state.iterations()) * kTransferBytes;
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

void BM_SockrelayUpload50MB(benchmark::State& state) {
    NetworkTransInit();
    collabtest::CollabTestPeer& peer = Peer();
    peer.SetHandler(nullptr);
    auto path = std::filesystem::temp_directory_path() / ("sockrelay_bench_" + std::to_string(getpid()));
    std::ofstream(path, std::ios::binary) << Payload();
    for (auto _ : state) {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(7);
        request.SetLocalFile(path.c_str(), 1);
        request.SetFirstFileFlag(0);
        if (NetworkTransMsg("127.0.0.1", peer.Port(), request, reply) != 0) state.SkipWithError("transfer failed");
    }
    ReportRate(state);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SockrelayUpload50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SockrelayDownload50MB(benchmark::State& state) {
    NetworkTransInit();
    collabtest::CollabTestPeer& peer = Peer();
    const std::string name = "sockrelay_bench_" + std::to_string(getpid()) + ".dat";
    peer.SetHandler([&](const collabtest::PeerRequest&) {
        std::string image = collabtest::ReplyImage(8).Name(name).Image(static_cast<uint32_t>(kTransferBytes));
        return collabtest::MakeReply(image, Payload(), 1000000);
    });
    for (auto _ : state) {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(8);
        if (NetworkTransMsg("127.0.0.1", peer.Port(), request, reply) != 0) state.SkipWithError("transfer failed");
        std::filesystem::remove(reply.GetLocalFile());
    }
    peer.SetHandler(nullptr);
    ReportRate(state);
}
BENCHMARK(BM_SockrelayDownload50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through one plain loopback TCP connection, in 1 MB writes.
void BM_PlainSocketCopy50MB(benchmark::State& state) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    for (auto _ : state) {
        std::thread sink([listener] {
            int fd = ::accept(listener, nullptr, nullptr);
            std::string buffer(1 << 20, '\0');
            std::size_t total = 0;
            while (total < kTransferBytes) {
                ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (got <= 0) break;
                total += static_cast<std::size_t>(got);
            }
            ::close(fd);
        });
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const std::string& data = Payload();
        for (std::size_t at = 0; at < data.size();) {
            ssize_t sent = ::send(fd, data.data() + at, std::min<std::size_t>(1 << 20, data.size() - at), MSG_NOSIGNAL);
            if (sent <= 0) break;
            at += static_cast<std::size_t>(sent);
        }
        ::close(fd);
        sink.join();
    }
    ::close(listener);
    ReportRate(state);
}
BENCHMARK(BM_PlainSocketCopy50MB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
