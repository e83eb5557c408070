#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Socket operations of the TCP transports, with time-outs and a process-wide
// cancel event: every wait of a send or a receive also ends, as a failure,
// when the cancel event is set. Sockets are non-blocking; a wait is a poll on
// the socket and the cancel event.
namespace relay {

// A manual-reset event that ends every socket wait while it is set. One per
// library that compiles this code in.
class CancelEvent {
public:
    CancelEvent() = default;
    ~CancelEvent();
    CancelEvent(const CancelEvent&) = delete;
    CancelEvent& operator=(const CancelEvent&) = delete;

    // Creates the event (not set); true when it exists afterwards.
    bool Create();
    // Closes the event; waits no longer watch it.
    void Close();
    void Set();
    void Reset();
    bool IsSet() const;
    // The descriptor a poll watches, -1 when the event is closed.
    int Descriptor() const { return m_fd.load(); }

private:
    std::atomic<int> m_fd{-1};
};

// The cancel event of this library.
CancelEvent& TransferCancelEvent();

// A stream socket of the Internet family, non-blocking; -1 on failure.
int CreateTcpSocket();

// The dotted address of the host's first IPv4 address; empty when the name
// does not resolve.
std::string ResolveHost(const std::string& host);

// Connects `socket` to the dotted `address` and `port`; true on success. The
// wait ends early, as a failure, when the cancel event is set, and after
// `timeoutMs` when it is not negative (else the system's own connect time-out
// bounds it).
bool ConnectSocket(int socket, const std::string& address, uint32_t port, int timeoutMs = -1);

// 1 when a fresh socket connects to the resolved host and port, else 0; the
// socket is closed again at once.
int TestConnect(const std::string& host, uint32_t port);

// One send or receive of at most `length` bytes within `timeoutMs`; true with
// the count moved (0 for a receive when the peer closed). A time-out, a
// socket error or the cancel event: false.
bool SendWait(int socket, const unsigned char* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs);
bool RecvWait(int socket, unsigned char* buffer, uint32_t length, uint32_t* count, uint32_t timeoutMs);

// Repeats SendWait / RecvWait until `length` bytes moved: the count moved;
// 0 after any failed step; the sixth step that moves nothing ends the
// transfer with the count so far.
uint32_t SendAll(int socket, const unsigned char* buffer, uint32_t length, uint32_t timeoutMs);
uint32_t RecvAll(int socket, unsigned char* buffer, uint32_t length, uint32_t timeoutMs);

// A host text and a port; displayed as "%s:%u".
struct AddressRecord {
    std::string host;
    uint32_t port = 0;
    std::string Display() const;
};

}  // namespace relay

// The TCP connection of one slot: closed while it has no socket.
class SlotConnection {
public:
    SlotConnection() = default;
    ~SlotConnection() { Close(); }
    SlotConnection(const SlotConnection&) = delete;
    SlotConnection& operator=(const SlotConnection&) = delete;

    // Makes the socket, with linger on and a time of 0 (closing resets the
    // connection at once) and no delay of small packets; false when it cannot
    // be made.
    bool Open();

    // True while the connection has a socket; may be asked without the
    // slot's lock.
    bool IsOpen() const { return m_socket.load() >= 0; }

    // The socket descriptor, -1 when closed.
    int Socket() const { return m_socket.load(); }

    // Bytes moved by SendAll / RecvAll; 0 after any failed step or when closed.
    uint32_t Send(const unsigned char* buffer, uint32_t length, uint32_t timeoutMs);
    uint32_t Recv(unsigned char* buffer, uint32_t length, uint32_t timeoutMs);

    // 0 and the socket's local dotted address and port; -1 when it has none.
    int GetLocalAddress(relay::AddressRecord& address) const;

    // Closes the socket.
    void Close();

private:
    std::atomic<int> m_socket{-1};
};
