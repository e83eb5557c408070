/*
 * Carries request messages to the server over a pool of TCP slots and keeps the login, options and
 * reachability state those exchanges depend on. NET_NetworkTransInit comes first, since it fills
 * the pool and sets the download folder. NET_NetworkLogin then stores the credentials and the
 * login record; NET_NetworkTransMsg checks later requests against that record, logs in again if
 * the login slot has dropped, and hands them to TransOnFreeSlot. A dropped connection sets
 * BadNetState, which turns ordinary requests away until it is cleared, for instance by
 * NET_NetworkHeartBeat. The login data sits behind one mutex; the flags are atomics.
 */
#include "net/tcp/NetTransport.h"

#include "collab/common/MsgByteOrder.h"
#include "net/tcp/ClientThread.h"
#include "net/tcp/EventsinkClient.h"
#include "net/tcp/LoginRecord.h"
#include "net/tcp/SlotConnection.h"
#include "net/tcp/TransferFiles.h"
#include "platform/os/DecimalText.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace sockrelay {

namespace {

// The login kept for automatic logins and the record of the last successful
// one, under one lock.
struct LoginState {
    std::mutex lock;
    StoredLogin stored;
    LoginRecord record;
};

LoginState& Login() {
    static LoginState state;
    return state;
}

std::mutex g_downloadLock;
std::string g_downloadFolder;
// Starts at -1 so that the first increment yields 0, the value that lets the start-up work run.
std::atomic<int> g_initCount{-1};

// Both ends count: -10101 and -10200 are dropped connections, -10100 is not.
bool IsDroppedConnection(int result) { return result >= -10200 && result <= -10101; }

// A copy of the first `size` bytes of a message image in a block of its own,
// read through a message built over it, so that reading leaves the original
// untouched.
struct ImageCopy {
    // Declared before the message built over it, so it is destroyed after it.
    std::vector<unsigned char> block;
    std::unique_ptr<CMsgContent> message;

    ImageCopy(const CMsgContent& source, uint32_t size) : block(size + 1, 0) {
        // The copy is bounded by the source block as well as by `size`; bytes beyond it, and all
        // bytes when the source has no header, stay zero.
        if (source.GetHeader()) std::memcpy(block.data(), source.GetHeader(), std::min(size, source.GetHeaderSize()));
        message = std::make_unique<CMsgContent>(block.data(), static_cast<uint32_t>(block.size()));
    }
};

// The bytes of a request's image that lie in its block.
uint32_t RequestImageSize(const CMsgContent& request) {
    if (!request.GetHeader()) return 0;
    // A request being built has no lengths yet: its body is as long as its cursor says.
    uint32_t built = CMsgContentBase::kHeaderSize + request.GetFifo().GetWritePosition();
    // The larger of the two lengths serves both a request still being built and one with its
    // lengths filled in; the cap keeps the copy inside the block.
    return std::min(std::max(built, request.GetInBufferSize()), request.GetHeaderSize());
}

// Reads the option named in the request into the reply (message id -1).
void ReadOption(const CMsgContent& request, CMsgContent& reply) {
    ImageCopy copy(request, RequestImageSize(request));
    CMsgContent& msg = *copy.message;
    msg.GetFifo().SetWritePosition(request.GetFifo().GetWritePosition());
    int error = 0;
    std::string name = msg.ReadString(&error);
    if (error != 0) {
        reply.WriteString("0");
        return;
    }
    name = platform::lowerAsciiGbk(name);
    char value[32] = "0";
    if (name == "dispmsg") {
        value[0] = Options().dispMsg.load() ? '1' : '0';
    } else if (name == "timeout") {
        std::snprintf(value, sizeof value, "%ld", static_cast<long>(Options().timeoutSec.load()));
    } else if (name == "linkstate") {
        // This reading can cost a network exchange, because a probing IsLinkOK may send message 3.
        // Both an answering link and a login are needed for "1".
        value[0] = (IsLinkOK(1) == 1 && LoggedIn().load() != 0) ? '1' : '0';
    } else if (name == "autolink") {
        value[0] = Options().autoLink.load() ? '1' : '0';
    } else {
        // An unknown name answers a single "0", while a known one answers "1" and then the value,
        // so a caller must read the first string before expecting a second.
        reply.WriteString("0");
        return;
    }
    reply.WriteString("1");
    reply.WriteString(value);
}

// Sets the option named in the request (message id -2).
void SetOption(const CMsgContent& request, CMsgContent& reply) {
    ImageCopy copy(request, RequestImageSize(request));
    CMsgContent& msg = *copy.message;
    msg.GetFifo().SetWritePosition(request.GetFifo().GetWritePosition());
    int error = 0;
    std::string name = platform::lowerAsciiGbk(msg.ReadString(&error));
    std::string value = msg.ReadString(&error);
    if (error != 0) {
        reply.WriteString("0");
        return;
    }
    if (name == "dispmsg") {
        Options().dispMsg = value == "1" ? 1 : 0;
    } else if (name == "timeout") {
        // Stored as given, even when negative or huge; ExchangeTimeoutMs() applies the limits at
        // each use.
        Options().timeoutSec = platform::readDecimalInt(value);
    } else if (name == "autolink") {
        Options().autoLink = value == "1" ? 1 : 0;
    } else {
        reply.WriteString("0");
        return;
    }
    reply.WriteString("1");
}

// The login exchange; `succeeded` tells whether the server answered "SUCCESS".
int RunLoginExchange(int subsystemId, const char* subsystemName, const CTeamadminInfo& user, const std::string& server,
                     uint32_t port, CMsgContent& reply, bool* succeeded) {
    if (succeeded) *succeeded = false;
    DisconnectFreeSlots();
    {
        std::lock_guard<std::mutex> guard(Login().lock);
        // The old record goes before anything is sent, so after a failed login no request with an
        // id of 100 or more can match it.
        Login().record.Init();
    }
    if (!subsystemName || subsystemName[0] == '\0') return -1;

    CAutoBuf block(102400);
    CMsgContent request(block);
    request.SetMsgId(0);
    int error = 0;
    unsigned char id[4];
    // The id travels low byte first whatever the host order: 258 becomes 02 01 00 00.
    collab::StoreLe32(id, static_cast<uint32_t>(subsystemId));
    request.WriteBytes(id, 4, &error);
    request.WriteString(subsystemName, &error);
    request.WriteString(" ", &error);
    request.WriteBytes(&user, sizeof user, &error);
    if (error != 0) return -1;

    // The last argument is true for the login exchange alone; the other calls here pass false.
    int result = TransOnFreeSlot(server, port, request, reply, true, true);
    // The request block held the user record with its password digest.
    std::memset(block.GetBuffer(), 0, block.GetSize());
    if (result != 0) return result;

    // Added in 64 bits, since a total length of 0xFFFFFFFF plus 13 would wrap to 12 in 32 bits and
    // pass the size check below.
    const uint64_t imageSize = uint64_t{reply.GetTotalLength()} + 13;
    if (!reply.GetHeader() || imageSize > reply.GetHeaderSize()) return 0;
    ImageCopy copy(reply, static_cast<uint32_t>(imageSize));
    CMsgContent& answer = *copy.message;
    int readError = 0;
    std::string text = answer.ReadString(&readError);
    if (readError == 0 && text == "SUCCESS") {
        CTeamadminInfo answered{};
        unsigned char loginId[4] = {};
        // The returned user record is read to move on to the login id behind it, and is then wiped
        // unused.
        answer.ReadBytes(&answered, sizeof answered, &readError);
        answer.ReadBytes(loginId, 4, &readError);
        std::memset(&answered, 0, sizeof answered);
        if (readError == 0) {
            std::lock_guard<std::mutex> guard(Login().lock);
            // Server and port are kept exactly as passed in, because later requests are compared
            // with them byte for byte. A login id of 0 is stored too, but IsValid() rejects it.
            Login().record.Set(GetInfoText(user.LoginName), "", server, port, collab::LoadLe32(loginId));
            if (succeeded) *succeeded = true;
        }
    }
    // The copied image held the user record as well, so it is cleared before its memory is
    // released.
    std::fill(copy.block.begin(), copy.block.end(), 0);
    return 0;
}

// Repeats the login with stored values and drops the server's answer. A result of 0 therefore
// means that the exchange completed, not that the login was accepted.
int AutomaticLogin(const StoredLogin& stored) {
    CAutoBuf block(2048);
    CMsgContent reply(block);
    return RunLoginExchange(stored.subsystemId, stored.subsystemName.c_str(), stored.user, stored.server, stored.port,
                            reply, nullptr);
}

}  // namespace

LinkOptions& Options() {
    static LinkOptions options;
    return options;
}

std::atomic<int>& BadNetState() {
    static std::atomic<int> state{0};
    return state;
}

std::atomic<int>& LoggedIn() {
    static std::atomic<int> flag{0};
    return flag;
}

std::atomic<int>& LoginSlot() {
    static std::atomic<int> slot{-1};
    return slot;
}

uint32_t ExchangeTimeoutMs() {
    int seconds = Options().timeoutSec.load();
    if (seconds < 0) seconds = 0;
    // The limit keeps the product in range: 2000000 s gives 2000000000 ms, which fits even a
    // signed 32-bit integer. The default of 30 gives 30000.
    if (seconds > 2000000) seconds = 2000000;
    return static_cast<uint32_t>(seconds) * 1000u;
}

std::string DownloadFolder() {
    std::lock_guard<std::mutex> guard(g_downloadLock);
    return g_downloadFolder;
}

void ShowTransportMessage(const char* text) {
    if (Options().dispMsg.load()) platform::messageBoxGbk(text, "Sockrelay");
}

StoredLogin GetStoredLogin() {
    std::lock_guard<std::mutex> guard(Login().lock);
    return Login().stored;
}

void SetStoredSubsystem(int id, const char* name) {
    std::lock_guard<std::mutex> guard(Login().lock);
    Login().stored.subsystemId = id;
    Login().stored.subsystemName = name ? name : "";
}

void SetStoredServer(const std::string& server, uint32_t port) {
    std::lock_guard<std::mutex> guard(Login().lock);
    Login().stored.server = server;
    Login().stored.port = port;
}

void SetStoredUser(const CTeamadminInfo& user) {
    std::lock_guard<std::mutex> guard(Login().lock);
    Login().stored.user = user;
}

// Forgets credentials, record, flag and slot, but leaves BadNetState and open connections as they
// are.
void ClearLoginState() {
    std::lock_guard<std::mutex> guard(Login().lock);
    std::memset(&Login().stored.user, 0, sizeof Login().stored.user);
    Login().stored = StoredLogin{};
    Login().record.Init();
    LoggedIn() = 0;
    LoginSlot() = -1;
}

int DisconnectFreeSlots() {
    CConnRes& pool = ConnectionPool();
    // Held over the whole loop, so that the test for a free slot and its disconnect happen under
    // one lock.
    CThreadGuard guard(&pool.Lock());
    for (int slot = 0; slot < CClientThread::kRequestSlots; ++slot) {
        if (pool.HasRes(slot)) CClientThread::Disconnect(slot);
    }
    return 0;
}

int LoginExchange(int subsystemId, const char* subsystemName, const CTeamadminInfo& user, const std::string& server,
                  uint32_t port, CMsgContent& reply) {
    return RunLoginExchange(subsystemId, subsystemName, user, server, port, reply, nullptr);
}

// With `probe` 0 this looks only at the state of the login slot's connection and sends nothing.
// Otherwise it may run a real exchange with the stored server. Without a login slot the answer is
// 0 either way.
int IsLinkOK(int probe) {
    int slot = LoginSlot().load();
    if (slot < 0) return 0;
    if (probe) {
        int freeSlots = ConnectionPool().GetResCount();
        LogPrint(8, "         ??? IsLinkOK:: nResCount=%d", freeSlots);
        // A slot that is lent out means an exchange is under way, which is taken as proof of a
        // working link; message 3 is sent only when all slots are free.
        if (freeSlots < CClientThread::kRequestSlots) return 1;
        StoredLogin stored = GetStoredLogin();
        CAutoBuf requestBlock(1024), replyBlock(1024);
        CMsgContent request(requestBlock), reply(replyBlock);
        request.SetMsgId(3);
        if (TransOnFreeSlot(stored.server, stored.port, request, reply, true, false) != 0) return 0;
        // Read again because the login slot can change during the exchange.
        slot = LoginSlot().load();
        if (slot < 0) return 0;
    }
    return IsSlotConnected(slot) ? 1 : 0;
}

// On 1 with a non-empty `copyPath`, the caller owns the temporary copy and must delete it after
// sending, as NET_NetworkTransMsg does.
int CheckForRead(CMsgContent& request, std::string& copyPath) {
    copyPath.clear();
    try {
        std::string name = request.GetLocalFile() ? request.GetLocalFile() : "";
        if (name.empty() || name.back() == '\\' || name.back() == '/') return -1;
        std::filesystem::path path = PathOfText(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return -1;
        // Another program that holds the file locked keeps it from being read
        // whole: a copy is sent instead.
        int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return -1;
        // A lock attempt that does not wait serves as the test: it fails while another open of the
        // file holds a flock lock, shared or exclusive. If it succeeds, the close gives the lock
        // back at once.
        bool held = ::flock(file, LOCK_EX | LOCK_NB) != 0;
        ::close(file);
        if (!held) return 1;
        if (MakeUploadCopy(name, copyPath) == 0) {
            LogPrint(0, "CheckForRead(Copy Fail):%s", name.c_str());
            copyPath.clear();
            return -1;
        }
        // The request's field takes a cut path, while `copyPath` keeps the whole one for the later
        // removal.
        std::string copyText = platform::cutGbk(copyPath, CMsgContent::kLocalFileSize - 1);
        request.SetLocalFile(copyText.c_str(), request.GetSecondFileFlag());
        return 1;
    } catch (...) {
        return -1;
    }
}

int MakeUploadCopy(const std::string& source, std::string& copyPath) {
    try {
        std::filesystem::path folder = platform::privateTempFolder();
        if (folder.empty()) return 0;
        char pattern[128];
        std::snprintf(pattern, sizeof pattern, "~rkcoupfile_%d_%d_XXXXXX.tmp", static_cast<int>(getpid()),
                      static_cast<int>(gettid()));
        std::string full = (folder / pattern).string();
        // mkstemps writes the chosen name into its argument, so it needs a writable, terminated
        // buffer.
        std::vector<char> name(full.begin(), full.end());
        name.push_back('\0');
        // The 4 is the length of ".tmp", which must follow the six X's. The file is created and
        // opened in one step, so an existing file is never reused.
        int target = ::mkstemps(name.data(), 4);
        if (target < 0) return 0;
        std::string made(name.data());
        int from = ::open(PathOfText(source).c_str(), O_RDONLY | O_CLOEXEC);
        bool ok = from >= 0;
        std::vector<unsigned char> chunk(1 << 16);
        while (ok) {
            ssize_t got = ::read(from, chunk.data(), chunk.size());
            if (got == 0) break;
            if (got < 0) {
                ok = false;
                break;
            }
            // write() may take less than offered: of 65536 bytes it may accept 40000, and the next
            // round offers the remaining 25536.
            for (ssize_t done = 0; done < got;) {
                ssize_t wrote = ::write(target, chunk.data() + done, static_cast<std::size_t>(got - done));
                if (wrote <= 0) {
                    ok = false;
                    break;
                }
                done += wrote;
            }
        }
        if (from >= 0) ::close(from);
        // Some write errors surface only at close, so a failed close also discards the copy.
        if (::close(target) != 0) ok = false;
        if (!ok) {
            ::unlink(made.c_str());
            return 0;
        }
        // Set only on success, in the GBK form that message paths use; PathOfText turns it back
        // into a file system path.
        copyPath = platform::utf8ToGbk(made);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CheckForWrite(CMsgContent& reply) {
    try {
        std::string name = reply.GetLocalFile() ? reply.GetLocalFile() : "";
        if (name.empty() || name.back() == '\\' || name.back() == '/') return -1;
        std::filesystem::path path = PathOfText(name);
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) return 1;
        if (std::filesystem::is_directory(path, ec)) return -1;
        // A file the user made read-only does not open for writing, also for root.
        if (platform::isReadOnlyFile(path)) return -1;
        // Opened without O_CREAT or O_TRUNC, so the check leaves the existing content untouched.
        int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file < 0) return -1;
        bool held = ::flock(file, LOCK_EX | LOCK_NB) != 0;
        ::close(file);
        return held ? -1 : 1;
    } catch (...) {
        return -1;
    }
}

}  // namespace sockrelay

using namespace sockrelay;

int NET_NetworkTransInit() {
    // Only the call that raises the counter from -1 to 0 does the work; later calls return 0 at
    // once.
    if (++g_initCount != 0) return 0;
    std::filesystem::path program = platform::programPath();
    if (program.empty()) {
        ShowTransportMessage("Error in Sockrelay.dll 's INIT");
        return -1;
    }
    {
        std::lock_guard<std::mutex> guard(g_downloadLock);
        g_downloadFolder = platform::cutGbk(platform::utf8ToGbk((program.parent_path() / "download").string()), 1023);
    }
    relay::TransferCancelEvent().Create();
    // Slots 0 to kRequestSlots - 1 enter the pool here, which makes them available for exchanges.
    for (int slot = 0; slot < CClientThread::kRequestSlots; ++slot) ConnectionPool().AddRes(slot);
    return 0;
}

int NET_NetworkTransFini() {
    relay::TransferCancelEvent().Close();
    return 0;
}

int NET_NetworkLogin(int subsystemId, const char* subsystemName, const CTeamadminInfo& user, const std::string& server,
                     uint32_t port, CMsgContent& reply) {
    bool succeeded = false;
    int result = RunLoginExchange(subsystemId, subsystemName, user, server, port, reply, &succeeded);
    // Cleared whatever the outcome, so a failed or refused login also ends an earlier one.
    LoggedIn() = 0;
    if (result != 0) return result;
    // Only a login the server accepted is kept: a refused one leaves no
    // logged-in state and no credentials behind.
    if (succeeded) {
        {
            std::lock_guard<std::mutex> guard(Login().lock);
            Login().stored.subsystemId = subsystemId;
            // Not null here: RunLoginExchange has already returned -1 for a missing or empty name.
            Login().stored.subsystemName = subsystemName;
            Login().stored.server = server;
            Login().stored.port = port;
            Login().stored.user = user;
        }
        // Raised after the credentials are stored, so a thread that sees 1 finds them complete for
        // an automatic login.
        LoggedIn() = 1;
    }
    return 0;
}

// Ids -1 and -2 are answered locally. Other ids pass the network, record, login and file checks in
// that order before the exchange, except 3, which goes straight out. Failed checks return -1;
// exchange results are passed on, save that a dropped connection becomes -1.
int NET_NetworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& constRequest, CMsgContent& reply) {
    // The transport fills the request's lengths (and may point it at a
    // temporary copy of its file), as callers expect of it.
    CMsgContent& request = const_cast<CMsgContent&>(constRequest);
    const int32_t id = request.GetMsgId();
    LogPrint(3, "\n ");
    LogPrint(3, "_____________________________Begin Call Func ID=%d", id);

    if (id == -1) {
        ReadOption(request, reply);
        return 0;
    }
    if (id == -2) {
        SetOption(request, reply);
        return 0;
    }
    // Message 3 skips the checks, so it can be sent without a login and while BadNetState is set.
    if (id == 3) return TransOnFreeSlot(server, port, request, reply, true, false);
    if (BadNetState().load()) return -1;
    {
        std::lock_guard<std::mutex> guard(Login().lock);
        if (!Login().record.GuardsHold()) {
            ShowTransportMessage("对不起，程序出现错误！ 建议重新启动该程序。");
            return -1;
        }
    }
    if (LoggedIn().load() && IsLinkOK(0) == 0) {
        if (!Options().autoLink.load()) return -1;
        StoredLogin stored = GetStoredLogin();
        // If the server cannot be reached, no login is tried and the request goes on to the checks
        // and the exchange below.
        if (relay::TestConnect(stored.server, stored.port)) {
            int result = AutomaticLogin(stored);
            std::memset(&stored.user, 0, sizeof stored.user);
            // Only -2 and the dropped range mark the network as bad; other login failures refuse
            // this request alone.
            if (result == -2 || IsDroppedConnection(result)) BadNetState() = 1;
            if (result != 0) return -1;
            BadNetState() = 0;
        }
    }
    // The cast makes negative ids large, so -5 becomes 4294967291 and needs a login like ids from
    // 100 up. Ids 0 to 99 skip this check.
    if (static_cast<uint32_t>(id) >= 100) {
        std::lock_guard<std::mutex> guard(Login().lock);
        LoginRecord check;
        // The login id comes from the record itself, so the comparison turns on server and port;
        // the two texts are fillers that Matches() ignores. With no login the id is 0, both
        // records are invalid and the request is refused.
        check.Set("UserName", "Password", server, port, Login().record.GetLoginId());
        if (!check.Matches(Login().record)) {
            ShowTransportMessage("请先执行登陆操作.");
            return -1;
        }
    }
    if ((id == 101 || id == 131) && CheckForWrite(reply) != 1) return -1;
    std::string copyPath;
    if (id == 100 || id == 130 || id == 400 || id == 132) {
        if (CheckForRead(request, copyPath) != 1) {
            LogPrint(3, "   CheckLocalFileForRead != 1");
            return -1;
        }
    }
    int result = TransOnFreeSlot(server, port, request, reply, true, false);
    // The temporary copy is removed whether or not the exchange succeeded.
    if (!copyPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(PathOfText(copyPath), ec);
    }
    if (IsDroppedConnection(result)) {
        LoginSlot() = -1;
        if (!Options().autoLink.load()) ShowTransportMessage("与服务器的连接被关闭了!\r\n 建议重新登陆.");
        BadNetState() = 1;
        return -1;
    }
    return result;
}

int NET_NetworkHeartBeat() {
    CConnRes& pool = ConnectionPool();
    // Held for the whole beat. AutomaticLogin enters the same lock again through
    // DisconnectFreeSlots, so it must be one that its owning thread can take twice.
    CThreadGuard guard(&pool.Lock());
    for (int slot = 0; slot < CClientThread::kRequestSlots; ++slot) {
        // HeartBeat stands first in the condition, so each slot reached is beaten even when nobody
        // is logged in; the login matters only for acting on -2.
        if (CClientThread::HeartBeat(slot) != -2 || !LoggedIn().load()) continue;
        StoredLogin stored = GetStoredLogin();
        if (!relay::TestConnect(stored.server, stored.port)) {
            LoginSlot() = -1;
            BadNetState() = 1;
            LogPrint(3, "NetworkHeartBeat:: G_nBadNetState=%d", 1);
            // One failed connection test settles the matter for all slots, so the rest are not
            // beaten this time.
            break;
        }
    }
    // Also entered when an earlier request set the state, which is how a dropped link recovers
    // without a new request. A beat result other than 0 leaves the state at 1, so the next
    // heartbeat tries again.
    if (BadNetState().load()) {
        StoredLogin stored = GetStoredLogin();
        int beat = CClientThread::NetWorkBeat(stored.server, stored.port);
        if (beat == 0) {
            int result = AutomaticLogin(stored);
            BadNetState() = result == 0 ? 0 : 1;
            LogPrint(3, "NetWorkBeat:: G_nBadNetState=%d", BadNetState().load());
        } else if (beat == -2) {
            CClientThread::NetworkTransClose(CClientThread::kProbeSlot);
        }
        std::memset(&stored.user, 0, sizeof stored.user);
    }
    return 0;
}

// With `check` 0 the remembered state is returned; otherwise a connection test to the stored
// server replaces it first, without logging in.
int NET_GetNetworkBadState(int check) {
    if (check) {
        StoredLogin stored = GetStoredLogin();
        BadNetState() = relay::TestConnect(stored.server, stored.port) ? 0 : 1;
    }
    return BadNetState().load();
}

// Anything but 1 counts as reachable, so 2 stores 0.
void NET_SetNetworkBadState(int state) { BadNetState() = state == 1 ? 1 : 0; }
