#pragma once

#include "tablekit/easytable/CEasyTableWnd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tablekit {

// A two-column input form: labels in column 1, values in column 2, one row
// per call, each value cell bound to a variable of the caller. Every row
// operation takes the label (GBK) and then the arguments of the table's
// cell operation it wraps (after row and column), adds the label and the
// value cell in the next row and answers the value cell, which the caller
// may still set up (state, colours, range, button, tip). Rows are only
// added; to rebuild a form, ResetItems and add them again.
class CEasyInput : public CEasyTableWnd {
public:
    // Columns of labelWidth and valueWidth pixels, no header texts, no rows.
    CEasyInput(int labelWidth, int valueWidth);

    // A read-only value: the printf-formatted text, of any length. Pass
    // outside data through "%s".
    CEasyCell* AddInfoRow(const std::string& label, const char* format, ...) __attribute__((format(printf, 3, 4)));
    CEasyCell* AddComboRow(const std::string& label, int* var, int count, const std::string* texts, const int* bitmaps,
                           const std::string* values, int editable);
    CEasyCell* AddComboRow(const std::string& label, int16_t* var, int count, const std::string* texts,
                           const int* bitmaps, const std::string* values, int editable);
    CEasyCell* AddFloatRow(const std::string& label, float* var, const char* format, int count = 0,
                           const std::string* texts = nullptr, int editable = 0);
    CEasyCell* AddDoubleRow(const std::string& label, double* var, const char* format, int count = 0,
                            const std::string* texts = nullptr, int editable = 0);
    // A character buffer of `size` bytes (typed text is cut to fit), or a string.
    CEasyCell* AddTextRow(const std::string& label, char* buffer, std::size_t size, int count = 0,
                          const std::string* texts = nullptr, int editable = 0);
    template <std::size_t N>
    CEasyCell* AddTextRow(const std::string& label, char (&buffer)[N], int count = 0,
                          const std::string* texts = nullptr, int editable = 0) {
        return AddTextRow(label, buffer, N, count, texts, editable);
    }
    CEasyCell* AddTextRow(const std::string& label, std::string* var, int count = 0,
                          const std::string* texts = nullptr, int editable = 0);
    // A secret (a password): shown as dots, edited in a password field, copied nowhere.
    CEasyCell* AddMaskedRow(const std::string& label, std::string* var);
    CEasyCell* AddListRow(const std::string& label, std::string* var, int count, const std::string* texts,
                          const std::string* values, int editable);
    CEasyCell* AddCheckRow(const std::string& label, int* var, const std::string* symbols = nullptr);

    // Shows this form in a modal CDlgTabInput; see the static form.
    int ShowDialog(const std::string& caption, int showCancel, int showOk, int visibleRows);
    // Shows any definition-driven table in a modal CDlgTabInput sized to it:
    // FillTable runs first; the dialog is as wide as the table's columns and
    // as high as visibleRows rows (all rows when visibleRows is 0) plus the
    // header and 4 pixels, wider by the scroll-bar thickness when rows are
    // hidden. An empty caption keeps "请输入". The cells write their variables
    // as the user edits, so after Cancel they hold what was committed. 1 when
    // the dialog ended with OK, else 0. A null table shows the dialog's
    // warning and its bare template.
    static int ShowDialog(CEasyTableWnd* table, const std::string& caption, int showCancel, int showOk,
                          int visibleRows);

private:
    // The row the next operation fills, with its label added.
    int StartRow(const std::string& label);
    // Counts the row and answers its value cell.
    CEasyCell* FinishRow(CEasyCell* cell);
};

}  // namespace tablekit
