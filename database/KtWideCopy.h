#pragma once

#include <cwchar>

// Copies `source` into a fixed field of `capacity` characters (terminator
// included), cutting what does not fit; null copies as empty.
inline void ktCopyBounded(wchar_t* target, int capacity, const wchar_t* source) {
    if (!target || capacity <= 0) return;
    int i = 0;
    if (source)
        for (; i < capacity - 1 && source[i]; ++i) target[i] = source[i];
    target[i] = L'\0';
}
