// The subsystem administrators page, its rights dialog and the rights table
// over the SQLite user tables and a small function catalogue: the list with
// the granted functions, the filter, adding administrators with their
// rights, modifying and deleting them.

#include "AdminFileWriters.h"
#include "AdminPagesFixture.h"

#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgManagerDll.h"
#include "collab/admin/pages/CDlgRight.h"
#include "collab/admin/pages/CTabRight.h"

#include "platform/draw/QtText.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/ModalRun.h"

#include <QComboBox>
#include <QDialog>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <functional>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the page of subsystem administrators through its controls and compares the listed rows,
// the message boxes and the stored CoManager and CoRight rows. SetUp adds two users and writes a
// small function catalogue, a test stores the administrators and rights it needs, and the first
// Page() call builds the page over them. What a click will ask for, be it picked users, an action
// on a dialog or the answer to a box, has to be scripted before that click, because the modal
// dialogs run inside it. The rights table is reached through the rights dialog, so its own test
// makes its checks within such an action.
class CDlgManagerDllTest : public AdminPagesFixture {
protected:
    void SetUp() override {
        AdminPagesFixture::SetUp();
        StoreUser("SU2", "李四", "lisi");
        StoreUser("SU3", "Wang Wu", "wang");
        // Subsystem 2 (设计资源管理): fA with two sub-functions, fB, fC;
        // subsystem 1 (系统管理): g1.
        writeTestFile(m_folder.path() / "RkFuncReg.dat",
                      admintest::CatalogFile({{"fA", 2, 1, {{1, "s1"}, {2, "s2"}}},
                                              {"fB", 2, 2, {}},
                                              {"g1", 1, 1, {}},
                                              {"fC", 2, 3, {}}}));
        // The catalogue must be in this folder before a page is built. No page exists yet, since
        // Page() makes it on first use.
        teamadmin::Folders().m_programFolder = m_folder.path();
    }

    // The right type is the subsystem number less one: type 1 is listed as 设计资源管理, which is
    // subsystem 2, and type 0 as 系统管理, subsystem 1.
    void StoreManager(int id, const std::string& user, int rightType) {
        Run("INSERT INTO CoManager VALUES (" + std::to_string(id) + ", '" + user + "', " + std::to_string(rightType) +
            ")");
    }
    // Rights are bit masks in which number n is bit n - 1. The row with funcNo 0 holds the
    // functions of the subsystem, so 0b101 grants functions 1 and 3. The row with a function's own
    // number holds its sub-functions, so 0b10 under function 1 grants sub-function 2. RoleID takes
    // the manager id as text.
    void StoreRight(int subsystem, int funcNo, int managerId, int value) {
        Run("INSERT INTO CoRight (RightID1, RightID2, RightID3, RoleType, RoleID, RightType, RightValue, "
            "RightValueEx) VALUES (" + std::to_string(subsystem) + ", " + std::to_string(funcNo) + ", 0, 2, '" +
            std::to_string(managerId) + "', 0, " + std::to_string(value) + ", 0)");
    }
    // "<subsystem>.<function>=<value>" of the stored rights of a manager id, by key.
    std::vector<std::string> StoredRights(int managerId) {
        return Column("SELECT RightID1 || '.' || RightID2 || '=' || RightValue FROM CoRight WHERE RoleType = 2 AND "
                      "RoleID = '" + std::to_string(managerId) + "' ORDER BY RightID1, RightID2");
    }

    // Built on first use, so rows stored before the first call are in the first list. After
    // m_page.reset() the next call makes a new page from the tables as they are then.
    CDlgManagerDll& Page() {
        if (!m_page) {
            m_page = std::make_unique<CDlgManagerDll>();
            m_page->Create();
            m_page->resize(800, 600);
            m_page->show();
        }
        return *m_page;
    }
    QTreeWidget& List() { return *static_cast<QTreeWidget*>(Page().item(CDlgManagerDll::kList)); }
    // Columns 1 to 5 of every row, joined by "/".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            QStringList texts;
            // Starts at 1 because column 0 holds the manager id. The five texts are the position,
            // user id, user name, subsystem and granted functions.
            for (int c = 1; c <= 5; ++c) texts << List().topLevelItem(i)->text(c);
            rows.push_back(platform::draw::gbkFromQString(texts.join("/")));
        }
        return rows;
    }
    // The indexes are positions in the list as shown, from 0, not manager ids. A filter changes
    // which administrator an index means.
    void SelectRows(const std::vector<int>& indexes) {
        List().clearSelection();
        for (const int i : indexes) List().topLevelItem(i)->setSelected(true);
    }
    void ChooseSubsystem(QWidget& dialog, int id, int entry) {
        auto* combo = static_cast<QComboBox*>(platform::ui::findControl(&dialog, id));
        combo->setCurrentIndex(entry);
        // Qt emits activated for a choice made by the user but not for setCurrentIndex, so the
        // signal is sent by hand to have the choice acted on.
        Q_EMIT combo->activated(entry);
    }
    // A failed assertion here leaves Click only; the calling test goes on with its next line.
    void Click(QWidget& dialog, int id) { ASSERT_TRUE(platform::ui::clickItem(dialog, id)) << id; }
    // Runs `act` on the rights dialog when it shows.
    void OnRightDialog(std::function<void(CDlgRight&)> act) {
        // Queue this before the click that opens the dialog. A dialog of another type makes the
        // reference cast throw std::bad_cast. Actions may capture a test's locals by reference,
        // because they run during the click, while those locals still exist.
        m_dialogs->queueAction([act](QDialog& dialog) { act(dynamic_cast<CDlgRight&>(dialog)); });
    }

    std::unique_ptr<CDlgManagerDll> m_page;
};

// The texts of columns 1 to 4 of every row of a rights table.
std::vector<std::string> TableRows(CTabRight& table) {
    std::vector<std::string> rows;
    // Table rows and columns are addressed from 1 up to and including the count, unlike the list's
    // rows, which start at 0.
    for (int row = 1; row <= table.m_nRowCount; ++row) {
        std::string text;
        for (int col = 1; col <= 4; ++col) text += (col > 1 ? "|" : "") + table.GetItemText(row, col);
        rows.push_back(text);
    }
    return rows;
}

TEST_F(CDlgManagerDllTest, ListsAdministratorsWithTheirGrantedFunctionsThroughTheFilter) {
    StoreManager(10, "SU2", 1);
    StoreManager(11, "SU3", 1);
    StoreManager(12, "SU3", 0);
    StoreRight(2, 0, 10, 0b101);  // fA and fC
    StoreRight(1, 0, 10, 0b1);    // another subsystem's row of the same id
    Page();
    // Three administrators are listed but one such statement is run, so the rights are not queried
    // row by row.
    EXPECT_THAT(StatementsWith("RoleType=2 and RightType=0"), testing::SizeIs(1));
    // Manager 12 is stored after 11 but has the lower right type, so of the two SU3 rows 系统管理
    // comes first.
    EXPECT_THAT(StatementsWith("order by CoManager.SU_UserID,CoManager.RightType"), testing::SizeIs(1));
    // Each granted name is followed by a comma, the last one too. g1 is missing from the first row
    // because manager 10 is an administrator of subsystem 2, and the rights stored for its id
    // under subsystem 1 do not count there.
    EXPECT_THAT(Rows(), ElementsAre("1/SU2/李四/设计资源管理/fA,fC,", "2/SU3/Wang Wu/系统管理/",
                                    "3/SU3/Wang Wu/设计资源管理/"));
    EXPECT_EQ(List().topLevelItem(0)->text(0), "10") << "the hidden column holds the manager id";

    // Entry 0 of the page's subsystem box stands for all subsystems, so the catalogue's subsystems
    // 1 and 2 are entries 1 and 2. The cases try the subsystem alone, the name alone and both
    // together; SU3 appears twice where both its rows pass.
    const struct {
        int subsystemEntry;
        const char* name;
        std::vector<std::string> users;
    } filters[] = {
        {2, "", {"SU2", "SU3"}},      // 设计资源管理
        {1, "", {"SU3"}},             // 系统管理
        {0, "wang", {"SU3", "SU3"}},  // lower case finds "Wang" anywhere
        {0, "ANG W", {"SU3", "SU3"}},
        {2, "李", {"SU2"}},
        {3, "", {}},
    };
    for (const auto& f : filters) {
        // The name is in place before the subsystem is activated, so the list read afterwards has
        // to meet both conditions.
        Page().setItemText(CDlgManagerDll::kUserName, platform::draw::qStringFromGbk(f.name));
        ChooseSubsystem(Page(), CDlgManagerDll::kSubsystem, f.subsystemEntry);
        std::vector<std::string> users;
        for (int i = 0; i < List().topLevelItemCount(); ++i)
            users.push_back(platform::draw::gbkFromQString(List().topLevelItem(i)->text(2)));
        EXPECT_EQ(users, f.users) << f.subsystemEntry << " " << f.name;
        // An empty list has no item 0 to read. The number is the position in the filtered list:
        // under 系统管理 the SU3 row is 1, though it is 2 in the full list.
        if (!users.empty()) {
            EXPECT_EQ(List().topLevelItem(0)->text(1), "1") << "numbered from 1 as shown";
        }
    }
}

TEST_F(CDlgManagerDllTest, ThePickedUsersNameBecomesTheFilter) {
    // The folder is declared before the client that gets its path, so it is destroyed after it.
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    StoreManager(10, "SU2", 1);
    StoreManager(11, "SU3", 1);
    Page();
    Click(Page(), CDlgManagerDll::kPickUser);  // the test user client picks U2, 李四
    EXPECT_EQ(platform::draw::gbkFromQString(Page().itemText(CDlgManagerDll::kUserName)), "李四");
    // The pick alone narrows the list: SU3's row is gone without a further click.
    EXPECT_THAT(Rows(), ElementsAre("1/SU2/李四/设计资源管理/"));
}

TEST_F(CDlgManagerDllTest, AddsNewAdministratorsOfTheChosenSubsystemWithTheGrantedRights) {
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    StoreManager(10, "SU2", 1);
    Page();
    // The subsystem chosen on the page becomes the starting subsystem of the rights dialog. Unlike
    // when modifying, it can still be changed there.
    ChooseSubsystem(Page(), CDlgManagerDll::kSubsystem, 2);
    // A result of 1 confirms the picker with these users. SU2 already administers this subsystem,
    // so one pick covers both a duplicate and a new administrator.
    client.ScriptPicker({"SU2", "SU3"}, 1);
    std::vector<std::string> shownRows;
    OnRightDialog([&](CDlgRight& dialog) {
        EXPECT_EQ(dialog.m_nSubsystemId, 2);
        EXPECT_TRUE(platform::ui::findControl(&dialog, CDlgRight::kSubsystem)->isEnabled());
        Click(dialog, CDlgRight::kPickUsers);
        EXPECT_EQ(platform::draw::gbkFromQString(dialog.itemText(CDlgRight::kUsers)), "李四,Wang Wu");
        // Copied before the toggle below, so it holds the table as the dialog first shows it.
        shownRows = TableRows(dialog.Table());
        // Sub-functions take rows of their own: fA is row 1, its subs rows 2 and 3, fB row 4 and
        // fC row 5. Column 3 is the check.
        dialog.Table().ToggleCheckCell(5, 3);  // fC withdrawn
        Click(dialog, platform::IDOK);
    });
    Click(Page(), CDlgManagerDll::kNewManager);

    EXPECT_THAT(shownRows, ElementsAre(" 2.1|fA|√|fA说明", " |  (1)─s1|√|  ", " |  (2)─s2|√|  ", " 2.2|fB|√|fB说明",
                                       " 2.3|fC|√|fC说明"))
        << "everything of the subsystem starts granted";
    EXPECT_THAT(Boxes(), ElementsAre("用户“李四”已经有“设计资源管理”管理权限 !"));
    // The duplicate does not stop the command: SU2 keeps its single row and SU3 gets the next id,
    // 11.
    EXPECT_THAT(Column("SELECT ManagerID || ':' || SU_UserID || ':' || RightType FROM CoManager ORDER BY ManagerID"),
                ElementsAre("10:SU2:1", "11:SU3:1"));
    // The function mask is 0b011, as fC's bit 2 was withdrawn. There is no row 2.2 because fB has
    // no sub-functions.
    EXPECT_THAT(StoredRights(11), ElementsAre("2.0=3", "2.1=3")) << "functions fA, fB; both sub-functions of fA";
    // The granted rights go to the new administrator alone; SU2's existing row still shows none.
    EXPECT_THAT(Rows(), ElementsAre("1/SU2/李四/设计资源管理/", "2/SU3/Wang Wu/设计资源管理/fA,fB,"));
    EXPECT_TRUE(List().topLevelItem(1)->isSelected()) << "the added administrator is selected";
}

TEST_F(CDlgManagerDllTest, ARefusedAddIsToldOnceAndTheListShowsWhatIsStored) {
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    // SU1 is not among the picked users, so no duplicate message can mix with the refusal.
    StoreManager(10, "SU1", 1);
    const struct {
        const char* what;
        int refusals;  // negative: all
        std::vector<std::string> stored;
        std::vector<std::string> listed;
        std::vector<std::string> selectedUsers;
    } cases[] = {
        {"the first user refused, the second added",
         1,
         {"10:SU1:1", "11:SU3:1"},
         {"1/SU1/张三/设计资源管理/", "2/SU3/Wang Wu/设计资源管理/fA,fB,fC,"},
         {"SU3"}},
        {"every user refused", -1, {"10:SU1:1"}, {"1/SU1/张三/设计资源管理/"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the tables back to the one administrator before a new page is built, so the second
        // case does not see the 11 stored by the first.
        Run("DELETE FROM CoManager WHERE ManagerID > 10");
        Run("DELETE FROM CoRight");
        m_page.reset();
        m_responder->clear();
        Page();
        ChooseSubsystem(Page(), CDlgManagerDll::kSubsystem, 2);
        // Set after the page is up and just before the add. With one refusal SU2's insert fails
        // and SU3's goes through, and SU3 takes id 11 as the refused insert used none up.
        FailSqlHolding("INSERT INTO CoManager", c.refusals);
        client.ScriptPicker({"SU2", "SU3"}, 1);
        OnRightDialog([&](CDlgRight& dialog) {
            Click(dialog, CDlgRight::kPickUsers);
            Click(dialog, platform::IDOK);
        });
        Click(Page(), CDlgManagerDll::kNewManager);
        FailSqlHolding("");
        EXPECT_THAT(Boxes(), ElementsAre("新增管理员失败！")) << "told once for the command";
        EXPECT_EQ(Column("SELECT ManagerID || ':' || SU_UserID || ':' || RightType FROM CoManager ORDER BY ManagerID"),
                  c.stored);
        EXPECT_EQ(Rows(), c.listed);
        std::vector<std::string> selected;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            if (List().topLevelItem(i)->isSelected())
                selected.push_back(platform::draw::gbkFromQString(List().topLevelItem(i)->text(2)));
        }
        EXPECT_EQ(selected, c.selectedUsers) << "the added administrators are selected";
    }

    // Goes on with the page of the last case, where 设计资源管理 is still chosen and SU1 is the one
    // administrator, so SU2 is listed second.
    m_responder->clear();
    client.ScriptPicker({"SU2"}, 1);
    OnRightDialog([&](CDlgRight& dialog) {
        Click(dialog, CDlgRight::kPickUsers);
        Click(dialog, platform::IDOK);
    });
    Click(Page(), CDlgManagerDll::kNewManager);
    EXPECT_THAT(Boxes(), IsEmpty()) << "stored: nothing told";
    EXPECT_THAT(Rows(), testing::Contains("2/SU2/李四/设计资源管理/fA,fB,fC,"));
}

TEST_F(CDlgManagerDllTest, AddingWithoutASubsystemAddsNothingAndSaysSo) {
    TestFolder clientFolder;
    TestUserClient client(clientFolder.path());
    Page();
    // A user is picked and confirmed, which leaves the subsystem as the one thing lacking.
    client.ScriptPicker({"SU3"}, 1);
    OnRightDialog([&](CDlgRight& dialog) {
        EXPECT_EQ(dialog.m_nSubsystemId, 0) << " 所有系统 on the page: none chosen";
        EXPECT_EQ(dialog.Table().m_nRowCount, 0);
        Click(dialog, CDlgRight::kPickUsers);
        Click(dialog, platform::IDOK);
    });
    Click(Page(), CDlgManagerDll::kNewManager);
    EXPECT_THAT(Boxes(), ElementsAre("请先选择子系统 !"));
    EXPECT_THAT(Column("SELECT COUNT(*) FROM CoManager"), ElementsAre("0"));
    EXPECT_THAT(Column("SELECT COUNT(*) FROM CoRight"), ElementsAre("0"));

    m_dialogs->queueAnswer(platform::IDCANCEL);
    Click(Page(), CDlgManagerDll::kNewManager);
    EXPECT_THAT(Column("SELECT COUNT(*) FROM CoManager"), ElementsAre("0")) << "cancelled";
}

TEST_F(CDlgManagerDllTest, ModifyLoadsTheStoredRightsAndSavesThemForTheRecordsSubsystem) {
    StoreManager(10, "SU2", 1);
    StoreRight(2, 0, 10, 0b001);  // fA
    StoreRight(2, 1, 10, 0b10);   // its sub-function 2
    Page();

    // Nothing is selected yet, so this click ends in the message box expected below and opens no
    // dialog; none has been scripted at this point.
    Click(Page(), CDlgManagerDll::kModifyManager);
    SelectRows({0});
    std::vector<std::string> loaded;
    OnRightDialog([&](CDlgRight& dialog) {
        // The page itself is at all subsystems here, so the dialog has to take the subsystem from
        // the selected record.
        EXPECT_FALSE(platform::ui::findControl(&dialog, CDlgRight::kSubsystem)->isEnabled())
            << "the record's subsystem stays";
        CTabRight& table = dialog.Table();
        loaded = TableRows(table);
        table.ToggleCheckCell(4, 3);  // fB granted
        Click(dialog, platform::IDOK);
    });
    Click(Page(), CDlgManagerDll::kModifyManager);

    EXPECT_THAT(Boxes(), ElementsAre("请选择一个管理员修改 !"));
    EXPECT_THAT(loaded, ElementsAre(" 2.1|fA|√|fA说明", " |  (1)─s1| |  ", " |  (2)─s2|√|  ", " 2.2|fB| |fB说明",
                                    " 2.3|fC| |fC说明"));
    // The function mask goes from 0b001 to 0b011 with fB, while the mask of fA's sub-functions
    // comes back unchanged as 2.
    EXPECT_THAT(StoredRights(10), ElementsAre("2.0=3", "2.1=2"));
    EXPECT_THAT(Rows(), ElementsAre("1/SU2/李四/设计资源管理/fA,fB,"));
    EXPECT_TRUE(List().topLevelItem(0)->isSelected());
}

TEST_F(CDlgManagerDllTest, DeletingAsksBeforeTheOwnSystemRowAndEmptiesDeletedRights) {
    StoreManager(10, "SU1", 0);  // the logged-in user's 系统管理 row
    StoreManager(11, "SU1", 1);
    StoreManager(12, "SU2", 1);
    StoreRight(2, 0, 12, 7);
    Page();
    SelectRows({0, 1, 2});
    // Answers are taken in the order the boxes appear: first the question for the whole selection,
    // then the extra one for the user's own 系统管理 row. The same user's row 11 has another right
    // type and goes without a question of its own.
    m_responder->queueAnswer(platform::IDYES);
    m_responder->queueAnswer(platform::IDNO);  // keep the own 系统管理 row
    Click(Page(), CDlgManagerDll::kDeleteManager);
    EXPECT_THAT(Boxes(), ElementsAre("是否删除选中的3个管理员？", "系统管理员“张三”是当前用户，真要删除吗 ？"));
    EXPECT_THAT(Column("SELECT ManagerID FROM CoManager"), ElementsAre("10"));
    // The rights row stays in the table with its value set to 0; it is not removed.
    EXPECT_THAT(StoredRights(12), ElementsAre("2.0=0")) << "a later administrator 12 inherits nothing";
    EXPECT_THAT(Rows(), ElementsAre("1/SU1/张三/系统管理/"));

    m_responder->clear();
    SelectRows({0});
    // Refusing the first question ends the command, so the question about the own row does not
    // follow. A single selection is named in the text instead of counted.
    m_responder->queueAnswer(platform::IDNO);
    Click(Page(), CDlgManagerDll::kDeleteManager);
    EXPECT_THAT(Boxes(), ElementsAre("是否删除 [系统管理] 管理员 [张三]？"));
    EXPECT_EQ(List().topLevelItemCount(), 1);
}

TEST_F(CDlgManagerDllTest, LaysOutItsListAndButtons) {
    Page().resize(700, 500);
    const double d = Page().logicalDpiX() / 96.0;
    // Each length is scaled and truncated on its own before the subtraction, and the expected
    // value must do the same. At 120 DPI d is 1.25 and the height is 500 - 37 - 3 = 460, where
    // scaling 33 in one step would give 459.
    EXPECT_EQ(List().geometry(), QRect(int(d), int(30 * d), 700 - int(100 * d), 500 - int(30 * d) - int(3 * d)));
    EXPECT_EQ(Page().item(CDlgManagerDll::kModifyManager)->geometry(),
              QRect(700 - int(90 * d), int(110 * d), int(80 * d), int(25 * d)));
}

// Takes over the users, catalogue and helpers above unchanged; the separate name groups the
// table's tests under their own suite.
class CTabRightTest : public CDlgManagerDllTest {};

TEST_F(CTabRightTest, BuildsFunctionRowsWithTheirSubRowsAndClearsSubsOfWithdrawnFunctions) {
    Page();
    // These checks run during the last click of the test, when the dialog opens.
    OnRightDialog([&](CDlgRight& dialog) {
        CTabRight& table = dialog.Table();
        // Five rows are fA with its two sub-functions, fB and fC. A fatal check, because the cells
        // used below exist only if the rows do.
        ASSERT_EQ(table.m_nRowCount, 5);
        EXPECT_EQ(table.FindCell(2, 1)->m_clrBk, platform::draw::ColorRef(0xFFFF80));
        EXPECT_EQ(table.FindCell(1, 2)->m_clrBk, platform::draw::ColorRef(0xFFFFFF));
        ASSERT_EQ(table.m_arTableRules.size(), 2u);
        EXPECT_EQ(table.m_arTableRules[0]->m_nRuleKind, 5);
        EXPECT_EQ(table.m_arTableRules[0]->m_nArg1, 5648);
        EXPECT_EQ(table.m_arTableRules[1]->m_nArg1, 5633);
        ASSERT_EQ(table.FindCell(1, 3)->m_arRules.size(), 1u);
        EXPECT_EQ(table.FindCell(1, 3)->m_arRules[0]->m_nRuleKind, 4) << "a function's check rebuilds the table";
        // A sub-function's check carries no rule, so toggling it affects no other row.
        EXPECT_TRUE(table.FindCell(2, 3)->m_arRules.empty());

        table.ToggleCheckCell(1, 3);  // fA withdrawn: the rebuild clears its sub-functions
        EXPECT_THAT(TableRows(table), ElementsAre(" 2.1|fA| |fA说明", " |  (1)─s1| |  ", " |  (2)─s2| |  ",
                                                  " 2.2|fB|√|fB说明", " 2.3|fC|√|fC说明"));
        // The sub-functions' earlier state is not remembered: they must be granted again one by
        // one.
        table.ToggleCheckCell(1, 3);
        EXPECT_EQ(table.GetItemText(2, 3), " ") << "granting again leaves them cleared";

        Click(dialog, CDlgRight::kDeleteAll);
        EXPECT_EQ(table.GetItemText(4, 3), " ");
        // The dialog's box has no entry for all subsystems, so its entries lie one below the
        // page's: 0 is 系统管理 and 1 is 设计资源管理.
        ChooseSubsystem(dialog, CDlgRight::kSubsystem, 0);  // 系统管理
        EXPECT_THAT(TableRows(table), ElementsAre(" 1.1|g1| |g1说明"));
        Click(dialog, CDlgRight::kSelectAll);
        EXPECT_EQ(table.GetItemText(1, 3), "√");
        // Going to another subsystem and back keeps what was set: fB is still withdrawn from the
        // earlier click, although everything was selected in between.
        ChooseSubsystem(dialog, CDlgRight::kSubsystem, 1);
        EXPECT_EQ(table.GetItemText(4, 3), " ") << "全选 acts on the shown subsystem only";
    });
    ChooseSubsystem(Page(), CDlgManagerDll::kSubsystem, 2);
    Click(Page(), CDlgManagerDll::kNewManager);
}

}  // namespace
}  // namespace teamadmintest
