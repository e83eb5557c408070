// The administration window over the SQLite user tables: its three pages as
// tabs and their geometry, the read-only commands, the spreadsheet import
// summary; and the super-administrator login step and help of the
// application object.

#include "AdminPagesFixture.h"

#include "collab/admin/CTeamadminApp.h"
#include "collab/admin/TeamadminContext.h"
#include "collab/admin/pages/CDlgCoUser.h"
#include "collab/admin/pages/CDlgDepart.h"
#include "collab/admin/pages/CDlgManager.h"
#include "collab/admin/pages/CDlgUser.h"
#include "collab/admin/xls/XlsWorkbookWriter.h"

#include "platform/draw/QtText.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <QAction>
#include <QTabBar>

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <optional>

namespace teamadmintest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes a workbook whose "Sheet1" holds the import's eight column names and
// then the rows; false when it cannot be written.
bool WriteUsersSheet(const std::filesystem::path& file, const std::vector<std::vector<std::u16string>>& rows) {
    XlsWorkbookWriter writer(u"Sheet1");
    // The column names take row 1 of the sheet, so the first entry of `rows` is row 2. The row
    // numbers expected in the messages count this way: 第3行 is the second entry.
    if (!writer.AppendRow({u"用户名", u"登录名称", u"密码", u"专业", u"职称", u"职位", u"部门", u"父部门"})) return false;
    for (const std::vector<std::u16string>& row : rows) {
        // A refused row ends the work before Save, so a sheet with some of its rows missing is not
        // written.
        if (!writer.AppendRow(row)) return false;
    }
    return writer.Save(file);
}

// The window is built at the first call of Dialog(), not in the set-up, so a test can store users
// or change the login context first and have the window start from them.
class CDlgCoUserTest : public AdminPagesFixture {
protected:
    CDlgCoUser& Dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<CDlgCoUser>();
            // Building takes two steps, the constructor and then initialize(); callers of Dialog()
            // get a window that has been through both.
            m_dialog->initialize();
        }
        return *m_dialog;
    }
    // The window is kept between calls. A test that wants the tables read afresh resets this
    // pointer, and the next Dialog() builds another window.
    std::unique_ptr<CDlgCoUser> m_dialog;
};

TEST_F(CDlgCoUserTest, CarriesThreePagesAsTabsAndKeepsThemInPlaceOnResize) {
    CDlgCoUser& dialog = Dialog();
    QTabBar& tabs = *dialog.TabBar();
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(platform::draw::gbkFromQString(tabs.tabText(0)), " 用户管理");
    EXPECT_EQ(platform::draw::gbkFromQString(tabs.tabText(1)), " 组织机构管理");
    EXPECT_EQ(platform::draw::gbkFromQString(tabs.tabText(2)), " 子系统管理员设置");
    EXPECT_EQ(platform::draw::gbkFromQString(dialog.windowTitle()), "协同用户管理  [当前用户: 张三]");
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(dialog.UserPage().UserCount(), 1) << "the users page is loaded";
    // isVisibleTo asks whether the page would show if the window did. The test does not show the
    // window itself, so isVisible would be false for the chosen page too.
    EXPECT_TRUE(dialog.UserPage().isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.DepartPage().isVisibleTo(&dialog));

    tabs.setCurrentIndex(2);
    EXPECT_FALSE(dialog.UserPage().isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.ManagerPage().isVisibleTo(&dialog));

    // The window starts maximized; that state is taken off so that the sizes set below are those
    // of an ordinary window.
    dialog.setWindowState(Qt::WindowNoState);
    for (const QSize size : {QSize(900, 700), QSize(500, 300)}) {
        dialog.resize(size);
        // The sizes are measured on the widget that holds the tab control, not on the window,
        // whose own size may include other parts such as a menu.
        const QSize client = dialog.TabControl()->parentWidget()->size();
        const int w = client.width();
        const int h = client.height();
        // For a client area of 900 by 600 the tab control is 898 by 580. The pages then lie at (2,
        // 23) with 895 by 554, below the tabs and inside the control.
        EXPECT_EQ(dialog.TabControl()->geometry(), QRect(1, 0, w - 2, h - 20));
        for (QWidget* page : {static_cast<QWidget*>(&dialog.UserPage()), static_cast<QWidget*>(&dialog.DepartPage()),
                              static_cast<QWidget*>(&dialog.ManagerPage())})
            EXPECT_EQ(page->geometry(), QRect(2, 23, w - 5, h - 46));
    }
}

TEST_F(CDlgCoUserTest, ImportAndExportAreGreyedForAUserTypeOtherThanZero) {
    // The type is set before the first Dialog() call, so that the window is built for this user.
    // The login parameters command shows that the type does not grey the whole menu.
    teamadmin::LoginContext().m_nUserType = 1;
    EXPECT_FALSE(Dialog().MenuCommand(CDlgCoUser::kImportUsers)->isEnabled());
    EXPECT_FALSE(Dialog().MenuCommand(CDlgCoUser::kExportUsers)->isEnabled());
    EXPECT_TRUE(Dialog().MenuCommand(CDlgCoUser::kLoginParameters)->isEnabled());
}

TEST_F(CDlgCoUserTest, AnImportNamesTheUsersItSkippedAndReloadsThePages) {
    // The stored names differ from those in the workbook while the logins are the same. The
    // message below therefore shows that users are matched by login name and listed under the
    // sheet's name.
    StoreUser("SU2", "甲", "zs");
    StoreUser("SU3", "乙", "ls");
    CDlgCoUser& dialog = Dialog();
    ASSERT_TRUE(dialog.MenuCommand(CDlgCoUser::kImportUsers)->isEnabled());

    // Answers are queued before the command is triggered, because the question and the file dialog
    // run inside trigger().
    m_responder->queueAnswer(platform::IDNO);  // keep the users there are
    m_responder->queueFileName(std::nullopt);  // the file question cancelled
    dialog.MenuCommand(CDlgCoUser::kImportUsers)->trigger();
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？")) << "cancelled: nothing told";

    // Drops the box of the cancelled run, so that the next check sees the boxes of the second
    // import alone.
    m_responder->clear();
    m_responder->queueAnswer(platform::IDNO);
    // The workbook is taken from the folder named by the environment variable STRATA_TEST_DATA,
    // which must be set for this test to run.
    m_responder->queueFileName(
        platform::utf8ToWide((std::filesystem::path(std::getenv("STRATA_TEST_DATA")) / "users_reordered.xls").string()));
    dialog.MenuCommand(CDlgCoUser::kImportUsers)->trigger();
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                     "导入用户信息完成!\n\n以下用户由于登录名称已存在，导入时被跳过：\n张三, 李四, 张三二"
                                     "\n\n以下行由于登录名称或用户名无效，未导入：\n第5行, 第8行"));
    EXPECT_EQ(dialog.UserPage().UserCount(), 4) << "O'Neil and ww joined the list";
}

TEST_F(CDlgCoUserTest, AnImportThatRefusedRowsIsNotReportedAsASuccess) {
    const TestFolder folder;
    const std::filesystem::path sheet = folder / "users.xls";
    // The first user becomes row 2 and can be imported; the second has no login name and must be
    // refused as row 3.
    ASSERT_TRUE(WriteUsersSheet(sheet, {{u"王五", u"ww", u"pw", u"", u"", u"", u"", u""},
                                        {u"赵六", u"", u"pw", u"", u"", u"", u"", u""}}));  // no login name

    // The order of the cases matters. The first import stores ww, and the second reads the same
    // sheet with ww already there, so the row that was added before is now skipped.
    const struct {
        const char* description;
        std::vector<std::string> boxes;
    } cases[] = {
        {"first import: one user added, one row refused",
         {"导入信息前需要先清空所有已存在信息吗？", "导入用户信息完成!\n\n以下行由于登录名称或用户名无效，未导入：\n第3行"}},
        {"second import: the user skipped, the row refused again",
         {"导入信息前需要先清空所有已存在信息吗？",
          "导入用户信息完成!\n\n以下用户由于登录名称已存在，导入时被跳过：\n王五"
          "\n\n以下行由于登录名称或用户名无效，未导入：\n第3行"}},
    };
    CDlgCoUser& dialog = Dialog();
    for (const auto& c : cases) {
        // Clears the recorded boxes but not the tables, as the second case relies on the user
        // stored by the first.
        m_responder->clear();
        m_responder->queueAnswer(platform::IDNO);
        m_responder->queueFileName(platform::utf8ToWide(sheet.string()));
        dialog.MenuCommand(CDlgCoUser::kImportUsers)->trigger();
        EXPECT_EQ(Boxes(), c.boxes) << c.description;
    }
    // The fixture's own user and ww. The second import has not added ww again.
    EXPECT_EQ(dialog.UserPage().UserCount(), 2) << "ww joined the list";
}

// A row whose department would be moved under itself or its own subtree is
// listed under that reason, not as a row with an invalid name.
TEST_F(CDlgCoUserTest, ARowWhoseDepartmentWouldBeMovedUnderItselfIsListedForThatReason) {
    const TestFolder folder;
    const std::filesystem::path sheet = folder / "users.xls";
    // 王五 names 公司 both as department and as parent, so row 2 asks for a department under itself.
    // Row 4 is sound and shows that the import goes on after the two refusals.
    ASSERT_TRUE(WriteUsersSheet(sheet, {{u"王五", u"ww", u"pw", u"", u"", u"", u"公司", u"公司"},
                                        {u"赵六", u"", u"pw", u"", u"", u"", u"", u""},  // no login name
                                        {u"钱七", u"qq", u"pw", u"", u"", u"", u"", u""}}));
    m_responder->queueAnswer(platform::IDNO);
    m_responder->queueFileName(platform::utf8ToWide(sheet.string()));
    Dialog().MenuCommand(CDlgCoUser::kImportUsers)->trigger();
    // The refused rows are grouped by reason, not by row number: row 3 with its missing login
    // comes before row 2.
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                     "导入用户信息完成!\n\n以下行由于登录名称或用户名无效，未导入：\n第3行"
                                     "\n\n以下行由于父部门是该部门本身或其下级部门，未导入：\n第2行"));
    // ww is absent although its login name is valid; a row refused for its department does not
    // store its user either. zhang is the fixture's own user.
    EXPECT_THAT(Column("SELECT SU_LoginName FROM CoUser ORDER BY SU_LoginName"), ElementsAre("qq", "zhang"));
}

// A row whose login name the service cannot check is refused, not added on
// the guess that the name is new; the rows after it are imported.
TEST_F(CDlgCoUserTest, ARowWhoseLoginNameCannotBeCheckedIsRefusedAndTheImportGoesOn) {
    // The login ww is already taken under another name, so an import that took a failed check for
    // "new" would leave ww in the table twice.
    StoreUser("SU2", "甲", "ww");
    const TestFolder folder;
    const std::filesystem::path sheet = folder / "users.xls";
    ASSERT_TRUE(WriteUsersSheet(sheet, {{u"王五", u"ww", u"pw", u"", u"", u"", u"", u""},
                                        {u"赵六", u"zl", u"pw", u"", u"", u"", u"", u""},
                                        {u"孙八", u"", u"pw", u"", u"", u"", u"", u""},  // no login name
                                        {u"钱七", u"qq", u"pw", u"", u"", u"", u"", u""}}));
    // Both runs repeat the same steps on the same sheet, so a difference in their messages comes
    // from the failing check and from what the first run stored.
    const auto import = [&] {
        m_responder->clear();
        m_responder->queueAnswer(platform::IDNO);
        m_responder->queueFileName(platform::utf8ToWide(sheet.string()));
        Dialog().MenuCommand(CDlgCoUser::kImportUsers)->trigger();
    };
    // Read from the table itself without DISTINCT, so a login stored twice appears twice.
    const auto logins = [&] { return Column("SELECT SU_LoginName FROM CoUser ORDER BY SU_LoginName"); };

    // Without a count the failure stays until it is lifted. The text holds the login itself, so
    // the checks for zl and qq still work.
    FailSqlHolding("SU_LoginName = 'ww'");
    import();
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                     "导入用户信息完成!\n\n以下行由于登录名称或用户名无效，未导入：\n第4行"
                                     "\n\n以下行由于无法确认登录名称是否已存在，未导入：\n第2行"));
    EXPECT_THAT(logins(), ElementsAre("qq", "ww", "zhang", "zl")) << "ww is not imported a second time";
    EXPECT_EQ(Dialog().UserPage().UserCount(), 4) << "the page reloaded";

    // An empty text lifts the failure. The check of ww now succeeds, and row 2 moves from the
    // refused rows to the skipped users.
    FailSqlHolding("");
    import();
    // zl and qq are skipped this time because the first run stored them. The row without a login
    // name is refused as before.
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                     "导入用户信息完成!\n\n以下用户由于登录名称已存在，导入时被跳过：\n王五, 赵六, 钱七"
                                     "\n\n以下行由于登录名称或用户名无效，未导入：\n第4行"));
    EXPECT_THAT(logins(), ElementsAre("qq", "ww", "zhang", "zl"));
}

// A row whose user or department the service refuses to store is listed,
// and the import is not told as a success; the rows after it are imported.
TEST_F(CDlgCoUserTest, ARowTheServiceDoesNotStoreIsListedAndTheImportGoesOn) {
    const TestFolder folder;
    const std::filesystem::path sheet = folder / "users.xls";
    // Row 2 has a department, so that the second case has an insert into CoDepart to refuse. Row 3
    // has none and must be stored in both cases.
    ASSERT_TRUE(WriteUsersSheet(sheet, {{u"王五", u"ww", u"pw", u"", u"", u"", u"质量部", u""},
                                        {u"赵六", u"zl", u"pw", u"", u"", u"", u"", u""}}));
    // The blank and bracket after CoDepart keep the text from matching inserts into CoDepartUser
    // or CoDepartRelation, so the refusal hits the department itself.
    const struct {
        const char* what;
        const char* refused;  // the first statement holding this fails
    } cases[] = {
        {"the user refused", "INSERT INTO CoUser"},
        {"its department refused", "INSERT INTO CoDepart ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the tables back to the one user of the fixture. Otherwise zl, stored by the first
        // case, would be skipped in the second and the message would differ.
        Run("DELETE FROM CoUser WHERE SU_UserID <> 'SU1'");
        Run("DELETE FROM CoDepart");
        Run("DELETE FROM CoDepartUser");
        m_responder->clear();
        // The count of 1 lets later statements pass. In the first case the insert of ww fails and
        // that of zl, which holds the same text, succeeds.
        FailSqlHolding(c.refused, 1);
        m_responder->queueAnswer(platform::IDNO);
        m_responder->queueFileName(platform::utf8ToWide(sheet.string()));
        Dialog().MenuCommand(CDlgCoUser::kImportUsers)->trigger();
        EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                         "导入用户信息完成!\n\n以下行由于用户服务未能保存，未导入：\n第2行"));
        // ww is missing in both cases: refusing the department alone is enough to keep its user
        // out.
        EXPECT_THAT(Column("SELECT SU_LoginName FROM CoUser ORDER BY SU_LoginName"), ElementsAre("zhang", "zl"));
        EXPECT_THAT(Column("SELECT COUNT(*) FROM CoDepartUser"), ElementsAre("0"));
        FailSqlHolding("");
    }
}

// A row whose department the service cannot look up (a search by name, or
// a step of the check that a move makes no loop) is refused and listed as
// not stored: no department is made a second time, none is moved on a guess
// and the user is not added; the rows after it are imported.
TEST_F(CDlgCoUserTest, ARowWhoseDepartmentCannotBeLookedUpIsRefusedAndNothingOfItIsStored) {
    // Builds one chain, 集团 over 公司 over 设计部 over 一组, with 质量部 beside it at the top level.
    // Departments and relations are both emptied first, so what an earlier case left cannot change
    // the next.
    const auto storeTree = [&] {
        Run("DELETE FROM CoDepart");
        Run("DELETE FROM CoDepartRelation");
        StoreDepart("D1", "集团");
        StoreDepart("D2", "公司", "D1");
        StoreDepart("D3", "设计部", "D2");
        StoreDepart("D4", "一组", "D3");
        StoreDepart("D5", "质量部");
    };
    // "<parent name>/<name>" of every department ("/<name>" at the top level), sorted.
    const auto tree = [&] {
        // The left joins keep departments without a parent in the result. A department made twice
        // would add a line and a moved one would change the part before the slash, so comparing
        // the whole list finds both.
        return Column("SELECT IFNULL(p.UG_UserGrpName, '') || '/' || d.UG_UserGrpName FROM CoDepart d "
                      "LEFT JOIN CoDepartRelation r ON r.UG_SubGrpID = d.UG_UserGrpID "
                      "LEFT JOIN CoDepart p ON p.UG_UserGrpID = r.UG_ParentGrpID ORDER BY 1");
    };
    storeTree();
    // Taken before any import: /集团, /质量部, 集团/公司, 公司/设计部 and 设计部/一组.
    const std::vector<std::string> stored = tree();
    const TestFolder folder;
    const std::filesystem::path sheet = folder / "users.xls";
    const auto import = [&](const std::u16string& depart, const std::u16string& parent) {
        // The sheet is written again for each call, with the department under test in row 2 and a
        // plain user in row 3. ASSERT_TRUE leaves just the lambda when it fails, not the test.
        ASSERT_TRUE(WriteUsersSheet(sheet, {{u"王五", u"ww", u"pw", u"", u"", u"", depart, parent},
                                            {u"赵六", u"zl", u"pw", u"", u"", u"", u"", u""}}));
        m_responder->clear();
        m_responder->queueAnswer(platform::IDNO);
        m_responder->queueFileName(platform::utf8ToWide(sheet.string()));
        Dialog().MenuCommand(CDlgCoUser::kImportUsers)->trigger();
    };
    // In the fourth case the first query for 质量部 by name runs and the second fails. The last two
    // ask for 公司 under 一组, which would be a loop: 一组 lies in 设计部 and that in 公司. The check meets
    // this by reading parents step by step, and each case breaks one step.
    const struct {
        const char* what;
        std::u16string depart, parent;
        const char* failing;  // queries holding this fail once...
        int passing;          // ...after this many of them ran
    } cases[] = {
        {"the search at the top level", u"质量部", u"", "CoDepartRelation.UG_SubGrpID IS NULL", 0},
        {"the search for the parent", u"设计部", u"公司", "UG_UserGrpName = '公司'", 0},
        {"the search under the parent", u"设计部", u"公司", "Where UG_ParentGrpID", 0},
        {"the search elsewhere", u"质量部", u"公司", "UG_UserGrpName = '质量部'", 1},
        {"the loop check's first step", u"公司", u"一组", "FROM x_CoDepartRelation WHERE UG_SubGrpID", 0},
        {"the loop check's second step", u"公司", u"一组", "FROM x_CoDepartRelation WHERE UG_SubGrpID", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Run("DELETE FROM CoUser WHERE SU_UserID <> 'SU1'");
        Run("DELETE FROM CoDepartUser");
        storeTree();
        // Set last, just before the import, so that the statements counted in `passing` are the
        // import's own and not those that rebuild the tree.
        FailSqlHolding(c.failing, 1, c.passing);
        import(c.depart, c.parent);
        // Lifted before the checks, which query the same tables.
        FailSqlHolding("");
        EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？",
                                         "导入用户信息完成!\n\n以下行由于用户服务未能保存，未导入：\n第2行"));
        EXPECT_EQ(tree(), stored) << "no department made or moved";
        EXPECT_THAT(Column("SELECT SU_LoginName FROM CoUser ORDER BY SU_LoginName"), ElementsAre("zhang", "zl"));
        EXPECT_THAT(Column("SELECT COUNT(*) FROM CoDepartUser"), ElementsAre("0"));
    }

    // zl is still stored from the last case and would be skipped, which would change the message
    // to one that names it.
    Run("DELETE FROM CoUser WHERE SU_UserID <> 'SU1'");
    import(u"设计部", u"公司");
    EXPECT_THAT(Boxes(), ElementsAre("导入信息前需要先清空所有已存在信息吗？", "导入用户信息成功!"))
        << "the same row with nothing failing";
    EXPECT_EQ(tree(), stored);
    // The one membership points to D3, the 设计部 stored at the start, so the import used the
    // department it found instead of making another.
    EXPECT_THAT(Column("SELECT UG_UserGrpID FROM CoDepartUser"), ElementsAre("D3"));
}

// Clearing the users before an import, once asked for, waits until a sheet
// that can be read was chosen: a cancelled file question or a file that is
// not a workbook keeps every user.
TEST_F(CDlgCoUserTest, ClearingTheUsersBeforeAnImportWaitsForASheetThatCanBeRead) {
    StoreUser("SU2", "甲", "zs");
    StoreUser("SU3", "乙", "ls");
    const TestFolder folder;
    const std::filesystem::path notABook = folder / "notes.xls";
    // The name ends in .xls like a real workbook, so the import has to fail on the content.
    std::ofstream(notABook) << "not a workbook";
    const std::filesystem::path sheet = folder / "users.xls";
    ASSERT_TRUE(WriteUsersSheet(sheet, {{u"王五", u"ww", u"pw", u"", u"", u"", u"", u""}}));

    const std::string clearing = "导入信息前需要先清空所有已存在信息吗？";
    const std::string sure = "所有用户信息将被清空，确定要继续吗？";
    // The two cases that must keep all users come first; the last one clears them. Its 2 users are
    // the current user, whom the clearing spares, and ww from the sheet.
    const struct {
        const char* description;
        std::optional<std::filesystem::path> file;
        std::vector<std::string> boxes;
        int users;  // listed by a window opened afterwards, the current user included
    } cases[] = {
        {"file question cancelled", std::nullopt, {clearing, sure}, 3},
        {"not a workbook", notABook, {clearing, sure, "导入用户信息失败!"}, 3},
        {"a sheet that is read", sheet, {clearing, sure, "导入用户信息成功!"}, 2},
    };
    for (const auto& c : cases) {
        m_responder->clear();
        // The two answers are used in the order they are queued: IDYES asks for the clearing and
        // IDOK confirms it. Both come before the file is chosen.
        m_responder->queueAnswer(platform::IDYES);
        m_responder->queueAnswer(platform::IDOK);
        m_responder->queueFileName(c.file ? std::optional(platform::utf8ToWide(c.file->string())) : std::nullopt);
        Dialog().MenuCommand(CDlgCoUser::kImportUsers)->trigger();
        EXPECT_EQ(Boxes(), c.boxes) << c.description;
        // A window built anew reads its users from the tables, so the count does not depend on how
        // the import refreshed the old one.
        m_dialog.reset();
        EXPECT_EQ(Dialog().UserPage().UserCount(), c.users) << c.description;
    }
}

TEST_F(CDlgCoUserTest, ExportTellsHowItEnded) {
    CDlgCoUser& dialog = Dialog();
    TestFolder out;
    const struct {
        std::optional<std::filesystem::path> file;
        const char* failingQuery;  // empty: none fails
        std::vector<std::string> boxes;
    } cases[] = {
        {out.path() / "users.xls", "", {"导出用户信息成功!"}},
        {std::nullopt, "", {}},  // the file question cancelled
        // The users of no department cannot be asked: no sheet without them.
        {out.path() / "short.xls", "NOT IN(Select SU_UserID From CoDepartUser)", {"导出用户信息失败!"}},
    };
    for (const auto& c : cases) {
        m_responder->clear();
        // Set in each case, also with the empty text, so that a case does not inherit the failure
        // of the one before it.
        FailSqlHolding(c.failingQuery);
        m_responder->queueFileName(c.file ? std::optional(platform::utf8ToWide(c.file->string())) : std::nullopt);
        dialog.MenuCommand(CDlgCoUser::kExportUsers)->trigger();
        EXPECT_EQ(Boxes(), c.boxes);
    }
    EXPECT_TRUE(std::filesystem::exists(out.path() / "users.xls"));
    // A failed export must leave no file behind that could pass for a complete list of users.
    EXPECT_FALSE(std::filesystem::exists(out.path() / "short.xls"));
}

// The login step asks a scripted client instead of a real server. Each test has its own client
// folder, and the context starts as the base fixture sets it, so a change made by the login can be
// seen.
class CTeamadminAppLogInTest : public AdminPagesFixture {
protected:
    void SetUp() override {
        AdminPagesFixture::SetUp();
        m_client = std::make_unique<TestUserClient>(m_clientFolder.path());
        // Requests then fail at once on a closed local port.
        teamadmin::UserClient()->SetServerInfo("127.0.0.1", 1);
    }
    void TearDown() override {
        // The client goes before the base fixture takes down what it set up.
        m_client.reset();
        AdminPagesFixture::TearDown();
    }
    // The boxes of the login step, without the one of the failed user-type
    // question (the request's own, shown as the user is taken in).
    std::vector<std::string> LoginBoxes() const {
        std::vector<std::string> boxes;
        for (const std::string& box : Boxes())
            if (box.find("GetUserType") == std::string::npos) boxes.push_back(box);
        return boxes;
    }
    // Declared before m_client, so that the folder is destroyed after the client that was made
    // from its path.
    TestFolder m_clientFolder;
    std::unique_ptr<TestUserClient> m_client;
};

TEST_F(CTeamadminAppLogInTest, AdmitsOnlySuperAdministratorsAndKeepsTheContextOtherwise) {
    // An answer of 1 is not enough by itself: U2 logs in but has no super-administrator right, so
    // the result is 0 with a box. The answer 2 also gives 0, but without a box.
    const struct {
        int answer;
        const char* userId;
        const char* userName;
        int result;
        std::vector<std::string> boxes;
    } cases[] = {
        {-1, "U1", "张三", 0, {"与服务器连接失败 !"}},
        {0, "U1", "张三", 0, {"用户登陆失败 !"}},
        {2, "U1", "张三", 0, {}},
        {1, "U2", "李四", 0, {"用户[李四]没有超级管理员权限!"}},
    };
    for (const auto& c : cases) {
        m_responder->clear();
        m_client->ScriptLogIn(c.answer, c.userId, c.userName);
        EXPECT_EQ(CTeamadminApp::LogInSuperAdmin(), c.result) << c.answer << c.userId;
        EXPECT_EQ(LoginBoxes(), c.boxes) << c.answer;
        const CTeamadminLoginContext& context = teamadmin::LoginContext();
        EXPECT_EQ(context.m_strCurUserId, "SU1") << "the context stays";
        EXPECT_EQ(context.m_strCurUserName, "张三");
        // The client already has a server set, so an empty name here shows that a refused login
        // copies nothing of it into the context.
        EXPECT_EQ(context.m_strServerName, "");
    }

    m_responder->clear();
    m_client->ScriptLogIn(1, nullptr, nullptr);  // U1, a super administrator
    EXPECT_EQ(CTeamadminApp::LogInSuperAdmin(), 1);
    EXPECT_THAT(LoginBoxes(), IsEmpty());
    EXPECT_EQ(teamadmin::LoginContext().m_strCurUserId, "U1");
    // The name and port are the ones given to SetServerInfo in SetUp; the login copies them from
    // the client once the user is admitted.
    EXPECT_EQ(teamadmin::LoginContext().m_strServerName, "127.0.0.1");
    EXPECT_EQ(teamadmin::LoginContext().m_nServerPort, 1u);
    EXPECT_EQ(teamadmin::LoginContext().m_nUserType, 0) << "the user type question failed";
}

TEST_F(CTeamadminAppLogInTest, HelpOpensTheHelpFileOfTheProgramFolderOrSaysWhyNot) {
    TestFolder program;
    teamadmin::Folders().m_programFolder = program.path();
    const std::filesystem::path opened = program.path() / "opened.txt";
    const std::filesystem::path opener = program.path() / "opener.sh";
    // The script stands in for the program that opens the help. It writes its first argument to a
    // file without a line end, so the path can be compared exactly.
    writeTestFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.string() + "'\n");
    // The script is started as a program and needs the right to execute.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    CTeamadminApp::SetHelpOpener(opener.string());

    CTeamadminApp::OnHelp();
    ASSERT_THAT(Boxes(), testing::SizeIs(1)) << "no help file yet";
    EXPECT_THAT(Boxes()[0], testing::StartsWith("找不到帮助文件"));
    EXPECT_FALSE(std::filesystem::exists(opened));

    // The name is written in GBK in the source, while the file system path needs UTF-8.
    const std::filesystem::path help = program.path() / platform::gbkToUtf8("用户管理.chm");
    writeTestFile(help, "help");
    m_responder->clear();
    CTeamadminApp::OnHelp();
    EXPECT_THAT(Boxes(), IsEmpty());
    // The file is read as soon as OnHelp returns, so this check relies on the opener having
    // finished by then.
    EXPECT_EQ(readTestFile(opened), help.string()) << "the file is the opener's one argument";

    // The help file exists by now, so the failure told next can come only from the opener.
    CTeamadminApp::SetHelpOpener((program.path() / "no-such-opener").string());
    CTeamadminApp::OnHelp();
    ASSERT_THAT(Boxes(), testing::SizeIs(1));
    EXPECT_THAT(Boxes()[0], testing::StartsWith("无法打开帮助文件"));
    // The opener is held by the class and not by the test, so it is put back to empty for the
    // tests that follow.
    CTeamadminApp::SetHelpOpener("");
}

}  // namespace
}  // namespace teamadmintest
