/*
 * Ties a table cell to a caller's variable: shows it as text, writes entered text back, and
 * evaluates state expressions against it. The variable is untyped, and m_nKind alone decides how
 * it is cast, so kind and variable must agree. GetText and SetText first split on whether the cell
 * has a fixed list, then on the kind; numbers pass through NumberValue and StoreNumber, texts
 * through VariableText and StoreText. Reading can also write: ChoiceText may replace a value that
 * is not in the list.
 */
#include "tablekit/easytable/CEasyCell.h"

#include "tablekit/easytable/CEasyTableWnd.h"
#include "tablekit/grid/CTabCombo.h"

#include "drawing/DlgPrompt.h"
#include "drawing/FieldScanner.h"
#include "drawing/NumericLocale.h"
#include "drawing/TextLists.h"
#include "platform/draw/QtText.h"
#include "platform/os/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace tablekit {

namespace {

// printf of one value with a caller's format.
std::string FormatEasyValue(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatEasyTextV(format, args);
    va_end(args);
    return text;
}

// ASCII letters upper-cased; the trail bytes of GBK characters kept.
std::string UpperCaseEasyExpr(std::string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The second byte of a GBK character can fall in the range a to z, so it is skipped
        // together with its lead byte. A lead byte at the very end has no partner and stays as it
        // is.
        if (c >= 0x81 && i + 1 < text.size()) {
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            text[i] = char(c - 'a' + 'A');
        }
    }
    return text;
}

// One dot for each character of a GBK text.
std::string MaskedEasyText(const std::string& text) {
    std::string dots;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A two-byte character advances twice but adds one dot, so four bytes holding two GBK
        // characters give two dots.
        if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ++i;
        dots += "●";
    }
    return dots;
}

// A state field: a keyword or a number, clamped to -1..2.
int ReadEasyState(const std::string& field) {
    static const char* const kNone[] = {"ETCS_NONE", "NONE", "NO", "N"};
    static const char* const kEdit[] = {"ETCS_EDIT", "EDIT", "ED", "E"};
    static const char* const kGray[] = {"ETCS_GRAY", "GRAY", "GR", "G"};
    const auto among = [&field](const char* const(&words)[4]) {
        return std::find(std::begin(words), std::end(words), field) != std::end(words);
    };
    // The words match in upper case only; EvalStateExpr has already converted the expression.
    if (among(kNone)) return ETCS_NONE;
    if (among(kEdit)) return ETCS_EDIT;
    if (among(kGray)) return ETCS_GRAY;
    // A field that is none of the words is read as a number: 7 becomes 2 and -5 becomes -1.
    return std::clamp(platform::readDecimalInt(field), -1, 2);
}

// -1, 0 or 1 as a is below, equal to or above b.
template <class T>
int CompareEasyValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Whether the comparison `op` holds for the ordering `order`; -1 for an unknown operator.
int EasyComparisonHolds(const std::string& op, int order) {
    if (op == "==") return order == 0;
    if (op == "!=") return order != 0;
    if (op == ">") return order > 0;
    if (op == "<") return order < 0;
    if (op == ">=") return order >= 0;
    if (op == "<=") return order <= 0;
    return -1;
}

}  // namespace

std::string FormatEasyTextV(const char* format, va_list args) {
    // Stays in force over both vsnprintf passes, so the measured length fits the text that is
    // written.
    drawing::ScopedCLocale cLocale;
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text;
    if (length > 0) {
        // The extra byte takes the terminating null that vsnprintf writes, and is cut off again
        // below. A length of 0 or a formatting error leaves the text empty.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
    }
    va_end(again);
    return text;
}

// ---------------------------------------------------------------- choice list

CEasyChoiceList::~CEasyChoiceList() { delete m_pEditor.data(); }

int CEasyChoiceList::CreateEditor(CEasyTableWnd* table) {
    // An editor that is already a child of this table is reused. One with another parent is
    // deleted and rebuilt, because the editor has to live inside the table that shows it.
    if (m_pEditor != nullptr && m_pEditor->parentWidget() == table) return 1;
    delete m_pEditor.data();
    CTabCombo* editor = nullptr;
    if (m_nListKind == 2) {
        auto* pictures = new CTabBmpCombo(table);
        for (int id : m_arBitmaps) pictures->AddBitmap(id);
        editor = pictures;
    } else {
        editor = new CTabCombo(table, m_bEditable != 0);
        for (const std::string& text : m_arTexts) editor->addItem(platform::draw::qStringFromGbk(text));
    }
    const int h = table->m_nRowHeight;
    editor->setGeometry(0, 0, h, h);
    editor->hide();
    m_pEditor = editor;
    return 1;
}

// ---------------------------------------------------------------- setters

int CEasyCell::SetState(int state) {
    // A label keeps its state, yet the call still returns 1.
    if (m_nKind != EASY_LABEL) m_nState = state;
    return 1;
}

int CEasyCell::SetButton(int show, int id) {
    m_bButton = show;
    m_nButtonId = id;
    return 1;
}

int CEasyCell::SetBkColor(platform::draw::ColorRef color) {
    m_clrBk = color;
    return 1;
}

int CEasyCell::SetTextColor(platform::draw::ColorRef color) {
    m_clrText = color;
    return 1;
}

int CEasyCell::SetRange(double min, double max) {
    m_dMin = min;
    m_dMax = max;
    return 1;
}

int CEasyCell::SetFormat(const char* format) {
    m_strFormat = format != nullptr ? format : "";
    return 1;
}

int CEasyCell::SetCaption(const std::string& caption) {
    m_strCaption = caption;
    // Overwrites the tip title as well, so a different title has to be set after the caption.
    m_strTipTitle = caption;
    return 1;
}

int CEasyCell::SetTipText(const std::string& text) {
    m_strTipText = text;
    return 1;
}

int CEasyCell::SetTipList(int n, const std::string* items) {
    m_strTipText.clear();
    // Each item is followed by a comma, the last one too: "a" and "b" give "a,b,". A null array
    // leaves the tip empty.
    for (int i = 0; items != nullptr && i < n; ++i) m_strTipText += items[i] + ",";
    return 1;
}

int CEasyCell::SetTipValue(int value) {
    m_nTipValue = value;
    return 1;
}

int CEasyCell::SetValueFlag(int* flag) {
    m_pValueFlag = flag;
    return 1;
}

int CEasyCell::AddRule(int kind, int a, int b, int c) {
    m_arRules.push_back(MakeEasyRule(kind, a, b, c));
    return 1;
}

int CEasyCell::AddRule(int kind, int a, int b, const char* expression) {
    AddRule(kind, a, b, 0);
    // The call above appended the new rule, so back() is the one that gets the expression.
    m_arRules.back()->m_strExpr = expression != nullptr ? expression : "";
    return 1;
}

// ---------------------------------------------------------------- the bound variable

double CEasyCell::NumberValue() const {
    // Does not test m_pVar, so callers must rule out null first. The casts read exactly 32 or 16
    // bits for the integer kinds; text and label cells give 0.
    switch (m_nKind) {
    case EASY_INT:
    case EASY_CHECK: return *static_cast<const int32_t*>(m_pVar);
    case EASY_SHORT: return *static_cast<const int16_t*>(m_pVar);
    case EASY_FLOAT: return *static_cast<const float*>(m_pVar);
    case EASY_DOUBLE: return *static_cast<const double*>(m_pVar);
    default: return 0;
    }
}

// Integers take the value truncated toward zero (kept inside the 32-bit
// range); a short keeps the low 16 bits.
void CEasyCell::StoreNumber(double value) {
    const auto asInt = [value]() -> int32_t {
        if (std::isnan(value)) return 0;
        // Converting a double outside the int32_t range is undefined, so the limit is applied
        // before the cast: 3e9 becomes 2147483647 and -2.7 becomes -2.
        const double limited = std::clamp(std::trunc(value), double(std::numeric_limits<int32_t>::min()),
                                          double(std::numeric_limits<int32_t>::max()));
        return int32_t(limited);
    };
    switch (m_nKind) {
    case EASY_INT: *static_cast<int32_t*>(m_pVar) = asInt(); break;
    // Going through unsigned types keeps the low bits without a range check: 70000 is stored as
    // 4464.
    case EASY_SHORT: *static_cast<int16_t*>(m_pVar) = int16_t(uint16_t(uint32_t(asInt()) & 0xFFFFu)); break;
    case EASY_FLOAT: *static_cast<float*>(m_pVar) = float(value); break;
    case EASY_DOUBLE: *static_cast<double*>(m_pVar) = value; break;
    // Check cells end here too: NumberValue reads them, but this method does not write them.
    default: break;
    }
}

std::string CEasyCell::VariableText() const {
    if (m_bCString) return *static_cast<const std::string*>(m_pVar);
    const char* buffer = static_cast<const char*>(m_pVar);
    // The length is bounded by the capacity, so a full buffer without a terminating null is not
    // read past its end.
    return std::string(buffer, strnlen(buffer, m_nBufSize));
}

// A character buffer takes the text cut to its capacity, never inside a character.
void CEasyCell::StoreText(const std::string& text) {
    if (m_bCString) {
        *static_cast<std::string*>(m_pVar) = text;
    } else {
        drawing::CopyTextOut(text.c_str(), static_cast<char*>(m_pVar), int(std::min<size_t>(m_nBufSize, INT32_MAX)));
    }
}

std::string CEasyCell::FormatNumber(double value) const {
    // The argument type must match the format: integer kinds pass an int, as for %d, and the
    // others a double, as for %f. A format of the wrong sort is undefined behaviour in vsnprintf.
    if (m_nKind == EASY_INT || m_nKind == EASY_SHORT) return FormatEasyValue(m_strFormat.c_str(), int(value));
    return FormatEasyValue(m_strFormat.c_str(), value);
}

// ---------------------------------------------------------------- value and text

std::string CEasyCell::GetText() {
    if (m_pVar == nullptr) return m_nKind == EASY_LABEL ? m_strCaption : std::string();
    // Returns before ChoiceText can run, so showing a cell in this state does not alter its
    // variable.
    if (m_nState == ETCS_NONE) return "---";
    std::string text;
    if (m_pChoices != nullptr && !m_pChoices->m_bEditable) {
        text = ChoiceText();
    } else if (m_nKind == EASY_CHECK) {
        text = NumberValue() != 0 ? m_strChecked : m_strUnchecked;
    } else if (m_nKind == EASY_TEXT) {
        text = VariableText();
    } else {
        text = FormatNumber(NumberValue());
    }
    // Tested after the text is made, so ChoiceText may already have stored a list entry even
    // though nothing is shown.
    if (m_pValueFlag != nullptr && *m_pValueFlag == 0) return std::string();
    return m_bMasked ? MaskedEasyText(text) : text;
}

std::string CEasyCell::GetSecretText() {
    // Only a masked text cell with a variable goes on; the others have nothing hidden and use
    // GetText. Below, the variable's own text is returned, without mapping it through a choice
    // list.
    if (!m_bMasked || m_nKind != EASY_TEXT || m_pVar == nullptr) return GetText();
    if (m_nState == ETCS_NONE) return "---";
    if (m_pValueFlag != nullptr && *m_pValueFlag == 0) return std::string();
    return VariableText();
}

// The shown text of a cell with a fixed list. A list without entries shows
// nothing and stores nothing.
std::string CEasyCell::ChoiceText() {
    const std::vector<std::string>& texts = m_pChoices->m_arTexts;
    const std::vector<std::string>& values = m_pChoices->m_arValues;
    if (texts.empty()) return std::string();
    switch (m_nKind) {
    case EASY_INT:
    case EASY_SHORT: {
        const int value = int(NumberValue());
        // Without stored values the number is itself the index. Clamping affects only the display:
        // with 3 texts, 7 shows the last and -1 the first, while the variable keeps its number.
        if (values.empty()) return texts[size_t(std::clamp(value, 0, int(texts.size()) - 1))];
        std::string shown;
        // When several values match, the last one wins; when none does, the cell shows nothing.
        for (size_t i = 0; i < values.size() && i < texts.size(); ++i) {
            if (platform::readDecimalInt(values[i]) == value) shown = texts[i];
        }
        return shown;
    }
    case EASY_FLOAT:
    case EASY_DOUBLE: {
        // Values are compared as formatted text, so the format sets the precision. With "%.2f", a
        // variable of 0.504 matches the choice "0.5", since both give "0.50", and 0.5 is then
        // stored.
        const std::string current = FormatNumber(NumberValue());
        for (const std::string& choice : texts) {
            const std::string formatted = FormatNumber(drawing::StrToDoubleC(choice.c_str()));
            if (formatted == current) {
                StoreNumber(platform::readDecimalDouble(formatted));
                return formatted;
            }
        }
        // A number that matches no choice is replaced by the first one, whose text is returned as
        // written in the list, without the cell's format.
        StoreNumber(platform::readDecimalDouble(texts.front()));
        return texts.front();
    }
    case EASY_TEXT: {
        std::string text = VariableText();
        if (!values.empty()) {
            for (size_t i = 0; i < values.size() && i < texts.size(); ++i) {
                if (values[i] == text) text = texts[i];
            }
            return text;
        }
        // Without stored values the variable must hold one of the texts, so an unknown text is
        // replaced by the first entry in the variable too.
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
            text = texts.front();
            StoreText(text);
        }
        return text;
    }
    default: return std::string();
    }
}

int CEasyCell::SetText(const std::string& text) {
    if (m_pVar == nullptr) return 0;
    if (m_pChoices != nullptr && !m_pChoices->m_bEditable) {
        SetChoice(text);
    } else {
        SetPlain(text);
    }
    // GetText returns an empty string while this flag is 0, so it is raised once a text has been
    // given.
    if (m_pValueFlag != nullptr) *m_pValueFlag = 1;
    return 1;
}

void CEasyCell::SetChoice(const std::string& text) {
    const std::vector<std::string>& texts = m_pChoices->m_arTexts;
    const std::vector<std::string>& values = m_pChoices->m_arValues;
    const auto found = std::find(texts.begin(), texts.end(), text);
    // A text that is not in the list leaves the variable as it was.
    if (found == texts.end()) return;
    const size_t i = size_t(found - texts.begin());
    // The value list may be shorter than the text list. With values "10" and "20" and three texts,
    // an integer cell stores 20 for the second text and the index 2 for the third.
    const bool stored = i < values.size();
    switch (m_nKind) {
    case EASY_INT:
    case EASY_SHORT: StoreNumber(stored ? platform::readDecimalInt(values[i]) : double(i)); break;
    case EASY_FLOAT:
    case EASY_DOUBLE: StoreNumber(drawing::StrToDoubleC(text.c_str())); break;
    case EASY_TEXT: StoreText(stored ? values[i] : text); break;
    default: break;
    }
}

void CEasyCell::SetPlain(const std::string& text) {
    switch (m_nKind) {
    case EASY_INT:
    case EASY_SHORT:
    case EASY_FLOAT:
    case EASY_DOUBLE: {
        const double value = drawing::StrToDoubleC(text.c_str());
        // NaN is caught first because clamp would let it through. Clamp also requires m_dMin not
        // to exceed m_dMax. With a range of 0 to 10, "12.7" stores 10, and "3.9" in an integer
        // cell is cut to 3 by StoreNumber.
        StoreNumber(std::isnan(value) ? 0.0 : std::clamp(value, m_dMin, m_dMax));
        break;
    }
    case EASY_TEXT: StoreText(text); break;
    default: break;
    }
}

// ---------------------------------------------------------------- state expressions

int CEasyCell::EvalStateExpr(const std::string& expression) {
    const std::string upper = UpperCaseEasyExpr(expression);
    std::string field[7];
    // "V,==,0,?,GRAY,:,EDIT" fills all seven fields: a variable equal to 0 gives ETCS_GRAY, any
    // other number ETCS_EDIT.
    drawing::ScanTextString(upper, "%s,%s,%s,%s,%s,%s,%s", &field[0], &field[1], &field[2], &field[3], &field[4],
                            &field[5], &field[6]);
    const bool tooLong = std::any_of(std::begin(field), std::end(field),
                                     [](const std::string& f) { return f.size() > kMaxRuleFieldBytes; });
    if (field[0] != "V" || field[3] != "?" || tooLong) {
        drawing::ShowPromptF(201, "表达式错误 %s!\n", upper.c_str());
        return -1;
    }
    const int whenTrue = ReadEasyState(field[4]);
    // The part from ":" on is optional; without it a failed comparison gives -1.
    const int whenFalse = field[5] == ":" ? ReadEasyState(field[6]) : -1;
    // Comes after the syntax check, so a malformed expression is reported even for a cell without
    // a variable.
    if (m_pVar == nullptr) return -1;
    int order = 0;
    switch (m_nKind) {
    case EASY_INT:
    case EASY_SHORT: order = CompareEasyValues(int(NumberValue()), int(platform::readDecimalInt(field[2]))); break;
    case EASY_FLOAT:
        // Both sides are narrowed to float, because 0.1 held in a float and widened to double
        // would not equal the double 0.1.
        order = CompareEasyValues(float(NumberValue()), float(drawing::StrToDoubleC(field[2].c_str())));
        break;
    case EASY_DOUBLE: order = CompareEasyValues(NumberValue(), drawing::StrToDoubleC(field[2].c_str())); break;
    case EASY_TEXT: order = CompareEasyValues(VariableText(), field[2]); break;
    default: return -1;
    }
    const int holds = EasyComparisonHolds(field[1], order);
    // An unknown operator gives -1 without a prompt, unlike a malformed expression.
    if (holds < 0) return -1;
    // The result can be -1 here as well, from a state field that reads as -1 or from an absent
    // second state, so -1 does not by itself signal an error.
    return holds ? whenTrue : whenFalse;
}

}  // namespace tablekit
