/*
 * Draws a table of cells and edits them in place. Texts, images and editing rights come from
 * virtual functions such as GetItemText and CanEditCell; GetCellRect turns a row and column into
 * pixels for painting, hit testing and editors, using the scroll state in m_rcOrigin and
 * m_nXOffset. A click or a move message opens the text editor or the cell's combo, whose messages
 * return through OnWindowMessage and store the text with SetItemText. m_nEditRow and m_nEditCol
 * name the cell being edited and change only after the previous editor is saved. Rows and columns
 * count from 1; row 0 is the header.
 */
#include "tablekit/grid/CTableWnd.h"

#include "tablekit/grid/BitmapFiles.h"
#include "tablekit/grid/CPopupTip.h"
#include "tablekit/grid/CTabCombo.h"
#include "tablekit/grid/CTabEditButton.h"
#include "tablekit/grid/DrawScriptText.h"
#include "tablekit/grid/KitBitmaps.h"
#include "tablekit/grid/KitFonts.h"
#include "tablekit/grid/TableKitMessages.h"

#include "platform/draw/QtText.h"
#include "platform/draw/SystemColors.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/ControlId.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowMessage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tablekit {

using namespace platform::draw;
namespace ui = platform::ui;

namespace {

// The class name every tip of a grid is given.
constexpr const char* kGridPopupClass = "TableKitPopupTip";

// A Rect holds its edges and a QRect its size; QRect::right() is left + width - 1, so the
// conversion goes through width and height instead of copying the edges.
QRect GridQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// A colour channel moved by `delta`, kept inside 0..255 (a light button face
// must not wrap to black).
int GridShiftChannel(int channel, int delta) { return std::clamp(channel + delta, 0, 255); }

ColorRef GridShiftColor(ColorRef c, int delta) {
    return rgb(GridShiftChannel(redOf(c), delta), GridShiftChannel(greenOf(c), delta),
               GridShiftChannel(blueOf(c), delta));
}

}  // namespace

CTableWnd::CTableWnd() : m_strPopupClass(kGridPopupClass), m_strRowNoun("行") {
    setObjectName(QStringLiteral("tablewnd"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    m_pVBar = new QScrollBar(Qt::Vertical, this);
    m_pHBar = new QScrollBar(Qt::Horizontal, this);
    for (QScrollBar* bar : {m_pVBar, m_pHBar}) {
        bar->setRange(0, 0);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        // The signal for user actions is used, not the one for value changes, so that a position
        // set by SetBarPos does not come back as a scroll request.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { OnBarAction(bar, action); });
    }
    m_wndEdit.hide();
}

CTableWnd::~CTableWnd() {
    // The tip holds a pointer to this grid in m_hGrid, so it is closed while the grid still
    // exists.
    ClosePopups(0);
    m_arSelRows.clear();
}

// ---------------------------------------------------------------- creation

int CTableWnd::Create(const Rect& rect, QWidget* owner, int id) {
    if (owner == nullptr) return 0;
    m_pOwner = owner;
    // UpdateContent runs before the width is measured, so that column widths it sets count in
    // GetTotalWidth.
    UpdateContent();
    m_rcWnd = rect;
    const int total = GetTotalWidth();
    // The window shrinks to a narrow table but does not grow for a wide one: in a rectangle 500
    // wide, columns of 300 in total give a window of 300, while columns of 800 leave it at 500 and
    // get a scroll bar.
    if (total < rect.width()) m_rcWnd.right = rect.left + total;
    // These two sizes leave the scroll bars out; the Show and Hide functions add a bar's thickness
    // to them.
    m_nWndWidth = m_rcWnd.width();
    m_nWndHeight = m_rcWnd.height();
    setParent(owner);
    hide();
    ui::setControlId(this, id);
    setGeometry(GridQRect(m_rcWnd));
    OnCreate();
    SetupScrollBars();
    return 1;
}

void CTableWnd::OnCreate() {
    // m_wndEdit is a member and also becomes a child widget. Members are destroyed before the
    // QWidget base, so the editor has left the child list by the time the grid deletes its
    // children.
    m_wndEdit.setParent(this);
    m_wndEdit.setGeometry(0, 0, 40, 40);
    m_wndEdit.hide();
    WatchForEscape(&m_wndEdit);
    // The grid filters its own events too, so that eventFilter can stop Esc when the focus is on
    // the grid itself.
    installEventFilter(this);
    CreateCellFont();
    // The row menu's hint is the grid's tool tip.
    if (m_bRowMenu) {
        std::string hint = "在表格中点鼠标右键->“增删(" + m_strRowNoun + ")操作菜单”";
        setToolTip(qStringFromGbk(hint));
    } else {
        setToolTip(QString());
    }
}

int PlaceTableWndOnControl(QWidget* dialog, CTableWnd* grid, int id, int showCommand) {
    if (dialog == nullptr || grid == nullptr) return 0;
    QWidget* placeholder = ui::findControl(dialog, id);
    if (placeholder == nullptr) return 0;
    // The placeholder may sit inside another container, while the grid becomes a direct child of
    // the dialog, so its corner is translated to dialog coordinates.
    const QPoint topLeft = placeholder->mapTo(dialog, QPoint(0, 0));
    const Rect rect{topLeft.x(), topLeft.y(), topLeft.x() + placeholder->width(), topLeft.y() + placeholder->height()};
    if (!grid->Create(rect, dialog, id)) return 0;
    grid->setVisible(showCommand != SW_HIDE);
    return 1;
}

// Sets fields only: no window is closed, moved or told. m_pTip and m_pCellButton are just
// forgotten, so open pop-ups have to be closed beforehand, as DestroyWindow does.
void CTableWnd::ResetState() {
    m_arSelRows.clear();
    m_bMultiSel = 0;
    m_bSelectInLabelOnly = 1;
    m_nSelAnchor = 0;
    m_nWndWidth = 0;
    m_nWndHeight = 0;
    m_bShowTips = 1;
    m_bEatEscape = 0;
    m_bChanged = 0;
    m_pTip = nullptr;
    m_pCellButton = nullptr;
    m_strPopupClass = kGridPopupClass;
    m_bShadeSelRows = 0;
    m_bEditFollowsScroll = 1;
    m_pOwner = nullptr;
    m_bMarkSelRows = 1;
    m_bCellButtons = 0;
    m_bButtonHot = 0;
    m_bGridLines = 1;
    m_bBorder = 1;
    m_nBorderStyle = 1;
    m_nHeaderHeight = 0;
    m_nRowHeight = 20;
    m_nRows = 0;
    m_nMinWidth = 0;
    m_rcOrigin = Rect{};
    m_nUserFlag = 1;
    m_bTipAbove = 0;
    m_arImageFiles.clear();
    m_strEditOrig.clear();
    m_arColWidths.clear();
    m_arHalfCols.clear();
    m_nCurRow = 1;
    m_nCurCol = 1;
    m_lfCell = LogFont{};
    m_hCellFont = Font{};
    m_nFontHeight = -12;
    m_clrEdit = 0xFFFFFF;
    m_clrReadOnly = 0xDCDCDC;
    m_clrFixed = 0xC0C0C0;
    m_clrBorderDark = 0x505050;
    m_clrBorderLight = 0xFFFFFF;
    m_clrBorderFill = 0xC0C0C0;
    m_clrGrid = 0x808080;
    m_nHScrollRest = 0;
    m_bButtonDown = 0;
    m_nButtonRow = 0;
    m_nButtonCol = 0;
    m_strText.clear();
    m_nXOffset = 0;
    m_nXOffsetMin = 0;
    m_bHBar = 0;
    m_bVBar = 0;
    m_nVMin = m_nVMax = m_nVPos = 0;
    m_nHMin = m_nHMax = m_nHPos = 0;
    m_nEditRow = 1;
    m_nEditCol = 1;
    m_bRowMenu = 0;
    m_bMenuAdd = m_bMenuDelete = m_bMenuInsert = m_bMenuCopy = 1;
    m_bMenuPaste = 0;
    m_strRowNoun = "行";
    m_bFirstSize = 1;
    m_bScrollWindow = 0;
    m_bWheelScroll = 1;
    m_bExcelPasteItem = 1;
}

// Takes the grid off its owner but keeps the object, so that Create can be called again. The
// scroll state goes back to zero because SetupScrollBars takes the client area as the unscrolled
// origin.
void CTableWnd::DestroyWindow() {
    ClosePopups(0);
    HideOpenEditor();
    hide();
    setParent(nullptr);
    m_pOwner = nullptr;
    m_bHBar = 0;
    m_bVBar = 0;
    m_nHPos = 0;
    m_nVPos = 0;
    m_nXOffset = 0;
    m_bFirstSize = 1;
    SetBarRange(m_pHBar, 0, 0);
    SetBarRange(m_pVBar, 0, 0);
    SetBarPos(m_pHBar, 0);
    SetBarPos(m_pVBar, 0);
}

void CTableWnd::Refresh() {
    UpdateContent();
    // The order of the two limits matters for an empty table: raising to 1 first and then cutting
    // to m_nRows gives row 0, which means that no row is current.
    m_nCurRow = std::max(m_nCurRow, 1);
    m_nCurRow = std::min(m_nCurRow, m_nRows);
    if (m_pOwner != nullptr) NotifyOwner(msg::CurrentRowSet, uintptr_t(m_nCurRow), ui::lParamFromObject(this));
    UpdateVScrollBar();
    UpdateHScrollBar();
    update();
}

// ---------------------------------------------------------------- defaults of the virtual operations

void CTableWnd::CreateCellFont() {
    m_lfCell = KitLogFont(m_nFontHeight);
    m_hCellFont = Font::create(m_lfCell);
}

void CTableWnd::OnCellEntered(int, int) {}
Point CTableWnd::GetTipOffset(int, int) { return Point{0, 0}; }
int CTableWnd::IsComboCell(int row, int col) { return GetCellCombo(row, col) != nullptr; }
void CTableWnd::DrawOverlay(DrawContext*) {}
int CTableWnd::IsCheckCell(int, int) { return 0; }
int CTableWnd::ToggleCheckCell(int, int) { return 0; }
int CTableWnd::HasCellButton(int, int) { return 0; }
// The sign chooses the kind of button: an id above 0 draws a small ">" box at the right edge when
// m_bCellButtons is set, an id below 0 makes the whole cell a push button, and 0 means neither.
// HasCellButton must also be true for either to be drawn.
int CTableWnd::GetCellButtonId(int, int) { return 0; }
// The third argument is a state as given by GetCellState. Image 0 for state 0 tells DrawCell to
// draw a check cell as text instead of as a picture.
int CTableWnd::GetCellImage(int, int, int) { return 0; }
int CTableWnd::GetCellState(int, int) { return 0; }
std::string CTableWnd::GetTipTitle(int, int) { return std::string(); }
int CTableWnd::GetTipValue(int, int) { return 0; }
std::string CTableWnd::GetTipText(int, int) { return std::string(); }
int CTableWnd::FindComboItem(int, int, std::string) { return 0; }
int CTableWnd::IsCellFlagged(int, int) { return 0; }
int CTableWnd::IsMultiLineCell(int, int) { return 0; }
int CTableWnd::GetUserFlag() { return m_nUserFlag; }
int CTableWnd::GetHScrollStep() { return 7; }
int CTableWnd::GetHScrollPage() { return 5; }
CTabCombo* CTableWnd::GetCellCombo(int, int) { return nullptr; }
int CTableWnd::OnAppendRow() { return 0; }
int CTableWnd::OnDeleteRow(int) { return 0; }
int CTableWnd::OnInsertRow(int) { return 0; }
int CTableWnd::OnCopyRow(int) { return 0; }
int CTableWnd::OnPasteRow(int) { return 0; }
int CTableWnd::OnPasteExcelRows() { return 0; }
int CTableWnd::OnUserHook1() { return 0; }
int CTableWnd::OnUserHook2() { return 0; }
int CTableWnd::OnCellButton(int) { return 0; }
int CTableWnd::OnHeaderClick(int) { return 0; }

int CTableWnd::IsMaskedCell(int, int) { return 0; }

// CommitTextEdit compares the editor's text with this result, so an override has to return the
// text just as the editor would give it back, or an untouched cell is written again.
std::string CTableWnd::GetEditText(int row, int col) { return GetItemText(row, col); }

std::string CTableWnd::GetItemText(int row, int col) {
    char text[32];
    // The default text names the cell: row 3, column 2 gives "3B", and the header of column 2
    // gives "B". The letters hold for columns 1 to 26.
    if (row > 0) {
        std::snprintf(text, sizeof text, "%d%c", row, char(col + 64));
    } else {
        std::snprintf(text, sizeof text, "%c", char(col + 64));
    }
    return text;
}

int CTableWnd::CanEditCell(int row, int col) {
    if (row == 0 || col == 1) return 0;
    // The text "---" marks a cell as not available: it cannot be edited, and DrawCellText centres
    // it. Cells scrolled out of view are refused as well, which also keeps the cell searches on
    // the visible part.
    if (GetItemText(row, col) == "---") return 0;
    if (!IsRowVisible(row) || !IsColumnVisible(col)) return 0;
    return 1;
}

void CTableWnd::GetDataRect(Rect* rect) {
    const Rect client = GetClientRect();
    *rect = Rect{0, client.top + m_nHeaderHeight, client.right, client.bottom};
}

int CTableWnd::GetDropDownHeight(int row, int col) {
    CTabCombo* combo = GetCellCombo(row, col);
    if (combo == nullptr) return 0;
    // The lower limit of 1 keeps the height positive when the list has no first row to measure.
    const int itemHeight = std::max(1, combo->view()->sizeHintForRow(0));
    // One line is counted for the combo itself, and the sum stops at 15 lines: 5 items of 18
    // pixels give 6 * 18 = 108, and 30 items give 15 * 18 = 270.
    return std::min(combo->count() + 1, 15) * itemHeight;
}

std::string CTableWnd::GetComboText(int row, int col, int) {
    CTabCombo* combo = GetCellCombo(row, col);
    if (combo == nullptr) return std::string();
    return platform::cutGbk(gbkFromQString(combo->currentText()), 189);
}

int CTableWnd::GetTotalWidth() {
    int total = 0;
    for (int width : m_arColWidths) total += width;
    return std::max(m_nMinWidth, total);
}

int CTableWnd::GetTotalHeight() { return m_nRowHeight * m_nRows + m_nHeaderHeight; }

// ---------------------------------------------------------------- geometry

void CTableWnd::GetCellRect(int row, int col, Rect* rect) {
    const int n = ColumnCount();
    if (col > n) col = n;
    // A column below 1 (or a grid without columns) has no cell: an empty
    // rectangle rather than an error that would cross the event loop.
    if (col < 1) {
        *rect = Rect{};
        return;
    }
    // Sums the widths up to and including the column, so x is its right edge. With widths 40, 60,
    // 80 and an offset of -10, column 2 gets x = 90 and reaches from 30 to 90, when
    // m_rcOrigin.left is 0.
    int x = m_nXOffset;
    for (int c = 0; c < col; ++c) x += m_arColWidths[size_t(c)];
    rect->left = m_rcOrigin.left + x - m_arColWidths[size_t(col - 1)];
    rect->right = m_rcOrigin.left + x;
    // The header keeps its place at the top whatever m_rcOrigin.top is, so vertical scrolling does
    // not move it.
    if (row == 0) {
        rect->top = 0;
        rect->bottom = m_nHeaderHeight;
        return;
    }
    // Vertical scrolling is contained in m_rcOrigin.top. With a header of 25 and rows of 20, row 3
    // starts at 65; scrolled by one row the origin is -20 and the same row starts at 45.
    rect->top = m_rcOrigin.top + m_nHeaderHeight + (row - 1) * m_nRowHeight;
    rect->bottom = rect->top + m_nRowHeight;
    if (col == n) rect->right -= 2;
    // Cells of a half-row column sit half a row lower than those beside them; the header cell has
    // already returned above and is not shifted.
    if (IsHalfRowColumn(col)) {
        rect->top += m_nRowHeight / 2;
        rect->bottom += m_nRowHeight / 2;
    }
}

void CTableWnd::HitTest(Point point, int* row, int* col) {
    for (int c = 1; c <= ColumnCount(); ++c) {
        // Row 0 is tried first in each column, so a point in the header finds the header even when
        // scrolled rows have rectangles beneath it. The comparisons are strict: a point on a
        // cell's edge is no hit, and without a hit *row is -1 and *col keeps its old value.
        for (int r = 0; r <= m_nRows; ++r) {
            Rect cell;
            GetCellRect(r, c, &cell);
            if (cell.left < point.x && point.x < cell.right && cell.top < point.y && point.y < cell.bottom) {
                *row = r;
                *col = c;
                return;
            }
        }
    }
    *row = -1;
}

int CTableWnd::IsRowVisible(int row) {
    Rect cell;
    GetCellRect(row, 1, &cell);
    // The top edge decides, so a last row that is cut off by the bottom still counts as visible if
    // at least 3 pixels lie below its top. Row 0 fails the last test for any scroll position from
    // 0 up.
    return cell.top >= m_nHeaderHeight && cell.top <= GetClientRect().bottom - 3 && row >= m_nVPos + 1;
}

int CTableWnd::IsHalfRowColumn(int col) const {
    return std::find(m_arHalfCols.begin(), m_arHalfCols.end(), col) != m_arHalfCols.end();
}

// The shift by half a row leaves no full place for the last cell of such a column, so DrawCell and
// OnLButtonDown skip it.
bool CTableWnd::IsLastHalfRowCell(int row, int col) const { return row == m_nRows && IsHalfRowColumn(col); }

Rect CTableWnd::GetClientRect() const {
    // isHidden is used instead of isVisible because a bar inside a grid that is not shown yet is
    // not visible, although its space has to be taken off.
    const int right = width() - (m_pVBar->isHidden() ? 0 : m_pVBar->width());
    const int bottom = height() - (m_pHBar->isHidden() ? 0 : m_pHBar->height());
    return Rect{0, 0, std::max(0, right), std::max(0, bottom)};
}

// ---------------------------------------------------------------- scroll bars and sizing

void CTableWnd::LayoutBars() {
    const int vw = ui::systemMetric(ui::SM_CXVSCROLL);
    const int hh = ui::systemMetric(ui::SM_CYHSCROLL);
    const bool v = !m_pVBar->isHidden();
    const bool h = !m_pHBar->isHidden();
    // Each bar is shortened by the thickness of the other one, so that they do not overlap in the
    // corner.
    m_pVBar->setGeometry(width() - vw, 0, vw, height() - (h ? hh : 0));
    m_pHBar->setGeometry(0, height() - hh, width() - (v ? vw : 0), hh);
}

void CTableWnd::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutBars();
}

// As a window's own scroll bar: a range without extent hides the bar.
void CTableWnd::SetBarRange(QScrollBar* bar, int min, int max) {
    const QSignalBlocker block(bar);
    bar->setRange(min, std::max(min, max));
    bar->setVisible(max > min);
    // Showing or hiding one bar changes the length of the other, hence the new layout.
    LayoutBars();
}

void CTableWnd::SetBarPos(QScrollBar* bar, int pos) {
    const QSignalBlocker block(bar);
    bar->setSliderPosition(pos);
    bar->setValue(pos);
}

void CTableWnd::ResizeWindow(int width, int height) {
    // Only the first call moves the window to the place given to Create; later calls resize it
    // where it is, so a position set by the owner meanwhile is kept.
    if (m_bFirstSize) {
        m_bFirstSize = 0;
        move(m_rcWnd.left, m_rcWnd.top);
    }
    resize(width, height);
    LayoutBars();
}

void CTableWnd::ShowVScrollBar() {
    // The window grows by the bar's thickness instead of giving up table area: m_nWndWidth and
    // m_nWndHeight are the size without bars, and a bar that is already shown in the other
    // direction is added again.
    const int h = m_nWndHeight + (m_bHBar ? ui::systemMetric(ui::SM_CYHSCROLL) : 0);
    ResizeWindow(m_nWndWidth + ui::systemMetric(ui::SM_CXVSCROLL), h);
}

void CTableWnd::HideVScrollBar() {
    const int h = m_nWndHeight + (m_bHBar ? ui::systemMetric(ui::SM_CYHSCROLL) : 0);
    ResizeWindow(m_nWndWidth, h);
}

void CTableWnd::ShowHScrollBar() {
    const int w = m_nWndWidth + (m_bVBar ? ui::systemMetric(ui::SM_CXVSCROLL) : 0);
    ResizeWindow(w, m_nWndHeight + ui::systemMetric(ui::SM_CYHSCROLL));
}

void CTableWnd::HideHScrollBar() {
    const int w = m_nWndWidth + (m_bVBar ? ui::systemMetric(ui::SM_CXVSCROLL) : 0);
    ResizeWindow(w, m_nWndHeight);
}

// Besides answering, this works out the horizontal scroll range when the table is too wide. A
// table of 500 in a window of 300 with a step of 7 has an overflow of 200: 28 full steps and a
// rest of 4, so m_nHMax becomes 29 and m_nXOffsetMin -200. When the table fits, these fields are
// left as they were.
int CTableWnd::FitsHorizontally() {
    const int w = width();
    int total = GetTotalWidth();
    if (total <= w) return 1;
    // A vertical bar covers part of the width, so its thickness counts as additional table width
    // to scroll over.
    if (!FitsVertically()) total += ui::systemMetric(ui::SM_CXVSCROLL);
    const int step = std::max(1, GetHScrollStep());
    m_nHMin = 0;
    const int overflow = total - w;
    m_nHMax = overflow / step;
    m_nHScrollRest = overflow % step;
    m_nXOffsetMin = w - total;
    if (m_nHScrollRest != 0) ++m_nHMax;
    return 0;
}

int CTableWnd::FitsVertically() {
    int h = height();
    if (m_bHBar) h -= ui::systemMetric(ui::SM_CYHSCROLL);
    // With a height of 225, a header of 25 and rows of 20, 10 rows are visible; 30 rows then give
    // m_nVMax = 20. The field is written on each call, whether or not the table fits.
    const int visible = (h - m_nHeaderHeight) / std::max(1, m_nRowHeight);
    m_nVMax = m_nRows - visible;
    return m_nVMax <= m_nVMin;
}

int CTableWnd::GetVisibleRowCount() {
    // OnVScroll shifts both edges of m_rcOrigin by the same amount, so this height, and with it
    // the page size, does not depend on the scroll position.
    return (m_rcOrigin.bottom - m_rcOrigin.top - m_nHeaderHeight) / std::max(1, m_nRowHeight);
}

void CTableWnd::SetupScrollBars() {
    // The horizontal bar is settled first, because FitsVertically takes its height off as soon as
    // m_bHBar is set.
    if (!m_bHBar && !FitsHorizontally()) {
        ShowHScrollBar();
        SetBarRange(m_pHBar, m_nHMin, m_nHMax);
        SetBarPos(m_pHBar, m_nHPos);
        m_bHBar = 1;
    }
    if (!m_bHBar) SetBarRange(m_pHBar, 0, 0);
    if (!m_bVBar && !FitsVertically()) {
        ShowVScrollBar();
        SetBarRange(m_pVBar, m_nVMin, m_nVMax);
        SetBarPos(m_pVBar, m_nVPos);
        m_bVBar = 1;
    }
    if (!m_bVBar) SetBarRange(m_pVBar, 0, 0);
    // Taken last, when it is settled which bars are shown. This is the origin of a table that is
    // not scrolled, so m_nVPos has to be 0 here.
    m_rcOrigin = GetClientRect();
}

// Shows a bar that has become necessary, hides one that is no longer needed, or adjusts the range
// of one that stays. If the rows shrink so that the maximum falls to 3 while the position is 5,
// the maximum is raised to 5 and the bar stays; an update after scrolling back to 0 hides it.
void CTableWnd::UpdateScrollBar(QScrollBar* bar, bool fits, ScrollAxis axis) {
    if (!axis.shown && !fits) {
        (this->*axis.showBar)();
        SetBarRange(bar, axis.min, axis.max);
        SetBarPos(bar, 0);
        axis.shown = 1;
    } else if (axis.shown && fits && axis.pos == 0) {
        (this->*axis.hideBar)();
        SetBarRange(bar, 0, 0);
        SetBarPos(bar, 0);
        axis.shown = 0;
    } else if (axis.shown) {
        // The bar stays while the table is scrolled: a range that shrank
        // below the position is raised to it.
        axis.max = std::max(axis.max, axis.pos);
        SetBarRange(bar, axis.min, axis.max);
        SetBarPos(bar, axis.pos);
    }
    // The position is read back from the bar, which has limited it to its range.
    axis.pos = bar->value();
}

void CTableWnd::UpdateVScrollBar() {
    // This call has to come first, since it writes the m_nVMax that is handed over in the next
    // statement.
    const bool fits = FitsVertically();
    UpdateScrollBar(m_pVBar, fits,
                    {m_bVBar, m_nVMin, m_nVMax, m_nVPos, &CTableWnd::ShowVScrollBar, &CTableWnd::HideVScrollBar});
}

void CTableWnd::UpdateHScrollBar() {
    // As for the vertical bar, the call refreshes m_nHMax before that is passed on.
    const bool fits = FitsHorizontally();
    UpdateScrollBar(m_pHBar, fits,
                    {m_bHBar, m_nHMin, m_nHMax, m_nHPos, &CTableWnd::ShowHScrollBar, &CTableWnd::HideHScrollBar});
}

void CTableWnd::SetTableSize(int width, int height, int fit) {
    m_bHBar = 0;
    m_bVBar = 0;
    m_nWndWidth = width;
    m_nWndHeight = height;
    m_nHPos = 0;
    m_nVPos = 0;
    SetBarPos(m_pHBar, 0);
    SetBarPos(m_pVBar, 0);
    m_nXOffset = 0;
    // With fit, the thickness of a needed bar is taken out of the table size, because the Show
    // functions add it again: for a height of 200 and a bar of 17 the table gets 183, and 183 + 17
    // is 200.
    if (fit) {
        if (!FitsHorizontally()) m_nWndHeight -= ui::systemMetric(ui::SM_CYHSCROLL);
        if (!FitsVertically()) m_nWndWidth -= ui::systemMetric(ui::SM_CXVSCROLL);
    }
    SetupScrollBars();
}

void CTableWnd::OnBarAction(QScrollBar* bar, int action) {
    uint32_t code = ui::SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = ui::SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = ui::SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = ui::SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = ui::SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = ui::SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = ui::SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = ui::SB_THUMBTRACK; break;
    default: return;
    }
    // The wanted position is read before the bar is put back, which would overwrite it.
    const int thumb = bar->sliderPosition();
    const uint32_t message = bar == m_pVBar ? ui::WM_VSCROLL : ui::WM_HSCROLL;
    // Put the bar back first: the grid alone moves it, as the scroll code asks.
    SetBarPos(bar, bar == m_pVBar ? m_nVPos : m_nHPos);
    // Going through the message lets the bars share OnVScroll and OnHScroll with the editor's page
    // keys. The thumb position travels in 16 bits, so it must not exceed 65535.
    ui::sendWindowMessage(this, message, ui::makeWParam(uint16_t(code), uint16_t(thumb)), ui::lParamFromObject(bar));
}

namespace {

// The position a scroll code asks for, kept within the bar's range.
int GridScrollTarget(uint32_t code, int thumb, int old, int page, int min, int max) {
    int pos = old;
    switch (code) {
    case ui::SB_LINEUP: pos = old - 1; break;
    case ui::SB_LINEDOWN: pos = old + 1; break;
    case ui::SB_PAGEUP: pos = old - page; break;
    case ui::SB_PAGEDOWN: pos = old + page; break;
    case ui::SB_THUMBPOSITION:
    case ui::SB_THUMBTRACK: pos = thumb; break;
    default: return old;
    }
    // Limits the request to the range: a page of 10 down from 15 with a maximum of 20 asks for 25
    // and gets 20. The inner max keeps clamp valid when the range is empty.
    return std::clamp(pos, min, std::max(min, max));
}

}  // namespace

void CTableWnd::OnVScroll(uint32_t code, int thumb) {
    const int old = m_pVBar->value();
    const int pos =
        GridScrollTarget(code, thumb, old, GetVisibleRowCount(), m_pVBar->minimum(), m_pVBar->maximum());
    if (pos != old) {
        // The whole table moves by full rows: from position 3 to 5 with rows of 20, the origin
        // goes up by 40.
        const int delta = (pos - old) * m_nRowHeight;
        m_rcOrigin.top -= delta;
        m_rcOrigin.bottom -= delta;
        SetBarPos(m_pVBar, pos);
        // The editor is hidden while m_nEditRow still names its cell, so a commit caused by the
        // loss of the focus goes to the right row.
        HideOpenEditor();
        m_nVPos = m_pVBar->value();
        // Moving the edit row by the same number of rows keeps the editor at its place on the
        // screen: in row 7, a scroll from 3 to 5 opens row 9.
        const int row = m_nEditRow + (pos - old);
        // Editing follows into the scrolled row; the header row never becomes current.
        if (m_bEditFollowsScroll && row >= 1 && row <= m_nRows) {
            if (IsComboCell(row, m_nEditCol)) {
                StartComboEdit(row, m_nEditCol);
            } else {
                StartTextEdit(row, m_nEditCol);
            }
        }
        Rect data;
        GetDataRect(&data);
        // Only the area below the header has changed.
        update(GridQRect(data));
    }
    SetBarPos(m_pVBar, m_pVBar->value());
    m_nVPos = m_pVBar->value();
}

void CTableWnd::OnHScroll(uint32_t code, int thumb) {
    const int old = m_pHBar->value();
    const int min = m_pHBar->minimum();
    const int max = m_pHBar->maximum();
    const int pos = GridScrollTarget(code, thumb, old, GetHScrollPage(), min, max);
    if (pos != old) {
        // The two ends snap to the table's edges; between them the offset moves by steps.
        if (pos == max) {
            m_nXOffset = m_nXOffsetMin;
        } else if (pos == min) {
            m_nXOffset = 0;
        } else {
            // The overflow need not be a multiple of the step, so the offset depends on the
            // direction. With 29 positions of 7 and an overflow of 200, going forward to 28 gives
            // -196, and one step back from the end gives -193; the snap at either end removes the
            // difference.
            m_nXOffset += (old - pos) * GetHScrollStep();
        }
        SetBarPos(m_pHBar, pos);
        CTabCombo* combo = IsComboCell(m_nEditRow, m_nEditCol) ? GetCellCombo(m_nEditRow, m_nEditCol) : nullptr;
        if (combo != nullptr && combo->isVisible()) {
            // The text is saved explicitly and the editor then goes away. Unlike a vertical
            // scroll, this does not open it again.
            EndComboEdit(m_nEditRow, m_nEditCol);
            HideEditorWindow(combo);
        } else if (m_wndEdit.isVisible()) {
            EndTextEdit(m_nEditRow, m_nEditCol);
            HideEditorWindow(&m_wndEdit);
        }
    }
    m_nHPos = m_pHBar->value();
    update();
}

void CTableWnd::OnMouseWheel(int delta) {
    const int old = m_pVBar->value();
    // Just the sign of delta counts: each wheel event moves the table by one row, however large
    // the turn. The editor is hidden and not opened in another row as it is by OnVScroll.
    const int pos = std::clamp(delta > 0 ? old - 1 : old + 1, m_pVBar->minimum(), m_pVBar->maximum());
    if (pos != old) {
        const int shift = (pos - old) * m_nRowHeight;
        m_rcOrigin.top -= shift;
        m_rcOrigin.bottom -= shift;
        SetBarPos(m_pVBar, pos);
        HideOpenEditor();
        Rect data;
        GetDataRect(&data);
        update(GridQRect(data));
    }
    m_nVPos = m_pVBar->value();
}

void CTableWnd::wheelEvent(QWheelEvent* event) {
    if (!m_bWheelScroll) {
        QWidget::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    // A purely sideways turn is left to the base class.
    if (delta == 0 && event->angleDelta().x() != 0) {
        QWidget::wheelEvent(event);
        return;
    }
    OnMouseWheel(delta);
    event->accept();
}

// ---------------------------------------------------------------- painting

void CTableWnd::paintEvent(QPaintEvent*) {
    DrawContext dc(this);
    // The window class's white background, then the table.
    dc.fillSolidRect(Rect{0, 0, width(), height()}, rgb(255, 255, 255));
    DrawTable(&dc);
}

void CTableWnd::DrawTable(DrawContext* pDC) {
    // Later steps paint over earlier ones: the cells fill the space between the lines, the overlay
    // goes over the cells, and the border covers whatever reaches the edge.
    if (m_bGridLines) DrawGridLines(pDC);
    DrawCells(pDC);
    DrawOverlay(pDC);
    if (m_bBorder) DrawBorder(pDC);
}

void CTableWnd::DrawCells(DrawContext* pDC) {
    for (int row = 1; row <= m_nRows; ++row) {
        // Starts at row 1, so the header cells are not drawn here. GetItemText is called for
        // scrolled-out cells as well, before DrawCell rejects them, so it should be cheap.
        for (int col = 1; col <= ColumnCount(); ++col) DrawCell(pDC, row, col, GetItemText(row, col));
    }
}

void CTableWnd::DrawGridLines(DrawContext* pDC) {
    const Rect client = GetClientRect();
    const Pen old = pDC->selectPen(Pen::solid(1, m_clrGrid));
    int x = m_nXOffset;
    for (int width : m_arColWidths) {
        x += width;
        pDC->moveTo(Point{x, client.top});
        pDC->lineTo(Point{x, client.bottom});
    }
    // Without half-row columns one line can cross the whole width; otherwise each column needs its
    // own short lines, because neighbours differ in height.
    if (m_arHalfCols.empty()) {
        for (int y = m_nHeaderHeight; y <= client.bottom; y += std::max(1, m_nRowHeight)) {
            pDC->moveTo(Point{0, y});
            pDC->lineTo(Point{client.right, y});
        }
    } else {
        int left = m_nXOffset;
        for (int col = 1; col <= ColumnCount(); ++col) {
            const int right = left + m_arColWidths[size_t(col - 1)];
            const auto across = [&](int y) {
                pDC->moveTo(Point{left, y});
                pDC->lineTo(Point{right, y});
            };
            across(m_nHeaderHeight);
            across(client.bottom - 3);
            // With a header of 25 and rows of 20, ordinary columns get lines at 25, 45 and 65, and
            // half-row columns at 15, 35 and 55, which matches the shift in GetCellRect.
            const int start = IsHalfRowColumn(col) ? m_nHeaderHeight - m_nRowHeight / 2 : m_nHeaderHeight;
            for (int y = start; y <= client.bottom; y += std::max(1, m_nRowHeight)) across(y);
            left = right;
        }
    }
    pDC->selectPen(old);
}

void CTableWnd::DrawBorder(DrawContext* pDC) {
    switch (m_nBorderStyle) {
    case 1: DrawRoundBorder(pDC); break;
    case 2: DrawSunkenBorder(pDC); break;
    case 3: DrawShadowBorder(pDC); break;
    default: break;
    }
}

// Dark along the top and down the left, light along the bottom and up the right.
void CTableWnd::DrawOuterFrame(DrawContext* pDC, const Rect& c) {
    const Pen old = pDC->selectPen(Pen::solid(1, m_clrBorderDark));
    pDC->moveTo(Point{c.right, c.top});
    pDC->lineTo(Point{c.left, c.top});
    pDC->lineTo(Point{c.left, c.bottom});
    pDC->selectPen(Pen::solid(1, m_clrBorderLight));
    pDC->lineTo(Point{c.right, c.bottom});
    pDC->lineTo(Point{c.right, c.top});
    pDC->selectPen(old);
}

void CTableWnd::DrawRoundBorder(DrawContext* pDC) {
    Rect c = GetClientRect();
    c.right -= 1;
    c.bottom -= 1;
    // Combining the two shapes with XOR leaves the part that only one of them covers: a thin frame
    // along the top, right and bottom. The inner shape begins 10 pixels left of the window, so its
    // left corners lie outside and just the right ones look round.
    const Region outer = Region::fromRect(Rect{c.left, c.top - 10, c.right + 10, c.bottom + 10});
    const Region inner = Region::fromRoundRect(Rect{c.left - 10, c.top + 3, c.right - 3, c.bottom - 2}, 15, 15);
    pDC->fillRegion(Region::combine(outer, inner, RGN_XOR), Brush::solid(m_clrBorderFill));
    DrawOuterFrame(pDC, c);
}

void CTableWnd::DrawSunkenBorder(DrawContext* pDC) {
    Rect c = GetClientRect();
    c.right -= 1;
    c.bottom -= 1;
    DrawOuterFrame(pDC, c);
    const Rect in = c.inflatedBy(-1, -1);
    const Pen old = pDC->selectPen(Pen::solid(1, 0x808080));
    pDC->moveTo(Point{in.left, in.bottom});
    pDC->lineTo(Point{in.right, in.bottom});
    pDC->lineTo(Point{in.right, in.top});
    pDC->selectPen(Pen::solid(1, 0));
    pDC->lineTo(Point{in.left, in.top});
    pDC->lineTo(Point{in.left, in.bottom});
    pDC->selectPen(old);
}

void CTableWnd::DrawShadowBorder(DrawContext* pDC) {
    Rect c = GetClientRect();
    // Four more pixels than in the other styles stay free at the right and bottom, for the shadow
    // drawn outside the frame.
    c.right -= 1 + 4;
    c.bottom -= 1 + 4;
    DrawOuterFrame(pDC, c);
    const Rect s{c.left, c.top, c.right + 2, c.bottom + 2};
    const Pen old = pDC->selectPen(Pen::solid(3, 0));
    pDC->moveTo(Point{s.right, s.top + 4});
    pDC->lineTo(Point{s.right, s.bottom + 2});
    pDC->moveTo(Point{s.right + 2, s.bottom});
    pDC->lineTo(Point{s.left + 4, s.bottom});
    // Strokes of the fill colour over the shadow's ends start it off the corners.
    pDC->selectPen(Pen::solid(1, m_clrBorderFill));
    for (int i = -1; i <= 1; ++i) {
        pDC->moveTo(Point{s.left - 1, s.bottom + i});
        pDC->lineTo(Point{s.left + 4, s.bottom + i});
        pDC->moveTo(Point{s.right + i, s.top - 1});
        pDC->lineTo(Point{s.right + i, s.top + 4});
    }
    pDC->selectPen(old);
}

ColorRef CTableWnd::GetCellBkColor(int row, int col) {
    ColorRef c = m_clrEdit;
    const bool editable = CanEditCell(row, col);
    if (!editable) c = col == 1 ? m_clrFixed : m_clrReadOnly;
    // Shading is for editable cells of selected rows; read-only cells keep their colour, so the
    // selection does not hide that they cannot be edited.
    if (editable && m_bShadeSelRows && IsRowSelected(row)) c = 0xE6DCA0;
    // Repeated for the label column, because an override of CanEditCell may allow editing there.
    if (col == 1) c = m_clrFixed;
    return c;
}

ColorRef CTableWnd::GetCellTextColor(int row, int col) {
    if (col == 1) {
        Rect cell;
        GetCellRect(row, col, &cell);
        // The label of the current row is drawn in another colour, which is why SetCurrentRow
        // repaints column 1 of both rows.
        return row == m_nCurRow && cell.width() > 3 ? 0x646464 : 0;
    }
    return CanEditCell(row, col) ? 0 : 0x808080;
}

void CTableWnd::DrawFixedGradient(DrawContext* pDC, const Rect& rect) {
    const ColorRef base = sysColor(COLOR_BTNFACE);
    const ColorRef dark = GridShiftColor(base, -10);
    const ColorRef light = GridShiftColor(base, 10);
    const int t = rect.top;
    const int b = rect.bottom;
    // The upper five sixths run from light at the top to dark, in at most about 64 to 127 bands;
    // the rest is plain dark. For a height of 18, H is 15 and the step is 1.
    const int H = (b - t) * 5 / 6;
    const int step = std::max(1, H / 64);
    pDC->fillSolidRect(Rect{rect.left, t + H, rect.right, b}, dark);
    const auto mix = [&](int d, int l, int h) { return d + (l - d) * (H - h) / H; };
    int h = H;
    // For a height below 2, H is 0 and the loop does not run, so mix does not divide by zero.
    while (h > step) {
        h -= step;
        const ColorRef band = rgb(mix(redOf(dark), redOf(light), h), mix(greenOf(dark), greenOf(light), h),
                                  mix(blueOf(dark), blueOf(light), h));
        pDC->fillSolidRect(Rect{rect.left, t + h, rect.right, t + h + step}, band);
    }
    pDC->fillSolidRect(Rect{rect.left, t + h - 1, rect.right, t + h - 1 + (b - t - H)}, light);
}

void CTableWnd::DrawRowMark(DrawContext* pDC, const Rect& r) {
    const int half = r.height() / 2;
    const Point tip{r.right - 5, r.top + half};
    const Point upper{r.right - 5 - half, r.top + 5};
    const Point lower{r.right - 5 - half, r.bottom - 7};
    const Point triangle[] = {tip, upper, lower};
    // The area is filled without an outline first, then the edges are drawn one by one in light
    // and dark to make the triangle look raised.
    const Pen oldPen = pDC->selectPen(NULL_PEN);
    const Brush oldBrush = pDC->selectBrush(Brush::solid(0xB4B4B4));
    pDC->polygon(triangle);
    pDC->selectPen(Pen::solid(1, 0xFFFFFF));
    pDC->moveTo(tip);
    pDC->lineTo(lower);
    pDC->selectPen(Pen::solid(1, 0x505050));
    pDC->moveTo(tip);
    pDC->lineTo(upper);
    pDC->lineTo(lower);
    pDC->selectBrush(oldBrush);
    pDC->selectPen(oldPen);
}

void CTableWnd::DrawCell(DrawContext* pDC, int row, int col, std::string text) {
    if (!IsRowVisible(row) || !IsColumnVisible(col) || IsLastHalfRowCell(row, col)) return;
    const ColorRef bk = GetCellBkColor(row, col);
    Rect r;
    GetCellRect(row, col, &r);
    // The cell is painted a little inside its rectangle so that the grid lines drawn before stay
    // visible.
    r.top += 2;
    r.left += 1;
    if (r.width() < 3) return;
    // The clip keeps long texts and unscaled images inside the cell. It is taken off at the end,
    // so no return may be added in between.
    pDC->intersectClipRect(r);
    // The colour also selects the way of filling: m_clrFixed stands for the gradient and
    // m_clrReadOnly for the system's button face. An editable colour equal to one of them would be
    // drawn that way too.
    if (bk == m_clrFixed) {
        DrawFixedGradient(pDC, r);
    } else if (bk == m_clrReadOnly) {
        pDC->fillSolidRect(r, sysColor(COLOR_BTNFACE));
    } else {
        pDC->fillSolidRect(r, bk);
    }
    if (m_bMarkSelRows && m_nRows > 1 && col == 1 &&
        std::find(m_arSelRows.begin(), m_arSelRows.end(), row) != m_arSelRows.end()) {
        DrawRowMark(pDC, r);
    }
    if (IsComboCell(row, col)) {
        CTabCombo* combo = GetCellCombo(row, col);
        if (combo != nullptr && combo->m_bBitmaps) {
            // In a picture combo the cell's text stands for an item, and that item's data is the
            // bitmap id to draw. An index outside the list leaves the cell empty.
            const int index = FindComboItem(row, col, text);
            if (index >= 0 && index < combo->count()) {
                DrawCellImage(pDC, row, col, int(combo->itemData(index, Qt::UserRole).toUInt()));
            }
        } else {
            DrawCellText(pDC, row, col, text);
        }
    } else {
        const int buttonId = HasCellButton(row, col) ? GetCellButtonId(row, col) : 0;
        if (m_bCellButtons && buttonId > 0) {
            Rect cell;
            GetCellRect(row, col, &cell);
            Rect box{cell.left, cell.top + 2, cell.right - 2, cell.bottom - 1};
            // Makes the box as wide as it is high: a cell of 20 pixels gives a box of 17 x 17 at
            // the right edge.
            box.left = box.right - box.height();
            pDC->fillSolidRect(box, 0xDCE4E6);
            pDC->draw3dRect(box, 0xFFFFFF, 0x808080);
            const unsigned oldAlign = pDC->setTextAlign(TA_RIGHT | TA_TOP);
            const int oldMode = pDC->setBkMode(TRANSPARENT);
            const ColorRef oldColor = pDC->setTextColor(0xC8C8C8);
            pDC->textOut(box.right - 2, box.top, " > ");
            pDC->setTextColor(oldColor);
            pDC->setBkMode(oldMode);
            pDC->setTextAlign(oldAlign);
        }
        const int checkImage0 = IsCheckCell(row, col) ? GetCellImage(row, col, 0) : 0;
        if (checkImage0 == 0) {
            DrawCellText(pDC, row, col, text);
        } else {
            // An image above 0 is drawn for the current state. Otherwise the picture of state 0
            // takes its place, and when the image is exactly 0 a red frame is added.
            const int image = GetCellImage(row, col, GetCellState(row, col));
            if (image > 0) {
                DrawCellImage(pDC, row, col, image);
            } else {
                DrawCellImage(pDC, row, col, checkImage0);
                if (image == 0) DrawCellAlert(pDC, row, col);
            }
        }
    }
    pDC->removeClip();
}

// Returns the line at pos and moves pos behind its break, so that repeated calls walk through the
// text. For "ab", CR LF, "cd" the first call gives "ab" and pos 4, the second "cd" and pos 6. A
// single LF does not end a line.
std::string CTableWnd::ReadTextLine(size_t& pos, const std::string& text) {
    if (pos >= text.size()) {
        pos = text.size();
        return std::string();
    }
    const size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
        std::string line = text.substr(pos);
        pos = text.size();
        return line;
    }
    std::string line = text.substr(pos, end - pos);
    pos = end + 2;
    return line;
}

void CTableWnd::DrawCellText(DrawContext* pDC, int row, int col, const std::string& text) {
    Rect r;
    GetCellRect(row, col, &r);
    if (r.width() < 3 || row > m_nRows || r.top <= 0 || r.top > m_nWndHeight) return;
    const int lfHeight = std::abs(m_lfCell.height);
    int x = r.left + 5;
    // Centres the font height in the row, one pixel lower: for a row from 45 to 65 and a height of
    // 12 the text starts at 55 - 6 + 1 = 50.
    int y = (r.top + r.bottom) / 2 - lfHeight / 2 + 1;
    const int oldMode = pDC->setBkMode(TRANSPARENT);
    const unsigned oldAlign = pDC->setTextAlign(TA_LEFT | TA_TOP);
    const bool check = IsCheckCell(row, col);
    const bool pushButton = HasCellButton(row, col) && GetCellButtonId(row, col) < 0;
    const bool none = text == "---";
    if (check || none || pushButton) {
        x = r.left + r.width() / 2;
        pDC->setTextAlign(TA_CENTER | TA_TOP);
    }
    if (pushButton) {
        const Rect box{r.left + 4, r.top + 2, r.right - 4, r.bottom - 1};
        pDC->fillSolidRect(box, sysColor(COLOR_BTNFACE));
        // The armed push button gets its edge colours swapped, which makes it look pressed until
        // OnLButtonUp clears m_bButtonDown.
        const bool pressed = m_bButtonDown && m_nButtonRow == row && m_nButtonCol == col;
        pDC->draw3dRect(box, pressed ? 0 : 0xFFFFFF, pressed ? 0xFFFFFF : 0);
    }
    const ColorRef color = GetCellTextColor(row, col);
    const ColorRef oldColor = pDC->setTextColor(color);
    if (IsMultiLineCell(row, col)) {
        const Font oldFont = pDC->selectFont(Font::create(m_lfCell));
        y = r.top + 3;
        size_t pos = 0;
        // Lines follow each other at the font height and are cut off by the clip set in DrawCell.
        // A break at the very end of the text adds no empty line, because pos has then reached the
        // size.
        while (pos < text.size()) {
            pDC->textOut(x, y, ReadTextLine(pos, text));
            y += lfHeight;
        }
        pDC->selectFont(oldFont);
    } else if (check) {
        LogFont heavier = m_lfCell;
        heavier.weight = FW_MEDIUM;
        const Font oldFont = pDC->selectFont(Font::create(heavier));
        pDC->textOut(x, y, text);
        pDC->selectFont(oldFont);
    } else if (pushButton || none) {
        const Font oldFont = pDC->selectFont(Font::create(m_lfCell));
        pDC->textOut(x, y, text);
        pDC->selectFont(oldFont);
    } else {
        LogFont lf = m_lfCell;
        DrawScriptText(pDC, x, y, text, color, &lf, 1);
    }
    if (col == 1 && m_bMarkSelRows && m_nRows > 1 && r.width() >= 5 && IsRowSelected(row)) {
        const Rect f{r.left + 3, r.top + 2, r.right - 2, r.bottom - 2};
        const Pen oldPen = pDC->selectPen(Pen::solid(1, 0x323232));
        pDC->moveTo(Point{f.right - 2, f.top});
        pDC->lineTo(Point{f.left, f.top});
        pDC->lineTo(Point{f.left, f.bottom});
        pDC->selectPen(Pen::solid(1, 0xFFFFFF));
        pDC->lineTo(Point{f.right, f.bottom});
        pDC->lineTo(Point{f.right, f.top});
        pDC->selectPen(oldPen);
    }
    if (IsComboCell(row, col) && CanEditCell(row, col)) {
        // The arrow box is at most 20 pixels high and stays at the top of a higher row. It is only
        // a picture of a combo: a click anywhere in the cell opens the real one.
        const int bottom = std::min(r.bottom, r.top + 20);
        const Rect box{r.right - (bottom - r.top) + 2, r.top + 2, r.right - 2, bottom - 1};
        pDC->fillSolidRect(box, sysColor(COLOR_BTNFACE));
        pDC->draw3dRect(box, 0xFFFFFF, 0);
        const Point arrow[] = {{box.left + 5, box.top + 7},
                               {box.right - 4, box.top + 7},
                               {box.left + (box.right - box.left) / 2, box.bottom - 6}};
        const Pen oldPen = pDC->selectPen(BLACK_PEN);
        const Brush oldBrush = pDC->selectBrush(BLACK_BRUSH);
        pDC->polygon(arrow);
        pDC->selectBrush(oldBrush);
        pDC->selectPen(oldPen);
    }
    pDC->setTextColor(oldColor);
    pDC->setTextAlign(oldAlign);
    pDC->setBkMode(oldMode);
}

void CTableWnd::DrawCellImage(DrawContext* pDC, int row, int col, int id) {
    Rect r;
    GetCellRect(row, col, &r);
    if (id >= 0) {
        // Ids from 0 up name bitmaps of the kit, by their low 16 bits. Negative ids name image
        // files: -1 is the first entry of m_arImageFiles and -2 the second.
        const Bitmap bitmap = LoadKitBitmap(id & 0xFFFF);
        if (!bitmap.isNull()) pDC->bitBlt(r.left + 1, r.top + 1, r.width(), r.height() - 1, bitmap, 0, 0, SRCCOPY);
        return;
    }
    // An index outside the image files draws nothing.
    const long long index = -1LL - id;
    if (index >= 0 && index < (long long)m_arImageFiles.size()) DrawBitmapFile(m_arImageFiles[size_t(index)], pDC, r);
}

void CTableWnd::DrawCellAlert(DrawContext* pDC, int row, int col) {
    Rect r;
    GetCellRect(row, col, &r);
    const Pen oldPen = pDC->selectPen(Pen::solid(3, rgb(255, 0, 0)));
    const Brush oldBrush = pDC->selectBrush(NULL_BRUSH);
    pDC->rectangle(r.inflatedBy(-2, -2));
    pDC->selectBrush(oldBrush);
    pDC->selectPen(oldPen);
}

void CTableWnd::DrawBackgroundBitmap(DrawContext* pDC, int id) {
    if (id == 0) return;
    const Bitmap bitmap = LoadKitBitmap(id);
    if (bitmap.isNull()) return;
    // The source starts at -m_nXOffset, so the picture scrolls sideways with the columns: at an
    // offset of -30 its column 30 appears at the left edge.
    pDC->bitBlt(0, 0, m_rcOrigin.width(), m_rcOrigin.height(), bitmap, -m_nXOffset, 0, SRCCOPY);
}

void CTableWnd::RedrawCell(int row, int col) {
    if (!IsRowVisible(row) || !IsColumnVisible(col)) return;
    Rect r;
    GetCellRect(row, col, &r);
    // This only requests a repaint; the cell is drawn later by paintEvent, from the state it has
    // by then.
    update(GridQRect(r));
}

void CTableWnd::RedrawRow(int row) {
    for (int col = 1; col <= ColumnCount(); ++col) RedrawCell(row, col);
}

void CTableWnd::RefreshColumn(int col) {
    for (int row = 1; row <= m_nRows; ++row) RedrawCell(row, col);
}

void CTableWnd::RedrawAllCells() {
    for (int row = 1; row <= m_nRows; ++row) RedrawRow(row);
}

// ---------------------------------------------------------------- messages and input

void CTableWnd::NotifyOwner(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (m_pOwner != nullptr) ui::sendWindowMessage(m_pOwner, message, wParam, lParam);
}

bool CTableWnd::event(QEvent* event) {
    // The kit's messages arrive as Qt events. A message that OnWindowMessage does not take goes on
    // to the base class like any other event.
    if (ui::WindowMessageEvent* message = ui::windowMessageOf(event)) {
        if (OnWindowMessage(*message)) {
            message->setResult(0);
            return true;
        }
    }
    return QWidget::event(event);
}

bool CTableWnd::OnWindowMessage(ui::WindowMessageEvent& message) {
    switch (message.message()) {
    case ui::WM_VSCROLL:
        OnVScroll(ui::loWord(message.wParam()), ui::hiWord(message.wParam()));
        return true;
    case ui::WM_HSCROLL:
        OnHScroll(ui::loWord(message.wParam()), ui::hiWord(message.wParam()));
        return true;
    case msg::EditCommit: CommitTextEdit(); return true;
    case msg::MoveRight:
    case msg::MoveLeft:
    case msg::MoveUp:
    case msg::MoveDown: MoveEditor(message.message()); return true;
    case msg::ComboCommit:
    case msg::ComboCloseUp: CommitComboEdit(); return true;
    case msg::EditDoubleClick:
    case msg::ComboDoubleClick:
        // Here wParam is the row and lParam the column, unlike CellButton, which packs both into
        // wParam.
        NotifyOwner(msg::CellDoubleClick, uintptr_t(m_nEditRow), m_nEditCol);
        return true;
    case msg::Typing:
        ClosePopups(0);
        NotifyOwner(msg::Typing, 0, 0);
        return true;
    case msg::CellButton: OnCellButtonClick(); return true;
    case msg::CloseTip: ClosePopups(0); return true;
    // The return value of OnRowCommand decides whether the command counts as handled.
    case ui::WM_COMMAND: return OnRowCommand(ui::loWord(message.wParam()));
    default: return false;
    }
}

bool CTableWnd::eventFilter(QObject* watched, QEvent* event) {
    // Esc key-downs of the grid and its editors stop here while the grid eats them.
    if (m_bEatEscape && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CTableWnd::WatchForEscape(QWidget* editor) {
    // Taking the filter off first leaves it installed once, however often the same editor is
    // opened, and puts it in front: Qt asks the filter installed last first.
    editor->removeEventFilter(this);
    editor->installEventFilter(this);
}

void CTableWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->modifiers(), Point{p.x(), p.y()});
    if (event->button() == Qt::RightButton) OnRButtonDown(event->modifiers(), Point{p.x(), p.y()});
    QWidget::mousePressEvent(event);
}

void CTableWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp();
    QWidget::mouseReleaseEvent(event);
}

void CTableWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is this message alone: it is no
    // button-down (Qt's default would make it one, toggling check cells twice).
    if (event->button() == Qt::LeftButton) NotifyOwner(msg::CellDoubleClick, uintptr_t(m_nEditRow), m_nEditCol);
    event->accept();
}

void CTableWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    OnMouseMove(Point{p.x(), p.y()});
    QWidget::mouseMoveEvent(event);
}

void CTableWnd::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    ClosePopups(0);
}

Rect CTableWnd::ButtonZone(int row, int col) {
    Rect r;
    GetCellRect(row, col, &r);
    // Must match the place of the button at the cell's right edge: 10 pixels wide, ending 2 pixels
    // before the border.
    return Rect{r.right - 2 - 10, r.top + 2, r.right - 2, r.bottom - 1};
}

void CTableWnd::OnLButtonDown(Qt::KeyboardModifiers keys, Point point) {
    int row = -1;
    int col = 1;
    if (point.y <= m_nHeaderHeight) {
        HitTest(point, &row, &col);
        if (row == 0) OnHeaderClick(col);
        return;
    }
    HitTest(point, &row, &col);
    if (row < 0 || IsLastHalfRowCell(row, col)) return;
    // The selection is changed before the editor opens. With m_bSelectInLabelOnly set, clicks in
    // other columns leave it alone.
    if (col == 1 || !m_bSelectInLabelOnly) SelectRowByKeys(keys, row);
    if (IsComboCell(row, col)) {
        StartComboEdit(row, col);
    } else {
        StartTextEdit(row, col);
        if (HasCellButton(row, col) && GetCellButtonId(row, col) < 0 && CanEditCell(row, col)) {
            // The press only arms the button and remembers its cell; OnLButtonUp sends the
            // message.
            m_bButtonDown = 1;
            m_nButtonRow = row;
            m_nButtonCol = col;
            RedrawCell(row, col);
        }
    }
    // A check cell is toggled by the press itself. StartTextEdit has already made it the edit
    // cell, with an editor one pixel wide that can take the keys.
    if (IsCheckCell(row, col) && CanEditCell(row, col)) {
        m_bChanged = 1;
        ToggleCheckCell(row, col);
        RedrawCell(row, col);
        ShowCellButton(row, col);
    }
    if (HasCellButton(row, col) && m_bCellButtons && ButtonZone(row, col).contains(point)) {
        // OnCellButtonClick works on m_nEditRow and m_nEditCol, so this has to follow the Start
        // calls above that set them.
        ui::sendWindowMessage(this, msg::CellButton, 0, 0);
    }
}

void CTableWnd::OnLButtonUp() {
    if (!m_bButtonDown) return;
    // The release position does not matter: a pressed push button fires.
    m_bButtonDown = 0;
    // The flag is already down at this point, so the cell is drawn raised, and a second release
    // during the owner's handling does not fire again.
    RedrawCell(m_nButtonRow, m_nButtonCol);
    const int id = GetCellButtonId(m_nButtonRow, m_nButtonCol);
    NotifyOwner(msg::CellButton, ui::makeWParam(uint16_t(m_nButtonCol), uint16_t(m_nButtonRow)), id);
    OnCellButton(id);
}

void CTableWnd::OnMouseMove(Point point) {
    // Worked out anew on each move, so leaving the button brings back the arrow cursor.
    m_bButtonHot = 0;
    if (m_bCellButtons && point.y > m_nHeaderHeight) {
        int row = -1;
        int col = 1;
        HitTest(point, &row, &col);
        if (row >= 1 && row <= m_nRows - 1 && HasCellButton(row, col)) {
            const Rect zone = ButtonZone(row, col);
            if (zone.contains(point)) m_bButtonHot = 1;
            update(GridQRect(zone));
        }
    }
    setCursor(m_bButtonHot ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CTableWnd::OnCellButtonClick() {
    const int id = GetCellButtonId(m_nEditRow, m_nEditCol);
    NotifyOwner(msg::CellButton, ui::makeWParam(uint16_t(m_nEditCol), uint16_t(m_nEditRow)), id);
    OnCellButton(id);
}

// ---------------------------------------------------------------- editors

void CTableWnd::SetCurrentRow(int row, int col) {
    if (row < m_nVPos) return;
    const int previous = m_nCurRow;
    m_nCurRow = row;
    m_nCurCol = col;
    NotifyOwner(msg::CurrentRowSet, uintptr_t(m_nCurRow), ui::lParamFromObject(this));
    // The current row shows in the label column alone, so two cells are all that needs repainting.
    if (previous > m_nVPos) RedrawCell(previous, 1);
    if (row != 0) RedrawCell(row, 1);
}

Rect CTableWnd::ClampedEditorRect(int row, int col) {
    Rect r;
    GetCellRect(row, col, &r);
    // Leaves room for the grid lines and stops at the client's right edge, so that a column cut
    // off by the window gets a narrower editor.
    return Rect{r.left + 1, r.top + 2, std::min(r.right - 2, GetClientRect().right), r.bottom};
}

void CTableWnd::HideEditorWindow(QWidget* editor) {
    if (editor == nullptr || editor->isHidden()) return;
    QWidget* focus = QApplication::focusWidget();
    // The focus goes to the grid before the editor is hidden, since Qt would otherwise pass it on
    // to some other widget. The text editor takes this as a focus loss and sends EditCommit, so
    // the edit position must still name its cell when this runs.
    if (focus != nullptr && (focus == editor || editor->isAncestorOf(focus))) setFocus(Qt::OtherFocusReason);
    editor->hide();
}

void CTableWnd::HideOpenEditor() {
    if (IsComboCell(m_nEditRow, m_nEditCol)) {
        CTabCombo* combo = GetCellCombo(m_nEditRow, m_nEditCol);
        if (combo != nullptr && combo->isVisible()) HideEditorWindow(combo);
    } else if (m_wndEdit.isVisible()) {
        HideEditorWindow(&m_wndEdit);
    }
}

void CTableWnd::StartTextEdit(int row, int col) {
    SetCurrentRow(row, col);
    // A cell that cannot be edited becomes current and shows its tip, but m_nEditRow and
    // m_nEditCol keep naming the last cell that was edited.
    if (!CanEditCell(row, col)) {
        ShowCellTip(row, col);
        return;
    }
    // Saves the text of the cell being left and loads m_strEditOrig for the new one, so it has to
    // come before the editor is moved or given a new text.
    EndTextEdit(row, col);
    const bool check = IsCheckCell(row, col);
    Rect r = ClampedEditorRect(row, col);
    // A check cell shows no text editor, but one pixel of it remains to hold the focus and receive
    // the keys.
    if (check) r.right = r.left + 1;
    m_wndEdit.m_bMultiLine = IsMultiLineCell(row, col);
    m_wndEdit.setGeometry(GridQRect(r));
    // Leaving masked mode deletes the password field with its text, so this has to follow
    // EndTextEdit, which may still read the old cell's text from it.
    m_wndEdit.SetMasked(!check && IsMaskedCell(row, col));
    // The password field gets keys of its own and needs the filter too. Installed after the
    // editor's filter, the grid's one runs first and can stop Esc before CTabEdit sees it.
    if (m_wndEdit.IsMasked()) WatchForEscape(m_wndEdit.MaskedField());
    m_wndEdit.SetWindowText(m_strEditOrig);
    m_wndEdit.m_bHasButton = HasCellButton(row, col);
    if (check) {
        m_wndEdit.m_bHasButton = 0;
        m_wndEdit.m_bNumberPad = 0;
        m_wndEdit.SetWindowText("");
    }
    m_wndEdit.UpdateButton();
    m_wndEdit.UpdateNumberPad();
    m_wndEdit.show();
    // A combo that loses the focus here can still commit to its own cell, because m_nEditRow and
    // m_nEditCol are changed further down.
    m_wndEdit.setFocus(Qt::OtherFocusReason);
    m_wndEdit.SetSel(0, -1);
    m_nEditRow = row;
    m_nEditCol = col;
    // Push buttons and check cells with a picture need no editor over them. The edit position is
    // already set, since hiding the editor may cause a commit.
    if (GetCellButtonId(row, col) < 0 || (check && GetCellImage(row, col, 0) != 0)) HideEditorWindow(&m_wndEdit);
    NotifyOwner(msg::EditorPlaced, uintptr_t(row), col);
    if (check) {
        m_wndEdit.SetWindowText("");
        ShowCellButton(row, col);
    }
    // The tip comes after the focus changes, because a commit caused by them closes the pop-ups.
    ShowCellTip(row, col);
    OnCellEntered(row, col);
    setCursor(Qt::ArrowCursor);
}

void CTableWnd::StartComboEdit(int row, int col) {
    SetCurrentRow(row, col);
    if (!CanEditCell(row, col)) {
        ShowCellTip(row, col);
        return;
    }
    CTabCombo* combo = GetCellCombo(row, col);
    EndComboEdit(row, col);
    if (combo == nullptr) return;
    WatchForEscape(combo);
    const Rect r = ClampedEditorRect(row, col);
    combo->setGeometry(GridQRect(r));
    const int itemHeight = std::max(1, combo->view()->sizeHintForRow(0));
    // Undoes the calculation of GetDropDownHeight and takes off the line for the combo itself: 5
    // items give 6 - 1 = 5 visible lines, 30 items give 15 - 1 = 14.
    combo->setMaxVisibleItems(std::max(1, GetDropDownHeight(row, col) / itemHeight - 1));
    if (combo->m_bBitmaps) {
        combo->setCurrentIndex(FindComboItem(row, col, m_strEditOrig));
    } else if (combo->m_bEditable) {
        combo->setEditText(qStringFromGbk(m_strEditOrig));
    } else {
        const int index = combo->findText(qStringFromGbk(m_strEditOrig), Qt::MatchExactly);
        if (index >= 0) combo->setCurrentIndex(index);
    }
    combo->show();
    // If the text editor was open, it loses the focus here and commits to the old cell, so the
    // edit position must not change before this line.
    combo->setFocus(Qt::OtherFocusReason);
    if (!combo->m_bBitmaps) {
        const int fontHeight = std::abs(m_nFontHeight);
        int listWidth = r.width();
        for (int i = 0; i < combo->count(); ++i) {
            const int length = int(gbkFromQString(combo->itemText(i)).size());
            // Estimates the text width from GBK bytes at half the font height each, so that a
            // two-byte character counts as a full square. An item of 10 bytes at height 12 needs
            // 10 * 12 / 2 + 6 = 66 pixels.
            listWidth = std::max(listWidth, length * fontHeight / 2 + fontHeight / 2);
        }
        combo->view()->setMinimumWidth(listWidth);
    }
    m_nEditRow = row;
    m_nEditCol = col;
    NotifyOwner(msg::EditorPlaced, uintptr_t(row), col);
    ShowCellTip(row, col);
    setCursor(Qt::ArrowCursor);
}

void CTableWnd::EndTextEdit(int row, int col, int) {
    ClosePopups(0);
    m_wndEdit.setFont(m_hCellFont.isNull() ? font() : m_hCellFont.qfont());
    if (m_wndEdit.isVisible()) {
        const std::string text = m_wndEdit.GetWindowText();
        // The text belongs to the cell being left, so it goes to m_nEditRow and m_nEditCol; the
        // arguments name the cell that comes next. An unchanged text is not written.
        if (text != m_strEditOrig) SetItemText(m_nEditRow, m_nEditCol, text);
    }
    m_strEditOrig = GetEditText(row, col);
}

void CTableWnd::EndComboEdit(int row, int col, int) {
    ClosePopups(0);
    if (CTabCombo* combo = GetCellCombo(row, col)) {
        if (!m_hCellFont.isNull()) combo->setFont(m_hCellFont.qfont());
        // Several cells may share one combo. If it is still visible, its text belongs to the cell
        // being left and is stored there before m_strEditOrig is loaded for the new cell.
        if (combo->isVisible()) {
            const std::string text = GetComboText(row, col, combo->currentIndex());
            if (text != m_strEditOrig) SetItemText(m_nEditRow, m_nEditCol, text);
        }
    }
    m_strEditOrig = GetItemText(row, col);
}

void CTableWnd::CommitTextEdit() {
    // The argument 1 leaves a tip open while the cursor is over its list, so that a click into the
    // list is not lost when it takes the focus from the editor.
    ClosePopups(1);
    // The editor of a check cell is emptied on purpose; writing its text would wipe the cell's
    // value.
    if (!IsCheckCell(m_nEditRow, m_nEditCol)) {
        const std::string text = m_wndEdit.GetWindowText();
        // Compared with the cell and not with m_strEditOrig, which may already hold the text of
        // the next cell: StartComboEdit loads it before the focus change that leads here.
        if (text != GetEditText(m_nEditRow, m_nEditCol)) SetItemText(m_nEditRow, m_nEditCol, text);
    }
    HideEditorWindow(&m_wndEdit);
}

void CTableWnd::CommitComboEdit() {
    ClosePopups(1);
    CTabCombo* combo = GetCellCombo(m_nEditRow, m_nEditCol);
    if (combo == nullptr) return;
    // The base version is called by name, because CTabCombo's own hidePopup would send another
    // close-up message and lead back here.
    combo->QComboBox::hidePopup();
    const std::string text = GetComboText(m_nEditRow, m_nEditCol, combo->currentIndex());
    if (text != GetItemText(m_nEditRow, m_nEditCol)) SetItemText(m_nEditRow, m_nEditCol, text);
    HideEditorWindow(combo);
    if (combo->m_bEditable) combo->OnKillFocus();
}

void CTableWnd::PlaceEditorOn(int row, int col) {
    if (IsComboCell(row, col)) {
        StartComboEdit(row, col);
    } else {
        StartTextEdit(row, col);
    }
}

void CTableWnd::MoveEditor(uint32_t message) {
    int row = m_nEditRow;
    int col = m_nEditCol;
    switch (message) {
    case msg::MoveRight: FindNextCellRight(m_nEditRow, m_nEditCol, &row, &col); break;
    case msg::MoveLeft: FindNextCellLeft(m_nEditRow, m_nEditCol, &row, &col); break;
    case msg::MoveUp:
        // m_nVPos + 1 is the first visible row: at position 4 that is row 5. From there the table
        // scrolls instead, and OnVScroll opens the editor in the row above if m_bEditFollowsScroll
        // is set. At position 0 nothing moves.
        if (m_nEditRow == m_nVPos + 1) {
            OnVScroll(ui::SB_LINEUP, 0);
            return;
        }
        FindNextCellUp(m_nEditRow, m_nEditCol, &row, &col);
        break;
    case msg::MoveDown:
        // The last full row on the screen: with 10 visible rows at position 4 that is row 14. Rows
        // that do not fill the window never reach this, and the search below wraps to the top.
        if (m_nEditRow - m_nVPos == GetVisibleRowCount()) {
            OnVScroll(ui::SB_LINEDOWN, 0);
            return;
        }
        FindNextCellDown(m_nEditRow, m_nEditCol, &row, &col);
        break;
    default: return;
    }
    PlaceEditorOn(row, col);
}

// ---------------------------------------------------------------- cell search

namespace {

// Walks the cells from (row, col) with `next` until `accept` takes one; the
// start cell when the walk comes back to it or has seen every cell.
template <class Next, class Accept>
void GridSearchCells(int row, int col, int cells, Next next, Accept accept, int* outRow, int* outCol) {
    *outRow = row;
    *outCol = col;
    int r = row;
    int c = col;
    // The limit ends the walk when no cell is accepted and the start cell is not met again, for
    // example because its row no longer exists.
    for (int visited = 0; visited < cells; ++visited) {
        next(r, c);
        if (r == row && c == col) return;
        if (accept(r, c)) {
            *outRow = r;
            *outCol = c;
            return;
        }
    }
}

}  // namespace

void CTableWnd::FindNextCellRight(int row, int col, int* outRow, int* outCol) {
    const int n = ColumnCount();
    // At least one row is counted, so the search over an empty table still ends after a bounded
    // number of steps.
    const int rows = std::max(m_nRows, 1);
    GridSearchCells(
        row, col, n * rows,
        [&](int& r, int& c) {
            // Behind the last column the walk goes on in the next row, and behind the last row in
            // row 1. Since just visible cells are accepted, Tab at the end of the screen comes
            // back to its first editable cell.
            if (++c > n) {
                c = 1;
                if (++r > m_nRows) r = 1;
            }
        },
        [&](int r, int c) { return CanEditCell(r, c) && IsRowVisible(r) && IsColumnVisible(c); }, outRow, outCol);
}

void CTableWnd::FindNextCellLeft(int row, int col, int* outRow, int* outCol) {
    const int n = ColumnCount();
    const int rows = std::max(m_nRows, 1);
    GridSearchCells(
        row, col, n * rows,
        [&](int& r, int& c) {
            // The reverse of the walk to the right: before column 1 comes the last column of the
            // row above, and before row 1 the last row.
            if (--c < 1) {
                c = n;
                if (--r < 1) r = m_nRows;
            }
        },
        [&](int r, int c) { return CanEditCell(r, c) && IsRowVisible(r) && IsColumnVisible(c); }, outRow, outCol);
}

void CTableWnd::FindNextCellUp(int row, int col, int* outRow, int* outCol) {
    GridSearchCells(
        row, col, std::max(m_nRows, 1),
        [&](int& r, int&) {
            // Stays in the column, so one pass over the rows is enough; above row 1 comes the last
            // row.
            if (--r < 1) r = m_nRows;
        },
        [&](int r, int c) { return CanEditCell(r, c); }, outRow, outCol);
}

void CTableWnd::FindNextCellDown(int row, int col, int* outRow, int* outCol) {
    GridSearchCells(
        row, col, std::max(m_nRows, 1),
        [&](int& r, int&) {
            if (++r > m_nRows) r = 1;
        },
        [&](int r, int c) { return CanEditCell(r, c); }, outRow, outCol);
}

// ---------------------------------------------------------------- row selection

void CTableWnd::ClearSelection() {
    // Rows are taken out one by one, so that just the rows that lose their mark are repainted.
    while (!m_arSelRows.empty()) {
        const int removed = m_arSelRows.front();
        m_arSelRows.erase(m_arSelRows.begin());
        RedrawRow(removed);
    }
}

void CTableWnd::SelectRowByKeys(Qt::KeyboardModifiers keys, int row) {
    // Ctrl wins when Shift is held too. Without m_bMultiSel, a click with either key leaves the
    // selection as it is.
    if (keys & Qt::ControlModifier) {
        ToggleRowSelection(row);
    } else if (keys & Qt::ShiftModifier) {
        ExtendRowSelection(row);
    } else {
        SelectSingleRow(row);
    }
}

void CTableWnd::SelectSingleRow(int row) {
    ClearSelection();
    m_arSelRows.push_back(row);
    RedrawRow(row);
    m_nSelAnchor = row;
}

void CTableWnd::ToggleRowSelection(int row) {
    if (!m_bMultiSel) return;
    const auto found = std::find(m_arSelRows.begin(), m_arSelRows.end(), row);
    if (found != m_arSelRows.end()) {
        m_arSelRows.erase(found);
        RedrawRow(row);
        return;
    }
    m_arSelRows.push_back(row);
    RedrawRow(row);
    // The anchor moves when a row is added, not when one is taken out.
    m_nSelAnchor = row;
}

void CTableWnd::ExtendRowSelection(int row) {
    if (!m_bMultiSel) return;
    ClearSelection();
    // The anchor stays where it is between Shift clicks: with anchor 3, a click on 6 selects 3 to
    // 6, and a following one on 1 selects 1 to 3. An anchor outside the table, such as the initial
    // 0, is replaced by the clicked row.
    if (m_nSelAnchor < 1 || m_nSelAnchor > m_nRows) m_nSelAnchor = row;
    for (int r = std::min(m_nSelAnchor, row); r <= std::max(m_nSelAnchor, row); ++r) {
        m_arSelRows.push_back(r);
        RedrawRow(r);
    }
}

int CTableWnd::IsRowSelected(int row) {
    // Rows that no longer exist are dropped here, so asking can change m_arSelRows; do not call
    // this while iterating over it.
    std::erase_if(m_arSelRows, [this](int r) { return r < 1 || r > m_nRows; });
    return std::find(m_arSelRows.begin(), m_arSelRows.end(), row) != m_arSelRows.end();
}

// ---------------------------------------------------------------- tips and cell buttons

void CTableWnd::ShowCellTip(int row, int col) {
    if (!m_bShowTips) return;
    if (m_pTip != nullptr) {
        ui::sendWindowMessage(m_pTip, ui::WM_CLOSE, 0, 0);
        m_pTip = nullptr;
    }
    const std::string title = GetTipTitle(row, col);
    const std::string choices = GetTipText(row, col);
    const int bitmap = GetTipValue(row, col);
    // With no title, no choices and no bitmap there is nothing to show; the previous tip has been
    // closed all the same.
    if (title.empty() && choices.empty() && bitmap == 0) return;
    auto* tip = new CPopupTip(m_strPopupClass);
    tip->m_hGrid = this;
    tip->m_pEdit = &m_wndEdit;
    tip->SetTitle(title);
    tip->SetChoices(choices);
    tip->m_nBitmap = bitmap;
    Rect r;
    GetCellRect(row, col, &r);
    // By default the tip hangs 20 pixels below the cell's right corner; with m_bTipAbove it is
    // anchored 10 pixels above the top instead. GetTipOffset can shift either place.
    QPoint anchor = mapToGlobal(QPoint(r.right, r.bottom + 20));
    if (m_bTipAbove) {
        anchor = mapToGlobal(QPoint(r.right, r.top - 10));
        tip->m_bAbove = 1;
    }
    const Point offset = GetTipOffset(row, col);
    tip->Show(Point{anchor.x() + offset.x, anchor.y() + offset.y}, 1);
    m_pTip = tip;
}

// Shows a free text at a screen position. m_bShowTips is not asked, and an empty text merely
// closes the open tip.
void CTableWnd::ShowTipAt(Point screen, const std::string& text) {
    if (m_pTip != nullptr) {
        ui::sendWindowMessage(m_pTip, ui::WM_CLOSE, 0, 0);
        m_pTip = nullptr;
    }
    if (text.empty()) return;
    auto* tip = new CPopupTip(m_strPopupClass);
    tip->m_hGrid = this;
    tip->SetTitle(text);
    tip->Show(screen, 1);
    m_pTip = tip;
}

void CTableWnd::SetEditOrig(const std::string& text) {
    if (text != m_strEditOrig) m_strEditOrig = text;
}

int CTableWnd::IsPointOverText(int row, int col, Point point) {
    Rect r;
    GetCellRect(row, col, &r);
    // A rough width of 8 pixels per byte plus 4, whatever the font: "12" gives 20, so a point up
    // to 10 pixels from the cell's centre is over the text. The height of the point is not looked
    // at.
    const int textWidth = int(GetItemText(row, col).size()) * 8 + 4;
    const int centre = (r.left + r.right) / 2;
    return std::abs(point.x - centre) <= textWidth / 2;
}

int CTableWnd::ShowCellButton(int row, int col) {
    if (m_pCellButton != nullptr) {
        m_pCellButton->hide();
        m_pCellButton->deleteLater();
        m_pCellButton = nullptr;
    }
    if (!HasCellButton(row, col)) return 0;
    auto* button = new CTabEditButton(this);
    // This button is a direct child of the grid, so the message goes to the parent; inside the
    // editor it would go to the grandparent.
    button->m_bToGrandParent = 0;
    button->setText(QStringLiteral(">"));
    ui::setControlId(button, 1);
    Rect r;
    GetCellRect(row, col, &r);
    button->setGeometry(r.right - 10, r.top + 1, 10, r.height() - 2);
    button->show();
    m_pCellButton = button;
    return 1;
}

void CTableWnd::ClosePopups(int keep) {
    // keep protects just a tip whose list is under the cursor; the cell button goes in any case.
    if (m_pTip != nullptr && !(keep && m_pTip->IsCursorOverList())) {
        ui::sendWindowMessage(m_pTip, ui::WM_CLOSE, 0, 0);
        m_pTip = nullptr;
    }
    // The button may be the sender of the message being handled: it goes once that returns.
    if (m_pCellButton != nullptr) {
        m_pCellButton->hide();
        m_pCellButton->deleteLater();
        m_pCellButton = nullptr;
    }
}

}  // namespace tablekit
