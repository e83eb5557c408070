/*
 * Starts and ends the administration library's shared state and runs the few commands that stand
 * apart from its pages. InitInstance fills the shared folders and hooks up the user-type query,
 * and ExitInstance undoes this, with m_bStarted keeping the two paired. The login step drives the
 * user client's dialog and commits to the shared login context only for a super administrator. The
 * help command hands a file to an external program whose name is kept in a function-local static.
 */
#include "collab/admin/CTeamadminApp.h"

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/AdminPageSupport.h"
#include "collab/client/userservice/CUserServiceContext.h"
#include "collab/client/userservice/LoginState.h"
#include "collab/client/userservice/RequestWrappers.h"
#include "drawing/DrawingResources.h"
#include "net/tcp/Sockrelay.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <cstdio>

namespace {

constexpr wchar_t kWorkSection[] = L"CurWorkSeting";
constexpr wchar_t kWorkKey[] = L"CurWorkPath";
constexpr char kDefaultHelpOpener[] = "xdg-open";
// How long the opener may take to start before it is left to run on.
constexpr uint32_t kHelpOpenerStartMs = 5000;

std::string& HelpOpener() {
    static std::string program = kDefaultHelpOpener;
    return program;
}

}  // namespace

CTeamadminApp::~CTeamadminApp() { ExitInstance(); }

// The flag is set before the work, so a second call returns 1 at once and does not start the TCP
// client twice.
int CTeamadminApp::InitInstance() {
    if (m_bStarted) return 1;
    m_bStarted = true;
    NetworkTransInit();
    CTeamadminFolders& folders = teamadmin::Folders();
    folders.m_programFolder = platform::programFolder();
    const std::wstring stored =
        platform::SettingsStore::user().getString(kWorkSection, kWorkKey).value_or(std::wstring());
    // Joining the empty last part leaves a trailing separator, so the default folder ends in
    // "Work/".
    folders.m_workFolder = stored.empty() ? folders.m_programFolder / "Work" / ""
                                          : platform::pathFromText(platform::wideToUtf8(stored));
    userservice::SetUserTypeQuery([] { return userrequest::GetServerDbType(); });
    drawing::RegisterDrawingResources();
    return 1;
}

int CTeamadminApp::ExitInstance() {
    // The destructor calls this too, so after an explicit call the cleared flag turns the second
    // one into a no-op.
    if (!m_bStarted) return 0;
    m_bStarted = false;
    drawing::UnregisterDrawingResources();
    NetworkTransFini();
    // The folder has to be read and stored before ResetContext below.
    const std::wstring work = platform::utf8ToWide(teamadmin::Folders().m_workFolder.string());
    if (!platform::SettingsStore::user().setString(kWorkSection, kWorkKey, work))
        std::fprintf(stderr, "Teamadmin: the working folder could not be written to the settings store\n");
    userservice::ResetUserServiceState();
    userservice::ResetLoginState();
    teamadmin::ResetContext();
    return 0;
}

int CTeamadminApp::LogInSuperAdmin() {
    CTeamadminAPI* client = teamadmin::UserClient();
    CTeamadminInfo user{};
    // A missing client takes the same negative path as a failed call, so past the checks below
    // `client` is known to be non-null.
    const int answer = client ? client->InputAndLogIn(1, user) : CTeamadminAPI::kNotLoaded;
    if (answer < 0) {
        platform::messageBoxGbk("与服务器连接失败 !", "");
        return 0;
    }
    if (answer == 0) {
        platform::messageBoxGbk("用户登陆失败 !", "");
        return 0;
    }
    // Cancelling answers 2 and ends here without a message, since the user chose it.
    if (answer != 1) return 0;
    // A refused user must not stay in the login context.
    const CTeamadminLoginContext previous = teamadmin::LoginContext();
    std::string serverName;
    uint32_t port = 0;
    client->GetServerInfo(serverName, port);
    teamadmin::SetContextServer(serverName, port);
    teamadmin::SetContextUser(user);
    // Any answer but 1, including the negative result codes, counts as a refusal and falls through
    // to the restore.
    if (client->IfUserHaveOneManagerRight(user, 0) == 1) return 1;
    platform::messageBoxGbk(teamadmin::FormatTexts("用户[%s]没有超级管理员权限!", {GetInfoText(user.UserName)}),
                            "");
    teamadmin::SetContextServer(previous.m_strServerName, previous.m_nServerPort);
    // Assigning the whole saved context brings back the earlier user along with the server.
    teamadmin::LoginContext() = previous;
    return 0;
}

void CTeamadminApp::OnLoginParameters() {
    if (CTeamadminAPI* client = teamadmin::UserClient()) client->SetLogPara(1);
}

void CTeamadminApp::OnHelp() {
    const std::filesystem::path help = teamadmin::Folders().m_programFolder / platform::gbkToUtf8("用户管理.chm");
    const std::string shown = platform::utf8ToGbk(help.string());
    std::error_code error;
    if (!std::filesystem::is_regular_file(help, error)) {
        platform::messageBoxGbk(teamadmin::FormatTexts("找不到帮助文件 %s !", {shown}), "");
        return;
    }
    platform::ChildProcess::Options options;
    options.quiet = true;
    // An opener still running after 5000 ms is taken as a success and detached. One that exits
    // within that time is judged by its exit code, so code 0 is silent and code 3 shows the
    // message.
    const std::unique_ptr<platform::ChildProcess> opener =
        platform::ChildProcess::start(HelpOpener(), {help.string()}, options);
    // A viewer that stays open is left running on its own.
    if (opener != nullptr && !opener->wait(kHelpOpenerStartMs)) {
        opener->detach();
        return;
    }
    if (opener == nullptr || opener->exitCode() != 0)
        platform::messageBoxGbk(teamadmin::FormatTexts("无法打开帮助文件 %s !", {shown}), "");
}

void CTeamadminApp::SetHelpOpener(std::string program) {
    HelpOpener() = program.empty() ? std::string(kDefaultHelpOpener) : std::move(program);
}
