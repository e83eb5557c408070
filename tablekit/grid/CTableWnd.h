#pragma once

#include "tablekit/grid/CTabEdit.h"

#include "platform/draw/DrawContext.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class QScrollBar;

namespace platform::ui {
class PopupMenu;
class WindowMessageEvent;
}

namespace tablekit {

class CPopupTip;
class CTabCombo;
class CTabEditButton;

// Show commands of PlaceTableWndOnControl.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Command ids of the row menu.
inline constexpr int ID_ROW_ADD = 32789;
inline constexpr int ID_ROW_INSERT = 32790;
inline constexpr int ID_ROW_PASTE = 32791;
inline constexpr int ID_ROW_COPY = 32792;
inline constexpr int ID_ROW_DELETE = 32793;
inline constexpr int ID_ROW_PASTE_EXCEL = 32804;
// The menu resource whose sub-menu at kRowMenuPosition is the row menu, and
// the toolbar resource of its pictures (both the drawing library's).
inline constexpr int kRowMenuResource = 32703;
inline constexpr int kRowMenuPosition = 2;
inline constexpr int kRowMenuImages = 32708;

// The owner-drawn, editable grid on which the table kit stands. It holds no
// cell data: every text, kind, colour and button of a cell is asked through
// the virtual operations below, and a derived table supplies the data and
// stores committed edits (UpdateContent and SetItemText are pure). Rows
// count from 1 (row 0 is the header row), columns from 1 (column 1 is the
// row-label column, never editable). The grid is a child widget of its
// owner with two scroll bars of the system's bar thickness; its client area
// is the widget less the bars shown, and it grows by a bar instead of
// shrinking its cells. It tells its owner of editing through the kit's
// window messages (0x1609, 0x1611, 0x1614, 0x1615, 0x1617) and takes the
// editors' messages (0x1602-0x1618) and WM_HSCROLL/WM_VSCROLL with the
// Windows scroll codes. Narrow texts are GBK. User-interface thread only.
class CTableWnd : public QWidget {
public:
    CTableWnd();
    // Closes the pop-ups; the editor, tip and cell button go with the window.
    ~CTableWnd() override;
    CTableWnd(const CTableWnd&) = delete;
    CTableWnd& operator=(const CTableWnd&) = delete;

    // ---- settings and state (owners and derived tables set them directly) ----
    std::vector<int> m_arSelRows;  // selected rows, in the order they were added
    int m_bMultiSel = 0;
    int m_bSelectInLabelOnly = 1;
    int m_nSelAnchor = 0;
    int m_nWndWidth = 0;   // requested window size without scroll bars
    int m_nWndHeight = 0;
    int m_bShowTips = 1;
    int m_bEatEscape = 0;
    int m_bChanged = 0;    // a click toggled a check cell; cleared by ResetState
    QPointer<CPopupTip> m_pTip;              // the open tip, or null
    QPointer<CTabEditButton> m_pCellButton;  // the open cell button, or null
    std::string m_strPopupClass;             // class name handed to every tip
    int m_bShadeSelRows = 0;
    int m_bEditFollowsScroll = 1;
    QWidget* m_pOwner = nullptr;  // receives the notifications: the parent given to Create
    int m_bMarkSelRows = 1;
    int m_bCellButtons = 0;
    int m_bButtonHot = 0;
    int m_bGridLines = 1;
    int m_bBorder = 1;
    int m_nBorderStyle = 1;  // 1 rounded, 2 sunken, 3 shadowed
    int m_nHeaderHeight = 0;
    int m_nRowHeight = 20;
    int m_nRows = 0;
    int m_nMinWidth = 0;
    platform::draw::Rect m_rcOrigin;  // client rectangle moved up by the vertical scroll
    int m_nUserFlag = 1;
    int m_bTipAbove = 0;
    std::vector<std::string> m_arImageFiles;  // image files, addressed by negative image ids
    std::string m_strEditOrig;                // text of the edit cell when its editor was placed
    std::vector<int> m_arColWidths;           // widths of columns 1..n
    std::vector<int> m_arHalfCols;            // columns whose cells sit half a row lower
    int m_nCurRow = 1;
    int m_nCurCol = 1;
    platform::draw::LogFont m_lfCell;
    platform::draw::Font m_hCellFont;  // the editors' font
    int m_nFontHeight = -12;
    platform::draw::ColorRef m_clrEdit = 0xFFFFFF;
    platform::draw::ColorRef m_clrReadOnly = 0xDCDCDC;
    platform::draw::ColorRef m_clrFixed = 0xC0C0C0;
    platform::draw::ColorRef m_clrBorderDark = 0x505050;
    platform::draw::ColorRef m_clrBorderLight = 0xFFFFFF;
    platform::draw::ColorRef m_clrBorderFill = 0xC0C0C0;
    platform::draw::ColorRef m_clrGrid = 0x808080;
    int m_nHScrollRest = 0;
    platform::draw::Rect m_rcWnd;  // window rectangle in the owner's client coordinates
    CTabEdit m_wndEdit;            // the in-place text editor (a hidden child once created)
    int m_bButtonDown = 0;         // a whole-cell push button is pressed
    int m_nButtonRow = 0;
    int m_nButtonCol = 0;
    std::string m_strText;
    int m_nXOffset = 0;  // horizontal scroll offset in pixels, 0 or negative
    int m_nXOffsetMin = 0;
    int m_bHBar = 0;
    int m_bVBar = 0;
    int m_nVMin = 0;
    int m_nVMax = 0;
    int m_nVPos = 0;  // rows scrolled out at the top
    int m_nHMin = 0;
    int m_nHMax = 0;
    int m_nHPos = 0;  // horizontal position in scroll steps
    int m_nEditRow = 1;
    int m_nEditCol = 1;
    int m_bRowMenu = 0;  // set before Create for the row-menu hint
    int m_bMenuAdd = 1;
    int m_bMenuDelete = 1;
    int m_bMenuInsert = 1;
    int m_bMenuCopy = 1;
    int m_bMenuPaste = 0;      // set by the first copy a hook confirmed
    std::string m_strRowNoun;  // "行"
    // The row menu offers the paste of spreadsheet rows (the administration
    // library's build of the kit clears it).
    int m_bExcelPasteItem = 1;
    int m_bFirstSize = 1;
    int m_bScrollWindow = 0;
    // The mouse wheel scrolls the rows (the administration library's build
    // of the kit has no wheel handling: it clears this).
    int m_bWheelScroll = 1;

    // ---- virtual operations ----
    virtual void CreateCellFont();
    virtual void ShowCellTip(int row, int col);
    virtual void OnCellEntered(int row, int col);
    virtual int ShowCellButton(int row, int col);
    virtual void ClosePopups(int keep);
    virtual platform::draw::Point GetTipOffset(int row, int col);
    // Rebuilds columns, rows and widths from the derived table's data.
    virtual void UpdateContent() = 0;
    virtual int IsComboCell(int row, int col);
    virtual void DrawTable(platform::draw::DrawContext* pDC);
    virtual void DrawOverlay(platform::draw::DrawContext* pDC);
    virtual void DrawCellAlert(platform::draw::DrawContext* pDC, int row, int col);
    virtual void DrawRoundBorder(platform::draw::DrawContext* pDC);
    virtual void DrawSunkenBorder(platform::draw::DrawContext* pDC);
    virtual void DrawShadowBorder(platform::draw::DrawContext* pDC);
    virtual void DrawBorder(platform::draw::DrawContext* pDC);
    virtual void DrawGridLines(platform::draw::DrawContext* pDC);
    virtual void DrawCells(platform::draw::DrawContext* pDC);
    virtual void DrawCell(platform::draw::DrawContext* pDC, int row, int col, std::string text);
    virtual int CanEditCell(int row, int col);
    virtual int IsCheckCell(int row, int col);
    virtual int ToggleCheckCell(int row, int col);
    virtual int HasCellButton(int row, int col);
    // 0 none; positive: a small box at the right edge; negative: the whole cell is a push button.
    virtual int GetCellButtonId(int row, int col);
    // A bitmap resource id (>= 0) or -(index + 1) into m_arImageFiles.
    virtual int GetCellImage(int row, int col, int state);
    virtual int GetCellState(int row, int col);
    virtual std::string GetItemText(int row, int col);
    // A cell that holds a secret: its text (GetItemText) shows it masked,
    // and its editor is a password field that copies nothing. 0 by default.
    virtual int IsMaskedCell(int row, int col);
    // The text the cell's editor starts from and commits are compared
    // with: GetItemText, or a masked cell's secret itself.
    virtual std::string GetEditText(int row, int col);
    virtual std::string GetTipTitle(int row, int col);
    virtual int GetTipValue(int row, int col);
    virtual std::string GetTipText(int row, int col);
    // Stores a committed edit.
    virtual void SetItemText(int row, int col, std::string text) = 0;
    virtual void GetDataRect(platform::draw::Rect* rect);
    virtual int FindComboItem(int row, int col, std::string text);
    virtual int GetDropDownHeight(int row, int col);
    virtual platform::draw::ColorRef GetCellTextColor(int row, int col);
    virtual platform::draw::ColorRef GetCellBkColor(int row, int col);
    // The most lines (SplitTextLines) of any cell of the row, at least 1.
    virtual int GetRowLineCount(int row);
    // Column `col`'s share of the character range x0..x1: its width times
    // (x1 - x0 + 1) over the sum of all widths, in single precision,
    // truncated; `start` (may be null) gets x0 plus the shares of the columns
    // before it. 0 for a column outside the table.
    virtual int ScaleColumn(int x0, int x1, int col, int* start);
    // Writes the header row as fixed-width text lines (each "%s\n", x0
    // blanks first, every column padded to its share), the lines of a
    // multi-line header cell one below the other; without a file appends
    // them to m_strText. Everything is written at once; 0 when the file
    // took less than all of it.
    virtual int WriteHeaderText(FILE* file, int x0, int x1);
    // Empties m_strText and writes the header (when asked) and every data row
    // the same way, one line per row; without a file the text stays in
    // m_strText. 0 when the file took less than all of it.
    virtual int WriteTableText(FILE* file, int x0, int x1, int withHeader);
    virtual int IsCellFlagged(int row, int col);
    virtual int IsMultiLineCell(int row, int col);
    virtual int GetUserFlag();
    virtual int GetHScrollStep();
    virtual void Refresh();
    // The combo editor of a cell (a child of the grid, owned by the derived table), or null.
    virtual CTabCombo* GetCellCombo(int row, int col);
    virtual std::string GetComboText(int row, int col, int index);
    virtual int GetTotalWidth();
    virtual int GetTotalHeight();
    virtual void GetCellRect(int row, int col, platform::draw::Rect* rect);
    virtual int GetHScrollPage();
    virtual int OnAppendRow();
    virtual int OnDeleteRow(int row);
    virtual int OnInsertRow(int row);
    virtual int OnCopyRow(int row);
    virtual int OnPasteRow(int row);
    virtual int OnPasteExcelRows();
    virtual int OnUserHook1();
    virtual int OnUserHook2();
    virtual int OnCellButton(int id);
    virtual int OnHeaderClick(int col);
    // Puts every setting back to its constructor default.
    virtual void ResetState();
    // The menu the right button shows (its texts and greying are set by
    // position afterwards), or null for none: by default a copy of sub-menu
    // 2 of menu resource 32703 with the pictures of toolbar resource 32708,
    // without its last separator and spreadsheet paste (32804) when
    // m_bExcelPasteItem is clear; null when no menu 32703 is registered.
    virtual std::unique_ptr<platform::ui::PopupMenu> MakeRowMenu();

    // ---- creation ----
    // Makes the grid a hidden child of `owner` at `rect` (owner's client
    // coordinates, narrowed to the columns' total width) with the control
    // id; the owner receives the notifications. 0 without an owner.
    int Create(const platform::draw::Rect& rect, QWidget* owner, int id);
    // Takes the window from its owner, hidden, and forgets its scroll state,
    // so that a later Create lays it out afresh; the object stays (a host
    // dialog that ends calls it).
    void DestroyWindow();
    void SetShowTips(int show) { m_bShowTips = show; }
    void SetEatEscape(int eat) { m_bEatEscape = eat; }

    // ---- geometry ----
    // Out: the cell under a client point, or row -1 (col unchanged); points
    // on cell edges hit nothing.
    void HitTest(platform::draw::Point point, int* row, int* col);
    int IsRowVisible(int row);
    int IsColumnVisible(int) { return 1; }
    int IsHalfRowColumn(int col) const;
    // The client rectangle: the window less the scroll bars shown.
    platform::draw::Rect GetClientRect() const;

    // ---- scrolling and sizing ----
    void SetupScrollBars();
    void UpdateVScrollBar();
    void UpdateHScrollBar();
    // A new requested size; with `fit` the size less the bars that will be
    // needed, so that the grown window ends at the given size.
    void SetTableSize(int width, int height, int fit);
    void ResizeWindow(int width, int height);
    void ShowVScrollBar();
    void HideVScrollBar();
    void ShowHScrollBar();
    void HideHScrollBar();
    int FitsHorizontally();
    int FitsVertically();
    int GetVisibleRowCount();
    // WM_VSCROLL, WM_HSCROLL (scroll code, thumb position) and one wheel
    // message (its distance; only the sign counts).
    void OnVScroll(uint32_t code, int thumb);
    void OnHScroll(uint32_t code, int thumb);
    void OnMouseWheel(int delta);

    // ---- painting ----
    void DrawCellText(platform::draw::DrawContext* pDC, int row, int col, const std::string& text);
    void DrawCellImage(platform::draw::DrawContext* pDC, int row, int col, int id);
    void DrawBackgroundBitmap(platform::draw::DrawContext* pDC, int id);
    // The line from `pos` up to the next CR LF (pos moves behind it), or the rest.
    static std::string ReadTextLine(size_t& pos, const std::string& text);
    void RedrawCell(int row, int col);
    void RedrawRow(int row);
    void RefreshColumn(int col);
    void RedrawAllCells();

    // ---- input and editing ----
    void StartTextEdit(int row, int col);
    void StartComboEdit(int row, int col);
    void EndTextEdit(int row, int col, int visible = 1);
    void EndComboEdit(int row, int col, int visible = 1);
    void FindNextCellRight(int row, int col, int* outRow, int* outCol);
    void FindNextCellLeft(int row, int col, int* outRow, int* outCol);
    void FindNextCellUp(int row, int col, int* outRow, int* outCol);
    void FindNextCellDown(int row, int col, int* outRow, int* outCol);
    void SelectSingleRow(int row);
    void ToggleRowSelection(int row);
    void ExtendRowSelection(int row);
    int IsRowSelected(int row);
    // Opens a tip with `text` as its title at a screen point (closes an open one).
    void ShowTipAt(platform::draw::Point screen, const std::string& text);
    void SetEditOrig(const std::string& text);
    int IsPointOverText(int row, int col, platform::draw::Point point);
    // Mouse handlers with client points (the Qt events call them).
    void OnLButtonDown(Qt::KeyboardModifiers keys, platform::draw::Point point);
    void OnLButtonUp();
    void OnMouseMove(platform::draw::Point point);
    // The right button at a client point: selects as the left button does in
    // column 1, places the editor, then shows the row menu when m_bRowMenu is set.
    void OnRButtonDown(Qt::KeyboardModifiers keys, platform::draw::Point point);

    // ---- row menu, row counting and text export ----
    // The six row commands (32789 "新增", 32793 "删除", 32790 "插入", a
    // separator, 32792 "拷贝", 32791 "粘贴") as a menu made in code.
    std::unique_ptr<platform::ui::PopupMenu> BuildRowMenu();
    // Runs a row command's hook: a hook answering exactly 1 refreshes the
    // table, or, for the copy, enables the paste items. False for another id.
    bool OnRowCommand(int id);
    // Counts a row inserted at `row` (1..rows + 1) and makes it current;
    // other rows do nothing.
    void InsertRow(int row);
    // Counts row `row` (1..rows) as removed; the current row stays in the table.
    void DeleteRow(int row);
    // WriteTableText into a file that is replaced only once the whole text
    // is written (a GBK path); 0 and the old file kept on any failure.
    int SaveTableText(const std::string& path, int x0, int x1, int withHeader);
    // Appends blanks until the text is `width` bytes long (a longer one stays). 1.
    static int PadText(std::string& text, int width);
    // Cuts a text of any length at its line feeds (dropped, except that the
    // text's last character always stays in the last line); "" gives no
    // lines. Answers the count.
    static int SplitTextLines(const std::string& text, std::vector<std::string>* lines);

protected:
    // Dark along the top and down the left, light along the bottom and up the right of `c`.
    void DrawOuterFrame(platform::draw::DrawContext* pDC, const platform::draw::Rect& c);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnCreate();
    bool OnWindowMessage(platform::ui::WindowMessageEvent& message);
    void CommitTextEdit();
    void CommitComboEdit();
    void MoveEditor(uint32_t message);
    void OnCellButtonClick();
    void NotifyOwner(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void ShowRowMenu();
    // x0 blanks, then each column's text padded to its share of x0..x1.
    std::string FixedWidthLine(int x0, int x1, const std::vector<std::string>& cells);
    void SetCurrentRow(int row, int col);
    void PlaceEditorOn(int row, int col);
    // Hides an editor window; a focused one first gives the focus to the grid.
    void HideEditorWindow(QWidget* editor);
    void HideOpenEditor();
    void WatchForEscape(QWidget* editor);
    platform::draw::Rect ClampedEditorRect(int row, int col);
    platform::draw::Rect ButtonZone(int row, int col);
    void DrawFixedGradient(platform::draw::DrawContext* pDC, const platform::draw::Rect& rect);
    void DrawRowMark(platform::draw::DrawContext* pDC, const platform::draw::Rect& rect);
    // The state of one scroll direction, for the update both directions share.
    struct ScrollAxis {
        int& shown;
        int& min;
        int& max;
        int& pos;
        void (CTableWnd::*showBar)();
        void (CTableWnd::*hideBar)();
    };
    void UpdateScrollBar(QScrollBar* bar, bool fits, ScrollAxis axis);
    void ClearSelection();
    // A click's selection change: Ctrl toggles, Shift extends, else the row alone.
    void SelectRowByKeys(Qt::KeyboardModifiers keys, int row);
    void SetBarRange(QScrollBar* bar, int min, int max);
    void SetBarPos(QScrollBar* bar, int pos);
    void LayoutBars();
    void OnBarAction(QScrollBar* bar, int action);
    bool IsLastHalfRowCell(int row, int col) const;
    int ColumnCount() const { return int(m_arColWidths.size()); }

    QScrollBar* m_pVBar = nullptr;
    QScrollBar* m_pHBar = nullptr;
};

// Puts `grid` over the placeholder control `id` of `dialog`: creates it with
// the placeholder's rectangle, the dialog as owner and the same id, and shows
// it with the show command (SW_HIDE keeps it hidden). The placeholder is
// neither moved nor hidden. 0 when the dialog has no such control.
int PlaceTableWndOnControl(QWidget* dialog, CTableWnd* grid, int id, int showCommand);

}  // namespace tablekit
