/*
 * Ties the transport's life to the loading and unloading of the library and routes the exported
 * calls to the TCP transport or the local server. One static object holds the module's state; a
 * second one, declared after it, runs InitInstance, which starts a timer that calls back through
 * NetworkHearBeat. Routed calls read the working mode anew, so an edited settings file takes
 * effect at the next call. The calls about the network's state go to the TCP transport in either
 * mode.
 */
#include "net/tcp/Sockrelay.h"

#include "net/tcp/ClientThread.h"
#include "net/tcp/EventsinkClient.h"
#include "net/tcp/NetTransport.h"
#include "net/tcp/SlotConnection.h"
#include "net/tcp/SockrelayApp.h"
#include "net/tcp/local/CLocalSvrConfig.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <strings.h>

#include <atomic>

#include <system_error>

namespace {

// Fits the heartbeat to the timer's callback type. Its address also serves InitInstance as a point
// inside this library's code.
int HeartbeatCallback(void*) { return NetworkHearBeat(); }

// The settings file of the library.
constexpr char kSettingsFile[] = "Sockrelay.ini";
constexpr char kLogSettingsFile[] = "RkCoLog.ini";

}  // namespace

CSockrelayApp::CSockrelayApp() {
    // The shared state is built first, so that it outlives this object and
    // the timer that uses it.
    CClientThread::Slot(0);
    ConnectionPool();
    RelayLog();
    relay::TransferCancelEvent();
    sockrelay::Options();
    sockrelay::ClearLoginState();
    LocalSvrConfig();
    // The timer's own constructor has already tried to start the thread, so a failure shows here.
    if (!m_timer.IsStarted() && sockrelay::Options().dispMsg.load()) {
        platform::messageBoxGbk("Create thread fail!", "TimerThread");
    }
}

CSockrelayApp::~CSockrelayApp() { ExitInstance(); }

void CSockrelayApp::InitInstance() {
    if (m_started) return;
    m_started = true;
    // Only the low 32 bits of the object's address are kept: 0x7F12345678A0 gives 0x345678A0.
    m_moduleId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    m_moduleFolder = platform::moduleFolderOf(reinterpret_cast<const void*>(&HeartbeatCallback));
    RelayLog().SetModule(m_moduleId, m_moduleFolder);
    // The local server's settings take this library's folder as their root.
    CLocalSvrConfig& localConfig = LocalSvrConfig();
    localConfig.SetRootDir(platform::utf8ToGbk(m_moduleFolder.string()).c_str());
    localConfig.ReadServerInfo();
    std::error_code ec;
    // With the error code a failed lookup counts as no file; an exception here would leave a
    // static initialiser and end the process.
    if (std::filesystem::exists(m_moduleFolder / kLogSettingsFile, ec)) {
        RelayLog().Enable();
        LogLibraryCall(EventsinkClient::kInitLog, kLogSettingsFile, m_moduleId, 0);
        LogLibraryCall(EventsinkClient::kRegModuleName, "Sockrelay", m_moduleId, 0);
    }
    // Started last: the first tick is due at once and may run before this returns, and it reads
    // the module folder set above.
    m_timer.Start(kHeartbeatPeriodMs, HeartbeatCallback);
}

void CSockrelayApp::ExitInstance() {
    // An explicit call may come before the destructor, which calls this again.
    if (m_ended) return;
    m_ended = true;
    // A tick may wait on a socket for seconds: the cancel event ends those
    // waits, so the timer thread ends promptly and is joined.
    relay::TransferCancelEvent().Set();
    // Stopped before the transport is finished, so that no heartbeat runs while the transport is
    // being taken down.
    m_timer.Stop();
    NET_NetworkTransFini();
    sockrelay::ClearLoginState();
    if (RelayLog().IsEnabled()) LogLibraryCall(EventsinkClient::kFiniLog, nullptr, m_moduleId, 0);
}

std::filesystem::path CSockrelayApp::GetSettingsFile() const {
    std::lock_guard<std::mutex> guard(m_settingsLock);
    return (m_settingsFolder.empty() ? m_moduleFolder : m_settingsFolder) / kSettingsFile;
}

void CSockrelayApp::SetSettingsFolder(const std::filesystem::path& folder) {
    std::lock_guard<std::mutex> guard(m_settingsLock);
    m_settingsFolder = folder;
}

std::string CSockrelayApp::ReadWorkingMode() const {
    // A missing entry reads as "NET", so the TCP transport is the fallback.
    std::string mode = platform::iniGetString("Basic", "WorkingMode", "NET", GetSettingsFile());
    if (mode.size() > 1023) mode.resize(1023);
    return mode;
}

bool CSockrelayApp::IsNetMode() const { return strcasecmp(ReadWorkingMode().c_str(), "NET") == 0; }

namespace {

CSockrelayApp theApp;

// The library's start, run when it is loaded.
struct LibraryStart {
    // Static objects of one file are constructed in the order of their declaration, so theApp is
    // complete here.
    LibraryStart() { theApp.InitInstance(); }
} libraryStart;

}  // namespace

CSockrelayApp& GetSockrelayApp() { return theApp; }

int NetworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply) {
    // The mode belongs to the single call: if the file changes between a login and the next
    // message, the two go to different transports.
    if (theApp.IsNetMode()) return NET_NetworkTransMsg(server, port, request, reply);
    return LOCAL_NetworkTransMsg(server, port, request, reply);
}

int NetworkLogin(int subsystemId, const char* subsystemName, const CTeamadminInfo& user, const std::string& server,
                 uint32_t port, CMsgContent& reply) {
    if (theApp.IsNetMode()) return NET_NetworkLogin(subsystemId, subsystemName, user, server, port, reply);
    return LOCAL_NetworkLogin(subsystemId, subsystemName, user, server, port, reply);
}

int NetworkTransInit() { return theApp.IsNetMode() ? NET_NetworkTransInit() : LOCAL_NetworkTransInit(); }

int NetworkTransFini() { return 0; }

int NetworkHearBeat() { return theApp.IsNetMode() ? NET_NetworkHeartBeat() : 0; }

int NetworkIsBadState(int check) { return NET_GetNetworkBadState(check); }

void NetworkBadState(int state) { NET_SetNetworkBadState(state); }

namespace {
std::atomic<int> g_subsystemId{0};
}

int SetSubSystemID(int id) {
    g_subsystemId = id;
    return 0;
}

int SetSubSystemInfo(int id, const char* name) {
    // The id is kept in two places. SetSubSystemID alone does not reach the one stored for the
    // automatic login.
    SetSubSystemID(id);
    sockrelay::SetStoredSubsystem(id, name);
    return 0;
}

int SetUserInfo(const CTeamadminInfo& user) {
    sockrelay::SetStoredUser(user);
    return 0;
}

int SetServerInfo(const std::string& server, uint32_t port) {
    sockrelay::SetStoredServer(server, port);
    return 0;
}
