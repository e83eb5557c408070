/*
 * Splits, trims and copies GBK byte strings, and keeps small arrays sorted. The splitters append
 * to the caller's vector without clearing it, so their result is the vector's whole size, earlier
 * elements included. The integer splitter runs on the comma splitter, both sorted insertions share
 * one template, and the sorts hand over to the merge sort template in the header. A null vector
 * gives 0 with nothing done.
 */
#include "drawing/TextLists.h"

#include "drawing/NumericLocale.h"

#include "platform/os/Clock.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/Clipboard.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace drawing {

namespace {

constexpr std::size_t kClipboardBytes = 5000;

// The array must already be sorted in the direction asked for. The test is strict: with tolerance
// 0.5 and {1, 3}, 1.4 is refused (0.4 away) but 1.5 goes in, and tolerance 0 refuses nothing, not
// even an equal value.
template <class T>
int addSortedUnique(std::vector<T>* array, T value, bool descending, float tolerance, auto difference) {
    if (array == nullptr) return 0;
    for (T element : *array)
        if (difference(element, value) < tolerance) return 0;
    // Equal elements are stepped over, so a new equal value lands after them. Descending {9, 5, 2}
    // with 6 stops at 5 and gives {9, 6, 5, 2}.
    auto at = array->begin();
    while (at != array->end() && !(descending ? *at < value : *at > value)) ++at;
    array->insert(at, value);
    return 1;
}

}  // namespace

int SplitCommaList(std::string text, std::vector<std::string>* out) {
    if (out == nullptr) return 0;
    std::string piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool last = i + 1 == text.size();
        if (text[i] == ',') {
            out->push_back(piece);
            piece.clear();
        } else {
            piece.push_back(text[i]);
            // Only a last byte that is not a comma closes a piece here: "a,,b" gives "a", "", "b",
            // while "a," gives just "a" and an empty text gives nothing.
            if (last) out->push_back(piece);
        }
    }
    return static_cast<int>(out->size());
}

int SplitCommaIntList(std::string text, std::vector<int>* out) {
    if (out == nullptr) return 0;
    std::vector<std::string> pieces;
    SplitCommaList(std::move(text), &pieces);
    // Empty pieces are converted too, so "1,,3" appends three numbers and later values keep their
    // positions.
    for (const std::string& piece : pieces) out->push_back(AtoiClamped(piece.c_str()));
    return static_cast<int>(out->size());
}

int SplitString(const char* text, std::vector<std::string>* out, const char* separator) {
    if (out == nullptr) return 0;
    std::string rest = text ? text : "";
    std::string sep = separator ? separator : "";
    // An empty separator would be found at 0 forever and the loop below would never end.
    if (sep.empty()) {
        out->push_back(rest);
        return static_cast<int>(out->size());
    }
    for (std::size_t found; (found = rest.find(sep)) != std::string::npos;) {
        out->push_back(rest.substr(0, found));
        rest.erase(0, found + sep.size());
    }
    out->push_back(rest);
    return static_cast<int>(out->size());
}

int SplitStringTrimmed(const char* text, std::vector<std::string>* out, const char* separator) {
    if (out == nullptr) return 0;
    std::string rest = text ? text : "";
    std::string sep = separator ? separator : "";
    if (!sep.empty()) {
        for (std::size_t found; (found = rest.find(sep)) != std::string::npos;) {
            out->push_back(rest.substr(0, found));
            // Trimming the rest each time collapses runs of a blank separator: "a   b" split at "
            // " gives "a" and "b". The first piece before a separator keeps its blanks.
            rest = TrimLeadingBlanks(rest.substr(found + sep.size()));
        }
    }
    out->push_back(TrimLeadingBlanks(rest));
    return static_cast<int>(out->size());
}

std::string TrimLeadingBlanks(std::string text) {
    std::size_t first = text.find_first_not_of(" \t");
    // For a text of blanks alone, substr(npos) would throw, hence the separate empty result.
    return first == std::string::npos ? std::string() : text.substr(first);
}

int GetClipboardText(std::string* out) {
    if (out == nullptr) return 0;
    out->clear();
    std::optional<std::wstring> text = platform::ui::clipboardText();
    if (!text) return 0;
    *out = platform::cutGbk(platform::wideToGbk(*text), kClipboardBytes - 1);
    return 1;
}

void CopyTextOut(const char* source, char* target, int size) {
    if (target == nullptr || size < 1) return;
    std::string_view text = source ? source : "";
    // One byte is held back for the terminator. With size 4 and two double-byte characters, 3
    // bytes are free but only the first character's 2 are copied.
    std::size_t length = platform::gbkCutLength(text, static_cast<std::size_t>(size - 1));
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

std::string NowTimestampText() {
    platform::LocalTime now = platform::localTime();
    char text[64];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

int AddSortedUniqueFloat(std::vector<float>* array, float value, bool descending, float tolerance) {
    return addSortedUnique(array, value, descending, tolerance,
                           [](float a, float b) { return std::fabs(a - b); });
}

int AddSortedUniqueInt(std::vector<int>* array, int value, bool descending, float tolerance) {
    return addSortedUnique(array, value, descending, tolerance, [](int a, int b) {
        // Widening before the subtraction keeps far-apart values, such as INT_MIN and INT_MAX,
        // from overflowing int.
        return static_cast<float>(std::llabs(static_cast<long long>(a) - static_cast<long long>(b)));
    });
}

void MergeSortInts(int* items, int count, int (*after)(int a, int b)) { MergeSort(items, count, after); }

int SortIntArray(std::vector<int>* array) {
    if (array != nullptr)
        MergeSort(array->data(), static_cast<int>(array->size()), [](int a, int b) { return a > b ? 1 : 0; });
    return 0;
}

}  // namespace drawing
