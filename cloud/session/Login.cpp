/*
 * Admits a project user in two stages: the service account first opens the connection to the
 * server, then the typed login name and password digest are looked up in the project's user table.
 * ProjectLogIn drives both in nested loops, the inner one for the connection and a possible move
 * to another server, the outer one for asking again. The session globals for server, project and
 * user are the shared state; takeUserClientServer passes the server to the net-call layer before
 * the first database query. EnsureLogin sets the logged-in flag that a password change requires.
 */
#include "cloud/session/Login.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/schema/RkSnFields.h"
#include "cloud/session/ExportCall.h"
#include "cloud/session/IniProfile.h"
#include "cloud/session/ServerFileTransfer.h"
#include "cloud/session/Session.h"
#include "collab/admin/CTeamadminAPI.h"
#include "collab/client/dialogs/CDlgLogIn.h"
#include "collab/client/dialogs/CDlgPwd.h"
#include "collab/client/dialogs/TemplateRect.h"
#include "collab/common/CMD5.h"
#include "net/call/BqsServer.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ModalRun.h"

#include <QLabel>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

std::unique_ptr<CTeamadminAPI> g_pTeamadminAPI;
std::vector<LoginCaptionSection> g_LoginCaptions;

namespace {

constexpr const char* kLoginCaption = "Sitevault";
constexpr const wchar_t* kServiceKeyPath = L"Tarnel\\RkStratahub\\Sitevault";
constexpr const char* kManagerTitle = "TarnelBIM__项目管理";

// The login dialog as this library shows it: the user client's dialog with
// a field for the project number, and the login defaults of "QsnLogIn.ini"
// when the saved parameters give no server or port.
class CQsnDlgLogIn : public CDlgLogIn {
public:
    static constexpr int kProjectEdit = 7026;
    static constexpr int kProjectLabel = 7027;

    CQsnDlgLogIn() {
        auto* label = addControl<QLabel>(kProjectLabel, TemplateRect(*this, 30, 44, 50, 10),
                                         QString::fromStdWString(L"项目编号："));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        addControl<QLineEdit>(kProjectEdit, TemplateRect(*this, 86, 42, 92, 12));
    }

    std::string m_strProjectBH;

protected:
    bool onInitDialog() override {
        const bool result = CDlgLogIn::onInitDialog();
        // Raising puts both controls above their sibling widgets, so that none of the base
        // dialog's controls covers them.
        item(kProjectLabel)->raise();
        item(kProjectEdit)->raise();
        // In set mode only the saved parameters are edited, so the project number is hidden.
        showItem(kProjectLabel, !m_bSetMode);
        showItem(kProjectEdit, !m_bSetMode);
        std::string server;
        std::string port;
        // One missing value is enough to replace both, so that a saved server is not paired with
        // the port of another. ReadLoginDefaults answers 1 only when it has both texts.
        if ((m_strServer.empty() || m_strPort.empty()) && ::ReadLoginDefaults(server, port)) {
            m_strServer = m_strServerEntry = server;
            m_strPort = port;
            setItemText(kServerEdit, QString::fromStdWString(platform::gbkToWide(server)));
            setItemText(kPortEdit, QString::fromStdWString(platform::gbkToWide(port)));
        }
        return result;
    }

    bool doDataExchange(bool saveAndValidate) override {
        // The base class moves its own fields first; the project number then follows in the same
        // direction, from control to member when saving and from member to control otherwise.
        const bool result = CDlgLogIn::doDataExchange(saveAndValidate);
        if (saveAndValidate) {
            m_strProjectBH = platform::wideToGbk(itemText(kProjectEdit).toStdWString());
        } else {
            setItemText(kProjectEdit, QString::fromStdWString(platform::gbkToWide(m_strProjectBH)));
        }
        return result;
    }
};

// What the user typed into the login dialog.
struct LoginEntry {
    std::string server;
    int32_t port = 0;
    std::string projectBH;
    std::string loginName;
    std::string passwordDigest;
};

// The leading decimal digits of `text` as a number; 0 without digits.
int32_t leadingPort(const std::string& text) {
    int64_t value = 0;
    for (char c : text) {
        // Stopping once the value exceeds 214748364 keeps it far inside 64 bits, and the final min
        // caps it. "8080x" gives 8080; "2147483649" is read in full and then capped to 2147483647.
        if (c < '0' || c > '9' || value > INT32_MAX / 10) break;
        value = value * 10 + (c - '0');
    }
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

// Shows the login dialog; fills `entry` and answers true on OK.
bool askLogin(int32_t dialogId, LoginEntry& entry) {
    CQsnDlgLogIn dialog;
    dialog.m_nLoginNo = dialogId;
    dialog.m_strOkCaption = FindLoginCaption("LogIn", "OKName");
    dialog.m_strCancelCaption = FindLoginCaption("LogIn", "CancelName");
    dialog.m_strTitle = FindLoginCaption("LogIn", "TitleName");
    if (platform::ui::runModal(dialog) != platform::IDOK) return false;
    // The typed entry stands in when the dialog leaves m_strServer empty.
    entry.server = dialog.m_strServer.empty() ? dialog.m_strServerEntry : dialog.m_strServer;
    entry.port = leadingPort(dialog.m_strPort);
    entry.projectBH = dialog.m_strProjectBH;
    entry.loginName = dialog.m_strUserName;
    // A password that is already a digest is taken as it is; hashing it again would give a text
    // that no longer matches the user table.
    entry.passwordDigest = dialog.m_bPasswordIsDigest ? dialog.m_strPassword : GetMD5String(dialog.m_strPassword.c_str());
    std::fill(dialog.m_strPassword.begin(), dialog.m_strPassword.end(), '\0');
    return true;
}

void showLoginMessage(const std::string& text, unsigned icon = 0) {
    platform::messageBoxGbk(text, kLoginCaption, platform::MB_OK | icon);
}

std::string serverText(const std::string& server, int32_t port) { return server + ":" + std::to_string(port); }

// Takes the user client's server and port into the session and the net-call
// layer; false when the name does not fit the session's buffers.
bool takeUserClientServer() {
    std::string server;
    // Starts from the current port, the value the session keeps if GetServerInfo leaves `port`
    // alone.
    uint32_t port = static_cast<uint32_t>(g_nServerPort);
    g_pTeamadminAPI->GetServerInfo(server, port);
    if (server.size() > kUserClientServerMax) return false;
    // The comparison must come before the two assignments below, which overwrite the old values. A
    // changed server or port ends the file-transfer session, since that was opened for the
    // previous one.
    if (server != g_strServerName || static_cast<int32_t>(port) != g_nServerPort) FtpSessionLogout();
    g_strServerName = server;
    g_nServerPort = static_cast<int32_t>(port);
    CBqsServer::SetConinfo(g_strServerName.c_str(), g_nServerPort);
    return true;
}

void copyUtf16(const std::string& gbk, char16_t* buffer, std::size_t units) {
    std::u16string text = platform::gbkToUtf16(gbk);
    // `units` counts the terminating zero and must be at least 1: a buffer of 51 units takes at
    // most 50 units of text, and the rest is cut off.
    if (text.size() > units - 1) text.resize(units - 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
}

// The outcome of one connection of the service account.
enum class Connected { Yes, AskAgain, GiveUp };

// Maps the result of UserLogIn: negative (unreachable) and 0 (refused) show a message and let the
// user try again, 1 goes on, and anything above 1 gives up without a message here.
Connected connectServiceAccount() {
    g_pTeamadminAPI->SetServerInfo(g_strServerName, static_cast<uint32_t>(g_nServerPort));
    int32_t offline = 0;
    std::string digest = ServiceAccountDigest();
    const int result = g_pTeamadminAPI->UserLogIn(ServiceAccountName(), digest, g_UserInfo, offline);
    std::fill(digest.begin(), digest.end(), '\0');
    if (result < 0) {
        showLoginMessage("连接不到服务器“" + serverText(g_strServerName, g_nServerPort) + "”");
        return Connected::AskAgain;
    }
    if (result == 0) {
        showLoginMessage("向服务器“" + serverText(g_strServerName, g_nServerPort) + "”申请连接时失败!");
        return Connected::AskAgain;
    }
    if (result > 1) return Connected::GiveUp;
    // The account is already logged in at this point, so a server name that does not fit needs a
    // logout before giving up.
    if (!takeUserClientServer()) {
        g_pTeamadminAPI->UserLogOut();
        return Connected::GiveUp;
    }
    return Connected::Yes;
}

}  // namespace

std::string ReadComputerName() {
    char name[200] = {};
    // The last byte of the zeroed buffer is withheld from the call, so the name stays terminated
    // even when it is cut short.
    if (::gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

std::string ServiceAccountName() {
    const std::optional<std::wstring> name = platform::SettingsStore::user().getString(kServiceKeyPath, L"ServiceUser");
    return name && !name->empty() ? platform::wideToGbk(*name) : std::string("flu92");
}

std::string ServiceAccountDigest() {
    const platform::SettingsStore store = platform::SettingsStore::user();
    const std::optional<std::wstring> digest = store.getString(kServiceKeyPath, L"ServiceDigest");
    if (!digest) return std::string();
    // The file holds a secret: only its owner may read it.
    struct stat info {};
    // Any permission for group or others triggers the change, and the mask keeps just the owner's
    // bits: 0644 becomes 0600, while 0600 is left alone.
    if (::stat(store.file().c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
        ::chmod(store.file().c_str(), info.st_mode & 0700);
    }
    return platform::wideToGbk(*digest);
}

int32_t SetLoginCaption(const std::string& section, const std::string& key, const std::string& text) {
    auto found = std::find_if(g_LoginCaptions.begin(), g_LoginCaptions.end(),
                              [&](const LoginCaptionSection& s) { return s.name == section; });
    // Insertion may move the vector's storage, so `found` takes the iterator that insert returns.
    if (found == g_LoginCaptions.end()) found = g_LoginCaptions.insert(g_LoginCaptions.end(), {section, {}});
    for (auto& entry : found->entries) {
        if (entry.first == key) {
            entry.second = text;
            return 1;
        }
    }
    found->entries.emplace_back(key, text);
    return 1;
}

std::string FindLoginCaption(const std::string& section, const std::string& key) {
    for (const LoginCaptionSection& s : g_LoginCaptions) {
        if (s.name != section) continue;
        for (const auto& entry : s.entries) {
            if (entry.first == key) return entry.second;
        }
    }
    return std::string();
}

int32_t ReadLoginDefaults(std::string& server, std::string& port) {
    CIniProfile ini;
    ini.SetFile(g_strModuleFolder + "QsnLogIn.ini");
    ini.SetSection("ServerInfo");
    std::string ip;
    std::string portText;
    ini.ReadString("IP", ip);
    ini.ReadString("PORT", portText);
    // Both texts are collected in locals first, so the caller's `server` and `port` keep their
    // values when either key is empty.
    if (ip.empty() || portText.empty()) return 0;
    server = ip;
    port = portText;
    return 1;
}

int32_t WriteServerType(int32_t web) {
    CIniProfile ini;
    ini.SetFile(g_strModuleFolder + "Sockrelay.ini");
    ini.WriteString("Basic", "ServerType", web ? "WEB_IIS" : "TCP_IP");
    return 1;
}

int32_t ProjectLogIn(int32_t dialogId, CTeamadminInfo* user, int32_t managerMode) {
    // Has to precede the loop, because askLogin reads the title from the caption table each time
    // it builds the dialog.
    if (managerMode) SetLoginCaption("LogIn", "TitleName", kManagerTitle);
    for (;;) {
        // Each attempt starts from a blank record, so nothing from a refused login carries over.
        g_UserInfo = CTeamadminInfo{};
        LoginEntry entry;
        if (!askLogin(dialogId, entry)) return 0;
        g_strServerName = entry.server;
        g_nServerPort = entry.port;
        g_strProjectBH = entry.projectBH;
        if (!g_pTeamadminAPI) {
            g_pTeamadminAPI = std::make_unique<CTeamadminAPI>(platform::pathFromGbk(g_strModuleFolder),
                                                              kLoginSubsystemId, " ");
        }
        // True until the project has moved the login to its own server; the project lookup and the
        // version check run only while it is set.
        bool firstPass = true;
        bool askAgain = false;
        RkSn_ProjectRec project{};
        for (;;) {
            // Clearing the record is also what ends the loop after a move: the second pass does
            // not look the project up, finds an empty ServerIP and breaks. At most two connections
            // are made per attempt.
            project = RkSn_ProjectRec{};
            const Connected connected = connectServiceAccount();
            if (connected == Connected::GiveUp) return 0;
            if (connected == Connected::AskAgain) {
                // The break leaves only the inner loop; the flag carries the wish to ask again to
                // the outer one.
                askAgain = true;
                break;
            }
            if (firstPass) {
                if (!CloudDb::GetTopRkSn_ProjectByCnd("ProjectBH=" + rkSnSqlText(g_strProjectBH), &project)) {
                    showLoginMessage("项目编号错误，不存在编号为“" + g_strProjectBH + "”的项目！",
                                     platform::MB_ICONERROR);
                    g_pTeamadminAPI->UserLogOut();
                    askAgain = true;
                    break;
                }
                // Saved now because a second pass clears `project`, while the user query and later
                // password changes still need the id.
                g_strProjectId = project.ProjectId;
                if (g_pTeamadminAPI->CheckVersion(managerMode ? "QSN_MGR" : "QSN_CLT", "1.0") != 1) {
                    g_pTeamadminAPI->UserLogOut();
                    return 0;
                }
            }
            const std::string projectServer = project.ServerIP;
            // Stays on the current server when the project names none, or names this one.
            // Connected to A:9000, a row with A:9000 or port 0 ends the loop, and a row with
            // B:9001 leads to a second connection.
            if (projectServer.empty() || project.ServerPort == 0 ||
                (projectServer == g_strServerName && project.ServerPort == g_nServerPort)) {
                break;
            }
            // The logout goes to the old server, so it comes before the session's server and port
            // are replaced.
            g_pTeamadminAPI->UserLogOut();
            FtpSessionLogout();
            g_strServerName = projectServer;
            g_nServerPort = project.ServerPort;
            firstPass = false;
        }
        if (askAgain) continue;

        RkSn_ProjectUserRec row{};
        // Name, digest, project and the disabled flag are matched in one query, so a wrong
        // password, an unknown user and a disabled user all give the same message.
        const std::string condition = "ProjectId=" + rkSnSqlText(g_strProjectId) +
                                      " and UserLoginName =" + rkSnSqlText(entry.loginName) +
                                      " and UserPassword =" + rkSnSqlText(entry.passwordDigest) + " and Disabled<>1 ";
        std::fill(entry.passwordDigest.begin(), entry.passwordDigest.end(), '\0');
        if (!CloudDb::GetTopRkSn_ProjectUserByCnd(condition, &row)) {
            showLoginMessage("用户名或密码错误，登录失败！", platform::MB_ICONERROR);
            g_pTeamadminAPI->UserLogOut();
            continue;
        }
        // Nothing below needs the stored digest, so the row's copy is wiped at once.
        std::memset(row.UserPassword, 0, sizeof row.UserPassword);
        if (managerMode && row.UserRole != 1) {
            showLoginMessage(std::string("用户“") + row.UserName + "”不是本项目管理员，不能登录项目管理端！",
                             platform::MB_ICONERROR);
            g_pTeamadminAPI->UserLogOut();
            continue;
        }
        // connectServiceAccount passed g_UserInfo to the service account's login. Id and name are
        // now overwritten with the project user's, so that the session goes on under that person;
        // the service connection stays open.
        SetInfoText(g_UserInfo.UserID, row.UserID);
        SetInfoText(g_UserInfo.UserName, row.UserName);
        g_strUserID = GetInfoText(g_UserInfo.UserID);
        g_strUserName = GetInfoText(g_UserInfo.UserName);
        if (user) *user = g_UserInfo;
        return 1;
    }
}

int32_t ShowLoginDialog() {
    CQsnDlgLogIn dialog;
    dialog.m_nLoginNo = kSpareLoginDialogId;
    platform::ui::runModal(dialog);
    // The dialog's answer is ignored, and its password text is wiped whether it was confirmed or
    // cancelled.
    std::fill(dialog.m_strPassword.begin(), dialog.m_strPassword.end(), '\0');
    return 1;
}

int32_t EnsureLogin() {
    if (g_bLoggedIn) return 1;
    CTeamadminInfo user{};
    const int32_t result = ProjectLogIn(kClientLoginDialogId, &user, 0);
    // Read before the result is checked, so the computer name is set even after a failed login.
    g_strComputerName = ReadComputerName();
    if (result != 1) {
        showLoginMessage("用户登陆失败 !");
        return 0;
    }
    g_UserInfo = user;
    g_strUserID = GetInfoText(user.UserID);
    g_strUserName = GetInfoText(user.UserName);
    g_strUserPwd = GetInfoText(user.UserPwd);
    g_strLoginName = GetInfoText(user.LoginName);
    // Set last, once the user's fields are in place; a later call returns at the top without a
    // dialog.
    g_bLoggedIn = 1;
    return 1;
}

extern "C" int32_t _UserLogIn(char16_t* userName, char16_t* userId) {
    return guardedExport([&] {
        if (!EnsureLogin()) return 0;
        // Either buffer may be null and is then skipped. The sizes 51 and 41 include the
        // terminating zero.
        if (userName) copyUtf16(g_strUserName, userName, 51);
        if (userId) copyUtf16(g_strUserID, userId, 41);
        return 1;
    });
}

extern "C" int32_t _ProjectMgrLogIn(int32_t dialogId, CTeamadminInfo* user) {
    return guardedExport([&] {
        // Cleared before the login, so a cancelled or refused one leaves the flag at 0 too.
        g_bSystemAdmin = 0;
        return ProjectLogIn(dialogId, user, 1);
    });
}

extern "C" int32_t _ChangeCurUserPwd(void* owner) {
    return guardedExport([&] {
        if (!g_bLoggedIn) return 0;
        for (;;) {
            // A new dialog is built for each round, so a retry does not reuse the wiped texts of
            // the last one.
            CDlgPwd dialog(static_cast<QWidget*>(owner));
            const bool confirmed = platform::ui::runModal(dialog) == platform::IDOK;
            // Digests are taken before the typed texts are wiped, and the wipe comes before the
            // cancel check so that cancelling passes through it as well.
            std::string oldDigest = GetMD5String(dialog.m_strOldPassword.c_str());
            std::string newDigest = GetMD5String(dialog.m_strNewPassword.c_str());
            for (std::string* typed : {&dialog.m_strOldPassword, &dialog.m_strNewPassword, &dialog.m_strConfirmation})
                std::fill(typed->begin(), typed->end(), '\0');
            if (!confirmed) return 0;
            RkSn_ProjectUserRec row{};
            // The row is read again in each round, so the old password is compared with the digest
            // stored at that moment.
            if (!CloudDb::GetTopRkSn_ProjectUserByCnd(
                    "ProjectId=" + rkSnSqlText(g_strProjectId) + " and UserID=" + rkSnSqlText(g_strUserID), &row)) {
                showLoginMessage("保存新密码失败 !");
                return 0;
            }
            if (oldDigest != row.UserPassword) {
                showLoginMessage("旧密码不正确 !");
                continue;
            }
            SetInfoText(row.UserPassword, newDigest);
            // Names UserPassword as the field to update; the rest of `row` is just what the lookup
            // returned.
            if (!CloudDb::UpdateOneRkSn_ProjectUser(&row, "UserPassword")) {
                showLoginMessage("保存新密码失败 !");
                return 0;
            }
            return 1;
        }
    });
}

extern "C" int32_t _SetLogPara(int32_t dialogId) {
    return guardedExport([&] {
        CQsnDlgLogIn dialog;
        dialog.m_nLoginNo = dialogId;
        // Set before the dialog runs, because onInitDialog uses it to hide the project number.
        dialog.m_bSetMode = 1;
        return platform::ui::runModal(dialog) == platform::IDOK ? 1 : 0;
    });
}
