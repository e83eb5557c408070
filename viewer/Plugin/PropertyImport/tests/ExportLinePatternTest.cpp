/*
 * Checks the line patterns in three ways: against a plain backtracking search on random short
 * lines, on fixed group lines, and on lines long enough to overwhelm such a search. The reference
 * search runs on atom lists written out again here, since a pattern keeps its own list private. A
 * change to one of the patterns therefore has to be made here as well, or the random comparison
 * fails.
 */
#include "viewer/Plugin/PropertyImport/ExportLinePattern.h"

#include "platform/os/TextCodec.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Atom = ExportLinePattern::Atom;
using C = ExportLinePattern::CharClass;

// The three patterns again, as atom lists for the reference search below.
const std::vector<Atom> kElementAtoms = {
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Literal(L"="),
    ExportLinePattern::Run(C::Digit, 1, true),    ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Literal(L"="),
    ExportLinePattern::Run(C::Digit, 1, true)};
const std::vector<Atom> kGroupAtoms = {
    ExportLinePattern::Literal(L"Attribute"),     ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Literal(L"="),
    ExportLinePattern::Run(C::AnyButTerminator, 0, true), ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Literal(L"="),
    ExportLinePattern::Run(C::AnyButTerminator, 0, true), ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Literal(L"="),
    ExportLinePattern::Run(C::AnyButTerminator, 0, true)};
const std::vector<Atom> kPropertyAtoms = {
    ExportLinePattern::Literal(L"P:"),            ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::NonSpace, 1, true), ExportLinePattern::Run(C::Space, 1),
    ExportLinePattern::Run(C::AnyButTerminator, 1, true)};

// A second copy of the class rules, kept apart from the tested one so that an error there shows up
// as a difference.
bool inReferenceClass(C charClass, wchar_t c) {
    switch (charClass) {
        case C::Space: return c == L' ';
        case C::NonSpace: return c != L' ';
        case C::Digit: return c >= L'0' && c <= L'9';
        case C::AnyButTerminator: return c != L'\n' && c != L'\r' && c != 0x2028 && c != 0x2029;
    }
    return false;
}

// A plain backtracking search, as a regular-expression engine runs one: each
// run tries its longest length first and gives back one character at a time.
bool backtrack(const std::vector<Atom>& atoms, std::size_t k, std::wstring_view line, std::size_t pos,
               std::vector<std::wstring>& captures) {
    // Running out of atoms is success wherever pos stands, so the rest of the line is ignored, as
    // in Search.
    if (k == atoms.size()) return true;
    const Atom& atom = atoms[k];
    if (!atom.literal.empty()) {
        // Here pos never exceeds the line's length, so substr does not throw: it starts inside the
        // line and moves only over matched text. A literal longer than what is left simply
        // compares unequal.
        return line.substr(pos, atom.literal.size()) == atom.literal &&
               backtrack(atoms, k + 1, line, pos + atom.literal.size(), captures);
    }
    std::size_t end = pos;
    while (end < line.size() && inReferenceClass(atom.charClass, line[end])) ++end;
    // When the run is shorter than minCount the body is not entered and the atom fails.
    for (; end >= pos + atom.minCount; --end) {
        const std::size_t kept = captures.size();
        if (atom.captured) captures.emplace_back(line.substr(pos, end - pos));
        if (backtrack(atoms, k + 1, line, end, captures)) return true;
        // Takes back the capture of the length that failed, so that the list holds only the path
        // being tried.
        captures.resize(kept);
        // Needed at pos 0 with minCount 0: end would wrap from 0 to the largest size_t and the
        // loop would go on.
        if (end == pos) break;
    }
    return false;
}

std::optional<std::vector<std::wstring>> referenceSearch(const std::vector<Atom>& atoms, std::wstring_view line) {
    // Starts go from left to right and include the end of the line, so the first hit is the
    // leftmost match. Each start begins with an empty capture list.
    for (std::size_t start = 0; start <= line.size(); ++start) {
        std::vector<std::wstring> captures;
        if (backtrack(atoms, 0, line, start, captures)) return captures;
    }
    return std::nullopt;
}

// Holds references only; the patterns are static objects and the lists are constants of this
// namespace, so both outlive it.
struct PatternPair {
    const ExportLinePattern& pattern;
    const std::vector<Atom>& atoms;
};

}  // namespace

TEST(ExportLinePattern, AnswersAsABacktrackingSearchOnShortLines) {
    const PatternPair patterns[] = {
        {ExportLinePattern::ElementLine(), kElementAtoms},
        {ExportLinePattern::GroupLine(), kGroupAtoms},
        {ExportLinePattern::PropertyLine(), kPropertyAtoms},
    };
    // Pieces that the patterns care about, put together at random.
    const std::wstring pieces[] = {L" ", L"  ", L"a", L"b=", L"=", L"1", L"12", L"x=1", L"\r",
                                   L"\u2028", L"P:", L"P: ", L"Attribute ", L"NodeInfo ", L"中", L"\t"};
    // The fixed seed repeats the same lines on every run with one standard library; another
    // library's distributions may draw different ones.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (const PatternPair& pair : patterns) {
        for (int i = 0; i < 3000; ++i) {
            std::wstring line;
            // At most twelve pieces, so that the backtracking reference stays affordable; zero
            // pieces test the empty line.
            for (int n = length(random); n > 0; --n) line += pieces[pick(random)];
            // Compares both whether there is a match and, if so, all its captures.
            ASSERT_EQ(pair.pattern.Search(line), referenceSearch(pair.atoms, line))
                << "\"" << platform::wideToUtf8(line) << "\"";
        }
    }
}

TEST(ExportLinePattern, GroupNameIsTheSecondPairsValueEvenWithBlanks) {
    // The third line has only two pairs, and the last has no blank right after "Attribute", so
    // neither matches. In the fourth the greedy first run takes "Name=a" as a name with the value
    // "b", while the second value stays empty.
    struct Case {
        std::wstring line;
        std::optional<std::wstring> name;
    } cases[] = {
        {L"Attribute  Name=Elem  DisplayName=元素 属性  Internal=LcOaNode", L"元素 属性 "},  // the last blank before the next pair is its separator
        {L"Attribute Name=a b DisplayName=c d Internal=e f", L"c d"},
        {L"Attribute Name=Elem DisplayName=x", std::nullopt},
        {L"Attribute Name=a=b DisplayName= Internal=", L""},
        {L"Attributes Name=a DisplayName=b Internal=c", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::vector<std::wstring>> groups = ExportLinePattern::GroupLine().Search(c.line);
        std::optional<std::wstring> name;
        // Captures run name, value, name, value, name, value, so index 3 is the value of the
        // second pair.
        if (groups) name = (*groups)[3];
        EXPECT_EQ(name, c.name) << platform::wideToUtf8(c.line);
    }
}

TEST(ExportLinePattern, LongLinesTakeLinearTime) {
    // A backtracking engine exhausts the stack on these; the pattern does not.
    const std::wstring value(1 << 18, L'x');
    // The captures are "a", "b" and the value, which must come back whole with its 262144
    // characters.
    auto property = ExportLinePattern::PropertyLine().Search(L"P: a b " + value);
    ASSERT_TRUE(property);
    EXPECT_EQ((*property)[2].size(), value.size());

    std::wstring group = L"Attribute a=";
    // Each blank is a possible boundary between pairs, so the three value runs can split this line
    // in a great many ways.
    for (int i = 0; i < 20000; ++i) group += L"b=c ";
    EXPECT_TRUE(ExportLinePattern::GroupLine().Search(group));

    std::wstring element = L"NodeInfo ";
    // The line holds no digit, so it cannot match, and the search can say so only after ruling out
    // each start.
    for (int i = 0; i < 20000; ++i) element += L"a=x ";
    EXPECT_FALSE(ExportLinePattern::ElementLine().Search(element));
}
