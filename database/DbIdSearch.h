#pragma once

#include "database/RkDbObject.h"
#include "runtime/KtArray.h"

#include <cstdint>

// Binary search of `objects` (database objects in increasing id order) for
// the object whose own identifier has the integer id `sought`, between
// positions low and high. Answers the position, or -1; a null element met on
// the way ends the search with -1. For arrays of any kind of database object.
template <typename Object, typename R>
int32_t hvdbFindIndexById(const KtArray<Object*, R>& objects, int32_t low, int32_t high, int32_t sought) {
    const int32_t count = objects.length();
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        if (mid >= count || mid < 0) return -1;
        const RkDbObject* object = objects[mid];
        if (!object) return -1;
        int32_t found = object->objectId().asIntId();
        if (found == sought) return mid;
        if (found > sought) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return -1;
}
