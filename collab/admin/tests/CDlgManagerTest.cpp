// The administrators page over the SQLite user tables: the list loaded once,
// administrators added for picked users with the checked right types, and
// deleting, which spares the logged-in user's rows and empties the rights
// of the rows it deletes.

#include "AdminPagesFixture.h"

#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgManager.h"

#include "platform/draw/QtText.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QTreeWidget>

#include <gmock/gmock.h>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Works the administrators page by its buttons and checks the list, the boxes shown and the rows
// of CoManager and CoRight. A test inserts its rows first, and the first Page() call then creates
// and shows the page, which reads the list that one time. Adding goes through two modal steps, the
// user picker and the right types dialog, and both are scripted before the button is clicked.
// Deleting takes its answers from a queue filled beforehand in the same way.
class CDlgManagerTest : public AdminPagesFixture {
protected:
    void SetUp() override {
        AdminPagesFixture::SetUp();
        StoreUser("SU2", "李四", "lisi");
        StoreUser("SU3", "王五", "wang");
    }

    // The page, made and shown at 600 x 400 as the administration dialog does.
    CDlgManager& Page() {
        // Rows a test wants listed from the start must be inserted before the first call, since
        // showing the page again does not reload it. Resetting m_page gives a page that loads
        // anew.
        if (!m_page) {
            m_page = std::make_unique<CDlgManager>();
            m_page->Create();
            m_page->resize(600, 400);
            m_page->show();
        }
        return *m_page;
    }
    QTreeWidget& List() { return *static_cast<QTreeWidget*>(Page().item(CDlgManager::kList)); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = List().topLevelItem(i);
            rows.push_back(platform::draw::gbkFromQString(row->text(0) + "/" + row->text(1) + "/" + row->text(2)));
        }
        return rows;
    }
    // An empty list of indexes leaves nothing selected.
    void Select(const std::vector<int>& indexes) {
        List().clearSelection();
        for (const int i : indexes) List().topLevelItem(i)->setSelected(true);
    }
    // Answers the right types dialog with these boxes checked (or cancels).
    void AnswerRightTypes(const std::vector<int>& boxes, bool confirm = true) {
        // Queue this before the click that opens the dialog. The boxes are captured by value
        // because the action runs after this call has returned, when the caller's temporary list
        // is gone.
        m_dialogs->queueAction([boxes, confirm](QDialog& dialog) {
            auto& types = dynamic_cast<CDlgRightType&>(dialog);
            for (const int id : boxes) types.checkButton(id, 1);
            ASSERT_TRUE(platform::ui::clickItem(types, confirm ? platform::IDOK : platform::IDCANCEL));
        });
    }

    std::unique_ptr<CDlgManager> m_page;
};

TEST_F(CDlgManagerTest, LoadsEveryRowOnceWhenFirstShown) {
    Run("INSERT INTO CoManager VALUES (1, 'SU3', 0)");
    Run("INSERT INTO CoManager VALUES (2, 'SU2', 3)");
    Run("INSERT INTO CoManager VALUES (3, 'SU2', 7)");  // a subsystem administrator of another page
    Page();
    // The comma matters: it picks out the listing query, which reads CoManager along with another
    // table, and leaves out the deletes, which have "where" after the name.
    const auto loads = [this] { return StatementsWith("FROM CoManager,"); };
    ASSERT_THAT(loads(), ElementsAre(AllOf(HasSubstr("1=1"), HasSubstr("order by CoManager.SU_UserID"))));
    // Sorted by user id, so SU2 comes before SU3 though stored later. Right type 7 has no name on
    // this page and is shown as its number.
    EXPECT_THAT(Rows(), ElementsAre("SU2/李四/协同平台管理", "SU2/李四/7", "SU3/王五/超级管理员"));

    Page().hide();
    Page().show();
    EXPECT_THAT(loads(), testing::SizeIs(1)) << "shown again: no reload";
    EXPECT_EQ(List().topLevelItemCount(), 3);
}

TEST_F(CDlgManagerTest, AddsEachPickedUserWithEachCheckedTypeInOrder) {
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    Page();
    client.ScriptPicker({"SU2", "SU3"}, 1);
    // The boxes are checked with the library first, yet the rows are stored with type 0 before
    // type 1: the order is by type within each user, not by checking. Two users and two types make
    // four rows.
    AnswerRightTypes({CDlgRightType::kLibrary, CDlgRightType::kSuperAdmin});
    ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kNewManager));
    EXPECT_THAT(Column("SELECT SU_UserID || ':' || RightType FROM CoManager ORDER BY ManagerID"),
                ElementsAre("SU2:0", "SU2:1", "SU3:0", "SU3:1"));
    EXPECT_THAT(Rows(), ElementsAre("SU2/李四/超级管理员", "SU2/李四/图库管理", "SU3/王五/超级管理员", "SU3/王五/图库管理"));

    // Chosen again: a second row, as asked.
    client.ScriptPicker({"SU2"}, 1);
    AnswerRightTypes({CDlgRightType::kPrinting});
    ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kNewManager));
    // A new row goes to the end of the shown list, not to its sorted place: SU2 stands after SU3
    // here.
    EXPECT_EQ(Rows().back(), "SU2/李四/打印管理");

    const struct {
        int pickResult;
        std::vector<std::string> picked;
        std::vector<int> boxes;
        bool confirm;
    } nothingAdded[] = {
        {0, {"SU3"}, {CDlgRightType::kLibrary}, true},  // picker cancelled
        {1, {}, {CDlgRightType::kLibrary}, true},       // nobody picked
        {1, {"SU3"}, {CDlgRightType::kLibrary}, false}, // types cancelled
        {1, {"SU3"}, {}, true},                         // no type checked
    };
    for (const auto& c : nothingAdded) {
        client.ScriptPicker(c.picked, c.pickResult);
        // In the first two cases the picker yields no user and no types dialog is expected, so no
        // action is queued for one.
        if (c.pickResult == 1 && !c.picked.empty()) AnswerRightTypes(c.boxes, c.confirm);
        ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kNewManager));
        // Still the four rows of the first add and the one of the second.
        EXPECT_EQ(List().topLevelItemCount(), 5);
    }
    EXPECT_THAT(Column("SELECT COUNT(*) FROM CoManager"), ElementsAre("5"));
}

TEST_F(CDlgManagerTest, ARefusedRightIsToldOnceAndGetsNoRow) {
    Run("INSERT INTO CoManager VALUES (1, 'SU3', 2)");
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    // The four inserts come in the order SU2:0, SU2:1, SU3:0, SU3:1. One refusal therefore costs
    // SU2 its type 0 row and leaves the other three.
    const struct {
        const char* what;
        int refusals;  // negative: all
        std::vector<std::string> stored;
        std::vector<std::string> listed;
    } cases[] = {
        {"the first right refused, the others added",
         1,
         {"SU3:2", "SU2:1", "SU3:0", "SU3:1"},
         {"SU3/王五/打印管理", "SU2/李四/图库管理", "SU3/王五/超级管理员", "SU3/王五/图库管理"}},
        {"every right refused", -1, {"SU3:2"}, {"SU3/王五/打印管理"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the row inserted at the top and drops those added by the case before, ahead of the
        // new page's load.
        Run("DELETE FROM CoManager WHERE ManagerID > 1");
        m_page.reset();
        m_responder->clear();
        Page();
        // Set once the page has loaded, so the refusals fall on the inserts of this add.
        FailSqlHolding("INSERT INTO CoManager", c.refusals);
        client.ScriptPicker({"SU2", "SU3"}, 1);
        AnswerRightTypes({CDlgRightType::kLibrary, CDlgRightType::kSuperAdmin});
        ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kNewManager));
        EXPECT_THAT(Boxes(), ElementsAre("新增管理员失败！")) << "told once for the command";
        // Ordered by id, so this is also the order in which the rows were added and listed.
        EXPECT_EQ(Column("SELECT SU_UserID || ':' || RightType FROM CoManager ORDER BY ManagerID"), c.stored);
        EXPECT_EQ(Rows(), c.listed) << "the list shows what is stored";
        FailSqlHolding("");
    }

    // Uses the page left by the last case: an add after a failed one works and shows no message.
    m_responder->clear();
    client.ScriptPicker({"SU2"}, 1);
    AnswerRightTypes({CDlgRightType::kPrinting});
    ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kNewManager));
    EXPECT_THAT(Boxes(), IsEmpty()) << "stored: nothing told";
    EXPECT_EQ(Rows().back(), "SU2/李四/打印管理");
}

TEST_F(CDlgManagerTest, DeletingSparesTheLoggedInUserAndEmptiesTheDeletedRights) {
    teamadmin::LoginContext().m_strCurUserId = "su1";  // ids compare without regard to case
    Run("INSERT INTO CoManager VALUES (1, 'SU1', 0)");
    Run("INSERT INTO CoManager VALUES (2, 'SU1', 1)");
    Run("INSERT INTO CoManager VALUES (3, 'SU2', 1)");
    Run("INSERT INTO CoManager VALUES (4, 'SU3', 2)");
    // Rights of manager 3, the SU2 row deleted below. RoleID is text, hence the quotes.
    Run("INSERT INTO CoRight (RightID1, RightID2, RightID3, RoleType, RoleID, RightType, RightValue, RightValueEx) "
        "VALUES (2, 0, 0, 2, '3', 0, 5, 0)");
    Page();
    ASSERT_EQ(List().topLevelItemCount(), 4);

    Select({});
    ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kDeleteManager));
    EXPECT_THAT(Boxes(), IsEmpty()) << "nothing selected: nothing asked";

    // Sorted by user id the list is SU1, SU1, SU2, SU3, so index 3 is 王五 and indexes 0 to 2 are
    // the ids 1 to 3.
    Select({3});
    m_responder->queueAnswer(platform::IDNO);
    ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kDeleteManager));
    EXPECT_THAT(Boxes(), ElementsAre("是否删除管理员[王五]？"));
    EXPECT_EQ(List().topLevelItemCount(), 4);

    m_responder->clear();
    Select({0, 1, 2});  // both rows of the logged-in user and 李四's
    m_responder->queueAnswer(platform::IDYES);
    ASSERT_TRUE(platform::ui::clickItem(Page(), CDlgManager::kDeleteManager));
    // One question covers the whole selection. The two own rows are then turned down one after the
    // other, each with its own box, and the remaining row is still deleted.
    EXPECT_THAT(Boxes(), ElementsAre("是否删除选中的3个管理员？", "[张三]删除失败！请确认不能删除登录者本身！",
                                     "[张三]删除失败！请确认不能删除登录者本身！"));
    EXPECT_THAT(StatementsWith("delete FROM CoManager"), ElementsAre("delete FROM CoManager where ManagerID = 3"));
    EXPECT_THAT(Rows(), ElementsAre("SU1/张三/超级管理员", "SU1/张三/图库管理", "SU3/王五/打印管理"));
    // The rights row itself stays, with its value put to 0.
    EXPECT_THAT(Column("SELECT RightValue FROM CoRight WHERE RoleID = '3'"), ElementsAre("0"))
        << "a later administrator with the id 3 inherits nothing";
}

TEST_F(CDlgManagerTest, KeepsItsListBesideTheButtonsAndStaysOpenOnEscape) {
    Page().resize(700, 500);
    // The list takes the full height and the page's width less 100. The buttons start 10 to the
    // right of 600 and, being 80 wide, leave 10 at the edge.
    EXPECT_EQ(List().geometry(), QRect(1, 0, 600, 500));
    EXPECT_EQ(Page().item(CDlgManager::kNewManager)->geometry(), QRect(610, 30, 80, 25));
    EXPECT_EQ(Page().item(CDlgManager::kDeleteManager)->geometry(), QRect(610, 70, 80, 25));
    // QDialog calls reject() on Escape and by default hides the dialog, which would leave the
    // surrounding window without its page.
    Page().reject();
    EXPECT_TRUE(Page().isVisible());
}

}  // namespace
}  // namespace teamadmintest
