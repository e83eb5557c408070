/*
 * The tests drive the team manager dialog through listing, numbering, adding, changing and
 * deleting teams, with real rows in the test database. Form input is queued as actions that run
 * while a handler such as OnNewRecord has the form open, so the queue must be filled before the
 * handler is called. When a form is refused it opens again inside the same call and takes the next
 * queued action. The results are then read from the messages, the list and the table.
 */
#include "RecordMgrTestSupport.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/dialogs/CDlgSG_TeamMgr.h"
#include "cloud/session/ManagementDialogs.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rows of the information page.
constexpr int kTeamProjectRow = 1;
constexpr int kTeamNameRow = 3;
constexpr int kTeamNumberRow = 4;
constexpr int kTeamLeaderRow = 5;
constexpr int kTeamPhoneRow = 6;

// The quote makes the project filter and the inserts depend on correct escaping.
constexpr const char* kProject = "P'1";

// Teams belong to kProject unless a test names another project. Disabled is not set here, so a
// test that needs a disabled team sets it on the returned record.
RkSn_SG_TeamRec makeTeam(const std::string& id, const std::string& name, int32_t number, const std::string& leader,
                         const std::string& phone, const char* project = kProject) {
    RkSn_SG_TeamRec rec;
    std::snprintf(rec.ItemID, sizeof rec.ItemID, "item-%s", id.c_str());
    std::snprintf(rec.ProjectId, sizeof rec.ProjectId, "%s", project);
    std::snprintf(rec.TM_ID, sizeof rec.TM_ID, "%s", id.c_str());
    std::snprintf(rec.TM_Name, sizeof rec.TM_Name, "%s", name.c_str());
    rec.TM_BH = number;
    std::snprintf(rec.TM_MgrUserName, sizeof rec.TM_MgrUserName, "%s", leader.c_str());
    std::snprintf(rec.TM_PhoneNum, sizeof rec.TM_PhoneNum, "%s", phone.c_str());
    // A fixed time, 2023-11-14 22:13:20 in UTC, so the date column has a known text.
    rec.CreateDate = 1700000000;
    return rec;
}

class CDlgSG_TeamMgrTest : public RecordMgrFixture {
protected:
    void seed(const std::vector<RkSn_SG_TeamRec>& teams) {
        for (const RkSn_SG_TeamRec& rec : teams) ASSERT_EQ(CloudDb::InsertOneRkSn_SG_Team(&rec), 1);
    }
    // Sorted by number over all projects, so an index into the result follows the team numbers and
    // not the order of insertion.
    std::vector<RkSn_SG_TeamRec> stored() {
        int32_t count = 0;
        std::unique_ptr<RkSn_SG_TeamRec[]> rows(CloudDb::LoadRkSn_SG_TeamByCnd("1=1 order by TM_BH", &count));
        return std::vector<RkSn_SG_TeamRec>(rows.get(), rows.get() + (rows ? count : 0));
    }
    // The project must be set before initialize(), which fills the list. Seed first, or refresh
    // afterwards.
    std::unique_ptr<CDlgSG_TeamMgr> open() {
        auto dialog = std::make_unique<CDlgSG_TeamMgr>();
        dialog->m_strScopeId = kProject;
        dialog->initialize();
        return dialog;
    }
};

// The team of the other project must be missing, while the disabled team stays in the list and is
// marked in column 7.
TEST_F(CDlgSG_TeamMgrTest, ListsTheProjectsTeamsByNumberAndFilters) {
    seed({makeTeam("t4", "Team12", 4, "王", "139"), makeTeam("t1", "甲队", 1, "李", "13812"),
          makeTeam("t2", "乙队", 2, "张", "137", "other"), makeTeam("t3", "丙队", 12, "赵", "136")});
    RkSn_SG_TeamRec disabled = makeTeam("t5", "丁队", 5, "孙", "135");
    disabled.Disabled = 1;
    seed({disabled});
    std::unique_ptr<CDlgSG_TeamMgr> dialog = open();
    // The order is numeric: 1, 4, 5, 12. Sorted as text, 12 would come right after 1.
    EXPECT_EQ(column(*dialog, 1), (std::vector<std::string>{"t1", "t4", "t5", "t3"}));
    EXPECT_EQ(column(*dialog, 3), (std::vector<std::string>{"1", "4", "5", "12"}));
    EXPECT_EQ(column(*dialog, 6)[0], "2023-11-14 22:13");
    EXPECT_EQ(column(*dialog, 7), (std::vector<std::string>{"", "", "是", ""}));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("施工队管理"));

    // Each match comes from a different field: t1 by its phone 13812, t4 by its name Team12 and t3
    // by its number 12. Setting the text alone changes nothing in this test until OnRefresh runs.
    dialog->setItemText(recordmgr::kFilter, QStringLiteral("12"));
    dialog->OnRefresh();
    EXPECT_EQ(column(*dialog, 1), (std::vector<std::string>{"t1", "t4", "t3"}));
}

TEST_F(CDlgSG_TeamMgrTest, NextNumberSkipsTakenNumbers) {
    struct Case {
        std::vector<int32_t> numbers;
        int32_t next;
    };
    // The results fit a search that starts at the count plus one and moves up past taken numbers.
    // With 1, 2, 4 it starts at 4, which is taken, and gives 5. With only 3 it starts at 2, which
    // is free. Neither the lowest gap nor the highest number plus one would fit both.
    const Case cases[] = {{{}, 1}, {{1, 2, 4}, 5}, {{2, 3}, 4}, {{3}, 2}};
    for (const Case& c : cases) {
        // Empties the table so that a case does not inherit teams from the one before.
        for (const RkSn_SG_TeamRec& rec : stored()) CloudDb::DelRkSn_SG_TeamByItemID(rec.ItemID);
        for (int32_t n : c.numbers)
            seed({makeTeam("t" + std::to_string(n), "队" + std::to_string(n), n, "人" + std::to_string(n), "1")});
        EXPECT_EQ(open()->MakeNextTeamNumber(), c.next);
    }
}

// One call of OnNewRecord shows the form seven times: six entries are refused and the last is
// stored.
TEST_F(CDlgSG_TeamMgrTest, NewTeamIsCheckedBeforeItIsStored) {
    seed({makeTeam("t1", "Alpha", 1, "王", "139"), makeTeam("t2", "乙队", 2, "李", "138"),
          makeTeam("t4", "丁队", 4, "张", "137")});
    std::unique_ptr<CDlgSG_TeamMgr> dialog = open();
    struct Edit {
        std::string name;
        std::string number;
        std::string leader;
        std::string phone;
        std::string refusal;  // empty: accepted
    };
    // Each refused entry breaks one rule. A number of 0 counts as missing. "ALPHA" collides with
    // "Alpha" regardless of case, and the message quotes the stored spelling. The last two entries
    // show that leader and phone must be unique as a pair: 王 with 139 is taken, but 王 with 130 is
    // accepted.
    const Edit edits[] = {
        {"施工队5", "5", "", "1", "负责人姓名不能为空"},
        {"施工队5", "5", "赵", "", "负责人手机号不能为空"},
        {"施工队5", "0", "赵", "1", "施工队编号不能为空"},
        {"ALPHA", "5", "赵", "1", "施工队名“Alpha”已被使用，不能重复"},
        {"施工队5", "2", "赵", "1", "施工队编号“2”已被使用，不能重复"},
        {"施工队5", "5", "王", "139", "负责信息：“王-139”已被占用，不能重复"},
        {"施工队5", "5", "王", "130", ""},
    };
    std::string offeredName;
    std::string offeredNumber;
    std::string project;
    for (size_t i = 0; i < std::size(edits); ++i) {
        const Edit edit = edits[i];
        // The action runs after this loop has ended, so edit and i are captured by value. The
        // offered texts are captured by reference and outlive the call.
        m_modal->queueAction([&, edit, i](QDialog& form) {
            // Only the first showing still has the values the dialog offers; later ones hold what
            // was typed. With teams 1, 2 and 4 stored, it offers number 5.
            if (i == 0) {
                offeredName = recordFormCell(form, kTeamNameRow)->GetText();
                offeredNumber = recordFormCell(form, kTeamNumberRow)->GetText();
                project = recordFormCell(form, kTeamProjectRow)->GetText();
            }
            recordFormCell(form, kTeamNameRow)->SetText(edit.name);
            recordFormCell(form, kTeamNumberRow)->SetText(edit.number);
            recordFormCell(form, kTeamLeaderRow)->SetText(edit.leader);
            recordFormCell(form, kTeamPhoneRow)->SetText(edit.phone);
            platform::ui::clickItem(form, platform::IDOK);
        });
    }
    dialog->OnNewRecord();
    EXPECT_EQ(offeredName, "施工队5");
    EXPECT_EQ(offeredNumber, "5");
    EXPECT_EQ(project, kProject);
    std::vector<std::string> refusals;
    for (const Edit& edit : edits)
        if (!edit.refusal.empty()) refusals.push_back(edit.refusal);
    EXPECT_EQ(messages(), refusals);
    const std::vector<RkSn_SG_TeamRec> rows = stored();
    ASSERT_EQ(rows.size(), 4u);
    // Index 3 is the new team, as its number 5 sorts after 1, 2 and 4.
    EXPECT_STREQ(rows[3].TM_MgrUserName, "王");
    EXPECT_STREQ(rows[3].TM_PhoneNum, "130");
    EXPECT_STREQ(rows[3].ProjectId, kProject);
    EXPECT_EQ(dialog->List()->selectedRows(), (std::vector<int>{3}));
}

TEST_F(CDlgSG_TeamMgrTest, ModifyStoresTheEditedFieldsAndDeleteAsksTwice) {
    seed({makeTeam("t1", "甲队", 1, "王", "139"), makeTeam("t2", "乙队", 2, "李", "138")});
    std::unique_ptr<CDlgSG_TeamMgr> dialog = open();
    dialog->List()->selectRow(1, true);
    m_modal->queueAction([](QDialog& form) {
        // The quote in the new name must reach the table unchanged, which tests escaping in the
        // update.
        recordFormCell(form, kTeamNameRow)->SetText("乙队'新");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnModifyRecord();
    EXPECT_STREQ(stored()[1].TM_Name, "乙队'新");
    EXPECT_EQ(dialog->List()->selectedRows(), (std::vector<int>{1}));

    // Deleting asks two questions inside one call, so both answers are queued beforehand. The
    // change above left t2 selected, and that is the row deleted.
    m_boxes->queueAnswer(platform::IDYES);
    m_boxes->queueAnswer(platform::IDYES);
    dialog->OnDeleteRecords();
    // Kept in a variable because messages() hands over the texts collected since its last call; a
    // second call would not return them again.
    const std::vector<std::string> asked = messages();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "是否删除选中的 1 个施工队 ?");
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_STREQ(stored()[0].TM_ID, "t1");
}

TEST_F(CDlgSG_TeamMgrTest, ARefusedSaveIsToldAndTheFormShowsAgainWithWhatWasTyped) {
    seed({makeTeam("t1", "甲队", 1, "王", "139")});
    std::unique_ptr<CDlgSG_TeamMgr> dialog = open();
    // The number is left as offered, which is 2 beside the one stored team, so the new team is
    // found at index 1.
    const auto typeTeam = [](QDialog& form) {
        recordFormCell(form, kTeamNameRow)->SetText("钻探队");
        recordFormCell(form, kTeamLeaderRow)->SetText("赵");
        recordFormCell(form, kTeamPhoneRow)->SetText("130");
        platform::ui::clickItem(form, platform::IDOK);
    };
    const auto typedTeam = [](QDialog& form) {
        return std::vector<std::string>{recordFormCell(form, kTeamNameRow)->GetText(),
                                        recordFormCell(form, kTeamLeaderRow)->GetText(),
                                        recordFormCell(form, kTeamPhoneRow)->GetText()};
    };

    refuseWrites("RkSn_SG_Team", "INSERT");
    m_modal->queueAction(typeTeam);
    std::vector<std::string> shownAgain;
    // Reads the form before anything else and types nothing. The row stored by this OK therefore
    // comes from the texts the form kept after the refusal.
    m_modal->queueAction([&](QDialog& form) {
        shownAgain = typedTeam(form);
        allowWrites("RkSn_SG_Team", "INSERT");
        platform::ui::clickItem(form, platform::IDOK);
    });
    dialog->OnNewRecord();
    EXPECT_EQ(messages(), std::vector<std::string>{"新增队伍失败！"});
    EXPECT_EQ(shownAgain, (std::vector<std::string>{"钻探队", "赵", "130"}));
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_STREQ(stored()[1].TM_Name, "钻探队");

    refuseWrites("RkSn_SG_Team", "UPDATE");
    // Adding left the new team selected. It is deselected so that the change applies to the first
    // team only.
    dialog->List()->selectRow(1, false);
    dialog->List()->selectRow(0, true);
    EXPECT_EQ(modifyAndLeaveTheFormShownAgain(*dialog, kTeamNameRow, "甲队新"), "甲队新");
    EXPECT_EQ(messages(), std::vector<std::string>{"修改队伍失败！"});
    // The form kept the typed name while the table kept the old one, so the refused update left no
    // trace.
    EXPECT_STREQ(stored()[0].TM_Name, "甲队");
}

TEST_F(CDlgSG_TeamMgrTest, RunThroughTheTableShowsTheProjectsTeams) {
    seed({makeTeam("t1", "甲队", 1, "王", "139")});
    size_t rows = 0;
    // The row count is read while the dialog is open, since the dialog belongs to
    // RunSgTeamMgrDialog and the test has no other access to it.
    m_modal->queueAction([&](QDialog& dialog) { rows = static_cast<CDlgSG_TeamMgr&>(dialog).List()->rowTotal(); });
    EXPECT_EQ(RunSgTeamMgrDialog(nullptr, kProject), 1);
    EXPECT_EQ(rows, 1u);
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 7055);
}

}  // namespace
