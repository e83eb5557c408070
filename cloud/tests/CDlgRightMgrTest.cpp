/*
 * The tests run the rights list and the rights manager dialog against rows in the test database
 * and a scripted copy of the user client. A test seeds rows, opens the manager and queues what the
 * user will do in the next modal dialog. It then calls a handler such as OnNewRecord, and the
 * queued actions run inside that call, so they have to be queued first. Afterwards the test
 * compares the messages, the stored rows and the list, which must agree with each other.
 */
#include "RecordMgrTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgRight.h"
#include "cloud/dialogs/CDlgRightMgr.h"
#include "cloud/dialogs/CRightFuncList.h"
#include "cloud/session/Login.h"
#include "collab/admin/CTeamadminAPI.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/os/Folders.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The quote is there to test escaping: pasted unescaped between SQL quotes, the text would end
// after M and the statement would break.
constexpr const char* kRightModel = "M'1";
// Names of functions 1 to 7 in number order, joined by commas, as GetRightNames gives them when
// every right is held.
const std::string kAllRightNames = "模型编辑,计划管理,施工队管理,资料管理,施工管理,热点管理,综合查询";

TEST(CRightFuncList, RightsTextRoundTrips) {
    struct Case {
        std::string stored;
        std::string written;
        std::string names;
    };
    // Reading drops what is not a known number and writing sorts the rest. "3,,9,1" loses the
    // empty piece and the 9 and comes back as "1,3"; "x,7," keeps only the 7. The names follow the
    // same order, so function 1 is named before function 3.
    const Case cases[] = {{"1,2,3,4,5,6,7", "1,2,3,4,5,6,7", kAllRightNames},
                          {"3,,9,1", "1,3", "模型编辑,施工队管理"},
                          {"", "", ""},
                          {"x,7,", "7", "综合查询"}};
    for (const Case& c : cases) {
        CRightFuncList list;
        list.SetRightValue("2");  // replaced, never added to
        list.SetRightValue(c.stored);
        EXPECT_EQ(list.GetRightValue(), c.written) << c.stored;
        EXPECT_EQ(list.GetRightNames(), c.names) << c.stored;
    }
    // The loop tests the size rather than counting calls, so it holds however many functions a new
    // list starts with. AddFunc answers 1 until kMaxFuncs is reached and 0 for the one after that.
    CRightFuncList full;
    while (full.m_arFuncs.size() < size_t(CRightFuncList::kMaxFuncs)) EXPECT_EQ(full.AddFunc(100, "f", ""), 1);
    EXPECT_EQ(full.AddFunc(101, "g", ""), 0);
}

// ItemID and UserName are built from the user id, so expected texts can be written by hand: "u1"
// gives "item-u1" and "姓名-u1". snprintf cuts a text that is too long and still ends it with a
// null.
RkSn_Model_RightRec makeRight(const std::string& user, const std::string& rights) {
    RkSn_Model_RightRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s", user.c_str());
    std::snprintf(rec.ModelID, sizeof rec.ModelID, "%s", kRightModel);
    std::snprintf(rec.UserID, sizeof rec.UserID, "%s", user.c_str());
    std::snprintf(rec.UserName, sizeof rec.UserName, "姓名-%s", user.c_str());
    std::snprintf(rec.RightValue, sizeof rec.RightValue, "%s", rights.c_str());
    return rec;
}

// The rights dialogs with the test user client as the session's Teamlogin.
class CDlgRightMgrTest : public RecordMgrFixture {
protected:
    using PickFn = void (*)(const char*, int);
    using ResetFn = void (*)();

    // The scripted library must lie in m_folder under the name Teamlogin before CTeamadminAPI is
    // given that folder. The test then opens the same file itself, so that the users it scripts
    // are the ones the session's client hands out.
    void SetUp() override {
        RecordMgrFixture::SetUp();
        const std::filesystem::path client = m_folder / (std::string("Teamlogin") + platform::kModuleSuffix);
        std::filesystem::copy_file(
            platform::programFolder() / (std::string("ScriptedTeamlogin") + platform::kModuleSuffix), client);
        g_pTeamadminAPI = std::make_unique<CTeamadminAPI>(m_folder, 1, "test");
        m_client = platform::DynamicLibrary::open(client);
        ASSERT_TRUE(m_client);
        m_pick = m_client->function<PickFn>("ScriptedTeamlogin_SetPickedUsers");
        auto reset = m_client->function<ResetFn>("ScriptedTeamlogin_Reset");
        ASSERT_TRUE(m_pick && reset);
        reset();
    }
    // Both users of the library let go before the base fixture finishes, because the library file
    // lies in the test folder and Windows will not delete a module that is still loaded.
    void TearDown() override {
        g_pTeamadminAPI.reset();
        m_client.reset();
        RecordMgrFixture::TearDown();
    }
    void seed(const std::vector<RkSn_Model_RightRec>& rights) {
        // A failed ASSERT leaves only this helper. The calling test runs on with the failure
        // recorded.
        for (const RkSn_Model_RightRec& rec : rights) ASSERT_EQ(CloudDb::InsertOneRkSn_Model_Right(&rec), 1);
    }
    // Reads the rows of all models, sorted by UserID so that tests can index them. A null result
    // gives an empty vector, because the count is then taken as 0.
    std::vector<RkSn_Model_RightRec> stored() {
        int32_t count = 0;
        std::unique_ptr<RkSn_Model_RightRec[]> rows(
            CloudDb::LoadRkSn_Model_RightByCnd("1=1 order by UserID", &count));
        return std::vector<RkSn_Model_RightRec>(rows.get(), rows.get() + (rows ? count : 0));
    }
    // The model id is set before initialize(), which loads the list. Rows seeded after this call
    // are not shown until OnRefresh.
    std::unique_ptr<CDlgRightMgr> open() {
        auto dialog = std::make_unique<CDlgRightMgr>();
        dialog->m_strModelId = kRightModel;
        dialog->initialize();
        return dialog;
    }

    // Keeps the library loaded while m_pick points into it; the pointer must not be called once
    // this is reset.
    std::unique_ptr<platform::DynamicLibrary> m_client;
    PickFn m_pick = nullptr;
};

// Of three picked users one already has a right. "U2" matches the stored "u2" regardless of case,
// and the message shows the stored name. The refusal does not stop the other two from being added.
TEST_F(CDlgRightMgrTest, NewRightsGrantEverythingAndRefuseAUserTwice) {
    seed({makeRight("u2", "1")});
    std::unique_ptr<CDlgRightMgr> dialog = open();
    m_pick("u1,U2,u3", 1);
    std::string users;
    m_modal->queueAction([&](QDialog& right) {
        EXPECT_TRUE(platform::ui::clickItem(right, sitevault::CDlgRight::kSelectUsers));
        users = platform::wideToGbk(static_cast<platform::ui::Dialog&>(right)
                                        .itemText(sitevault::CDlgRight::kUsersEdit)
                                        .toStdWString());
        platform::ui::clickItem(right, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_EQ(users, "姓名-u1,姓名-U2,姓名-u3");
    EXPECT_EQ(messages(), (std::vector<std::string>{"用户“姓名-u2”已经添加，不能重复添加 !"}));
    const std::vector<RkSn_Model_RightRec> rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].UserID, "u1");
    EXPECT_STREQ(rows[0].RightValue, "1,2,3,4,5,6,7");
    EXPECT_STREQ(rows[0].UserName, "姓名-u1");
    EXPECT_STREQ(rows[0].ModelID, kRightModel);
    ASSERT_EQ(dialog->List()->rowTotal(), 3);
    std::vector<std::string> selectedUsers;
    for (int row : dialog->List()->selectedRows())
        selectedUsers.push_back(platform::wideToGbk(dialog->List()->cellText(row, 2)));
    // Sorted because the test is about which rows are selected, not their order.
    std::sort(selectedUsers.begin(), selectedUsers.end());
    EXPECT_EQ(selectedUsers, (std::vector<std::string>{"u1", "u3"}));
    // Column 2 holds the user id and column 4 the function names. The row of u2 must still show
    // function 1 alone, so the refused second grant changed nothing.
    for (int row = 0; row < 3; ++row) {
        const std::string user = platform::wideToGbk(dialog->List()->cellText(row, 2));
        EXPECT_EQ(platform::wideToGbk(dialog->List()->cellText(row, 4)), user == "u2" ? "模型编辑" : kAllRightNames);
    }
}

TEST_F(CDlgRightMgrTest, ARefusedRightIsToldAndOfferedAgainWithTheRightsChosen) {
    std::unique_ptr<CDlgRightMgr> dialog = open();
    m_pick("u1,u3", 1);
    // The condition limits the refusal to u3, so one OK press stores u1 and fails for u3.
    refuseWrites("RkSn_Model_Right", "INSERT", "NEW.UserID = 'u3'");
    m_modal->queueAction([](QDialog& right) {
        platform::ui::clickItem(right, sitevault::CDlgRight::kSelectUsers);
        platform::ui::clickItem(right, sitevault::CDlgRight::kDeleteAll);
        platform::ui::clickItem(right, platform::IDOK);
    });
    std::string usersAgain;
    // Starts as a text the dialog cannot give, so the empty text expected below also proves that
    // the second dialog was shown.
    std::string rightsAgain = "none";
    m_modal->queueAction([&](QDialog& right) {
        auto& shown = static_cast<sitevault::CDlgRight&>(right);
        usersAgain = platform::wideToGbk(shown.itemText(sitevault::CDlgRight::kUsersEdit).toStdWString());
        rightsAgain = shown.m_funcList.GetRightValue();
        // Writes are allowed again while the second dialog is open, so its OK succeeds and ends
        // the retry.
        allowWrites("RkSn_Model_Right", "INSERT");
        platform::ui::clickItem(right, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_EQ(messages(), std::vector<std::string>{"新增权限失败！"});
    EXPECT_EQ(usersAgain, "姓名-u3") << "only the refused user is offered again";
    EXPECT_EQ(rightsAgain, "") << "with the rights chosen, not every function";
    std::vector<RkSn_Model_RightRec> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].UserID, "u1");
    EXPECT_STREQ(rows[1].UserID, "u3");
    EXPECT_STREQ(rows[1].RightValue, "");
    // The selection covers both rounds: u1 from the first OK and u3 from the second.
    EXPECT_EQ(dialog->List()->selectedRows().size(), 2u);

    // A refused change: told, the dialog again with the rights chosen, then given up.
    seed({makeRight("u5", "3")});
    // The row of u5 was written past the dialog, so the list has to be reloaded before it can be
    // selected.
    dialog->OnRefresh();
    ASSERT_EQ(dialog->List()->rowTotal(), 3);
    // Also clears the selection left on u1 and u3, so that the change applies to u5 alone.
    for (int row = 0; row < 3; ++row)
        dialog->List()->selectRow(row, platform::wideToGbk(dialog->List()->cellText(row, 2)) == "u5");
    refuseWrites("RkSn_Model_Right", "UPDATE");
    // The first dialog raises "3" to all seven functions and is refused. The second must still
    // show all seven, although the database keeps "3".
    m_modal->queueAction([](QDialog& right) {
        platform::ui::clickItem(right, sitevault::CDlgRight::kSelectAll);
        platform::ui::clickItem(right, platform::IDOK);
    });
    m_modal->queueAction([&](QDialog& right) {
        rightsAgain = static_cast<sitevault::CDlgRight&>(right).m_funcList.GetRightValue();
        platform::ui::clickItem(right, platform::IDCANCEL);
    });
    dialog->OnModifyRecord();
    EXPECT_EQ(messages(), std::vector<std::string>{"修改权限失败！"});
    EXPECT_EQ(rightsAgain, "1,2,3,4,5,6,7");
    rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[2].RightValue, "3");
}

// Pressing OK without touching anything still writes the row, which turns the stored "3,,9,1" into
// "1,3".
TEST_F(CDlgRightMgrTest, ChangeModeKeepsTheUserAndWritesTheRightsBack) {
    seed({makeRight("u1", "3,,9,1")});
    std::unique_ptr<CDlgRightMgr> dialog = open();
    dialog->List()->selectRow(0, true);
    // Starts true, so the check for false fails if the dialog was never shown.
    bool pickerEnabled = true;
    std::string users;
    m_modal->queueAction([&](QDialog& right) {
        auto& ours = static_cast<platform::ui::Dialog&>(right);
        pickerEnabled = ours.item(sitevault::CDlgRight::kSelectUsers)->isEnabled();
        users = platform::wideToGbk(ours.itemText(sitevault::CDlgRight::kUsersEdit).toStdWString());
        platform::ui::clickItem(right, platform::IDOK);
    });
    dialog->OnModifyRecord();
    EXPECT_FALSE(pickerEnabled);
    EXPECT_EQ(users, "姓名-u1");
    EXPECT_STREQ(stored()[0].RightValue, "1,3");

    // Clearing every function stores an empty rights text.
    dialog->List()->selectRow(0, true);
    m_modal->queueAction([](QDialog& right) {
        platform::ui::clickItem(right, sitevault::CDlgRight::kDeleteAll);
        platform::ui::clickItem(right, platform::IDOK);
    });
    dialog->OnModifyRecord();
    EXPECT_STREQ(stored()[0].RightValue, "");
    EXPECT_EQ(dialog->List()->cellText(0, 4), L"");
}

TEST_F(CDlgRightMgrTest, WithoutTheUserClientNoUserCanBeChosenOrNamed) {
    // The folder does not exist, so no client can be loaded from it. The assignment also destroys
    // the API that SetUp made.
    g_pTeamadminAPI = std::make_unique<CTeamadminAPI>(m_folder / "nowhere", 1, "test");
    m_boxes->clear();
    std::vector<std::string> ids;
    EXPECT_EQ(g_pTeamadminAPI->SelUser(nullptr, ids), CTeamadminAPI::kNotLoaded);
    // An old value shows that a failed lookup empties the name instead of leaving it as it was.
    std::string name = "old";
    EXPECT_EQ(LookUpRightUserName("u1", name), CTeamadminAPI::kNotLoaded);
    EXPECT_EQ(name, "");

    std::unique_ptr<CDlgRightMgr> dialog = open();
    m_modal->queueAction([](QDialog& right) {
        platform::ui::clickItem(right, sitevault::CDlgRight::kSelectUsers);
        platform::ui::clickItem(right, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_TRUE(stored().empty());
}

}  // namespace
