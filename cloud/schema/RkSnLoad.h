#pragma once

#include <cstdint>
#include <new>

// The load by condition that both SQL layers share: runs a select into a
// result set of the layer's kind and copies its rows into a new array of row
// records, in the order the rows came.
//
// `select(result)` runs the statement and answers whether it succeeded;
// `readRow(record, result)` fills one record from the result's current row.
// Sets `*count` to the number of rows and `*error` (when given) to 0, or
// leaves the count 0 and the error flag 1 when the select fails or the array
// cannot be made. Returns the array (array new, records zero-filled by their
// constructor; the caller releases it with array delete), or null for no row
// and for a failure. A null `count` fails at once.
template <class Rec, class Result, class Select, class ReadRow>
Rec* rkSnLoadRows(Select&& select, ReadRow&& readRow, int32_t* count, int32_t* error) {
    if (error) {
        *error = 1;
    }
    if (!count) {
        return nullptr;
    }
    *count = 0;
    Result result;
    if (!select(result)) {
        return nullptr;
    }
    if (error) {
        *error = 0;
    }
    const int32_t rows = result.GetRecordCount();
    *count = rows;
    if (rows <= 0) {
        return nullptr;
    }
    Rec* records = new (std::nothrow) Rec[static_cast<std::size_t>(rows)];
    if (!records) {
        *count = 0;
        if (error) {
            *error = 1;
        }
        return nullptr;
    }
    result.MoveFirst();
    for (int32_t i = 0; i < rows; ++i) {
        readRow(&records[i], result);
        result.MoveNext();
    }
    return records;
}
