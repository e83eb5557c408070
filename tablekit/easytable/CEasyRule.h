#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tablekit {

// One reaction of a definition-driven table to an edit, owned by the cell or
// table that holds it. Kinds: 1 repaint row m_nArg1, 2 repaint column
// m_nArg1, 3 repaint cell (m_nArg1, m_nArg2), 4 rebuild the table, 5 send
// message m_nArg1 (wParam m_nArg2, lParam m_nArg3) to the table's owner,
// 6/7/8 set the state of row m_nArg1 / column m_nArg1 / cell (m_nArg1,
// m_nArg2) from the state expression m_strExpr on the edited cell's value.
// Any other kind does nothing.
class CEasyRule {
public:
    int m_nRuleKind = 0;
    int m_nArg1 = 0;
    int m_nArg2 = 0;
    int m_nArg3 = 0;        // 0 for kinds 6, 7 and 8
    std::string m_strExpr;  // state expression of kinds 6, 7 and 8; empty otherwise
};

// A new rule of `kind` with its three arguments and no expression.
inline std::unique_ptr<CEasyRule> MakeEasyRule(int kind, int a, int b, int c) {
    auto rule = std::make_unique<CEasyRule>();
    rule->m_nRuleKind = kind;
    rule->m_nArg1 = a;
    rule->m_nArg2 = b;
    rule->m_nArg3 = c;
    return rule;
}

// The edit states of a cell, a row or a column.
inline constexpr int ETCS_NONE = 0;  // the value is hidden and shown as "---"
inline constexpr int ETCS_EDIT = 1;  // shown and editable (the default)
inline constexpr int ETCS_GRAY = 2;  // shown, not editable

// The longest field of a state expression, in bytes; a longer one is refused
// with the expression warning.
inline constexpr size_t kMaxRuleFieldBytes = 63;

}  // namespace tablekit
