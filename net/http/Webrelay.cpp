/*
 * Carries logins, database operations and user-type queries to the web service and turns the
 * answers into fields of the reply message. The static theApp holds what lasts between calls: the
 * session record, the logged-in flag and the once-only start flag. An accepted login stores its
 * token in the session, and later messages read it from there. NET_HttpworkTransInit has to run
 * before the first exchange, because it starts curl and adds the slots that logins and messages
 * lease. A transport failure returns before anything is written to the reply.
 */
#include "net/http/Webrelay.h"

#include "collab/common/MsgByteOrder.h"
#include "net/http/CHttpThread.h"
#include "net/http/WebrelayApp.h"
#include "net/tcp/EventsinkClient.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

constexpr char kLogSettingsFile[] = "RkCoLog.ini";
constexpr char kMessageCaption[] = "Webrelay";
constexpr char kLoginPath[] = "Account/Login";
constexpr char kDbPath[] = "RkDbOp/FillStream";
constexpr char kUserTypePath[] = "Account/GetUserType";
constexpr int kUserTypeMsgId = 1025;
constexpr int kNoOpMsgId = 1040;
constexpr int kNoResultFileMsgId = 300;

// Lends InitInstance an address inside this library, from which the library's own folder is found.
int ModuleAnchor() { return 0; }

}  // namespace

CWebrelayApp::CWebrelayApp() {
    // The shared state is built first, so that it outlives this object.
    CHttpThread::UrlRes();
    RelayLog();
}

CWebrelayApp::~CWebrelayApp() { ExitInstance(); }

void CWebrelayApp::InitInstance() {
    if (m_started) return;
    m_started = true;
    // The id is the low 32 bits of this object's address, so it can differ from one run to the
    // next.
    m_moduleId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    m_moduleFolder = platform::moduleFolderOf(reinterpret_cast<const void*>(&ModuleAnchor));
    RelayLog().SetModule(m_moduleId, m_moduleFolder);
    std::error_code ec;
    // With the error code, a folder that cannot be examined counts as one without the settings
    // file instead of throwing while the library loads.
    if (std::filesystem::exists(m_moduleFolder / kLogSettingsFile, ec)) {
        m_logEnabled = true;
        RelayLog().Enable();
        LogLibraryCall(EventsinkClient::kInitLog, kLogSettingsFile, m_moduleId, 0);
    }
}

void CWebrelayApp::ExitInstance() {
    if (m_ended) return;
    m_ended = true;
    // The log client is finished only if InitInstance started it.
    if (m_logEnabled) LogLibraryCall(EventsinkClient::kFiniLog, nullptr, m_moduleId, 0);
}

namespace {

// Must stay defined before libraryStart: statics of one source file are built in the order of
// their definitions, and LibraryStart already calls InitInstance on this object.
CWebrelayApp theApp;

// The library's start, run when it is loaded.
struct LibraryStart {
    LibraryStart() { theApp.InitInstance(); }
} libraryStart;

std::string BaseUrl(const std::string& server, uint32_t port) {
    return "http://" + server + ":" + std::to_string(port) + "/api/";
}

// The first `count` text fields of a request, read from a copy of its body so
// that the caller's message is left as it is. Missing fields read as empty.
std::vector<std::string> RequestTexts(const CMsgContent& request, std::size_t count) {
    std::vector<unsigned char> body;
    if (request.IsOverflowed()) {
        const CRkMemFile& file = request.GetOverflowFile();
        // The fields start behind the reserved bytes of the overflow file; a file no longer than
        // the reserve leaves the body empty.
        if (file.GetLength() > CMsgContentBase::kOverflowReserve && file.GetBufferData()) {
            body.assign(file.GetBufferData() + CMsgContentBase::kOverflowReserve,
                        file.GetBufferData() + file.GetLength());
        }
    } else {
        const CFIFOClass& fifo = request.GetFifo();
        // Only the unread part is copied, from the read position up to the write position.
        if (fifo.GetData() && !fifo.IsInvalid() && fifo.GetWritePosition() > fifo.GetReadPosition()) {
            body.assign(fifo.GetData() + fifo.GetReadPosition(), fifo.GetData() + fifo.GetWritePosition());
        }
    }
    CFIFOClass reader;
    // The extra zero gives even an empty body a buffer to attach. The write position leaves it out
    // of the data: a body of 12 bytes makes an image of 13 with write position 12.
    body.push_back(0);
    reader.AttachImage(body.data(), static_cast<uint32_t>(body.size()));
    reader.SetWritePosition(static_cast<uint32_t>(body.size() - 1));
    std::vector<std::string> texts;
    int error = 0;
    // Adds exactly `count` entries even when the request holds fewer fields, so DatabaseOperation
    // can use texts[1] without a size check.
    for (std::size_t i = 0; i < count; ++i) texts.push_back(reader.ReadString(&error));
    return texts;
}

// Answers the exchange's result; `accepted` tells whether the server took the
// login (only then does the session hold a token).
int Login(int subSystemId, const char* subSystemName, const CTeamadminInfo& user, const std::string& server,
          uint32_t port, CMsgContent& reply, bool& accepted) {
    accepted = false;
    CHttpThread::CleanUpFreeSlots();
    S_SessionRecord& session = theApp.Session();
    // The user fields are emptied before the exchange, so a login that fails or is refused leaves
    // no user name or server behind.
    session.ClearUser();
    if (!subSystemName || !*subSystemName) {
        // A login without a subsystem is the caller's log-out: the session's
        // token must not outlive it.
        session.ClearToken();
        return -1;
    }
    CUrlSlotLease lease;
    if (lease.Slot() < 0) return -1;

    HttpLoginRequest request;
    request.subSystemId = subSystemId;
    request.subSystemName = subSystemName;
    request.loginName = GetInfoText(user.LoginName);
    request.password = GetInfoText(user.UserPwd);
    request.userId = GetInfoText(user.UserID);
    HttpLoginAnswer answer;
    const int res = CHttpThread::LoginworkPost(BaseUrl(server, port), kLoginPath, request, answer, lease.Slot());
    if (res != 0) return res;
    if (answer.status != "SUCCESS") {
        // A refused login must not leave the previous user's token in force.
        session.ClearToken();
        reply.WriteString(answer.status.c_str());
        // The exchange itself worked, so the result is 0; `accepted` stays false and keeps
        // NET_HttpworkLogin from setting the flag.
        return 0;
    }

    // The structure goes into the reply as raw bytes, so it is zeroed first. The user id and
    // password come from the server's answer, the login name from the request.
    CTeamadminInfo info{};
    SetInfoText(info.UserID, answer.userId);
    SetInfoText(info.LoginName, request.loginName);
    SetInfoText(info.UserPwd, answer.password);
    reply.WriteString("SUCCESS");
    reply.WriteBytes(&info, sizeof info);

    session.Fill(request.loginName, "", server, port, 0);
    session.SetToken(answer.accessToken);
    accepted = true;
    return 0;
}

int DatabaseOperation(int msgId, const std::string& server, uint32_t port, const CMsgContent& request,
                      CMsgContent& reply, int compress, int slot) {
    const std::vector<std::string> texts = RequestTexts(request, 2);
    HttpDbRequest db;
    db.funcId = msgId;
    db.dbName = texts[0];
    db.sql = texts[1];
    db.token = theApp.Session().GetToken();
    db.compress = compress;
    const char* localFile = reply.GetLocalFile();
    const std::string resultFile = localFile ? std::string(localFile) : std::string();
    // Message 300 alone may run without a result file; for the others a missing name ends the call
    // before anything is sent.
    if (resultFile.empty() && msgId != kNoResultFileMsgId) return -1;

    HttpDbAnswer answer;
    const int res = CHttpThread::DbworkPost(BaseUrl(server, port), kDbPath, resultFile, db, answer, slot);
    if (res != 0) return res;
    reply.WriteString(answer.status.c_str());
    unsigned char result[4];
    // The result travels as four bytes, lowest first: 17 becomes 11 00 00 00 in hexadecimal.
    collab::StoreLe32(result, static_cast<uint32_t>(answer.result));
    reply.WriteBytes(result, sizeof result);
    // The third field follows only these two statuses, compared exactly; after any other status
    // the reply ends with the result.
    if (answer.status == "SUCCESS" || answer.status == "SUCCESS_COMPRESS") reply.WriteString("FILE");
    return 0;
}

}  // namespace

CWebrelayApp& GetWebrelayApp() { return theApp; }

int NET_HttpworkTransInit() {
    // The atomic exchange lets a single caller through even when several threads start at once.
    // Later calls return 0 without starting anything, also after NET_HttpworkTransFini.
    if (!theApp.InitOnce().exchange(false)) return 0;
    if (CHttpThread::InitCurl() != 0) {
        std::fputs(" init libcurl failed.\n", stderr);
        LogPrint(1, "  ####  CHttpThread::InitCurl failed .");
        platform::messageBoxGbk("Error in Webrelay.dll 's INIT", kMessageCaption, platform::MB_OK);
        return -1;
    }
    CHttpThread::AddSlots();
    return 0;
}

int NET_HttpworkTransFini() {
    CHttpThread::FiniCurl();
    LogPrint(1, "  ####  CHttpThread::FiniCurl ok.");
    return 0;
}

int NET_HttpworkLogin(int subSystemId, const char* subSystemName, const CTeamadminInfo& user,
                      const std::string& server, uint32_t port, CMsgContent& reply) {
    // Reset before the exchange, so HttpworkLoginToken refuses while a login is running and after
    // one that was not accepted.
    theApp.LoggedIn().store(0);
    bool accepted = false;
    const int res = Login(subSystemId, subSystemName, user, server, port, reply, accepted);
    // Set only after Login has stored the token, so the flag does not announce a token that is not
    // there yet.
    if (res == 0 && accepted) theApp.LoggedIn().store(1);
    return res;
}

int NET_HttpworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply,
                         int compress) {
    const int msgId = request.GetMsgId();
    LogPrint(3, "\n ");
    LogPrint(3, "_____________________________Begin Call Func ID=%d", msgId);
    // Comes first, so a damaged record stops every message, even the no-op 1040, before its token
    // can be used.
    if (!theApp.Session().Check()) {
        platform::messageBoxGbk("对不起，程序出现错误！ 建议重新启动该程序。", kMessageCaption, platform::MB_OK);
        return -1;
    }
    if (msgId == kNoOpMsgId) return 0;

    // Leased after the no-op has returned, so message 1040 succeeds even when no slot is free.
    CUrlSlotLease lease;
    if (lease.Slot() < 0) return -1;
    if (msgId != kUserTypeMsgId) return DatabaseOperation(msgId, server, port, request, reply, compress, lease.Slot());

    int userType = 0;
    const int res = CHttpThread::UserTypeGet(BaseUrl(server, port), kUserTypePath, theApp.Session().GetToken(),
                                             userType, lease.Slot());
    // The number is written as text: user type 3 reaches the caller as the string "3".
    if (res == 0) reply.WriteString(std::to_string(userType).c_str());
    return res;
}

int HttpworkTransMsg(const std::string& server, uint32_t port, const CMsgContent& request, CMsgContent& reply,
                     int compress) {
    return NET_HttpworkTransMsg(server, port, request, reply, compress);
}

int HttpworkLogin(int subSystemId, const char* subSystemName, const CTeamadminInfo& user, const std::string& server,
                  uint32_t port, CMsgContent& reply) {
    return NET_HttpworkLogin(subSystemId, subSystemName, user, server, port, reply);
}

int HttpworkTransInit() { return NET_HttpworkTransInit(); }

// Leaves curl running; the shutdown is in NET_HttpworkTransFini.
int HttpworkTransFini() { return 0; }

int HttpworkLoginToken(char* buffer) {
    // The flag speaks for the latest login, so an earlier success no longer counts once a later
    // login has been refused.
    if (theApp.LoggedIn().load() == 0 || !buffer) return -1;
    theApp.Session().CopyToken(buffer);
    return 0;
}

int Http_GetNetworkBadState(int) { return 0; }

void Http_SetNetworkBadState(int) {}
