// A user client for the login and linker tests: its logins answer from a
// queue that the test fills (1 when empty), its version check from a
// setting, its right check from a list of granted function numbers, and every
// call is appended to a log the test reads. The test reaches the control
// functions by loading the same file.
#include "collab/common/CTeamadminInfo.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

class QWidget;

#define SCRIPTED_TEAMLOGIN_API extern "C" __attribute__((visibility("default")))

namespace {

std::deque<int> g_logInResults;
int g_versionResult = 1;
std::string g_server;
unsigned int g_port = 0;
std::string g_calls;
std::set<int> g_grantedFunctions;
std::vector<std::string> g_pickedUsers;
int g_pickResult = 0;

}  // namespace

SCRIPTED_TEAMLOGIN_API void ScriptedTeamlogin_Reset() {
    g_logInResults.clear();
    g_versionResult = 1;
    g_server.clear();
    g_port = 0;
    g_calls.clear();
    g_grantedFunctions.clear();
    g_pickedUsers.clear();
    g_pickResult = 0;
}
SCRIPTED_TEAMLOGIN_API void ScriptedTeamlogin_QueueLogIn(int result) { g_logInResults.push_back(result); }
SCRIPTED_TEAMLOGIN_API void ScriptedTeamlogin_SetVersionResult(int result) { g_versionResult = result; }
SCRIPTED_TEAMLOGIN_API void ScriptedTeamlogin_GrantFunction(int funcNo) { g_grantedFunctions.insert(funcNo); }
SCRIPTED_TEAMLOGIN_API const char* ScriptedTeamlogin_Calls() { return g_calls.c_str(); }

SCRIPTED_TEAMLOGIN_API int _UserLogIn(const char* loginName, const char* password, CTeamadminInfo* user,
                                      int subsystem, const char* extra, int* offline) {
    g_calls += std::string("login(") + loginName + "," + password + "," + std::to_string(subsystem) + ",[" + extra +
               "]," + std::to_string(*offline) + ")\n";
    const int result = g_logInResults.empty() ? 1 : g_logInResults.front();
    if (!g_logInResults.empty()) g_logInResults.pop_front();
    if (result == 1) {
        SetInfoText(user->UserID, "SVC");
        SetInfoText(user->LoginName, loginName);
        SetInfoText(user->UserPwd, password);
    }
    return result;
}

SCRIPTED_TEAMLOGIN_API int _CheckVersion(const char* program, const char* version) {
    g_calls += std::string("version(") + program + "," + version + ")\n";
    return g_versionResult;
}

SCRIPTED_TEAMLOGIN_API int _SetServerInfo(const char* server, unsigned int port) {
    g_calls += std::string("server(") + server + "," + std::to_string(port) + ")\n";
    g_server = server;
    g_port = port;
    return 1;
}

SCRIPTED_TEAMLOGIN_API int _GetServerInfo(char* server, unsigned int* port) {
    std::memcpy(server, g_server.c_str(), g_server.size() + 1);
    *port = g_port;
    return 1;
}

SCRIPTED_TEAMLOGIN_API int _UserLogOut() {
    g_calls += "logout\n";
    return 1;
}

SCRIPTED_TEAMLOGIN_API int _IfUserHaveOneFuncRight(const char* userId, int group, int funcNo, int subFuncNo) {
    g_calls += "right(" + std::string(userId) + "," + std::to_string(group) + "," + std::to_string(funcNo) +
               "," + std::to_string(subFuncNo) + ")\n";
    return group == 2 && subFuncNo == 0 && g_grantedFunctions.count(funcNo) ? 1 : 0;
}

// The user picker answers `result` and, on 1, the ids of the comma-separated list.
SCRIPTED_TEAMLOGIN_API void ScriptedTeamlogin_SetPickedUsers(const char* ids, int result) {
    g_pickedUsers.clear();
    std::string list = ids;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(',', start), list.size());
        g_pickedUsers.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    g_pickResult = result;
}

SCRIPTED_TEAMLOGIN_API int _SelUser(QWidget*, std::vector<std::string>* userIds) {
    g_calls += "seluser\n";
    if (g_pickResult == 1) *userIds = g_pickedUsers;
    return g_pickResult;
}

// User names are "姓名-" and the id; ids starting with "x" are unknown.
SCRIPTED_TEAMLOGIN_API int _GetUserOrRolesName(const char* id, int kind, char* name) {
    if (kind != 0 || id[0] == 'x') return 0;
    const std::string text = std::string("姓名-") + id;
    std::memcpy(name, text.c_str(), std::min<size_t>(text.size(), 50));
    name[std::min<size_t>(text.size(), 50)] = 0;
    return 1;
}
