#include "collab/admin/CTeamadminApp.h"

#include "collab/admin/TeamadminContext.h"
#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/Folders.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <cstdio>

namespace {

constexpr wchar_t kWorkSection[] = L"CurWorkSeting";
constexpr wchar_t kWorkKey[] = L"CurWorkPath";

}  // namespace

CTeamadminApp::~CTeamadminApp() { ExitInstance(); }

int CTeamadminApp::InitInstance() {
    if (m_bStarted) return 1;
    m_bStarted = true;
    NetworkTransInit();
    CTeamadminFolders& folders = teamadmin::Folders();
    folders.m_programFolder = platform::programFolder();
    const std::wstring stored =
        platform::SettingsStore::user().getString(kWorkSection, kWorkKey).value_or(std::wstring());
    folders.m_workFolder = stored.empty() ? folders.m_programFolder / "Work" / ""
                                          : platform::pathFromText(platform::wideToUtf8(stored));
    userservice::SetUserTypeQuery([] { return userrequest::GetServerDbType(); });
    return 1;
}

int CTeamadminApp::ExitInstance() {
    if (!m_bStarted) return 0;
    m_bStarted = false;
    NetworkTransFini();
    const std::wstring work = platform::utf8ToWide(teamadmin::Folders().m_workFolder.string());
    if (!platform::SettingsStore::user().setString(kWorkSection, kWorkKey, work))
        std::fprintf(stderr, "Teamadmin: the working folder could not be written to the settings store\n");
    userservice::ResetUserServiceState();
    userservice::ResetLoginState();
    teamadmin::ResetContext();
    return 0;
}
