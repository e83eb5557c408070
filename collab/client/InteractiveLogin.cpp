/*
 * Runs the interactive login: it gathers the input from the dialog or the saved parameters, tries
 * it online or offline, and repeats until a login succeeds or the user gives up. InputAndLogIn
 * drives the loop; AttemptLogin turns one LoginInput into the shared login state and the caller's
 * record, and RememberLogin stores a success for later. The shared state must be filled before the
 * login calls and before RememberLogin, which reads the server and password field from it. Typed
 * passwords and digests are wiped once they have been used.
 */
#include "collab/client/InteractiveLogin.h"

#include "collab/client/CServerListFile.h"
#include "collab/client/NewVersionCheck.h"
#include "collab/client/ParameterStore.h"
#include "collab/client/UserLogin.h"
#include "collab/client/dialogs/CDlgLogIn.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestComposites.h"
#include "collab/common/CMD5.h"
#include "collab/common/LoginParamRecord.h"
#include "collab/common/MacAddressText.h"
#include "net/call/BqsServer.h"
#include "platform/os/DecimalText.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <optional>

namespace teamlogin {

namespace {

using userservice::CurrentLoginState;
using userservice::SetSecret;
using userservice::WipeSecret;

constexpr char kLoginCaption[] = "Teamlogin";
constexpr std::size_t kTitleLimit = 254;
constexpr std::size_t kRecordTextLimit = 99;
constexpr std::size_t kLoginNameChars = 50;
constexpr int32_t kSubsystemAdminLogin = 5;

// What one pass of the loop logs in with.
struct LoginInput {
    std::string server;
    std::string port;
    // Kept as the text typed or saved; AttemptLogin turns it into a number.
    std::string loginName;
    std::string password;         // as typed, or the remembered digest
    // Decides whether AttemptLogin still has to hash `password`.
    bool passwordIsDigest = false;
    int32_t domain = 0;
    int32_t offline = 0;

    // Declaring the destructor suppresses the implicit move, so handing an input on copies the
    // password, and each copy wipes its own.
    ~LoginInput() { WipeSecret(password); }
};

// The dialog's captions from the parameter store.
void PrepareDialog(CDlgLogIn& dialog, int32_t loginNo) {
    dialog.m_nLoginNo = loginNo;
    const ParameterStore& store = Parameters();
    dialog.m_strOkCaption = store.Get("LogIn", "OKName", "");
    dialog.m_strCancelCaption = store.Get("LogIn", "CancelName", "");
    dialog.m_strTitle = store.Get("LogIn", "TitleName", "");
}

// Shows the login dialog: its values, or nullopt after Cancel with the
// login name it showed in `shownName`.
std::optional<LoginInput> AskLoginInput(int32_t loginNo, std::string& shownName) {
    // Without a user interface the caller sees the same nullopt as after Cancel, with `shownName`
    // left as it was.
    if (!platform::ui::ensureApplication()) return std::nullopt;
    CDlgLogIn dialog;
    PrepareDialog(dialog, loginNo);
    const int answer = dialog.doModal();
    // Taken before the answer is looked at, because the cancel path needs the name as well.
    shownName = dialog.m_strUserName;
    if (answer != platform::IDOK) {
        WipeSecret(dialog.m_strPassword);
        return std::nullopt;
    }
    LoginInput input;
    input.server = dialog.m_strServer;
    input.port = dialog.m_strPort;
    input.loginName = dialog.m_strUserName;
    input.password = dialog.m_strPassword;
    input.passwordIsDigest = dialog.m_bPasswordIsDigest;
    input.domain = dialog.m_bUseAD;
    input.offline = dialog.m_bOffline;
    // `input` has its own copy by now, so the dialog's can go.
    WipeSecret(dialog.m_strPassword);
    return input;
}

// The saved parameters of an automatic login.
LoginInput SavedLoginInput(int32_t loginNo) {
    LoginParamRecord record;
    FillRandomBytes(record, static_cast<uint32_t>(loginNo));
    LoadLoginRecord(record);
    LoginInput input;
    input.server = record.GetServer();
    input.port = record.GetPort();
    input.loginName = record.GetUserName();
    input.password = record.GetPassword();
    // A saved password is taken as already hashed. An empty one is not, so AttemptLogin hashes the
    // empty text, just as it does for an empty entry in the dialog. For a domain login the flag
    // makes no difference.
    input.passwordIsDigest = !input.password.empty();
    input.domain = record.bDomainLogin;
    return input;
}

// The caller's record after a cancel: the remembered identity of the name shown.
void FillCancelledRecord(CTeamadminInfo& user, const std::string& shownName, int32_t loginNo) {
    CServerListFile(CServerListFile::DefaultFolder()).LoadUserIdentity(shownName, user, loginNo);
}

// Sets the login state from the input, fills the record and logs in: the
// offline login when asked for, else the server (falling back to the offline
// login when `allowFallback` and the login mode allow it; `offline` then
// tells whether that happened).
int AttemptLogin(const LoginInput& input, int32_t loginNo, CTeamadminInfo& user, int32_t subsystemId,
                 const char* subsystemName, int32_t& offline, bool allowFallback) {
    LoginState& state = CurrentLoginState();
    state.serverName = input.server;
    state.serverPort = static_cast<uint32_t>(platform::readDecimalInt(input.port));
    state.loginNo = loginNo;
    // A domain login passes the password on as typed, and a remembered digest is used as it is,
    // since hashing it again would give a different value. Only a freshly typed password of an
    // ordinary login goes through MD5.
    std::string field = input.domain || input.passwordIsDigest ? input.password : GetMD5String(input.password.c_str());
    SetSecret(state.typedPassword, input.password);

    // Clears whatever the caller or an earlier attempt left in the record, so nothing of another
    // account survives into this login.
    user = CTeamadminInfo{};
    CopyTextToField(user.LoginName, input.loginName, kLoginNameChars);
    CopyTextToField(user.UserPwd, field, sizeof user.UserPwd - 1);
    CopyTextToField(user.MAC, GetMacAddressText(), sizeof user.MAC - 1);
    // Set after the reset above, which would otherwise erase the marker.
    if (input.domain) SetInfoText(user.UserID, kDomainMarker);
    WipeSecret(field);

    // `offline` works both ways: nonzero on entry, it skips the server; on return it is 1 after a
    // successful fallback.
    if (offline) return OfflineLogin(user, subsystemId, subsystemName);
    int attempt = LoginToServer(user, subsystemId, subsystemName, input.password);
    // Only the result -1 leads to the fallback; with any other failure the server's answer stands
    // and no offline login is tried.
    if (attempt == -1 && allowFallback && state.loginMode == 0) {
        attempt = OfflineLogin(user, subsystemId, subsystemName);
        offline = attempt == 1 ? 1 : 0;
    }
    return attempt;
}

void ShowLoginFailure() {
    const std::string& error = CurrentLoginState().lastError;
    const std::string text = error.empty() ? std::string("登录失败！请确认登录参数是否正确。")
                                           : "登录失败！(" + error + ") \n\n请确认登录参数是否正确。";
    platform::messageBoxGbk(text, kLoginCaption, platform::MB_OK | platform::MB_ICONERROR);
}

// Remembers a successful login: offline, in the saved parameters; online,
// the account and the server in the remembered logins.
void RememberLogin(const CTeamadminInfo& user, int32_t loginNo, int32_t offline) {
    LoginState& state = CurrentLoginState();
    if (offline) {
        state.offlineMode = 1;
        LoginParamRecord record;
        FillRandomBytes(record, static_cast<uint32_t>(loginNo));
        // The saved record is loaded first and just the one flag changed, so that saving does not
        // lose the other parameters.
        LoadLoginRecord(record);
        record.bOffline = 1;
        SaveLoginRecord(record);
        return;
    }
    const CServerListFile list(CServerListFile::DefaultFolder());
    list.SaveUserLogin(state.serverName, GetInfoText(user.LoginName), GetInfoText(user.UserID),
                       GetInfoText(user.UserName), state.passwordField, loginNo);
    // The server name is stored as the address too, since the login used that same text to reach
    // the server.
    list.SaveServerAddress(state.serverName, static_cast<int32_t>(state.serverPort), state.serverName, loginNo);
}

// The automatic-login choice of the saved parameters; 0 unless they were
// found in the user's data folder (without them the dialog starts from the
// defaults of "RkLogIn.ini").
int32_t SavedAutoLogin(int32_t loginNo) {
    LoginParamRecord record;
    FillRandomBytes(record, static_cast<uint32_t>(loginNo));
    const bool found = LoadLoginRecord(record) == 1;
    return found && !record.bFallback ? record.GetAutoLogin() : 0;
}

}  // namespace

// Replaces the password in the saved parameters after a change, so that an automatic login does
// not send the old one. Returns 0 and saves nothing unless the record comes from the data folder,
// is no domain login, remembers a password and names the same server and login; otherwise the
// result of the save.
int ReplaceSavedPassword(int32_t loginNo, const std::string& server, const std::string& loginName,
                         const std::string& passwordField) {
    LoginParamRecord record;
    FillRandomBytes(record, static_cast<uint32_t>(loginNo));
    // Only the saved parameters an automatic login would take (the file in
    // the data folder), and only a password they remember for this account.
    if (LoadLoginRecord(record) != 1 || record.bFallback || record.bDomainLogin == 1 ||
        record.GetRememberPassword() != 1 || record.payload[LoginParamRecord::kPasswordOffset] == 0 ||
        record.GetServer() != server || record.GetUserName() != loginName) {
        // The record carries a password, so it is wiped on this path as well as after the save.
        userservice::WipeBytes(record.payload, sizeof record.payload);
        return 0;
    }
    record.SetPassword(passwordField);
    const int saved = SaveLoginRecord(record);
    userservice::WipeBytes(record.payload, sizeof record.payload);
    return saved;
}

// Returns 1 once logged in, and 2 when the user cancels or a new version was found. After a cancel
// the record holds the remembered identity of the name last shown.
int InputAndLogIn(int32_t loginNo, CTeamadminInfo& user, int32_t subsystemId, const char* subsystemName) {
    LoginState& state = CurrentLoginState();
    const std::string title = platform::cutGbk(
        platform::iniGetString("DlgTitle", "LoginDlgTitle", "", state.moduleFolder / "RkLogIn.ini"), kTitleLimit);
    // The title takes its way through the parameter store, where PrepareDialog picks it up for
    // each dialog; an empty setting leaves the store's own title in place.
    if (!title.empty()) Parameters().SetEnvPara("LogIn", "TitleName", title);
    // Must be read before the loop, because AttemptLogin clears the user name in the record.
    const bool checkVersion = GetInfoText(user.UserName) != "rkupco";

    const int32_t autoLogin = SavedAutoLogin(loginNo);
    int32_t offline = 0;
    int attempt = 0;
    while (attempt != 1) {
        std::string shownName = GetInfoText(user.LoginName);
        std::optional<LoginInput> input;
        if (autoLogin) {
            input = SavedLoginInput(loginNo);
        } else {
            input = AskLoginInput(loginNo, shownName);
            if (!input) {
                FillCancelledRecord(user, shownName, loginNo);
                return 2;
            }
            offline = input->offline;
        }
        attempt = AttemptLogin(*input, loginNo, user, subsystemId, subsystemName, offline, true);
        // Returns before RememberLogin, so a login that ends in an update is not remembered.
        // Offline logins skip the question.
        if (checkVersion && attempt == 1 && !offline && FindNewVersion(loginNo, subsystemName ? subsystemName : "") == 1)
            return 2;

        if (attempt == 1 && loginNo == kSubsystemAdminLogin) {
            // Set before the first HasFuncRight call, so that the connection data are those of the
            // server just logged in to.
            CBqsServer::SetConinfo(state.serverName.c_str(), static_cast<int32_t>(state.serverPort));
            while (userrequest::HasFuncRight(GetInfoText(user.UserID), 0, 0, 0) != 1) {
                platform::messageBoxGbk("用户[" + GetInfoText(user.LoginName) + "]不是子系统管理员!", kLoginCaption,
                                        platform::MB_OK | platform::MB_ICONEXCLAMATION);
                input = AskLoginInput(loginNo, shownName);
                if (!input) {
                    FillCancelledRecord(user, shownName, loginNo);
                    return 2;
                }
                attempt = AttemptLogin(*input, loginNo, user, subsystemId, subsystemName, offline, false);
                // Leaves `attempt` other than 1, so the failure handling below takes over.
                if (attempt != 1) break;
            }
        }
        // A failed automatic login gets no message at first: the dialog opens in the same pass,
        // and only if that attempt fails too is the failure shown.
        if (autoLogin && attempt != 1) {
            input = AskLoginInput(loginNo, shownName);
            if (!input) {
                FillCancelledRecord(user, shownName, loginNo);
                return 2;
            }
            attempt = AttemptLogin(*input, loginNo, user, subsystemId, subsystemName, offline, false);
        }
        if (attempt != 1) {
            ShowLoginFailure();
            continue;
        }
        RememberLogin(user, loginNo, offline);
    }
    return 1;
}

// Shows the login dialog in its setting mode without logging in. The method stores nothing itself,
// reports only whether the dialog was accepted, and wipes the password after either answer.
int SetLogPara(int32_t loginNo) {
    if (!platform::ui::ensureApplication()) return 0;
    CDlgLogIn dialog;
    PrepareDialog(dialog, loginNo);
    dialog.m_bSetMode = 1;
    dialog.m_bExpanded = 1;
    const int answer = dialog.doModal();
    WipeSecret(dialog.m_strPassword);
    return answer == platform::IDOK ? 1 : 0;
}

}  // namespace teamlogin
