#pragma once

#include "collab/client/TeamloginExport.h"
#include "collab/client/userservice/UserServiceRecords.h"
#include "collab/common/CTeamadminInfo.h"

#include <string>
#include <vector>

class QWidget;

// The exported interface of Teamlogin, the user client that the programs of
// the collaboration wing load to log a user in to the collaboration server
// and to ask about users, departments and rights. Hosts load the library and
// look each function up by its name; the functions keep one process-wide
// login state. A host keeps this order: _SetServerInfo (and the other
// settings), a login (_UserLogIn), the questions, _UserLogOut.
//
// Texts are zero-terminated GBK. Output buffers are the caller's: user and
// department ids take 15 bytes, names and login names 51; the server name and
// the typed password are as long as they were set. A null pointer where a
// value is needed gives 0. Results: 1 success, 0 failure, negative values for
// special outcomes (login results: 1 logged in, 0 refused, -1 server not
// reachable, -4 "LOGEXIS", -5 "SYSEXIS", -6 "NODBUSER"). In the offline modes
// the questions give their offline results.
extern "C" {

// Login without a dialog: fills the record (login name, password digest,
// machine address) and logs in; `offline` in: log in offline; out: whether
// an unreachable server was replaced by the offline login (login mode 0).
TEAMLOGIN_API int _UserLogIn(const char* loginName, const char* password, CTeamadminInfo* user, int subsystemId,
                             const char* subsystemName, int* offline);
// Asks for the login parameters in the login dialog (or takes the saved
// ones with automatic login) until a login succeeds: 1; 2 when the user
// cancels (the record then holds the remembered identity of the name shown)
// or an updater was started.
TEAMLOGIN_API int _InputAndLogIn(int loginNo, CTeamadminInfo* user, int subsystemId, const char* subsystemName);
// The login dialog in its settings mode: 1 saved, 0 cancelled.
TEAMLOGIN_API int _SetLogPara(int loginNo);
// The new-version check: 1 when an update was offered or an updater started.
TEAMLOGIN_API int _FindNewVersion(int loginNo, const char* subsystemName);
// Changes the logged-in user's password in the password dialog, asked again
// after a wrong old password: 1 changed, 0 cancelled or refused.
TEAMLOGIN_API int _ChangeCurUserPwd(QWidget* parent);
// Logs the current user in again.
TEAMLOGIN_API int _CurUserReLogIn(CTeamadminInfo* user, int subsystemId, const char* subsystemName);
// Forgets the typed password and the transports' login. 1.
TEAMLOGIN_API int _UserLogOut();
// Copy the login name and user id of the last successful login, and the
// password typed for it. 1.
TEAMLOGIN_API int _GetUserLoginName(char* buffer);
TEAMLOGIN_API int _GetUserID(char* buffer);
TEAMLOGIN_API int _GetUserPassword(char* buffer);
// 1 when the client's version text equals the server's version of the
// product (letter case ignored); else 0 after telling the user.
TEAMLOGIN_API int _CheckVersion(const char* productId, const char* clientVersion);

// Settings of the login state. The offline mode takes 0 to 2 and the login
// mode 0 or 1; other values are ignored (still 1).
TEAMLOGIN_API int _SetServerInfo(const char* server, unsigned int port);
TEAMLOGIN_API int _GetServerInfo(char* server, unsigned int* port);
TEAMLOGIN_API int _SetLoginOffLine(int mode);
TEAMLOGIN_API int _GetLoginOffLine(int* mode);
TEAMLOGIN_API int _SetLoginMode(int mode);
TEAMLOGIN_API int _SetLoginBianHao(int loginNo);
// Stores the run mode and answers it.
TEAMLOGIN_API int _SetRunMode(int mode);
// Writes the domain-login flag of the last login; answers whether the logon
// account belongs to a domain.
TEAMLOGIN_API int _GetIsUseAD(int* flag);
// Stores a text in the parameter store (section "LogIn" holds the login
// dialog's title and captions). 1.
TEAMLOGIN_API int _SetEnvPara(const char* section, const char* key, const char* value);
// Makes no check: the server is always reported reachable. 1.
TEAMLOGIN_API int _ChkSocketConnect(const char* server, unsigned int* port);
// Puts the state's server and port into the login-parameter record of the
// login number. 1.
TEAMLOGIN_API int _SaveDefLogInfo(int loginNo);
// Sets the automatic-login flag of the login-parameter record. 1.
TEAMLOGIN_API int _ChangeAutoLog(int loginNo, int on);

// Users, departments and rights.
TEAMLOGIN_API int _GetUserInfo(const char* userId, CTeamadminInfo* user);
// Fills the caller's buffer of `count` records (at *users) with every user:
// 1 when the server holds exactly that many, else 0; offline -1.
TEAMLOGIN_API int _GetAllUserInfo(int count, CTeamadminInfo** users);
TEAMLOGIN_API int _GetUserNum(int* count);
TEAMLOGIN_API int _GetDepartInfo(const char* departId, DepartInfo* depart);
// The number of users of the department; their records in *users, an array
// the caller releases with delete[] (null when there are none).
TEAMLOGIN_API int _GetDepartUserInfo(const char* departId, CTeamadminInfo** users);
// Copies the first of the user's departments: 1, or 0 when it has none.
TEAMLOGIN_API int _GetUserDepart(const char* userId, char* departId);
// The name of a user (kind 0) or department (kind 1) into 51 bytes; names
// found are remembered for the life of the library.
TEAMLOGIN_API int _GetUserOrRolesName(const char* id, int kind, char* name);
TEAMLOGIN_API int _UserBelongDepartSelf(const char* departId, const char* userId);
TEAMLOGIN_API int _UserBelongRole(const char* roleId, int kind, const char* userId);
TEAMLOGIN_API int _IfUserHaveOneManagerRight(const char* userId, int rightType);
TEAMLOGIN_API int _IfUserHaveOneFuncRight(const char* userId, int right, int function, int bit);
// The server's database type.
TEAMLOGIN_API int _GetDbType();

// Selection dialogs (parent may be null). Each answers 1 when closed with OK
// and something chosen (_SelUser and _SelDepart: closed with OK), else 0;
// id buffers take 15 bytes. _SelUser and _SelDepart fill the caller's list
// (in: the users or departments chosen before); _SelOneUser copies the
// department the user was picked from when `departId` is given (the root is
// then not offered); _SelManager copies the ids, each followed by ",", cut
// to fit a buffer of `maxLength` bytes.
TEAMLOGIN_API int _SelUser(QWidget* parent, std::vector<std::string>* userIds);
TEAMLOGIN_API int _SelDepart(QWidget* parent, std::vector<std::string>* departIds);
TEAMLOGIN_API int _SelOneUser(QWidget* parent, char* userId, char* departId);
TEAMLOGIN_API int _SelOneDepart(QWidget* parent, char* departId);
TEAMLOGIN_API int _SelOneDepartUser(QWidget* parent, const char* departId, char* userId);
TEAMLOGIN_API int _SelOneManager(QWidget* parent, int rightType, char* userId);
TEAMLOGIN_API int _SelManager(QWidget* parent, int rightType, char* userIds, int maxLength);

// Link options of the TCP client.
TEAMLOGIN_API int _IfNetLinkOk();
TEAMLOGIN_API int _SetNetLink_DispMsg(int on);
TEAMLOGIN_API int _SetNetLink_TimeOut(int timeout);
TEAMLOGIN_API int _SetNetLink_AutoLink(int on);

}  // extern "C"
