#pragma once

#include "collab/admin/FuncRegSubItem.h"
#include "collab/common/CTeamadminInfo.h"

#include <cstdint>
#include <string>

// The description of one function of a part library, as its host lists it.
// Texts are GBK.
struct PartFuncInfo {
    int32_t m_nAttr0 = 0;        // not set by the libraries
    int32_t m_nRunKind = 0;      // 0: a page window CreateFuncWindow returns; 1: a modal dialog RunFunc runs
    int32_t m_nFlag = 0;         // 1 for a rights-management function; read by nobody
    std::string m_strName;       // shown by the host
    std::string m_strDescrip;
    std::string m_strBitmap;     // name of the host's bitmap resource that pictures the function
    int32_t m_nSubsystemId = 0;  // the subsystem under which the function's rights are stored
    int32_t m_nFuncNo = 0;       // the function's bit in its subsystem's rights mask
    int32_t m_nSubCount = 0;     // sub-functions in use
    FuncRegSubItem m_subItems[kMaxFuncSubItems];
};

// The contract between a part library and the host program that embeds it:
// the host takes the library's one linker object, hands it the server and
// the logged-in user, initialises it once, then lists, checks and opens the
// library's functions. The order of the virtual functions and of the data
// members is fixed, because the host calls and reads them by position. The
// host never deletes a linker, so there is no virtual destructor; the
// destructor is protected so that nobody can delete one through this class.
class CRkPartDllLinker {
public:
    // Stores the server the library's requests go to.
    virtual void SetServer(const char* serverName, int32_t port);
    // Copies the logged-in user's record whole (nothing for a null record).
    virtual void SetLoginUser(const CTeamadminInfo* user);
    // Takes the server and the user into the library; runs once.
    virtual void Initialize() = 0;
    // Hides the window of every page that exists.
    virtual void HideFuncWindows() = 0;
    // The number of functions the host lists.
    virtual int32_t GetFuncCount() = 0;
    // Fills `info` with the function `index`; answers `info`.
    virtual PartFuncInfo* GetFuncInfo(PartFuncInfo* info, int32_t index) = 0;
    // 1 when the logged-in user may use the function, else 0.
    virtual int HasFuncRight(int32_t index) = 0;
    // The page window of a page function (made once), or null.
    virtual void* CreateFuncWindow(int32_t index) = 0;
    // Runs a dialog function: 1 or 0.
    virtual int RunFunc(int32_t index, void* parentWindow) = 0;
    virtual int Reserved1(int32_t value) = 0;
    // Reloads the page of a function: 1 or 0.
    virtual int RefreshFunc(int32_t index) = 0;
    virtual int Reserved2(void* data) = 0;
    virtual int Reserved3(void* data, int32_t value) = 0;
    virtual int Reserved4(void* data, int32_t value) = 0;

    int32_t m_nReserved0 = 0;      // read and changed by nobody
    std::string m_strServerName;
    int32_t m_nServerPort = 0;
    CTeamadminInfo m_userInfo{};
    int16_t m_nReserved1 = 3;      // read and changed by nobody
    int32_t m_nReserved2 = 0;      // read and changed by nobody

protected:
    CRkPartDllLinker() = default;
    ~CRkPartDllLinker() = default;
    CRkPartDllLinker(const CRkPartDllLinker&) = delete;
    CRkPartDllLinker& operator=(const CRkPartDllLinker&) = delete;
};
