/*
 * Tests the easy table as a real window inside a shown owner dialog: edits, toggles, combo picks,
 * edit modes, pasting, header drawing and sideways scrolling. A test prepares a page, usually
 * through its build function, and calls Show, which creates and fills it. It then acts by mouse
 * clicks, window messages or direct calls. Results are read from the variables the cells point to,
 * from the messages the owner received, or from pixels of a grabbed image. Pixel and position
 * checks rely on the scroll bar sizes that SetUp pins.
 */
#include "EasyTestSupport.h"
#include "KitTestSupport.h"

#include "tablekit/easytable/CEasyTableWnd_FixedLie.h"
#include "tablekit/grid/CTabCombo.h"
#include "tablekit/grid/KitBitmaps.h"

#include "platform/draw/DrawContext.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using easytest::EasyTestPage;
using platform::draw::ColorRef;
using platform::draw::rgb;
using tablekit::CEasyCell;
namespace msg = tablekit::msg;
namespace ui = platform::ui;

// A fixed scroll bar size in pixels, so that layouts do not depend on the desktop's settings.
constexpr int kEasyBar = 17;
const std::string kPasteChoices[] = {"P", "Q"};
const std::string kEasyAB[] = {"A", "B"};
// The values stored for the choices in kEasyAB, index by index: picking "A" stores 0 and picking
// "B" stores 1.
const std::string kEasyValues[] = {"0", "1"};

// The owner dialog and a page created in it; the page's builder is set by each test.
class CEasyTableWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ui::ensureApplication());
        ui::pinSystemMetric(ui::SM_CXVSCROLL, kEasyBar);
        ui::pinSystemMetric(ui::SM_CYHSCROLL, kEasyBar);
        owner = std::make_unique<ui::Dialog>();
        owner->setGeometry(100, 100, 500, 400);
        ownerSpy = std::make_unique<ui::WindowMessageSpy>(owner.get());
    }

    // The order matters: the spy goes before the window it watches. Deletions that Qt has put off
    // are then carried out by hand, as no event loop runs here, and this happens before the
    // bitmaps are cleared and the metrics released.
    void TearDown() override {
        ownerSpy.reset();
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tablekit::ClearKitBitmaps();
        ui::unpinSystemMetrics();
    }

    // Creates `grid` at (10, 10) with the size in the shown, active owner.
    void Show(tablekit::CEasyTableWnd* grid, int width, int height) {
        ASSERT_TRUE(grid->Create(platform::draw::Rect{10, 10, 10 + width, 10 + height}, owner.get(), 1023));
        grid->show();
        owner->show();
        owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    }

    // Gives the midpoint in the grid's own coordinates, as QTest::mouseClick expects. The cell
    // must lie in the visible part for the click to reach it.
    QPoint CellCentre(tablekit::CTableWnd* grid, int row, int col) {
        platform::draw::Rect r;
        grid->GetCellRect(row, col, &r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    std::unique_ptr<ui::Dialog> owner;
    std::unique_ptr<ui::WindowMessageSpy> ownerSpy;
};

// A small form: labels in column 1, an int, a check and a combo per row,
// with the management pages' two table rules.
class FormPage : public EasyTestPage {
public:
    // At most 5, the length of the arrays below. Changes take effect at the next Refresh or
    // UpdateContent, when build reads it again.
    int rows = 3;
    int values[5] = {10, 20, 30, 40, 50};
    // The first value is neither 0 nor 1 on purpose, to show how a toggle treats other non-zero
    // values.
    int checks[5] = {5, 0, 0, 0, 0};
    int picks[5] = {1, 0, 0, 0, 0};
    FormPage() {
        // The lambda holds this and gives the cells pointers into the arrays, so edits write
        // straight into the page's members.
        build = [this](EasyTestPage& p) {
            p.Columns({0, 40, 60, 60, 60});
            p.m_nRowHeight = 20;
            p.AddRule(5, msg::RuleCellChanged, 0, 0);
            p.AddRule(5, msg::RuleAfterEdit, 0, 0);
            for (int row = 1; row <= rows; ++row) {
                p.AddLabelCell(row, 1, "第%d行", row);
                p.AddComboCell(row, 2, &values[row - 1], 0, nullptr, nullptr, nullptr, 0);
                p.AddCheckCell(row, 3, &checks[row - 1]);
                p.AddComboCell(row, 4, &picks[row - 1], 2, kEasyAB, nullptr, kEasyValues, 0);
            }
            p.m_nRowCount = rows;
        };
    }
};

TEST_F(CEasyTableWndTest, RefreshFollowsTheRowsOfFillTable) {
    auto* page = new FormPage;
    page->rows = 5;
    Show(page, 300, 200);
    EXPECT_EQ(page->m_nRows, 5);
    // The leading 0 given to Columns is not a column: four widths remain, for columns 1 to 4.
    EXPECT_EQ(page->m_arColWidths, (std::vector<int>{40, 60, 60, 60}));
    EXPECT_EQ(page->m_nHeaderHeight, 1);  // neither bitmap nor header texts
    // Opens the edit box on row 5, which the following refresh removes. The box must be hidden
    // then, as its cell is gone.
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, CellCentre(page, 5, 2));
    EXPECT_TRUE(page->m_wndEdit.isVisible());
    page->rows = 3;
    page->Refresh();
    EXPECT_EQ(page->m_nRows, 3);
    EXPECT_FALSE(page->m_wndEdit.isVisible());
}

TEST_F(CEasyTableWndTest, EditFlowWritesRunsRulesAndTellsThePage) {
    auto* page = new FormPage;
    Show(page, 300, 200);
    // An int cell keeps the whole part of the text: "25.9" is stored as 25.
    page->SetItemText(2, 2, "25.9");
    EXPECT_EQ(page->values[1], 25);
    EXPECT_EQ(page->changes, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(ownerSpy->messages(), (std::vector<uint32_t>{msg::RuleCellChanged, msg::RuleAfterEdit}));

    ownerSpy->clear();
    // "---" is the text shown for a hidden value, so writing it back must not overwrite the
    // number. None of these three calls stores, reports or sends anything.
    page->SetItemText(2, 2, "---");  // ignored
    page->SetItemText(9, 2, "7");    // beyond the rows
    page->SetItemText(1, 5, "7");    // no cell
    EXPECT_EQ(page->values[1], 25);
    EXPECT_TRUE(ownerSpy->messages().empty());
    EXPECT_EQ(page->changes.size(), 1u);

    // The check toggles 5 -> 0 -> 1, each time through the edit flow.
    EXPECT_EQ(page->ToggleCheckCell(1, 3), 1);
    EXPECT_EQ(page->checks[0], 0);
    EXPECT_EQ(page->ToggleCheckCell(1, 3), 1);
    EXPECT_EQ(page->checks[0], 1);
    EXPECT_EQ(ownerSpy->count(msg::RuleCellChanged), 2);
    EXPECT_EQ(page->ToggleCheckCell(1, 2), 0);
    EXPECT_EQ(page->GetCellState(1, 3), 1);

    // A page that rebuilds without the edited cell ends the run.
    ownerSpy->clear();
    // The page's hook is called after the value is stored but before the rules run. Here it drops
    // row 3, the one being edited, so values[2] is 8 and no rule message follows.
    page->valueChanged = [page](int, int) {
        page->rows = 1;
        page->UpdateContent();
    };
    page->SetItemText(3, 2, "8");
    EXPECT_EQ(page->values[2], 8);
    EXPECT_TRUE(ownerSpy->messages().empty());
}

TEST_F(CEasyTableWndTest, ComboPickThroughTheGridStoresTheValue) {
    auto* page = new FormPage;
    Show(page, 300, 200);
    EXPECT_EQ(page->GetItemText(1, 4), "B");
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, CellCentre(page, 1, 4));
    tablekit::CTabCombo* combo = page->GetCellCombo(1, 4);
    ASSERT_NE(combo, nullptr);
    // Cells of one column with the same choices share one combo window, so a change to it is not
    // limited to a single row.
    EXPECT_EQ(combo, page->GetCellCombo(2, 4));
    ASSERT_TRUE(combo->isVisible());
    // Changing the index alone is not the commit; the ComboCommit message makes the grid take the
    // choice. Index 0 is "A", whose stored value is 0.
    combo->setCurrentIndex(0);
    ui::sendWindowMessage(page, msg::ComboCommit);
    EXPECT_EQ(page->picks[0], 0);
    EXPECT_EQ(page->GetItemText(1, 4), "A");
}

TEST_F(CEasyTableWndTest, EditModesHideValuesAndLockCells) {
    auto* page = new FormPage;
    Show(page, 300, 200);
    // Mode 0 hides the values of editable cells behind "---" and locks them, while labels keep
    // their text.
    page->SetEditMode(0);
    EXPECT_EQ(page->GetItemText(1, 2), "---");
    EXPECT_EQ(page->GetItemText(1, 3), "---");
    EXPECT_EQ(page->GetItemText(1, 1), "第1行");
    EXPECT_FALSE(page->CanEditCell(1, 2));

    // Mode 2 shows the values but keeps them locked, so the click on the check below changes
    // nothing.
    page->SetEditMode(2);
    EXPECT_FALSE(page->m_bShowTips);
    EXPECT_EQ(page->GetItemText(1, 2), "10");
    EXPECT_FALSE(page->CanEditCell(1, 2));
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, CellCentre(page, 2, 3));
    EXPECT_EQ(page->checks[1], 0);

    // Mode 1 is the editable one. The same click now toggles the check from 0 to 1.
    page->SetEditMode(1);
    EXPECT_TRUE(page->CanEditCell(1, 2));
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, CellCentre(page, 2, 3));
    EXPECT_EQ(page->checks[1], 1);
    // Gray locks a cell but still shows its value, unlike the none state, which shows "---". Row 0
    // and labels cannot be edited in any case.
    page->SetColumnState(2, tablekit::ETCS_GRAY);
    EXPECT_FALSE(page->CanEditCell(1, 2));
    EXPECT_EQ(page->GetItemText(1, 2), "10");
    EXPECT_FALSE(page->CanEditCell(0, 2));
    EXPECT_FALSE(page->CanEditCell(1, 1));
}

TEST_F(CEasyTableWndTest, LabelColoursAndCellColours) {
    auto* page = new FormPage;
    // The former builder is copied into inner before the assignment replaces it, so the new one
    // can call it and add to its result.
    page->build = [page, inner = page->build](EasyTestPage& p) {
        inner(p);
        p.Columns({0, 40, 60, 60, 60, 60});  // a fifth column (SetColumns also sets the rows)
        p.m_nRowCount = page->rows;
        p.AddLabelCell(1, 5, "%s", "单位");
        p.FindCell(2, 2)->SetTextColor(rgb(1, 2, 3));
        p.SetCellBkColor(2, 2, rgb(4, 5, 6));
        // There is no cell at (9, 9); the call must simply have no effect.
        p.SetCellBkColor(9, 9, rgb(4, 5, 6));
    };
    Show(page, 300, 200);
    EXPECT_EQ(page->GetCellTextColor(1, 1), 0u);
    EXPECT_EQ(page->GetCellTextColor(1, 5), 0x646464u);
    EXPECT_EQ(page->GetCellTextColor(2, 2), rgb(1, 2, 3));
    EXPECT_EQ(page->GetCellBkColor(2, 2), rgb(4, 5, 6));
}

TEST_F(CEasyTableWndTest, PasteWritesAroundChoicesAndAddsNoRow) {
    auto* page = new EasyTestPage;
    // The index is the column less one. Index 0 belongs to the label column and stays unused.
    std::string texts[2][4] = {{"", "keep", "Q", "keep"}, {"", "keep", "Q", "keep"}};
    page->build = [&texts](EasyTestPage& p) {
        p.Columns({0, 40, 60, 60, 60});
        p.AddRule(5, msg::RuleCellChanged, 0, 0);
        for (int row = 1; row <= 2; ++row) {
            p.AddLabelCell(row, 1, "%d", row);
            p.AddTextCell(row, 2, &texts[row - 1][1]);
            p.AddTextCell(row, 3, &texts[row - 1][2], 2, kPasteChoices);
            p.AddTextCell(row, 4, &texts[row - 1][3]);
        }
        p.m_nRowCount = 2;
    };
    Show(page, 300, 200);
    page->m_nCurRow = 1;
    page->m_nCurCol = 2;
    ui::setClipboardText(L"a\tb\tc\r\n");
    // "a" goes to column 2, "b" is used up by the choice cell in column 3, which keeps "Q", and
    // "c" goes to column 4. The line end after "c" does not start another row, so row 2 keeps its
    // texts.
    EXPECT_EQ(page->OnPasteExcelRows(), 1);
    EXPECT_EQ(texts[0][1], "a");
    EXPECT_EQ(texts[0][2], "Q");
    EXPECT_EQ(texts[0][3], "c");
    EXPECT_EQ(texts[1][1], "keep");
    // The page hears of each written cell, but pasting does not run the table rule, so the owner
    // gets no message.
    EXPECT_EQ(page->changes, (std::vector<std::pair<int, int>>{{1, 2}, {1, 4}}));
    EXPECT_TRUE(ownerSpy->messages().empty());

    // A label column is skipped; later lines lose their leading blanks.
    page->m_nCurCol = 1;
    ui::setClipboardText(L"x\ty\r\n  z\tw");
    EXPECT_EQ(page->OnPasteExcelRows(), 1);
    EXPECT_EQ(texts[0][1], "y");
    EXPECT_EQ(texts[1][1], "w");
    EXPECT_EQ(page->GetItemText(1, 1), "1");
}

TEST_F(CEasyTableWndTest, BitmapListAnswersInsideItsList) {
    auto* page = new EasyTestPage;
    int pick = 1;
    const int pictures[] = {7, 8};
    page->build = [&](EasyTestPage& p) {
        p.Columns({0, 40, 60});
        // With pictures but no texts or values, an item's text is its index: pick = 1 reads as
        // "1", not as the picture number 8.
        p.AddComboCell(1, 2, &pick, 2, nullptr, pictures, nullptr, 0);
        p.m_nRowCount = 1;
    };
    Show(page, 200, 100);
    EXPECT_EQ(page->GetItemText(1, 2), "1");
    EXPECT_EQ(page->FindComboItem(1, 2, "1"), 1);
    // A text that matches no item gives index 0, whereas an index outside 0 to 1 gives an empty
    // text in the calls below.
    EXPECT_EQ(page->FindComboItem(1, 2, "5"), 0);
    EXPECT_EQ(page->GetComboText(1, 2, 0), "0");
    EXPECT_EQ(page->GetComboText(1, 2, -1), "");
    EXPECT_EQ(page->GetComboText(1, 2, 2), "");
    EXPECT_EQ(page->GetCellCombo(1, 2)->m_bBitmaps, 1);
}

// ---------------------------------------------------------------- header drawing

// The rows of a column band where dark (text) pixels lie: first and last, or -1.
std::pair<int, int> DarkRows(const QImage& image, int left, int right, int bottom) {
    int first = -1, last = -1;
    for (int y = 0; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel counts as text when all three channels are below 128. The header's shading
            // is at least 200 per channel and the column lines are exactly 128, so neither is
            // taken for text.
            if (qRed(p) < 128 && qGreen(p) < 128 && qBlue(p) < 128) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(CEasyTableWndTest, HeaderTextsAreShadedAndCentredAsABlock) {
    auto* page = new EasyTestPage;
    const std::string headers[] = {"", "上\n下", "中"};
    page->build = [&headers](EasyTestPage& p) {
        p.Columns({0, 40, 60, 60}, headers);
        p.m_nHeaderHeight = 40;
        p.m_nRowCount = 0;
    };
    // Without a border the grabbed image starts at the header itself, so image coordinates can be
    // used as header coordinates.
    page->m_bBorder = 0;
    Show(page, 160, 100);
    const QImage image = page->grab().toImage();
    const ColorRef top = rgb(230, 228, 220);
    const ColorRef bottom = rgb(210, 208, 200);
    for (int y = 0; y < 7; ++y) EXPECT_EQ(kittest::PixelOf(image, 20, y), top) << y;
    for (int y = 33; y < 40; ++y) EXPECT_EQ(kittest::PixelOf(image, 20, y), bottom) << y;
    // The top and bottom 7 rows are flat, with shading between them. At y = 20 the top colour's
    // share is (33 - 20) / 33, and 20 * 13 / 33 is 7 in whole numbers, giving rgb(217, 215, 207).
    EXPECT_EQ(kittest::PixelOf(image, 20, 20), rgb(210 + 20 * 13 / 33, 208 + 20 * 13 / 33, 200 + 20 * 13 / 33));
    EXPECT_EQ(kittest::PixelOf(image, 40, 20), 0x808080u);  // column line
    // Two lines of 12 px centred in 40: bands 8..20 and 20..32.
    const auto [twoFirst, twoLast] = DarkRows(image, 42, 99, 40);
    EXPECT_GE(twoFirst, 8);
    EXPECT_LT(twoFirst, 14);
    EXPECT_GE(twoLast, 24);
    EXPECT_LT(twoLast, 36);
    // One line: band 14..26.
    const auto [oneFirst, oneLast] = DarkRows(image, 102, 159, 40);
    EXPECT_GE(oneFirst, 14);
    EXPECT_LT(oneLast, 30);
    // The first header text is empty, so no dark pixel may appear in column 1.
    EXPECT_EQ(DarkRows(image, 2, 38, 40).first, -1);
}

TEST_F(CEasyTableWndTest, HeaderBitmapShowsTheStripsOfTheVisibleColumns) {
    QImage strips(160, 20, QImage::Format_RGB32);
    strips.fill(Qt::red);
    for (int y = 0; y < 20; ++y) {
        // The strips follow the column positions set below: red for column 1 (0 to 39), green for
        // column 2 (40 to 99) and blue for column 3 (100 to 159).
        for (int x = 40; x < 160; ++x) strips.setPixel(x, y, x < 100 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    }
    // Registered before Show, since the page asks for bitmap 501 when it is built. TearDown clears
    // it again.
    tablekit::RegisterKitBitmap(501, platform::draw::Bitmap::fromImage(strips));
    auto* page = new EasyTestPage;
    page->build = [](EasyTestPage& p) {
        // SetColumns takes running positions ended by -1, not widths: these give columns of 40, 60
        // and 60 pixels.
        int positions[] = {0, 40, 100, 160, -1};
        p.SetColumns(0, 501, positions, nullptr);
        const int visible[] = {2, 3, -1};
        p.SetVisibleColumns(visible);
    };
    page->m_bBorder = 0;
    Show(page, 200, 100);
    EXPECT_EQ(page->m_nHeaderHeight, 20);
    const QImage image = page->grab().toImage();
    // Column 1 is hidden, so column 2's strip moves to x = 0 to 59 and column 3's to 60 to 119.
    // Each pair of samples lies 5 pixels inside its strip, so a shift of the source would show.
    EXPECT_EQ(kittest::PixelOf(image, 5, 10), rgb(0, 255, 0));
    EXPECT_EQ(kittest::PixelOf(image, 55, 10), rgb(0, 255, 0));
    EXPECT_EQ(kittest::PixelOf(image, 65, 10), rgb(0, 0, 255));
    EXPECT_EQ(kittest::PixelOf(image, 115, 10), rgb(0, 0, 255));
}

TEST_F(CEasyTableWndTest, FixedFirstColumnStaysWhenScrolledSideways) {
    auto* page = new tablekit::CEasyTableWnd_FixedLie;
    int values[3] = {1, 2, 3};
    const std::string headers[] = {"序号", "甲", "乙", "丙"};
    // The fixed table builds nothing in FillTable: its cells are added once before Create.
    int positions[] = {0, 60, 160, 260, 360, -1};
    page->SetColumns(0, 0, positions, headers);
    page->m_nHeaderHeight = 20;
    for (int row = 1; row <= 3; ++row) {
        page->AddLabelCell(row, 1, "%d", row);
        for (int col = 2; col <= 4; ++col) page->AddComboCell(row, col, &values[row - 1], 0, nullptr, nullptr, nullptr, 0);
    }
    page->m_nRowCount = 3;
    Show(page, 200, 120);
    ASSERT_TRUE(page->m_bHBar);
    const QImage before = page->grab().toImage();
    page->OnHScroll(ui::SB_LINERIGHT, 0);
    ASSERT_EQ(page->m_nHPos, 1);
    // One line step moves the columns 7 pixels to the left. The later checks build on this: the
    // line at 160 moves to 153 and column 2's left edge from 60 to 53.
    EXPECT_EQ(page->m_nXOffset, -7);
    const QImage after = page->grab().toImage();
    // Column 1 keeps its place and content.
    for (int y = 23; y < 38; ++y) {
        for (int x = 3; x < 56; ++x) ASSERT_EQ(before.pixel(x, y), after.pixel(x, y)) << x << "," << y;
    }
    // Its right edge carries the 2-pixel line; the other columns moved.
    const int y = 50;
    // Counts gray pixels at x = 59 to 61. Exactly two must match, so the line's width is fixed but
    // its start may be 59 or 60.
    const int grey = int(kittest::PixelOf(after, 59, y) == 0x808080u) + int(kittest::PixelOf(after, 60, y) == 0x808080u) +
                     int(kittest::PixelOf(after, 61, y) == 0x808080u);
    EXPECT_EQ(grey, 2);
    EXPECT_EQ(kittest::PixelOf(before, 160, y), 0x808080u);
    EXPECT_EQ(kittest::PixelOf(after, 153, y), 0x808080u);
    platform::draw::Rect fixedCell;
    page->GetCellRect(2, 1, &fixedCell);
    EXPECT_EQ(fixedCell.left, 0);
    page->GetCellRect(2, 2, &fixedCell);
    // The scrolled column now begins 7 pixels under the fixed one, which still ends at 60.
    // GetCellRect reports the whole moved rectangle, not just its visible part.
    EXPECT_EQ(fixedCell.left, 53);
}

}  // namespace
