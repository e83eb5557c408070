#pragma once

#include "collab/client/TeamloginExport.h"
#include "collab/client/userservice/LoginState.h"

// What the user client does when it is loaded and unloaded. At load: the
// library's folder, the TCP transport, the logon account and whether it
// belongs to a domain, the user-type question of the user-service dispatcher
// and the cancel event of the socket functions. At unload: the rights cache,
// the parameter store and the result cache are released, the passwords
// wiped, and the cancel event set. The transport is not finished.
class TEAMLOGIN_API CTeamloginApp {
public:
    CTeamloginApp();
    ~CTeamloginApp();
    CTeamloginApp(const CTeamloginApp&) = delete;
    CTeamloginApp& operator=(const CTeamloginApp&) = delete;

    // The start: runs once until ExitInstance; later calls do nothing. The
    // transport's start-up result.
    int InitInstance();
    // The end: runs once after InitInstance; the library is then as before
    // its start (a later InitInstance starts it afresh).
    void ExitInstance();

private:
    bool m_started = false;
    int m_initResult = 0;
};

namespace teamlogin {

// The library's application object and login state.
TEAMLOGIN_API CTeamloginApp& GetTeamloginApp();
TEAMLOGIN_API LoginState& State();

}  // namespace teamlogin
