// The part-linker interface: what a new linker holds and what its two
// operations with bodies store, as a host reads them back.

#include "collab/admin/CRkPartDllLinker.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The least linker a library could define; the host deletes none.
class TestLinker final : public CRkPartDllLinker {
public:
    // The overrides exist so that the class can be instantiated; the test below calls none of
    // them, and their answers are plain constants.
    void Initialize() override {}
    void HideFuncWindows() override {}
    int32_t GetFuncCount() override { return 0; }
    // Hands the caller's record back without filling it in.
    PartFuncInfo* GetFuncInfo(PartFuncInfo* info, int32_t) override { return info; }
    int HasFuncRight(int32_t) override { return 0; }
    void* CreateFuncWindow(int32_t) override { return nullptr; }
    int RunFunc(int32_t, void*) override { return 0; }
    int Reserved1(int32_t) override { return 1; }
    int RefreshFunc(int32_t) override { return 1; }
    int Reserved2(void*) override { return 1; }
    int Reserved3(void*, int32_t) override { return 1; }
    int Reserved4(void*, int32_t) override { return 1; }
};

TEST(CRkPartDllLinker, ANewLinkerAndTheServerAndUserItIsHanded) {
    TestLinker linker;
    // The linker is used through its base class, the only view of it that a host has.
    CRkPartDllLinker& host = linker;
    EXPECT_EQ(host.m_nReserved0, 0);
    EXPECT_EQ(host.m_strServerName, "");
    EXPECT_EQ(host.m_nServerPort, 0);
    // The one number that does not start at zero.
    EXPECT_EQ(host.m_nReserved1, 3);
    EXPECT_EQ(host.m_nReserved2, 0);
    const CTeamadminInfo empty{};
    // Compared byte by byte, so a field of the record left uninitialised would show.
    EXPECT_EQ(std::memcmp(&host.m_userInfo, &empty, sizeof empty), 0);

    host.SetServer("collab.example", 7001);
    EXPECT_EQ(host.m_strServerName, "collab.example");
    EXPECT_EQ(host.m_nServerPort, 7001);
    // A null name is stored as an empty one and so replaces the earlier name.
    host.SetServer(nullptr, 7002);
    EXPECT_EQ(host.m_strServerName, "");

    CTeamadminInfo user{};
    SetInfoText(user.UserID, "SU1");
    SetInfoText(user.MAC, "001122334455");
    user.LockState = 1;
    host.SetLoginUser(&user);
    EXPECT_EQ(std::memcmp(&host.m_userInfo, &user, sizeof user), 0) << "copied whole";
    // A null user is ignored and the earlier record stays, unlike the null server name above,
    // which clears.
    host.SetLoginUser(nullptr);
    EXPECT_EQ(std::memcmp(&host.m_userInfo, &user, sizeof user), 0);
}

}  // namespace
