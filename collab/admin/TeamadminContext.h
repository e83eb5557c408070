#pragma once

#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>

// The login context of the administration library: the host's session as the
// part linker takes it in. The pages, the files and the user-service
// requests compiled into the library read it. Texts are GBK. At load the
// texts are empty and the numbers 0.
struct CTeamadminLoginContext {
    std::string m_strServerName;  // where every user-service request goes
    uint32_t m_nServerPort = 0;
    std::string m_strCurUserName;  // UserName of the host's user record
    std::string m_strCurUserId;    // UserID of the host's user record
    int32_t m_nUserType = 0;       // 0: users and departments are edited here; else the pages are read-only
};

// The library's two folders.
struct CTeamadminFolders {
    std::filesystem::path m_programFolder;  // the running program's folder (the host's, not this library's)
    std::filesystem::path m_workFolder;     // read from the settings at start, written back at the end
};

class CTeamadminAPI;

namespace teamadmin {

// The library's login context and folders. Used on the host's user-interface
// thread only.
CTeamadminLoginContext& LoginContext();
CTeamadminFolders& Folders();

// Takes the port and then the server name into the login context and points
// the user-service requests compiled into the library at that server.
void SetContextServer(const std::string& serverName, uint32_t port);

// Takes the host's user into the login context, in this order: the user
// name, the user type (the server's answer to request 1025; 0 when the
// request fails), the user id.
void SetContextUser(const CTeamadminInfo& user);

// Puts the login context and the folders back as they are at load.
void ResetContext();

// The user-client loader the pages call the user client through (its
// pickers); null until the library's start (or a test) sets it.
CTeamadminAPI* UserClient();
void SetUserClient(CTeamadminAPI* api);

}  // namespace teamadmin
