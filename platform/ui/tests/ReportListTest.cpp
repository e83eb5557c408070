/*
 * Exercises a report list inside a real dialog: what its rows, cells and columns give back, how
 * selection and colours behave, and which notifications mouse clicks send to the parent. The
 * fixture builds a fresh dialog for each test and fills its list with three columns and three
 * rows, so the tests can read known values by index. The dialog stores incoming notifications in
 * arrival order, and the click test checks that record.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/ReportList.h"
#include "platform/ui/UiApplication.h"
#include "platform/ui/WindowMessage.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kReportListId = 3012;

// A dialog holding one report list; records the notifications it hears.
class ReportListDialog : public Dialog {
public:
    ReportListDialog() : Dialog(nullptr, 7054) {
        list = addControl<ReportList>(kReportListId, {0, 0, 400, 300});
        resize(400, 300);
    }
    ReportList* list = nullptr;
    std::vector<std::pair<int, int>> notes;  // (id, code)

protected:
    // The third argument is dropped, so the tests compare notifications by id and code alone.
    bool onNotify(int id, int code, intptr_t) override {
        notes.emplace_back(id, code);
        return true;
    }
};

class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog holds Qt widgets, which need an application object before they are
        // constructed.
        ASSERT_TRUE(ensureApplication());
        m_dialog = std::make_unique<ReportListDialog>();
        ReportList& list = *m_dialog->list;
        list.setFullRowSelect(true);
        list.addColumn(L"序号", ReportList::Align::Left, 60);
        // Width 0 is what makes this column count as hidden; the column keeps its index, so the
        // next one is still column 2.
        list.addColumn(L"ID", ReportList::Align::Left, 0);
        list.addColumn(L"名称", ReportList::Align::Right, 120);
        // Row i holds i + 1 in column 0 and i in the text of column 2: row 2 shows "3" and "行2",
        // with image 11 and owner value 102.
        for (int i = 0; i < 3; ++i) {
            const int row = list.addRow(std::to_wstring(i + 1), 11);
            list.setCellText(row, 2, L"行" + std::to_wstring(i));
            list.setRowData(row, 100 + i);
        }
    }
    std::unique_ptr<ReportListDialog> m_dialog;
};

TEST_F(ReportListTest, RowsKeepTheirTextsImagesAndOwnerValues) {
    ReportListDialog& dialog = *m_dialog;
    ReportList& list = *dialog.list;
    ASSERT_EQ(list.rowTotal(), 3);
    EXPECT_EQ(list.cellText(1, 2), L"行1");
    EXPECT_EQ(list.rowImage(2), 11);
    EXPECT_EQ(list.rowData(2), 102);
    EXPECT_TRUE(list.isColumnHidden(1));
    EXPECT_FALSE(list.isColumnHidden(2));
    // Outside the list: nothing, and no crash.
    EXPECT_EQ(list.cellText(3, 0), L"");
    // Row 0 exists here, so this covers the column bound alone.
    EXPECT_EQ(list.cellText(0, 9), L"");
    EXPECT_EQ(list.rowData(-1), 0);
    EXPECT_FALSE(list.setCellText(5, 0, L"x"));
    EXPECT_FALSE(list.selectRow(3, true));
    list.deleteAllRows();
    EXPECT_EQ(list.rowTotal(), 0);
}

TEST_F(ReportListTest, SeveralRowsCanBeSelectedAndCellsColoured) {
    ReportListDialog& dialog = *m_dialog;
    ReportList& list = *dialog.list;
    list.selectRow(0, true);
    list.selectRow(2, true);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 2}));
    list.selectRow(0, false);
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{2}));
    ASSERT_TRUE(list.setCellColors(1, 2, 0x0000FF, 0x00FF00));
    EXPECT_EQ(list.cellTextColor(1, 2), 0x0000FFu);
    EXPECT_EQ(list.cellBkColor(1, 2), 0x00FF00u);
}

TEST_F(ReportListTest, ClicksReachTheParentAsNotifications) {
    ReportListDialog& dialog = *m_dialog;
    // Shown before the row's rectangle is read, so that the list has been laid out and the clicks
    // land on row 1.
    dialog.show();
    ReportList& list = *dialog.list;
    const QRect second = list.visualItemRect(list.topLevelItem(1));
    QWidget* port = list.viewport();
    QTest::mouseClick(port, Qt::LeftButton, {}, second.center());
    QTest::mouseClick(port, Qt::RightButton, {}, second.center());
    QTest::mouseDClick(port, Qt::LeftButton, {}, second.center());
    ASSERT_FALSE(dialog.notes.empty());
    EXPECT_EQ(dialog.notes.front(), std::make_pair(kReportListId, NM_CLICK));
    // Only the first and last notifications have fixed places; others may arrive between them, so
    // the right click is searched for.
    EXPECT_NE(std::find(dialog.notes.begin(), dialog.notes.end(), std::make_pair(kReportListId, NM_RCLICK)),
              dialog.notes.end());
    EXPECT_EQ(dialog.notes.back(), std::make_pair(kReportListId, NM_DBLCLK));
    EXPECT_EQ(list.selectedRows(), (std::vector<int>{1}));
}

}  // namespace
