/*
 * Drives the dialog that lists, adds, modifies, deletes and picks a project's monitoring data
 * sources, and compares list, messages and stored rows with what was seeded. The tests mostly call
 * the dialog's handlers directly instead of running it modally. Forms and choosers that a handler
 * opens are worked by actions queued in m_modal, message boxes by answers in m_boxes and menus by
 * picks in m_menus, so a queue has to be filled before the handler that uses it up is called.
 * messages() hands out the texts gathered since it was last asked, which is why one test can check
 * several steps in turn.
 */
#include "MonitorDialogTestSupport.h"

#include "cloud/dialogs/CDlgMonitor_VenderMgr.h"
#include "cloud/session/ManagementDialogs.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Rows of the information page.
constexpr int kVenderIdRow = 2;
constexpr int kVenderNameRow = 3;
constexpr int kVenderNumberRow = 4;

// The apostrophe sends a character special to SQL through the queries made with this ID. The ID
// also differs from the project's number, P7, so a mix-up of the two shows in the expected values.
constexpr const char* kVenderProject = "P'7";

class CDlgMonitor_VenderMgrTest : public MonitorDialogFixture {
protected:
    // Two projects are stored so that sources of Q can show what is limited to the project at hand
    // and what looks at the whole table.
    void SetUp() override {
        MonitorDialogFixture::SetUp();
        seedProjects({makeMonitorProject(kVenderProject, "P7"), makeMonitorProject("Q", "Q1")});
    }
    // Scope and pick mode are set before initialize(), which loads the list and sets up title and
    // buttons from them. A nonzero pick opens the dialog for choosing a source instead of managing
    // them.
    std::unique_ptr<CDlgMonitor_VenderMgr> open(int pick = 0) {
        auto dialog = std::make_unique<CDlgMonitor_VenderMgr>();
        dialog->m_strScopeId = kVenderProject;
        dialog->m_bPickMode = pick;
        dialog->initialize();
        return dialog;
    }
};

// P7-002 is seeded before P7-001, so the expected order can't come from insertion. The source of Q
// has the number 000 and would head the list if the project were ignored.
TEST_F(CDlgMonitor_VenderMgrTest, ListsTheProjectsSourcesByNumberAndFilters) {
    seedVenders({makeVender(kVenderProject, "P7-002", "Beta站", "002", 1), makeVender(kVenderProject, "P7-001", "並源", "001"),
                 makeVender("Q", "Q1-001", "乙源", "000")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("监测数据源管理"));
    EXPECT_EQ(dialog->m_strProjectBH, "P7");
    EXPECT_EQ(column(*dialog, 1), (std::vector<std::string>{"P7-001", "P7-002"}));
    EXPECT_FALSE(dialog->List()->isColumnHidden(1));
    // The type is shown as text: P7-002 was seeded with type 1 and reads 智博联, while P7-001 was
    // made without a type argument and reads 通用.
    EXPECT_EQ(column(*dialog, 4), (std::vector<std::string>{"通用", "智博联"}));

    struct Filter {
        const char* text;
        std::vector<std::string> ids;
    };
    // The filter finds a part of the name or the ID and ignores Latin case: "beta" finds Beta站 and
    // "p7-001" the ID. A search byte by byte would wrongly answer "k" with P7-001, whose name
    // begins with 並.
    const Filter filters[] = {{"beta", {"P7-002"}}, {"p7-001", {"P7-001"}}, {"00", {"P7-001", "P7-002"}}, {"x", {}},
                              // "並" is 0x81 0x4B: its trail byte is no letter K.
                              {"k", {}}};
    for (const Filter& filter : filters) {
        dialog->setItemText(recordmgr::kFilter, QString::fromStdWString(platform::gbkToWide(filter.text)));
        dialog->OnRefresh();
        EXPECT_EQ(column(*dialog, 1), filter.ids) << filter.text;
    }
}

// Gaps aren't filled. P7-001 is free here, but with two sources in the project the offer is
// P7-004, as Q holds P7-003. Number 002 is free as well, yet 4 is offered because B has 003; the
// 001 in Q plays no part.
TEST_F(CDlgMonitor_VenderMgrTest, DefaultsSkipIdsTakenAnywhereAndNumbersTakenInTheProject) {
    seedVenders({makeVender(kVenderProject, "A", "甲", "001"), makeVender(kVenderProject, "B", "乙", "003"),
                 makeVender("Q", "P7-003", "别的项目的源", "001")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    EXPECT_EQ(dialog->MakeDefaultVenderID(), "P7-004");
    EXPECT_EQ(dialog->MakeDefaultVenderNumber(), 4);

    std::string offeredId;
    std::string offeredName;
    std::string offeredNumber;
    // The action runs inside OnNewRecord while the form is open, so the offered texts are copied
    // out there and compared after the call. They must be read before OK is clicked.
    m_modal->queueAction([&](QDialog& form) {
        offeredId = recordFormCell(form, kVenderIdRow)->GetText();
        offeredName = recordFormCell(form, kVenderNameRow)->GetText();
        offeredNumber = recordFormCell(form, kVenderNumberRow)->GetText();
        // The user can't change the ID, so a source whose ID is taken can only be given up. The
        // refusal test below relies on this.
        EXPECT_FALSE(recordFormPage(form)->CanEditCell(kVenderIdRow, 3));
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_EQ(offeredId, "P7-004");
    EXPECT_EQ(offeredName, "监测数据源4");
    EXPECT_EQ(offeredNumber, "004");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(column(*dialog, 1), (std::vector<std::string>{"A", "B", "P7-004"}));
    // Number 004 sorts behind 001 and 003, so the new source is the third row, index 2, and is
    // left selected.
    EXPECT_EQ(dialog->List()->selectedRows(), (std::vector<int>{2}));
}

TEST_F(CDlgMonitor_VenderMgrTest, ProjectWithoutNumberOffersIdsStartingWithAHyphen) {
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = std::make_unique<CDlgMonitor_VenderMgr>();
    // No project with this ID was seeded, so there is no number to put before the hyphen. The ID
    // still forms from an empty number, "-" and a serial of three digits.
    dialog->m_strScopeId = "unknown";
    dialog->initialize();
    EXPECT_EQ(dialog->MakeDefaultVenderID(), "-001");
}

TEST_F(CDlgMonitor_VenderMgrTest, NewSourceIsCheckedInTheProjectAndOverTheWholeDatabase) {
    seedVenders({makeVender(kVenderProject, "P7-001", "Alpha", "001"), makeVender(kVenderProject, "P7-002", "乙", "002")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    struct Edit {
        std::string name;
        std::string number;
        std::string refusal;  // empty: accepted
    };
    // The rows go through the checks one at a time: empty name, empty number, name in use, number
    // in use, ID in use. ALPHA clashes with Alpha because Latin case is ignored, and the message
    // quotes the stored spelling, not the typed one.
    const Edit edits[] = {
        {"", "009", "数据源名不能为空"},
        {"丙", "", "数据源编号不能为空"},
        {"ALPHA", "009", "数据源名“Alpha”已被使用，不能重复"},
        {"丙", "002", "数据源编号“002”已被使用，不能重复"},
        // Meanwhile another project took the offered ID.
        {"丙", "009", "数据源ID“P7-003”已被使用，不能重复"},
    };
    // Each refusal shows the form again, and each showing uses up one queued action, so five edits
    // need five actions. The edit is captured by value because it's gone by the time OnNewRecord
    // runs the action.
    for (size_t i = 0; i < std::size(edits); ++i) {
        const Edit edit = edits[i];
        m_modal->queueAction([&, edit, i](QDialog& form) {
            recordFormCell(form, kVenderNameRow)->SetText(edit.name);
            recordFormCell(form, kVenderNumberRow)->SetText(edit.number);
            // P7-003 was free when the form opened and is stored for Q only now, just before OK.
            // The ID therefore has to be checked against the database when saving, not just when
            // it's offered.
            if (i + 1 == std::size(edits)) seedVenders({makeVender("Q", "P7-003", "别处", "001")});
            platform::ui::clickItem(form, platform::IDOK);
        });
    }
    m_modal->queueAnswer(platform::IDCANCEL);  // the ID cannot be changed: only Cancel leaves
    dialog->OnNewRecord();
    std::vector<std::string> refusals;
    for (const Edit& edit : edits) refusals.push_back(edit.refusal);
    EXPECT_EQ(messages(), refusals);
    // Two seeded sources and the one Q took in the meantime: nothing came from the form. The list
    // below shows two, since the third belongs to Q.
    EXPECT_EQ(storedVenders().size(), 3u);
    EXPECT_EQ(column(*dialog, 1), (std::vector<std::string>{"P7-001", "P7-002"}));
}

TEST_F(CDlgMonitor_VenderMgrTest, ModifyKeepsItsOwnIdAndStoresTheEditedFields) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001"), makeVender(kVenderProject, "P7-002", "乙", "002")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    dialog->List()->selectRow(1, true);
    // The ID isn't touched, so the check for duplicates must not count the record being modified
    // as its own rival. The apostrophe in the new name has to reach the table unchanged.
    m_modal->queueAction([](QDialog& form) {
        recordFormCell(form, kVenderNameRow)->SetText("乙'改");
        // Column 3 holds the values of the page. The type is entered as its text and must come
        // back as the number 1 in the stored record.
        recordFormPage(form)->SetItemText(5, 3, "智博联");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnModifyRecord();
    EXPECT_TRUE(messages().empty());
    const std::vector<RkSn_Monitor_VenderRec> rows = storedVenders();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STREQ(rows[1].VenderName, "乙'改");
    EXPECT_EQ(rows[1].VenderDataType, 1);
    EXPECT_STREQ(rows[1].MonitorVenderID, "P7-002");
    EXPECT_EQ(dialog->List()->selectedRows(), (std::vector<int>{1}));
}

TEST_F(CDlgMonitor_VenderMgrTest, ARefusedSaveIsToldAndTheFormShowsAgainWithWhatWasTyped) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    // From here on inserts into this table fail, until allowWrites is called for the same table
    // and statement.
    refuseWrites("RkSn_Monitor_Vender", "INSERT");
    m_modal->queueAction([](QDialog& form) {
        recordFormCell(form, kVenderNameRow)->SetText("水位站");
        recordFormCell(form, kVenderNumberRow)->SetText("017");
        platform::ui::clickItem(form, platform::IDOK);
    });
    std::vector<std::string> shownAgain;
    m_modal->queueAction([&](QDialog& form) {
        shownAgain = {recordFormCell(form, kVenderNameRow)->GetText(), recordFormCell(form, kVenderNumberRow)->GetText()};
        // Inserts are allowed again only once the form is back. The first OK must therefore fail
        // and the second succeed, with no cell typed anew in between.
        allowWrites("RkSn_Monitor_Vender", "INSERT");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_EQ(messages(), std::vector<std::string>{"新增数据源失败！"});
    EXPECT_EQ(shownAgain, (std::vector<std::string>{"水位站", "017"}));
    ASSERT_EQ(storedVenders().size(), 2u);
    EXPECT_EQ(column(*dialog, 2), (std::vector<std::string>{"甲", "水位站"}));

    refuseWrites("RkSn_Monitor_Vender", "UPDATE");
    // The source just added was left selected. It's deselected first so that the change applies to
    // row 0 alone.
    dialog->List()->selectRow(1, false);
    dialog->List()->selectRow(0, true);
    // The helper returns what the form holds when it's shown again after the refused update. The
    // typed name must still be there, while the table keeps the old one.
    EXPECT_EQ(modifyAndLeaveTheFormShownAgain(*dialog, kVenderNameRow, "甲改"), "甲改");
    EXPECT_EQ(messages(), std::vector<std::string>{"修改数据源失败！"});
    EXPECT_STREQ(storedVenders()[0].VenderName, "甲");
}

TEST_F(CDlgMonitor_VenderMgrTest, TypedTextLongerThanItsFieldIsCutBeforeAWholeCharacter) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    dialog->List()->selectRow(0, true);
    std::string typed = "a";
    for (int i = 0; i < 70; ++i) typed += "监";  // 141 bytes for a field of 128 and its terminator
    m_modal->queueAction([typed](QDialog& form) {
        recordFormPage(form)->SetItemText(kVenderNameRow, 3, typed);
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnModifyRecord();
    const std::vector<RkSn_Monitor_VenderRec> rows = storedVenders();
    ASSERT_EQ(rows.size(), 1u);
    // Of the 128 bytes one is for the terminator, which leaves 127: "a" and 63 characters of two
    // bytes, 1 + 126. The 64th character is dropped whole.
    EXPECT_EQ(std::string(rows[0].VenderName), typed.substr(0, 127));
}

TEST_F(CDlgMonitor_VenderMgrTest, DeleteAsksTwiceAndRemovesOnlyTheSelectedSource) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001"), makeVender(kVenderProject, "P7-002", "乙", "002")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    dialog->List()->selectRow(0, true);
    // Yes followed by No must delete nothing. The selection outlives the refusal, as the second
    // round deletes P7-001 without selecting it again.
    m_boxes->queueAnswer(platform::IDYES);
    m_boxes->queueAnswer(platform::IDNO);
    dialog->OnDeleteRecords();
    EXPECT_EQ(messages(), (std::vector<std::string>{"是否删除选中的 1 个数据源 ?", "    再次确认是否删除选中的 1 个数据源 ?"}));
    EXPECT_EQ(storedVenders().size(), 2u);

    m_boxes->queueAnswer(platform::IDYES);
    m_boxes->queueAnswer(platform::IDYES);
    dialog->OnDeleteRecords();
    const std::vector<RkSn_Monitor_VenderRec> rows = storedVenders();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].MonitorVenderID, "P7-002");
}

TEST_F(CDlgMonitor_VenderMgrTest, MenuFollowsTheSelectionAndShowsTheSourcesUploadedPoints) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001"), makeVender(kVenderProject, "P7-002", "乙", "002")});
    seedCatalog({makeCatalogPoint(kVenderProject, "P7-002", "J1", 101), makeCatalogPoint(kVenderProject, "P7-001", "J9", 101)});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open();
    dialog->List()->selectRow(0, true);
    dialog->List()->selectRow(1, true);
    notifyRecordList(*dialog, platform::ui::NM_RCLICK);
    const auto menus = m_menus->shown();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<std::pair<int, bool>> items;
    for (const auto& item : menus[0].items) items.emplace_back(item.commandId, item.enabled);
    // With two rows selected, 3003 and 32773 are disabled and the other commands stay enabled.
    EXPECT_EQ(items, (std::vector<std::pair<int, bool>>{{3001, true}, {3002, true}, {0, true}, {3003, false},
                                                        {0, true}, {32773, false}, {0, true}, {32771, true}}));
    // Called directly, past the menu, the handler checks for itself that exactly one source is
    // selected.
    dialog->OnViewMonitorPoints();
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择一个数据源查看 !"}));

    // Only P7-002 stays selected, so the chooser must list J1 and leave out J9, which belongs to
    // P7-001. The queued menu pick makes the right click carry out the command itself.
    dialog->List()->selectRow(0, false);
    std::vector<std::string> listed;
    m_modal->queueAction([&](QDialog& chooser) { listed = column(static_cast<CRecordMgrDialogBase&>(chooser), 2); });
    m_menus->queuePick(CDlgMonitor_VenderMgr::kViewMonitorPoints);
    notifyRecordList(*dialog, platform::ui::NM_RCLICK);
    EXPECT_EQ(listed, (std::vector<std::string>{"J1"}));
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 8040);
    EXPECT_EQ(dialog->List()->selectedRows(), (std::vector<int>{1}));
}

TEST_F(CDlgMonitor_VenderMgrTest, PickingEndsOnADoubleClickedSourceAndNeedsOneForOk) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001"), makeVender(kVenderProject, "P7-002", "乙", "002")});
    std::unique_ptr<CDlgMonitor_VenderMgr> dialog = open(1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请选择监测数据提供者"));
    EXPECT_TRUE(dialog->item(platform::IDOK)->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->item(recordmgr::kNew)->isVisibleTo(dialog.get()));
    // While picking, a right click must not bring up the menu with its commands for changing
    // records.
    notifyRecordList(*dialog, platform::ui::NM_RCLICK);
    EXPECT_TRUE(m_menus->shown().empty());

    // The record starts with values no seeded source has, so an overwritten record can be told
    // from an untouched one.
    RkSn_Monitor_VenderRec picked = makeVender("x", "untouched", "x", "x");
    m_modal->queueAction([](QDialog& form) {
        platform::ui::clickItem(form, platform::IDOK);  // nothing selected: asked again
        auto& chooser = static_cast<CRecordMgrDialogBase&>(form);
        chooser.List()->selectRow(1, true);
        notifyRecordList(chooser, platform::ui::NM_DBLCLK);
    });
    // The result is 1 after a pick and 0 after Cancel. The record is filled only on a pick, so
    // after the cancelled second call it still holds P7-002.
    EXPECT_EQ(SelectMonitorVender(nullptr, kVenderProject, picked), 1);
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择一个数据源 !"}));
    EXPECT_STREQ(picked.MonitorVenderID, "P7-002");
    EXPECT_STREQ(picked.VenderName, "乙");

    m_modal->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(SelectMonitorVender(nullptr, kVenderProject, picked), 0);
    EXPECT_STREQ(picked.MonitorVenderID, "P7-002");
}

TEST_F(CDlgMonitor_VenderMgrTest, RunThroughTheTableShowsTheProjectsSources) {
    seedVenders({makeVender(kVenderProject, "P7-001", "甲", "001")});
    int rows = 0;
    // The function creates the dialog itself and the test holds no pointer to it, so the rows are
    // counted from within the action, while the dialog runs.
    m_modal->queueAction([&](QDialog& dialog) { rows = static_cast<CRecordMgrDialogBase&>(dialog).List()->rowTotal(); });
    EXPECT_EQ(RunVenderMgrDialog(nullptr, kVenderProject), 1);
    EXPECT_EQ(rows, 1);
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 7056);
}

}  // namespace
