/*
 * Matches one line against a sequence of atoms with a table instead of backtracking. Search fills
 * the table from the last atom to the first, noting for each position whether the remaining atoms
 * can match there, then takes the leftmost start and walks forward to cut out the captures. The
 * three pattern functions each build one constant pattern on their first call and hand out that
 * same object afterwards. Search keeps its working tables local, so calls on a shared pattern do
 * not affect each other.
 */
#include "viewer/Plugin/PropertyImport/ExportLinePattern.h"

namespace {

// Only the plain blank counts as Space, so a tab is NonSpace; Digit takes the ASCII digits alone.
bool inExportClass(ExportLinePattern::CharClass charClass, wchar_t c) {
    switch (charClass) {
        case ExportLinePattern::CharClass::Space:
            return c == L' ';
        case ExportLinePattern::CharClass::NonSpace:
            return c != L' ';
        case ExportLinePattern::CharClass::Digit:
            return c >= L'0' && c <= L'9';
        case ExportLinePattern::CharClass::AnyButTerminator:
            return c != L'\n' && c != L'\r' && c != 0x2028 && c != 0x2029;
    }
    // Reached only by a value outside the enumeration, which then matches no character.
    return false;
}

// Length of the run of `charClass` characters that starts at `pos`.
std::size_t exportRunLength(std::wstring_view line, std::size_t pos, ExportLinePattern::CharClass charClass) {
    std::size_t end = pos;
    while (end < line.size() && inExportClass(charClass, line[end])) ++end;
    return end - pos;
}

}  // namespace

std::optional<std::vector<std::wstring>> ExportLinePattern::Search(std::wstring_view line) const {
    const std::size_t n = line.size();
    const std::size_t count = m_atoms.size();
    // matches[k][pos]: atoms k.. match from pos (the end of the pattern
    // matches anywhere, a search needs no anchor at the end).
    std::vector<std::vector<char>> matches(count + 1, std::vector<char>(n + 1, 0));
    std::fill(matches[count].begin(), matches[count].end(), 1);
    std::vector<std::size_t> run(n + 1);
    std::vector<std::ptrdiff_t> lastMatch(n + 1);
    // The atoms are taken from last to first because row k is computed from row k + 1 alone.
    for (std::size_t k = count; k-- > 0;) {
        const Atom& atom = m_atoms[k];
        const std::vector<char>& rest = matches[k + 1];
        std::vector<char>& here = matches[k];
        if (!atom.literal.empty()) {
            const std::size_t length = atom.literal.size();
            // The bound keeps rest[pos + length] inside its n + 1 cells. Later positions keep
            // their 0, as does the whole row when the literal is longer than the line.
            for (std::size_t pos = 0; pos + length <= n; ++pos) {
                here[pos] = rest[pos + length] && line.substr(pos, length) == atom.literal;
            }
            continue;
        }
        // A greedy run from pos can end at pos+minCount .. pos+run[pos]; it
        // matches when the rest matches from one of those ends.
        run[n] = 0;
        // Filled from the right so that each length builds on its neighbour: for Digit on "a12"
        // the lengths are 0, 2, 1, 0.
        for (std::size_t pos = n; pos-- > 0;) run[pos] = inExportClass(atom.charClass, line[pos]) ? run[pos + 1] + 1 : 0;
        for (std::size_t pos = 0; pos <= n; ++pos) {
            // The greatest position up to pos where the rest matches, or -1 when there is none: a
            // rest row of 0, 1, 0, 0 gives -1, 1, 1, 1.
            lastMatch[pos] = rest[pos] ? static_cast<std::ptrdiff_t>(pos) : (pos ? lastMatch[pos - 1] : -1);
        }
        for (std::size_t pos = 0; pos <= n; ++pos) {
            // Looking at the last matching end within the run is enough: if that one lies before
            // pos + minCount, so do all others. The comparison is signed so that -1 fails.
            here[pos] = lastMatch[pos + run[pos]] >= static_cast<std::ptrdiff_t>(pos + atom.minCount);
        }
    }
    // Position n is tried too, since a pattern made only of runs with minCount 0 matches the empty
    // end of a line.
    std::size_t pos = 0;
    while (pos <= n && !matches[0][pos]) ++pos;
    if (pos > n) return std::nullopt;

    // Walk the match again, each run taking its longest end that lets the
    // rest match: the choice a backtracking search settles on first.
    std::vector<std::wstring> captures;
    for (std::size_t k = 0; k < count; ++k) {
        const Atom& atom = m_atoms[k];
        if (!atom.literal.empty()) {
            pos += atom.literal.size();
            continue;
        }
        // The way down needs no lower bound: matches[k][pos] is set, so an end at or after pos +
        // minCount exists and stops it. For "([^ ]+)=(\d+)" on "a=b=1" the first run starts with
        // end 5 and drops to 3, leaving "=1".
        std::size_t end = pos + exportRunLength(line, pos, atom.charClass);
        while (!matches[k + 1][end]) --end;
        if (atom.captured) captures.emplace_back(line.substr(pos, end - pos));
        pos = end;
    }
    return captures;
}

// Gives five captures. The first is whatever word stands before the first pair with a numeric
// value: "NodeInfo  Name=Wall  Id=1234  Type=5" gives "Name=Wall", "Id", "1234", "Type" and "5",
// because "Wall" is no number.
const ExportLinePattern& ExportLinePattern::ElementLine() {
    using C = CharClass;
    static const ExportLinePattern pattern({Run(C::NonSpace, 1, true), Run(C::Space, 1), Run(C::NonSpace, 1, true),
                                            Literal(L"="), Run(C::Digit, 1, true), Run(C::Space, 1),
                                            Run(C::NonSpace, 1, true), Literal(L"="), Run(C::Digit, 1, true)});
    return pattern;
}

// Gives six captures, name and value in turn, so the second value is at index 3. With more than
// three pairs the greedy first value swallows the surplus: "Attribute A=1 B=2 C=3 D=4" gives "1
// B=2" as the first value and "3" as the second.
const ExportLinePattern& ExportLinePattern::GroupLine() {
    using C = CharClass;
    static const ExportLinePattern pattern(
        {Literal(L"Attribute"), Run(C::Space, 1), Run(C::NonSpace, 1, true), Literal(L"="),
         Run(C::AnyButTerminator, 0, true), Run(C::Space, 1), Run(C::NonSpace, 1, true), Literal(L"="),
         Run(C::AnyButTerminator, 0, true), Run(C::Space, 1), Run(C::NonSpace, 1, true), Literal(L"="),
         Run(C::AnyButTerminator, 0, true)});
    return pattern;
}

// The first two captures are single words; the third runs on over blanks, so "P: Height 高度 3.5 m"
// gives the value "3.5 m". A line without a value does not match.
const ExportLinePattern& ExportLinePattern::PropertyLine() {
    using C = CharClass;
    static const ExportLinePattern pattern({Literal(L"P:"), Run(C::Space, 1), Run(C::NonSpace, 1, true),
                                            Run(C::Space, 1), Run(C::NonSpace, 1, true), Run(C::Space, 1),
                                            Run(C::AnyButTerminator, 1, true)});
    return pattern;
}
