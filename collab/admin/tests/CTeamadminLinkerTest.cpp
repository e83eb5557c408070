// The part linker as a host drives it: the function table, the rights
// checked through the test user client, the pages made once and refreshed,
// and the one initialisation.

#include "AdminPagesFixture.h"

#include "collab/admin/CTeamadminLinker.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgDepart.h"
#include "collab/admin/pages/CDlgManagerDll.h"
#include "collab/admin/pages/CDlgUser.h"

#include "platform/os/tests/TestFolder.h"

#include <gmock/gmock.h>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Plays a host against one CTeamadminLinker: it asks for function descriptions by index, sets
// server and user, calls Initialize and then opens, refreshes and hides pages. The scripted test
// client decides whether a right is granted and records what was asked; message boxes and the
// page's SQL statements show what the linker did with the answer. Login data set on the linker
// reaches the shared login context at Initialize, so SetServer and SetLoginUser have to come
// first.
constexpr char kNoRight[] = "对不起,您没有此项功能操作权限 !";

class CTeamadminLinkerTest : public AdminPagesFixture {
protected:
    void SetUp() override {
        AdminPagesFixture::SetUp();
        m_client = std::make_unique<TestUserClient>(m_clientFolder.path());
        // The login context is shared by the process, so what an earlier test left there must go
        // before this one initialises.
        teamadmin::ResetContext();
        CTeamadminInfo user{};
        SetInfoText(user.UserID, "SU1");
        SetInfoText(user.UserName, "张三");
        m_linker.SetServer("127.0.0.1", 1);  // the user-type question fails at once: type 0
        m_linker.SetLoginUser(&user);
    }
    void TearDown() override {
        m_client.reset();
        AdminPagesFixture::TearDown();
    }
    // The boxes without the one of the failed user-type question.
    std::vector<std::string> LinkerBoxes() const {
        std::vector<std::string> boxes;
        for (const std::string& box : Boxes())
            if (box.find("GetUserType") == std::string::npos) boxes.push_back(box);
        return boxes;
    }
    // Counts the page's list query among the recorded statements, so each load of the users adds
    // one.
    std::size_t UserLoads() const { return StatementsWith("1 = 1 order by SU_UserName").size(); }

    TestFolder m_clientFolder;
    std::unique_ptr<TestUserClient> m_client;
    CTeamadminLinker m_linker;
};

TEST_F(CTeamadminLinkerTest, DescribesItsFunctions) {
    // The count covers indexes 0 to 2; index 3 is still described but lies outside it. Index and
    // function number differ: 0 gives 1, 3 gives 9.
    EXPECT_EQ(m_linker.GetFuncCount(), 3);
    const struct {
        int index;
        const char* name;
        const char* bitmap;
        int funcNo;
        int flag;
    } cases[] = {
        {0, "用户管理", "IDB_User", 1, 0},
        {1, "部门管理", "IDB_DEPART", 2, 0},
        {2, "权限管理", "IDB_RIGHT", 3, 1},
        {3, "在线用户", "IDB_SEEPART", 9, 0},
        {7, "", "", 0, 0},
        {-1, "", "", 0, 0},
    };
    for (const auto& c : cases) {
        PartFuncInfo info;
        // A stale name shows that an index outside the table, 7 or -1, has its text cleared rather
        // than left.
        info.m_strName = "old";
        ASSERT_EQ(m_linker.GetFuncInfo(&info, c.index), &info);
        EXPECT_EQ(info.m_strName, c.name) << c.index;
        EXPECT_EQ(info.m_strBitmap, c.bitmap) << c.index;
        EXPECT_EQ(info.m_nFuncNo, c.funcNo) << c.index;
        EXPECT_EQ(info.m_nFlag, c.flag) << c.index;
        EXPECT_EQ(info.m_nSubsystemId, 1) << c.index;
        EXPECT_EQ(info.m_nRunKind, 0) << c.index;
        EXPECT_EQ(info.m_nSubCount, 0) << c.index;
    }
    PartFuncInfo info;
    m_linker.GetFuncInfo(&info, 0);
    EXPECT_EQ(info.m_strDescrip, "用于管理协同系统用户信息。");
}

TEST_F(CTeamadminLinkerTest, NothingOpensBeforeInitialisationOrWithoutTheRight) {
    // The client would grant the right here, so the refusals come from the missing Initialize
    // alone.
    m_client->ScriptFuncRight(1);
    EXPECT_EQ(m_linker.HasFuncRight(0), 0);
    EXPECT_EQ(m_linker.CreateFuncWindow(0), nullptr);
    EXPECT_EQ(m_linker.RunFunc(0, nullptr), 0);
    EXPECT_THAT(LinkerBoxes(), ElementsAre(kNoRight, kNoRight));
    EXPECT_EQ(UserLoads(), 0u);

    m_linker.Initialize();
    // Drops the boxes so far, so the check at the end counts only refusals after initialisation.
    m_responder->clear();
    m_client->ScriptFuncRight(0);
    EXPECT_EQ(m_linker.CreateFuncWindow(1), nullptr);
    // The client is asked by function number, not by index: index 1 became 2.
    EXPECT_EQ(m_client->LastCall(), "func|SU1|1|2|0");
    m_client->ScriptFuncRight(-200);  // any answer but 1 is no right
    EXPECT_EQ(m_linker.HasFuncRight(2), 0);
    EXPECT_THAT(LinkerBoxes(), ElementsAre(kNoRight));
}

TEST_F(CTeamadminLinkerTest, MakesEachPageOnceAndRefreshesOnlyPagesThatExist) {
    m_linker.Initialize();
    m_client->ScriptFuncRight(1);
    EXPECT_EQ(m_linker.RefreshFunc(1), 0) << "no departments page yet";
    EXPECT_EQ(m_linker.RefreshFunc(0), 0);
    // 0 means the page is still to be made; an index that has no page at all answers 1.
    EXPECT_EQ(m_linker.RefreshFunc(5), 1);

    void* users = m_linker.CreateFuncWindow(0);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(m_linker.CreateFuncWindow(0), users);
    EXPECT_EQ(UserLoads(), 1u) << "made and loaded once";
    // The handle comes back as void*, so it is first turned into QWidget* and only then, by its
    // runtime type, into the page.
    EXPECT_EQ(dynamic_cast<CDlgUser*>(static_cast<QWidget*>(users))->UserCount(), 1);
    EXPECT_EQ(m_linker.RefreshFunc(0), 1);
    EXPECT_EQ(UserLoads(), 2u);

    ASSERT_NE(m_linker.CreateFuncWindow(1), nullptr);
    EXPECT_EQ(m_linker.RefreshFunc(1), 1);
    auto* managers = static_cast<QWidget*>(m_linker.CreateFuncWindow(2));
    ASSERT_NE(managers, nullptr);
    managers->show();
    EXPECT_TRUE(managers->isVisible());
    m_linker.HideFuncWindows();
    EXPECT_FALSE(managers->isVisible());

    EXPECT_EQ(m_linker.CreateFuncWindow(3), nullptr) << "online users: checked, never opened";
    EXPECT_EQ(m_client->LastCall(), "func|SU1|1|9|0");
    EXPECT_EQ(m_linker.RunFunc(2, nullptr), 1);
    EXPECT_THAT(LinkerBoxes(), IsEmpty());
}

TEST_F(CTeamadminLinkerTest, InitialisesOnce) {
    m_linker.Initialize();
    EXPECT_TRUE(m_linker.IsInitialized());
    // A reference to the shared context, not a copy, so the checks after the second Initialize
    // read its current values.
    const CTeamadminLoginContext& context = teamadmin::LoginContext();
    EXPECT_EQ(context.m_strServerName, "127.0.0.1");
    EXPECT_EQ(context.m_nServerPort, 1u);
    EXPECT_EQ(context.m_strCurUserId, "SU1");
    EXPECT_EQ(context.m_strCurUserName, "张三");
    EXPECT_EQ(context.m_nUserType, 0);

    CTeamadminInfo other{};
    SetInfoText(other.UserID, "SU9");
    m_linker.SetServer("127.0.0.2", 2);
    m_linker.SetLoginUser(&other);
    m_linker.Initialize();
    EXPECT_EQ(context.m_strServerName, "127.0.0.1") << "a second initialisation changes nothing";
    EXPECT_EQ(context.m_nServerPort, 1u);
    EXPECT_EQ(context.m_strCurUserId, "SU1");
}

}  // namespace
}  // namespace teamadmintest
