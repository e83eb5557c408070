/*
 * Runs requests and heartbeats over a fixed table of connection slots. TransOnFreeSlot borrows a
 * slot from the pool and passes it to NetworkTransMsg, which locks it, connects it if needed,
 * opens the upload file and leaves the exchange to MyFile. The packet counter starts at 0 with
 * each connection and ties an answer to its packet, so a failed exchange closes the slot rather
 * than going on out of step. HeartBeat shares the request slots and their locks, while NetWorkBeat
 * keeps to the probe's slot and takes no lock.
 */
#include "net/tcp/ClientThread.h"

#include "net/tcp/EventsinkClient.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/TConfirmData.h"
#include "net/tcp/TransferFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The slot table, created with the library and kept until it unloads.
struct SlotTable {
    std::array<ClientSlot, CClientThread::kSlotCount> slots;
    SlotTable() {
        // Five buffers of 4194304 bytes take 20 MB for the life of the table. The packet buffers
        // stay null until a slot receives its first reply.
        for (ClientSlot& slot : slots) slot.buffer = std::make_unique<unsigned char[]>(CClientThread::kReceiveBufferSize);
    }
};

SlotTable& Table() {
    // Built on the first call; C++ makes other threads wait until the constructor is done.
    static SlotTable table;
    return table;
}

// The low 32 bits of an address, shown where the logs name a handle.
unsigned HandleText(const void* address) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(address)); }

}  // namespace

ClientSlot& CClientThread::Slot(int slot) { return Table().slots[static_cast<std::size_t>(slot)]; }

// False for slot 4 even while the probe is connected. The answer can be out of date at once, so
// NetworkTransMsg tests the connection again under the lock.
bool IsSlotConnected(int slot) {
    if (slot < 0 || slot >= CClientThread::kRequestSlots) return false;
    // Read without the slot's lock, which a long exchange may hold.
    return CClientThread::Slot(slot).connection.IsOpen();
}

// Takes no lock itself: NetworkTransMsg calls it with the slot's lock held, and NetWorkBeat calls
// it for the probe's slot.
int CClientThread::NetworkTransConnect(const std::string& server, int port, int slot) {
    if (slot < 0 || slot >= kSlotCount) return -1;
    ClientSlot& s = Slot(slot);
    if (s.connection.IsOpen()) return -1;
    char display[400];
    std::snprintf(display, sizeof display, "%s:%d", server.c_str(), port);

    bool connected = false;
    if (s.connection.Open()) {
        std::string address = relay::ResolveHost(server);
        // Callers cast the port from uint32_t, so a value above 2147483647 arrives negative and is
        // refused here.
        connected = !address.empty() && port >= 0 && relay::ConnectSocket(s.connection.Socket(), address, port);
    }
    if (!connected) {
        if (slot < kProbeSlot) {
            char text[500];
            std::snprintf(text, sizeof text, "无法连接到协同服务器!  ( %s )", display);
            sockrelay::ShowTransportMessage(text);
        }
        LogPrint(1, "  ####  CClientThread::NetworkTransConnect failed %s ThreadID=%02d", server.c_str(), slot);
        NetworkTransClose(slot);
        s.connection.Close();
        int expected = slot;
        // Clears the login slot only if it is still this one; a login held by another slot stays
        // as it is.
        sockrelay::LoginSlot().compare_exchange_strong(expected, -1);
        return -1;
    }
    relay::AddressRecord local;
    s.connection.GetLocalAddress(local);
    LogPrint(3, "  ####  CClientThread::NetworkTransConnect %s ThreadID=%02d", local.Display().c_str(), slot);
    // Numbering restarts with the connection: the first control packet then carries 0 + 10000.
    s.counter = 0;

    unsigned char greeting[relay::kGreetingLen] = {};
    // The server speaks first. Only the length of the greeting decides: fewer than kGreetingLen
    // bytes within the wait closes the connection again.
    uint32_t got = s.connection.Recv(greeting, sizeof greeting, kGreetingWaitMs);
    if (got == relay::kGreetingLen) {
        LogPrint(3, "[%02d]CClientThread::NetworkTransConnect OK (HANDLE:0x%08X)", slot, HandleText(&s.connection));
        return 0;
    }
    // The probe's slot reports only through the network state.
    if (slot < kProbeSlot) sockrelay::ShowTransportMessage("与服务器通信时出错，请联系系统管理员");
    s.connection.Close();
    s.counter = 0;
    return -1;
}

int CClientThread::NetworkTransClose(int slot) {
    if (slot < 0 || slot >= kSlotCount) return -1;
    ClientSlot& s = Slot(slot);
    if (!s.connection.IsOpen()) return -1;
    LogPrint(3, "  ****  CClientThread::NetworkTransClose [ThreadID=%02d]", slot);
    s.connection.Close();
    s.counter = 0;
    return 0;
}

int CClientThread::Disconnect(int slot) {
    if (slot < 0 || slot >= kRequestSlots) return -1;
    ClientSlot& s = Slot(slot);
    // NetworkTransMsg holds this lock for its whole exchange, so a disconnect waits for a running
    // request to end. The counter can be left alone because the next connect sets it to 0.
    CThreadGuard guard(&s.lock);
    if (!s.connection.IsOpen()) return -1;
    LogPrint(0, "*** CClientThread::Disconnect ThreadID=%d ", slot);
    s.connection.Close();
    return 0;
}

int CClientThread::NetworkTransMsg(const std::string& server, uint32_t port, CMsgContent& request, CMsgContent& reply,
                                   int slot) {
    if (slot < 0 || slot >= kRequestSlots) return -1;
    LogPrint(3, "[%02d]_________CClientThread::NetworkTransMsg FuncID=%d", slot, request.GetMsgId());
    ClientSlot& s = Slot(slot);
    CThreadGuard guard(&s.lock);
    if (!s.connection.IsOpen() && NetworkTransConnect(server, static_cast<int>(port), slot) != 0) return -2;

    int file = -1;
    uint64_t fileLength = 0;
    const char* localFile = request.GetLocalFile();
    if (localFile && localFile[0] != '\0') {
        LogPrint(3, " LocalFile = %s", localFile);
        file = ::open(sockrelay::PathOfText(localFile).c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // Opening a directory read-only can succeed, so the type is checked on the open
        // descriptor; only a regular file has a size that can be announced to the server.
        if (file >= 0 && (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(file);
            file = -1;
        }
        if (file < 0) return -1;
        fileLength = static_cast<uint64_t>(info.st_size);
        LogPrint(4, " FileLen = %d", static_cast<int>(fileLength));
    }
    // The length travels in 32 bits: 4294967295 still passes, while 4294967296 would be cast to 0.
    // MyFile has not taken over the file yet, so it is closed here.
    if (fileLength > 0xFFFFFFFFull || request.PrepareForSend(static_cast<uint32_t>(fileLength)) != 0) {
        if (file >= 0) ::close(file);
        return -1;
    }
    // MyFile closes the descriptor and sets `file` to -1 through the pointer. Without that, the
    // next line would close the number a second time, perhaps after another thread had been given
    // it.
    int result = MyFile(request, reply, slot, file, &file);
    if (file >= 0) ::close(file);
    // A failed exchange may leave unread packets or a counter the server does not share, so the
    // next request starts on a new connection.
    if (result != 0) NetworkTransClose(slot);
    return result;
}

int CClientThread::HeartBeat(int slot) {
    if (slot < 0 || slot >= kRequestSlots) return -1;
    // The pool's lock comes before a slot's lock, never after it.
    const int freeSlots = ConnectionPool().GetResCount();
    ClientSlot& s = Slot(slot);
    CThreadGuard guard(&s.lock);
    if (!s.connection.IsOpen()) return -1;
    relay::AddressRecord local;
    s.connection.GetLocalAddress(local);
    LogPrint(8, "[%02d]CClientThread::HeartBeat (HANDLE:0x%08X) (&peer:0x%08X) (res_count=%d) (LOCAL_IP_PORT:%s)", slot,
             HandleText(&s.connection), HandleText(&s), freeSlots, local.Display().c_str());
    unsigned char* buffer = s.buffer.get();
    // The answer must carry the counter after its increment: with the counter at 5, the packet
    // goes out as 10005 and 6 is expected back. The cast wraps the sum at 65536.
    uint32_t length = relay::BuildPacket(buffer, static_cast<uint16_t>(s.counter + 10000), relay::kHeartbeatText, 16);
    s.connection.Send(buffer, length, kBeatWaitMs);
    ++s.counter;
    // The buffer still holds the packet just sent, with the same text the answer must have, so it
    // is wiped before the answer is read.
    std::memset(buffer, 0, relay::kHeartbeatLen);
    uint32_t got = s.connection.Recv(buffer, relay::kHeartbeatLen, kBeatWaitMs);
    if (got == 0) return -2;
    TConfirmData header(buffer);
    if (got == relay::kHeartbeatLen && header.GetID() == s.counter && header.GetInfoLen() == 16 &&
        std::memcmp(header.GetInfo(), relay::kHeartbeatText, 16) == 0) {
        return 0;
    }
    LogPrint(0, "(ThreadID=%d) CClientThread::HearBeat 函数错误1 -------- ", slot);
    return -1;
}

int CClientThread::NetWorkBeat(const std::string& server, uint32_t port) {
    ClientSlot& s = Slot(kProbeSlot);
    if (!s.connection.IsOpen() && NetworkTransConnect(server, static_cast<int>(port), kProbeSlot) != 0) return -2;
    relay::AddressRecord local;
    s.connection.GetLocalAddress(local);
    LogPrint(8, "[%02d]CClientThread::NetWorkBeat (HANDLE:0x%08X) (&peer:0x%08X) (LOCAL_IP_PORT:%s)", kProbeSlot,
             HandleText(&s.connection), HandleText(&s), local.Display().c_str());
    unsigned char* buffer = s.buffer.get();
    uint32_t length = relay::BuildPacket(buffer, static_cast<uint16_t>(s.counter + 20000), relay::kHeartbeatText, 16);
    s.connection.Send(buffer, length, kBeatWaitMs);
    // The counter itself is not advanced. It stays at the 0 set by the connect, so a probe sends
    // 20000 and expects 1, however often it is repeated.
    const uint16_t expected = static_cast<uint16_t>(s.counter + 1);
    std::memset(buffer, 0, relay::kHeartbeatLen);
    uint32_t got = s.connection.Recv(buffer, relay::kHeartbeatLen, kBeatWaitMs);
    if (got == 0) return -2;
    TConfirmData header(buffer);
    if (got == relay::kHeartbeatLen && header.GetID() == expected && header.GetInfoLen() == 16 &&
        std::memcmp(header.GetInfo(), relay::kHeartbeatText, 16) == 0) {
        return 0;
    }
    LogPrint(0, "(ThreadID=%d) CClientThread::NetWorkBeat 函数错误1 -------- ", kProbeSlot);
    return -1;
}

// The pool starts empty, so TransOnFreeSlot returns -1 until AddRes has put slots in.
CConnRes& ConnectionPool() {
    static CConnRes pool;
    return pool;
}

int TransOnFreeSlot(const std::string& server, uint32_t port, CMsgContent& request, CMsgContent& reply,
                    bool returnSlot, bool loginFlag) {
    int slot = ConnectionPool().GetRes();
    if (slot < 0) return -1;
    int result = CClientThread::NetworkTransMsg(server, port, request, reply, slot);
    // After a success without `returnSlot` the slot stays lent and keeps its connection; whoever
    // asked for that must hand it back with PutRes.
    if (result != 0 || returnSlot) ConnectionPool().PutRes(slot);
    if (loginFlag && result == 0) sockrelay::LoginSlot().store(slot);
    return result;
}
