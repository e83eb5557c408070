/*
 * Turns a list of cell definitions into the answers a grid asks for, such as texts, colours,
 * editors and edit permission. The building operations append cells and index them by row and cell
 * column, while the grid asks by display column, which FindCell translates through the
 * visible-column list. UpdateContent calls FillTable and then derives widths, header height and
 * row count from the definitions. An edit goes through SetItemText, which writes the bound
 * variable, calls the OnValueChanged hook and runs the rules. Hook and rules may rebuild the
 * table, so a cell pointer held across them must be looked up or checked again.
 */
#include "tablekit/easytable/CEasyTableWnd.h"

#include "tablekit/grid/CTabCombo.h"
#include "tablekit/grid/KitBitmaps.h"

#include "drawing/TextLists.h"
#include "platform/draw/Font.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace tablekit {

using platform::draw::ColorRef;
using platform::draw::DrawContext;
using platform::draw::Rect;

namespace {

// The row fills the upper 32 bits and the column the lower: (2, 3) becomes 0x0000000200000003. The
// step through uint32_t keeps a negative column, such as the -1 from MapColumn, from spreading its
// sign into the row bits.
uint64_t EasyCellKey(int row, int col) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }

// The entries of a list ended by -1 (none for a null list).
std::vector<int> EasyListUpToEnd(const int* list) {
    std::vector<int> entries;
    // Nothing but the -1 stops this loop, so every non-null list must contain one.
    for (size_t i = 0; list != nullptr && list[i] != -1; ++i) entries.push_back(list[i]);
    return entries;
}

// Labels without their own colour: black in the row-label column, grey elsewhere.
constexpr ColorRef kEasyLabelGrey = 0x646464;

}  // namespace

CEasyTableWnd::CEasyTableWnd() { m_nHeaderHeight = 0; }

CEasyTableWnd::~CEasyTableWnd() {
    // The cells hold plain pointers to the choice lists, so they go before the lists do.
    ResetItems();
    m_arChoiceLists.clear();
    ClearLayout();
}

// ---------------------------------------------------------------- building

int CEasyTableWnd::ResetItems() {
    // The index holds plain pointers to cells owned by m_arCells, so both must be emptied
    // together. The choice lists stay, and equal choices added later find their list and its
    // editor again.
    m_cellIndex.clear();
    m_arCells.clear();
    m_arTableRules.clear();
    m_nRowCount = 0;
    // A new cell may get the address of a deleted one, so comparing pointers cannot reveal a
    // rebuild; StillHolds compares this counter as well.
    ++m_nGeneration;
    return 1;
}

int CEasyTableWnd::AccumulateWidths(int* list) {
    // The loop below starts at index 1, so a list holding only the end mark has to be caught here
    // or it would read past the end.
    if (list == nullptr || list[0] == -1) return 1;
    // Changes the caller's array in place: {50, 80, 70, -1} becomes {50, 130, 200, -1}.
    for (size_t i = 1; list[i] != -1; ++i) list[i] += list[i - 1];
    return 1;
}

int CEasyTableWnd::SetColumns(int rows, int headerBitmap, const int* positions, const std::string* headers) {
    m_nRowCount = rows;
    m_nHeaderBitmap = headerBitmap;
    m_arColPos.clear();
    // A header bitmap takes precedence: header texts passed along with one are not used.
    m_bHeaderTexts = headerBitmap == 0 && headers != nullptr;
    const std::vector<int> bounds = EasyListUpToEnd(positions);
    m_arColPos.push_back(0);
    // N boundaries make N - 1 columns; writing the test as i + 1 also copes with an empty list,
    // where size() - 1 would wrap around. {0, 60, 150} gives widths 60 and 90. If SetColumnWidth
    // gave column 1 a width of 100, the positions become 0, 100, 190, since each one builds on the
    // one before.
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        int width = bounds[i + 1] - bounds[i];
        if (GetColumnWidth(int(i) + 1) != -1) width = GetColumnWidth(int(i) + 1);
        m_arColPos.push_back(m_arColPos.back() + width);
    }
    // A lone 0 bounds no column, so the list is emptied; code that reads the last position tests
    // for empty.
    if (m_arColPos.size() == 1) m_arColPos.clear();
    if (m_bHeaderTexts) {
        // The headers array needs one text for each column. The texts become ordinary label cells
        // in row 0, so FindCell and GetItemText serve them too.
        for (int c = 1; c <= ColumnCountOfTable(); ++c) AddLabelCell(0, c, "%s", headers[c - 1].c_str());
    }
    SetEatEscape(1);
    return 1;
}

CEasyCell* CEasyTableWnd::AddCell(int row, int col, int kind, void* var, const char* format) {
    auto cell = std::make_unique<CEasyCell>();
    cell->m_nRow = row;
    cell->m_nCol = col;
    cell->m_nKind = kind;
    cell->m_pVar = var;
    cell->SetFormat(format);
    // emplace leaves an existing entry alone: if a position is added twice, look-ups keep finding
    // the first cell, while the caller receives the second. The row is not checked against
    // m_nRowCount here, so a cell may be added before its row is counted, as CEasyInput does.
    m_cellIndex.emplace(EasyCellKey(row, col), cell.get());
    m_arCells.push_back(std::move(cell));
    // Each cell is a separate heap object, so the pointer stays valid while m_arCells grows and
    // until ResetItems.
    return m_arCells.back().get();
}

CEasyChoiceList* CEasyTableWnd::FindOrAddChoiceList(const std::vector<std::string>* texts,
                                                    const std::vector<int>* bitmaps, const std::string* values,
                                                    int editable) {
    if (texts == nullptr && bitmaps == nullptr) return nullptr;
    const size_t count = texts != nullptr ? texts->size() : bitmaps->size();
    std::vector<std::string> storedValues;
    // The values array has no length of its own and must hold at least as many entries as there
    // are choices.
    if (values != nullptr) storedValues.assign(values, values + count);
    const int kind = texts != nullptr ? 1 : 2;
    for (const auto& list : m_arChoiceLists) {
        if (list->m_nListKind != kind || list->m_arValues != storedValues) continue;
        // The editable flag is part of the comparison because cells sharing a list also share its
        // one drop-down editor.
        if (kind == 1 && list->m_arTexts == *texts && list->m_bEditable == editable) return list.get();
        if (kind == 2 && list->m_arBitmaps == *bitmaps) return list.get();
    }
    auto list = std::make_unique<CEasyChoiceList>();
    list->m_nListKind = kind;
    list->m_arValues = std::move(storedValues);
    if (kind == 1) {
        list->m_arTexts = *texts;
        list->m_bEditable = editable;
    } else {
        list->m_arBitmaps = *bitmaps;
        // The texts of a bitmap list are its indexes, which lets FindComboItem find a picture by
        // searching for the text "2".
        for (size_t i = 0; i < bitmaps->size(); ++i) list->m_arTexts.push_back(std::to_string(i));
    }
    m_arChoiceLists.push_back(std::move(list));
    return m_arChoiceLists.back().get();
}

// Text choices from an array of count texts, or, when allowed and count < 1,
// from one comma-separated text.
void CEasyTableWnd::AttachTextChoices(CEasyCell* cell, int count, const std::string* texts,
                                      const std::string* values, int editable, bool commaList) {
    if (texts == nullptr) return;
    std::vector<std::string> choices;
    if (count >= 1) {
        choices.assign(texts, texts + count);
    } else if (commaList) {
        // With count 0, the single text "a,b,c" gives three choices. The text and list cells pass
        // commaList as false, so with count 0 they stay plain fields without choices.
        drawing::SplitCommaList(texts[0], &choices);
    } else {
        return;
    }
    // When values accompany a comma-separated text, they must match the number of choices the
    // split produced, not count.
    cell->m_pChoices = FindOrAddChoiceList(&choices, nullptr, values, editable);
    cell->m_bHasChoices = 1;
}

CEasyCell* CEasyTableWnd::AddComboCell(int row, int col, int* var, int count, const std::string* texts,
                                       const int* bitmaps, const std::string* values, int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_INT, var, "%d");
    // Texts win when both texts and bitmaps are given.
    if (texts != nullptr) {
        AttachTextChoices(cell, count, texts, values, editable, true);
    } else if (bitmaps != nullptr) {
        // The max keeps a negative count from putting the end of the range before its start.
        const std::vector<int> ids(bitmaps, bitmaps + std::max(count, 0));
        cell->m_pChoices = FindOrAddChoiceList(nullptr, &ids, values, 0);
        cell->m_bHasChoices = 1;
    }
    return cell;
}

CEasyCell* CEasyTableWnd::AddComboCell(int row, int col, int16_t* var, int count, const std::string* texts,
                                       const int* bitmaps, const std::string* values, int editable) {
    // The cast selects the int overload. The cell is built without a variable, and then kind and
    // pointer are replaced together, so the 16-bit variable is never bound to a cell of int kind.
    CEasyCell* cell = AddComboCell(row, col, static_cast<int*>(nullptr), count, texts, bitmaps, values, editable);
    cell->m_nKind = EASY_SHORT;
    cell->m_pVar = var;
    return cell;
}

CEasyCell* CEasyTableWnd::AddFloatCell(int row, int col, float* var, const char* format, int count,
                                       const std::string* texts, int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_FLOAT, var, format);
    AttachTextChoices(cell, count, texts, nullptr, editable, true);
    return cell;
}

CEasyCell* CEasyTableWnd::AddDoubleCell(int row, int col, double* var, const char* format, int count,
                                        const std::string* texts, int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_DOUBLE, var, format);
    AttachTextChoices(cell, count, texts, nullptr, editable, true);
    return cell;
}

CEasyCell* CEasyTableWnd::AddTextCell(int row, int col, char* buffer, std::size_t size, int count,
                                      const std::string* texts, int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_TEXT, buffer, "%s");
    cell->m_nBufSize = size;
    AttachTextChoices(cell, count, texts, nullptr, editable, false);
    return cell;
}

CEasyCell* CEasyTableWnd::AddMaskedCell(int row, int col, std::string* var) {
    // No choices are passed, so a masked cell is a plain text field; the flag alone sets it apart.
    CEasyCell* cell = AddTextCell(row, col, var);
    if (cell != nullptr) cell->m_bMasked = 1;
    return cell;
}

CEasyCell* CEasyTableWnd::AddMaskedCell(int row, int col, char* buffer, std::size_t size) {
    CEasyCell* cell = AddTextCell(row, col, buffer, size);
    if (cell != nullptr) cell->m_bMasked = 1;
    return cell;
}

CEasyCell* CEasyTableWnd::AddTextCell(int row, int col, std::string* var, int count, const std::string* texts,
                                      int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_TEXT, var, "%s");
    // m_pVar is untyped, so this flag is what tells a std::string from a character buffer and must
    // agree with the pointer passed.
    cell->m_bCString = 1;
    AttachTextChoices(cell, count, texts, nullptr, editable, false);
    return cell;
}

CEasyCell* CEasyTableWnd::AddListCell(int row, int col, char* buffer, std::size_t size, int count,
                                      const std::string* texts, const std::string* values, int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_TEXT, buffer, "%s");
    cell->m_nBufSize = size;
    AttachTextChoices(cell, count, texts, values, editable, false);
    return cell;
}

CEasyCell* CEasyTableWnd::AddListCell(int row, int col, std::string* var, int count, const std::string* texts,
                                      const std::string* values, int editable) {
    CEasyCell* cell = AddCell(row, col, EASY_TEXT, var, "%s");
    cell->m_bCString = 1;
    AttachTextChoices(cell, count, texts, values, editable, false);
    return cell;
}

CEasyCell* CEasyTableWnd::AddCheckCell(int row, int col, int* var, const std::string* symbols) {
    CEasyCell* cell = AddCell(row, col, EASY_CHECK, var, "%s");
    // A non-null symbols array must hold two texts, the unchecked one first.
    cell->m_strUnchecked = symbols != nullptr ? symbols[0] : "ㄨ";
    cell->m_strChecked = symbols != nullptr ? symbols[1] : "√";
    return cell;
}

CEasyCell* CEasyTableWnd::AddLabelCell(int row, int col, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The caption is fixed at this point; later changes to the arguments show only after the label
    // is added again.
    const std::string caption = FormatEasyTextV(format, args);
    va_end(args);
    CEasyCell* cell = AddCell(row, col, EASY_TEXT, nullptr, "%s");
    cell->m_nKind = EASY_LABEL;
    cell->m_strCaption = caption;
    return cell;
}

// Table rules run after each edit made through SetItemText, ahead of the edited cell's own rules.
// They run without a cell, so the state kinds 6, 7 and 8 have no effect as table rules.
int CEasyTableWnd::AddRule(int kind, int a, int b, int c) {
    m_arTableRules.push_back(MakeEasyRule(kind, a, b, c));
    return 1;
}

void CEasyTableWnd::SetEditMode(int mode) {
    // Mode 0 makes GetItemText show "---" for every cell but labels, and mode 2 makes CanEditCell
    // refuse all cells while their values stay visible.
    m_nEditMode = mode;
    if (mode == 2) SetShowTips(0);
}

namespace {
// Stores `value` at number - 1, growing the array with -1; numbers below 1 are ignored.
void StoreEasyNumbered(std::vector<int>* array, int number, int value) {
    if (number < 1) return;
    // The gaps are filled with -1, which means "not set": storing row 5 in an empty array leaves
    // rows 1 to 4 at -1.
    if (array->size() < size_t(number)) array->resize(size_t(number), -1);
    (*array)[size_t(number - 1)] = value;
}
int ReadEasyNumbered(const std::vector<int>& array, int number) {
    return number >= 1 && size_t(number) <= array.size() ? array[size_t(number - 1)] : -1;
}
}  // namespace

void CEasyTableWnd::SetColumnState(int col, int state) {
    // The number is a cell column, not a display column, since GetEditState reads the array by
    // cell column.
    StoreEasyNumbered(&m_arColStates, col, state);
    if (m_nEditMode == 2) SetShowTips(0);
}

void CEasyTableWnd::SetRowState(int row, int state) {
    StoreEasyNumbered(&m_arRowStates, row, state);
    if (m_nEditMode == 2) SetShowTips(0);
}

// SetColumns reads the width while it builds the positions, so it has to be set before that call.
// A width of -1 restores the defined one.
void CEasyTableWnd::SetColumnWidth(int col, int width) { StoreEasyNumbered(&m_arColWidthSet, col, width); }

int CEasyTableWnd::GetColumnWidth(int col) const { return ReadEasyNumbered(m_arColWidthSet, col); }

int CEasyTableWnd::SetVisibleColumns(const int* list) {
    // The entries are cell columns in display order; a null or empty list shows all columns in
    // their own order.
    m_arVisibleCols = EasyListUpToEnd(list);
    return 1;
}

int CEasyTableWnd::SetHalfRowColumns(const int* list) {
    m_arHalfCols = EasyListUpToEnd(list);
    return 1;
}

void CEasyTableWnd::ClearLayout() {
    m_arRowStates.clear();
    m_arColStates.clear();
    m_arColWidthSet.clear();
    m_arColPos.clear();
    m_arVisibleCols.clear();
}

int CEasyTableWnd::SetCellBkColor(int row, int col, ColorRef color) {
    if (CEasyCell* cell = FindCell(row, col)) cell->SetBkColor(color);
    return 1;
}

// ---------------------------------------------------------------- look-ups

CEasyCell* CEasyTableWnd::FindCell(int row, int displayCol) {
    // With visible columns {1, 3, 4}, display column 2 finds the cell of column 3, and display
    // column 4 is refused. Row 0 is accepted, as the header cells live there.
    const int columns = m_arVisibleCols.empty() ? ColumnCountOfTable() : int(m_arVisibleCols.size());
    if (row < 0 || row > m_nRowCount || displayCol < 1 || displayCol > columns) return nullptr;
    const auto found = m_cellIndex.find(EasyCellKey(row, MapColumn(displayCol)));
    return found != m_cellIndex.end() ? found->second : nullptr;
}

int CEasyTableWnd::MapColumn(int displayCol) const {
    if (m_arVisibleCols.empty()) return displayCol;
    if (displayCol < 1 || size_t(displayCol) > m_arVisibleCols.size()) return -1;
    return m_arVisibleCols[size_t(displayCol - 1)];
}

// The reverse of MapColumn. A hidden column gives -1, which FindCell refuses.
int CEasyTableWnd::UnmapColumn(int cellCol) const {
    if (m_arVisibleCols.empty()) return cellCol;
    const auto found = std::find(m_arVisibleCols.begin(), m_arVisibleCols.end(), cellCol);
    return found != m_arVisibleCols.end() ? int(found - m_arVisibleCols.begin()) + 1 : -1;
}

int CEasyTableWnd::GetEditState(int row, int cellCol) {
    if (row < 1 || cellCol < 1) return ETCS_EDIT;
    const int rowState = ReadEasyNumbered(m_arRowStates, row);
    // A row state other than ETCS_EDIT decides at once; then a column state counts, then a row set
    // to ETCS_EDIT, and last the cell's own state. So a grey column stays grey in a row set to
    // ETCS_EDIT, while such a row overrides a cell that is grey by itself.
    if (rowState != -1 && rowState != ETCS_EDIT) return rowState;
    const int colState = ReadEasyNumbered(m_arColStates, cellCol);
    if (colState != -1) return colState;
    if (rowState == ETCS_EDIT) return ETCS_EDIT;
    const CEasyCell* cell = FindCell(row, UnmapColumn(cellCol));
    return cell != nullptr ? cell->m_nState : ETCS_EDIT;
}

// ---------------------------------------------------------------- rules

int CEasyTableWnd::ApplyRule(CEasyRule* rule, CEasyCell* cell) {
    // The result tells SetItemText how to go on: 0 for nothing done, 1 for done, 2 for a rebuild,
    // after which neither the rule nor the cell may be touched.
    switch (rule->m_nRuleKind) {
    case 1: RedrawRow(rule->m_nArg1); return 1;
    case 2: RefreshColumn(rule->m_nArg1); return 1;
    case 3: RedrawCell(rule->m_nArg1, rule->m_nArg2); return 1;
    case 4: Refresh(); return 2;
    case 5:
        if (m_pOwner == nullptr) return 0;
        platform::ui::sendWindowMessage(m_pOwner, uint32_t(rule->m_nArg1), uintptr_t(intptr_t(rule->m_nArg2)),
                                        intptr_t(rule->m_nArg3));
        return 1;
    case 6:
    case 7:
    case 8: break;
    default: return 0;
    }
    if (cell == nullptr) return 0;
    const int state = cell->EvalStateExpr(rule->m_strExpr);
    if (state == -1) return 0;
    int changed = 0;
    // Positions without a cell are skipped, and the result is 1 only if some cell was found. Only
    // the stored state changes; this step repaints nothing.
    const auto give = [&](int row, int col) {
        if (CEasyCell* target = FindCell(row, col)) {
            target->m_nState = state;
            changed = 1;
        }
    };
    if (rule->m_nRuleKind == 6) {
        for (int col = 1; col <= ColumnTotal(); ++col) give(rule->m_nArg1, col);
    } else if (rule->m_nRuleKind == 7) {
        for (int row = 1; row <= m_nRows; ++row) give(row, rule->m_nArg1);
    } else {
        give(rule->m_nArg1, rule->m_nArg2);
    }
    return changed;
}

void CEasyTableWnd::RunStateRules(CEasyCell* cell) {
    for (const auto& rule : cell->m_arRules) {
        // GetItemText calls this whenever a text is asked for, so the kinds that repaint, rebuild
        // or send messages must stay out. The state kinds merely set m_nState.
        if (rule->m_nRuleKind >= 6 && rule->m_nRuleKind <= 8) ApplyRule(rule.get(), cell);
    }
}

bool CEasyTableWnd::StillHolds(int row, int col, const CEasyCell* cell, uint64_t generation) {
    // The old pointer is only compared, never followed, so it may already be dangling. The
    // generation is checked first because a new cell could sit at the same address.
    return generation == m_nGeneration && FindCell(row, col) == cell;
}

// ---------------------------------------------------------------- the page's hooks

int CEasyTableWnd::FillTable() { return 1; }
// The callers pass the row and the cell column, already translated by MapColumn.
void CEasyTableWnd::OnValueChanged(int, int) {}

// ---------------------------------------------------------------- the grid's questions

void CEasyTableWnd::UpdateContent() {
    // Everything below is derived from the definitions, so FillTable must come first.
    FillTable();
    if (m_nEditRow > m_nRowCount || m_nEditCol > int(m_arColPos.size())) m_wndEdit.hide();
    for (const auto& list : m_arChoiceLists) list->CreateEditor(this);
    m_arColWidths.clear();
    const auto widthOf = [this](int col) {
        // With positions {0, 100, 190}, column 2 is 90 wide. A number outside the table gives 0
        // instead of being dropped, so the widths stay aligned with the display columns.
        return col >= 1 && size_t(col) < m_arColPos.size() ? m_arColPos[size_t(col)] - m_arColPos[size_t(col - 1)]
                                                          : 0;
    };
    if (!m_arVisibleCols.empty()) {
        for (int col : m_arVisibleCols) m_arColWidths.push_back(widthOf(col));
    } else {
        for (int col = 1; col <= ColumnCountOfTable(); ++col) m_arColWidths.push_back(widthOf(col));
    }
    if (m_nHeaderBitmap != 0) {
        m_nHeaderHeight = LoadKitBitmap(m_nHeaderBitmap).height();
    } else if (!m_bHeaderTexts) {
        // With header texts neither branch applies, and the header keeps the height it was given.
        m_nHeaderHeight = 1;
    }
    // The look-ups bounded by m_nRows, such as GetItemText, reach newly filled rows only from here
    // on.
    m_nRows = m_nRowCount;
}

void CEasyTableWnd::DrawOverlay(DrawContext* pDC) {
    if (m_bHeaderTexts) {
        DrawHeaderTexts(pDC);
    } else if (m_nHeaderBitmap != 0 && !m_arVisibleCols.empty()) {
        // A visible-column list can hide or reorder columns, so the header picture has to be put
        // together column by column.
        DrawHeaderBitmap(pDC, m_nHeaderBitmap);
    } else {
        DrawBackgroundBitmap(pDC, m_nHeaderBitmap);
    }
}

std::string CEasyTableWnd::GetItemText(int row, int col) {
    CEasyCell* cell = row <= m_nRows ? FindCell(row, col) : nullptr;
    if (cell == nullptr) return std::string();
    // The rules may change this cell's own state, so they run before the state is tested below.
    RunStateRules(cell);
    std::string text = cell->GetText();
    // Labels leave before the "---" test, so captions stay readable when values are hidden.
    if (cell->m_nKind == EASY_LABEL) return text;
    if (m_nEditMode == 0 || GetEditState(row, MapColumn(col)) == ETCS_NONE) return "---";
    return text;
}

int CEasyTableWnd::IsMaskedCell(int row, int col) {
    const CEasyCell* cell = row >= 1 && row <= m_nRows ? FindCell(row, col) : nullptr;
    return cell != nullptr && cell->m_bMasked ? 1 : 0;
}

std::string CEasyTableWnd::GetEditText(int row, int col) {
    const std::string shown = GetItemText(row, col);
    // A hidden value stays hidden: the secret text is fetched only for a masked cell whose value
    // may be shown. In that case IsMaskedCell has already found the cell, so the look-up below
    // cannot give null.
    if (shown == "---" || !IsMaskedCell(row, col)) return shown;
    return FindCell(row, col)->GetSecretText();
}

int CEasyTableWnd::CanEditCell(int row, int col) {
    if (row == 0 || col == 1) return 0;
    // GetItemText also runs the cell's state rules, so this call has to precede the test of
    // m_nState below.
    if (GetItemText(row, col) == "---") return 0;
    const CEasyCell* cell = FindCell(row, col);
    // A cell that is grey by itself is refused even where a row or column state of ETCS_EDIT would
    // win in GetEditState.
    if (cell != nullptr && (cell->m_nKind == EASY_LABEL || cell->m_nState == ETCS_GRAY)) return 0;
    if (m_nEditMode == 2) return 0;
    if (GetEditState(row, MapColumn(col)) == ETCS_GRAY) return 0;
    return 1;
}

int CEasyTableWnd::IsCheckCell(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    return cell != nullptr && cell->m_nKind == EASY_CHECK;
}

int CEasyTableWnd::ToggleCheckCell(int row, int col) {
    if (!IsCheckCell(row, col)) return 0;
    CEasyCell* cell = FindCell(row, col);
    // Any value but 0 counts as checked, so 5 turns into 0 and the next toggle gives 1. The
    // variable is changed directly; SetItemText then brings in the hook and the rules as for a
    // typed edit.
    if (auto* value = static_cast<int*>(cell->m_pVar)) *value = *value != 0 ? 0 : 1;
    SetItemText(row, col, std::string());
    return 1;
}

int CEasyTableWnd::HasCellButton(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    // A choice list takes the place of the button, even when one was set.
    return cell != nullptr && cell->m_pChoices == nullptr && cell->m_bButton;
}

int CEasyTableWnd::GetCellButtonId(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    return cell != nullptr && cell->m_bButton ? cell->m_nButtonId : 0;
}

int CEasyTableWnd::GetCellImage(int row, int col, int state) {
    const CEasyCell* cell = FindCell(row, col);
    if (cell == nullptr || cell->m_nKind != EASY_CHECK) return 0;
    return cell->m_nCheckImage[state != 0 ? 1 : 0];
}

int CEasyTableWnd::GetCellState(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    if (cell == nullptr || cell->m_nKind != EASY_CHECK || cell->m_pVar == nullptr) return 0;
    return *static_cast<const int*>(cell->m_pVar);
}

std::string CEasyTableWnd::GetTipTitle(int row, int col) {
    const CEasyCell* cell = row <= m_nRows ? FindCell(row, col) : nullptr;
    return cell != nullptr ? cell->m_strTipTitle : std::string();
}

int CEasyTableWnd::GetTipValue(int row, int col) {
    const CEasyCell* cell = row <= m_nRows ? FindCell(row, col) : nullptr;
    return cell != nullptr ? cell->m_nTipValue : 0;
}

std::string CEasyTableWnd::GetTipText(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    return cell != nullptr && cell->m_pChoices == nullptr ? cell->m_strTipText : std::string();
}

void CEasyTableWnd::SetItemText(int row, int col, std::string text) {
    // "---" is the placeholder for a hidden value; writing it back would replace the real value.
    if (text == "---" || row > m_nRows) return;
    CEasyCell* cell = FindCell(row, col);
    if (cell == nullptr) return;
    cell->SetText(text);
    OnValueChanged(row, MapColumn(col));
    // The hook may have rebuilt the table, so the old pointer is dropped and the cell looked up
    // again.
    cell = FindCell(row, col);
    if (cell == nullptr) return;
    // Taken after the hook, so a rebuild there does not stop the rules; they run on the new cell.
    // Only a rebuild caused by a rule ends the loops.
    const uint64_t generation = m_nGeneration;
    for (size_t i = 0; i < m_arTableRules.size(); ++i) {
        // After a rebuild both the rule array and the cell may be gone, so the method leaves
        // before the loop condition reads either again.
        if (ApplyRule(m_arTableRules[i].get(), nullptr) == 2 || !StillHolds(row, col, cell, generation)) return;
    }
    for (size_t i = 0; i < cell->m_arRules.size(); ++i) {
        if (ApplyRule(cell->m_arRules[i].get(), cell) == 2 || !StillHolds(row, col, cell, generation)) return;
    }
}

int CEasyTableWnd::FindComboItem(int row, int col, std::string text) {
    const CEasyCell* cell = FindCell(row, col);
    if (cell == nullptr || cell->m_pChoices == nullptr || cell->m_pChoices->m_nListKind != 2) return 0;
    const std::vector<std::string>& texts = cell->m_pChoices->m_arTexts;
    // Only bitmap lists are searched: the text "2" answers 2 if there are at least three pictures.
    // An unknown text answers 0, the same as the first picture.
    const auto found = std::find(texts.begin(), texts.end(), text);
    return found != texts.end() ? int(found - texts.begin()) : 0;
}

ColorRef CEasyTableWnd::GetCellTextColor(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    if (cell != nullptr && cell->m_clrText != ColorRef(-1)) return cell->m_clrText;
    if (cell != nullptr && cell->m_nKind == EASY_LABEL) return col == 1 ? 0 : kEasyLabelGrey;
    return CTableWnd::GetCellTextColor(row, col);
}

ColorRef CEasyTableWnd::GetCellBkColor(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    if (cell != nullptr && cell->m_clrBk != ColorRef(-1)) return cell->m_clrBk;
    return CTableWnd::GetCellBkColor(row, col);
}

CTabCombo* CEasyTableWnd::GetCellCombo(int row, int col) {
    const CEasyCell* cell = FindCell(row, col);
    // The QPointer turns null by itself when the editor is deleted elsewhere, so this answers null
    // rather than a dangling pointer.
    return cell != nullptr && cell->m_pChoices != nullptr ? cell->m_pChoices->m_pEditor.data() : nullptr;
}

std::string CEasyTableWnd::GetComboText(int row, int col, int index) {
    const CEasyCell* cell = FindCell(row, col);
    if (cell == nullptr || cell->m_pChoices == nullptr || cell->m_pChoices->m_nListKind != 2) {
        return CTableWnd::GetComboText(row, col, index);
    }
    const std::vector<std::string>& texts = cell->m_pChoices->m_arTexts;
    return index >= 0 && size_t(index) < texts.size() ? texts[size_t(index)] : std::string();
}

int CEasyTableWnd::OnPasteExcelRows() {
    std::string clip;
    if (!drawing::GetClipboardText(&clip)) return 0;
    std::vector<std::string> lines;
    drawing::SplitStringTrimmed(clip.c_str(), &lines, "\r\n");
    // An empty last entry, as a closing line break can leave, is not a row to paste.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = m_nCurRow + int(i);
        std::vector<std::string> fields;
        drawing::SplitString(lines[i].c_str(), &fields, "\t");
        for (size_t j = 0; j < fields.size(); ++j) {
            // The current cell is the top left corner: pasting at (3, 2) puts the third field of
            // the second line at (4, 4). A skipped cell still uses up its field, so the later
            // fields keep their columns.
            const int col = m_nCurCol + int(j);
            if (!CanEditCell(row, col) || IsCheckCell(row, col) || HasCellButton(row, col)) continue;
            CEasyCell* cell = FindCell(row, col);
            // CanEditCell answers 1 for a position without a cell, so the null test is needed.
            // Cells with choices are left out of a paste.
            if (cell == nullptr || cell->m_bHasChoices) continue;
            // Writing to the cell directly means that no rules run for pasted fields, only the
            // hook. The hook may rebuild the table, so the cell is looked up anew for each field.
            cell->SetText(fields[j]);
            OnValueChanged(row, MapColumn(col));
        }
    }
    update();
    return 1;
}

}  // namespace tablekit
