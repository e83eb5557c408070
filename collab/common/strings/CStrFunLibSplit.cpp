// Splitting and joining.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/GbkText.h"

#include <cstring>
#include <string_view>

namespace {

// The position where the next TokenizeKeepEmpty call without a text goes on.
// Kept per thread, so that tokenizing on two threads cannot mix their texts.
thread_local char* tokenizerPosition = nullptr;

bool isDelimiterByte(char c, const char* delimiters) {
    // strchr also finds the terminator of `delimiters`, so '\0' has to be excluded first.
    return c != '\0' && delimiters != nullptr && std::strchr(delimiters, c) != nullptr;
}

// True when the character at `pos` of `text` is one of the characters of `set`.
bool isSetCharacter(std::string_view text, std::size_t pos, std::string_view set) {
    // Compares whole characters, so an ASCII delimiter never matches a trail byte and a two-byte
    // delimiter never matches by half.
    std::string_view character = text.substr(pos, gbktext::charWidth(text, pos));
    for (std::size_t i = 0; i < set.size(); i += gbktext::charWidth(set, i)) {
        if (set.substr(i, gbktext::charWidth(set, i)) == character) return true;
    }
    return false;
}

// The pieces between runs of the characters of `delimiters`; none is empty.
std::vector<std::string> tokenizeMultibyte(std::string_view text, const char* delimiters) {
    // Null gives an empty set, and the whole text becomes one piece.
    std::string_view set = delimiters != nullptr ? delimiters : "";
    std::vector<std::string> pieces;
    // npos means that no piece is open; the first character that is no delimiter opens one.
    std::size_t pieceStart = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); i += gbktext::charWidth(text, i)) {
        if (isSetCharacter(text, i, set)) {
            if (pieceStart != std::string_view::npos) pieces.emplace_back(text.substr(pieceStart, i - pieceStart));
            pieceStart = std::string_view::npos;
        } else if (pieceStart == std::string_view::npos) {
            pieceStart = i;
        }
    }
    // The last piece has no delimiter behind it to close it.
    if (pieceStart != std::string_view::npos) pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

// All fields between single `separator` characters: n separators, n + 1 fields.
std::vector<std::string> fieldsBetween(std::string_view text, char separator) {
    // "a,,b" gives "a", "" and "b"; an empty text gives one empty field.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t pos = gbktext::findChar(text, separator, 0); pos != gbktext::npos;
         pos = gbktext::findChar(text, separator, start)) {
        fields.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    fields.emplace_back(text.substr(start));
    return fields;
}

// One piece of SplitToVector: trimmed of whitespace, then of separators.
void appendVectorPiece(std::string_view piece, char separator, std::vector<std::string>& out) {
    std::string trimmed = gbktext::trim(piece);
    trimmed = gbktext::trim(trimmed, std::string_view(&separator, 1));
    if (!trimmed.empty()) out.push_back(std::move(trimmed));
}

}  // namespace

CStrFunLib::~CStrFunLib() = default;

// Pass the text on the first call and null on the later ones. Delimiters are overwritten with '\0'
// and the results point into the buffer, so it must be writable and outlive them. Empty pieces
// come back as "", except at the very end: "a,,b," gives "a", "", "b", then null.
char* CStrFunLib::TokenizeKeepEmpty(char* text, const char* delimiters) {
    char* start = text != nullptr ? text : tokenizerPosition;
    if (start == nullptr) return nullptr;
    char* p = start;
    while (*p != '\0' && !isDelimiterByte(*p, delimiters)) ++p;
    if (*p != '\0') {
        *p = '\0';
        tokenizerPosition = p + 1;
        return start;
    }
    // Stays on the terminator, so further calls with null keep answering null.
    tokenizerPosition = p;
    return p == start ? nullptr : start;
}

// Fills the existing elements and never resizes `items`; elements beyond the last piece keep their
// old value. With last = 1, indexes 0 to 2 can be filled. `text` is cut up by the tokenizer, and a
// null `text` goes on where this thread's tokenizing stopped.
int CStrFunLib::SplitToStrings(char* text, std::vector<std::string>& items, int last) {
    // Widened before the addition, so the largest int does not overflow.
    const int64_t lastIndex = static_cast<int64_t>(last) + 1;
    char* piece = TokenizeKeepEmpty(text, ",\n");
    for (std::size_t index = 0; piece != nullptr && index < items.size(); ++index) {
        items[index] = piece;
        // Stop at index last + 1, or at the end of the caller's array.
        if (static_cast<int64_t>(index) >= lastIndex || index + 1 == items.size()) break;
        piece = TokenizeKeepEmpty(nullptr, ",\n");
    }
    return 1;
}

int CStrFunLib::SplitFields(char* text, std::vector<std::string>& items, int last) {
    return SplitToStrings(text, items, last);
}

// Cuts up `list` on the way, so the same buffer cannot be searched again, and it replaces the
// tokenizer position of this thread. The comparison is exact; a null word counts as empty and
// finds an empty item, as in "a,,b".
int CStrFunLib::IsInList(const char* word, char* list) {
    if (list == nullptr) return 0;
    std::string_view wanted = word != nullptr ? word : "";
    for (char* piece = TokenizeKeepEmpty(list, ",\n"); piece != nullptr; piece = TokenizeKeepEmpty(nullptr, ",\n")) {
        if (wanted == piece) return 1;
    }
    return 0;
}

int CStrFunLib::JoinStrings(const std::vector<std::string>& items, std::string& out, const std::string& separator) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i == 0) {
            // The first item replaces the old content of `out`. With no items the loop does not
            // run and `out` stays as it was.
            out = items[0];
        } else {
            out += separator;
            out += items[i];
        }
    }
    return static_cast<int>(items.size());
}

// `text` is a copy, so it may come from an element of `out`, which is cleared first. A piece of
// blanks is kept as an empty string: "a, ,b" gives "a", "" and "b".
void CStrFunLib::SplitTrimmed(std::string text, std::vector<std::string>& out, const char* delimiters) {
    out.clear();
    for (const std::string& piece : tokenizeMultibyte(text, delimiters)) out.push_back(gbktext::trim(piece));
}

// The same pieces as SplitTrimmed, but with their blanks.
void CStrFunLib::SplitByDelimiters(std::string text, std::vector<std::string>& out, const char* delimiters) {
    out = tokenizeMultibyte(text, delimiters);
}

void CStrFunLib::SplitByChar(std::string text, std::vector<std::string>& out, const char* separator) {
    if (separator == nullptr) return;
    // Only the first byte of the separator counts, and an empty separator means a comma.
    const char sep = separator[0] != '\0' ? separator[0] : ',';
    out.clear();
    std::string_view rest = text;
    for (;;) {
        std::size_t pos = gbktext::findChar(rest, sep, 0);
        if (pos == gbktext::npos) {
            // An empty rest is not added, so "a,,b," gives "a", "" and "b": inner empty fields
            // stay, the one at the end does not.
            if (!rest.empty()) out.emplace_back(rest);
            return;
        }
        out.emplace_back(rest.substr(0, pos));
        rest.remove_prefix(pos + 1);
    }
}

// With keepEmpty, empty fields at the end count too: "a,," gives "a", "" and "", and just "a"
// without it. Null text leaves `out` empty.
void CStrFunLib::ExtractFields(const char* text, std::vector<std::string>& out, char separator, bool keepEmpty) {
    out.clear();
    if (text == nullptr) return;
    for (std::string& field : fieldsBetween(text, separator)) {
        if (keepEmpty || !field.empty()) out.push_back(std::move(field));
    }
}

int CStrFunLib::SplitToVector(std::string text, char separator, std::vector<std::string>& out) {
    std::vector<std::size_t> positions;
    for (std::size_t pos = gbktext::findChar(text, separator, 0); pos != gbktext::npos;
         pos = gbktext::findChar(text, separator, pos + 1)) {
        positions.push_back(pos);
    }
    out.clear();
    std::string_view view = text;
    std::size_t start = 0;
    for (std::size_t pos : positions) {
        // The piece takes its closing separator along, and through `start = pos` below the next
        // one begins with it; appendVectorPiece strips both. "a,,b" is cut into "a,", ",," and
        // ",b", which leaves "a" and "b".
        appendVectorPiece(view.substr(start, pos - start + 1), separator, out);
        start = pos;
    }
    if (positions.empty() || positions.back() < view.size()) appendVectorPiece(view.substr(start), separator, out);
    return static_cast<int>(out.size());
}

// `position` carries the state between calls: start at 0 and go on until it is -1. For "a--b" and
// "--" the first call answers "a" and sets 3, the second answers "b" and sets -1.
std::string CStrFunLib::NextPiece(const std::string& text, const std::string& separator, int& position) {
    const int start = position;
    if (start < 0) {
        position = -1;
        return std::string();
    }
    std::size_t found = gbktext::find(text, separator, static_cast<std::size_t>(start));
    if (found == gbktext::npos) {
        position = -1;
        // A start at the end of the text, as after a final separator, gives an empty last piece.
        return static_cast<std::size_t>(start) < text.size() ? text.substr(start) : std::string();
    }
    position = static_cast<int>(found + separator.size());
    return text.substr(start, found - start);
}

std::vector<std::string> CStrFunLib::SplitByString(std::string text, std::string separator) {
    std::vector<std::string> pieces;
    int position = 0;
    for (;;) {
        std::string piece = NextPiece(text, separator, position);
        // The first empty piece ends the split, whether `position` is already -1 or two separators
        // touch.
        if (piece.empty()) return pieces;
        pieces.push_back(std::move(piece));
    }
}
