// Throughput of uploads and downloads of 1 MB, 50 MB and 500 MB through the
// TCP transport and the test peer on loopback, each iteration timed next to a
// plain socket copy of the same bytes over a connection kept open, as the
// transport keeps its own. Downloads are written into files, so they are also
// set beside a plain copy whose receiver writes into a file. Each side's time
// runs from its first byte sent to the last byte received (and, for a file,
// written and closed): ours is one NetworkTransMsg; the plain copy sends the
// bytes and waits for its receiver's one-byte answer. Every side makes one
// untimed exchange first, and the sides take turns going first from one
// iteration to the next, so that none always meets the memory and page cache
// another has just given back. The counters give both rates and the ratios
// (transport / plain); the time column is the transport's exchange.
#include "collab/common/CMsgContent.h"
#include "net/tcp/Sockrelay.h"
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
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

namespace {

constexpr uint64_t kMegabyte = 1000u * 1000u;
constexpr uint32_t kChunk = 1000000;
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

bool SendBytes(int fd, const char* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        ssize_t sent = ::send(fd, data + at, std::min<std::size_t>(kChunk, size - at), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        at += static_cast<std::size_t>(sent);
    }
    return true;
}

bool RecvBytes(int fd, char* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
        ssize_t got = ::recv(fd, data + at, size - at, 0);
        if (got <= 0) return false;
        at += static_cast<std::size_t>(got);
    }
    return true;
}

// The reference: one loopback TCP connection, kept open, whose receiving
// thread reads each copy in 1 MB reads (into memory, or writing each read
// into a file) and answers one byte when it has all of it.
class PlainLink {
public:
    PlainLink() {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_sender = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_receiver = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        int on = 1;
        ::setsockopt(m_sender, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(m_receiver, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        m_thread = std::thread([this] { Receive(); });
    }
    ~PlainLink() {
        ::shutdown(m_sender, SHUT_WR);
        m_thread.join();
        ::close(m_sender);
        ::close(m_receiver);
    }

    // Copies `data` to the receiver (into `file` when it is not empty):
    // seconds until the receiver's answer came, or -1 on failure.
    double Copy(const std::string& data, const std::filesystem::path& file) {
        const std::string name = file.string();
        unsigned char order[12];
        const uint64_t size = data.size();
        const uint32_t nameSize = static_cast<uint32_t>(name.size());
        std::memcpy(order, &size, 8);
        std::memcpy(order + 8, &nameSize, 4);
        const auto start = Clock::now();
        char answer = 0;
        if (!SendBytes(m_sender, reinterpret_cast<const char*>(order), sizeof order) ||
            !SendBytes(m_sender, name.data(), name.size()) || !SendBytes(m_sender, data.data(), data.size()) ||
            !RecvBytes(m_sender, &answer, 1) || answer != 1) {
            return -1;
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

private:
    void Receive() {
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        for (;;) {
            unsigned char order[12];
            if (!RecvBytes(m_receiver, reinterpret_cast<char*>(order), sizeof order)) return;
            uint64_t size = 0;
            uint32_t nameSize = 0;
            std::memcpy(&size, order, 8);
            std::memcpy(&nameSize, order + 8, 4);
            std::string name(nameSize, '\0');
            if (!RecvBytes(m_receiver, name.data(), nameSize)) return;
            int file = name.empty() ? -1 : ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            bool ok = name.empty() || file >= 0;
            for (uint64_t done = 0; done < size;) {
                ssize_t got = ::recv(m_receiver, buffer.get(), std::min<uint64_t>(kChunk, size - done), 0);
                if (got <= 0) return;
                if (file >= 0 && ::write(file, buffer.get(), static_cast<std::size_t>(got)) != got) ok = false;
                done += static_cast<uint64_t>(got);
            }
            if (file >= 0 && ::close(file) != 0) ok = false;
            char answer = ok ? 1 : 0;
            if (!SendBytes(m_receiver, &answer, 1)) return;
        }
    }

    int m_sender = -1;
    int m_receiver = -1;
    std::thread m_thread;
};

PlainLink& Plain() {
    static PlainLink link;
    return link;
}

// Rates in MB/s and the ratios of the transport's rate to each reference.
void Report(benchmark::State& state, uint64_t bytes, double ours, double plain, double plainToFile) {
    const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes) / 1e6;
    state.counters["MB/s"] = total / ours;
    state.counters["plain MB/s"] = total / plain;
    state.counters["vs plain"] = plain / ours;
    if (plainToFile > 0) {
        state.counters["plain>file MB/s"] = total / plainToFile;
        state.counters["vs plain>file"] = plainToFile / ours;
    }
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
    if (upload() < 0 || Plain().Copy(*data, {}) < 0) state.SkipWithError("warm-up failed");
    double ours = 0, plain = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double seconds = 0, copy = 0;
        if (oursFirst) {
            seconds = upload();
            copy = Plain().Copy(*data, {});
        } else {
            copy = Plain().Copy(*data, {});
            seconds = upload();
        }
        oursFirst = !oursFirst;
        if (seconds < 0) state.SkipWithError("transfer failed");
        if (copy < 0) state.SkipWithError("plain copy failed");
        state.SetIterationTime(std::max(seconds, 1e-9));
        ours += seconds;
        plain += copy;
    }
    Report(state, bytes, ours, plain, 0);
    std::filesystem::remove(path);
}
BENCHMARK(BM_SockrelayUpload)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SockrelayDownload(benchmark::State& state) {
    NetworkTransInit();
    const uint64_t bytes = static_cast<uint64_t>(state.range(0)) * kMegabyte;
    collabtest::CollabTestPeer& peer = Peer();
    const auto data = Payload(bytes);
    const std::string name = "sockrelay_bench_" + std::to_string(getpid()) + ".dat";
    peer.SetHandler([&](const collabtest::PeerRequest&) {
        std::string image = collabtest::ReplyImage(8).Name(name).Image(static_cast<uint32_t>(bytes));
        return collabtest::MakeSharedReply(image, data, kChunk);
    });
    const auto plainFile = ScratchPath("plain.dat");
    // One download through the transport into its file (removed afterwards): seconds, or -1 on failure.
    auto download = [&] {
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(8);
        const auto start = Clock::now();
        const bool ok = NetworkTransMsg("127.0.0.1", peer.Port(), request, reply) == 0;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (ok) std::filesystem::remove(reply.GetLocalFile());
        return ok ? seconds : -1.0;
    };
    auto copyToFile = [&] {
        const double seconds = Plain().Copy(*data, plainFile);
        std::filesystem::remove(plainFile);
        return seconds;
    };
    if (download() < 0 || Plain().Copy(*data, {}) < 0 || copyToFile() < 0) state.SkipWithError("warm-up failed");
    double ours = 0, plain = 0, plainToFile = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double seconds = 0, copy = 0, copyFile = 0;
        if (oursFirst) {
            seconds = download();
            copy = Plain().Copy(*data, {});
            copyFile = copyToFile();
        } else {
            copyFile = copyToFile();
            copy = Plain().Copy(*data, {});
            seconds = download();
        }
        oursFirst = !oursFirst;
        if (seconds < 0) state.SkipWithError("transfer failed");
        if (copy < 0 || copyFile < 0) state.SkipWithError("plain copy failed");
        state.SetIterationTime(std::max(seconds, 1e-9));
        ours += seconds;
        plain += copy;
        plainToFile += copyFile;
    }
    peer.SetHandler(nullptr);
    Report(state, bytes, ours, plain, plainToFile);
}
BENCHMARK(BM_SockrelayDownload)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
