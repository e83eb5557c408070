/*
 * Holds the library's shared state in objects of this file, handed out by reference, so a change
 * through one accessor is seen by later readers. The server has to be set before the user, because
 * taking in the user sends a request to it.
 */
#include "collab/admin/TeamadminContext.h"

#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"

namespace teamadmin {

namespace {
CTeamadminLoginContext g_loginContext;
CTeamadminFolders g_folders;
CTeamadminAPI* g_userClient = nullptr;
}  // namespace

CTeamadminLoginContext& LoginContext() { return g_loginContext; }

CTeamadminFolders& Folders() { return g_folders; }

void SetContextServer(const std::string& serverName, uint32_t port) {
    g_loginContext.m_nServerPort = port;
    g_loginContext.m_strServerName = serverName;
    // The requests read their own login state, not the context above, so both must change
    // together.
    LoginState& requests = userservice::CurrentLoginState();
    requests.serverPort = port;
    requests.serverName = serverName;
}

void SetContextUser(const CTeamadminInfo& user) {
    g_loginContext.m_strCurUserName = GetInfoText(user.UserName);
    // The library never sets an offline mode, so the question is always sent.
    g_loginContext.m_nUserType = userrequest::GetServerDbType();
    g_loginContext.m_strCurUserId = GetInfoText(user.UserID);
}

void ResetContext() {
    // Assigning fresh values keeps references handed out earlier valid; the requests' login state
    // and the user client stay as they are.
    g_loginContext = CTeamadminLoginContext{};
    g_folders = CTeamadminFolders{};
}

CTeamadminAPI* UserClient() { return g_userClient; }

void SetUserClient(CTeamadminAPI* api) { g_userClient = api; }

}  // namespace teamadmin
