/*
 * Wraps POSIX socket calls and the relay functions behind results that are plain true or false.
 * Sockets are created non-blocking, so the waiting for connects, sends and receives is left to the
 * relay calls, which take the time-out. ProbeServer runs the whole path once: create, resolve,
 * connect, close. The two cancel event functions act on the relay's own event and belong to the
 * start and end of the library.
 */
#include "collab/client/ServerSockets.h"

#include "net/tcp/SlotConnection.h"
#include "platform/os/Folders.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace teamlogin {

namespace {

// Accepts dotted addresses only: inet_pton gives 0 for a host name or an empty text, so names must
// go through ResolveHostAddress first. The port is checked before the cast, which would turn 65536
// into 0.
bool IPv4Address(const std::string& address, uint32_t port, sockaddr_in& target) {
    if (port > 65535) return false;
    target = sockaddr_in{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    return ::inet_pton(AF_INET, address.c_str(), &target.sin_addr) == 1;
}

// Serves only through its address, which lies inside this library and so lets GetModuleFilePath
// find the library's file and not the host program's.
int SocketsAnchor() { return 0; }

}  // namespace

bool CreateTcpSocket(int& socket, int type) {
    // Setting both flags at creation leaves no moment in which a program started by another thread
    // could inherit the socket.
    socket = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    return socket >= 0;
}

bool BindSocket(int socket, const std::string& address, uint32_t port) {
    sockaddr_in target{};
    return IPv4Address(address, port, target) &&
           ::bind(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0;
}

bool ConnectSocket(int socket, const std::string& address, uint32_t port, int timeoutMs) {
    return relay::ConnectSocket(socket, address, port, timeoutMs);
}

bool ListenSocket(int socket) { return ::listen(socket, 5) == 0; }

bool ShutdownSocket(int socket) { return ::shutdown(socket, SHUT_RDWR) == 0; }

bool CloseSocket(int socket) { return ::close(socket) == 0; }

bool SendOverlapped(int socket, const void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs) {
    return relay::SendWait(socket, static_cast<const unsigned char*>(data), length, &done, timeoutMs);
}

bool ReceiveOverlapped(int socket, void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs) {
    return relay::RecvWait(socket, static_cast<unsigned char*>(data), length, &done, timeoutMs);
}

bool SendAll(int socket, const void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs) {
    done = relay::SendAll(socket, static_cast<const unsigned char*>(data), length, timeoutMs);
    // A partial transfer is a failure too: 600 of 1000 bytes gives false, with 600 left in done.
    return done == length;
}

bool ReceiveAll(int socket, void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs) {
    done = relay::RecvAll(socket, static_cast<unsigned char*>(data), length, timeoutMs);
    return done == length;
}

std::string ResolveHostAddress(const std::string& host) { return relay::ResolveHost(host); }

int ProbeServer(const std::string& host, uint32_t port) {
    int socket = -1;
    if (!CreateTcpSocket(socket, SOCK_STREAM)) return 0;
    const std::string address = ResolveHostAddress(host);
    // The time-out covers the connect only; the name lookup before it takes its own time. An empty
    // address skips the connect, and the socket is closed on either path.
    const bool connected = !address.empty() && ConnectSocket(socket, address, port, kProbeConnectTimeoutMs);
    CloseSocket(socket);
    return connected ? 1 : 0;
}

std::filesystem::path GetModuleFilePath() { return platform::modulePathOf(reinterpret_cast<const void*>(&SocketsAnchor)); }

void CreateSocketCancelEvent() {
    relay::TransferCancelEvent().Create();
    // An event still set from an earlier end would make new waits fail at once, so it is cleared
    // on each start.
    relay::TransferCancelEvent().Reset();
}

void SetSocketCancelEvent() { relay::TransferCancelEvent().Set(); }

}  // namespace teamlogin
