#pragma once

#include "tablekit/easytable/CEasyRule.h"
#include "platform/draw/DrawTypes.h"

#include <QPointer>

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tablekit {

class CEasyTableWnd;
class CTabCombo;

// printf into a string as long as the result, in the C locale.
std::string FormatEasyTextV(const char* format, va_list args);

// Value kinds of a definition-driven cell (m_nKind).
inline constexpr int EASY_INT = 0;     // int, format "%d" by default
inline constexpr int EASY_FLOAT = 1;   // float
inline constexpr int EASY_TEXT = 2;    // std::string or a character buffer
inline constexpr int EASY_LABEL = 3;   // no variable: the caption
inline constexpr int EASY_CHECK = 4;   // int used as a check (0 or not 0)
inline constexpr int EASY_DOUBLE = 5;  // double
inline constexpr int EASY_SHORT = 6;   // 16-bit integer

// A list of choices shared by every cell of one table added with equal
// choices; owned by the table, kept across rebuilds. Texts are GBK.
class CEasyChoiceList {
public:
    CEasyChoiceList() = default;
    // Deletes the drop-down editor when it still exists.
    ~CEasyChoiceList();
    CEasyChoiceList(const CEasyChoiceList&) = delete;
    CEasyChoiceList& operator=(const CEasyChoiceList&) = delete;

    // Creates the list's drop-down editor as a hidden child of the table over
    // (0, 0, h, h), h = the table's row height: a picture combo for a bitmap
    // list, a text combo (with an edit field when editable) for a text list.
    // An editor that already is the table's child stays. Answers 1.
    int CreateEditor(CEasyTableWnd* table);

    int m_nListKind = 1;                // 1 text list, 2 bitmap list
    QPointer<CTabCombo> m_pEditor;      // the drop-down editor, owned by the list
    std::vector<std::string> m_arTexts;   // texts offered; "0", "1", ... for a bitmap list
    std::vector<std::string> m_arValues;  // stored values parallel to the texts, or empty
    std::vector<int> m_arBitmaps;         // bitmap resource ids of a bitmap list
    int m_bEditable = 0;                  // a text list's drop-down accepts typed text
};

// One cell definition of a definition-driven table, bound to a variable of
// the caller (which the caller owns and keeps alive while the table lives).
// GetText shows the variable's value as text; SetText writes a text back.
// Texts are GBK.
class CEasyCell {
public:
    CEasyCell() = default;
    CEasyCell(const CEasyCell&) = delete;
    CEasyCell& operator=(const CEasyCell&) = delete;

    int m_nRow = 0;  // 1..row count; 0 is the header row
    int m_nCol = 0;  // the cell column; 1 is the row-label column
    CEasyChoiceList* m_pChoices = nullptr;
    int m_nKind = EASY_INT;
    int m_bButton = 0;
    int m_nButtonId = 0;
    int m_bCString = 0;  // text kinds: the variable is a std::string (1) or a character buffer (0)
    platform::draw::ColorRef m_clrText = platform::draw::ColorRef(-1);  // -1: the grid's colour
    platform::draw::ColorRef m_clrBk = platform::draw::ColorRef(-1);
    int m_nCheckImage[2] = {0, 0};  // bitmap ids of a check cell in state 0 and 1
    void* m_pVar = nullptr;         // bound variable, or null for labels
    std::size_t m_nBufSize = 0;     // capacity of a bound character buffer, terminator included
    std::string m_strFormat;
    std::string m_strTipText;
    int m_nState = ETCS_EDIT;
    double m_dMin = -1e30;
    double m_dMax = 1e30;
    std::vector<std::unique_ptr<CEasyRule>> m_arRules;
    std::string m_strCaption;
    int* m_pValueFlag = nullptr;  // set to 1 by every SetText; while 0 the cell shows ""
    std::string m_strUnchecked;
    std::string m_strChecked;
    int m_nTipValue = 0;
    int m_bHasChoices = 0;
    std::string m_strTipTitle;
    int m_bMasked = 0;  // a text cell holding a secret: shown as one dot a character, never copied

    // ---- setters (each answers 1) ----
    // Ignored for labels.
    int SetState(int state);
    int SetButton(int show, int id);
    int SetBkColor(platform::draw::ColorRef color);
    int SetTextColor(platform::draw::ColorRef color);
    int SetRange(double min, double max);
    int SetFormat(const char* format);
    // Sets the caption and the tip title to the same text.
    int SetCaption(const std::string& caption);
    int SetTipText(const std::string& text);
    // Tip text = the items, each followed by ",".
    int SetTipList(int n, const std::string* items);
    int SetTipValue(int value);
    int SetValueFlag(int* flag);
    // Appends a rule without expression.
    int AddRule(int kind, int a, int b, int c);
    // Appends a rule of kind 6, 7 or 8 with its state expression.
    int AddRule(int kind, int a, int b, const char* expression);

    // ---- values ----
    // The variable's value as the cell shows it; see the table kit's notes
    // in CEasyCell.cpp for each kind. A masked cell shows "●" for each
    // character of its text.
    std::string GetText();
    // A masked cell's text itself, for its editor; GetText for other cells.
    std::string GetSecretText();
    // Writes a text into the variable; 0 (and nothing changed) for a cell
    // without variable, else 1 (the value flag set to 1 even when the text
    // was not a choice).
    int SetText(const std::string& text);
    // The state the expression gives for the current value (-1: leave the
    // states). A malformed expression shows the warning "表达式错误 %s!\n"
    // (code 201) and answers -1.
    int EvalStateExpr(const std::string& expression);

private:
    std::string ChoiceText();
    void SetChoice(const std::string& text);
    void SetPlain(const std::string& text);
    double NumberValue() const;
    void StoreNumber(double value);
    std::string VariableText() const;
    void StoreText(const std::string& text);
    std::string FormatNumber(double value) const;
};

}  // namespace tablekit
