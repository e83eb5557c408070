/*
 * Copies the host's server and user into members, turning a null name into empty text.
 */
#include "collab/admin/CRkPartDllLinker.h"

void CRkPartDllLinker::SetServer(const char* serverName, int32_t port) {
    m_strServerName = serverName ? serverName : "";
    m_nServerPort = port;
}

void CRkPartDllLinker::SetLoginUser(const CTeamadminInfo* user) {
    if (user) m_userInfo = *user;
}
