#pragma once

#include "cloud/schema/RkSnRecords.h"
#include "cloud/schema/RkSnSchema.h"
#include "cloud/tables/RkSnWideRecords.h"

#include <cstddef>
#include <cstdint>

// The conversions between a table's narrow row record (GBK texts, inside the
// library) and its wide row record (UTF-16 texts, at the exported table
// functions). Both walk the fields in column order and write every field of
// the target: texts are converted with the GBK code page, a character GBK
// lacks becoming "?"; a text is cut to its field less the terminator (a GBK
// text never inside a double-byte character) and the rest of the field is
// zeroed; integers, times and doubles are copied bit for bit. A narrow text
// always fits its wide field. The view has the narrow-to-wide conversion only.
//
// Per table T: T##RecToW(rec, recW) and T##RecFromW(recW, rec), both reading
// the first record and writing the second, both returning 1.

#define RKSN_TABLE(T)                                       \
    int32_t T##RecToW(const T##Rec* rec, T##RecW* recW);    \
    int32_t T##RecFromW(const T##RecW* recW, T##Rec* rec);
#define RKSN_VIEW(T) int32_t T##RecToW(const T##Rec* rec, T##RecW* recW);
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"

// The wide record type of each narrow record type: RkSnWideOf<RkSn_ProjectRec>::type.
template <class Rec>
struct RkSnWideOf;
#define RKSN_TABLE(T)              \
    template <>                    \
    struct RkSnWideOf<T##Rec> {    \
        using type = T##RecW;      \
    };
#define RKSN_VIEW(T) RKSN_TABLE(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"

// Returns the byte offsets of the wide record's fields of `table`, one per
// column in column order.
const uint32_t* rkSnWideOffsets(const RkSnTable& table);

// Returns the size of the wide record of `table`.
std::size_t rkSnWideRecordSize(const RkSnTable& table);

// Converts a narrow record of `table` into its wide record.
void rkSnRecordToWide(const RkSnTable& table, const void* rec, void* recW);

// Converts a wide record of `table` into its narrow record.
void rkSnRecordFromWide(const RkSnTable& table, const void* recW, void* rec);

// Typed forms of the two conversions.
template <class Rec>
void rkSnToWide(const Rec& rec, typename RkSnWideOf<Rec>::type& recW) {
    rkSnRecordToWide(rkSnTableOf<Rec>(), &rec, &recW);
}

template <class Rec>
void rkSnFromWide(const typename RkSnWideOf<Rec>::type& recW, Rec& rec) {
    rkSnRecordFromWide(rkSnTableOf<Rec>(), &recW, &rec);
}
