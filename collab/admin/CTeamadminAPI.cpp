/*
 * Loads the user client library at run time and forwards calls to its exports, converting between
 * std::string and the raw buffers those exports fill. The constructor opens two other libraries
 * and then the client. Each forwarding method looks its export up by name on every call and casts
 * the address to the function type declared here, so that type must match the export exactly. When
 * the client or the export is absent, the method returns a failure code instead of calling, so
 * load failures and the client's own results reach the caller through the same int.
 */
#include "collab/admin/CTeamadminAPI.h"

#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"

#include <cstring>
#include <system_error>

namespace {

// The exports of the user client as this loader calls them.
using SetServerInfoFn = int (*)(const char* server, unsigned int port);
using GetServerInfoFn = int (*)(char* server, unsigned int* port);
using IfUserHaveOneFuncRightFn = int (*)(const char* userId, int subsystemId, int funcNo, int subFuncNo);
using IfUserHaveOneManagerRightFn = int (*)(const char* userId, int rightType);
using InputAndLogInFn = int (*)(int rightsSubsystemId, CTeamadminInfo* user, int loginSubsystemNo,
                                const char* loginSubsystemName);
using SetLogParaFn = int (*)(int mode);
using SelUserFn = int (*)(void* parentWindow, std::vector<std::string>* userIds);
using SelOneUserFn = int (*)(void* parentWindow, char* userId, char* userName);
using GetUserOrRolesNameFn = int (*)(const char* id, int kind, char* name);
using UserLogInFn = int (*)(const char* loginName, const char* password, CTeamadminInfo* user, int loginSubsystemNo,
                            const char* loginSubsystemName, int* flag);
using UserLogOutFn = int (*)();
using CheckVersionFn = int (*)(const char* productId, const char* version);

// Buffers the user client fills: an id takes 15 bytes, a name 51; the
// server name is as long as it was set (a host name has at most 253 bytes).
constexpr std::size_t kIdBuffer = 64;
constexpr std::size_t kNameBuffer = 64;
constexpr std::size_t kServerBuffer = 1024;

std::string ModuleFileName(const char* name) { return std::string(name) + platform::kModuleSuffix; }

// Stops at the first zero byte or at size, so a buffer filled without a terminator is still read
// within its bounds.
std::string BufferText(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// Where an empty folder points: the library this loader is compiled into.
void LoaderAnchor() {}

// The Windows error codes a failed load is reported with: a missing file (or
// one of its dependencies), a missing symbol of a dependency, a bad file.
constexpr int kErrorModNotFound = 126;
constexpr int kErrorProcNotFound = 127;
constexpr int kErrorBadExeFormat = 193;

}  // namespace

// Checks the file before the loader text, because one code covers two cases: a file that is
// absent, and a file that exists but whose loader text says a shared object could not be opened,
// which means a dependency is missing; both give 126. An existing file with "undefined symbol"
// gives 127, and any other text, even an empty one, gives 193.
int LibraryLoadErrorCode(const std::filesystem::path& file, const std::string& loaderText) {
    std::error_code ec;
    // With the error_code overload a failing status query returns false rather than throwing, so
    // it also ends as 126.
    if (!std::filesystem::exists(file, ec)) return kErrorModNotFound;
    if (loaderText.find("cannot open shared object file") != std::string::npos) return kErrorModNotFound;
    if (loaderText.find("undefined symbol") != std::string::npos) return kErrorProcNotFound;
    return kErrorBadExeFormat;
}

// A failed load of the client shows a message but does not throw; the object stays usable and its
// forwarding methods answer kNotLoaded.
CTeamadminAPI::CTeamadminAPI(const std::filesystem::path& folder, int32_t loginSubsystemNo,
                             std::string loginSubsystemName)
    : m_nLoginSubsystemNo(loginSubsystemNo), m_strLoginSubsystemName(std::move(loginSubsystemName)) {
    const std::filesystem::path from =
        folder.empty() ? platform::moduleFolderOf(reinterpret_cast<const void*>(&LoaderAnchor)) : folder;
    // Both are opened before the client and held in members, so they are already in the process
    // when the client loads. A failure of either is not reported here; only the client's is.
    m_pSockrelay = platform::DynamicLibrary::openFromFolder(from, ModuleFileName("Sockrelay"));
    m_pLinkrelay = platform::DynamicLibrary::openFromFolder(from, ModuleFileName("Linkrelay"));
    const std::string teamlogin = ModuleFileName("Teamlogin");
    std::string error;
    m_pTeamlogin = platform::DynamicLibrary::openFromFolder(from, teamlogin, &error);
    if (!m_pTeamlogin) {
        const int code = LibraryLoadErrorCode(from / teamlogin, error);
        platform::messageBoxGbk(teamlogin + "加载失败 !\r\n" + "ErrorCode: " + std::to_string(code), "");
    }
}

CTeamadminAPI::~CTeamadminAPI() {
    // Releases in the reverse order of opening, so the client goes while the two libraries opened
    // before it are still held. Implicit destruction would follow the member declarations instead.
    m_pTeamlogin.reset();
    m_pLinkrelay.reset();
    m_pSockrelay.reset();
}

bool CTeamadminAPI::IsUserClientLoaded() const { return m_pTeamlogin != nullptr; }

// Writes failure only when it returns null, so callers may read it only then; the two codes tell a
// missing library from a missing export.
void* CTeamadminAPI::FindExport(const char* name, int& failure) const {
    if (!m_pTeamlogin) {
        failure = kNotLoaded;
        return nullptr;
    }
    void* address = m_pTeamlogin->symbol(name);
    if (!address) failure = kNoExport;
    return address;
}

int CTeamadminAPI::SetServerInfo(const std::string& serverName, uint32_t port) {
    int failure = 0;
    const auto fn = reinterpret_cast<SetServerInfoFn>(FindExport("_SetServerInfo", failure));
    return fn ? fn(serverName.c_str(), port) : failure;
}

int CTeamadminAPI::GetServerInfo(std::string& serverName, uint32_t& port) {
    int failure = 0;
    const auto fn = reinterpret_cast<GetServerInfoFn>(FindExport("_GetServerInfo", failure));
    if (!fn) return failure;
    char buffer[kServerBuffer] = {};
    // Starts from the caller's port, so an export that leaves it alone changes nothing. The zeroed
    // buffer likewise yields an empty name if nothing is written. Both outputs are assigned
    // whatever the result is.
    unsigned int value = port;
    const int result = fn(buffer, &value);
    serverName = BufferText(buffer, sizeof buffer);
    port = value;
    return result;
}

int CTeamadminAPI::IfUserHaveOneFuncRight(const CTeamadminInfo& user, int32_t subsystemId, int32_t funcNo,
                                          int32_t subFuncNo) {
    int failure = 0;
    const auto fn = reinterpret_cast<IfUserHaveOneFuncRightFn>(FindExport("_IfUserHaveOneFuncRight", failure));
    if (!fn) return failure;
    // The named copy keeps the text alive for the pointer passed to the export.
    const std::string userId = GetInfoText(user.UserID);
    return fn(userId.c_str(), subsystemId, funcNo, subFuncNo);
}

int CTeamadminAPI::IfUserHaveOneManagerRight(const CTeamadminInfo& user, int32_t rightType) {
    int failure = 0;
    const auto fn =
        reinterpret_cast<IfUserHaveOneManagerRightFn>(FindExport("_IfUserHaveOneManagerRight", failure));
    if (!fn) return failure;
    const std::string userId = GetInfoText(user.UserID);
    return fn(userId.c_str(), rightType);
}

int CTeamadminAPI::InputAndLogIn(int32_t rightsSubsystemId, CTeamadminInfo& user) {
    int failure = 0;
    const auto fn = reinterpret_cast<InputAndLogInFn>(FindExport("_InputAndLogIn", failure));
    if (!fn) return failure;
    // The client gets the address of the caller's own record. The login subsystem is fixed at
    // construction, while the rights subsystem is chosen per call.
    return fn(rightsSubsystemId, &user, m_nLoginSubsystemNo, m_strLoginSubsystemName.c_str());
}

int CTeamadminAPI::SetLogPara(int32_t mode) {
    int failure = 0;
    const auto fn = reinterpret_cast<SetLogParaFn>(FindExport("_SetLogPara", failure));
    return fn ? fn(mode) : failure;
}

int CTeamadminAPI::SelUser(void* parentWindow, std::vector<std::string>& userIds) {
    int failure = 0;
    const auto fn = reinterpret_cast<SelUserFn>(FindExport("_SelUser", failure));
    // The vector itself crosses the library boundary, so both sides must be built with the same
    // standard library and allocator.
    return fn ? fn(parentWindow, &userIds) : failure;
}

int CTeamadminAPI::SelOneUser(void* parentWindow, std::string& userId, std::string* userName) {
    int failure = 0;
    const auto fn = reinterpret_cast<SelOneUserFn>(FindExport("_SelOneUser", failure));
    if (!fn) return failure;
    char idBuffer[kIdBuffer] = {};
    char nameBuffer[kNameBuffer] = {};
    // A null name pointer tells the export that the caller wants only the id.
    const int result = fn(parentWindow, idBuffer, userName ? nameBuffer : nullptr);
    // Only a result of 1 touches the outputs; after any other result the caller's strings keep
    // their old values.
    if (result == 1) {
        userId = BufferText(idBuffer, sizeof idBuffer);
        if (userName) *userName = BufferText(nameBuffer, sizeof nameBuffer);
    }
    return result;
}

int CTeamadminAPI::GetUserOrRolesName(const std::string& id, int32_t kind, std::string& name) {
    // Tested before the clear, so without the client the name keeps its old text, whereas a
    // missing export leaves it empty.
    if (!m_pTeamlogin) return kNotLoaded;
    name.clear();
    int failure = 0;
    const auto fn = reinterpret_cast<GetUserOrRolesNameFn>(FindExport("_GetUserOrRolesName", failure));
    if (!fn) return failure;
    char buffer[kNameBuffer] = {};
    const int result = fn(id.c_str(), kind, buffer);
    name = BufferText(buffer, sizeof buffer);
    return result;
}

int CTeamadminAPI::UserLogIn(const std::string& loginName, const std::string& password, CTeamadminInfo& user,
                             int32_t& flag) {
    int failure = 0;
    const auto fn = reinterpret_cast<UserLogInFn>(FindExport("_UserLogIn", failure));
    if (!fn) return failure;
    // The flag travels both ways: the caller's value goes in, and whatever the export leaves there
    // comes back, regardless of the result.
    int value = flag;
    const int result = fn(loginName.c_str(), password.c_str(), &user, m_nLoginSubsystemNo,
                          m_strLoginSubsystemName.c_str(), &value);
    flag = value;
    return result;
}

int CTeamadminAPI::UserLogOut() {
    int failure = 0;
    const auto fn = reinterpret_cast<UserLogOutFn>(FindExport("_UserLogOut", failure));
    return fn ? fn() : failure;
}

int CTeamadminAPI::CheckVersion(const std::string& productId, const std::string& version) {
    int failure = 0;
    const auto fn = reinterpret_cast<CheckVersionFn>(FindExport("_CheckVersion", failure));
    return fn ? fn(productId.c_str(), version.c_str()) : failure;
}
