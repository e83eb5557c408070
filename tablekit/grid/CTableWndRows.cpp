// The grid's right-button row menu, the row counting of derived tables and
// the writing of the table as fixed-width text.

#include "tablekit/grid/CTableWnd.h"

#include "tablekit/grid/TableKitMessages.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/MenuResources.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstdio>

namespace tablekit {

using platform::draw::Point;
namespace ui = platform::ui;

namespace {

// Menu texts are kept as GBK bytes and the menu takes wide text, so each caption passes through
// here last, after any formatting has been done on the bytes.
std::wstring RowMenuText(const std::string& gbk) { return platform::gbkToWide(gbk); }

// printf of a row-menu text (GBK format and noun), as long as it comes out.
template <class... Args>
std::string RowMenuFormat(const char* format, Args... args) {
    // The first pass has no buffer and only measures. Its result leaves out the terminating zero,
    // so the buffer gets one byte more for the second pass and resize drops that byte again. An
    // error (negative) or an empty result both answer an empty string.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return std::string();
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(size_t(length));
    return text;
}

// Writes the whole text; false when the file took less than all of it.
bool WriteWholeText(FILE* file, const std::string& text) {
    // The flush makes an error show up here that fwrite could still hide, since fwrite may only
    // have filled the stream's buffer. An empty text skips the write but still flushes.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) return false;
    return std::fflush(file) == 0;
}

}  // namespace

// ---------------------------------------------------------------- the row menu

std::unique_ptr<ui::PopupMenu> CTableWnd::BuildRowMenu() {
    // The separator takes a position too: it is 3, copy is 4 and paste is 5, the same positions
    // ShowRowMenu addresses.
    auto menu = std::make_unique<ui::PopupMenu>();
    menu->appendItem(ID_ROW_ADD, RowMenuText("新增"));
    menu->appendItem(ID_ROW_DELETE, RowMenuText("删除"));
    menu->appendItem(ID_ROW_INSERT, RowMenuText("插入"));
    menu->appendSeparator();
    menu->appendItem(ID_ROW_COPY, RowMenuText("拷贝"));
    menu->appendItem(ID_ROW_PASTE, RowMenuText("粘贴"));
    return menu;
}

std::unique_ptr<ui::PopupMenu> CTableWnd::MakeRowMenu() {
    // Sub-menu 2 of the drawing library's menu resource, with its toolbar's
    // pictures; no menu when the process holds no such resource.
    std::unique_ptr<ui::PopupMenu> resource = ui::loadMenuResource(kRowMenuResource);
    ui::PopupMenu* rows = resource != nullptr ? resource->submenuAt(kRowMenuPosition) : nullptr;
    if (rows == nullptr) return nullptr;
    // rows belongs to resource, which is destroyed on return, so the caller gets a copy of its own
    // that it can retitle and disable.
    std::unique_ptr<ui::PopupMenu> menu = rows->deepCopy();
    ui::attachToolbarImages(*menu, kRowMenuImages);
    if (!m_bExcelPasteItem) {
        // The spreadsheet paste and the separator before it.
        menu->removeByPosition(7);
        // The higher position has to go first: with 6 removed first, the paste item would move
        // down to 6 and position 7 would no longer name it. Positions 0 to 5 keep their numbers.
        menu->removeByPosition(6);
    }
    return menu;
}

void CTableWnd::OnRButtonDown(Qt::KeyboardModifiers keys, Point point) {
    if (point.y <= m_nHeaderHeight) return;
    int row = -1;
    int col = 1;
    HitTest(point, &row, &col);
    // This cell ends the click altogether: no selection, no editor and no menu.
    if (row >= 0 && IsLastHalfRowCell(row, col)) return;
    if (row >= 1) {
        // Only column 1 changes the selection; the editor then moves to the clicked cell whatever
        // the column. A click with a row below 1 skips both steps but can still open the menu,
        // which then works on the current row.
        if (col == 1) SelectRowByKeys(keys, row);
        PlaceEditorOn(row, col);
    }
    if (m_bRowMenu) ShowRowMenu();
}

void CTableWnd::ShowRowMenu() {
    std::unique_ptr<ui::PopupMenu> menu = MakeRowMenu();
    if (menu == nullptr) return;
    const char* noun = m_strRowNoun.c_str();
    // The texts name the current row, the one OnRowCommand will act on. With 5 rows, current row 3
    // and the noun "行", adding reads "新增第6行" and deleting "删除第3行".
    const int row = m_nCurRow;
    menu->setTextByPosition(0, RowMenuText(RowMenuFormat("新增第%d%s", m_nRows + 1, noun)));
    menu->setTextByPosition(1, RowMenuText(RowMenuFormat("删除第%d%s", row, noun)));
    menu->setTextByPosition(2, RowMenuText(RowMenuFormat("插入一%s到第%d%s前", noun, row, noun)));
    menu->setTextByPosition(4, RowMenuText(RowMenuFormat("拷贝第%d%s到剪贴板", row, noun)));
    menu->setTextByPosition(5, RowMenuText(RowMenuFormat("剪贴板粘贴到第%d%s前", row, noun)));
    menu->setTextByPosition(7, RowMenuText(RowMenuFormat("剪贴板粘贴到第%d%s前(从Excel拷贝)", row, noun)));
    // In an empty table no row qualifies, so just the add item, which needs no current row, can be
    // enabled.
    const bool rowInTable = m_nRows > 0 && row >= 1 && row <= m_nRows;
    menu->enableByPosition(0, m_bMenuAdd != 0);
    menu->enableByPosition(1, m_bMenuDelete && rowInTable);
    menu->enableByPosition(2, m_bMenuInsert && rowInTable);
    menu->enableByPosition(4, m_bMenuCopy && rowInTable);
    menu->enableByPosition(5, m_bMenuPaste && rowInTable);
    // Spreadsheet rows also go into an editable current cell before any copy;
    // never into a row the table does not have.
    menu->enableByPosition(7, rowInTable && (m_bMenuPaste || CanEditCell(row, m_nCurCol)));
    menu->trackAtCursor(this);
}

// The result tells whether the id was one of the menu's, not whether the action worked; a refused
// action still answers true.
bool CTableWnd::OnRowCommand(int id) {
    int answer = 0;
    switch (id) {
    case ID_ROW_ADD: answer = OnAppendRow(); break;
    case ID_ROW_DELETE: answer = OnDeleteRow(m_nCurRow); break;
    case ID_ROW_INSERT: answer = OnInsertRow(m_nCurRow); break;
    case ID_ROW_COPY:
        // A successful copy unlocks the paste item for the next time the menu is shown. Copying
        // changes no cell, so this case leaves without a Refresh.
        if (OnCopyRow(m_nCurRow) == 1) m_bMenuPaste = 1;
        return true;
    case ID_ROW_PASTE: answer = OnPasteRow(m_nCurRow); break;
    case ID_ROW_PASTE_EXCEL: answer = OnPasteExcelRows(); break;
    default: return false;
    }
    if (answer == 1) Refresh();
    return true;
}

// ---------------------------------------------------------------- row counting

void CTableWnd::InsertRow(int row) {
    // One past the last row is allowed and means appending: with 5 rows, 1 to 6 pass. This method
    // changes the count and the current row but moves no cell contents.
    if (row < 1 || row > m_nRows + 1) return;
    ++m_nRows;
    const int previous = m_nCurRow;
    m_nCurRow = row;
    // The count and the current row are both updated before the owner hears of it, so an owner
    // that asks the grid back sees the new state.
    NotifyOwner(msg::CurrentRowSet, uintptr_t(m_nCurRow), ui::lParamFromObject(this));
    if (previous > m_nVPos) RedrawCell(previous, 1);
    if (row > m_nVPos) RedrawCell(row, 1);
    UpdateVScrollBar();
    // Every row from the inserted one down now shows what stood one row higher, through the new
    // last row.
    for (int r = row; r <= m_nRows; ++r) RedrawRow(r);
}

void CTableWnd::DeleteRow(int row) {
    if (row < 1 || row > m_nRows) return;
    // The old count is kept for the last loop: the row that has just fallen off the end must be
    // redrawn as well, or its old contents would stay on the screen.
    const int oldLast = m_nRows;
    --m_nRows;
    const int previous = m_nCurRow;
    // std::clamp needs a lower bound not above the upper one, so the empty table is handled apart
    // and gets 0. Deleting from 5 rows with row 5 current makes row 4 current; with row 2 current
    // the number stays 2.
    m_nCurRow = m_nRows > 0 ? std::clamp(m_nCurRow, 1, m_nRows) : 0;
    NotifyOwner(msg::CurrentRowSet, uintptr_t(m_nCurRow), ui::lParamFromObject(this));
    UpdateVScrollBar();
    if (previous > m_nVPos) RedrawCell(previous, 1);
    if (m_nCurRow > m_nVPos) RedrawCell(m_nCurRow, 1);
    for (int r = row; r <= oldLast; ++r) RedrawRow(r);
}

// ---------------------------------------------------------------- fixed-width text

int CTableWnd::PadText(std::string& text, int width) {
    // The width is tested for being positive before the cast, as a negative one would turn into a
    // huge size_t. Widths count bytes, so a double-byte character takes two, and a longer text is
    // left uncut.
    if (width > 0 && text.size() < size_t(width)) text.append(size_t(width) - text.size(), ' ');
    return 1;
}

// "a\nb\n" gives "a" and "b\n": the feed at 1 lies before the last index 3 and cuts, the one at 3
// does not. A lone "\n" is one line; an empty text has none and answers 0.
int CTableWnd::SplitTextLines(const std::string& text, std::vector<std::string>* lines) {
    lines->clear();
    if (text.empty()) return 0;
    size_t start = 0;
    // A line feed that is the text's last character stays in the last line.
    const size_t lastCut = text.size() - 1;
    for (size_t feed = text.find('\n'); feed != std::string::npos && feed < lastCut; feed = text.find('\n', start)) {
        lines->push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    lines->push_back(text.substr(start));
    return int(lines->size());
}

int CTableWnd::GetRowLineCount(int row) {
    // Starting at 1 gives a row of empty cells one line, although SplitTextLines answers 0 for
    // each of them.
    int most = 1;
    std::vector<std::string> lines;
    for (int col = 1; col <= ColumnCount(); ++col) most = std::max(most, SplitTextLines(GetItemText(row, col), &lines));
    return most;
}

// Shares the inclusive span x0 to x1 among the columns in proportion to their widths. Widths 50,
// 100, 50 over 0 to 79 give 20, 40 and 20, and column 3 starts at 60. Shares are cut to whole
// numbers, so their sum can fall short of the span. A column outside the table answers 0.
int CTableWnd::ScaleColumn(int x0, int x1, int col, int* start) {
    long long total = 0;
    for (int width : m_arColWidths) total += width;
    const float span = float(x1 - x0 + 1);
    const auto share = [&](int c) {
        // Without the test, columns that are all 0 wide would divide by zero.
        return total != 0 ? int(float(m_arColWidths[size_t(c - 1)]) * span / float(total)) : 0;
    };
    int begin = x0;
    for (int c = 1; c < col && c <= ColumnCount(); ++c) begin += share(c);
    if (start != nullptr) *start = begin;
    return col >= 1 && col <= ColumnCount() ? share(col) : 0;
}

std::string CTableWnd::FixedWidthLine(int x0, int x1, const std::vector<std::string>& cells) {
    // x0 serves as the left margin in spaces; a negative one gives no margin.
    std::string line(size_t(std::max(x0, 0)), ' ');
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        // A cell longer than its share keeps its full length and pushes the cells after it to the
        // right.
        PadText(cell, ScaleColumn(x0, x1, int(i) + 1, nullptr));
        line += cell;
    }
    return line;
}

int CTableWnd::WriteHeaderText(FILE* file, int x0, int x1) {
    std::vector<std::vector<std::string>> headerLines(static_cast<size_t>(ColumnCount()));
    for (int col = 1; col <= ColumnCount(); ++col) SplitTextLines(GetItemText(0, col), &headerLines[size_t(col - 1)]);
    std::string text;
    const int count = GetRowLineCount(0);
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> cells;
        for (const std::vector<std::string>& lines : headerLines) {
            // A column with fewer lines than the tallest heading is filled with a space, which
            // FixedWidthLine pads to the column's share, so the columns after it stay in place.
            cells.push_back(size_t(i) < lines.size() ? lines[size_t(i)] : std::string(" "));
        }
        text += FixedWidthLine(x0, x1, cells) + "\n";
    }
    // Without a file the header is appended, not assigned, so a caller that wants a fresh text
    // must clear m_strText first, as WriteTableText does.
    if (file == nullptr) {
        m_strText += text;
        return 1;
    }
    return WriteWholeText(file, text) ? 1 : 0;
}

int CTableWnd::WriteTableText(FILE* file, int x0, int x1, int withHeader) {
    m_strText.clear();
    // The header joins the rows in m_strText, so that a file gets all at once.
    if (withHeader) WriteHeaderText(nullptr, x0, x1);
    for (int row = 1; row <= m_nRows; ++row) {
        std::vector<std::string> cells;
        for (int col = 1; col <= ColumnCount(); ++col) cells.push_back(GetItemText(row, col));
        m_strText += FixedWidthLine(x0, x1, cells) + "\n";
    }
    // With no file the text stays in m_strText for the caller; SaveTableText picks it up there.
    if (file == nullptr) return 1;
    const std::string text = std::move(m_strText);
    // A moved-from string has no guaranteed contents, so it is emptied explicitly.
    m_strText.clear();
    return WriteWholeText(file, text) ? 1 : 0;
}

int CTableWnd::SaveTableText(const std::string& path, int x0, int x1, int withHeader) {
    WriteTableText(nullptr, x0, x1, withHeader);
    const std::string text = std::move(m_strText);
    m_strText.clear();
    return platform::writeFileReplacing(platform::ansiPathToUtf8(path), text) ? 1 : 0;
}

}  // namespace tablekit
