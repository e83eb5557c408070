#pragma once

#include "cloud/SitevaultExport.h"
#include "collab/admin/CRkPartDllLinker.h"

#include <cstdint>

// The cloud-data library as a part of a host program of the collaboration
// platform. The host hands the linker the server and the user it logged in,
// initialises it, and offers its seven functions (project management,
// project users, models, construction teams, monitoring sources, project
// information, a test dialog); each runs its management dialog modally
// after the user client confirmed the user's right to that function (right
// group 2, function number index + 1). The test dialog also needs the
// developer setting: value "DeveloperMode" = 1 under key path
// "Tarnel\RkStratahub\Sitevault" of the user's settings store.
class CRkStratahubDataLinker : public CRkPartDllLinker {
public:
    static constexpr int32_t kFunctionCount = 7;
    static constexpr int32_t kRightGroup = 2;

    // Once: makes the user-client loader from the library's folder when none
    // exists, tells it the server, and takes the server and the user into
    // the session. It does not log the session in.
    void Initialize() override;
    // The library has no page windows: nothing to hide.
    void HideFuncWindows() override {}
    int32_t GetFuncCount() override { return kFunctionCount; }
    // The function `index` (0 to 6): run kind 1, rights subsystem 2, number
    // index + 1, name, description and bitmap; every field zero or empty for
    // any other index.
    PartFuncInfo* GetFuncInfo(PartFuncInfo* info, int32_t index) override;
    // 1 when initialised, the user holds the function's right and, for the
    // test dialog, the developer setting is on; else 0. Shows nothing.
    int HasFuncRight(int32_t index) override;
    // Shows the refusal when HasFuncRight is 0; always null (no page windows).
    void* CreateFuncWindow(int32_t index) override;
    // Refuses with "对不起,您没有此项功能操作权限 !" and 0 when HasFuncRight is
    // 0; otherwise runs the function's dialog owned by `parentWindow` (a
    // QWidget or null) and answers 1.
    int RunFunc(int32_t index, void* parentWindow) override;
    int Reserved1(int32_t) override { return 1; }
    int RefreshFunc(int32_t) override { return 1; }
    int Reserved2(void*) override { return 1; }
    int Reserved3(void*, int32_t) override { return 1; }
    int Reserved4(void*, int32_t) override { return 1; }

    int32_t m_bConnected = 0;
};

// 1 when the developer setting is on.
bool IsDeveloperModeOn();

extern "C" {

// Stores the library's one linker into `*linker` and answers 1 (0 for a null
// pointer). The linker belongs to the library.
SITEVAULT_API int32_t _GetRkPartDllLinker(CRkPartDllLinker** linker);

}
