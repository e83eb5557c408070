#pragma once

// What the administration library does when it is loaded and unloaded. The
// start starts the TCP client, sets the program folder and reads the working
// folder from the settings store (section "CurWorkSeting", key
// "CurWorkPath"; "<program folder>/Work/" when none is stored), and lets the
// user-service requests compiled into the library ask the server for the
// user type. The end finishes the TCP client, writes the working folder back
// and puts the compiled-in user service back as it was at load.
class CTeamadminApp {
public:
    CTeamadminApp() = default;
    ~CTeamadminApp();
    CTeamadminApp(const CTeamadminApp&) = delete;
    CTeamadminApp& operator=(const CTeamadminApp&) = delete;

    // The start; runs once until ExitInstance (later calls do nothing). 1.
    int InitInstance();
    // The end; runs once after InitInstance. 0.
    int ExitInstance();

private:
    bool m_bStarted = false;
};
