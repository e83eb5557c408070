/*
 * Drives a real table window inside a dialog and checks its geometry, scrolling, painting,
 * editing, messages to the owner, row menu and text output. TestGrid answers the grid's virtual
 * hooks from plain members that a test fills, and logs the calls that come back. The fixture pins
 * the bar size and button face, then builds dialog, message spy and grid; a test sets rows, widths
 * and options before creating the grid, and calls Refresh after changing the row data later. Input
 * goes in as Qt events or scroll messages, and results are read from the grid's members, grabbed
 * pixels and the spy's records. Row 0 is the header, column 1 the row labels, and cells count from
 * 1.
 */
#include "KitTestSupport.h"

#include "drawing/DrawingResources.h"

#include "tablekit/grid/CPopupTip.h"
#include "tablekit/grid/CTabCombo.h"
#include "tablekit/grid/CTabEditButton.h"
#include "tablekit/grid/CTableWnd.h"
#include "tablekit/grid/KitBitmaps.h"

#include "platform/ui/ControlId.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/PopupMenu.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace platform::draw;
using platform::ui::WindowMessageSpy;
using tablekit::CTableWnd;
namespace msg = tablekit::msg;
namespace ui = platform::ui;

using Cell = std::pair<int, int>;

// A grid over a little data set: texts by cell (the default texts
// elsewhere), and the kinds of cell the tests ask for.
class TestGrid : public CTableWnd {
public:
    // Column 1 is the 40 px label column. The sum, 220, is the client width that many expectations
    // below are built on.
    std::vector<int> widths{40, 60, 60, 60};
    int rows = 3;
    std::map<Cell, std::string> texts;
    // One entry per SetItemText call, in order, so a test can tell a commit of equal text, which
    // must not arrive here, from a real change.
    std::vector<std::tuple<int, int, std::string>> stored;
    std::set<Cell> readOnly;
    std::set<Cell> checks;
    std::map<Cell, int> buttonIds;
    std::map<Cell, std::string> tipTitles;
    std::map<Cell, int> stateImages;  // the image of state 0 of a check cell; other states answer 0
    std::vector<int> buttonsClicked;
    tablekit::CTabCombo* combo = nullptr;  // the editor of column 4 when set

    // Hands the test's data to the grid. Changing `rows` or `widths` alone has no effect on the
    // grid until this runs again, which is why tests follow such a change with Refresh.
    void UpdateContent() override {
        m_arColWidths = widths;
        m_nRows = rows;
    }
    std::string GetItemText(int row, int col) override {
        const auto found = texts.find({row, col});
        return found != texts.end() ? found->second : CTableWnd::GetItemText(row, col);
    }
    // Logs the call and also keeps the text, so the cell shows the committed value when the editor
    // returns to it.
    void SetItemText(int row, int col, std::string text) override {
        stored.emplace_back(row, col, text);
        texts[{row, col}] = text;
    }
    // A cell in `readOnly` is refused first; the others still go through the base rule, which
    // rejects the header, the label column and cells reading "---".
    int CanEditCell(int row, int col) override {
        return readOnly.count({row, col}) ? 0 : CTableWnd::CanEditCell(row, col);
    }
    int IsCheckCell(int row, int col) override { return checks.count({row, col}); }
    int HasCellButton(int row, int col) override { return buttonIds.count({row, col}); }
    int GetCellButtonId(int row, int col) override {
        const auto found = buttonIds.find({row, col});
        return found != buttonIds.end() ? found->second : 0;
    }
    std::string GetTipTitle(int row, int col) override {
        const auto found = tipTitles.find({row, col});
        return found != tipTitles.end() ? found->second : std::string();
    }
    // Answers state 1 for each cell, while GetCellImage below has a picture for state 0 only. A
    // check cell therefore has no picture for its own state, which is the case the red frame test
    // needs.
    int GetCellState(int, int) override { return 1; }
    int ToggleCheckCell(int row, int col) override {
        toggled.emplace_back(row, col);
        return 1;
    }
    std::vector<Cell> toggled;
    int GetCellImage(int row, int col, int state) override {
        const auto found = stateImages.find({row, col});
        return found != stateImages.end() && state == 0 ? found->second : 0;
    }
    // With `combo` left null, column 4 is an ordinary text column and gets the plain editor, as
    // the Tab test relies on.
    tablekit::CTabCombo* GetCellCombo(int, int col) override { return col == 4 ? combo : nullptr; }
    // Logs the id next to the message the owner gets: a button click is expected to arrive both
    // here and as msg::CellButton.
    int OnCellButton(int id) override {
        buttonsClicked.push_back(id);
        return 0;
    }

    // The row hooks answer from `hookAnswers` (by command id) and record "<hook> <row>".
    std::map<int, int> hookAnswers;
    std::vector<std::string> hookCalls;
    int refreshes = 0;
    // operator[] adds a 0 for a command without an answer, so a hook that a test has not set up
    // answers "not done". Hooks without a row pass 0, giving records such as "append 0".
    int Hook(const char* name, int id, int row) {
        hookCalls.push_back(std::string(name) + " " + std::to_string(row));
        return hookAnswers[id];
    }
    int OnAppendRow() override { return Hook("append", tablekit::ID_ROW_ADD, 0); }
    int OnDeleteRow(int row) override { return Hook("delete", tablekit::ID_ROW_DELETE, row); }
    int OnInsertRow(int row) override { return Hook("insert", tablekit::ID_ROW_INSERT, row); }
    int OnCopyRow(int row) override { return Hook("copy", tablekit::ID_ROW_COPY, row); }
    int OnPasteRow(int row) override { return Hook("paste", tablekit::ID_ROW_PASTE, row); }
    int OnPasteExcelRows() override { return Hook("excel", tablekit::ID_ROW_PASTE_EXCEL, 0); }
    // Counts before calling the base, so refreshes made by the grid itself through the virtual
    // call are counted along with those of the test.
    void Refresh() override {
        ++refreshes;
        CTableWnd::Refresh();
    }
};

// The bar thickness is pinned, so window sizes such as 220 + 17 = 237 do not depend on the
// desktop's style.
constexpr int kBar = 17;
// A middle grey leaves room on both sides for the label gradient, which runs from 10 above the
// face to 10 below it.
constexpr ColorRef kFace = rgb(200, 200, 200);

class CTableWndTest : public ::testing::Test {
protected:
    // The metrics and colours are pinned before any window exists, and the spy is attached before
    // the grid is created, so messages sent during creation are recorded too.
    void SetUp() override {
        ASSERT_TRUE(ui::ensureApplication());
        ui::pinSystemMetric(ui::SM_CXVSCROLL, kBar);
        ui::pinSystemMetric(ui::SM_CYHSCROLL, kBar);
        setSysColor(COLOR_BTNFACE, kFace);
        owner = std::make_unique<ui::Dialog>();
        owner->setGeometry(100, 100, 500, 400);
        ownerSpy = std::make_unique<WindowMessageSpy>(owner.get());
        // The grid has no parent yet. It passes to the dialog when it is created in it; a test
        // that never creates it has to delete it itself.
        grid = new TestGrid;
        grid->m_nHeaderHeight = 20;
    }

    // The spy goes before the dialog it watches, and the dialog takes a created grid with it. The
    // deferred deletions are then run by hand, so widgets released with deleteLater are gone
    // before the bitmaps, metrics and colours are reset.
    void TearDown() override {
        ownerSpy.reset();
        owner.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tablekit::ClearKitBitmaps();
        ui::unpinSystemMetrics();
        resetSysColors();
    }

    // Creates the grid at (10, 10) with the size, in the owner.
    void CreateGrid(int width, int height) {
        // Rect holds edges, not sizes, so the size is added to the origin: a width of 300 gives a
        // right edge of 310. The id 1023 is read back by the narrow table test.
        ASSERT_TRUE(grid->Create(Rect{10, 10, 10 + width, 10 + height}, owner.get(), 1023));
    }

    // Creates the grid and shows it in the active owner.
    void ShowGrid(int width, int height) {
        CreateGrid(width, height);
        // Creation leaves the grid hidden, so it is shown explicitly. The wait for an active
        // window matters because keyboard focus, and with it the editor's commit on losing the
        // focus, works only in an active window.
        grid->show();
        owner->show();
        owner->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    }

    Rect CellRect(int row, int col) {
        Rect r;
        grid->GetCellRect(row, col, &r);
        return r;
    }
    // The middle of a 60 px column is 30 px from its right edge, well clear of the button zone
    // there, so Click never hits that zone by accident.
    QPoint CellCentre(int row, int col) {
        const Rect r = CellRect(row, col);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Click(int row, int col, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseClick(grid, Qt::LeftButton, keys, CellCentre(row, col));
    }
    void Scroll(uint32_t message, uint32_t code, int thumb = 0) {
        // The scroll code travels in the low word of wParam and the thumb position in the high
        // word, so a thumb position passed here is limited to 16 bits.
        ui::sendWindowMessage(grid, message, ui::makeWParam(uint16_t(code), uint16_t(thumb)), 0);
    }
    // Filters the spy's log by message and keeps the order of arrival, so back() on the result is
    // the latest message of that kind.
    std::vector<WindowMessageSpy::Record> OwnerRecords(uint32_t message) const {
        std::vector<WindowMessageSpy::Record> found;
        for (const auto& record : ownerSpy->records()) {
            if (record.message == message) found.push_back(record);
        }
        return found;
    }
    QImage Grab() { return grid->grab().toImage(); }

    std::unique_ptr<ui::Dialog> owner;
    std::unique_ptr<WindowMessageSpy> ownerSpy;
    TestGrid* grid = nullptr;  // owned by the owner once created
    // For a grid that is never given a parent: the fixture frees it, since no dialog will.
    std::unique_ptr<TestGrid> uncreated;
};

// ------------------------------------------------------------ geometry

TEST_F(CTableWndTest, DefaultTextsAndEditability) {
    CreateGrid(300, 200);
    // The qualified calls pass by TestGrid's override and test the base texts: row number plus
    // column letter, so (12, 2) is "12B", and the bare letter in header row 0.
    EXPECT_EQ(grid->CTableWnd::GetItemText(1, 1), "1A");
    EXPECT_EQ(grid->CTableWnd::GetItemText(0, 3), "C");
    EXPECT_EQ(grid->CTableWnd::GetItemText(12, 2), "12B");
    grid->texts[{2, 3}] = "---";
    // The three refusals have different grounds: the header row, the label column, and a cell
    // whose text is "---". Cell (2, 2) has none of them and shows that the rest of the row stays
    // editable.
    EXPECT_FALSE(grid->CanEditCell(0, 2));
    EXPECT_FALSE(grid->CanEditCell(2, 1));
    EXPECT_FALSE(grid->CanEditCell(2, 3));
    EXPECT_TRUE(grid->CanEditCell(2, 2));
}

// With a 20 px header and 20 px rows, row r starts at 20 + (r - 1) * 20, and a column starts at
// the sum of the widths before it. A column listed in m_arHalfCols is moved down by half a row, 10
// px, outside the header.
TEST_F(CTableWndTest, CellRectanglesAndHitTest) {
    grid->m_arHalfCols = {2};
    CreateGrid(300, 200);
    EXPECT_EQ(CellRect(1, 1), (Rect{0, 20, 40, 40}));
    EXPECT_EQ(CellRect(0, 2), (Rect{40, 0, 100, 20}));   // the header is never shifted
    EXPECT_EQ(CellRect(1, 2), (Rect{40, 30, 100, 50}));  // half a row lower
    EXPECT_EQ(CellRect(2, 4), (Rect{160, 40, 218, 60}));  // the last column 2 px narrower
    EXPECT_EQ(CellRect(2, 9), CellRect(2, 4));            // beyond the last column: the last
    EXPECT_EQ(CellRect(2, 0), Rect{});                    // no column 0
    struct Case {
        Point point;
        int row;
        int col;
    };
    // Point (70, 45) would be row 2 in a plain column, but column 2 is shifted, so its row 1
    // covers 30 to 50. Points exactly on a line between cells, such as x = 40 or y = 40, belong to
    // no cell, nor does x = 230 beyond the 220 px of columns.
    const Case cases[] = {{{20, 30}, 1, 1}, {{70, 10}, 0, 2}, {{70, 45}, 1, 2}, {{40, 30}, -1, 7},
                          {{20, 40}, -1, 7}, {{20, 20}, -1, 7}, {{230, 30}, -1, 7}};
    for (const Case& c : cases) {
        int row = 0;
        // The 7 is a marker: a miss sets the row to -1 and must leave the column as the caller had
        // it.
        int col = 7;
        grid->HitTest(c.point, &row, &col);
        EXPECT_EQ(std::make_pair(row, col), std::make_pair(c.row, c.col)) << c.point.x << "," << c.point.y;
    }
}

TEST_F(CTableWndTest, GridWithoutColumnsHasNoCells) {
    grid->widths.clear();
    // Without columns the total width falls back to this minimum. Cell rectangles are then empty,
    // a hit test misses, and painting must still get through.
    grid->m_nMinWidth = 80;
    CreateGrid(300, 200);
    EXPECT_EQ(grid->GetTotalWidth(), 80);
    EXPECT_EQ(CellRect(1, 1), Rect{});
    int row = 0;
    int col = 0;
    grid->HitTest(Point{5, 25}, &row, &col);
    EXPECT_EQ(row, -1);
    EXPECT_NO_THROW(Grab());
}

// The columns need 220 px of the 300 offered, so the window shrinks to 220. The height of 200
// stays, although three rows and the header fill only 80.
TEST_F(CTableWndTest, NarrowTableGetsWindowOnlyAsWideAsItsColumns) {
    CreateGrid(300, 200);
    EXPECT_EQ(grid->geometry(), QRect(10, 10, 220, 200));
    EXPECT_EQ(grid->m_nWndWidth, 220);
    EXPECT_EQ(platform::ui::controlId(grid), 1023);
    EXPECT_EQ(grid->m_pOwner, owner.get());
    EXPECT_FALSE(grid->isVisibleTo(owner.get()));
}

TEST_F(CTableWndTest, PlaceTableWndOnControlTakesThePlaceholdersRectangleAndId) {
    auto* frame = new QWidget(owner.get());
    frame->setGeometry(5, 6, 400, 300);
    auto* placeholder = new QWidget(frame);
    placeholder->setGeometry(10, 20, 150, 100);
    ui::setControlId(placeholder, 1050);
    // The placeholder sits in a nested frame, so its position has to be converted to the dialog's
    // coordinates: 5 + 10 = 15 and 6 + 20 = 26. At 150 px the 220 px of columns do not fit, and
    // the horizontal bar is added below the given height.
    EXPECT_TRUE(tablekit::PlaceTableWndOnControl(owner.get(), grid, 1050, tablekit::SW_SHOW));
    EXPECT_EQ(grid->geometry(), QRect(15, 26, 150, 100 + kBar));  // the columns need the horizontal bar
    EXPECT_EQ(ui::controlId(grid), 1050);
    EXPECT_TRUE(grid->isVisibleTo(owner.get()));
    EXPECT_EQ(placeholder->geometry(), QRect(10, 20, 150, 100));
    EXPECT_TRUE(placeholder->isVisibleTo(owner.get()));

    uncreated = std::make_unique<TestGrid>();
    // No control has the id 999, so placing fails and the grid gets no parent, which is why the
    // fixture owns this one.
    EXPECT_FALSE(tablekit::PlaceTableWndOnControl(owner.get(), uncreated.get(), 999, tablekit::SW_SHOW));
}

TEST_F(CTableWndTest, ResetStatePutsTheDefaultsBack) {
    CreateGrid(300, 200);
    grid->m_bMultiSel = 1;
    grid->m_strRowNoun = "层";
    grid->m_clrEdit = 0x123456;
    grid->m_nCurRow = 3;
    grid->m_bMenuPaste = 1;
    grid->m_bWheelScroll = 0;
    grid->m_bExcelPasteItem = 0;
    // The settings changed above differ from the values expected below, so a member that the reset
    // forgets shows up. The column widths and the owner, both filled in by creation, must be
    // emptied as well.
    grid->ResetState();
    EXPECT_EQ(grid->m_bMultiSel, 0);
    EXPECT_EQ(grid->m_strRowNoun, "行");
    EXPECT_EQ(grid->m_clrEdit, 0xFFFFFFu);
    EXPECT_EQ(grid->m_nCurRow, 1);
    EXPECT_EQ(grid->m_nEditRow, 1);
    EXPECT_EQ(grid->m_bMenuPaste, 0);
    EXPECT_EQ(grid->m_bWheelScroll, 1);
    EXPECT_EQ(grid->m_bExcelPasteItem, 1);
    EXPECT_EQ(grid->m_pOwner, nullptr);
    EXPECT_TRUE(grid->m_arColWidths.empty());
    EXPECT_TRUE(grid->m_hCellFont.isNull());
}

// ------------------------------------------------------------ scrolling and sizing

TEST_F(CTableWndTest, RowsThatDoNotFitGrowTheWindowByTheVerticalBar) {
    // Below the header 130 px remain, which hold 6 whole rows of 20; the half row does not count.
    // The scroll range is 10 - 6 = 4. The bar is added outside the 220 px client area, so the
    // columns lose no width to it.
    grid->rows = 10;
    CreateGrid(300, 150);
    EXPECT_EQ(grid->GetVisibleRowCount(), 6);
    EXPECT_EQ(grid->m_nVMax, 4);
    EXPECT_TRUE(grid->m_bVBar);
    EXPECT_FALSE(grid->m_bHBar);
    EXPECT_EQ(grid->size(), QSize(220 + kBar, 150));
    EXPECT_EQ(grid->GetClientRect(), (Rect{0, 0, 220, 150}));
}

TEST_F(CTableWndTest, HorizontalOverflowScrollsBySteps) {
    grid->widths = {100, 100, 100};
    CreateGrid(200, 150);
    // The columns are 100 px wider than the window. One step moves 7 px, so 14 steps cover 98 and
    // leave a rest of 2; the rest takes a 15th step, which makes the range 15.
    EXPECT_EQ(grid->m_nHMax, 15);
    EXPECT_EQ(grid->m_nHScrollRest, 2);
    EXPECT_EQ(grid->m_nXOffsetMin, -100);
    EXPECT_EQ(grid->size(), QSize(200, 150 + kBar));
    struct Step {
        uint32_t code;
        int thumb;
        int pos;
        int offset;
    };
    // The steps build on each other. A page is 5 steps, so the offset is 5 * 7 = 35, and the next
    // line makes it 42. Position 15 stops at the limit of 100, not at 105, and going back one line
    // from there takes off a full 7, giving 93.
    const Step steps[] = {{ui::SB_PAGERIGHT, 0, 5, -35},      {ui::SB_LINERIGHT, 0, 6, -42},
                          {ui::SB_THUMBPOSITION, 15, 15, -100}, {ui::SB_LINERIGHT, 0, 15, -100},
                          {ui::SB_LINELEFT, 0, 14, -93},       {ui::SB_THUMBTRACK, 0, 0, 0},
                          {ui::SB_PAGELEFT, 0, 0, 0}};
    for (const Step& step : steps) {
        Scroll(ui::WM_HSCROLL, step.code, step.thumb);
        EXPECT_EQ(grid->m_nHPos, step.pos) << step.code;
        EXPECT_EQ(grid->m_nXOffset, step.offset) << step.code;
        EXPECT_EQ(CellRect(1, 1).left, step.offset);
    }
}

TEST_F(CTableWndTest, VerticalScrollByLinesPagesAndWheel) {
    grid->rows = 20;
    CreateGrid(300, 150);
    // A page is the number of whole rows that fit, here 6, so row 7 becomes the first visible one.
    // With 20 rows the range ends at 20 - 6 = 14, and the thumb position 40 further down is cut to
    // that.
    Scroll(ui::WM_VSCROLL, ui::SB_PAGEDOWN);
    EXPECT_EQ(grid->m_nVPos, 6);
    EXPECT_EQ(CellRect(7, 2).top, 20);  // the first visible row sits under the header
    Scroll(ui::WM_VSCROLL, ui::SB_LINEUP);
    EXPECT_EQ(grid->m_nVPos, 5);
    Scroll(ui::WM_VSCROLL, ui::SB_THUMBPOSITION, 40);
    EXPECT_EQ(grid->m_nVPos, 14);
    Scroll(ui::WM_VSCROLL, ui::SB_BOTTOM);  // not a code the grid moves by
    EXPECT_EQ(grid->m_nVPos, 14);

    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(50, 50), QPointF(grid->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid, &event);
    };
    // Only the direction of the wheel counts: deltas of 120, 360 and even 15 each move one row,
    // taking the position from 14 to 11. The -480 after the loop likewise moves a single row, to
    // 12.
    for (int delta : {120, 360, 15}) {
        const int before = grid->m_nVPos;
        wheel(delta);
        EXPECT_EQ(grid->m_nVPos, before - 1) << delta;
    }
    wheel(-480);
    EXPECT_EQ(grid->m_nVPos, 12);
    // With wheel scrolling switched off the event must leave the position alone.
    grid->m_bWheelScroll = 0;
    wheel(-120);
    EXPECT_EQ(grid->m_nVPos, 12);
}

TEST_F(CTableWndTest, ScrollingNeverMakesTheHeaderRowCurrent) {
    grid->rows = 20;
    ShowGrid(300, 150);
    Scroll(ui::WM_VSCROLL, ui::SB_LINEDOWN);  // the edit cell is still (1, 1): editing follows to (2, 1)
    EXPECT_EQ(grid->m_nCurRow, 2);
    // Scrolling down hid row 1, and the edit cell moved on to row 2. Scrolling back shows row 1
    // again, but row 2 is still visible, so the current row stays there.
    Scroll(ui::WM_VSCROLL, ui::SB_LINEUP);
    EXPECT_EQ(grid->m_nVPos, 0);
    EXPECT_EQ(grid->m_nCurRow, 2);
    // The row travels in wParam, so a 0 here would mean that the header had been made current.
    for (const auto& record : OwnerRecords(msg::CurrentRowSet)) EXPECT_NE(record.wParam, 0u);
}

TEST_F(CTableWndTest, WheelHidesTheEditorWhichCommitsOnLosingTheFocus) {
    grid->rows = 20;
    ShowGrid(300, 150);
    Click(2, 2);
    // The text must differ from the cell's default "2B"; an unchanged text is not stored, and the
    // commit could not be seen.
    grid->m_wndEdit.SetWindowText("w");
    QWheelEvent event(QPointF(50, 50), QPointF(grid->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid, &event);
    EXPECT_EQ(grid->m_nVPos, 1);
    EXPECT_FALSE(grid->m_wndEdit.isVisible());
    // The value belongs to row 2, where the editor stood, although the view had moved on by one
    // row by then.
    EXPECT_EQ(grid->stored, (std::vector<std::tuple<int, int, std::string>>{{2, 2, "w"}}));
}

TEST_F(CTableWndTest, OwnBarsAndTheEditorsPageKeysScrollByScrollCodes) {
    grid->rows = 20;
    grid->widths = {100, 100, 100};
    ShowGrid(200, 150);
    QScrollBar* vertical = nullptr;
    QScrollBar* horizontal = nullptr;
    // Only direct children are searched, so a scroll bar inside another child widget cannot be
    // mistaken for one of the grid's own two.
    for (QScrollBar* bar : grid->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
        (bar->orientation() == Qt::Vertical ? vertical : horizontal) = bar;
    }
    ASSERT_TRUE(vertical != nullptr && horizontal != nullptr);
    EXPECT_TRUE(vertical->isVisible());
    // Both bars lie outside the 200 by 150 client area: one begins at its right edge, the other at
    // its lower edge.
    EXPECT_EQ(vertical->geometry(), QRect(200, 0, kBar, 150));
    EXPECT_EQ(horizontal->geometry(), QRect(0, 150, 200, kBar));
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid->m_nVPos, 6);
    EXPECT_EQ(vertical->value(), 6);
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(grid->m_nVPos, 5);
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid->m_nHPos, 5);
    EXPECT_EQ(grid->m_nXOffset, -35);

    // At position 5 the visible rows are 6 to 11, so row 7 is the second one. Page down moves both
    // the view and the edit cell by 6, to position 11 and row 13, which is again the second
    // visible row.
    Click(7, 2);
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_PageDown);
    EXPECT_EQ(grid->m_nVPos, 11);
    EXPECT_EQ(grid->m_nEditRow, 13);
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_PageUp);
    EXPECT_EQ(grid->m_nVPos, 5);
}

TEST_F(CTableWndTest, VerticalBarStaysUntilScrolledBackToTheTop) {
    grid->rows = 10;
    CreateGrid(300, 150);
    Scroll(ui::WM_VSCROLL, ui::SB_THUMBPOSITION, 4);
    grid->rows = 3;
    grid->Refresh();
    // Three rows would fit without a bar, but the view still stands at position 4. The bar has to
    // stay, as it is the way back to the top; it goes at the first Refresh after the position is
    // 0.
    EXPECT_TRUE(grid->m_bVBar);
    EXPECT_EQ(grid->width(), 220 + kBar);
    Scroll(ui::WM_VSCROLL, ui::SB_THUMBPOSITION, 0);
    grid->Refresh();
    EXPECT_FALSE(grid->m_bVBar);
    EXPECT_EQ(grid->width(), 220);
    EXPECT_EQ(grid->GetClientRect(), (Rect{0, 0, 220, 150}));
}

TEST_F(CTableWndTest, RefreshWithoutRowsMakesRowZeroCurrentAndTellsTheOwner) {
    CreateGrid(300, 150);
    grid->rows = 0;
    grid->Refresh();
    EXPECT_EQ(grid->m_nCurRow, 0);
    // Exactly one message is expected, which also shows that creating the grid sends none of this
    // kind. Row 0 in wParam stands for "no current row", and lParam names the grid.
    ASSERT_EQ(OwnerRecords(msg::CurrentRowSet).size(), 1u);
    EXPECT_EQ(OwnerRecords(msg::CurrentRowSet)[0],
              (WindowMessageSpy::Record{msg::CurrentRowSet, 0, ui::lParamFromObject(grid)}));
}

TEST_F(CTableWndTest, SetTableSizeFitsTheGrownWindowIntoTheGivenSize) {
    grid->rows = 20;
    CreateGrid(300, 300);
    ASSERT_EQ(grid->size(), QSize(220 + kBar, 300));
    // The given width includes the bar: 237 leaves the 220 px client area. Only 6 rows fit into
    // the new height instead of 14, so the range after Refresh is 20 - 6 = 14.
    grid->SetTableSize(220 + kBar, 150, 1);
    EXPECT_TRUE(grid->m_bVBar);
    EXPECT_EQ(grid->size(), QSize(220 + kBar, 150));
    EXPECT_EQ(grid->GetClientRect(), (Rect{0, 0, 220, 150}));
    grid->Refresh();
    EXPECT_EQ(grid->m_nVMax, 14);
}

// ------------------------------------------------------------ painting

class CTableWndPaintTest : public CTableWndTest {
protected:
    ColorRef Pixel(const QImage& image, int x, int y) { return kittest::PixelOf(image, x, y); }
};

// The label column keeps its gradient in row 2 as well, although that row is selected and shading
// of selected rows is on.
TEST_F(CTableWndPaintTest, LabelColumnHasTheGradientInEveryRow) {
    grid->m_bBorder = 0;
    grid->m_bMultiSel = 1;
    grid->m_bShadeSelRows = 1;
    CreateGrid(300, 150);
    grid->SelectSingleRow(2);
    // The shades stay within 0..255 however light or dark the button face is.
    struct Face {
        int face;
        int light;
        int dark;
    };
    // The ends of the gradient are the face plus and minus 10, held within a byte: 250 gives 255
    // instead of 260, and 5 gives 0 instead of -5. The colour is changed after creation, so it
    // must be read at painting time.
    for (const Face& f : {Face{200, 210, 190}, Face{250, 255, 240}, Face{5, 15, 0}}) {
        setSysColor(COLOR_BTNFACE, rgb(f.face, f.face, f.face));
        const QImage image = Grab();
        for (int row = 1; row <= 3; ++row) {
            const Rect r = CellRect(row, 1);
            EXPECT_EQ(Pixel(image, 2, r.top + 2), rgb(f.light, f.light, f.light)) << f.face << " row " << row;
            EXPECT_EQ(Pixel(image, 2, r.bottom - 1), rgb(f.dark, f.dark, f.dark)) << f.face << " row " << row;
        }
    }
}

TEST_F(CTableWndPaintTest, BackgroundsOfReadOnlyAndSelectedCells) {
    grid->m_bBorder = 0;
    grid->m_bShadeSelRows = 1;
    grid->m_clrReadOnly = rgb(220, 220, 220);
    grid->readOnly = {{1, 2}};
    CreateGrid(300, 150);
    grid->SelectSingleRow(2);
    const QImage image = Grab();
    // The read-only cell is expected in the button face, 200, and not in m_clrReadOnly, which is
    // set to 220 above so that the two can be told apart. The samples lie 3 px inside the right
    // edge, off the cell's border.
    EXPECT_EQ(Pixel(image, CellRect(1, 2).right - 3, 30), kFace);
    EXPECT_EQ(Pixel(image, CellRect(2, 2).right - 3, 50), rgb(160, 220, 230));
    EXPECT_EQ(Pixel(image, CellRect(3, 2).right - 3, 70), rgb(255, 255, 255));
    EXPECT_EQ(grid->m_nCurRow, 1);  // painting a selection changes no current row
    // The selected row's label: a grey triangle and a sunken frame over the gradient.
    EXPECT_EQ(Pixel(image, 29, 50), ColorRef(0xB4B4B4));
    // Row 2 covers y 40 to 60. The frame looks sunken because its top and left sides are dark and
    // its bottom side is white.
    EXPECT_EQ(Pixel(image, 10, 42), ColorRef(0x323232));
    EXPECT_EQ(Pixel(image, 3, 50), ColorRef(0x323232));
    EXPECT_EQ(Pixel(image, 10, 58), rgb(255, 255, 255));
    EXPECT_NE(Pixel(image, 29, 30), ColorRef(0xB4B4B4));  // row 1 is not selected
}

TEST_F(CTableWndTest, HoverOverACellButtonZone) {
    grid->m_bCellButtons = 1;
    grid->buttonIds = {{{2, 3}, 9}, {{3, 3}, 9}};
    ShowGrid(300, 150);
    struct Case {
        int row;
        int xFromRight;
        bool hot;
    };
    // For row 2, 5 px from the right edge lies inside the button zone and 20 px outside it. The
    // cursor shape has to follow the hot flag in both directions.
    for (const Case& c : {Case{2, 5, true}, Case{2, 20, false}, Case{3, 5, false}}) {
        const Rect r = CellRect(c.row, 3);
        kittest::SendMouseMove(grid, QPoint(r.right - c.xFromRight, r.top + 10));
        EXPECT_EQ(bool(grid->m_bButtonHot), c.hot) << c.row << " " << c.xFromRight;
        EXPECT_EQ(grid->cursor().shape(), c.hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

TEST_F(CTableWndPaintTest, CheckCellWithoutStateImageShowsStateZeroFramedRed) {
    grid->m_bBorder = 0;
    Bitmap green = Bitmap::create(10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) green.setPixel(x, y, rgb(0, 255, 0));
    }
    // Only state 0 has this picture, while the cell's state is 1. The grid falls back to the state
    // 0 picture and marks the substitution with a red frame 2 px inside the cell. TearDown empties
    // the bitmap store again.
    tablekit::RegisterKitBitmap(500, green);
    grid->checks = {{1, 3}};
    grid->stateImages = {{{1, 3}, 500}};
    CreateGrid(300, 150);
    const QImage image = Grab();
    const Rect r = CellRect(1, 3);
    EXPECT_EQ(Pixel(image, r.left + 6, r.top + 6), rgb(0, 255, 0));
    EXPECT_EQ(Pixel(image, r.left + 2, r.top + 10), rgb(255, 0, 0));
    EXPECT_EQ(Pixel(image, r.right - 2, r.top + 10), rgb(255, 0, 0));
}

TEST_F(CTableWndPaintTest, ImageIndexOutsideTheFilesDrawsNothing) {
    grid->m_bBorder = 0;
    CreateGrid(300, 150);
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawContext dc(&image);
    // Cell (1, 2) covers x 40 to 100 and y 20 to 40, so the pixel checked at (50, 30) lies inside
    // the area an image would have filled.
    grid->DrawCellImage(&dc, 1, 2, -5);
    EXPECT_EQ(kittest::PixelOf(image, 50, 30), rgb(255, 255, 255));
}

// The columns holding text pixels (darker than the background) in a band of rows.
std::set<int> InkColumns(const QImage& image, int left, int right, int top, int bottom, ColorRef background) {
    // The right and bottom bounds are exclusive. The set is ordered, so its first and last entries
    // are the outermost columns of the text.
    std::set<int> columns;
    for (int x = left; x < right; ++x) {
        for (int y = top; y < bottom; ++y) {
            if (kittest::PixelOf(image, x, y) != background) columns.insert(x);
        }
    }
    return columns;
}

TEST_F(CTableWndPaintTest, NoneTextIsCentredAndHalfRowColumnsLeaveTheirLastRowUnpainted) {
    grid->m_bBorder = 0;
    grid->m_bGridLines = 0;
    grid->texts[{1, 2}] = "---";
    grid->m_arHalfCols = {3};
    grid->readOnly = {{1, 3}, {2, 3}, {3, 3}};
    CreateGrid(300, 150);
    const QImage image = Grab();
    const Rect r = CellRect(1, 2);  // 40..100: the centre is 70
    // The margins keep the cell's edges out of the search, since anything that is not background
    // counts as ink. The background is the button face because a "---" cell cannot be edited.
    const std::set<int> ink = InkColumns(image, r.left + 2, r.right - 2, r.top + 3, r.bottom - 1, kFace);
    ASSERT_FALSE(ink.empty());
    // The middle of the ink is compared, with 2 px of play because the exact extent depends on the
    // font.
    EXPECT_NEAR((*ink.begin() + *ink.rbegin()) / 2.0, 70.0, 2.0);
    // Column 3 is half a row lower, so its row 2 starts at y 50 and row 3 at y 70. All three cells
    // are read-only and would be grey; the white in row 3 shows that the last row of a shifted
    // column is not painted.
    EXPECT_EQ(Pixel(image, CellRect(2, 3).right - 3, CellRect(2, 3).top + 5), kFace);
    EXPECT_EQ(Pixel(image, CellRect(3, 3).right - 3, CellRect(3, 3).top + 5), rgb(255, 255, 255));
}

TEST_F(CTableWndPaintTest, BorderStylesLeaveTheirBands) {
    grid->rows = 0;
    grid->m_bGridLines = 0;
    // The width equals the sum of the columns, so the window is neither narrowed nor given a bar.
    // With no rows and no grid lines, the samples below meet only the border and the empty
    // background.
    CreateGrid(220, 150);
    const int w = 220;
    const int h = 150;
    const ColorRef fill = 0xC0C0C0;
    const ColorRef dark = 0x505050;
    const ColorRef white = rgb(255, 255, 255);
    struct Sample {
        int style;
        int x;
        int y;
        ColorRef color;
    };
    const Sample samples[] = {
        // rounded: dark top and left, light bottom and right, 3-px fill bands at the top and right, 2 at the bottom
        {1, 100, 0, dark}, {1, 0, 70, dark}, {1, 100, h - 1, white}, {1, w - 1, 70, white},
        {1, 100, 1, fill}, {1, 100, 2, fill}, {1, 100, 3, white}, {1, w - 2, 70, fill}, {1, w - 4, 70, fill},
        {1, w - 5, 70, white}, {1, 100, h - 2, fill}, {1, 100, h - 3, fill}, {1, 100, h - 4, white},
        // sunken: the outer frame and a black and grey inner one
        {2, 100, 0, dark}, {2, 100, 1, 0}, {2, 1, 70, 0}, {2, w - 2, 70, 0x808080}, {2, 100, h - 2, 0x808080},
        {2, 100, h - 1, white}, {2, 100, 2, white},
        // shadowed: the frame 4 px in, a 3-px black shadow beyond it
        {3, 100, 0, dark}, {3, w - 5, 70, white}, {3, w - 3, 70, 0}, {3, 100, h - 3, 0}, {3, w - 6, 70, white},
    };
    for (const Sample& s : samples) {
        // The style is switched on the living grid without a Refresh; painting reads it anew for
        // each grab.
        grid->m_nBorderStyle = s.style;
        const QImage image = Grab();
        EXPECT_EQ(Pixel(image, s.x, s.y), s.color) << "style " << s.style << " at " << s.x << "," << s.y;
    }
}

// ------------------------------------------------------------ input and owner messages

TEST_F(CTableWndTest, ClickInLabelColumnSelectsAndOpensTheTipWithoutAnEditor) {
    grid->tipTitles[{2, 1}] = "第2行";
    ShowGrid(300, 150);
    Click(2, 1);
    EXPECT_EQ(grid->m_arSelRows, std::vector<int>{2});
    EXPECT_FALSE(grid->m_wndEdit.isVisible());
    ASSERT_NE(grid->m_pTip, nullptr);
    // The grid adds a line break to the title it gets from GetTipTitle.
    EXPECT_EQ(grid->m_pTip->m_strTitle, "第2行\n");
    EXPECT_EQ(OwnerRecords(msg::CurrentRowSet),
              (std::vector<WindowMessageSpy::Record>{{msg::CurrentRowSet, 2, ui::lParamFromObject(grid)}}));
    // The label column cannot be edited, so a click there makes the row current and selects it but
    // places no editor.
    EXPECT_TRUE(OwnerRecords(msg::EditorPlaced).empty());
    EXPECT_EQ(grid->m_nCurRow, 2);
    EXPECT_EQ(grid->GetCellTextColor(2, 1), 0x646464u);
    // The tip does not close itself. It asks the grid, which has to drop it and clear the pointer.
    ui::sendWindowMessage(grid, msg::CloseTip);  // the tip asks to be closed
    EXPECT_EQ(grid->m_pTip, nullptr);
}

TEST_F(CTableWndTest, TipOpensBelowOrAboveTheCellsRightEdge) {
    // The large full-screen size makes the expected positions independent of the real screen.
    ui::pinSystemMetric(ui::SM_CXFULLSCREEN, 4000);
    ui::pinSystemMetric(ui::SM_CYFULLSCREEN, 4000);
    grid->tipTitles[{2, 3}] = "深度";
    ShowGrid(300, 150);
    const Rect r = CellRect(2, 3);
    for (int above : {0, 1}) {
        grid->m_bTipAbove = above;
        Click(2, 3);
        ASSERT_NE(grid->m_pTip, nullptr);
        const QRect tip = grid->m_pTip->geometry();
        if (above) {
            // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. Above the
            // cell the tip's lower edge is 10 px over the cell's top; below, its upper edge is 20
            // px under the cell's bottom.
            EXPECT_EQ(QPoint(tip.left(), tip.bottom() + 1), grid->mapToGlobal(QPoint(r.right, r.top - 10)));
        } else {
            EXPECT_EQ(tip.topLeft(), grid->mapToGlobal(QPoint(r.right, r.bottom + 20)));
        }
    }
    grid->SetShowTips(0);
    Click(2, 3);
    EXPECT_EQ(grid->m_pTip, nullptr);
}

// Logs the column of each header click, which TestGrid leaves to the base class.
class HeaderGrid : public TestGrid {
public:
    std::vector<int> headerClicks;
    int OnHeaderClick(int col) override {
        headerClicks.push_back(col);
        return 0;
    }
};

TEST_F(CTableWndTest, HeaderClickGoesToTheHeaderHookOnly) {
    // Deleting is allowed here because the grid has no parent yet. The replacement needs its
    // header height again, since SetUp gave it only to the first grid.
    delete grid;
    grid = new HeaderGrid;
    grid->m_nHeaderHeight = 20;
    ShowGrid(300, 150);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(70, 10));
    EXPECT_EQ(static_cast<HeaderGrid*>(grid)->headerClicks, std::vector<int>{2});
    EXPECT_TRUE(grid->m_arSelRows.empty());
    // Not one message may have reached the dialog, neither from showing the grid nor from the
    // click.
    EXPECT_TRUE(ownerSpy->records().empty());
}

TEST_F(CTableWndTest, EditableCellGetsTheEditorAndCommitsOnlyChangedText) {
    ShowGrid(300, 150);
    Click(2, 3);
    const Rect r = CellRect(2, 3);
    ASSERT_TRUE(grid->m_wndEdit.isVisible());
    // The cell covers 100 to 160 by 40 to 60, so the editor is expected at (101, 42) with 57 by 18
    // px, which leaves the grid lines visible.
    EXPECT_EQ(grid->m_wndEdit.geometry(), QRect(r.left + 1, r.top + 2, r.width() - 3, r.height() - 2));
    EXPECT_EQ(grid->m_wndEdit.GetWindowText(), "2C");
    EXPECT_EQ(OwnerRecords(msg::EditorPlaced), (std::vector<WindowMessageSpy::Record>{{msg::EditorPlaced, 2, 3}}));

    Click(3, 3);  // unchanged: nothing stored
    EXPECT_TRUE(grid->stored.empty());
    // The editor stands on (3, 3) after the click above, so the text must be stored there and not
    // in (1, 2), the cell clicked next.
    grid->m_wndEdit.SetWindowText("neu");
    Click(1, 2);  // moving on commits the change into the cell left
    ASSERT_EQ(grid->stored.size(), 1u);
    EXPECT_EQ(grid->stored[0], std::make_tuple(3, 3, std::string("neu")));
    // "1B" is what cell (1, 2) already shows. The commit message then hides the editor without
    // storing anything, and the count stays at 1.
    grid->m_wndEdit.SetWindowText("1B");
    ui::sendWindowMessage(grid, msg::EditCommit);
    EXPECT_EQ(grid->stored.size(), 1u);
    EXPECT_FALSE(grid->m_wndEdit.isVisible());
}

TEST_F(CTableWndTest, TenThousandRowsScrollByTheBarToTheLastRowWhichTakesItsEditor) {
    grid->rows = 10000;
    ShowGrid(300, 150);
    QScrollBar* bar = nullptr;
    for (QScrollBar* child : grid->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (child->orientation() == Qt::Vertical) bar = child;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    // The user drags the thumb to the lower end of the bar.
    QStyleOptionSlider option;
    // QScrollBar fills its style option in a protected method, so the fields that decide the place
    // of the thumb are copied by hand.
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    // Events that carry the held button themselves, whatever earlier input left behind.
    const auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // Qt reports a mouse move with no causing button; the held one is passed separately, and
        // without it the bar would not treat the moves as a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(bar->mapToGlobal(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, thumb.center(), Qt::LeftButton);
    // The drag goes in steps of 10 px and past the end of the bar, so the thumb reaches the end
    // even if it was not gripped at its exact middle.
    for (int y = thumb.center().y(); y < bar->height() + 20; y += 10)
        send(QEvent::MouseMove, QPoint(thumb.center().x(), y), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(thumb.center().x(), bar->height() + 20), Qt::NoButton);
    EXPECT_TRUE(grid->IsRowVisible(10000)) << "first visible row " << grid->m_nVPos + 1;
    // The bar and the grid must agree after the drag, otherwise the next scroll step would jump.
    EXPECT_EQ(bar->value(), grid->m_nVPos);

    Click(10000, 3);
    ASSERT_TRUE(grid->m_wndEdit.isVisible());
    EXPECT_EQ(grid->m_nCurRow, 10000);
    EXPECT_EQ(grid->m_wndEdit.GetWindowText(), grid->GetItemText(10000, 3));
    // Six whole rows fit, so row 9999 is in view together with 10000, and moving the editor up
    // must not scroll.
    const int last = grid->m_nVPos;
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_Up);
    EXPECT_EQ(grid->m_nCurRow, 9999);
    EXPECT_EQ(grid->m_nVPos, last);
}

TEST_F(CTableWndTest, TabOnTheLastCellGoesToRowOne) {
    ShowGrid(300, 150);
    Click(3, 4);
    // Past the last cell Tab wraps to (1, 2), not (1, 1), as the label column takes no editor.
    // Shift+Tab makes the same jump backwards.
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_Tab);
    EXPECT_EQ(std::make_pair(grid->m_nEditRow, grid->m_nEditCol), std::make_pair(1, 2));
    EXPECT_EQ(OwnerRecords(msg::EditorPlaced).back(), (WindowMessageSpy::Record{msg::EditorPlaced, 1, 2}));
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(std::make_pair(grid->m_nEditRow, grid->m_nEditCol), std::make_pair(3, 4));
}

TEST_F(CTableWndTest, UpOnTheFirstVisibleRowScrollsAndTheEditorFollows) {
    grid->rows = 20;
    ShowGrid(300, 150);
    Scroll(ui::WM_VSCROLL, ui::SB_THUMBPOSITION, 5);
    Click(6, 2);
    grid->m_wndEdit.SetWindowText("typed");
    // At position 5 row 6 is the first visible one, so going up has to scroll to position 4. Row 5
    // then lies directly under the header, and the editor's top is 20 + 2 = 22.
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_Up);
    EXPECT_EQ(grid->m_nVPos, 4);
    EXPECT_EQ(std::make_pair(grid->m_nEditRow, grid->m_nEditCol), std::make_pair(5, 2));
    EXPECT_TRUE(grid->m_wndEdit.isVisible());
    EXPECT_EQ(grid->m_wndEdit.geometry().top(), 22);
    EXPECT_EQ(grid->stored, (std::vector<std::tuple<int, int, std::string>>{{6, 2, "typed"}}));
    // Row 6 is now the second visible row, so going down moves the editor but not the view.
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_Down);
    EXPECT_EQ(grid->m_nEditRow, 6);
    EXPECT_EQ(grid->m_nVPos, 4);
}

TEST_F(CTableWndTest, CtrlAndShiftClicksExtendTheSelectionOnlyWithMultiSelection) {
    struct Case {
        int multi;
        Qt::KeyboardModifiers keys;
        int row;
        std::vector<int> selection;
    };
    // Each case starts from a plain click that selects row 1. Without multi-selection, Ctrl and
    // Shift leave the selection as it is. With it, Ctrl toggles one row, so row 1 goes away again,
    // and Shift fills the range from row 1 to the clicked row.
    const Case cases[] = {
        {0, Qt::ControlModifier, 3, {1}}, {0, Qt::ShiftModifier, 3, {1}}, {0, Qt::NoModifier, 3, {3}},
        {1, Qt::ControlModifier, 3, {1, 3}}, {1, Qt::ControlModifier, 1, {}}, {1, Qt::ShiftModifier, 4, {1, 2, 3, 4}},
    };
    grid->rows = 5;
    ShowGrid(300, 150);
    for (const Case& c : cases) {
        grid->m_bMultiSel = c.multi;
        Click(1, 1);
        if (c.keys == Qt::ControlModifier && c.row == 1) {
            EXPECT_EQ(grid->m_arSelRows, std::vector<int>{1});
        }
        Click(c.row, 1, c.keys);
        EXPECT_EQ(grid->m_arSelRows, c.selection) << c.multi << " row " << c.row;
    }
    // Outside the label column the selection stays unless any column may select.
    Click(1, 1);
    Click(2, 3);
    EXPECT_EQ(grid->m_arSelRows, std::vector<int>{1});
    grid->m_bSelectInLabelOnly = 0;
    Click(2, 3);
    EXPECT_EQ(grid->m_arSelRows, std::vector<int>{2});
}

TEST_F(CTableWndTest, SelectedRowsAreKeptBeyondSixteenBits) {
    grid->rows = 70000;
    CreateGrid(300, 150);
    grid->SelectSingleRow(69999);
    EXPECT_TRUE(grid->IsRowSelected(69999));
    // 69999 - 65536 = 4463 is the row that would seem selected if row numbers were cut to 16 bits.
    EXPECT_FALSE(grid->IsRowSelected(4463));
    grid->rows = 10;
    // After shrinking to 10 rows the selected row no longer exists, so Refresh has to drop it from
    // the selection.
    grid->Refresh();
    EXPECT_FALSE(grid->IsRowSelected(69999));
    EXPECT_TRUE(grid->m_arSelRows.empty());
}

TEST_F(CTableWndTest, PushButtonCellFiresOnReleaseEvenOffTheCell) {
    grid->buttonIds[{2, 3}] = -7;
    ShowGrid(300, 150);
    // The press only marks the button as down; the message must wait for the release.
    QTest::mousePress(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(2, 3));
    EXPECT_TRUE(grid->m_bButtonDown);
    EXPECT_FALSE(grid->m_wndEdit.isVisible());
    EXPECT_TRUE(OwnerRecords(msg::CellButton).empty());
    // The release comes over another cell, yet the message names the pressed one: column 3 in the
    // low word, row 2 in the high word. The id is negative and must arrive in lParam with its
    // sign.
    QTest::mouseRelease(grid, Qt::LeftButton, Qt::NoModifier, CellCentre(1, 1));
    EXPECT_FALSE(grid->m_bButtonDown);
    EXPECT_EQ(OwnerRecords(msg::CellButton),
              (std::vector<WindowMessageSpy::Record>{{msg::CellButton, ui::makeWParam(3, 2), -7}}));
    EXPECT_EQ(grid->buttonsClicked, std::vector<int>{-7});
}

TEST_F(CTableWndTest, CellButtonZoneAndCellButtonWindowSendTheEditCell) {
    grid->m_bCellButtons = 1;
    grid->buttonIds[{2, 3}] = 9;
    ShowGrid(300, 150);
    const Rect r = CellRect(2, 3);
    // Five px from the right edge lies in the button zone, so the click counts for the button as
    // well as for placing the editor.
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(r.right - 5, r.top + 10));
    EXPECT_EQ(OwnerRecords(msg::CellButton),
              (std::vector<WindowMessageSpy::Record>{{msg::CellButton, ui::makeWParam(3, 2), 9}}));
    EXPECT_EQ(grid->buttonsClicked, std::vector<int>{9});
    // The editor carries the cell's own button, which goes to the grid the same way.
    ASSERT_NE(grid->m_wndEdit.m_pButton, nullptr);
    // The second way to the same command: the button window carried by the editor adds a second
    // message to the owner.
    QTest::mouseClick(grid->m_wndEdit.m_pButton, Qt::LeftButton);
    EXPECT_EQ(OwnerRecords(msg::CellButton).size(), 2u);
}

TEST_F(CTableWndTest, TypingAndDoubleClicksReachTheOwner) {
    ShowGrid(300, 150);
    Click(2, 2);
    QTest::keyClick(&grid->m_wndEdit, Qt::Key_X);
    EXPECT_EQ(OwnerRecords(msg::Typing).size(), 1u);
    kittest::SendDoubleClick(grid, CellCentre(2, 3));
    EXPECT_EQ(OwnerRecords(msg::CellDoubleClick).back(), (WindowMessageSpy::Record{msg::CellDoubleClick, 2, 3}));
}

TEST_F(CTableWndTest, CheckCellClickTogglesAndMarksTheChange) {
    grid->checks = {{2, 2}};
    ShowGrid(300, 150);
    Click(2, 2);
    EXPECT_TRUE(grid->m_bChanged);
    EXPECT_EQ(grid->m_wndEdit.GetWindowText(), "");
    // A check cell still gets the editor, but empty and 1 px wide, so it does not cover the
    // picture.
    EXPECT_EQ(grid->m_wndEdit.width(), 1);
    EXPECT_EQ(grid->toggled, std::vector<Cell>{Cell(2, 2)});
    kittest::SendDoubleClick(grid, CellCentre(2, 2));  // one press, then the double click
    // The press before the double click toggles once more, making two in total; the double click
    // itself must not toggle but only reach the owner.
    EXPECT_EQ(grid->toggled.size(), 2u);
    EXPECT_EQ(OwnerRecords(msg::CellDoubleClick).size(), 1u);
}

TEST_F(CTableWndTest, ComboCellGetsItsComboAndCommitsTheChoice) {
    // The combo's parent is the grid, which therefore also deletes it. Its first item equals the
    // default text of cell (1, 4), so the click has to find index 0 by comparing the texts.
    grid->combo = new tablekit::CTabCombo(grid);
    grid->combo->addItems({QStringLiteral("1D"), QStringLiteral("砂土"), QStringLiteral("黏土")});
    grid->combo->hide();
    ShowGrid(300, 150);
    Click(1, 4);
    ASSERT_TRUE(grid->combo->isVisible());
    EXPECT_EQ(grid->combo->currentIndex(), 0);
    EXPECT_EQ(OwnerRecords(msg::EditorPlaced).back(), (WindowMessageSpy::Record{msg::EditorPlaced, 1, 4}));
    grid->combo->setCurrentIndex(2);
    // The commit stores the text of the chosen item, not its index, and hides the combo.
    ui::sendWindowMessage(grid, msg::ComboCommit);
    EXPECT_FALSE(grid->combo->isVisible());
    EXPECT_EQ(grid->stored, (std::vector<std::tuple<int, int, std::string>>{{1, 4, "黏土"}}));
}

TEST_F(CTableWndTest, EscapeIsSwallowedOnlyWhenTheGridEatsIt) {
    struct Case {
        int eat;
        bool inEditor;
        bool dialogStays;
        bool typing;
    };
    // Escape closes the dialog in the last case only: the grid does not eat it, and no editor is
    // open to take it. In the editor it never closes the dialog, but without eating it is reported
    // to the owner as typing.
    const Case cases[] = {
        {1, true, true, false}, {1, false, true, false}, {0, true, true, true}, {0, false, false, false}};
    for (const Case& c : cases) {
        // A case may close the dialog, so each one gets a fresh dialog, spy and grid.
        TearDown();
        SetUp();
        ShowGrid(300, 150);
        grid->SetEatEscape(c.eat);
        if (c.inEditor) {
            Click(2, 2);
            ASSERT_TRUE(grid->m_wndEdit.hasFocus());
            QTest::keyClick(&grid->m_wndEdit, Qt::Key_Escape);
        } else {
            grid->setFocus();
            ASSERT_TRUE(grid->hasFocus());
            QTest::keyClick(grid, Qt::Key_Escape);
        }
        EXPECT_EQ(owner->isVisible(), c.dialogStays) << c.eat << c.inEditor;
        EXPECT_EQ(!OwnerRecords(msg::Typing).empty(), c.typing) << c.eat << c.inEditor;
    }
}

// ------------------------------------------------------------ row menu

// The grid with a pop-up menu responder and a pinned cursor.
class CTableWndRowMenuTest : public CTableWndTest {
protected:
    void SetUp() override {
        // The base part comes first because it makes the grid that is set up here. The menu and
        // its pictures come from the registered resources, and the pinned cursor fixes where the
        // menu opens.
        CTableWndTest::SetUp();
        drawing::RegisterDrawingResources();
        ui::pinCursorPos(kMenuAt);
        grid->rows = 5;
        grid->m_bRowMenu = 1;
    }
    void TearDown() override {
        // Undone before the base class takes the dialog and grid away, in the reverse order of
        // SetUp.
        ui::pinCursorPos(std::nullopt);
        drawing::UnregisterDrawingResources();
        CTableWndTest::TearDown();
    }
    void RightClick(QPoint at) { QTest::mouseClick(grid, Qt::RightButton, Qt::NoModifier, at); }
    void RightClick(int row, int col) { RightClick(CellCentre(row, col)); }
    // The last menu's items as "text" for commands ("-" for a separator),
    // with "(grey)" after the greyed ones.
    std::vector<std::wstring> LastMenu() const {
        std::vector<std::wstring> items;
        const std::vector<ui::ShownMenu> shown = menus->shown();
        if (shown.empty()) return items;
        for (const ui::ShownMenuItem& item : shown.back().items) {
            items.push_back(item.separator ? L"-" : item.text + (item.enabled ? L"" : L"(grey)"));
        }
        return items;
    }

    static constexpr Point kMenuAt{321, 234};
    std::shared_ptr<ui::PopupMenuResponder> menus = std::make_shared<ui::PopupMenuResponder>();
    // Declared after `menus`, which it is built from, so it is also destroyed first.
    ui::ScopedPopupMenuResponder scopedMenus{menus};
};

TEST_F(CTableWndRowMenuTest, TextsNumberTheRowsAndPasteWaitsForACopy) {
    ShowGrid(300, 200);
    RightClick(2, 2);
    EXPECT_EQ(grid->m_nCurRow, 2);
    EXPECT_TRUE(grid->m_wndEdit.isVisible());
    ASSERT_EQ(menus->shown().size(), 1u);
    EXPECT_EQ(menus->shown()[0].position, kMenuAt);
    // The current cell is editable: the spreadsheet paste is offered before any copy.
    EXPECT_EQ(LastMenu(), (std::vector<std::wstring>{L"新增第6行", L"删除第2行", L"插入一行到第2行前", L"-",
                                                     L"拷贝第2行到剪贴板", L"剪贴板粘贴到第2行前(grey)", L"-",
                                                     L"剪贴板粘贴到第2行前(从Excel拷贝)"}));
    std::vector<int> ids;
    const std::vector<ui::ShownMenu> shown = menus->shown();
    for (const ui::ShownMenuItem& item : shown[0].items) {
        ids.push_back(item.commandId);
        EXPECT_EQ(item.hasIcon, !item.separator) << item.commandId << ": the toolbar's picture";
    }
    // Separators carry the command id 0. The order is that of the menu, not of the numbers, so
    // paste (32791) follows copy (32792).
    EXPECT_EQ(ids, (std::vector<int>{32789, 32793, 32790, 0, 32792, 32791, 0, 32804}));

    // In the label column the current cell is not editable.
    RightClick(2, 1);
    EXPECT_EQ(LastMenu()[5], L"剪贴板粘贴到第2行前(grey)");
    EXPECT_EQ(LastMenu()[7], L"剪贴板粘贴到第2行前(从Excel拷贝)(grey)");

    // A copy that its hook does not confirm leaves the paste grey; a confirmed one enables it.
    menus->queuePick(tablekit::ID_ROW_COPY);
    RightClick(2, 1);
    EXPECT_EQ(grid->m_bMenuPaste, 0);
    grid->hookAnswers[tablekit::ID_ROW_COPY] = 1;
    menus->queuePick(tablekit::ID_ROW_COPY);
    RightClick(2, 1);
    EXPECT_EQ(grid->m_bMenuPaste, 1);
    EXPECT_EQ(grid->refreshes, 0);  // a copy never refreshes
    // The confirmed copy enables both paste items for later menus, even in the label column, where
    // the spreadsheet paste was grey before.
    RightClick(4, 1);
    EXPECT_EQ(LastMenu()[1], L"删除第4行");
    EXPECT_EQ(LastMenu()[5], L"剪贴板粘贴到第4行前");
    EXPECT_EQ(LastMenu()[7], L"剪贴板粘贴到第4行前(从Excel拷贝)");
}

TEST_F(CTableWndRowMenuTest, EachCommandCallsItsHookAndOnlyAnAnswerOfOneRefreshes) {
    struct Case {
        int id;
        const char* call;
    };
    const Case cases[] = {{tablekit::ID_ROW_ADD, "append 0"},   {tablekit::ID_ROW_DELETE, "delete 3"},
                          {tablekit::ID_ROW_INSERT, "insert 3"}, {tablekit::ID_ROW_PASTE, "paste 3"},
                          {tablekit::ID_ROW_PASTE_EXCEL, "excel 0"}};
    // Without a copy the paste item would be grey, so the flag is set directly.
    grid->m_bMenuPaste = 1;
    ShowGrid(300, 200);
    for (const Case& c : cases) {
        // Only the exact answer 1 means that rows have changed. A 2 or -1 would pass a plain test
        // for non-zero, and these cases rule such a test out.
        for (int answer : {1, 2, 0, -1}) {
            grid->hookCalls.clear();
            grid->refreshes = 0;
            grid->hookAnswers[c.id] = answer;
            menus->queuePick(c.id);
            RightClick(3, 2);
            EXPECT_EQ(grid->hookCalls, (std::vector<std::string>{c.call})) << c.id << " " << answer;
            EXPECT_EQ(grid->refreshes, answer == 1 ? 1 : 0) << c.id << " " << answer;
        }
    }
}

TEST_F(CTableWndRowMenuTest, TableWithoutRowsOffersOnlyTheFirstRow) {
    grid->rows = 0;
    // Column 2 would otherwise be editable, so the spreadsheet paste is grey here for lack of rows
    // and not because of the column.
    grid->m_nCurCol = 2;
    ShowGrid(300, 200);
    RightClick(QPoint(100, 100));
    EXPECT_EQ(LastMenu(), (std::vector<std::wstring>{L"新增第1行", L"删除第1行(grey)", L"插入一行到第1行前(grey)", L"-",
                                                     L"拷贝第1行到剪贴板(grey)", L"剪贴板粘贴到第1行前(grey)", L"-",
                                                     L"剪贴板粘贴到第1行前(从Excel拷贝)(grey)"}));
    // Adding is the one command left without rows; this setting greys it as well, but the item
    // stays in the menu.
    grid->m_bMenuAdd = 0;
    RightClick(QPoint(100, 100));
    EXPECT_EQ(LastMenu()[0], L"新增第1行(grey)");
}

TEST_F(CTableWndRowMenuTest, HeaderClicksShowNothingAndSettingsShapeTheMenu) {
    grid->m_strRowNoun = "层";
    // Without the spreadsheet item the separator before it must go too, which leaves six entries.
    grid->m_bExcelPasteItem = 0;
    ShowGrid(300, 200);
    RightClick(QPoint(100, 10));
    EXPECT_TRUE(menus->shown().empty());
    RightClick(2, 2);
    EXPECT_EQ(LastMenu(), (std::vector<std::wstring>{L"新增第6层", L"删除第2层", L"插入一层到第2层前", L"-",
                                                     L"拷贝第2层到剪贴板", L"剪贴板粘贴到第2层前(grey)"}));
    // Without the row menu the right button still selects and places the editor.
    grid->m_bRowMenu = 0;
    RightClick(4, 1);
    // The count is still that of the click before: no second menu was shown.
    EXPECT_EQ(menus->shown().size(), 1u);
    EXPECT_EQ(grid->m_nCurRow, 4);
    EXPECT_TRUE(grid->IsRowSelected(4));
}

TEST_F(CTableWndRowMenuTest, WithoutMenuResourceTheRightButtonSelectsAndShowsNoMenu) {
    // Takes away what SetUp registered, so the right click finds no menu to show. Selecting the
    // row and placing the editor must not depend on it.
    drawing::UnregisterDrawingResources();
    ShowGrid(300, 200);
    RightClick(4, 1);
    EXPECT_EQ(grid->m_nCurRow, 4);
    EXPECT_TRUE(grid->IsRowSelected(4));
    RightClick(3, 2);
    EXPECT_TRUE(grid->m_wndEdit.isVisible()) << "the editor is placed all the same";
    EXPECT_TRUE(menus->shown().empty());
    // Registered again (a second registration changes nothing), the menu is back.
    drawing::RegisterDrawingResources();
    drawing::RegisterDrawingResources();
    RightClick(4, 1);
    EXPECT_EQ(menus->shown().size(), 1u);
}

TEST_F(CTableWndRowMenuTest, BuildRowMenuHasTheSixRowCommands) {
    // Works on a grid that was never created. The texts are still bare, without row numbers or the
    // spreadsheet item; those appear only in the menu that is shown.
    const std::unique_ptr<ui::PopupMenu> menu = grid->BuildRowMenu();
    std::vector<std::pair<int, std::wstring>> items;
    for (const ui::MenuItem& item : menu->items()) items.emplace_back(item.commandId, item.separator ? L"-" : item.text);
    EXPECT_EQ(items, (std::vector<std::pair<int, std::wstring>>{
                         {32789, L"新增"}, {32793, L"删除"}, {32790, L"插入"}, {0, L"-"}, {32792, L"拷贝"}, {32791, L"粘贴"}}));
    // Without a parent the dialog does not free this grid.
    delete grid;
}

// ------------------------------------------------------------ row counting

TEST_F(CTableWndTest, InsertAndDeleteRowCountRowsAndKeepTheCurrentRowInTheTable) {
    grid->rows = 5;
    ShowGrid(300, 200);
    struct Step {
        bool insert;
        int row;
        int rows;     // afterwards
        int current;  // afterwards; -1: no 0x1611 was sent
    };
    // The steps build on each other, starting from 5 rows. Inserting takes rows 1 to count + 1:
    // with 6 rows, 7 appends and 8 is refused. Deleting takes 1 to count. A refused call changes
    // nothing and sends nothing. The last step deletes row 2 while row 6 is current, and the
    // current row is pulled back to 5.
    const Step steps[] = {{true, 3, 6, 3},  {true, 8, 6, -1}, {true, 0, 6, -1}, {true, 7, 7, 7},
                          {false, 7, 6, 6}, {false, 7, 6, -1}, {false, 0, 6, -1}, {false, 2, 5, 5}};
    for (const Step& s : steps) {
        // Cleared for each step, so the one message expected belongs to this step alone.
        ownerSpy->clear();
        if (s.insert) {
            grid->InsertRow(s.row);
        } else {
            grid->DeleteRow(s.row);
        }
        EXPECT_EQ(grid->m_nRows, s.rows) << s.insert << s.row;
        const auto told = OwnerRecords(msg::CurrentRowSet);
        if (s.current < 0) {
            EXPECT_TRUE(told.empty()) << s.insert << s.row;
            continue;
        }
        EXPECT_EQ(grid->m_nCurRow, s.current) << s.insert << s.row;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].wParam, uintptr_t(s.current));
        EXPECT_EQ(told[0].lParam, ui::lParamFromObject(grid));
    }
    while (grid->m_nRows > 0) grid->DeleteRow(1);
    // With the last row gone the current row is 0, the same as after a Refresh without rows.
    EXPECT_EQ(grid->m_nCurRow, 0);
}

// ------------------------------------------------------------ text export

TEST_F(CTableWndTest, SplitTextLinesKeepsTheLastCharacterInTheLastLine) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string longLine(5000, 'x');
    // A line break at the very end is not a separator but stays in the last line: "a\n" is one
    // line of two characters. Breaks before that separate and are dropped, so two in a row give an
    // empty line. Empty text gives no line at all.
    const Case cases[] = {{"", {}},
                          {"a", {"a"}},
                          {"a\nb", {"a", "b"}},
                          {"a\n", {"a\n"}},
                          {"\n", {"\n"}},
                          {"名称\n\n单位\n", {"名称", "", "单位\n"}},
                          {longLine + "\n" + longLine, {longLine, longLine}}};
    for (const Case& c : cases) {
        // The old entry shows that the output is replaced and not added to.
        std::vector<std::string> lines{"stale"};
        EXPECT_EQ(CTableWnd::SplitTextLines(c.text, &lines), int(c.lines.size())) << c.text.substr(0, 20);
        EXPECT_EQ(lines, c.lines) << c.text.substr(0, 20);
    }
}

TEST_F(CTableWndTest, ColumnsGetProportionalSharesOfTheCharacterRange) {
    struct Case {
        std::vector<int> widths;
        int x0, x1, col;
        int share, start;
    };
    // The range includes both ends: 0 to 39 is 40 characters, so widths 100 and 300 get 10 and 30.
    // Shares are rounded down: 10 characters over widths 1 and 2 give 3 and 6, leaving one unused.
    // A column past the last gets 0 and starts behind the range, and widths of 0 give 0 instead of
    // a division by zero.
    const Case cases[] = {{{100, 300}, 0, 39, 1, 10, 0}, {{100, 300}, 0, 39, 2, 30, 10},
                          {{100, 300}, 5, 44, 2, 30, 15}, {{1, 2}, 0, 9, 1, 3, 0},
                          {{1, 2}, 0, 9, 2, 6, 3},        {{100, 300}, 0, 39, 3, 0, 40},
                          {{0, 0}, 0, 39, 1, 0, 0}};
    for (const Case& c : cases) {
        // The widths are put in directly, without creating the grid, which is why it is deleted by
        // hand at the end.
        grid->m_arColWidths = c.widths;
        int start = -99;
        EXPECT_EQ(grid->ScaleColumn(c.x0, c.x1, c.col, &start), c.share) << c.x0 << " " << c.col;
        EXPECT_EQ(start, c.start) << c.x0 << " " << c.col;
    }
    std::string text = "名";
    CTableWnd::PadText(text, 5);
    EXPECT_EQ(text, "名   ");  // two bytes and three blanks
    // A text already longer than the width is left whole, not cut.
    CTableWnd::PadText(text, 2);
    EXPECT_EQ(text, "名   ");
    delete grid;
}

TEST_F(CTableWndTest, TableTextPadsEveryColumnAndStacksMultiLineHeaders) {
    grid->widths = {100, 300};
    grid->rows = 2;
    grid->texts = {{{0, 1}, "名称\n单位"}, {{0, 2}, "值"}, {{1, 1}, "长度"}, {{1, 2}, "12.5"}, {{2, 1}, "a\nb"}};
    CreateGrid(300, 200);
    // The header needs two lines because its first cell has two; row 1 has only single-line texts.
    EXPECT_EQ(grid->GetRowLineCount(0), 2);
    EXPECT_EQ(grid->GetRowLineCount(1), 1);
    // Texts padded with blanks to a width in bytes (a Chinese character is two).
    const auto field = [](const std::string& text, size_t width) { return text + std::string(width - text.size(), ' '); };
    // The range 2 to 41 gives two leading blanks and 40 characters, shared 10 to 30 by the widths
    // 100 and 300. A header cell with fewer lines than the tallest is filled with blanks. `field`
    // needs a width no smaller than the text, or the unsigned difference wraps.
    const std::string header = "  " + field("名称", 10) + field("值", 30) + "\n" + "  " + field("单位", 10) +
                               field(" ", 30) + "\n";
    // A line break inside a body cell is not stacked as in the header; it is written as it stands
    // and counted as one character of the field.
    const std::string body = "  " + field("长度", 10) + field("12.5", 30) + "\n" + "  " + field("a\nb", 10) +
                             field("2B", 30) + "\n";
    const std::string expected = header + body;
    grid->m_strText = "old";
    EXPECT_EQ(grid->WriteTableText(nullptr, 2, 41, 1), 1);
    EXPECT_EQ(grid->m_strText, expected);
    EXPECT_EQ(grid->WriteTableText(nullptr, 2, 41, 0), 1);
    EXPECT_EQ(grid->m_strText, body);
    // WriteHeaderText adds to the text already there, while WriteTableText starts afresh, as the
    // lost "old" shows.
    grid->m_strText = "kept ";
    EXPECT_EQ(grid->WriteHeaderText(nullptr, 2, 41), 1);
    EXPECT_EQ(grid->m_strText, "kept " + header);

    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(grid->WriteTableText(file, 2, 41, 1), 1);
    // With a file the text goes there and m_strText is left empty.
    EXPECT_TRUE(grid->m_strText.empty());
    std::rewind(file);
    // Ten bytes longer than expected, so surplus output would be read as well and fail the
    // comparison.
    std::string written(expected.size() + 10, '\0');
    written.resize(std::fread(written.data(), 1, written.size(), file));
    std::fclose(file);
    EXPECT_EQ(written, expected);
}

TEST_F(CTableWndTest, TableTextReportsAFileThatTakesNothing) {
    CreateGrid(300, 200);
    // This Linux device opens normally but fails each write for lack of space. stdio buffers short
    // output, so the failure may show only on flushing, and the 0 expected below must cover that
    // too.
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(grid->WriteTableText(full, 0, 39, 1), 0);
    EXPECT_EQ(grid->WriteHeaderText(full, 0, 39), 0);
    std::fclose(full);

    // Shares of 20 characters over widths 40, 60, 60, 60: 3, 5, 5, 5.
    TestFolder folder;
    const std::filesystem::path file = folder / std::filesystem::path(u8"表格.txt");
    writeTestFile(file, "old");
    // SaveTableText takes its path in GBK, while the file checked afterwards is named through
    // std::filesystem, so the conversion of the Chinese name is tested as well.
    const std::string gbkFolder = platform::utf8ToGbk(folder.path().string());
    // A missing folder makes saving fail, and the folder must not be created on the way.
    EXPECT_EQ(grid->SaveTableText(gbkFolder + "/missing/x.txt", 0, 19, 1), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    EXPECT_EQ(grid->SaveTableText(gbkFolder + "/表格.txt", 0, 19, 0), 1);
    // Each row takes 3 + 5 + 5 + 5 = 18 characters plus the line break; the 2 characters lost in
    // rounding are not filled. The earlier content "old" is gone, and the last argument 0 leaves
    // out the header.
    EXPECT_EQ(readTestFile(file), "1A 1B   1C   1D   \n2A 2B   2C   2D   \n3A 3B   3C   3D   \n");
}

TEST_F(CTableWndTest, RowMenuHintIsTheToolTip) {
    // Both settings are made before creation, since the tool tip is expected right after it, with
    // the row noun in its text.
    grid->m_bRowMenu = 1;
    grid->m_strRowNoun = "层";
    CreateGrid(300, 150);
    EXPECT_EQ(grid->toolTip(), QStringLiteral("在表格中点鼠标右键->“增删(层)操作菜单”"));
}

}  // namespace
