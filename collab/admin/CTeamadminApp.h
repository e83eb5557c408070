#pragma once

#include <string>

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

    // The login step of the administration dialog: the user client's login
    // dialog (rights subsystem 1); 1 when a super administrator logged in,
    // whose server and user then form the login context. A failed login, a
    // cancelled one or a user without the super-administrator right leaves
    // the login context as it was; failures and refusals are told.
    static int LogInSuperAdmin();
    // Command 32772: the user client's login-parameter dialog.
    static void OnLoginParameters();
    // Command 57670: opens "用户管理.chm" of the program folder with the
    // help opener, as a child process with the file as its one argument; a
    // missing file or an opener that cannot start is told.
    static void OnHelp();
    // The program that opens help files ("xdg-open" unless replaced; an
    // empty name puts it back).
    static void SetHelpOpener(std::string program);

private:
    bool m_bStarted = false;
};
