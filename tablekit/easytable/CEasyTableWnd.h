#pragma once

#include "tablekit/easytable/CEasyCell.h"
#include "tablekit/easytable/CEasyRule.h"
#include "tablekit/grid/CTableWnd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tablekit {

// A grid whose cells are described by definitions bound to the program's
// variables. A page derives from it and builds the cells in FillTable (run
// at every UpdateContent, that is at creation and every Refresh); the table
// answers the grid's questions from the cells, writes edits back into the
// variables, runs the cells' and the table's rules after every edit and
// tells the page through OnValueChanged. Display columns (the grid's) map to
// cell columns through m_arVisibleCols. The header row is drawn from a
// bitmap or as shaded cells with the texts given to SetColumns. Texts are
// GBK. User-interface thread only.
class CEasyTableWnd : public CTableWnd {
public:
    CEasyTableWnd();
    // Deletes cells, rules and choice lists (with their editors).
    ~CEasyTableWnd() override;

    int m_nRowCount = 0;     // data rows; copied into the grid's row count by UpdateContent
    int m_nHeaderBitmap = 0;  // bitmap id of the header row, 0 = none
    int m_bHeaderTexts = 0;   // the header is drawn from header texts
    std::vector<int> m_arColPos;       // column boundaries: 0, then the running sum of the widths
    std::vector<int> m_arVisibleCols;  // cell columns shown, in display order; empty = all in place
    std::vector<std::unique_ptr<CEasyChoiceList>> m_arChoiceLists;
    std::vector<std::unique_ptr<CEasyCell>> m_arCells;  // in the order they were added
    std::vector<std::unique_ptr<CEasyRule>> m_arTableRules;
    int m_nEditMode = 1;  // 1 normal; 0 every value shows "---"; 2 read-only
    std::vector<int> m_arColStates;    // per column - 1; -1 = not set
    std::vector<int> m_arRowStates;    // per row - 1; -1 = not set
    std::vector<int> m_arColWidthSet;  // width overrides per column - 1; -1 = not set

    // ---- building (a page calls these from FillTable) ----
    // Deletes every cell and table rule; rows 0. Lists, columns, states and widths stay. 1.
    int ResetItems();
    // Turns widths ended by -1 (after the left position) into boundaries in place. 1.
    static int AccumulateWidths(int* list);
    // Sets the rows and the header bitmap and rebuilds the columns from the
    // boundaries (ended by -1; stored widths override); with no bitmap and
    // header texts (one per column) adds the header labels of row 0. 1.
    int SetColumns(int rows, int headerBitmap, const int* positions, const std::string* headers);
    // Kind 0 (int) or 6 (short) with text choices (count texts, or one comma
    // list when count < 1), or, with no texts, a bitmap list of count ids;
    // values: one stored value per choice, optional.
    CEasyCell* AddComboCell(int row, int col, int* var, int count, const std::string* texts, const int* bitmaps,
                            const std::string* values, int editable);
    CEasyCell* AddComboCell(int row, int col, int16_t* var, int count, const std::string* texts, const int* bitmaps,
                            const std::string* values, int editable);
    // Kinds 1 and 5 with a format and optional text choices (array, or a comma list when count < 1).
    CEasyCell* AddFloatCell(int row, int col, float* var, const char* format, int count = 0,
                            const std::string* texts = nullptr, int editable = 0);
    CEasyCell* AddDoubleCell(int row, int col, double* var, const char* format, int count = 0,
                             const std::string* texts = nullptr, int editable = 0);
    // Kind 2 bound to a character buffer of `size` bytes (the text is cut to
    // fit, never inside a character) or to a string; choices when count >= 1.
    CEasyCell* AddTextCell(int row, int col, char* buffer, std::size_t size, int count = 0,
                           const std::string* texts = nullptr, int editable = 0);
    template <std::size_t N>
    CEasyCell* AddTextCell(int row, int col, char (&buffer)[N], int count = 0, const std::string* texts = nullptr,
                           int editable = 0) {
        return AddTextCell(row, col, buffer, N, count, texts, editable);
    }
    CEasyCell* AddTextCell(int row, int col, std::string* var, int count = 0, const std::string* texts = nullptr,
                           int editable = 0);
    // Kind 2 holding a secret (m_bMasked): shown as dots, edited in a
    // password field, copied nowhere; no choices.
    CEasyCell* AddMaskedCell(int row, int col, std::string* var);
    CEasyCell* AddMaskedCell(int row, int col, char* buffer, std::size_t size);
    // Kind 2 with count text choices and their stored values.
    CEasyCell* AddListCell(int row, int col, char* buffer, std::size_t size, int count, const std::string* texts,
                           const std::string* values, int editable);
    template <std::size_t N>
    CEasyCell* AddListCell(int row, int col, char (&buffer)[N], int count, const std::string* texts,
                           const std::string* values, int editable) {
        return AddListCell(row, col, buffer, N, count, texts, values, editable);
    }
    CEasyCell* AddListCell(int row, int col, std::string* var, int count, const std::string* texts,
                           const std::string* values, int editable);
    // Kind 4: the first symbol for 0, the second for not 0 ("ㄨ" and "√" without symbols).
    CEasyCell* AddCheckCell(int row, int col, int* var, const std::string* symbols = nullptr);
    // A label (kind 3) whose caption is the printf-formatted text. Pass data through "%s".
    CEasyCell* AddLabelCell(int row, int col, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Appends a table rule (run after every edit, without a cell). 1.
    int AddRule(int kind, int a, int b, int c);
    // 2 also switches the cell tips off.
    void SetEditMode(int mode);
    void SetColumnState(int col, int state);
    void SetRowState(int row, int state);
    void SetColumnWidth(int col, int width);
    // The stored width of a column, -1 when none.
    int GetColumnWidth(int col) const;
    // Lists end with -1. 1.
    int SetVisibleColumns(const int* list);
    int SetHalfRowColumns(const int* list);
    // Empties states, stored widths, column positions and visible columns.
    void ClearLayout();
    // SetBkColor of the cell at a display place; nothing when there is none. 1.
    int SetCellBkColor(int row, int col, platform::draw::ColorRef color);

    // ---- look-ups ----
    // The first cell added at the row and display column, or null outside the table.
    CEasyCell* FindCell(int row, int displayCol);
    // The cell column shown in a display column (-1 beyond the list), and back (-1 when not shown).
    int MapColumn(int displayCol) const;
    int UnmapColumn(int cellCol) const;
    // The state that decides "---" and editability at a row and cell column.
    int GetEditState(int row, int cellCol);
    // Carries out one rule (cell null for table rules): 0 nothing done, 1
    // done, 2 the table was rebuilt (the caller stops running rules).
    int ApplyRule(CEasyRule* rule, CEasyCell* cell);

    // ---- the page's hooks ----
    // Builds the table; the default builds nothing. 1.
    virtual int FillTable();
    // Called after a value was written by an edit or a paste (cell column).
    virtual void OnValueChanged(int row, int cellCol);

    // ---- header drawing ----
    void DrawHeaderBitmap(platform::draw::DrawContext* pDC, int bitmapId);
    void DrawHeaderTexts(platform::draw::DrawContext* pDC);
    void DrawHeaderCell(platform::draw::DrawContext* pDC, int col, const std::string& text);
    void DrawHeaderLine(platform::draw::DrawContext* pDC, int col, platform::draw::Rect band, const std::string& line);

    // ---- the grid's questions ----
    void UpdateContent() override;
    void DrawOverlay(platform::draw::DrawContext* pDC) override;
    int CanEditCell(int row, int col) override;
    int IsCheckCell(int row, int col) override;
    int ToggleCheckCell(int row, int col) override;
    int HasCellButton(int row, int col) override;
    int GetCellButtonId(int row, int col) override;
    int GetCellImage(int row, int col, int state) override;
    int GetCellState(int row, int col) override;
    std::string GetItemText(int row, int col) override;
    int IsMaskedCell(int row, int col) override;
    std::string GetEditText(int row, int col) override;
    std::string GetTipTitle(int row, int col) override;
    int GetTipValue(int row, int col) override;
    std::string GetTipText(int row, int col) override;
    void SetItemText(int row, int col, std::string text) override;
    int FindComboItem(int row, int col, std::string text) override;
    platform::draw::ColorRef GetCellTextColor(int row, int col) override;
    platform::draw::ColorRef GetCellBkColor(int row, int col) override;
    CTabCombo* GetCellCombo(int row, int col) override;
    std::string GetComboText(int row, int col, int index) override;
    int OnPasteExcelRows() override;

protected:
    int ColumnTotal() const { return int(m_arColWidths.size()); }

private:
    CEasyCell* AddCell(int row, int col, int kind, void* var, const char* format);
    CEasyChoiceList* FindOrAddChoiceList(const std::vector<std::string>* texts, const std::vector<int>* bitmaps,
                                         const std::string* values, int editable);
    void AttachTextChoices(CEasyCell* cell, int count, const std::string* texts, const std::string* values,
                           int editable, bool commaList);
    int ColumnCountOfTable() const { return m_arColPos.empty() ? 0 : int(m_arColPos.size()) - 1; }
    // Runs a cell's rules of kinds 6-8.
    void RunStateRules(CEasyCell* cell);
    // True while the place still holds `cell` of the build `generation`.
    bool StillHolds(int row, int col, const CEasyCell* cell, uint64_t generation);

    // Index of the first cell at (row, cell column) for FindCell.
    std::unordered_map<uint64_t, CEasyCell*> m_cellIndex;
    uint64_t m_nGeneration = 0;  // counts ResetItems, so that a rebuilt cell is never taken for the old one
};

}  // namespace tablekit
