/*
 * Gives the login library a plain C interface, with the work itself done by functions of the
 * teamlogin and userrequest namespaces. What stays here is the guarding of pointers, the turning
 * of null texts into empty ones and the copying of results into callers' buffers. The setters and
 * getters work directly on the one login state that the login functions also use. A server, login
 * number or mode therefore has to be set before the login it is meant for, while the user id and
 * typed password can be read only after a login has stored them.
 */
#include "collab/client/Teamlogin.h"

#include "collab/client/CheckVersion.h"
#include "collab/client/InteractiveLogin.h"
#include "collab/client/NewVersionCheck.h"
#include "collab/client/ParameterStore.h"
#include "collab/client/TeamloginApp.h"
#include "collab/client/UserLogin.h"
#include "collab/client/userservice/RequestComposites.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "collab/common/LoginParamRecord.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using userservice::CurrentLoginState;

constexpr char kNameCacheGroup[] = "_GetUserOrRolesName";
// Lengths without the terminating zero. A caller's name buffer needs 51 bytes, since the cache is
// allowed to write kNameChars + 1 of them.
constexpr std::size_t kIdChars = 14;
constexpr std::size_t kNameChars = 50;

// A std::string must not be built from a null pointer, so a null text becomes an empty one first.
std::string TextOf(const char* text) { return text ? text : ""; }

// Copies a text of the login state whole into a caller's buffer.
int CopyOut(char* buffer, const std::string& text) {
    if (!buffer) return 0;
    // The + 1 takes in the terminating zero: a text of 8 bytes fills 9, and an empty one still
    // writes 1.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

// Reads the login-parameter record of `loginNo` (a fresh one when there is
// none), changes it and writes it back.
void ChangeLoginRecord(int loginNo, const std::function<void(LoginParamRecord&)>& change) {
    LoginParamRecord record;
    // The login number reaches the record only through this call, while the load and the save get
    // nothing but the record. The fill therefore has to come before the load.
    FillRandomBytes(record, static_cast<uint32_t>(loginNo));
    // A failed load is not enough to start afresh: the record is filled again only if its payload
    // also consists of zero bytes alone.
    if (LoadLoginRecord(record) != 1 &&
        std::all_of(std::begin(record.payload), std::end(record.payload), [](unsigned char b) { return b == 0; })) {
        FillRandomBytes(record, static_cast<uint32_t>(loginNo));
    }
    change(record);
    SaveLoginRecord(record);
}

}  // namespace

extern "C" {

int _UserLogIn(const char* loginName, const char* password, CTeamadminInfo* user, int subsystemId,
               const char* subsystemName, int* offline) {
    if (!user || !offline) return 0;
    // The texts may be null here, because the login turns each of them into an empty text itself.
    return teamlogin::UserLogIn(loginName, password, *user, subsystemId, subsystemName, *offline);
}

int _InputAndLogIn(int loginNo, CTeamadminInfo* user, int subsystemId, const char* subsystemName) {
    if (!user) return 2;
    return teamlogin::InputAndLogIn(loginNo, *user, subsystemId, subsystemName);
}

int _SetLogPara(int loginNo) { return teamlogin::SetLogPara(loginNo); }

int _FindNewVersion(int loginNo, const char* subsystemName) {
    return teamlogin::FindNewVersion(loginNo, TextOf(subsystemName));
}

int _CurUserReLogIn(CTeamadminInfo* user, int subsystemId, const char* subsystemName) {
    if (!user) return 0;
    // The record is output only: the login clears it and fills it from the stored name and
    // password field, so an earlier login must have left them in the state.
    return teamlogin::CurUserReLogIn(*user, subsystemId, subsystemName);
}

int _UserLogOut() { return teamlogin::UserLogOut(); }

// _UserLogOut leaves the login name and the user id in the state, so both can still be read after
// a log-out.
int _GetUserLoginName(char* buffer) { return CopyOut(buffer, CurrentLoginState().loginName); }

int _GetUserID(char* buffer) { return CopyOut(buffer, CurrentLoginState().userId); }

int _GetUserPassword(char* buffer) { return CopyOut(buffer, CurrentLoginState().typedPassword); }

int _CheckVersion(const char* productId, const char* clientVersion) {
    return teamlogin::CheckVersion(TextOf(productId), TextOf(clientVersion));
}

int _SetServerInfo(const char* server, unsigned int port) {
    // Nothing is connected here. The next login picks its transport from these two values.
    CurrentLoginState().serverName = TextOf(server);
    CurrentLoginState().serverPort = port;
    return 1;
}

int _GetServerInfo(char* server, unsigned int* port) {
    // The port pointer is tested first, so that a call with a null port leaves the server buffer
    // untouched.
    if (!port || CopyOut(server, CurrentLoginState().serverName) != 1) return 0;
    *port = CurrentLoginState().serverPort;
    return 1;
}

int _SetLoginOffLine(int mode) {
    // A mode outside 0 to 2 is ignored and the result is still 1: after mode 2, a call with 5
    // leaves 2 in force.
    if (mode >= 0 && mode <= 2) CurrentLoginState().offlineMode = mode;
    return 1;
}

int _GetLoginOffLine(int* mode) {
    if (!mode) return 0;
    *mode = CurrentLoginState().offlineMode;
    return 1;
}

int _SetLoginMode(int mode) {
    // With 0 a login that gets no reply falls back to the offline login; with 1 its -1 goes back
    // to the caller.
    if (mode == 0 || mode == 1) CurrentLoginState().loginMode = mode;
    return 1;
}

int _SetLoginBianHao(int loginNo) {
    CurrentLoginState().loginNo = loginNo;
    return 1;
}

int _SetRunMode(int mode) {
    CurrentLoginState().runMode = mode;
    return mode;
}

int _GetIsUseAD(int* flag) {
    // Two answers in one call: the flag tells whether the current login is a domain login, the
    // result whether a domain is available at all.
    if (flag) *flag = CurrentLoginState().domainLogin;
    return CurrentLoginState().domainAvailable;
}

int _SetEnvPara(const char* section, const char* key, const char* value) {
    return teamlogin::Parameters().SetEnvPara(TextOf(section), TextOf(key), TextOf(value));
}

int _ChkSocketConnect(const char*, unsigned int*) { return 1; }

int _SaveDefLogInfo(int loginNo) {
    const LoginState& state = CurrentLoginState();
    ChangeLoginRecord(loginNo, [&state](LoginParamRecord& record) {
        record.SetServer(state.serverName);
        record.SetPort(std::to_string(state.serverPort));
    });
    return 1;
}

int _ChangeAutoLog(int loginNo, int on) {
    ChangeLoginRecord(loginNo, [on](LoginParamRecord& record) { record.SetAutoLogin(on != 0 ? 1 : 0); });
    return 1;
}

int _GetUserInfo(const char* userId, CTeamadminInfo* user) {
    if (!user) return 0;
    return userrequest::GetUserInfoById(TextOf(userId), *user);
}

int _GetAllUserInfo(int count, CTeamadminInfo** users) {
    // The condition "1 = 1" holds for every row, so it filters out no user. The caller provides
    // the array that *users points to, unlike in _GetDepartUserInfo.
    return userrequest::ReadUsersByCondition(count, "1 = 1", users ? *users : nullptr);
}

int _GetUserNum(int* count) {
    if (!count) return 0;
    return userrequest::CountUsers(*count);
}

int _GetDepartInfo(const char* departId, DepartInfo* depart) {
    if (!depart) return 0;
    return userrequest::GetDepartInfoById(TextOf(departId), *depart);
}

int _GetDepartUserInfo(const char* departId, CTeamadminInfo** users) {
    if (!users) return 0;
    // GetDepartUsers sets the count, which becomes the result. The array is released from its
    // owner into *users, so from then on the caller has to free it.
    int32_t count = 0;
    *users = userrequest::GetDepartUsers(TextOf(departId), count).release();
    return count;
}

int _GetUserDepart(const char* userId, char* departId) {
    if (!departId) return 0;
    int32_t count = 0;
    const std::unique_ptr<RkCoChar15[]> ids = userrequest::GetUserDepartIds(TextOf(userId), count);
    if (!ids) return 0;
    // Only the first department of the list is handed out, even when the user has several.
    CopyTextToField(departId, GetInfoText(ids[0].Text), kIdChars);
    return 1;
}

int _GetUserOrRolesName(const char* id, int kind, char* name) {
    if (!name) return 0;
    ResultCache& cache = teamlogin::Results();
    // The kind is part of the key, so id "7" asked with kinds 1 and 2 has the separate entries
    // "7_1" and "7_2".
    const std::string key = TextOf(id) + "_" + std::to_string(kind);
    if (cache.Get(kNameCacheGroup, key, name, kNameChars + 1) == 1) return 1;
    std::string found;
    if (userrequest::GetUserOrRoleName(TextOf(id), kind, found) != 1) return 0;
    CopyTextToField(name, found, kNameChars);
    // The name is stored as it stands in the caller's buffer, already cut to length and with its
    // zero, so a later hit gives the same text. A failed request returned earlier and is not
    // remembered.
    cache.Put(kNameCacheGroup, key, name, std::strlen(name) + 1);
    return 1;
}

int _UserBelongDepartSelf(const char* departId, const char* userId) {
    return userrequest::IsUserInDepart(TextOf(departId), TextOf(userId));
}

int _UserBelongRole(const char* roleId, int kind, const char* userId) {
    return userrequest::UserBelongsToRole(TextOf(roleId), kind, TextOf(userId));
}

int _IfUserHaveOneManagerRight(const char* userId, int rightType) {
    return userrequest::HasManagerRight(TextOf(userId), rightType);
}

int _IfUserHaveOneFuncRight(const char* userId, int right, int function, int bit) {
    return userrequest::HasFuncRight(TextOf(userId), right, function, bit);
}

int _GetDbType() { return userrequest::GetServerDbType(); }

int _IfNetLinkOk() {
    std::string state;
    // A failed request counts as no link, just like any state other than "1".
    return userrequest::GetNetLinkOption("linkstate", state) == 1 && state == "1" ? 1 : 0;
}

int _SetNetLink_DispMsg(int on) { return userrequest::SetNetLinkOption("dispmsg", on != 0 ? "1" : "0"); }

int _SetNetLink_TimeOut(int timeout) { return userrequest::SetNetLinkOption("timeout", std::to_string(timeout)); }

int _SetNetLink_AutoLink(int on) { return userrequest::SetNetLinkOption("autolink", on != 0 ? "1" : "0"); }

}  // extern "C"
