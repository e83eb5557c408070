/*
 * Builds a two-column form on top of the definition-driven table and shows such tables in a modal
 * dialog. The row operations share one sequence: StartRow adds the label below the last counted
 * row, a cell operation of the table adds the value in column 2, and FinishRow counts the row.
 * Until that last step the row count still describes the rows before it, so the steps must keep
 * this order. The static ShowDialog needs only the table's layout members, so it also serves
 * tables that are not forms.
 */
#include "tablekit/easytable/CEasyInput.h"

#include "tablekit/easytable/CDlgTabInput.h"

#include "platform/os/Prompt.h"

#include <cstdarg>

namespace tablekit {

CEasyInput::CEasyInput(int labelWidth, int valueWidth) {
    // The -1 ends the list for SetColumns. Widths 80 and 120 give the boundaries 0, 80 and 200,
    // which make two columns.
    const int positions[] = {0, labelWidth, labelWidth + valueWidth, -1};
    SetColumns(0, 0, positions, nullptr);
    m_nRowCount = 0;
}

int CEasyInput::StartRow(const std::string& label) {
    // With three rows counted the label goes to row 4, while m_nRowCount stays 3 until FinishRow.
    // Row 0 is the header, so the first form row is 1.
    const int row = m_nRowCount + 1;
    // Passing the label through "%s" keeps a percent sign in it from being read as a conversion.
    AddLabelCell(row, 1, "%s", label.c_str());
    return row;
}

CEasyCell* CEasyInput::FinishRow(CEasyCell* cell) {
    ++m_nRowCount;
    return cell;
}

CEasyCell* CEasyInput::AddInfoRow(const std::string& label, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = FormatEasyTextV(format, args);
    va_end(args);
    const int row = StartRow(label);
    // The finished text may contain percent signs from its arguments, so it must not serve as a
    // format a second time.
    return FinishRow(AddLabelCell(row, 2, "%s", text.c_str()));
}

CEasyCell* CEasyInput::AddComboRow(const std::string& label, int* var, int count, const std::string* texts,
                                   const int* bitmaps, const std::string* values, int editable) {
    const int row = StartRow(label);
    return FinishRow(AddComboCell(row, 2, var, count, texts, bitmaps, values, editable));
}

CEasyCell* CEasyInput::AddComboRow(const std::string& label, int16_t* var, int count, const std::string* texts,
                                   const int* bitmaps, const std::string* values, int editable) {
    const int row = StartRow(label);
    return FinishRow(AddComboCell(row, 2, var, count, texts, bitmaps, values, editable));
}

CEasyCell* CEasyInput::AddFloatRow(const std::string& label, float* var, const char* format, int count,
                                   const std::string* texts, int editable) {
    const int row = StartRow(label);
    return FinishRow(AddFloatCell(row, 2, var, format, count, texts, editable));
}

CEasyCell* CEasyInput::AddDoubleRow(const std::string& label, double* var, const char* format, int count,
                                    const std::string* texts, int editable) {
    const int row = StartRow(label);
    return FinishRow(AddDoubleCell(row, 2, var, format, count, texts, editable));
}

CEasyCell* CEasyInput::AddTextRow(const std::string& label, char* buffer, std::size_t size, int count,
                                  const std::string* texts, int editable) {
    const int row = StartRow(label);
    return FinishRow(AddTextCell(row, 2, buffer, size, count, texts, editable));
}

CEasyCell* CEasyInput::AddTextRow(const std::string& label, std::string* var, int count, const std::string* texts,
                                  int editable) {
    const int row = StartRow(label);
    return FinishRow(AddTextCell(row, 2, var, count, texts, editable));
}

CEasyCell* CEasyInput::AddMaskedRow(const std::string& label, std::string* var) {
    const int row = StartRow(label);
    return FinishRow(AddMaskedCell(row, 2, var));
}

CEasyCell* CEasyInput::AddListRow(const std::string& label, std::string* var, int count, const std::string* texts,
                                  const std::string* values, int editable) {
    const int row = StartRow(label);
    return FinishRow(AddListCell(row, 2, var, count, texts, values, editable));
}

CEasyCell* CEasyInput::AddCheckRow(const std::string& label, int* var, const std::string* symbols) {
    const int row = StartRow(label);
    return FinishRow(AddCheckCell(row, 2, var, symbols));
}

int CEasyInput::ShowDialog(const std::string& caption, int showCancel, int showOk, int visibleRows) {
    return ShowDialog(this, caption, showCancel, showOk, visibleRows);
}

int CEasyInput::ShowDialog(CEasyTableWnd* table, const std::string& caption, int showCancel, int showOk,
                           int visibleRows) {
    CDlgTabInput dialog(nullptr);
    if (table != nullptr) {
        // An overriding FillTable may add rows and columns, so it has to run before the sizes
        // below are read.
        table->FillTable();
        // The last position is the right edge of the last column and so the total width; a table
        // without columns has no positions at all.
        dialog.m_nTableWidth = table->m_arColPos.empty() ? 0 : table->m_arColPos.back();
        const int rows = visibleRows > 0 ? visibleRows : table->m_nRowCount;
        // Ten rows of 20 pixels under a 24-pixel header give 200 + 24 + 4 = 228.
        dialog.m_nTableHeight = table->m_nRowHeight * rows + table->m_nHeaderHeight + 4;
        // With visibleRows 0 the height covers every row, so only an explicit limit, such as 10
        // for a table of 12 rows, asks for the scroll bar.
        if (visibleRows > 0 && table->m_nRowCount > visibleRows) dialog.m_bVScroll = 1;
    }
    if (!caption.empty()) dialog.m_strCaption = caption;
    dialog.m_bShowCancel = showCancel;
    dialog.m_bShowOk = showOk;
    dialog.m_pTable = table;
    return dialog.doModal() == platform::IDOK ? 1 : 0;
}

}  // namespace tablekit
