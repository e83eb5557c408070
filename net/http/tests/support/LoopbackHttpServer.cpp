#include "net/http/tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <stdexcept>

namespace webrelaytest {

namespace {

constexpr std::size_t kMaxRequestBytes = 8u << 20;

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Sends all of `data`; `more` tells the system that more follows at once.
bool SendAll(int fd, std::string_view data, bool more = false) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t sent = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Sends all but the last piece of `data` in pieces of `pieceBytes`, each in
// a segment of its own after a short wait, and leaves the last piece in `data`.
void SendInPieces(int fd, std::string_view& data, std::size_t pieceBytes) {
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    while (data.size() > pieceBytes) {
        if (!SendAll(fd, data.substr(0, pieceBytes))) return;
        data.remove_prefix(pieceBytes);
        ::poll(nullptr, 0, 1);
    }
}

int LoopbackSocket(sockaddr_in& address) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return fd;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
    for (const std::string& line : headerLines) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !EqualsNoCase(line.substr(0, colon), name)) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    return "";
}

bool RecordedRequest::HasHeader(const std::string& name) const {
    for (const std::string& line : headerLines) {
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos && EqualsNoCase(line.substr(0, colon), name)) return true;
    }
    return false;
}

LoopbackHttpServer::LoopbackHttpServer() {
    sockaddr_in address{};
    m_listenFd = LoopbackSocket(address);
    if (::listen(m_listenFd, 16) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("listen");
    }
    m_port = ntohs(address.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        ::close(m_listenFd);
        throw std::runtime_error("eventfd");
    }
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stop = true;
        m_released = true;
    }
    m_changed.notify_all();
    // The eventfd stays readable: every wait of every thread ends at once.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    if (m_acceptThread.joinable()) m_acceptThread.join();
    std::vector<ConnectionThread> threads;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        threads.swap(m_connectionThreads);
    }
    for (ConnectionThread& connection : threads) connection.thread.join();
    ::close(m_listenFd);
    ::close(m_wakeFd);
}

void LoopbackHttpServer::SetDefaultReply(ScriptedReply reply) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_default = std::move(reply);
}

void LoopbackHttpServer::QueueReply(ScriptedReply reply) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_queue.push_back(std::move(reply));
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_requests;
}

bool LoopbackHttpServer::WaitForHeld(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_held >= count; });
}

void LoopbackHttpServer::ReleaseHeld() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

void LoopbackHttpServer::SetResponder(Responder responder) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_responder = std::move(responder);
}

ScriptedReply LoopbackHttpServer::NextReply(const RecordedRequest& request) {
    Responder responder;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_queue.empty()) {
            ScriptedReply reply = std::move(m_queue.front());
            m_queue.pop_front();
            return reply;
        }
        responder = m_responder;
    }
    if (responder) {
        if (std::optional<ScriptedReply> reply = responder(request)) return *reply;
    }
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_default;
}

bool LoopbackHttpServer::WaitReadable(int fd) {
    while (!m_stop.load()) {
        pollfd entries[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || entries[1].revents != 0) return false;
        if (entries[0].revents != 0) return true;
    }
    return false;
}

void LoopbackHttpServer::AcceptLoop() {
    while (WaitReadable(m_listenFd)) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int connection = ++m_connections;
        std::lock_guard<std::mutex> guard(m_mutex);
        // The threads of connections that have ended are joined here; a done
        // thread takes no lock after it says so, and ends at once.
        std::erase_if(m_connectionThreads, [](ConnectionThread& ended) {
            if (!ended.done->load()) return false;
            ended.thread.join();
            return true;
        });
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_connectionThreads.push_back({std::thread([this, fd, connection, done] {
                                           ServeConnection(fd, connection);
                                           done->store(true);
                                       }),
                                       done});
    }
}

bool LoopbackHttpServer::ReadRequest(int fd, std::string& pending, RecordedRequest& request) {
    char chunk[4096];
    bool continued = false;
    for (;;) {
        const std::size_t headEnd = pending.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            std::string head = pending.substr(0, headEnd);
            std::size_t start = 0;
            request.headerLines.clear();
            for (bool first = true; start <= head.size(); first = false) {
                std::size_t end = head.find("\r\n", start);
                if (end == std::string::npos) end = head.size();
                std::string line = head.substr(start, end - start);
                if (first) {
                    request.requestLine = line;
                } else {
                    request.headerLines.push_back(line);
                }
                start = end + 2;
            }
            const std::size_t length = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
            if (length > kMaxRequestBytes) return false;
            if (!continued && EqualsNoCase(request.Header("Expect"), "100-continue")) {
                continued = true;
                if (!SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return false;
            }
            if (pending.size() >= headEnd + 4 + length) {
                request.body = pending.substr(headEnd + 4, length);
                pending.erase(0, headEnd + 4 + length);
                return true;
            }
        }
        if (pending.size() > kMaxRequestBytes || !WaitReadable(fd)) return false;
        const ssize_t received = ::recv(fd, chunk, sizeof chunk, 0);
        if (received <= 0) return false;
        pending.append(chunk, static_cast<std::size_t>(received));
    }
}

void LoopbackHttpServer::ServeConnection(int fd, int connection) {
    std::string pending;
    for (;;) {
        RecordedRequest request;
        request.connection = connection;
        if (!ReadRequest(fd, pending, request)) break;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_requests.push_back(request);
        }
        ScriptedReply reply = NextReply(request);
        if (reply.hold) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_held;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_released; });
        }
        if (reply.delayMs > 0) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return m_stop.load(); });
        }
        if (!reply.raw.empty()) {
            // The last bytes and the end of the connection go out in one
            // segment (corked, then the sending side shut): the client sees
            // the close as it reads the end of the reply, as from a server
            // that answers and closes at once. Sent apart, a client could
            // take the kept connection for its next request in between, and
            // a request that dies on a reused connection is not sent again.
            std::string_view raw = reply.raw;
            if (reply.rawPieceBytes > 0) SendInPieces(fd, raw, static_cast<std::size_t>(reply.rawPieceBytes));
            const int cork = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &cork, sizeof cork);
            SendAll(fd, raw);
            ::shutdown(fd, SHUT_WR);
            break;
        }
        std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (const std::string& header : reply.headers) answer += header + "\r\n";
        std::string_view body = reply.sharedBody ? std::string_view(*reply.sharedBody) : std::string_view(reply.body);
        answer += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        const bool cut = reply.cutBodyAt >= 0 && static_cast<std::size_t>(reply.cutBodyAt) < body.size();
        if (cut) body = body.substr(0, static_cast<std::size_t>(reply.cutBodyAt));
        if (!SendAll(fd, answer, !body.empty()) || !SendAll(fd, body) || cut) break;
    }
    ::close(fd);
}

uint16_t RefusingPort() {
    sockaddr_in address{};
    const int fd = LoopbackSocket(address);
    ::close(fd);
    return ntohs(address.sin_port);
}

namespace {

std::string Compress(const std::string& data, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::string Gzip(const std::string& data) { return Compress(data, 15 + 16); }

std::string Deflate(const std::string& data, bool wrapped) { return Compress(data, wrapped ? 15 : -15); }

}  // namespace webrelaytest
