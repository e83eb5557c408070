/*
 * Reduces a GBK text to initials by walking it one or two bytes at a time and looking up the code
 * of each GB2312 pair in a table of ascending ranges. Text that is not such a pair passes through
 * unchanged.
 */
#include "collab/client/dialogs/GbkInitials.h"

namespace {

struct InitialRange {
    int first;
    int last;
    char letter;
};

// Codes (first byte - 160) x 100 + (second byte - 160) of the GB2312 level-1
// characters, by initial.
constexpr InitialRange kInitialRanges[] = {
    {1601, 1636, 'A'}, {1637, 1832, 'B'}, {1833, 2077, 'C'}, {2078, 2273, 'D'}, {2274, 2301, 'E'},
    {2302, 2432, 'F'}, {2433, 2593, 'G'}, {2594, 2786, 'H'}, {2787, 3105, 'J'}, {3106, 3211, 'K'},
    {3212, 3471, 'L'}, {3472, 3634, 'M'}, {3635, 3721, 'N'}, {3722, 3729, 'O'}, {3730, 3857, 'P'},
    {3858, 4026, 'Q'}, {4027, 4085, 'R'}, {4086, 4389, 'S'}, {4390, 4557, 'T'}, {4558, 4683, 'W'},
    {4684, 4924, 'X'}, {4925, 5248, 'Y'}, {5249, 5589, 'Z'},
};

// The initial of a GB2312 code, or 0 when the table has none.
char InitialOfCode(int code) {
    for (const InitialRange& range : kInitialRanges) {
        if (code >= range.first && code <= range.last) return range.letter;
    }
    return 0;
}

}  // namespace

std::string GetGbkInitials(std::string_view text) {
    std::string initials;
    for (std::size_t i = 0; i < text.size();) {
        const auto first = static_cast<unsigned char>(text[i]);
        // A lead byte that ends the text has no partner and is copied alone, so text[i + 1] is not
        // read past the end.
        if (first < 128 || i + 1 >= text.size()) {
            initials += text[i];
            ++i;
            continue;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (first >= 161 && second >= 161) {
            // For the bytes 213 and 197 the code is 53 x 100 + 37 = 5337, within 5249 to 5589, so
            // 'Z' is added.
            if (const char letter = InitialOfCode((first - 160) * 100 + (second - 160))) initials += letter;
        } else {
            initials.append(text.substr(i, 2));
        }
        i += 2;
    }
    return initials;
}
