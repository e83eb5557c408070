#pragma once

#include "runtime/KtArray.h"

#include <cstdint>

// Appends `value` to `array` like KtArray::append, but a large array that is
// full doubles its storage instead of growing by the array's fixed step. The
// lists that take one element for every object read (entity lists, the
// appended, modified and closed lists) reach hundreds of thousands of
// elements, and fixed steps would copy them again and again. Answers the
// index, or -1 when no storage could be made.
template <typename T, typename R>
int32_t hvdbAppendGrowing(KtArray<T, R>& array, const T& value) {
    constexpr int32_t kDoublingFrom = 4096;
    const int32_t length = array.length();
    if (length >= kDoublingFrom && length >= array.physicalLength() && length <= INT32_MAX / 2) {
        array.setCapacity(length * 2);
    }
    return array.append(value);
}

// Gives `array` room for `extra` elements beyond those it holds, in one
// growth, when it has less: a list about to take a known number of elements
// (at most that many) then grows once instead of doubling again and again,
// each time into fresh memory with a copy of what it held. When the room
// cannot be made the array stays as it was, and appending grows it as before.
template <typename T, typename R>
void hvdbReserveFor(KtArray<T, R>& array, int32_t extra) {
    if (extra <= 0 || array.length() > INT32_MAX - extra) return;
    const int32_t wanted = array.length() + extra;
    if (wanted > array.physicalLength()) array.setCapacity(wanted);
}
