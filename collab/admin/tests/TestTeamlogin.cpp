// A user client for the loader's tests: it answers each export from what it
// was given, so that a test sees the arguments arrive, and it records the
// last call. Built twice: complete, and without the user pickers
// (_SelOneUser, _GetUserOrRolesName), as a user client of another version.

#include "collab/common/CTeamadminInfo.h"

#include <cstring>
#include <string>
#include <vector>

#define TEST_TEAMLOGIN_API extern "C" __attribute__((visibility("default")))

namespace {

std::string g_server;
unsigned int g_port = 0;
std::string g_lastCall;
// The picker's scripted answer (ScriptSelUser), when there is one.
bool g_pickScripted = false;
std::vector<std::string> g_pickedIds;
int g_pickResult = 0;
// The scripted answer of the function right check; negative: none.
int g_funcRightAnswer = -1;
// The login dialog's scripted answer (ScriptLogIn), when there is one.
bool g_loginScripted = false;
int g_loginResult = 1;
std::string g_loginUserId;
std::string g_loginUserName;

}  // namespace

// The last call as "export|argument|...".
TEST_TEAMLOGIN_API const char* TestTeamlogin_LastCall() { return g_lastCall.c_str(); }

TEST_TEAMLOGIN_API int _SetServerInfo(const char* server, unsigned int port) {
    g_server = server;
    g_port = port;
    return 1;
}

TEST_TEAMLOGIN_API int _GetServerInfo(char* server, unsigned int* port) {
    std::memcpy(server, g_server.c_str(), g_server.size() + 1);
    *port = g_port;
    return 1;
}

// The answer of every function right check from now on; a negative answer
// puts the default back.
TEST_TEAMLOGIN_API void TestTeamlogin_ScriptFuncRight(int answer) { g_funcRightAnswer = answer; }

// 1 for the user "U1" holding function 2 of subsystem 1, else 0 (unless scripted).
TEST_TEAMLOGIN_API int _IfUserHaveOneFuncRight(const char* userId, int subsystemId, int funcNo, int subFuncNo) {
    g_lastCall = std::string("func|") + userId + "|" + std::to_string(subsystemId) + "|" + std::to_string(funcNo) +
                 "|" + std::to_string(subFuncNo);
    if (g_funcRightAnswer >= 0) return g_funcRightAnswer;
    return std::strcmp(userId, "U1") == 0 && subsystemId == 1 && funcNo == 2 && subFuncNo == 0 ? 1 : 0;
}

// 1 for the user "U1" as super administrator (right type 0).
TEST_TEAMLOGIN_API int _IfUserHaveOneManagerRight(const char* userId, int rightType) {
    return std::strcmp(userId, "U1") == 0 && rightType == 0 ? 1 : 0;
}

TEST_TEAMLOGIN_API int _InputAndLogIn(int rightsSubsystemId, CTeamadminInfo* user, int loginSubsystemNo,
                                      const char* loginSubsystemName) {
    g_lastCall = "login|" + std::to_string(rightsSubsystemId) + "|" + std::to_string(loginSubsystemNo) + "|[" +
                 loginSubsystemName + "]";
    if (g_loginScripted) {
        if (g_loginResult == 1) {
            SetInfoText(user->UserID, g_loginUserId);
            SetInfoText(user->UserName, g_loginUserName);
        }
        return g_loginResult;
    }
    SetInfoText(user->UserID, "U1");
    SetInfoText(user->UserName, "张三");
    return 1;
}

// From now on the login dialog answers `result` and, on 1, logs in the user
// `userId` named `userName`; a null id puts the default login (U1) back.
TEST_TEAMLOGIN_API void TestTeamlogin_ScriptLogIn(int result, const char* userId, const char* userName) {
    g_loginScripted = userId != nullptr;
    g_loginResult = result;
    g_loginUserId = userId ? userId : "";
    g_loginUserName = userName ? userName : "";
}

TEST_TEAMLOGIN_API int _SetLogPara(int mode) { return mode == 3 ? 1 : 0; }

// From now on the multi-user picker answers `result` and, on 1, gives
// `ids` as the chosen users; a null list puts the default picker back.
TEST_TEAMLOGIN_API void TestTeamlogin_ScriptSelUser(const std::vector<std::string>* ids, int result) {
    g_pickScripted = ids != nullptr;
    g_pickedIds = ids ? *ids : std::vector<std::string>();
    g_pickResult = result;
}

// Chooses "U9" beside the users shown as chosen (unless scripted); records
// the users shown as chosen.
TEST_TEAMLOGIN_API int _SelUser(void* parentWindow, std::vector<std::string>* userIds) {
    g_lastCall = "seluser";
    for (const std::string& id : *userIds) g_lastCall += "|" + id;
    if (g_pickScripted) {
        if (g_pickResult == 1) *userIds = g_pickedIds;
        return g_pickResult;
    }
    if (parentWindow) return 0;
    userIds->push_back("U9");
    return 1;
}

#ifndef TEST_TEAMLOGIN_WITHOUT_PICKERS
TEST_TEAMLOGIN_API int _SelOneUser(void*, char* userId, char* userName) {
    std::strcpy(userId, "U2");
    if (userName) std::strcpy(userName, "李四");
    return 1;
}

// Knows the users U1, U2 (whom _SelOneUser picks) and, as the
// administration pages' tests store them, SU2 and SU3.
TEST_TEAMLOGIN_API int _GetUserOrRolesName(const char* id, int kind, char* name) {
    static const char* const known[][2] = {{"U1", "张三"}, {"U2", "李四"}, {"SU2", "李四"}, {"SU3", "Wang Wu"}};
    if (kind != 0) return 0;
    for (const auto& user : known) {
        if (std::strcmp(id, user[0]) != 0) continue;
        std::strcpy(name, user[1]);
        return 1;
    }
    return 0;
}
#endif

TEST_TEAMLOGIN_API int _UserLogIn(const char* loginName, const char* password, CTeamadminInfo* user,
                                  int loginSubsystemNo, const char* loginSubsystemName, int* flag) {
    g_lastCall = std::string("userlogin|") + loginName + "|" + password + "|" + std::to_string(loginSubsystemNo) +
                 "|[" + loginSubsystemName + "]|" + std::to_string(*flag);
    SetInfoText(user->LoginName, loginName);
    *flag = 1;
    return 1;
}

TEST_TEAMLOGIN_API int _UserLogOut() {
    g_lastCall = "logout";
    return 1;
}

TEST_TEAMLOGIN_API int _CheckVersion(const char* productId, const char* version) {
    return std::strcmp(productId, "RkTeam") == 0 && std::strcmp(version, "1.0") == 0 ? 1 : 0;
}
