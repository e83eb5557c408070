/*
 * Presents the library to a host program as one linker object with seven functions. The host
 * fetches it with _GetRkPartDllLinker, and Initialize copies the linker's server and user into the
 * session values. After that an index selects everything about a function: its table row, its
 * right number and its dialog in RunFunc. HasFuncRight is the common gate and refuses until
 * Initialize has run.
 */
#include "cloud/session/StratahubDataLinker.h"

#include "cloud/session/Login.h"
#include "cloud/session/ManagementDialogs.h"
#include "cloud/session/Session.h"
#include "collab/admin/CTeamadminAPI.h"
#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/SettingsStore.h"

namespace {

struct LinkerFunction {
    const char* name;
    const char* description;
    const char* bitmap;
};

// The position is the function's index, so the order is fixed by the right numbers and by the
// switch in RunFunc: row 2 needs right 3 and runs case 2. A row inserted in the middle would shift
// the rights of those after it.
constexpr LinkerFunction kLinkerFunctions[CRkStratahubDataLinker::kFunctionCount] = {
    {"项目管理", "用于管理项目", "IDB_Project_MGR"},
    {"用户管理", "用于管理项目用户", "IDB_User_MGR"},
    {"模型管理", "用于管理BIM模型", "IDB_MODEL_MGR"},
    {"施工队管理", "用于管理施工队", "IDB_SGTEAM_MGR"},
    {"监测源管理", "用于管理监测数据源", "IDB_VENDER_MGR"},
    {"项目信息", "用于查看当前项目信息", "IDB_PRJ_INFO"},
    {"测试界面", "用于内部测试功能", "IDB_PRJ_INFO"},
};
// Must follow the test dialog's row if that moves, or the developer setting would guard another
// function.
constexpr int32_t kTestDialogIndex = 6;

bool isLinkerFunction(int32_t index) { return index >= 0 && index < CRkStratahubDataLinker::kFunctionCount; }

void showNoRight() {
    platform::messageBoxGbk("对不起,您没有此项功能操作权限 !", "Sitevault", platform::MB_OK);
}

CRkStratahubDataLinker theStratahubDataLinker;

}  // namespace

bool IsDeveloperModeOn() {
    const platform::SettingsStore store = platform::SettingsStore::user();
    constexpr const wchar_t* keyPath = L"Tarnel\\RkStratahub\\Sitevault";
    // A stored number decides alone: with the number 0, a text "1" is not looked at. The text
    // counts only when there is no number, and must be exactly "1".
    if (const std::optional<uint32_t> number = store.getNumber(keyPath, L"DeveloperMode")) return *number == 1;
    const std::optional<std::wstring> text = store.getString(keyPath, L"DeveloperMode");
    return text && *text == L"1";
}

void CRkStratahubDataLinker::Initialize() {
    // Later calls do nothing, so a server or user changed in the linker afterwards does not reach
    // the session.
    if (m_bConnected) return;
    if (!g_pTeamadminAPI) {
        g_pTeamadminAPI = std::make_unique<CTeamadminAPI>(platform::pathFromGbk(g_strModuleFolder),
                                                          kLoginSubsystemId, " ");
    }
    g_pTeamadminAPI->SetServerInfo(m_strServerName, static_cast<uint32_t>(m_nServerPort));
    g_strComputerName = ReadComputerName();
    g_UserInfo = m_userInfo;
    g_strUserID = GetInfoText(m_userInfo.UserID);
    g_strUserName = GetInfoText(m_userInfo.UserName);
    g_strUserPwd = GetInfoText(m_userInfo.UserPwd);
    g_strLoginName = GetInfoText(m_userInfo.LoginName);
    // Sets the session's server name and port as well as the net-call layer's, which is why they
    // are not assigned here directly.
    _SetConinfo(m_strServerName.c_str(), m_nServerPort);
    g_UserInfo = m_userInfo;
    // Set last, so that an exception on the way leaves it 0 and the next call repeats the whole
    // setup.
    m_bConnected = 1;
}

PartFuncInfo* CRkStratahubDataLinker::GetFuncInfo(PartFuncInfo* info, int32_t index) {
    if (!info) return info;
    *info = PartFuncInfo{};
    if (!isLinkerFunction(index)) return info;
    const LinkerFunction& function = kLinkerFunctions[index];
    info->m_nRunKind = 1;
    info->m_nSubsystemId = kRightGroup;
    info->m_nFuncNo = index + 1;
    info->m_strName = function.name;
    info->m_strDescrip = function.description;
    info->m_strBitmap = function.bitmap;
    return info;
}

int CRkStratahubDataLinker::HasFuncRight(int32_t index) {
    if (!m_bConnected || !isLinkerFunction(index) || !g_pTeamadminAPI) return 0;
    if (index == kTestDialogIndex && !IsDeveloperModeOn()) return 0;
    // Asks about the linker's own user record, not g_UserInfo. Any answer other than 1 counts as
    // no right.
    return g_pTeamadminAPI->IfUserHaveOneFuncRight(m_userInfo, kRightGroup, index + 1, 0) == 1 ? 1 : 0;
}

void* CRkStratahubDataLinker::CreateFuncWindow(int32_t index) {
    if (!HasFuncRight(index)) showNoRight();
    // Null comes back with or without the right, so the host cannot read a refusal from it.
    return nullptr;
}

int CRkStratahubDataLinker::RunFunc(int32_t index, void* parentWindow) {
    // The right is checked again on each run, whatever the host asked before; this also keeps
    // indexes outside 0 to 6 from the switch.
    if (!HasFuncRight(index)) {
        showNoRight();
        return 0;
    }
    switch (index) {
    case 0: RunProjectMgrDialog(parentWindow); break;
    case 1: RunProjectUserMgrDialog(parentWindow, g_strProjectId); break;
    case 2: RunModelMgrDialog(parentWindow, g_strProjectId); break;
    case 3: RunSgTeamMgrDialog(parentWindow, g_strProjectId); break;
    case 4: RunVenderMgrDialog(parentWindow, g_strProjectId); break;
    case 5: ShowProjectInfo(parentWindow, g_strProjectId); break;
    case 6: RunTestDialog(parentWindow); break;
    default: break;
    }
    return 1;
}

extern "C" int32_t _GetRkPartDllLinker(CRkPartDllLinker** linker) {
    if (!linker) return 0;
    *linker = &theStratahubDataLinker;
    return 1;
}
