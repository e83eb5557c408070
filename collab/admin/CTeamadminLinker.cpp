/*
 * Presents the administration pages to a host through the part interface. The host has the linker
 * initialised first, which copies the server and user into the shared context; until then every
 * right check answers 0. A static table maps a page index to its function number, and HasFuncRight
 * sends that number to the user client before a window is handed out or a run is allowed. Pages
 * are built on first request and then kept, so hiding and refreshing act only on those that exist.
 */
#include "collab/admin/CTeamadminLinker.h"

#include "collab/admin/CTeamadminAPI.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgDepart.h"
#include "collab/admin/pages/CDlgManagerDll.h"
#include "collab/admin/pages/CDlgUser.h"

#include "platform/os/Prompt.h"

#include <QCoreApplication>

namespace {

struct LinkerFunction {
    const char* name;
    const char* descrip;
    const char* bitmap;
    int32_t funcNo;
    int32_t flag;
};

// The functions the host lists (indexes 0 to 2) and the one it may ask about (3).
constexpr LinkerFunction kLinkerFunctions[] = {
    {"用户管理", "用于管理协同系统用户信息。", "IDB_User", 1, 0},
    {"部门管理", "用于管理组织机构信息。", "IDB_DEPART", 2, 0},
    {"权限管理", "用于设置“协同子系统管理员”及权限。", "IDB_RIGHT", 3, 1},
    {"在线用户", "用于查看当前在线的协同系统用户。", "IDB_SEEPART", 9, 0},
};

}  // namespace

CTeamadminLinker::CTeamadminLinker() = default;

CTeamadminLinker::~CTeamadminLinker() {
    // Unloaded at the program's exit, after its application object ended:
    // windows can no longer be destroyed then, and the process ends anyway.
    if (QCoreApplication::instance() == nullptr) {
        (void)m_pUserPage.release();
        (void)m_pDepartPage.release();
        (void)m_pManagerPage.release();
    }
}

// Only the first call takes effect: a server or user changed in the members afterwards does not
// reach the context through here. Without a user client the linker still counts as initialised,
// and the right checks then answer 0.
void CTeamadminLinker::Initialize() {
    if (m_bInitialized) return;
    teamadmin::SetContextServer(m_strServerName, uint32_t(m_nServerPort));
    if (CTeamadminAPI* client = teamadmin::UserClient()) client->SetServerInfo(m_strServerName, uint32_t(m_nServerPort));
    teamadmin::SetContextUser(m_userInfo);
    m_bInitialized = true;
}

void CTeamadminLinker::HideFuncWindows() {
    if (m_pUserPage) m_pUserPage->hide();
    if (m_pDepartPage) m_pDepartPage->hide();
    if (m_pManagerPage) m_pManagerPage->hide();
}

PartFuncInfo* CTeamadminLinker::GetFuncInfo(PartFuncInfo* info, int32_t index) {
    if (info == nullptr) return nullptr;
    info->m_nAttr0 = 0;
    info->m_nRunKind = 0;
    info->m_nSubsystemId = kSubsystemId;
    info->m_nSubCount = 0;
    // The bound is the table's size, 4, not kFunctionCount, so index 3 is still described. Indexes
    // such as -1 or 4 get a blank record with function number 0.
    if (index < 0 || index >= int32_t(std::size(kLinkerFunctions))) {
        info->m_nFlag = 0;
        info->m_strName.clear();
        info->m_strDescrip.clear();
        info->m_strBitmap.clear();
        info->m_nFuncNo = 0;
        return info;
    }
    const LinkerFunction& function = kLinkerFunctions[index];
    info->m_nFlag = function.flag;
    info->m_strName = function.name;
    info->m_strDescrip = function.descrip;
    info->m_strBitmap = function.bitmap;
    info->m_nFuncNo = function.funcNo;
    return info;
}

int CTeamadminLinker::HasFuncRight(int32_t index) {
    if (!m_bInitialized) return 0;
    CTeamadminAPI* client = teamadmin::UserClient();
    if (client == nullptr) return 0;
    PartFuncInfo info;
    GetFuncInfo(&info, index);
    // Folds every answer but 1 into 0, so a negative result code reads as "no right". Index 1, for
    // example, asks for function 2 of subsystem 1, with sub-function 0 meaning the function
    // itself.
    return client->IfUserHaveOneFuncRight(m_userInfo, info.m_nSubsystemId, info.m_nFuncNo, 0) == 1 ? 1 : 0;
}

void CTeamadminLinker::ShowNoRight() { platform::messageBoxGbk("对不起,您没有此项功能操作权限 !", ""); }

void* CTeamadminLinker::CreateFuncWindow(int32_t index) {
    // The right is asked for at every call, even when the page already exists.
    if (HasFuncRight(index) == 0) {
        ShowNoRight();
        return nullptr;
    }
    switch (index) {
    case 0:
        if (!m_pUserPage) {
            m_pUserPage = std::make_unique<CDlgUser>();
            m_pUserPage->Create();
            // Users are loaded only when the page is made; a later call returns the same page as
            // it stands, and RefreshFunc reloads it.
            m_pUserPage->LoadUsers();
        }
        // The cast fixes which base address goes into the void pointer, as the host can only turn
        // it back into a QWidget. The linker keeps ownership.
        return static_cast<QWidget*>(m_pUserPage.get());
    case 1:
        if (!m_pDepartPage) {
            m_pDepartPage = std::make_unique<CDlgDepart>();
            m_pDepartPage->Create();
        }
        return static_cast<QWidget*>(m_pDepartPage.get());
    case 2:
        if (!m_pManagerPage) {
            m_pManagerPage = std::make_unique<CDlgManagerDll>();
            m_pManagerPage->Create();
        }
        return static_cast<QWidget*>(m_pManagerPage.get());
    default: return nullptr;
    }
}

// Opens nothing itself; 1 only tells the host that the user may go on.
int CTeamadminLinker::RunFunc(int32_t index, void*) {
    if (HasFuncRight(index) == 1) return 1;
    ShowNoRight();
    return 0;
}

int CTeamadminLinker::RefreshFunc(int32_t index) {
    switch (index) {
    case 0:
        // A page not made yet has nothing to refresh and answers 0, while an index without a page
        // answers 1.
        if (!m_pUserPage) return 0;
        m_pUserPage->LoadUsers();
        return 1;
    case 1:
        if (!m_pDepartPage) return 0;
        m_pDepartPage->Refresh();
        return 1;
    case 2:
        if (!m_pManagerPage) return 0;
        m_pManagerPage->RefreshList();
        return 1;
    default: return 1;
    }
}
