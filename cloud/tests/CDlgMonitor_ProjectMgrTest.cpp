/*
 * Tests the chooser that lists the catalogue points of one project and data source. Most tests
 * build the dialog directly, without a modal loop, and call its handlers themselves; the last one
 * goes through SelectProjectMonitorPoint with queued actions. The list is read again from the
 * server on each refresh, which also applies the filter text.
 */
#include "MonitorDialogTestSupport.h"

#include "cloud/dialogs/CDlgMonitor_ProjectMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kChooserProject = "P'1";
constexpr const char* kChooserVender = "V'1";

class CDlgMonitor_ProjectMgrTest : public MonitorDialogFixture {
protected:
    void SetUp() override {
        MonitorDialogFixture::SetUp();
        // Three points belong to the project and source asked for. The other two each differ in
        // just one of these keys, so a query that drops either condition would list one too many.
        seedCatalog({makeCatalogPoint(kChooserProject, kChooserVender, "J2", 1302, 1.5), makeCatalogPoint(kChooserProject, kChooserVender, "J1-1", 101),
                     makeCatalogPoint(kChooserProject, kChooserVender, "a", 1302), makeCatalogPoint(kChooserProject, "other", "J1-9", 101),
                     makeCatalogPoint("P2", kChooserVender, "J1-8", 101)});
    }
    // The keys and the pick mode must be set before initialize(), which fills the list from them.
    std::unique_ptr<CDlgMonitor_ProjectMgr> open(const std::string& vender = kChooserVender) {
        auto dialog = std::make_unique<CDlgMonitor_ProjectMgr>();
        dialog->m_strScopeId = kChooserProject;
        dialog->m_strVenderId = vender;
        dialog->m_bPickMode = 1;
        dialog->initialize();
        return dialog;
    }
    // isVisibleTo() asks whether the button would show if the dialog did; plain isVisible() would
    // be false here, as the dialog itself is never shown.
    bool okShown(CDlgMonitor_ProjectMgr& dialog) { return dialog.item(platform::IDOK)->isVisibleTo(&dialog); }
};

TEST_F(CDlgMonitor_ProjectMgrTest, ListsTheSourcesPointsByItemThenNumber) {
    std::unique_ptr<CDlgMonitor_ProjectMgr> dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("请选择监测点数据"));
    // J1-1 has type 101 and comes first; J2 and a share type 1302 and are ordered by number.
    EXPECT_EQ(column(*dialog, 2), (std::vector<std::string>{"J1-1", "J2", "a"}));
    EXPECT_EQ(column(*dialog, 3), (std::vector<std::string>{"支护结构的水平变形", "地下水X向流速", "地下水X向流速"}));
    // Index 1 is J2, seeded with x = 1.5, which gives y = 2.5 and z = -1.5.
    EXPECT_EQ(column(*dialog, 4)[1], "1.500");
    EXPECT_EQ(column(*dialog, 5)[1], "2.500");
    EXPECT_EQ(column(*dialog, 6)[1], "-1.500");
    EXPECT_EQ(column(*dialog, 7)[1], "30.000");
    EXPECT_EQ(column(*dialog, 8)[1], "2.500");
    EXPECT_EQ(column(*dialog, 9)[1], "注J2");
    EXPECT_TRUE(dialog->List()->isColumnHidden(1));
    for (int id : {recordmgr::kNew, recordmgr::kDelete, recordmgr::kModify})
        EXPECT_FALSE(dialog->item(id)->isVisibleTo(dialog.get()));

    auto recording = std::make_shared<RecordingExecutor>();
    std::shared_ptr<CloudDb::CloudSqlExecutor> previous = CloudDb::SetSqlExecutor(recording);
    dialog->OnRefresh();
    // Put back before the assertions, so that a failed one cannot leave the recorder in place.
    CloudDb::SetSqlExecutor(previous);
    ASSERT_EQ(recording->sent.size(), 1u);
    const std::string expected = "where ProjectId='P''1' and MonitorVenderID = 'V''1' order by MON_Type,MON_BH";
    const std::string& sql = recording->sent[0].sql;
    // Taking the minimum keeps the start within the text: a statement shorter than the expected
    // ending is compared whole instead of making substr() throw.
    EXPECT_EQ(sql.substr(sql.size() - std::min(sql.size(), expected.size())), expected) << sql;
}

TEST_F(CDlgMonitor_ProjectMgrTest, FilterMatchesNumberOrItemNameInAnyCase) {
    std::unique_ptr<CDlgMonitor_ProjectMgr> dialog = open();
    struct Filter {
        const char* text;
        std::vector<std::string> numbers;
    };
    // "j1" finds a number in the other case, "X向" matches through the item's name, and an empty
    // filter brings all three back.
    const Filter filters[] = {{"j1", {"J1-1"}}, {"X向", {"J2", "a"}}, {"A", {"a"}}, {"", {"J1-1", "J2", "a"}}};
    for (const Filter& filter : filters) {
        dialog->setItemText(recordmgr::kFilter, QString::fromStdWString(platform::gbkToWide(filter.text)));
        dialog->OnRefresh();
        EXPECT_EQ(column(*dialog, 2), filter.numbers) << filter.text;
    }
}

// The OK button follows clicks in the list, not the selection itself. After a refresh the
// selection is gone, but without a new click the button stays shown.
TEST_F(CDlgMonitor_ProjectMgrTest, OkShowsWithASelectionAndKeepsItsStateOverRefresh) {
    std::unique_ptr<CDlgMonitor_ProjectMgr> dialog = open();
    EXPECT_FALSE(okShown(*dialog));
    dialog->List()->selectRow(0, true);
    // Two selected rows are enough to show OK, yet OnPickOK() accepts just one and gives a
    // message.
    dialog->List()->selectRow(1, true);
    notifyRecordList(*dialog, platform::ui::NM_CLICK);
    EXPECT_TRUE(okShown(*dialog));
    dialog->OnPickOK();
    EXPECT_EQ(messages(), (std::vector<std::string>{"请选择一个数据源 !"}));
    dialog->OnRefresh();
    EXPECT_TRUE(dialog->List()->selectedRows().empty());
    EXPECT_TRUE(okShown(*dialog));

    // A source without points: the click finds nothing selected, so OK stays hidden.
    std::unique_ptr<CDlgMonitor_ProjectMgr> empty = open("none");
    EXPECT_EQ(empty->List()->rowTotal(), 0);
    notifyRecordList(*empty, platform::ui::NM_CLICK);
    EXPECT_FALSE(okShown(*empty));
}

TEST_F(CDlgMonitor_ProjectMgrTest, SelectHandsBackTheDoubleClickedPointOnly) {
    RkSn_Monitor_ProjectRec picked;
    m_modal->queueAction([](QDialog& form) {
        auto& chooser = static_cast<CRecordMgrDialogBase&>(form);
        chooser.List()->selectRow(1, true);
        notifyRecordList(chooser, platform::ui::NM_DBLCLK);
    });
    EXPECT_EQ(SelectProjectMonitorPoint(nullptr, kChooserProject, kChooserVender, picked), 1);
    EXPECT_STREQ(picked.MON_BH, "J2");
    EXPECT_EQ(picked.MON_Type, 1302);
    ASSERT_EQ(m_modal->shown().size(), 1u);
    EXPECT_EQ(m_modal->shown()[0].templateId, 8040);

    // Cancelling returns 0 and leaves the record from the first call as it was.
    m_modal->queueAnswer(platform::IDCANCEL);
    EXPECT_EQ(SelectProjectMonitorPoint(nullptr, kChooserProject, kChooserVender, picked), 0);
    EXPECT_STREQ(picked.MON_BH, "J2");
}

}  // namespace
