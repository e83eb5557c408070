/*
 * Keeps the server address, the last known server type and two switches in one shared record, and
 * builds requests on exchanges local to each call. A request method sets a message id, writes its
 * arguments, sends over TCP and reads the reply fields in the order they arrive. SetConinfo has to
 * come first, because requests go to the stored address, apart from the probe of CheckServerLink.
 * Logging and the cache state methods first look up the server type, which may itself cost a
 * probe. The shared record is changed without a lock.
 */
#include "net/call/BqsServer.h"

#include "collab/common/MsgByteOrder.h"
#include "net/call/LocalData.h"
#include "net/call/NetCallMessage.h"
#include "net/call/NetCallTransport.h"
#include "net/call/SqlCache.h"
#include "net/http/Webrelay.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/DecimalText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using namespace linkrelay;

namespace {

// The three cached members belong together: cachedType counts only for the exact cachedServer and
// cachedPort beside it, and an empty cachedType means nothing is cached yet.
struct ServerState {
    std::string server;
    uint32_t port = 0;
    std::string cachedType;
    std::string cachedServer;
    uint32_t cachedPort = 0;
    int useLocalDB = 0;
    int careOpenDBConn = 1;
};

// Built on first use, so callers do not depend on the initialization order of other static
// objects.
ServerState& State() {
    static ServerState state;
    return state;
}

}  // namespace

void CBqsServer::InitNet() {
    HttpworkTransInit();
    NetworkTransInit();
}

void CBqsServer::FinitNet() {
    HttpworkTransFini();
    NetworkTransFini();
}

// The cached type needs no clearing here: GetServerType compares name and port, so a new address
// misses the cache by itself. A null server is stored as an empty name.
int CBqsServer::SetConinfo(const char* server, int32_t port) {
    State().server = server ? server : "";
    State().port = static_cast<uint32_t>(port);
    return 1;
}

const std::string& CBqsServer::GetServerName() { return State().server; }

uint32_t CBqsServer::GetServerPort() { return State().port; }

// Tries the cache, then the settings file, then a probe. A configured type applies whatever
// address is passed, and a "WEB_IIS" that comes from a failed probe is cached like any other
// answer, so the same address is not probed again until another address replaces the entry or
// ResetState runs.
int CBqsServer::GetServerType(std::string& type, const std::string& server, uint32_t port) {
    ServerState& state = State();
    if (!state.cachedType.empty() && state.cachedServer == server && state.cachedPort == port) {
        type = state.cachedType;
        return 1;
    }
    // A settings read that throws counts as an absent key and leads on to the probe.
    try {
        type = platform::iniGetString("Basic", "ServerType", "", SettingsFile());
    } catch (...) {
        type.clear();
    }
    if (type.size() > 100) type = platform::cutGbk(type, 100);
    if (type.empty()) type = CheckServerLink(server, port) == 1 ? "TCP_IP" : "WEB_IIS";
    state.cachedType = type;
    state.cachedServer = server;
    state.cachedPort = port;
    return 1;
}

std::string CBqsServer::GetStoredServerType() {
    std::string type;
    GetServerType(type, State().server, State().port);
    return type;
}

// Unlike the server type, the name is read from the settings on each call, so an edit takes effect
// without a restart. Names over 100 bytes are cut.
std::string CBqsServer::GetFtpUserName() {
    std::string user;
    try {
        user = platform::iniGetString("Basic", "FtpUser", "", SettingsFile());
    } catch (...) {
        user.clear();
    }
    if (user.size() > 100) user = platform::cutGbk(user, 100);
    return user.empty() ? "bprguollr7" : user;
}

// Only -1 from the transport ends the probe early; after other results the reply text decides. The
// option calls around the send use exchanges of their own, so they leave this request and reply
// alone.
int CBqsServer::CheckServerLink(const std::string& server, uint32_t port) {
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(3);
    std::string saved;
    const bool haveSaved = GetNetClientPara("dispmsg", saved) == 1;
    SetNetClientPara("dispmsg", "0");
    const int res = SendTcp(server, port, x.request, x.reply);
    // Restored before the result is examined, so that each return below leaves the option set
    // back. When the old value could not be read or was empty, "1" is used.
    SetNetClientPara("dispmsg", haveSaved && !saved.empty() ? saved : "1");
    if (res == -1) return 0;
    std::string status;
    if (x.reply.ReadStringTo(status) != 0) return 0;
    return status == "SUCCESS" ? 1 : 0;
}

// `value` is assigned only after the send, the number 1 and the text have all succeeded, so on
// failure the caller's text is unchanged.
int CBqsServer::GetNetClientPara(const std::string& name, std::string& value) {
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(static_cast<uint32_t>(-1));
    x.request.WriteString(name.c_str());
    if (SendTcp(State().server, State().port, x.request, x.reply) != 0) return 0;
    if (ReadNumberField(x.reply) != 1) return 0;
    std::string read;
    if (x.reply.ReadStringTo(read) != 0) return 0;
    value = read;
    return 1;
}

int CBqsServer::SetNetClientPara(const std::string& name, const std::string& value) {
    NetCallExchange x(kSmallBuffer, kSmallBuffer);
    x.request.SetMsgId(static_cast<uint32_t>(-2));
    int err = 0;
    x.request.WriteString(name.c_str(), &err);
    x.request.WriteString(value.c_str(), &err);
    if (SendTcp(State().server, State().port, x.request, x.reply) != 0) return 0;
    return ReadNumberField(x.reply) == 1 ? 1 : 0;
}

int CBqsServer::CheckSvrTei(int) {
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(1);
    WriteInt32(x.request, 9);
    if (SendTcp(State().server, State().port, x.request, x.reply) == -1) return 1;
    int32_t answer = 0;
    // Only a readable, non-zero number gives 0; an unreadable reply counts the same as an
    // unreachable server.
    if (ReadInt32(x.reply, answer) == 0 && answer != 0) return 0;
    return 1;
}

int CBqsServer::SendSvrLogInfo(int kind, const std::string& text) {
    if (IsWebType(GetStoredServerType())) return 0;
    constexpr std::size_t kLimit = 10239;
    // A cut happens from 10239 bytes upwards; a shorter text is sent as it is.
    std::string sent = text.size() >= kLimit ? platform::cutGbk(text, kLimit) : text;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(4);
    int err = 0;
    WriteInt32(x.request, kind, &err);
    x.request.WriteString(sent.c_str(), &err);
    if (SendTcp(State().server, State().port, x.request, x.reply) == -1) return 0;
    std::string status;
    if (x.reply.ReadStringTo(status) != 0) return 0;
    return status == "SUCCESS" ? 1 : 0;
}

std::string CBqsServer::GetDBConnString(const std::string& dbName) {
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(710);
    x.request.WriteString(dbName.c_str());
    if (SendTcp(State().server, State().port, x.request, x.reply) == -1) return {};
    if (ReadNumberField(x.reply) != 1) return {};
    return x.reply.ReadString();
}

// On failure the server-given members keep their earlier values, so a caller must check the result
// before using them.
int CBqsServer::GetRkNetExeInfo(CRkNetExeInfo* info) {
    if (info == nullptr) return 0;
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6008);
    const int res = SendTcp(State().server, State().port, x.request, x.reply);
    info->m_strServer = State().server;
    info->m_nPort = static_cast<int32_t>(State().port);
    if (res == -1) return 0;
    if (ReadNumberField(x.reply) != 1) return 0;
    // Each read moves on through the reply, so these lines must stay in the order the server sends
    // the fields. The numbers travel as decimal text.
    info->m_strText1 = x.reply.ReadString();
    info->m_nNumber1 = platform::readDecimalInt(x.reply.ReadString());
    info->m_strText2 = x.reply.ReadString();
    info->m_nNumber2 = platform::readDecimalInt(x.reply.ReadString());
    info->m_nNumber3 = platform::readDecimalInt(x.reply.ReadString());
    info->m_strText3 = x.reply.ReadString();
    info->m_strText4 = x.reply.ReadString();
    return 1;
}

CJoinbaseSvrSubStoreInfo* CBqsServer::GetSubStoreInfo(int& count, const std::string& name) {
    NetCallExchange x(kServerRequestBuffer, kServerReplyBuffer);
    x.request.SetMsgId(6009);
    x.request.WriteString(name.c_str());
    if (SendTcp(State().server, State().port, x.request, x.reply) == -1) return nullptr;
    const int32_t n = ReadNumberField(x.reply);
    // The entries must all be in the reply: nothing is allocated otherwise.
    std::unique_ptr<CJoinbaseSvrSubStoreInfo[]> entries = ReadRecordArray<CJoinbaseSvrSubStoreInfo>(x.reply, n);
    if (!entries) return nullptr;
    count = n;
    // Ownership passes to the caller here; until this point the smart pointer frees the array.
    return entries.release();
}

// For example "a", 5 and "b" give "a_5:b".
std::string CBqsServer::RkURL(const std::string& a, int n, const std::string& b) {
    return a + "_" + std::to_string(n) + ":" + b;
}

int CBqsServer::OpenLocalDB(const std::string& dbName, const std::string& connString) {
    return LocalData().OpenLocalDB(dbName, connString);
}

int CBqsServer::CloseLocalDB(const std::string& dbName) { return LocalData().CloseLocalDB(dbName); }

// The switch is stored as given, not reduced to 0 or 1, and IsUseLocalDB returns that same number.
int CBqsServer::UseLocalDB(int on) {
    State().useLocalDB = on;
    return 1;
}

int CBqsServer::CareOpenDBConn(int on) {
    State().careOpenDBConn = on;
    return 1;
}

int CBqsServer::IsUseLocalDB() { return State().useLocalDB; }

int CBqsServer::IsCareOpenDBConn() { return State().careOpenDBConn; }

// State 1 leaves the transport's bad-network mark alone. The mark is optional: with no hook set,
// or one that throws, the cache state is still stored and the answer is still 1.
int CBqsServer::SetCacheState(int state) {
    if (IsWebType(GetStoredServerType())) return 0;
    if (state < 0 || state > 2) return 0;
    CSqlCache::Instance().SetState(state);
    try {
        if (state == 2 && Transports().setBadState) Transports().setBadState(1);
        if (state == 0 && Transports().setBadState) Transports().setBadState(0);
    } catch (...) {
    }
    return 1;
}

namespace {

// A transport without this hook, or one that throws, counts as a good network.
int AskBadState(int recheck) {
    try {
        return Transports().isBadState ? Transports().isBadState(recheck) : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace

// State 1 returns before the network is asked. Otherwise state 2 with a network answer of 0
// becomes 0, and state 0 with an answer of 1 becomes 2. The network is asked once for each step,
// so the second answer can undo the first change.
int CBqsServer::GetCacheState(int recheck) {
    if (IsWebType(GetStoredServerType())) return 0;
    CSqlCache& cache = CSqlCache::Instance();
    if (cache.GetState() == 1) return 1;
    if (AskBadState(recheck) == 0 && cache.GetState() == 2) cache.SetState(0);
    if (AskBadState(recheck) == 1 && cache.GetState() == 0) cache.SetState(2);
    return cache.GetState();
}

int CBqsServer::SetCachePath(const char* path) { return CSqlCache::Instance().SetFolder(path ? path : ""); }

int CBqsServer::ClearCurCache() { return CSqlCache::Instance().Clear(); }

int CBqsServer::GetIsNetworkBad(int recheck) { return AskBadState(recheck); }

int CBqsServer::GetWebLoginToken(char* buffer) {
    if (buffer == nullptr) return -1;
    return HttpworkLoginToken(buffer);
}

// Sets the cache state directly, not through SetCacheState, so no server type lookup runs and the
// transport's network mark stays as it was.
void CBqsServer::ResetState() {
    State() = ServerState();
    CSqlCache::Instance().SetState(0);
}

// The line order is the file format that LoadData relies on, with server and port after the second
// text. An empty text still takes a line, and no text may contain a line break, or the later
// members would shift.
int CRkNetExeInfo::SaveData(const char* path) const {
    if (path == nullptr) return 0;
    std::FILE* file = std::fopen(platform::pathFromGbk(path).c_str(), "w");
    if (file == nullptr) return 0;
    std::fprintf(file, "%s\n%d\n%s\n%s\n%d\n%d\n%d\n%s\n%s\n", m_strText1.c_str(), m_nNumber1, m_strText2.c_str(),
                 m_strServer.c_str(), m_nPort, m_nNumber2, m_nNumber3, m_strText3.c_str(), m_strText4.c_str());
    std::fclose(file);
    return 1;
}

int CRkNetExeInfo::LoadData(const char* path) {
    if (path == nullptr) return 0;
    std::FILE* file = std::fopen(platform::pathFromGbk(path).c_str(), "r");
    if (file == nullptr) return 0;
    // Gives an empty text at the end of the file, so a short file leaves the remaining texts
    // empty. Both line end characters are stripped, so files with either line ending read alike.
    auto line = [file]() {
        char buffer[300] = {};
        if (std::fgets(buffer, sizeof buffer, file) == nullptr) return std::string();
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    };
    m_strText1 = line();
    m_nNumber1 = platform::readDecimalInt(line());
    m_strText2 = line();
    m_strServer = line();
    m_nPort = platform::readDecimalInt(line());
    m_nNumber2 = platform::readDecimalInt(line());
    m_nNumber3 = platform::readDecimalInt(line());
    m_strText3 = line();
    m_strText4 = line();
    std::fclose(file);
    return 1;
}
