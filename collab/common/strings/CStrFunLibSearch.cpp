// Byte cuts, case-insensitive search and replacement, pattern and list matches.

#include "collab/common/strings/CStrFunLib.h"
#include "collab/common/strings/GbkText.h"
#include "platform/os/TextCodec.h"

#include <cstring>
#include <string_view>

namespace {

// Length that CutBytes keeps of `text` for `limit` (already within 0..size).
std::size_t cutLength(std::string_view text, std::size_t limit) {
    // Without this, limit - 1 would wrap round.
    if (limit == 0) return 0;
    // A lead byte at limit - 1 would lose its trail byte (or has none): it goes too.
    const std::size_t lastKept = limit - 1;
    const auto byte = static_cast<unsigned char>(text[lastKept]);
    // The boundary test is needed because a trail byte can also lie in the lead byte range. For
    // 'a' plus one two-byte character and limit 2, byte 1 is a lead byte, so 1 byte is kept.
    if (byte > 0x80 && platform::isGbkLeadByte(byte) && gbktext::isCharBoundary(text, lastKept)) return lastKept;
    return limit;
}

// The limit of a cut as a byte count, or -1 when the cut changes nothing.
int64_t effectiveLimit(int limit, std::size_t length) {
    // Below -1 means "leave the text alone". -1 itself, or a limit beyond the text, stands for the
    // full length, which still lets cutLength drop a lone lead byte at the end.
    if (limit < -1) return -1;
    if (limit == -1 || static_cast<std::size_t>(limit) > length) return static_cast<int64_t>(length);
    return limit;
}

// ReplaceNoCase on a view; answers the count and the new text.
int replaceNoCase(std::string_view text, std::string_view search, std::string_view replacement, std::string& out) {
    // An empty search would match without moving on. `out` is not touched here, so callers must
    // look at the count before using it.
    if (search.empty()) return 0;
    // Positions found in the lower-case copy are used to cut the original, which requires toLower
    // to keep every byte position.
    const std::string lowerText = gbktext::toLower(text);
    const std::string lowerSearch = gbktext::toLower(search);
    int count = 0;
    std::size_t done = 0;
    out.clear();
    for (std::size_t pos = gbktext::find(lowerText, lowerSearch, 0); pos != gbktext::npos;
         pos = gbktext::find(lowerText, lowerSearch, pos + lowerSearch.size())) {
        out.append(text.substr(done, pos - done));
        out.append(replacement);
        done = pos + lowerSearch.size();
        ++count;
    }
    out.append(text.substr(done));
    return count;
}

}  // namespace

void CStrFunLib::CutBytes(char* text, int limit) {
    if (text == nullptr) return;
    std::string_view view(text);
    if (view.empty()) return;
    int64_t bytes = effectiveLimit(limit, view.size());
    if (bytes < 0) return;
    text[cutLength(view, static_cast<std::size_t>(bytes))] = '\0';
}

// Keeps the last `limit` bytes, moved to the front of the same buffer.
void CStrFunLib::CutBytesFromRight(char* text, int limit) {
    if (text == nullptr) return;
    std::string_view view(text);
    int64_t bytes = effectiveLimit(limit, view.size());
    if (bytes < 0) return;
    std::size_t from = view.size() - static_cast<std::size_t>(bytes);
    // A start inside a two-byte character skips its second half, so the result can be one byte
    // shorter than asked.
    if (gbktext::isTrailByteAt(view, from)) ++from;
    // The source and target ranges can overlap, which memcpy does not allow.
    std::memmove(text, text + from, view.size() - from);
    text[view.size() - from] = '\0';
}

void CStrFunLib::CutStringBytes(std::string& text, int limit) {
    // Compared as signed numbers, so that a negative limit does not turn into a huge one. A limit
    // above twice the size returns before the lone lead byte check.
    if (static_cast<int64_t>(text.size()) * 2 < limit) return;
    if (text.empty()) return;
    int64_t bytes = effectiveLimit(limit, text.size());
    if (bytes < 0) return;
    text.resize(cutLength(text, static_cast<std::size_t>(bytes)));
}

// Answers the number of replacements, or -1 if the result does not fit. The new text is built
// apart, so on 0 and -1 the buffer keeps its contents. A null replacement deletes the matches.
int CStrFunLib::ReplaceNoCase(char* text, std::size_t bufferSize, const char* search, const char* replacement) {
    if (text == nullptr || search == nullptr) return 0;
    std::string out;
    int count = replaceNoCase(text, search, replacement != nullptr ? replacement : "", out);
    if (count == 0) return 0;
    // The extra byte is for the terminator.
    if (out.size() + 1 > bufferSize) return -1;
    std::memcpy(text, out.c_str(), out.size() + 1);
    return count;
}

int CStrFunLib::ReplaceNoCase(std::string& text, const std::string& search, const std::string& replacement) {
    std::string out;
    int count = replaceNoCase(text, search, replacement, out);
    // With an empty search `out` is empty, so moving it without this check would wipe the text.
    if (count > 0) text = std::move(out);
    return count;
}

int CStrFunLib::FindNoCase(const std::string& text, const std::string& search, int start) {
    // A start equal to the size is accepted.
    if (start < 0 || static_cast<std::size_t>(start) > text.size()) return -1;
    std::size_t pos = gbktext::find(gbktext::toLower(text), gbktext::toLower(search), static_cast<std::size_t>(start));
    return pos == gbktext::npos ? -1 : static_cast<int>(pos);
}

// Without '*' the whole text must be equal, ignoring case. Otherwise the pieces between the stars
// must occur in the text in their order without overlapping; other text may stand before, between
// and after them. A pattern of stars alone matches everything.
int CStrFunLib::MatchPattern(const std::string& pattern, const std::string& text) {
    std::vector<std::string> pieces;
    SplitTrimmed(pattern, pieces, "*");
    // The '*' check matters because "*a" also yields a single piece. The comparison uses the
    // pattern itself, as the piece has been trimmed.
    if (pieces.size() == 1 && gbktext::findChar(pattern, '*') == gbktext::npos) {
        return gbktext::equalsNoCase(pattern, text) ? 1 : 0;
    }
    const std::string lowerText = gbktext::toLower(text);
    std::size_t from = 0;
    for (const std::string& piece : pieces) {
        // SplitTrimmed leaves an empty piece where only blanks stood between two stars.
        if (piece.empty()) continue;
        std::string lowerPiece = gbktext::toLower(piece);
        std::size_t pos = gbktext::find(lowerText, lowerPiece, from);
        if (pos == gbktext::npos) return 0;
        from = pos + lowerPiece.size();
    }
    return 1;
}

int CStrFunLib::HasListItem(const std::string& list, const std::string& item) {
    if (list.empty()) return 0;
    const std::string upperList = gbktext::toUpper(list);
    const std::string upperItem = gbktext::toUpper(item);
    for (std::size_t pos = gbktext::find(upperList, upperItem, 0); pos != gbktext::npos && pos <= upperList.size();
         pos = gbktext::find(upperList, upperItem, pos + 1)) {
        std::size_t end = pos + upperItem.size();
        if (end == upperList.size() || upperList[end] == ',') return 1;
    }
    return 0;
}

// Removes single-byte characters only and answers how many bytes went; a null set removes nothing.
int CStrFunLib::RemoveChars(std::string& text, const char* set) {
    if (set == nullptr) return 0;
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t width = gbktext::charWidth(text, i);
        // Two-byte characters are copied whole, so a trail byte that equals a character of the set
        // survives.
        if (width == 2 || !gbktext::containsSingleByte(set, text[i])) kept.append(text, i, width);
        i += width;
    }
    int removed = static_cast<int>(text.size() - kept.size());
    text = std::move(kept);
    return removed;
}

// Keeps the first of equal items and the order of the rest; case counts. {"a", "b", "a"} becomes
// {"a", "b"} with result 1.
int CStrFunLib::RemoveDuplicates(std::vector<std::string>& items) {
    int removed = 0;
    for (std::size_t i = 1; i < items.size();) {
        bool duplicate = false;
        for (std::size_t j = 0; j < i && !duplicate; ++j) duplicate = items[j] == items[i];
        if (duplicate) {
            // The next item moves to index i, so i must not advance here.
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}
