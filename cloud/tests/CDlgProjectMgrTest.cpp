/*
 * Drives the project list with its form for new and changed projects, its deletion, its menu and
 * the list of management dialogs that can be opened from it. Projects are inserted straight into
 * the database, the dialog is initialized, and the handlers are then called or the controls
 * clicked. Nested forms take one queued m_modal action for each showing, so an action for every
 * expected reopening must be queued before the handler starts. Stored rows are read back ordered
 * by project number, whereas the dialog lists by creation date, so the same project can have
 * different indexes in the two.
 */
#include "RecordMgrTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgProjectMgr.h"
#include "cloud/session/ManagementDialogs.h"
#include "platform/ui/SystemMetrics.h"
#include "tablekit/widgets/CRkBcgToolBar.h"

#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class CDlgProjectMgrTest : public RecordMgrFixture {
protected:
    // A failed ASSERT leaves only this helper, not the calling test: the test is marked failed but
    // runs on with fewer rows.
    void seed(const std::vector<RkSn_ProjectRec>& projects) {
        for (const RkSn_ProjectRec& rec : projects) ASSERT_EQ(CloudDb::InsertOneRkSn_Project(&rec), 1);
    }
    // The loader returns an array that the unique_ptr frees. On null the count is ignored and the
    // result is empty. Rows come ordered by ProjectBH, so an index used on them depends on the
    // numbers seeded.
    std::vector<RkSn_ProjectRec> stored() {
        int32_t count = 0;
        std::unique_ptr<RkSn_ProjectRec[]> rows(CloudDb::LoadRkSn_ProjectByCnd("1=1 order by ProjectBH", &count));
        return std::vector<RkSn_ProjectRec>(rows.get(), rows.get() + (rows ? count : 0));
    }
};

// Rows of the information page.
constexpr int kIdRow = 1;
constexpr int kNameRow = 2;
constexpr int kNumberRow = 3;

// ItemID and ProjectId get different values, "item-p1" and "p1", so code that takes one key for
// the other fails to find the record. Texts too long for their field are cut by snprintf,
// terminator included. The date is in seconds since 1970 and decides the place in the list.
RkSn_ProjectRec makeProject(const std::string& id, const std::string& name, const std::string& number,
                            int32_t created) {
    RkSn_ProjectRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s", id.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "%s", id.c_str());
    std::snprintf(rec.ProjectName, sizeof rec.ProjectName, "%s", name.c_str());
    std::snprintf(rec.ProjectBH, sizeof rec.ProjectBH, "%s", number.c_str());
    std::snprintf(rec.ServerIP, sizeof rec.ServerIP, "10.0.0.1");
    rec.ServerPort = 7001;
    rec.CreateDate = created;
    return rec;
}

TEST_F(CDlgProjectMgrTest, ListsEveryProjectNewestFirstAndFiltersOnNameOrNumber) {
    seed({makeProject("p1", "xABCy", "N1", 1700000000), makeProject("p2", "隧道", "ABC1", 1700003600),
          makeProject("p3", "Bridge", "B7", 1600000000)});
    CDlgProjectMgr dialog;
    dialog.initialize();
    // The creation dates give the order p2, p1, p3, which neither the seeding nor the numbers
    // would give.
    EXPECT_EQ(column(dialog, 2), (std::vector<std::string>{"隧道", "xABCy", "Bridge"}));
    EXPECT_EQ(column(dialog, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column(dialog, 1), (std::vector<std::string>{"p2", "p1", "p3"}));
    // 1700003600 seconds are 2023-11-14 23:13:20 in UTC; the cell leaves out the seconds.
    EXPECT_EQ(column(dialog, 5)[0], "2023-11-14 23:13");
    EXPECT_EQ(column(dialog, 7)[0], "7001");
    EXPECT_EQ(dialog.List()->rowImage(0), recordmgr::kRowImage);
    // The ID column is hidden from the user but still filled, so the tests can identify rows by
    // it.
    EXPECT_TRUE(dialog.List()->isColumnHidden(1));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("项目用户"));

    // In lower case, "abc" finds p2 through its number ABC1 and p1 through its name xABCy. The
    // matches keep their order, newest first.
    dialog.setItemText(recordmgr::kFilter, QStringLiteral("abc"));
    dialog.OnRefresh();
    EXPECT_EQ(column(dialog, 1), (std::vector<std::string>{"p2", "p1"}));

    // Every project, newest first, is what is asked of the server.
    auto recording = std::make_shared<RecordingExecutor>();
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    dialog.OnRefresh();
    // The previous executor is put back before anything is asserted, since a failed ASSERT would
    // leave the test with the recorder still installed.
    CloudDb::SetSqlExecutor(previous);
    ASSERT_EQ(recording->sent.size(), 1u);
    const std::string& sql = recording->sent[0].sql;
    // Only the end of the statement is compared, so the list of columns may change freely. The
    // filter typed above doesn't appear in the condition: filtering is done on the rows once
    // they're loaded.
    EXPECT_EQ(sql.substr(sql.size() - std::string("where 1=1 order by CreateDate desc").size()),
              "where 1=1 order by CreateDate desc")
        << sql;
}

TEST_F(CDlgProjectMgrTest, NewProjectTakesItsDefaultsAndADuplicateNumberReopensTheForm) {
    const std::string year = "2024";  // the fixture's clock
    // Five projects make the sixth the default: name 新建项目6 and number 20240006, the year and four
    // digits. The second project already has that number, so accepting the defaults must fail.
    seed({makeProject("p1", "一", "A1", 1), makeProject("p2", "二", year + "0006", 2), makeProject("p3", "三", "A3", 3),
          makeProject("p4", "四", "A4", 4), makeProject("p5", "五", "A5", 5)});
    CDlgProjectMgr dialog;
    dialog.initialize();
    std::vector<std::string> offered;
    // The first form is confirmed unchanged, which sends the taken default number into the check.
    // The second action then runs in the reopened form.
    m_modal->queueAction([&](QDialog& form) {
        offered = {recordFormCell(form, kNameRow)->GetText(), recordFormCell(form, kNumberRow)->GetText()};
        platform::ui::clickItem(form, platform::IDOK);
    });
    std::string reopenedNumber;
    m_modal->queueAction([&](QDialog& form) {
        reopenedNumber = recordFormCell(form, kNumberRow)->GetText();
        recordFormCell(form, kNumberRow)->SetText("O'Neil-1");
        platform::ui::clickItem(form, platform::IDOK);
    });
    // The new project wouldn't match this text, so New must clear the filter for the project to be
    // seen.
    dialog.setItemText(recordmgr::kFilter, QStringLiteral("三"));
    dialog.show();
    // The button is clicked instead of calling OnNewRecord, so the way from control to handler is
    // tested as well.
    ASSERT_TRUE(platform::ui::clickItem(dialog, recordmgr::kNew));

    EXPECT_EQ(offered, (std::vector<std::string>{"新建项目6", year + "0006"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"项目编号“" + year + "0006”已被使用，不能重复"}));
    EXPECT_EQ(reopenedNumber, year + "0006");
    EXPECT_EQ(m_modal->shown().size(), 2u);
    const std::vector<RkSn_ProjectRec> rows = stored();
    ASSERT_EQ(rows.size(), 6u);
    // The last row is the new one only because "O'Neil-1" sorts behind the seeded numbers, which
    // begin with 2 or A.
    const RkSn_ProjectRec& added = rows.back();
    EXPECT_STREQ(added.ProjectBH, "O'Neil-1");
    EXPECT_STREQ(added.ProjectName, "新建项目6");
    // Server address and port were typed nowhere in this test: New fills them in by itself.
    EXPECT_STREQ(added.ServerIP, "192.168.1.9");
    EXPECT_EQ(added.ServerPort, 8123);
    // The seeded projects have dates from 1 to 5. A date from a real clock is far larger, which
    // also puts the new project in row 0 of the list.
    EXPECT_GT(added.CreateDate, 1000);  // the server's clock
    EXPECT_EQ(std::string(added.ItemID).size(), 38u);
    EXPECT_NE(std::string(added.ItemID), std::string(added.ProjectId));
    // The filter was cleared, the new project is listed first and selected.
    EXPECT_EQ(dialog.itemText(recordmgr::kFilter), QString());
    ASSERT_EQ(dialog.List()->rowTotal(), 6);
    EXPECT_EQ(dialog.List()->selectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(column(dialog, 1)[0], added.ProjectId);
}

TEST_F(CDlgProjectMgrTest, CancellingTheFormAddsNothing) {
    CDlgProjectMgr dialog;
    dialog.initialize();
    m_modal->queueAnswer(platform::IDCANCEL);
    dialog.OnNewRecord();
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(messages().empty());
}

TEST_F(CDlgProjectMgrTest, ARefusedSaveIsToldAndTheFormShowsAgainWithWhatWasTyped) {
    seed({makeProject("p1", "一", "A1", 1)});
    CDlgProjectMgr dialog;
    dialog.initialize();

    // New: refused once, then stored from the form shown again.
    refuseWrites("RkSn_Project", "INSERT");
    m_modal->queueAction([](QDialog& form) {
        recordFormCell(form, kNameRow)->SetText("桥梁工程");
        recordFormCell(form, kNumberRow)->SetText("Q-7");
        platform::ui::clickItem(form, platform::IDOK);
    });
    std::vector<std::string> shownAgain;
    m_modal->queueAction([&](QDialog& form) {
        // Both cells are read before inserts are allowed and OK is clicked, so they show what the
        // failed save left in the form.
        shownAgain = {recordFormCell(form, kNameRow)->GetText(), recordFormCell(form, kNumberRow)->GetText()};
        allowWrites("RkSn_Project", "INSERT");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog.OnNewRecord();
    EXPECT_EQ(messages(), std::vector<std::string>{"新建项目失败！"});
    EXPECT_EQ(shownAgain, (std::vector<std::string>{"桥梁工程", "Q-7"}));
    std::vector<RkSn_ProjectRec> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].ProjectName, "桥梁工程");
    // The seeded project has the date 1, so the new one is listed above it, in row 0.
    EXPECT_EQ(column(dialog, 2)[0], "桥梁工程") << "listed and selected";
    EXPECT_EQ(dialog.List()->selectedRows(), (std::vector<int>{0}));

    // Modify: refused, the change shown again, then given up: nothing changed.
    refuseWrites("RkSn_Project", "UPDATE");
    // The new project is still selected, and modifying needs exactly one selected row, so row 0 is
    // cleared before row 1 is chosen.
    dialog.List()->selectRow(0, false);
    dialog.List()->selectRow(1, true);
    EXPECT_EQ(modifyAndLeaveTheFormShownAgain(dialog, kNameRow, "改名"), "改名");
    EXPECT_EQ(messages(), std::vector<std::string>{"修改项目失败！"});
    rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[0].ProjectName, "一");
    EXPECT_EQ(column(dialog, 2)[1], "一");
    // Two forms for New and two for Modify; the list of shown dialogs keeps growing until it's
    // cleared.
    EXPECT_EQ(m_modal->shown().size(), 4u);
}

TEST_F(CDlgProjectMgrTest, ModifyRefusesAnotherProjectsNameInAnyLatinCaseAndKeepsItsOwn) {
    seed({makeProject("p1", "Tunnel", "T1", 2), makeProject("p2", "Bridge", "B1", 1)});
    CDlgProjectMgr dialog;
    dialog.initialize();
    dialog.List()->selectRow(1, true);  // Bridge
    m_modal->queueAction([](QDialog& form) {
        // The project ID is greyed, so a change can't give the record another one.
        EXPECT_EQ(recordFormCell(form, kIdRow)->m_nState, tablekit::ETCS_GRAY);
        recordFormCell(form, kNameRow)->SetText("tUNNEL");
        platform::ui::clickItem(form, platform::IDOK);
    });
    m_modal->queueAction([](QDialog& form) {
        // The form still holds the refused name, so the old one is typed back. It must pass
        // although it's stored already, because the check leaves out the record being modified.
        recordFormCell(form, kNameRow)->SetText("Bridge");
        recordFormCell(form, kNumberRow)->SetText("B2");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog.OnModifyRecord();
    EXPECT_EQ(messages(), (std::vector<std::string>{"项目名“Tunnel”已被使用，不能重复"}));
    const std::vector<RkSn_ProjectRec> rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    // Read back by number, Bridge comes first, B2 before T1. In the dialog it stays in row 1,
    // being the older project.
    EXPECT_STREQ(rows[0].ProjectBH, "B2");
    EXPECT_STREQ(rows[0].ProjectName, "Bridge");
    EXPECT_EQ(dialog.List()->selectedRows(), (std::vector<int>{1}));

    // Row 1 is still selected, so this makes two selected rows and Modify must refuse without
    // opening a form.
    dialog.List()->selectRow(0, true);
    dialog.OnModifyRecord();
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择一个项目修改 !"}));

    // A typed text longer than its field is cut to the field, between characters.
    dialog.List()->selectRow(0, false);  // Bridge stays selected
    std::string longNumber = "A";  // then 50 bytes hold "A" and 24.5 characters
    for (int i = 0; i < 30; ++i) longNumber += "中";
    m_modal->queueAction([&](QDialog& form) {
        recordFormCell(form, kNumberRow)->SetText(longNumber);
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog.OnModifyRecord();
    RkSn_ProjectRec bridge;
    // The project is looked up by its item key, which the edit leaves alone. The 49 bytes expected
    // are "A" and 24 whole characters, 1 + 48, and one byte remains for the terminator.
    ASSERT_EQ(CloudDb::GetRkSn_ProjectByItemID("item-p2", &bridge), 1);
    EXPECT_EQ(std::string(bridge.ProjectBH), longNumber.substr(0, 49));
}

TEST_F(CDlgProjectMgrTest, DeletingNeedsTwoYesAnswersAndDeletesOnlyTheSelectedRows) {
    struct Case {
        std::vector<int> answers;
        size_t left;
    };
    // The second question comes only after Yes to the first, so as many messages are expected as
    // there are answers. Anything but two Yes answers leaves all three projects.
    const Case cases[] = {{{platform::IDNO}, 3},
                          {{platform::IDCANCEL}, 3},
                          {{platform::IDYES, platform::IDNO}, 3},
                          {{platform::IDYES, platform::IDCANCEL}, 3},
                          {{platform::IDYES, platform::IDYES}, 1}};
    for (const Case& c : cases) {
        // The cases share one database, so each begins by emptying it. stored() returns a copy
        // that lives until the loop ends, so deleting the rows doesn't disturb it.
        for (const RkSn_ProjectRec& rec : stored()) CloudDb::DelRkSn_ProjectByItemID(rec.ItemID);
        // The second project's ID has an apostrophe and is among those deleted, so quoting is
        // tested here too.
        seed({makeProject("p1", "甲", "1", 3), makeProject("p'2", "乙", "2", 2), makeProject("p3", "丙", "3", 1)});
        CDlgProjectMgr dialog;
        dialog.initialize();
        dialog.List()->selectRow(0, true);
        dialog.List()->selectRow(1, true);
        for (int answer : c.answers) m_boxes->queueAnswer(answer);
        dialog.OnDeleteRecords();
        const std::vector<std::string> asked = messages();
        ASSERT_EQ(asked.size(), c.answers.size());
        EXPECT_EQ(asked[0], "是否删除选中的 2 个项目 ?");
        EXPECT_EQ(stored().size(), c.left);
        EXPECT_EQ(dialog.List()->rowTotal(), int(c.left));
    }
    // Only the last case deleted anything. p3, the oldest and so in row 2, was never selected and
    // is what remains.
    EXPECT_STREQ(stored()[0].ProjectId, "p3");

    CDlgProjectMgr dialog;
    dialog.initialize();
    // With nothing selected there is no question, only a hint.
    dialog.OnDeleteRecords();
    EXPECT_EQ(messages(), (std::vector<std::string>{"请先选择要删除的项目 !"}));
}

TEST_F(CDlgProjectMgrTest, ButtonsAndMenuFollowTheSelection) {
    seed({makeProject("p1", "甲", "1", 2), makeProject("p2", "乙", "2", 1)});
    CDlgProjectMgr dialog;
    dialog.initialize();
    auto enabled = [&](int id) { return dialog.item(id)->isEnabled(); };
    EXPECT_FALSE(dialog.item(platform::IDOK)->isVisibleTo(&dialog));
    EXPECT_FALSE(enabled(recordmgr::kDelete));
    dialog.List()->selectRow(0, true);
    // The test calls OnListClick itself after changing the selection, to bring the buttons in line
    // with the selected rows.
    dialog.OnListClick();
    EXPECT_TRUE(enabled(recordmgr::kModify) && enabled(CDlgProjectMgr::kManage) && enabled(recordmgr::kDelete));
    dialog.List()->selectRow(1, true);
    dialog.OnListClick();
    // Modify and manage work on a single project, while delete takes several, so only delete stays
    // enabled with two rows.
    EXPECT_FALSE(enabled(recordmgr::kModify));
    EXPECT_FALSE(enabled(CDlgProjectMgr::kManage));
    EXPECT_TRUE(enabled(recordmgr::kDelete));

    dialog.OnListRClick();
    const auto menus = m_menus->shown();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<std::pair<int, bool>> items;
    for (const auto& item : menus[0].items) items.emplace_back(item.commandId, item.enabled);
    // The menu agrees with the buttons: with two rows selected, 3003 and 3013 are disabled.
    EXPECT_EQ(items, (std::vector<std::pair<int, bool>>{{3001, true}, {3002, true}, {0, true}, {3003, false},
                                                        {0, true}, {3013, false}, {32771, true}}));
    EXPECT_EQ(menus[0].items[5].text, L"用户管理");

    // The manage command asks for exactly one project.
    dialog.OnManage();
    // The handler checks the selection itself, even when called past the disabled button, and uses
    // the message of Modify.
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择一个项目修改 !"}));
}

TEST_F(CDlgProjectMgrTest, ManageOpensTheChosenDialogOfTheSelectedProject) {
    seed({makeProject("p'1", "甲", "1", 2)});
    // Screen size and pointer are set to fixed values, so that the test doesn't depend on the
    // machine it runs on. Both are released at the end, as later tests would otherwise see them.
    platform::ui::pinSystemMetric(platform::ui::SM_CXSCREEN, 800);
    platform::ui::pinSystemMetric(platform::ui::SM_CYSCREEN, 600);
    platform::ui::pinCursorPos(platform::draw::Point{300, 300});
    struct Case {
        int entry;           // the entry clicked in the management list
        int openedTemplate;  // 0: nothing opened
    };
    // Each entry must open its own dialog for the project; 7053 is the list of users. Entry 3
    // opens nothing, so only the management list itself is shown.
    const Case cases[] = {{2, 7055}, {0, 7053}, {1, 57042}, {3, 0}};
    for (const Case& c : cases) {
        CDlgProjectMgr dialog;
        dialog.initialize();
        dialog.List()->selectRow(0, true);
        // Dialogs shown in the case before would be counted again below, so the record starts
        // empty for each case.
        m_modal->clear();
        m_modal->queueAction([&](QDialog& list) {
            // The toolbar is searched for among the direct children of the list dialog. A real
            // mouse click in the middle of the entry's rectangle then goes through the toolbar's
            // own hit test.
            for (QObject* child : list.children()) {
                auto* bar = dynamic_cast<tablekit::CRkBcgToolBar*>(child);
                if (!bar) continue;
                const platform::draw::Rect& r = bar->GetItem(c.entry)->m_rect;
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            }
        });
        dialog.OnManage();
        const auto shown = m_modal->shown();
        ASSERT_EQ(shown.size(), c.openedTemplate ? 2u : 1u) << c.entry;
        if (c.openedTemplate) {
            EXPECT_EQ(shown[1].templateId, c.openedTemplate);
        }
        // The project list is not reloaded: the selection stays.
        EXPECT_EQ(dialog.List()->selectedRows(), (std::vector<int>{0})) << c.entry;
    }
    platform::ui::pinCursorPos(std::nullopt);
    platform::ui::unpinSystemMetrics();
}

TEST_F(CDlgProjectMgrTest, RunThroughTheTableSetsTheAdministratorFlag) {
    // Cleared first, so the 1 found afterwards must have been set by the call.
    g_bSystemAdmin = 0;
    m_modal->queueAnswer(platform::IDCANCEL);
    // The result is 1 although the dialog was cancelled: it doesn't tell how the dialog ended.
    EXPECT_EQ(RunProjectMgrDialog(nullptr), 1);
    EXPECT_EQ(g_bSystemAdmin, 1);
    const auto shown = m_modal->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].templateId, 7054);
    EXPECT_EQ(shown[0].caption, L"项目用户");
}

TEST_F(CDlgProjectMgrTest, ShowProjectInfoShowsTheProjectReadOnly) {
    seed({makeProject("p'1", "O'Hare", "Q1", 1), makeProject("p2", "二", "Q2", 2)});
    struct Case {
        std::string id;
        int result;
        size_t forms;
        std::string name;
    };
    // An empty ID opens no form and gives 0, while an unknown one opens an empty form and gives 1.
    // The last ID is four bytes with a zero in the middle. Read as a C string it would end after
    // "p2" and find that project, so the whole length has to count.
    const Case cases[] = {{"", 0, 0, ""}, {"nobody", 1, 1, ""}, {"p'1", 1, 1, "O'Hare"}, {"p2", 1, 1, "二"},
                          {std::string("p2\0x", 4), 1, 1, ""}};
    for (const Case& c : cases) {
        m_modal->clear();
        // Values the form can't deliver, so an action that never ran isn't mistaken for an empty
        // name.
        std::string name = "(not shown)";
        int state = -1;
        m_modal->queueAction([&](QDialog& form) {
            name = recordFormCell(form, kNameRow)->GetText();
            state = recordFormPage(form)->m_nEditMode;
        });
        EXPECT_EQ(ShowProjectInfo(nullptr, c.id), c.result) << c.id;
        const auto shown = m_modal->shown();
        ASSERT_EQ(shown.size(), c.forms) << c.id;
        // Without a form the action never ran, so there is no caption, name or mode to compare.
        if (c.forms == 0) continue;
        EXPECT_EQ(shown[0].caption, L"项目信息");
        EXPECT_EQ(name, c.name) << c.id;
        EXPECT_EQ(state, 2);
    }
}

TEST_F(CDlgProjectMgrTest, TheFilterBoxShowsInTheDialogAndFiltersWhatIsTypedIntoIt) {
    seed({makeProject("p1", "xABCy", "N1", 1700000000), makeProject("p2", "Bridge", "B7", 1600000000)});
    CDlgProjectMgr dialog;
    dialog.initialize();
    dialog.show();
    // The window has to be on screen before keys are typed into it. This test types into the
    // control itself, while the others set its text from the program.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    typeFilterAndRefresh(dialog, QStringLiteral("b7"));
    EXPECT_EQ(column(dialog, 1), std::vector<std::string>{"p2"});
}

}  // namespace
