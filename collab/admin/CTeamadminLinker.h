#pragma once

#include "collab/admin/CRkPartDllLinker.h"

#include <memory>

class CDlgDepart;
class CDlgManagerDll;
class CDlgUser;

#define TEAMADMIN_API __attribute__((visibility("default")))

// The administration library as a part of a host program: three page
// functions (users, departments, subsystem administrators and rights) of
// rights subsystem 1, each a modeless page the linker makes once, after the
// user client confirmed the logged-in user's right to it. Index 3 (online
// users, function 9) is described and checked but has no page here. The
// windows CreateFuncWindow hands out are the pages' QWidget, parentless and
// hidden, for the host to embed.
class CTeamadminLinker : public CRkPartDllLinker {
public:
    static constexpr int32_t kFunctionCount = 3;
    static constexpr int32_t kSubsystemId = 1;

    CTeamadminLinker();
    ~CTeamadminLinker();

    void Initialize() override;
    void HideFuncWindows() override;
    int32_t GetFuncCount() override { return kFunctionCount; }
    PartFuncInfo* GetFuncInfo(PartFuncInfo* info, int32_t index) override;
    int HasFuncRight(int32_t index) override;
    void* CreateFuncWindow(int32_t index) override;
    int RunFunc(int32_t index, void* parentWindow) override;
    int Reserved1(int32_t) override { return 1; }
    int RefreshFunc(int32_t index) override;
    int Reserved2(void*) override { return 1; }
    int Reserved3(void*, int32_t) override { return 1; }
    int Reserved4(void*, int32_t) override { return 1; }

    bool IsInitialized() const { return m_bInitialized; }

private:
    void ShowNoRight();

    std::unique_ptr<CDlgUser> m_pUserPage;
    std::unique_ptr<CDlgDepart> m_pDepartPage;
    std::unique_ptr<CDlgManagerDll> m_pManagerPage;
    bool m_bInitialized = false;
};

// The library's only export: the address of its one linker object. 1.
extern "C" TEAMADMIN_API int32_t _GetRkPartDllLinker(CRkPartDllLinker** linker);
