#pragma once

// Text lists, sorting and small text utilities of the drawing library.
// Texts are GBK; list operations append to the caller's vector.

#include <string>
#include <vector>

namespace drawing {

// Appends the comma-separated pieces of `text` (empty pieces too, but no
// piece after a final comma); answers the size of out.
int SplitCommaList(std::string text, std::vector<std::string>* out);

// SplitCommaList with each piece converted by atoi; answers the size of out.
int SplitCommaIntList(std::string text, std::vector<int>* out);

// Appends the pieces of `text` between occurrences of `separator`, the last
// one even when empty; an empty separator appends the whole text. Answers
// the size of out.
int SplitString(const char* text, std::vector<std::string>* out, const char* separator);

// SplitString whose pieces after a separator (and a text without one) lose
// their leading blanks and tabs. Answers the size of out.
int SplitStringTrimmed(const char* text, std::vector<std::string>* out, const char* separator);

// `text` without its leading blanks and tabs.
std::string TrimLeadingBlanks(std::string text);

// Reads the clipboard's text as GBK, at most 4999 bytes (cut at a character
// boundary), into out; 1 when there was text, else 0 and out "".
int GetClipboardText(std::string* out);

// Copies at most size - 1 bytes of `source` (never half a character) and a
// terminator into `target`; does nothing for a null target or a size below 1.
void CopyTextOut(const char* source, char* target, int size);

// The local time as "YYYY-MM-DD HH:MM:SS".
std::string NowTimestampText();

// Inserts `value` in order into a sorted array (descending when asked)
// unless an element lies nearer than `tolerance`; 1 when inserted, else 0.
int AddSortedUniqueFloat(std::vector<float>* array, float value, bool descending, float tolerance);

// AddSortedUniqueFloat for integers (the difference compared as a float).
int AddSortedUniqueInt(std::vector<int>* array, int value, bool descending, float tolerance);

// Stable top-down merge sort of items[0..count-1]: `after(a, b)` answers
// nonzero when a must come after b; equal items keep their order.
template <class T, class After>
void MergeSort(T* items, int count, After after) {
    if (items == nullptr || count < 2) return;
    std::vector<T> merged;
    auto sortRange = [&](auto& self, int lo, int hi) -> void {
        if (lo >= hi) return;
        int mid = (lo + hi) / 2;
        self(self, lo, mid);
        self(self, mid + 1, hi);
        merged.clear();
        int left = lo, right = mid + 1;
        while (left <= mid && right <= hi) {
            if (after(items[left], items[right]))
                merged.push_back(items[right++]);
            else
                merged.push_back(items[left++]);
        }
        while (left <= mid) merged.push_back(items[left++]);
        while (right <= hi) merged.push_back(items[right++]);
        for (int i = lo; i <= hi; ++i) items[i] = merged[i - lo];
    };
    sortRange(sortRange, 0, count - 1);
}

// Stable merge sort of integers with the caller's comparator.
void MergeSortInts(int* items, int count, int (*after)(int a, int b));

// Stable merge sort of record pointers with the caller's comparator.
template <class T>
void MergeSortPtrs(T** items, int count, int (*after)(const T* a, const T* b)) {
    MergeSort(items, count, after);
}

// Sorts the array ascending, stably; 0.
int SortIntArray(std::vector<int>* array);

// Sorts an array of record pointers with the caller's comparator, stably; 0.
template <class T>
int SortPtrArray(std::vector<T*>* array, int (*after)(const T* a, const T* b)) {
    if (array != nullptr) MergeSortPtrs(array->data(), static_cast<int>(array->size()), after);
    return 0;
}

}  // namespace drawing
