#pragma once

#include "collab/client/TeamloginExport.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Plain socket functions of the user client: IPv4 sockets, dotted addresses,
// a reachability probe of the collaboration server, and sends and receives
// that wait with a time-out. Every wait (a connect, a send, a receive) also
// ends, as a failure, when the library's cancel event is set; the event is
// created when the library loads and set when it unloads, so that no wait
// outlives the library.
namespace teamlogin {

// How long ProbeServer waits for a connection.
inline constexpr int kProbeConnectTimeoutMs = 5000;

// A non-blocking IPv4 socket of the type (SOCK_STREAM, SOCK_DGRAM) into
// `socket`; false (and -1) when none can be made.
TEAMLOGIN_API bool CreateTcpSocket(int& socket, int type);
// Binds to the dotted address and port; false on failure.
TEAMLOGIN_API bool BindSocket(int socket, const std::string& address, uint32_t port);
// Connects to the dotted address and port within `timeoutMs`; false on failure.
TEAMLOGIN_API bool ConnectSocket(int socket, const std::string& address, uint32_t port,
                                 int timeoutMs = kProbeConnectTimeoutMs);
// Listens with a backlog of 5; false on failure.
TEAMLOGIN_API bool ListenSocket(int socket);
// Shuts both directions down; false on failure.
TEAMLOGIN_API bool ShutdownSocket(int socket);
// Closes the socket; false on failure.
TEAMLOGIN_API bool CloseSocket(int socket);

// One send or receive of at most `length` bytes within `timeoutMs`; true with
// the count moved in `done` (0 for a receive when the peer closed).
TEAMLOGIN_API bool SendOverlapped(int socket, const void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs);
TEAMLOGIN_API bool ReceiveOverlapped(int socket, void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs);

// Repeats the send or receive on the rest of the buffer; a failed step sets
// `done` to 0 and gives false; after more than five steps that move nothing
// the loop stops. True only when all `length` bytes moved (`done`).
TEAMLOGIN_API bool SendAll(int socket, const void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs);
TEAMLOGIN_API bool ReceiveAll(int socket, void* data, uint32_t length, uint32_t& done, uint32_t timeoutMs);

// The dotted text of the host's first IPv4 address; empty when the name does
// not resolve.
TEAMLOGIN_API std::string ResolveHostAddress(const std::string& host);

// 1 when a stream socket connects to the host and port within
// kProbeConnectTimeoutMs, else 0; the socket is closed again at once.
TEAMLOGIN_API int ProbeServer(const std::string& host, uint32_t port);

// The full path of the library's own file.
TEAMLOGIN_API std::filesystem::path GetModuleFilePath();

// The cancel event's start (at load) and its setting (at unload).
void CreateSocketCancelEvent();
void SetSocketCancelEvent();

}  // namespace teamlogin
