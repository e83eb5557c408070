#pragma once

#include <cstdint>
#include <memory>
#include <new>

// The load by condition that both SQL layers share: runs a select and copies
// its rows into a new array of row records, in the order the rows came.
//
// `select(begin, each)` runs the statement and answers whether it succeeded.
// Once it knows the number of rows it calls `begin(rows)`, which answers
// false when no array can be made (select then reads no row); then it calls
// `each(row)` for the rows in order, where `row` is a result whose current
// row is that row, until `each` answers false. `readRow(record, row)` fills
// one record from the row.
//
// Sets `*count` to the number of rows read and `*error` (when given) to 0, or
// leaves the count 0 and the error flag 1 when the select fails or the array
// cannot be made. Returns the array (array new, records zero-filled by their
// constructor; the caller releases it with array delete), or null for no row
// and for a failure. A null `count` fails at once.
template <class Rec, class Select, class ReadRow>
Rec* rkSnLoadRows(Select&& select, ReadRow&& readRow, int32_t* count, int32_t* error) {
    if (error) {
        *error = 1;
    }
    if (!count) {
        return nullptr;
    }
    *count = 0;
    std::unique_ptr<Rec[]> records;
    int32_t capacity = 0;
    int32_t filled = 0;
    bool made = true;
    auto begin = [&](int32_t rows) {
        if (rows > 0) {
            records.reset(new (std::nothrow) Rec[static_cast<std::size_t>(rows)]);
            made = records != nullptr;
            capacity = made ? rows : 0;
        }
        return made;
    };
    auto each = [&](auto& row) {
        if (filled >= capacity) {
            return false;
        }
        readRow(&records[filled], row);
        return ++filled < capacity;
    };
    if (!select(begin, each) || !made) {
        return nullptr;
    }
    if (error) {
        *error = 0;
    }
    *count = filled;
    return filled > 0 ? records.release() : nullptr;
}
