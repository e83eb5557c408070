#pragma once

#include "cloud/SitevaultExport.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The session of the cloud-data library: process-wide values that say where
// the library lies, which work folder and database the caller chose, where
// the server is, who is logged in and which project is current. They live as
// long as the library is loaded; texts are GBK. The exports below set and
// read them; the login fills the user values. One thread at a time.

// Folder of the library's own file, ending in "/"; files the library keeps
// beside itself are named as this folder followed by a file name.
extern std::string g_strModuleFolder;
// The caller's work folder (_SetWorkPath), used as a prefix as it is given.
extern std::string g_strWorkPath;
// Database of the exported table functions: nonzero the cloud database, 0 the
// local one. 1 when the library is loaded; only _SetCurDbType writes it.
extern int32_t g_nCurDbType;
// 1 while a user is logged in, else 0.
extern int32_t g_bLoggedIn;
// The record of the logged-in user as the user client filled it (all zero at load).
extern CTeamadminInfo g_UserInfo;
// Copies of the logged-in user's id, name, login name and password digest.
extern std::string g_strUserID;
extern std::string g_strUserName;
extern std::string g_strLoginName;
extern std::string g_strUserPwd;
// This computer's name, taken at each login attempt.
extern std::string g_strComputerName;
// Name or address and port of the collaboration server (empty and 0 at load).
extern std::string g_strServerName;
extern int32_t g_nServerPort;
// Id of the current project ("1" at load) and the number typed at the last login.
extern std::string g_strProjectId;
extern std::string g_strProjectBH;
// The application-wide "system administrator" flag: set while a system
// administrator manages projects, cleared by the project manager's login.
// Other libraries read it through this library.
extern "C" SITEVAULT_API int32_t g_bSystemAdmin;

// Bytes the buffers of _GetServerInfo must hold: the server name and the
// project id, each with its terminating zero.
inline constexpr std::size_t kServerNameBufferSize = 256;
inline constexpr std::size_t kProjectIdBufferSize = 51;

// The library's start-up object: records the folder of the library's file in
// g_strModuleFolder when the library is loaded.
class CRkStratahubDataApp {
public:
    CRkStratahubDataApp();
    // Records the module folder again; returns true.
    bool InitInstance();
};

// Ends the login: when a user is logged in, logs the user client out,
// clears the logged-in flag, the user texts, the password digest of the user
// record, the server name and the port. The user record, the project,
// the computer name and the net-call layer's connection stay.
void SessionLogOut();

extern "C" {

// Sets the work folder to the text as it is (null: empty). Returns 1.
SITEVAULT_API int32_t _SetWorkPath(const char16_t* path);

// Selects the database of the table functions that follow: 1 the local
// database, any other value the cloud database. Returns 1.
SITEVAULT_API int32_t _SetCurDbType(int32_t type);

// Opens the local database `name` (a file path) and makes the name the local
// connection key of every later local call. 1 when opened; 0 when not, after
// the message "打开数据库<name>时发生错误", the key unchanged.
SITEVAULT_API int32_t _OpenLocalDB(const char16_t* name);

// Closes the local database `name` (one opening of it); 1 when closed, 0
// when it was not open. The connection key stays.
SITEVAULT_API int32_t _CloseLocalDB(const char16_t* name);

// Sets the server name (GBK, null: empty) and port of the session and of the
// net-call layer, and ends the FTP session. Returns 1.
SITEVAULT_API int32_t _SetConinfo(const char* server, int32_t port);

// Copies the server name into `server` (at least kServerNameBufferSize
// bytes), the port into `*port` and the current project id into `projectId`
// (at least kProjectIdBufferSize bytes); longer texts are cut between
// characters. Returns 1; 0 when a pointer is null, nothing written.
SITEVAULT_API int32_t _GetServerInfo(char* server, int32_t* port, char* projectId);

// Ends the login (SessionLogOut). Returns 1, also when nobody was logged in.
SITEVAULT_API int32_t _UserLogOut();

}
