/*
 * Turns values into quoted SQL literals, and screens free-form conditions in one pass that tracks
 * whether it stands inside a literal.
 */
#include "collab/client/userservice/SqlText.h"

namespace userservice {

std::string SqlQuote(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::string literal = "'";
    for (char c : text) {
        // O'Neil becomes 'O''Neil', so the quote cannot end the literal early.
        if (c == '\'') literal += '\'';
        literal += c;
    }
    literal += '\'';
    return literal;
}

bool IsPlainCondition(std::string_view condition) {
    bool inLiteral = false;
    for (std::size_t i = 0; i < condition.size(); ++i) {
        const char c = condition[i];
        if (c == '\0') return false;
        // A doubled quote inside a literal toggles twice and stays inside.
        if (c == '\'') {
            inLiteral = !inLiteral;
            continue;
        }
        if (inLiteral) continue;
        // At the last character next is zero, so a single trailing - or / is not taken for a
        // comment opener.
        const char next = i + 1 < condition.size() ? condition[i + 1] : '\0';
        if (c == ';' || (c == '-' && next == '-') || (c == '/' && next == '*')) return false;
    }
    return !inLiteral;
}

}  // namespace userservice
