/*
 * Holds the session's process-wide values and the exports that set, read and clear them. Loading
 * the library fills the module folder through a static object; _SetConinfo then supplies the
 * server that transfers and logins use, and SessionLogOut wipes the user and server values again.
 * A change of server or a logout also ends the FTP session, which would otherwise outlive the
 * values it was opened with.
 */
#include "cloud/session/Session.h"

#include "cloud/localdb/LocalDbAccess.h"
#include "cloud/session/ExportCall.h"
#include "cloud/session/Login.h"
#include "collab/admin/CTeamadminAPI.h"
#include "cloud/session/ServerFileTransfer.h"
#include "net/call/BqsServer.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"

#include <algorithm>
#include <cstring>

std::string g_strModuleFolder;
std::string g_strWorkPath;
int32_t g_nCurDbType = 1;
int32_t g_bLoggedIn = 0;
CTeamadminInfo g_UserInfo{};
std::string g_strUserID;
std::string g_strUserName;
std::string g_strLoginName;
std::string g_strUserPwd;
std::string g_strComputerName;
std::string g_strServerName;
int32_t g_nServerPort = 0;
std::string g_strProjectId = "1";
std::string g_strProjectBH;
int32_t g_bSystemAdmin = 0;

namespace {

constexpr const char* kSessionCaption = "Sitevault";

// An address inside this library, so that its file can be found.
void sessionModuleAnchor() {}

// Copies `text` into a caller's buffer of `size` bytes, cut between
// characters, zero-terminated.
void copyToBuffer(const std::string& text, char* buffer, std::size_t size) {
    // One byte is kept for the zero, so `size` must be at least 1. With 51 bytes, a text of 49
    // ASCII characters and one two-byte character is cut to 49 bytes, not 50.
    const std::size_t length = platform::gbkCutLength(text, size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

// Its constructor writes g_strModuleFolder. Objects of one source file are constructed in the
// order of definition, so this one must stay below the strings above.
const CRkStratahubDataApp theStratahubDataApp;

}  // namespace

CRkStratahubDataApp::CRkStratahubDataApp() {
    InitInstance();
}

bool CRkStratahubDataApp::InitInstance() {
    const std::filesystem::path folder = platform::moduleFolderOf(reinterpret_cast<const void*>(&sessionModuleAnchor));
    // Appending an empty path adds the trailing separator: "/opt/lib" becomes "/opt/lib/".
    g_strModuleFolder = folder.empty() ? std::string() : platform::utf8ToGbk((folder / "").string());
    return true;
}

void SessionLogOut() {
    // Stands before the login test because an FTP session can exist without a logged-in user, for
    // instance after the linker's Initialize, which leaves g_bLoggedIn at 0.
    FtpSessionLogout();
    if (!g_bLoggedIn) {
        return;
    }
    g_bLoggedIn = 0;
    if (g_pTeamadminAPI) g_pTeamadminAPI->UserLogOut();
    std::memset(g_UserInfo.UserPwd, 0, sizeof g_UserInfo.UserPwd);
    // clear() merely sets the length to 0 and may leave the characters in memory, so they are
    // overwritten first.
    std::fill(g_strUserPwd.begin(), g_strUserPwd.end(), '\0');
    g_strUserID.clear();
    g_strLoginName.clear();
    g_strUserPwd.clear();
    g_strUserName.clear();
    g_strServerName.clear();
    g_nServerPort = 0;
}

extern "C" int32_t _SetWorkPath(const char16_t* path) {
    return guardedExport([&] {
        g_strWorkPath = exportTextToGbk(path);
        return 1;
    });
}

extern "C" int32_t _SetCurDbType(int32_t type) {
    // The caller's numbering is turned round: 1 is stored as 0 (local), while 0 or 2 is stored as
    // 1 (cloud).
    g_nCurDbType = type == 1 ? 0 : 1;
    return 1;
}

extern "C" int32_t _OpenLocalDB(const char16_t* name) {
    return guardedExport([&] {
        const std::string database = exportTextToGbk(name);
        if (g_localData.OpenDB(database) != LocalDB::eOk) {
            platform::messageBoxGbk("打开数据库" + database + "时发生错误", kSessionCaption, platform::MB_OK);
            return 0;
        }
        LocalDb::SetDbName(database);
        return 1;
    });
}

extern "C" int32_t _CloseLocalDB(const char16_t* name) {
    return guardedExport([&] { return g_localData.CloseDB(exportTextToGbk(name)) == LocalDB::eOk ? 1 : 0; });
}

extern "C" int32_t _SetConinfo(const char* server, int32_t port) {
    return guardedExport([&] {
        g_strServerName = server ? server : "";
        g_nServerPort = port;
        // FtpSessionLogin returns at once while the flag is set, so without this the next transfer
        // would go on using the old server's session.
        FtpSessionLogout();
        CBqsServer::SetConinfo(g_strServerName.c_str(), port);
        return 1;
    });
}

extern "C" int32_t _GetServerInfo(char* server, int32_t* port, char* projectId) {
    if (!server || !port || !projectId) {
        return 0;
    }
    copyToBuffer(g_strServerName, server, kServerNameBufferSize);
    *port = g_nServerPort;
    copyToBuffer(g_strProjectId, projectId, kProjectIdBufferSize);
    return 1;
}

extern "C" int32_t _UserLogOut() {
    SessionLogOut();
    return 1;
}
