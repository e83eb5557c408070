/*
 * Plays the server side of the packet protocol on the loopback address. An accept thread gives
 * each connection a thread running Serve, which reads packets, collects a request from INIT
 * through its chunks to END, asks the handler for a reply and sends it packet by packet. One mutex
 * guards the records, the handler and the connection lists, while the simple script settings are
 * atomics that Serve reads as it goes. Stopping sets a flag, wakes the waits, shuts the sockets
 * down and then joins the threads, in that order.
 */
#include "net/tcp/tests/support/CollabTestPeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string_view>

namespace collabtest {

namespace {

// Serve repeats the lengths of these texts, 16 and 11, in its Header calls, so text and number
// must change together.
constexpr char kHeartbeat[] = "Heart_beat_HEART";
constexpr char kEnd[] = "END_end_END";
// Bounds how long a reading thread takes to notice that the peer is stopping.
constexpr uint32_t kPollSliceMs = 50;
constexpr uint32_t kMaxInfo = 16u << 20;  // a bound for what the peer accepts from a client

// Built byte by byte, so neither the alignment of `p` nor the host's byte order matters: 00 01 00
// 00 gives 256.
uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Ten bytes, low byte first: four of type, two of ID, four of information length. Header(1, 4)
// gives 00 00 03 00 01 00 04 00 00 00.
std::string Header(uint16_t id, uint32_t infoLength) {
    std::string header;
    PutLe32(header, 0x30000);
    header.push_back(static_cast<char>(id & 0xFF));
    header.push_back(static_cast<char>(id >> 8));
    PutLe32(header, infoLength);
    return header;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the test process.
        ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Sends `bytes` in pieces of `pieceBytes` (all at once when 0), each piece
// in a segment of its own after a short wait.
bool SendInPieces(int fd, const std::string& bytes, uint32_t pieceBytes) {
    if (pieceBytes == 0) return SendAll(fd, bytes);
    // Without TCP_NODELAY the kernel may hold small pieces back and join them into one segment.
    const int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    for (std::size_t at = 0; at < bytes.size(); at += pieceBytes) {
        // A poll without descriptors is a plain wait of 1 ms. Ten bytes in pieces of 4 go out as
        // 4, 4 and 2, with two waits.
        if (at > 0) ::poll(nullptr, 0, 1);
        if (!SendAll(fd, bytes.substr(at, pieceBytes))) return false;
    }
    return true;
}

// Sends a packet's header and information with one call where the socket
// takes both, without joining them in a copy first.
bool SendPacket(int fd, uint16_t id, const char* info, std::size_t size) {
    const std::string header = Header(id, static_cast<uint32_t>(size));
    return SendHeadAndInfo(fd, header.data(), header.size(), info, size);
}

}  // namespace

// An image starts with the message id at 0, the total length at 4 and the message length at 8. One
// too short gives 0, which LoginHandler takes for a login; with recording off the image is empty,
// so that happens for every request.
uint32_t PeerRequest::MsgId() const { return image.size() >= 4 ? Le32(reinterpret_cast<const unsigned char*>(image.data())) : 0; }

uint32_t PeerRequest::TotalLength() const {
    return image.size() >= 8 ? Le32(reinterpret_cast<const unsigned char*>(image.data()) + 4) : 0;
}

uint32_t PeerRequest::MsgLength() const {
    return image.size() >= 12 ? Le32(reinterpret_cast<const unsigned char*>(image.data()) + 8) : 0;
}

std::string PeerRequest::Name() const {
    // The name area is the 256 bytes from offset 13, so the body starts at 269.
    if (image.size() < 269) return {};
    // strnlen keeps the read inside the area even when the name has no terminating zero.
    return std::string(image.data() + 13, strnlen(image.data() + 13, 256));
}

std::string PeerRequest::Body() const {
    // The message length counts the name's 256 bytes, so a smaller value cannot describe a body.
    if (image.size() < 269 || MsgLength() < 256) return {};
    return image.substr(269, MsgLength() - 256);
}

std::string PeerRequest::FileBytes() const {
    // Message length 300 means 44 body bytes and a file that starts at 313. Widening before the
    // addition keeps a huge length from wrapping round.
    std::size_t start = 13 + std::size_t{MsgLength()};
    return image.size() > start ? image.substr(start) : std::string();
}

// Each field is a four-byte length, its bytes and a zero byte the length leaves out, so "abc"
// takes 8 bytes. Reading stops at a length of zero or at a field that would pass the end of the
// body.
std::vector<std::string> PeerRequest::Fields() const {
    std::vector<std::string> fields;
    std::string body = Body();
    std::size_t at = 0;
    while (at + 5 <= body.size()) {
        uint32_t n = Le32(reinterpret_cast<const unsigned char*>(body.data()) + at);
        if (n == 0 || at + 5 + n > body.size()) break;
        fields.push_back(body.substr(at + 4, n));
        at += 5 + n;
    }
    return fields;
}

ReplyImage& ReplyImage::Name(const std::string& name) {
    // At most 255 bytes are kept, so the name area in Image always ends in a zero and its copy
    // cannot overrun.
    m_name = name.substr(0, 255);
    return *this;
}

ReplyImage& ReplyImage::Text(const std::string& text) { return Bytes(text.data(), static_cast<uint32_t>(text.size())); }

ReplyImage& ReplyImage::Bytes(const void* data, uint32_t length) {
    PutLe32(m_body, length);
    m_body.append(static_cast<const char*>(data), length);
    m_body.push_back('\0');
    return *this;
}

// A number travels as a byte field of length 4, nine bytes in all.
ReplyImage& ReplyImage::Int(uint32_t value) {
    std::string bytes;
    PutLe32(bytes, value);
    return Bytes(bytes.data(), 4);
}

std::string ReplyImage::Image(uint32_t fileBytes) const {
    std::string image;
    // The 13 bytes before the name are not counted. A single Text("SUCCESS") makes a body of 12, a
    // message length of 268 and an image of 281 bytes; with 1000 file bytes the total length field
    // holds 1268.
    const uint32_t msgLength = 256 + static_cast<uint32_t>(m_body.size());
    PutLe32(image, m_msgId);
    PutLe32(image, msgLength + fileBytes);
    PutLe32(image, msgLength);
    image.push_back('\0');
    std::string name(256, '\0');
    std::memcpy(name.data(), m_name.data(), m_name.size());
    image += name;
    image += m_body;
    return image;
}

PeerReply MakeReply(const std::string& image, const std::string& file, uint32_t chunk) {
    PeerReply reply;
    reply.packets.push_back(image);
    // `chunk` must be above zero when there is a file, or `at` would never advance. A file of
    // 2500000 bytes with the default chunk gives packets of 1048576, 1048576 and 402848 bytes.
    for (std::size_t at = 0; at < file.size(); at += chunk) reply.packets.push_back(file.substr(at, chunk));
    return reply;
}

PeerReply MakeSharedReply(const std::string& image, std::shared_ptr<const std::string> file, uint32_t chunk) {
    PeerReply reply;
    reply.packets.push_back(image);
    reply.file = std::move(file);
    reply.fileChunk = chunk;
    return reply;
}

// Shared by the open list, the thread list and the serving thread, which alone closes `fd`.
struct CollabTestPeer::Connection {
    int fd = -1;
    int index = 0;
    std::atomic<bool> served{false};  // its loop has ended: its thread can be joined
};

CollabTestPeer::CollabTestPeer() : m_handler(&CollabTestPeer::EmptyReply) {}

// Destroying a std::thread that is still joinable ends the process, so the threads are joined here
// at the latest.
CollabTestPeer::~CollabTestPeer() { Stop(); }

PeerReply CollabTestPeer::EmptyReply(const PeerRequest& request) { return MakeReply(ReplyImage(request.MsgId()).Image()); }

CollabTestPeer::Handler CollabTestPeer::LoginHandler(uint32_t loginId, std::string refusal, Handler next) {
    // The captures are copies, because the handler is called later on a connection's thread.
    return [loginId, refusal, next](const PeerRequest& request) {
        if (request.MsgId() != 0) return next ? next(request) : EmptyReply(request);
        ReplyImage image(0);
        if (!refusal.empty()) return MakeReply(image.Text(refusal).Image());
        unsigned char user[288] = {};
        std::memcpy(user + 92, "answer", 6);
        return MakeReply(image.Text("SUCCESS").Bytes(user, sizeof user).Int(loginId).Image());
    };
}

void CollabTestPeer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // An empty handler brings back the default one, so Serve always has something to call. A
    // request already being answered keeps the handler it copied.
    m_handler = handler ? std::move(handler) : Handler(&CollabTestPeer::EmptyReply);
}

void CollabTestPeer::EndDelays() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // Set under the mutex so that a thread about to wait in sleepFor cannot miss the change.
        // Nothing sets it back, so it holds for the life of the peer.
        m_delaysCut = true;
    }
    m_changed.notify_all();
}

void CollabTestPeer::SetChunkObserver(std::function<void(const PeerRequest&)> observer) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_chunkObserver = std::move(observer);
}

bool CollabTestPeer::Listen(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Address reuse lets Resume bind the same port while old connections still linger in the
    // kernel.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    // With port 0 the kernel picks the port; reading it back gives Port its answer and Resume the
    // number to listen on again.
    m_port = ntohs(address.sin_port);
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        ::close(fd);
        return false;
    }
    m_listener = fd;
    // Has to be cleared before the thread starts, or AcceptLoop would end at once.
    m_stopping = false;
    m_acceptThread = std::thread(&CollabTestPeer::AcceptLoop, this);
    return true;
}

bool CollabTestPeer::Start(uint16_t port) { return Listen(port); }

bool CollabTestPeer::Resume() {
    CloseListener();
    return Listen(m_port);
}

void CollabTestPeer::CloseListener() {
    WakeAll();
    // The accept thread polls both descriptors, so it is joined before they are closed and their
    // numbers can be reused.
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_listener >= 0) ::close(m_listener);
    m_listener = -1;
    if (m_wake >= 0) ::close(m_wake);
    m_wake = -1;
}

void CollabTestPeer::WakeAll() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_wake >= 0) {
        // An eventfd takes writes of eight bytes. The count is never read back, so the descriptor
        // stays readable until it is closed.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
    }
}

void CollabTestPeer::Refuse() {
    CloseListener();
    DropConnections();
}

void CollabTestPeer::DropConnections() {
    std::lock_guard<std::mutex> guard(m_mutex);
    // Shutdown ends the thread's reads but leaves the descriptor to Serve, which closes it. The
    // mutex keeps Serve from closing it in the meantime.
    for (auto& connection : m_open) ::shutdown(connection->fd, SHUT_RDWR);
}

// The accept thread is already joined when the list is taken, so no new thread can be added. The
// joins run without the mutex because each ending Serve needs it to remove its connection.
void CollabTestPeer::Stop() {
    CloseListener();
    DropConnections();
    std::vector<std::pair<std::shared_ptr<Connection>, std::thread>> threads;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& [connection, thread] : threads) {
        if (thread.joinable()) thread.join();
    }
}

void CollabTestPeer::AcceptLoop() {
    // The wake-up descriptor ends the wait as soon as the peer stops.
    while (!m_stopping) {
        pollfd p[2] = {{m_listener, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // An error, an interrupted wait or a stop goes back to the loop condition.
        if (::poll(p, 2, -1) <= 0 || m_stopping) continue;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard<std::mutex> guard(m_mutex);
        // The index is also the position in m_received and m_packets, which grow with it under the
        // same lock.
        connection->index = m_connections.fetch_add(1);
        m_received.emplace_back();
        m_packets.emplace_back();
        m_open.push_back(connection);
        // The threads of connections that ended are joined as new ones
        // come, so that a long test's thousands of connections do not keep
        // a thread each.
        std::erase_if(m_threads, [](auto& served) {
            // Serve sets `served` under this mutex as its last step, so a thread seen as served
            // needs the lock no more and the join cannot deadlock.
            if (!served.first->served) return false;
            served.second.join();
            return true;
        });
        m_threads.emplace_back(connection, std::thread(&CollabTestPeer::Serve, this, connection));
    }
}

// Handles one packet at a time. Heartbeats are tested first and so are answered even in the middle
// of a request; INIT opens a request, END closes it, and other packets count as chunks while one
// is open and are ignored otherwise.
void CollabTestPeer::Serve(std::shared_ptr<Connection> connection) {
    const int fd = connection->fd;
    // Reads exactly `size` bytes; false on end of stream, error or stop.
    auto readExact = [&](unsigned char* out, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            if (m_stopping) return false;
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, kPollSliceMs);
            if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
            if (ready < 0) return false;
            ssize_t got = ::recv(fd, out + done, size - done, 0);
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    };
    auto readPacket = [&](PeerPacket& packet) {
        unsigned char header[10];
        if (!readExact(header, 10)) return false;
        packet.type = Le32(header);
        packet.id = static_cast<uint16_t>(header[4] | (header[5] << 8));
        uint32_t length = Le32(header + 6);
        // Checked before the resize, so a wrong length cannot ask for a huge block.
        if (length > kMaxInfo) return false;
        // The packet's storage is kept from one packet to the next (chunks of one size take no new storage
        // and no clearing); every byte kept is then received.
        packet.info.resize(length);
        if (length > 0 && !readExact(reinterpret_cast<unsigned char*>(packet.info.data()), length)) return false;
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_record) {
            m_received[connection->index].append(reinterpret_cast<const char*>(header), 10);
            m_received[connection->index] += packet.info;
            m_packets[connection->index].push_back(packet);
        }
        return true;
    };
    // Waits `ms`, less when the peer stops or the test cuts the delays short.
    auto sleepFor = [&](uint32_t ms) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_changed is also notified for new requests, so the condition is tested again after each
        // wake-up.
        m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stopping.load() || m_delaysCut; });
    };
    auto ack = [&](uint16_t clientId) {
        int budget = m_ackBudget.load();
        // Returning true keeps the connection open and reading, so the client sees silence and not
        // a closed link.
        if (budget == 0) return true;  // silent from here on
        if (budget > 0) m_ackBudget.fetch_sub(1);
        std::string info("next", 4);
        // The nine bytes are "next", a zero byte and the chunk limit.
        info.push_back('\0');
        PutLe32(info, m_chunkLimit.load());
        // Client IDs start from 10000 and the answer carries the next number without that base:
        // 10005 is answered with 6.
        return SendAll(fd, Header(static_cast<uint16_t>(clientId - 10000 + 1), 9) + info);
    };

    bool open = !m_greet || SendAll(fd, Header(0, 4) + "next");
    PeerRequest current;
    bool inRequest = false;
    PeerPacket packet;
    while (open && !m_stopping) {
        if (!readPacket(packet)) break;
        if (packet.info == kHeartbeat) {
            const bool probe = packet.id >= 20000;
            (probe ? m_probes : m_heartbeats).fetch_add(1);
            HeartbeatMode mode = m_heartbeatMode.load();
            if (mode == HeartbeatMode::Close) break;
            if (mode == HeartbeatMode::Silent) continue;
            // Heartbeat 10003 and probe 20003 are both answered with 4, or with 5 in WrongId mode.
            uint16_t id = static_cast<uint16_t>(packet.id - (probe ? 20000 : 10000) + 1 + (mode == HeartbeatMode::WrongId ? 1 : 0));
            open = SendAll(fd, Header(id, 16) + kHeartbeat);
        } else if (packet.info.size() == 19 && packet.info.compare(0, 15, std::string("INIT_init_INIT\0", 15)) == 0) {
            // INIT is 14 characters, a zero byte and the announced size at offset 15. A second
            // INIT before END discards the chunks collected so far.
            current = PeerRequest{};
            current.connection = connection->index;
            current.wireSize = Le32(reinterpret_cast<const unsigned char*>(packet.info.data()) + 15);
            inRequest = true;
            open = ack(packet.id);
        } else if (packet.info == kEnd && inRequest) {
            inRequest = false;
            Handler handler;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                handler = m_handler;
                PeerRequest kept = current;
                if (!m_record) kept.image.clear();
                // Recorded before the handler runs, so WaitForRequests can return while the reply
                // is still being made or delayed.
                m_requests.push_back(std::move(kept));
            }
            m_changed.notify_all();
            // Called without the mutex, so a handler may itself use peer methods that lock it.
            PeerReply reply = handler(current);
            current = PeerRequest{};
            if (reply.closeInstead) break;
            sleepFor(reply.delayMs);
            // An END with ID 10007 gives the first reply packet ID 8.
            uint16_t counter = static_cast<uint16_t>(packet.id - 10000 + 1);
            if (reply.wire) {
                // Only the sending side is closed, and the loop goes on reading what the client
                // still sends.
                open = SendInPieces(fd, reply.wire(counter), reply.wirePieceBytes) && ::shutdown(fd, SHUT_WR) == 0;
                continue;
            }
            // The packets, then the shared file's chunks, each answered by "next".
            std::vector<std::string_view> infos(reply.packets.begin(), reply.packets.end());
            if (reply.file && reply.fileChunk > 0) {
                const std::string_view file(*reply.file);
                for (std::size_t at = 0; at < file.size(); at += reply.fileChunk) infos.push_back(file.substr(at, reply.fileChunk));
            }
            for (std::size_t i = 0; open && i < infos.size(); ++i) {
                const std::string_view info = infos[i];
                // Only the chosen packet is shifted; the counter runs on. From 8, with shiftIdAt 1
                // and idShift 5, the IDs are 8, 14 and 10.
                uint16_t id = static_cast<uint16_t>(counter + (static_cast<int>(i) == reply.shiftIdAt ? reply.idShift : 0));
                if (static_cast<int>(i) == reply.oversizeAt) {
                    // The header goes out with no information behind it and the loop ends, though
                    // END still follows when sendEnd is set.
                    open = SendAll(fd, Header(id, 1098295));
                    break;
                }
                open = SendPacket(fd, id, info.data(), info.size());
                PeerPacket next;
                // Only a bare "next" continues the reply; any other packet, a heartbeat included,
                // ends the connection.
                if (!open || !readPacket(next) || next.info != "next") {
                    open = false;
                    break;
                }
                ++counter;
            }
            if (open && reply.sendEnd) open = SendAll(fd, Header(counter, 11) + kEnd);
        } else if (inRequest) {
            if (m_record) current.image += packet.info;
            current.chunkSizes.push_back(static_cast<uint32_t>(packet.info.size()));
            std::function<void(const PeerRequest&)> observer;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                observer = m_chunkObserver;
            }
            // Runs before the acknowledgement and without the mutex, so a test can drop the
            // connection while the client still waits.
            if (observer) observer(current);
            open = ack(packet.id);
        }
    }
    // Held to the end, so that leaving the open list, closing the descriptor and setting `served`
    // look like one step to the other threads.
    std::lock_guard<std::mutex> guard(m_mutex);
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (*it == connection) {
            m_open.erase(it);
            break;
        }
    }
    ::close(fd);
    connection->served = true;
}

std::vector<PeerRequest> CollabTestPeer::Requests() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_requests;
}

std::string CollabTestPeer::Received(int connection) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    // An index no connection has had gives an empty result.
    return connection >= 0 && static_cast<std::size_t>(connection) < m_received.size() ? m_received[connection] : std::string();
}

std::vector<PeerPacket> CollabTestPeer::Packets(int connection) const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return connection >= 0 && static_cast<std::size_t>(connection) < m_packets.size() ? m_packets[connection]
                                                                                        : std::vector<PeerPacket>();
}

bool CollabTestPeer::WaitForRequests(std::size_t count, uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Returns at once when enough requests are already there; wake-ups for a stop or a cut delay
    // do not end the wait.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

bool SendHeadAndInfo(int fd, const char* head, std::size_t headSize, const char* info, std::size_t size) {
    // iovec has no const pointer, hence the casts; sendmsg only reads the bytes.
    iovec parts[2] = {{const_cast<char*>(head), headSize}, {const_cast<char*>(info), size}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    while (message.msg_iovlen > 0) {
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        // Sending nothing is an error only if the first part still has bytes; empty parts are
        // skipped below.
        if (sent < 0 || (sent == 0 && message.msg_iov->iov_len > 0)) return false;
        auto done = static_cast<std::size_t>(sent);
        // Steps over the parts sent whole. With a head of 10, information of 100 and 30 bytes
        // sent, the head is dropped and the information resumes at byte 20 with 80 left.
        while (message.msg_iovlen > 0 && done >= message.msg_iov->iov_len) {
            done -= message.msg_iov->iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + done;
            message.msg_iov->iov_len -= done;
        }
    }
    return true;
}

}  // namespace collabtest
