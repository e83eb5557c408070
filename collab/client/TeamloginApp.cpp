/*
 * Ties the library's start and end to the lifetime of one static object. Its constructor fills the
 * shared login state with paths and account facts, starts the network layer and prepares the
 * cancel event; its destructor sets that event and empties the caches and states. m_started pairs
 * the two, so a repeated start returns the first result and a repeated end does nothing.
 */
#include "collab/client/TeamloginApp.h"

#include "collab/client/LogonAccount.h"
#include "collab/client/ParameterStore.h"
#include "collab/client/ServerSockets.h"
#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/RequestComposites.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

namespace {

// The longest logon account name kept.
constexpr std::size_t kAccountNameBytes = 259;

int AppAnchor() { return 0; }

}  // namespace

CTeamloginApp::CTeamloginApp() { InitInstance(); }

CTeamloginApp::~CTeamloginApp() { ExitInstance(); }

int CTeamloginApp::InitInstance() {
    if (m_started) return m_initResult;
    m_started = true;
    // The objects the end touches are made first, so that they outlive this one.
    teamlogin::Parameters();
    teamlogin::Results();
    userrequest::ReleaseRightsCache();

    LoginState& state = userservice::CurrentLoginState();
    state.moduleFolder = platform::moduleFolderOf(reinterpret_cast<const void*>(&AppAnchor));
    state.programPath = platform::programPath();
    // A failed network start is only recorded; the remaining steps still run.
    m_initResult = NetworkTransInit();
    // The limit counts bytes, so a name of two-byte GBK characters keeps at most 129 of them.
    state.windowsAccount = platform::cutGbk(teamlogin::LogonAccountName(), kAccountNameBytes);
    state.domainAvailable = teamlogin::HasLogonDomain() ? 1 : 0;
    userservice::SetUserTypeQuery([] { return userrequest::GetServerDbType(); });
    teamlogin::CreateSocketCancelEvent();
    return m_initResult;
}

void CTeamloginApp::ExitInstance() {
    if (!m_started) return;
    m_started = false;
    // Set first, so that pending socket waits are told to end before the state is cleared.
    teamlogin::SetSocketCancelEvent();
    userrequest::ReleaseRightsCache();
    teamlogin::Parameters().Clear();
    teamlogin::Results().Clear();
    userservice::ResetUserServiceState();
    userservice::ResetLoginState();
}

namespace teamlogin {

namespace {
CTeamloginApp theApp;
}  // namespace

CTeamloginApp& GetTeamloginApp() { return theApp; }

LoginState& State() { return userservice::CurrentLoginState(); }

}  // namespace teamlogin
