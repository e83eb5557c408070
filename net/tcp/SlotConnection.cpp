/*
 * Moves bytes over non-blocking IPv4 sockets: each operation is tried first, and a poll follows
 * only when the kernel would block. That poll watches the socket together with one shared event
 * descriptor, so a single Set ends the waits of other threads. A connection's Send and Recv run
 * through TransferAll, which repeats one step until the whole length has moved. The connection
 * keeps its descriptor in an atomic, and its transfers work on a value loaded once at their start.
 * The event has to be created before a wait begins for that wait to be cancellable.
 */
#include "net/tcp/SlotConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace relay {

CancelEvent::~CancelEvent() { Close(); }

bool CancelEvent::Create() {
    // The count starts at 0, which is the unset state. A second call keeps the existing descriptor
    // and its state.
    if (m_fd.load() < 0) m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return m_fd.load() >= 0;
}

void CancelEvent::Close() {
    // The exchange hands the descriptor to one caller only, so two calls of Close cannot both
    // close the same number, which the system may have given out again in between.
    int fd = m_fd.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void CancelEvent::Set() {
    if (m_fd < 0 || IsSet()) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_fd, &one, sizeof one);
}

void CancelEvent::Reset() {
    if (m_fd < 0) return;
    uint64_t value = 0;
    // The read takes the whole count and zeroes it, so one Reset clears the event however many Set
    // calls added to it. When the event is not set, the non-blocking read returns at once.
    [[maybe_unused]] ssize_t got = ::read(m_fd, &value, sizeof value);
}

bool CancelEvent::IsSet() const {
    if (m_fd < 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    // A poll with a time-out of 0 looks at the count without consuming it, so asking does not
    // reset the event.
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

CancelEvent& TransferCancelEvent() {
    // Built on the first call, which lets static initialisers of other files use it whatever their
    // order.
    static CancelEvent event;
    return event;
}

namespace {

// Waits until `socket` is ready for `events`, the cancel event is set or the
// time-out passes; true only when the socket is ready. A time-out of -1
// waits without limit.
bool WaitReady(int socket, short events, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so a poll restarted after a signal waits only for the rest: of
    // 5000 ms interrupted after 2000, 3000 remain.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const int cancelFd = TransferCancelEvent().Descriptor();
    for (;;) {
        pollfd fds[2] = {{socket, events, 0}, {cancelFd, POLLIN, 0}};
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // A passed deadline becomes 0, one last look without waiting; a negative value would
            // make poll wait without limit.
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        int ready = ::poll(fds, cancelFd >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // Tested before the socket, so a cancel wins when both are ready.
        if (cancelFd >= 0 && (fds[1].revents & POLLIN)) return false;
        // Poll also reports errors and hang-ups that were not asked for. They count as ready, and
        // the caller's next socket call finds out the actual error.
        return fds[0].revents != 0;
    }
}

int TimeoutArg(uint32_t timeoutMs) {
    // Without the cap 0xFFFFFFFF would turn into -1 and wait without limit; it becomes 0x7FFFFFFF
    // ms, about 24.8 days.
    return timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
}

using StepFn = bool (*)(int, unsigned char*, uint32_t, uint32_t*, uint32_t);

// The time-out holds for a step, not for the whole transfer, so a slow peer that keeps moving
// bytes can take much longer than `timeoutMs`.
uint32_t TransferAll(StepFn step, int socket, unsigned char* buffer, uint32_t length, uint32_t timeoutMs) {
    uint32_t done = 0;
    int empty = 0;
    while (done < length) {
        uint32_t moved = 0;
        // A failure drops the count: with 600 of 1000 bytes moved, the answer is still 0.
        if (!step(socket, buffer + done, length - done, &moved, timeoutMs)) return 0;
        // Empty steps are counted over the whole transfer and progress does not reset them. After
        // the peer closes, receives return 0 at once, so a transfer that stands at 400 of 1000
        // soon ends with 400.
        if (moved == 0 && ++empty >= 6) break;
        done += moved;
    }
    return done;
}

bool SendStep(int socket, unsigned char* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs) {
    return SendWait(socket, buffer, length, count, timeoutMs);
}

}  // namespace

int CreateTcpSocket() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) std::fprintf(stderr, "Sockrelay: socket() failed: %s\n", std::strerror(errno));
    return s;
}

std::string ResolveHost(const std::string& host) {
    if (host.empty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints admit only AF_INET results.
    auto* address = reinterpret_cast<sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

bool ConnectSocket(int socket, const std::string& address, uint32_t port, int timeoutMs) {
    // Tested before the port is narrowed to 16 bits, where 65616 would silently become 80.
    if (socket < 0 || port > 65535) return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &target.sin_addr) != 1) return false;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0) return true;
    if (errno != EINPROGRESS) return false;
    if (!WaitReady(socket, POLLOUT, timeoutMs)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    // A socket turns writable when its connect fails too; only SO_ERROR tells the two outcomes
    // apart.
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int TestConnect(const std::string& host, uint32_t port) {
    std::string address = ResolveHost(host);
    if (address.empty()) return 0;
    int s = CreateTcpSocket();
    if (s < 0) return 0;
    bool ok = ConnectSocket(s, address, port);
    ::close(s);
    return ok ? 1 : 0;
}

bool SendWait(int socket, const unsigned char* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs) {
    *count = 0;
    for (;;) {
        // Without MSG_NOSIGNAL, a send to a connection the peer has closed would raise SIGPIPE and
        // by default end the process; so it fails with EPIPE.
        ssize_t sent = ::send(socket, buffer, length, MSG_NOSIGNAL);
        if (sent >= 0) {
            *count = static_cast<uint32_t>(sent);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitReady(socket, POLLOUT, TimeoutArg(timeoutMs))) return false;
    }
}

bool RecvWait(int socket, unsigned char* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs) {
    *count = 0;
    for (;;) {
        ssize_t got = ::recv(socket, buffer, length, 0);
        if (got >= 0) {
            *count = static_cast<uint32_t>(got);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitReady(socket, POLLIN, TimeoutArg(timeoutMs))) return false;
    }
}

uint32_t SendAll(int socket, const unsigned char* buffer, uint32_t length, uint32_t timeoutMs) {
    return TransferAll(SendStep, socket, const_cast<unsigned char*>(buffer), length, timeoutMs);
}

uint32_t RecvAll(int socket, unsigned char* buffer, uint32_t length, uint32_t timeoutMs) {
    return TransferAll(RecvWait, socket, buffer, length, timeoutMs);
}

std::string AddressRecord::Display() const {
    char text[300];
    std::snprintf(text, sizeof text, "%s:%u", host.c_str(), port);
    return text;
}

}  // namespace relay

bool SlotConnection::Open() {
    Close();
    const int socket = relay::CreateTcpSocket();
    if (socket < 0) return false;
    linger option{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &option, sizeof option);
    // Every packet is answered before the next is sent: a small packet held
    // back for the acknowledgement of the one before only adds a wait.
    int noDelay = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // Published only after the options are set, so a thread that sees the connection open finds a
    // configured socket.
    m_socket = socket;
    return true;
}

uint32_t SlotConnection::Send(const unsigned char* buffer, uint32_t length, uint32_t timeoutMs) {
    const int socket = m_socket.load();
    return socket < 0 ? 0 : relay::SendAll(socket, buffer, length, timeoutMs);
}

uint32_t SlotConnection::Recv(unsigned char* buffer, uint32_t length, uint32_t timeoutMs) {
    const int socket = m_socket.load();
    return socket < 0 ? 0 : relay::RecvAll(socket, buffer, length, timeoutMs);
}

int SlotConnection::GetLocalAddress(relay::AddressRecord& address) const {
    const int socket = m_socket.load();
    if (socket < 0) return -1;
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size) != 0) return -1;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    address.host = text;
    address.port = ntohs(local.sin_port);
    return 0;
}

void SlotConnection::Close() {
    int socket = m_socket.exchange(-1);
    if (socket >= 0) ::close(socket);
}
