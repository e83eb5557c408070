#pragma once

#include "collab/common/CMsgContent.h"
#include "net/tcp/CConnRes.h"
#include "net/tcp/CThreadMutex.h"
#include "net/tcp/SlotConnection.h"
#include "net/tcp/SockrelayExport.h"

#include <cstdint>
#include <memory>
#include <string>

// One connection slot: its TCP connection, its lock, its packet counter, its
// 4 MB receive buffer and the buffer a reply's packets are read into (made on
// the slot's first reply). The counter and the buffers are touched only under
// the lock (slot 4, the reconnect probe's, is used by the heartbeat alone).
struct ClientSlot {
    SlotConnection connection;
    CThreadMutex lock;
    uint16_t counter = 0;
    std::unique_ptr<unsigned char[]> buffer;
    std::unique_ptr<unsigned char[]> packet;
};

// The slot layer of the TCP transport: five slots, created when the library
// loads; 0-3 carry requests and heartbeats, 4 only the reconnect probe.
class SOCKRELAY_API CClientThread {
public:
    static constexpr int kSlotCount = 5;
    static constexpr int kRequestSlots = 4;
    static constexpr int kProbeSlot = 4;
    static constexpr uint32_t kReceiveBufferSize = 4194304;
    static constexpr uint32_t kPacketBufferSize = 1098304;
    static constexpr uint32_t kMaxReplyInfo = kPacketBufferSize - 10;
    static constexpr uint32_t kMaxLaterChunk = 1098303;
    static constexpr uint32_t kGreetingWaitMs = 2000;
    static constexpr uint32_t kBeatWaitMs = 5000;

    // Connects and greets `slot` (0-4): 0; -1 when it fails or the slot is
    // already connected.
    static int NetworkTransConnect(const std::string& server, int port, int slot);

    // Closes `slot`'s connection and resets its counter: 0; -1 without one.
    // Its caller holds the slot's lock or owns the slot.
    static int NetworkTransClose(int slot);

    // Closes a request slot (0-3) under its lock: 0; -1 for another number
    // or a slot without connection.
    static int Disconnect(int slot);

    // Sends `request` and fills `reply` over `slot` (0-3), connecting it first
    // when needed: the exchange's result; -1 for a slot above 3 or an upload
    // file that cannot be opened; -2 when the slot does not connect.
    static int NetworkTransMsg(const std::string& server, uint32_t port, CMsgContent& request, CMsgContent& reply,
                               int slot);

    // One exchange over a connected slot whose lock the caller holds (see the
    // transport's documentation of the protocol): 0; -10101 INIT not sent;
    // -10102 no acknowledgement; -1 any other failure. `uploadFile` is the
    // open file sent after the request's image (or -1); it is closed and
    // `*callerFile` set to -1.
    static int MyFile(CMsgContent& request, CMsgContent& reply, int slot, int uploadFile, int* callerFile);

    // Exchanges a heartbeat on a request slot: 0 answered; -1 out of range,
    // not connected or a wrong answer; -2 no answer.
    static int HeartBeat(int slot);

    // Probes the server on slot 4, connecting it when needed: 0 answered;
    // -1 wrong answer; -2 not connectable or no answer.
    static int NetWorkBeat(const std::string& server, uint32_t port);

    // The slot table (a valid number is the caller's duty).
    static ClientSlot& Slot(int slot);
};

// True when a request slot (0-3) has a connection.
SOCKRELAY_API bool IsSlotConnected(int slot);

// The transport's pool of free request slots.
SOCKRELAY_API CConnRes& ConnectionPool();

// Runs one request on a free slot: the result of the slot transfer; -1 at
// once when no slot is free. The slot goes back to the pool when the result
// is not 0 or `returnSlot` is set; with `loginFlag` a successful exchange
// makes it the login slot.
SOCKRELAY_API int TransOnFreeSlot(const std::string& server, uint32_t port, CMsgContent& request, CMsgContent& reply,
                                  bool returnSlot, bool loginFlag);
