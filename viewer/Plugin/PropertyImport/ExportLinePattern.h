#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A line pattern of the text exports: a sequence of atoms, each a literal
// text or a greedy run of one character class, some of the runs captured.
// Search answers what an ECMAScript regular-expression search of the
// equivalent expression answers (leftmost match, greedy runs taking as much
// as still lets the rest match), in time and memory linear in the line, so
// that a long line cannot exhaust the stack as a backtracking engine would.
class ExportLinePattern {
public:
    enum class CharClass {
        Space,             // " "
        NonSpace,          // "[^ ]"
        Digit,             // "\d"
        AnyButTerminator,  // ".": anything but \n, \r, U+2028 and U+2029
    };

    struct Atom {
        std::wstring literal;  // matched as it stands when not empty
        CharClass charClass = CharClass::Space;
        std::size_t minCount = 1;  // a run's least length ("+" 1, "*" 0)
        bool captured = false;
    };

    static Atom Literal(std::wstring text) { return Atom{std::move(text)}; }
    static Atom Run(CharClass charClass, std::size_t minCount, bool captured = false) {
        return Atom{{}, charClass, minCount, captured};
    }

    explicit ExportLinePattern(std::vector<Atom> atoms) : m_atoms(std::move(atoms)) {}

    // The captured texts of the first match in `line`, in pattern order;
    // nullopt when the line holds no match.
    std::optional<std::vector<std::wstring>> Search(std::wstring_view line) const;

    // "([^ ]+) +([^ ]+)=(\d+) +([^ ]+)=(\d+)": an element line.
    static const ExportLinePattern& ElementLine();
    // "Attribute +([^ ]+)=(.*) +([^ ]+)=(.*) +([^ ]+)=(.*)": a group line.
    static const ExportLinePattern& GroupLine();
    // "P: +([^ ]+) +([^ ]+) +(.+)": a property line.
    static const ExportLinePattern& PropertyLine();

private:
    std::vector<Atom> m_atoms;
};
