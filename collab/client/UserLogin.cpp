#include "collab/client/UserLogin.h"

#include "collab/client/CServerListFile.h"
#include "collab/client/OtherSystemLogin.h"
#include "collab/client/PasswordVerifier.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/SqlText.h"
#include "collab/client/userservice/UserServiceRecords.h"
#include "collab/common/CAutoBuf.h"
#include "collab/common/CMD5.h"
#include "collab/common/CMsgContent.h"
#include "collab/common/MacAddressText.h"
#include "collab/common/strings/GbkText.h"
#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"
#include "net/call/BqsServer.h"
#include "net/http/Webrelay.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/TextCodec.h"

#include <cstddef>
#include <cstring>
#include <optional>

namespace teamlogin {

namespace {

using userservice::CurrentLoginState;
using userservice::SetSecret;
using userservice::WipeBytes;
using userservice::WipeSecret;

constexpr uint32_t kLoginReplyBytes = 1024000;
constexpr char kSuccess[] = "SUCCESS";
constexpr char kDomainRefused[] = "域登陆失败";
constexpr char kServerFault[] = "服务端异常";
constexpr char kNoSuchUser[] = "找不到此用户，或登录密码错误";
constexpr char kNoSuchUserOffline[] = "找不到此用户，或登录密码错误,离线登陆失败";
constexpr char kOtherClientMissing[] = "集成系统客户端未安装!";
constexpr char kOtherSystemRefused[] = "集成系统登录失败!";
constexpr std::size_t kAccountChars = 50;

struct ReplyCode {
    const char* code;
    const char* error;  // null: the last error stays as it is
    int result;
};

constexpr ReplyCode kReplyCodes[] = {
    {"LOGEXIS", "该用户已在其他电脑登录", -4},
    {"SYSEXIS", "该子系统内已有同一用户在其他电脑登录", -5},
    {"NODBUSER", kDomainRefused, -6},
    {"NOFUNC", "服务端“用户管理扩展动态库”配置错误", 0},
    {"DBERROR", "服务端数据库连接出错", 0},
    {"NOUSER", kNoSuchUser, 0},
    {"HALTED", "此用户帐号已被暂停", 0},
    {"MACERROR", "此用户帐号已被客户端绑定，不容许在此台机器上登录", 0},
    {"ERROR", kServerFault, 0},
};

// The result of a reply code other than "SUCCESS", with its last error.
int RefusalResult(const std::string& code) {
    for (const ReplyCode& entry : kReplyCodes) {
        if (code != entry.code) continue;
        if (entry.error) CurrentLoginState().lastError = entry.error;
        return entry.result;
    }
    return 0;
}

// What one login exchange gave.
struct LoginAnswer {
    int transport = -1;  // the transport's result
    std::string code;    // the reply code
    std::optional<CTeamadminInfo> record;  // the server's record after "SUCCESS"
};

// The transport of the state's server, chosen once per login by the
// server's type: HTTP for "WEB_IIS", else TCP.
class LoginTransport {
public:
    explicit LoginTransport(const LoginState& state) : m_server(state.serverName), m_port(state.serverPort) {
        std::string type;
        CBqsServer::GetServerType(type, m_server, m_port);
        m_web = platform::equalsNoCaseGbk(type, "WEB_IIS");
    }

    // Sends the login; a missing subsystem name makes the transport forget
    // its stored login instead.
    LoginAnswer Send(int32_t subsystemId, const char* subsystemName, const CTeamadminInfo& user) const {
        LoginAnswer answer;
        CAutoBuf block(kLoginReplyBytes);
        CMsgContent reply(block);
        const char* name = subsystemName ? subsystemName : "";
        answer.transport = m_web ? HttpworkLogin(subsystemId, name, user, m_server, m_port, reply)
                                 : NetworkLogin(subsystemId, name, user, m_server, m_port, reply);
        if (answer.transport != 0) return answer;
        answer.code = reply.ReadString();
        CTeamadminInfo record{};
        if (answer.code == kSuccess && reply.ReadBytes(&record, sizeof record) == 0) answer.record = record;
        return answer;
    }

private:
    std::string m_server;
    uint32_t m_port = 0;
    bool m_web = false;
};

// The login marker (or the id) of a request record. "LABLOGBYOTHERSYS" is
// longer than the user-id field: a caller writes it on into the user code.
std::string LoginMarkerOf(const CTeamadminInfo& user) {
    const char* bytes = reinterpret_cast<const char*>(&user);
    return std::string(bytes, strnlen(bytes, offsetof(CTeamadminInfo, UserName)));
}

// The download and update programs, which never ask the other system.
bool IsDownloadOrUpdateProgram(const std::filesystem::path& program) {
    std::string name = program.filename().string();
    if (name.size() > 4 && platform::equalsNoCaseGbk(name.substr(name.size() - 4), ".exe")) name.resize(name.size() - 4);
    for (const char* updater : {"Fetchkit", "RkCoUpdate", "RkCoUpdate2", "RkCoDown"}) {
        if (platform::equalsNoCaseGbk(name, updater)) return true;
    }
    return false;
}

// The user's name in the other system, from the user table; empty when the
// query fails or finds nothing.
std::string OtherSystemName(const std::string& userId) {
    const LoginState& state = CurrentLoginState();
    CBqsServer::SetConinfo(state.serverName.c_str(), static_cast<int32_t>(state.serverPort));
    const std::string sql = "SELECT SU_OthersLoginName FROM RkCoMisUser.dbo.p_CoUser WHERE SU_UserID = " +
                            userservice::SqlQuote(userId);
    CBqsDbRes res;
    if (CBqsDatabase::SelectSQL(&sql, &res, "PLATDB", 0) != 0 || res.GetRecordCount() < 1 || res.MoveFirst() != 1)
        return {};
    return gbktext::trim(res["SU_OthersLoginName"]);
}

// For the other system's type 2: the user's name there, found through a
// domain login that the transport forgets again. Ends the login (a result)
// when the server refuses that login.
std::optional<int> FindOtherSystemName(const LoginTransport& transport, const CTeamadminInfo& caller,
                                       int32_t subsystemId, const char* subsystemName, std::string& otherName,
                                       bool& exempt) {
    CTeamadminInfo second = caller;
    SetInfoText(second.UserID, kDomainMarker);
    const LoginAnswer answer = transport.Send(subsystemId, subsystemName, second);
    WipeBytes(&second, sizeof second);
    if (answer.transport != 0) return std::nullopt;
    if (answer.code != kSuccess) return RefusalResult(answer.code);
    if (answer.record) {
        otherName = OtherSystemName(GetInfoText(answer.record->UserID));
        exempt = otherName.empty() && platform::equalsNoCaseGbk(GetInfoText(answer.record->LoginName), "admin");
    }
    transport.Send(subsystemId, nullptr, answer.record.value_or(CTeamadminInfo{}));
    return std::nullopt;
}

// Asks the other system's library, when it lies in the library folder,
// whether it vouches for the user: vouched for, the copy becomes a domain
// login (with a configured domain). Ends the login (a result) when the other
// system refuses.
std::optional<int> AskOtherSystem(const LoginTransport& transport, CTeamadminInfo& copy, const CTeamadminInfo& caller,
                                  int32_t subsystemId, const char* subsystemName, std::string_view typedPassword) {
    LoginState& state = CurrentLoginState();
    const std::optional<CrossgateEntries> entries = LoadCrossgate(state.moduleFolder);
    if (!entries) return std::nullopt;
    const int type = entries->getType ? entries->getType() : -1;
    std::string otherName;
    bool exempt = false;
    if (type == 2 && state.domainAvailable) {
        if (std::optional<int> ended =
                FindOtherSystemName(transport, caller, subsystemId, subsystemName, otherName, exempt))
            return ended;
    }
    if ((type == 2 && exempt) || !entries->crossgate) return std::nullopt;
    std::string password(typedPassword);
    const int vouched = entries->crossgate(GetInfoText(copy.LoginName).c_str(), password.c_str(), otherName.c_str());
    WipeSecret(password);
    if (vouched == 1) {
        if (state.domainAvailable) SetInfoText(copy.UserID, kDomainMarker);
        return std::nullopt;
    }
    if (vouched == -2) return std::nullopt;
    state.lastError = vouched == -1 ? kOtherClientMissing : kOtherSystemRefused;
    return 0;
}

// The login of the prepared copy, from the markers on.
int LoginCopy(CTeamadminInfo& user, CTeamadminInfo& copy, int32_t subsystemId, const char* subsystemName,
              std::string_view typedPassword) {
    LoginState& state = CurrentLoginState();
    bool askOtherSystem = true;
    const std::string marker = LoginMarkerOf(copy);
    if (marker == kDomainMarker || marker == kOtherSystemMarker) {
        // Without a configured domain there is no directory to vouch for the
        // account: no marker is sent.
        if (!state.domainAvailable) {
            state.lastError = kDomainRefused;
            return 0;
        }
        state.domainLogin = 1;
        askOtherSystem = false;
        if (marker == kOtherSystemMarker) {
            SetInfoText(copy.UserCode, "");
            SetInfoText(copy.UserID, kDomainMarker);
        } else if (platform::equalsNoCaseGbk(GetInfoText(copy.UserPwd), GetMD5String(""))) {
            SetInfoText(copy.LoginName, platform::cutGbk(state.windowsAccount, kAccountChars));
        }
    }
    const LoginTransport transport(state);
    if (IsDownloadOrUpdateProgram(state.programPath)) {
        askOtherSystem = false;
        if (state.domainAvailable && CrossgateFileExists(state.programPath.parent_path()))
            SetInfoText(copy.UserID, kDomainMarker);
    }
    if (askOtherSystem) {
        if (std::optional<int> ended = AskOtherSystem(transport, copy, user, subsystemId, subsystemName, typedPassword))
            return *ended;
    }

    const LoginAnswer answer = transport.Send(subsystemId, subsystemName, copy);
    state.subsystemId = subsystemId;
    state.subsystemName = subsystemName ? subsystemName : "";
    if (answer.transport != 0) return -1;
    if (answer.code != kSuccess) return RefusalResult(answer.code);
    if (!answer.record) {
        // "SUCCESS" without the user's record: the server's answer is broken.
        state.lastError = kServerFault;
        return 0;
    }
    state.loginName = GetInfoText(user.LoginName);
    SetSecret(state.passwordField, GetInfoText(user.UserPwd));
    user = *answer.record;
    state.userId = GetInfoText(user.UserID);
    SetInfoText(user.UserPwd, state.passwordField);
    // The user-service requests run their SQL on the server just logged in to.
    CBqsServer::SetConinfo(state.serverName.c_str(), static_cast<int32_t>(state.serverPort));
    return 1;
}

}  // namespace

int LoginToServer(CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName,
                  std::string_view typedPassword) {
    LoginState& state = CurrentLoginState();
    state.lastError.clear();
    state.domainLogin = 0;
    CTeamadminInfo copy = user;
    const int result = LoginCopy(user, copy, subsystemId, subsystemName, typedPassword);
    WipeBytes(&copy, sizeof copy);
    return result;
}

int CheckOfflineAccount(const std::string& serverKey, uint32_t port, const std::string& loginName,
                        const std::string& passwordField, int32_t loginNo, std::string& address, std::string& userId,
                        std::string& userName) {
    const CServerListFile list(CServerListFile::DefaultFolder());
    std::string listedAddress;
    int32_t listedPort = 0;
    list.LoadServerAddress(serverKey, listedAddress, listedPort, loginNo);
    if (listedAddress.empty() || int64_t{listedPort} != int64_t{port}) return 0;
    std::string listedName;
    std::string listedId;
    std::string verifier;
    list.LoadUserLogin(loginName, serverKey, listedName, listedId, verifier, loginNo);
    if (listedName.empty() || !CheckPasswordVerifier(verifier, passwordField)) return 0;
    address = listedAddress;
    userId = listedId;
    userName = listedName;
    return 1;
}

int OfflineLogin(CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName) {
    LoginState& state = CurrentLoginState();
    const bool domainRecord = GetInfoText(user.UserID) == kDomainMarker;
    const std::string account =
        domainRecord ? platform::cutGbk(state.windowsAccount, kAccountChars) : GetInfoText(user.LoginName);
    std::string password = domainRecord ? std::string() : GetInfoText(user.UserPwd);
    std::string address;
    std::string userId;
    std::string userName;
    const int found =
        CheckOfflineAccount(state.serverName, state.serverPort, account, password, state.loginNo, address, userId, userName);
    if (found != 1) {
        WipeSecret(password);
        state.lastError = domainRecord ? kNoSuchUser : kNoSuchUserOffline;
        return 0;
    }
    SetSubSystemInfo(subsystemId, subsystemName ? subsystemName : "");
    SetUserInfo(user);
    SetServerInfo(address, state.serverPort);
    SetInfoText(user.UserID, userId);
    SetInfoText(user.UserName, userName);
    // The remembered account is now the logged-in user.
    state.userId = userId;
    state.loginName = account;
    SetSecret(state.passwordField, password);
    WipeSecret(password);
    return 1;
}

int UserLogIn(const char* loginName, const char* password, CTeamadminInfo& user, int32_t subsystemId,
              const char* subsystemName, int& offline) {
    LoginState& state = CurrentLoginState();
    std::string typed = password ? password : "";
    CopyTextToField(user.LoginName, loginName ? loginName : "", kAccountChars);
    // Only a ready digest passes as it is; a domain login sends the password as typed.
    const bool domainRecord = GetInfoText(user.UserID) == kDomainMarker;
    std::string field = domainRecord || IsMd5HexDigest(typed) ? typed : GetMD5String(typed.c_str());
    CopyTextToField(user.UserPwd, field, sizeof user.UserPwd - 1);
    CopyTextToField(user.MAC, GetMacAddressText(), sizeof user.MAC - 1);
    int result = 0;
    if (offline != 0) {
        result = OfflineLogin(user, subsystemId, subsystemName);
    } else {
        result = LoginToServer(user, subsystemId, subsystemName, typed);
        if (result == -1 && state.loginMode == 0) {
            result = OfflineLogin(user, subsystemId, subsystemName);
            offline = result == 1 ? 1 : 0;
        }
    }
    if (result == 1) SetSecret(state.typedPassword, typed);
    WipeSecret(typed);
    WipeSecret(field);
    return result;
}

int CurUserReLogIn(CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName) {
    const LoginState& state = CurrentLoginState();
    user = CTeamadminInfo{};
    SetInfoText(user.LoginName, state.loginName);
    SetInfoText(user.UserPwd, state.passwordField);
    SetInfoText(user.MAC, GetMacAddressText());
    if (state.domainLogin) SetInfoText(user.UserID, kDomainMarker);
    return LoginToServer(user, subsystemId, subsystemName, state.typedPassword);
}

int UserLogOut() {
    LoginState& state = CurrentLoginState();
    WipeSecret(state.typedPassword);
    state.lastError.clear();
    state.domainLogin = 0;
    state.subsystemId = 0;
    state.subsystemName.clear();
    // Both transports forget their login, whichever carried it.
    const CTeamadminInfo nobody{};
    CAutoBuf block(1024);
    CMsgContent reply(block);
    NetworkLogin(0, "", nobody, state.serverName, state.serverPort, reply);
    HttpworkLogin(0, "", nobody, state.serverName, state.serverPort, reply);
    return 1;
}

}  // namespace teamlogin
