#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A scriptable collaboration server on 127.0.0.1 for tests: it greets each
// connection, acknowledges the chunks of a request, answers with the reply
// packets a handler chooses (waiting for the client's "next" after each),
// answers heartbeats and probes, and records every byte it receives. A script
// makes it stay silent, delay, drop connections, refuse new ones or break the
// protocol on cue. Every loop of the peer ends by itself when it is stopped.
namespace collabtest {

// Sends a packet's head and information in one call where the socket takes
// both (as few calls as it takes otherwise); false when the socket fails.
bool SendHeadAndInfo(int fd, const char* head, std::size_t headSize, const char* info, std::size_t size);

// One packet as the peer received it.
struct PeerPacket {
    uint32_t type = 0;
    uint16_t id = 0;
    std::string info;
};

// One request as the peer received it.
struct PeerRequest {
    int connection = 0;
    uint32_t wireSize = 0;             // announced by INIT
    std::string image;                 // every chunk's bytes, in order (header, body, file)
    std::vector<uint32_t> chunkSizes;  // the information length of each chunk

    uint32_t MsgId() const;
    uint32_t TotalLength() const;
    uint32_t MsgLength() const;
    std::string Name() const;
    // The body fields (message length minus 256 bytes after the header).
    std::string Body() const;
    // The bytes after the in-message part: the attached file.
    std::string FileBytes() const;
    // The fields of the body, in order (text and byte fields alike).
    std::vector<std::string> Fields() const;
};

// What the peer sends back for one request.
struct PeerReply {
    std::vector<std::string> packets;  // information of each reply packet
    // Bytes sent after `packets` in packets of `fileChunk` bytes, straight
    // from this shared copy (large transfers without a copy per request).
    std::shared_ptr<const std::string> file = nullptr;
    uint32_t fileChunk = 1 << 20;
    bool sendEnd = true;               // END after the packets
    int shiftIdAt = -1;                // index of a packet sent with a wrong ID ...
    int idShift = 0;                   // ... shifted by this much
    int oversizeAt = -1;               // index of a packet whose header announces too much
    uint32_t delayMs = 0;              // wait before the first packet
    bool closeInstead = false;         // drop the connection instead of answering
    // When set: the whole reply as bytes on the wire (packet headers and END
    // included) made from the ID its first packet should carry, sent as they
    // stand in place of the packets above; the peer then sends nothing more
    // on the connection (it shuts down its sending side) and reads on.
    std::function<std::string(uint16_t firstId)> wire = nullptr;
    // When positive, the `wire` bytes go out in pieces of this many bytes,
    // each in a segment of its own a moment after the one before.
    uint32_t wirePieceBytes = 0;
};

// Builds a reply message image: id, name and fields; lengths set so that the
// image announces `fileBytes` more bytes after it.
class ReplyImage {
public:
    explicit ReplyImage(uint32_t msgId) : m_msgId(msgId) {}
    ReplyImage& Name(const std::string& name);
    ReplyImage& Text(const std::string& text);
    ReplyImage& Bytes(const void* data, uint32_t length);
    ReplyImage& Int(uint32_t value);
    std::string Image(uint32_t fileBytes = 0) const;

private:
    uint32_t m_msgId;
    std::string m_name;
    std::string m_body;
};

// A reply of one image packet followed by the file's bytes in packets of
// `chunk` bytes.
PeerReply MakeReply(const std::string& image, const std::string& file = std::string(), uint32_t chunk = 1 << 20);
// The same packets, with the file's bytes sent from `file` itself.
PeerReply MakeSharedReply(const std::string& image, std::shared_ptr<const std::string> file, uint32_t chunk = 1 << 20);

enum class HeartbeatMode { Answer, WrongId, Silent, Close };

class CollabTestPeer {
public:
    using Handler = std::function<PeerReply(const PeerRequest&)>;

    CollabTestPeer();
    ~CollabTestPeer();
    CollabTestPeer(const CollabTestPeer&) = delete;
    CollabTestPeer& operator=(const CollabTestPeer&) = delete;

    // Listens on 127.0.0.1 (`port` 0: a free port); false when it cannot.
    bool Start(uint16_t port = 0);
    // Stops listening, drops every connection and joins every thread.
    void Stop();
    // Drops every open connection (the peer's side of a dropped link).
    void DropConnections();
    // Stops accepting: new connections are refused. Existing ones are dropped.
    void Refuse();
    // Listens again on the same port after Refuse(); false when it cannot.
    bool Resume();

    uint16_t Port() const { return m_port; }

    // Script (each may be changed while the peer runs).
    void SetGreeting(bool greet) { m_greet = greet; }
    void SetChunkLimit(uint32_t limit) { m_chunkLimit = limit; }
    // After this many acknowledgements of requests in all, the peer goes silent (-1: never).
    void SetAckBudget(int acks) { m_ackBudget = acks; }
    void SetHeartbeatMode(HeartbeatMode mode) { m_heartbeatMode = mode; }
    void SetHandler(Handler handler);
    // Called with the request so far after each chunk, before it is acknowledged.
    void SetChunkObserver(std::function<void(const PeerRequest&)> observer);
    // Ends every reply delay now (the replies go at once) and skips later ones.
    void EndDelays();
    // Keeps no copy of raw bytes and request images (for large transfers).
    void SetRecording(bool record) { m_record = record; }
    // Answers a login (message 0) with "SUCCESS", a user record and `loginId`,
    // or with `refusal` when it is not empty; other messages through `next`.
    static Handler LoginHandler(uint32_t loginId, std::string refusal = std::string(), Handler next = Handler());
    // An empty reply image with the request's message id.
    static PeerReply EmptyReply(const PeerRequest& request);

    // Records.
    int ConnectionCount() const { return m_connections.load(); }
    int HeartbeatCount() const { return m_heartbeats.load(); }
    int ProbeCount() const { return m_probes.load(); }
    std::vector<PeerRequest> Requests() const;
    std::string Received(int connection) const;
    std::vector<PeerPacket> Packets(int connection) const;
    // Waits until `count` requests were received (at most `timeoutMs`).
    bool WaitForRequests(std::size_t count, uint32_t timeoutMs) const;

private:
    struct Connection;
    void AcceptLoop();
    void Serve(std::shared_ptr<Connection> connection);
    bool Listen(uint16_t port);
    void CloseListener();
    // Marks the peer as stopping and wakes every wait of its threads.
    void WakeAll();

    std::atomic<bool> m_greet{true};
    std::atomic<uint32_t> m_chunkLimit{(1u << 20) + 1};
    std::atomic<int> m_ackBudget{-1};
    std::atomic<HeartbeatMode> m_heartbeatMode{HeartbeatMode::Answer};
    std::atomic<bool> m_record{true};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_heartbeats{0};
    std::atomic<int> m_probes{0};
    std::atomic<bool> m_stopping{false};

    uint16_t m_port = 0;
    int m_listener = -1;
    int m_wake = -1;  // an eventfd that ends the accept loop's wait
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Handler m_handler;
    bool m_delaysCut = false;
    std::function<void(const PeerRequest&)> m_chunkObserver;
    std::vector<std::shared_ptr<Connection>> m_open;
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> m_threads;
    std::vector<std::string> m_received;
    std::vector<std::vector<PeerPacket>> m_packets;
    std::vector<PeerRequest> m_requests;
};

}  // namespace collabtest
