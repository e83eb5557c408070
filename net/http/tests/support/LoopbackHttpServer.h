#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace webrelaytest {

// One request as the server received it.
struct RecordedRequest {
    std::string requestLine;               // "POST /api/Account/Login HTTP/1.1"
    std::vector<std::string> headerLines;  // in the order sent, without CR LF
    std::string body;                      // the body bytes
    int connection = 0;                    // 1 for the first connection accepted, 2 for the next, ...

    // The value of the first header called `name` (any case), or "" when absent.
    std::string Header(const std::string& name) const;
    // True when a header called `name` (any case) was sent.
    bool HasHeader(const std::string& name) const;
};

// A scripted answer.
struct ScriptedReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::string> headers;  // "Name: value" lines, sent in this order
    std::string body;
    int delayMs = 0;    // wait before answering
    bool hold = false;  // wait for ReleaseHeld() before answering
    // When set, the body sent instead of `body`, straight from this shared
    // copy (large bodies without a copy per request).
    std::shared_ptr<const std::string> sharedBody = nullptr;
    // When not negative, the connection closes after this many body bytes,
    // short of the length announced.
    long cutBodyAt = -1;
    // When not empty, these bytes are sent as they are in place of the
    // status line, headers and body, and the connection is closed after them
    // (a hostile or broken server).
    std::string raw = {};
    // When positive, the raw bytes go out in pieces of this many bytes, each
    // in a segment of its own a moment after the one before (a slow server).
    int rawPieceBytes = 0;
};

// An HTTP/1.1 server on 127.0.0.1 (a free port) that records each request's
// bytes and answers from a script: queued replies in order, then the default
// reply. Connections are kept open for further requests. Every wait ends
// when the destructor stops the server (or sooner), and every thread is
// joined by the destructor.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    uint16_t Port() const { return m_port; }

    void SetDefaultReply(ScriptedReply reply);
    void QueueReply(ScriptedReply reply);

    // Answers, by what a request asks, the requests that find no queued
    // reply; when it gives none, the default reply goes. It runs on the
    // connection's thread, without the server's lock.
    using Responder = std::function<std::optional<ScriptedReply>(const RecordedRequest&)>;
    void SetResponder(Responder responder);

    // The requests received so far.
    std::vector<RecordedRequest> Requests() const;
    // Connections accepted so far.
    int Connections() const { return m_connections.load(); }

    // Waits (at most `timeoutMs`) until `count` requests are held; true when they are.
    bool WaitForHeld(int count, int timeoutMs = 10000);
    // Lets every held request, and every later one, be answered.
    void ReleaseHeld();

private:
    void AcceptLoop();
    void ServeConnection(int fd, int connection);
    bool ReadRequest(int fd, std::string& pending, RecordedRequest& request);
    ScriptedReply NextReply(const RecordedRequest& request);
    bool WaitReadable(int fd);

    int m_listenFd = -1;
    int m_wakeFd = -1;  // an eventfd, readable once the server stops
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // A connection's thread, and whether it has done: done ones are joined
    // as new connections come, so a long run keeps no ended threads (and
    // their stacks) about.
    struct ConnectionThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<ConnectionThread> m_connectionThreads;
    std::vector<RecordedRequest> m_requests;
    std::deque<ScriptedReply> m_queue;
    ScriptedReply m_default;
    Responder m_responder;
    int m_held = 0;
    bool m_released = false;
};

// A TCP port on 127.0.0.1 where nothing listens (connections are refused).
uint16_t RefusingPort();

// `data` compressed as a gzip stream.
std::string Gzip(const std::string& data);

// `data` compressed as a zlib stream, or as bare deflate data when `wrapped` is false.
std::string Deflate(const std::string& data, bool wrapped);

}  // namespace webrelaytest
