#pragma once

#include "cloud/SitevaultExport.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTeamadminAPI;

// The login of the cloud-data library to one construction project. The
// library connects to the collaboration server under its own service
// account through the user client, finds the project by its number in the
// cloud database, checks the program's version, moves to the project's own
// server when the project names one, and checks the user's login name and
// password digest against the project's user table. Texts are GBK.

// The user-client loader, made at the first login from the library's folder
// and kept for the life of the library.
extern std::unique_ptr<CTeamadminAPI> g_pTeamadminAPI;

// The dialog id of the client login's saved parameters.
inline constexpr int32_t kClientLoginDialogId = 681;
// The dialog id of the second set of saved login parameters, which only
// ShowLoginDialog uses.
inline constexpr int32_t kSpareLoginDialogId = 680;
// The sub-system id and extra text the user-client loader logs in with.
inline constexpr int32_t kLoginSubsystemId = 2009990000;
// The longest server name the user client may hand back (its buffer's size
// less the terminating zero); a longer one fails the login.
inline constexpr std::size_t kUserClientServerMax = 255;

// The service account: its login name (setting "ServiceUser", "flu92" when
// unset) and its password digest (setting "ServiceDigest", no built-in
// value), both under key path "Tarnel\RkStratahub\Sitevault" of the user's
// settings store; reading the digest makes that file readable by its owner
// only.
std::string ServiceAccountName();
std::string ServiceAccountDigest();

// This computer's name; "" when the system cannot tell.
std::string ReadComputerName();

// The caption table of the login dialog: sections of (key, text) entries.
struct LoginCaptionSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};
extern std::vector<LoginCaptionSection> g_LoginCaptions;
// Sets the text of `key` in `section`, adding section and key when missing. 1.
int32_t SetLoginCaption(const std::string& section, const std::string& key, const std::string& text);
// The text of `key` in `section`, "" when missing.
std::string FindLoginCaption(const std::string& section, const std::string& key);

// Reads key "IP" and "PORT" of section "ServerInfo" of "QsnLogIn.ini" in the
// library's folder: 1 when both are non-empty (the texts then set), else 0.
int32_t ReadLoginDefaults(std::string& server, std::string& port);

// Writes "WEB_IIS" (web not 0) or "TCP_IP" as key "ServerType" of section
// "Basic" of "Sockrelay.ini" in the library's folder. Always 1.
int32_t WriteServerType(int32_t web);

// 1 when the session is logged in on return, running the client login when
// it is not; 0 after "用户登陆失败 !".
int32_t EnsureLogin();

// Shows the login dialog `dialogId` until a project user logs in (1, `user`
// filled) or the user cancels (0); in manager mode only administrators of
// the project (UserRole 1) are admitted. Refusals of the user client other
// than "unreachable" and "refused", and a refused version, also end it with 0.
int32_t ProjectLogIn(int32_t dialogId, CTeamadminInfo* user, int32_t managerMode);

// Shows the login dialog with the saved parameters of kSpareLoginDialogId
// (confirming it saves them, as every login dialog does) and logs nobody
// in. Answers 1 however the dialog ended.
int32_t ShowLoginDialog();

extern "C" {

// Logs in when needed; copies the user's name (buffer of at least 51 units)
// and id (at least 41 units) as UTF-16. 1 when a user is logged in, else 0.
SITEVAULT_API int32_t _UserLogIn(char16_t* userName, char16_t* userId);

// The project manager's login with dialog `dialogId`: clears the
// system-administrator flag, then admits an administrator of the project;
// `user` receives the record. 1 or 0. The session's logged-in flag stays.
SITEVAULT_API int32_t _ProjectMgrLogIn(int32_t dialogId, CTeamadminInfo* user);

// Changes the logged-in project user's password: asks for the old and new
// password (owned by the window `owner`, a QWidget or null) until the old
// one matches the stored digest, then stores the new digest in the user's
// project-user row. 1 when stored; 0 when cancelled, nobody is logged in or
// the row cannot be read or written (with a message).
SITEVAULT_API int32_t _ChangeCurUserPwd(void* owner);

// Edits the saved login parameters of `dialogId`: 1 when confirmed with OK.
SITEVAULT_API int32_t _SetLogPara(int32_t dialogId);

}
