#pragma once

#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DynamicLibrary;
}

// The Windows error code a failed load of `file` is reported with, from the
// loader's text: 126 for a missing file (or a missing dependency), 127 for a
// missing symbol of a dependency, 193 for a file that is no library.
int LibraryLoadErrorCode(const std::filesystem::path& file, const std::string& loaderText);

// The loader of the user client that a collaboration part library carries.
// It loads the TCP client, the net-call layer and the user client when it is
// made and keeps them loaded until it is destroyed; each wrapper looks its
// export up in the user client by name at every call, so that a missing user
// client, or one of another version, shows as a result code instead of a
// library that cannot load:
//   -100  the user client is not loaded;
//   -200  the user client lacks the export;
//   any other value: the export's own result.
// Texts are GBK. Output texts are the caller's and are left as they were when
// the wrapper answers -100 or -200 (GetUserOrRolesName excepted).
class CTeamadminAPI {
public:
    static constexpr int kNotLoaded = -100;
    static constexpr int kNoExport = -200;

    // Loads "Sockrelay", "Linkrelay" and "Teamlogin" (with the platform's
    // module suffix) from `folder`, in this order; an empty folder stands for
    // the folder of the library this loader is compiled into, so the files
    // are never looked for on the system's search path. When the user client
    // does not load, one message box names the file and the system's error
    // code; the other two fail silently. The login subsystem number and name
    // go with every login.
    CTeamadminAPI(const std::filesystem::path& folder, int32_t loginSubsystemNo, std::string loginSubsystemName);
    // Frees the user client, the net-call layer and the TCP client, in this order.
    virtual ~CTeamadminAPI();
    CTeamadminAPI(const CTeamadminAPI&) = delete;
    CTeamadminAPI& operator=(const CTeamadminAPI&) = delete;

    // True when the user client is loaded.
    bool IsUserClientLoaded() const;

    // _SetServerInfo: the user client sends its later requests to this server.
    int SetServerInfo(const std::string& serverName, uint32_t port);
    // _GetServerInfo: the user client's current server.
    int GetServerInfo(std::string& serverName, uint32_t& port);
    // _IfUserHaveOneFuncRight: 1 when the user holds the right to the function
    // (sub-function 0) or to one of its sub-functions.
    int IfUserHaveOneFuncRight(const CTeamadminInfo& user, int32_t subsystemId, int32_t funcNo, int32_t subFuncNo);
    // _IfUserHaveOneManagerRight: 1 when the user holds the administrator
    // right type (0: super administrator).
    int IfUserHaveOneManagerRight(const CTeamadminInfo& user, int32_t rightType);
    // _InputAndLogIn: the login dialog; 1 when a user logged in (`user` then
    // describes the user), 2 when the user cancelled.
    int InputAndLogIn(int32_t rightsSubsystemId, CTeamadminInfo& user);
    // _SetLogPara: the login-parameter dialog; 1 when confirmed.
    int SetLogPara(int32_t mode);
    // _SelUser: the multi-user picker; `userIds` in: the ids shown as chosen,
    // out (on 1): the chosen ids.
    int SelUser(void* parentWindow, std::vector<std::string>& userIds);
    // _SelOneUser: the one-user picker; on 1 the chosen user's id and, when
    // `userName` is given, name.
    int SelOneUser(void* parentWindow, std::string& userId, std::string* userName);
    // _GetUserOrRolesName: the name of a user (kind 0) or a department (kind
    // 1). `name` is emptied once the user client is found loaded.
    int GetUserOrRolesName(const std::string& id, int32_t kind, std::string& name);
    // _UserLogIn with the login subsystem number and name.
    int UserLogIn(const std::string& loginName, const std::string& password, CTeamadminInfo& user, int32_t& flag);
    // _UserLogOut.
    int UserLogOut();
    // _CheckVersion.
    int CheckVersion(const std::string& productId, const std::string& version);

private:
    // The export `name` of the user client, or null with `failure` set to
    // kNotLoaded or kNoExport.
    void* FindExport(const char* name, int& failure) const;

    std::unique_ptr<platform::DynamicLibrary> m_pTeamlogin;
    std::unique_ptr<platform::DynamicLibrary> m_pLinkrelay;
    std::unique_ptr<platform::DynamicLibrary> m_pSockrelay;
    int32_t m_nLoginSubsystemNo;
    std::string m_strLoginSubsystemName;
};
