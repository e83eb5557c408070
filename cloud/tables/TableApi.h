#pragma once

#include "cloud/SitevaultExport.h"
#include "cloud/tables/RkSnWideRecords.h"

#include <cstdint>

// The exported table functions of Sitevault: 220 functions under their plain
// names, the leading underscore included, that programs look up by name. They
// speak UTF-16: conditions, SET texts, field lists and table names are
// zero-terminated UTF-16 texts (null: the empty text) and records are the
// wide records of RkSnWideRecords.h. Each converts its arguments to GBK (a
// character GBK lacks becomes "?", a text too long for a narrow field is cut
// between characters), runs the operation of its table on the local database
// when g_nCurDbType is 0 and on the cloud database otherwise, and converts
// results back. Conditions and SET texts go into the statements as they are:
// callers write the values inside them as SQL string literals with every
// single quote doubled. A table text must be a plain SQL name, or the read
// fails. Every result is a signed 32-bit integer; no function shows anything
// or lets an exception through, and a null record, array or count pointer is
// refused with 0.
//
// For each table T that has a result-cache pair (the 26 tables and the
// task-work view; not RkSn_DbVersion):
//   _LoadTByCnd(cnd, count, table, err)
//       empties T's rows in the result cache, then, for a non-empty condition,
//       loads the rows where it holds into the cache; writes their number to
//       *count and returns it; *err (when given) becomes 1 for a failed
//       select, else 0. An empty condition returns 0 and writes neither.
//   _GetTByIdx(index, recW)
//       copies cached row `index` of the last load of T into *recW; 1, or 0
//       for an index outside the rows (record untouched). Reads no database.
// For each table T (and the view: _GetTopTByCnd only):
//   _GetTopTByCnd(cnd, recW, table, err)
//       reads the first row where cnd holds into *recW; 1, or 0 for no row
//       (record untouched, *err 0) or a failed select (*err 1).
//   _InsertMultT(recsW, n)   inserts n records of a contiguous array; 0 for n below 1.
//   _InsertOneT(recW)        inserts one record.
//   _DelTByCnd(cnd)          deletes the rows where cnd holds; an empty condition fails.
//   _UpdateOneT(recW, fields)
//       sets the columns that the comma-separated list names (whole names, any
//       case, no blanks; empty: all) of the row with the record's ItemID.
//   _UpdateTByCnd(set, cnd)  runs "update T set <set> where <cnd>".
//   Each of these four returns 1 on success, 0 on failure.

#define RKSN_API_CACHED(T)                                                                                 \
    SITEVAULT_API int32_t _Load##T##ByCnd(const char16_t* cnd, int32_t* count, const char16_t* table,     \
                                          int32_t* err);                                                 \
    SITEVAULT_API int32_t _Get##T##ByIdx(int32_t index, T##RecW* recW);
#define RKSN_API_READ(T)                                                                                   \
    SITEVAULT_API int32_t _GetTop##T##ByCnd(const char16_t* cnd, T##RecW* recW, const char16_t* table,     \
                                            int32_t* err);
#define RKSN_API_WRITE(T)                                                                                  \
    SITEVAULT_API int32_t _InsertMult##T(const T##RecW* recsW, int32_t n);                                 \
    SITEVAULT_API int32_t _InsertOne##T(const T##RecW* recW);                                              \
    SITEVAULT_API int32_t _Del##T##ByCnd(const char16_t* cnd);                                             \
    SITEVAULT_API int32_t _UpdateOne##T(const T##RecW* recW, const char16_t* fields);                      \
    SITEVAULT_API int32_t _Update##T##ByCnd(const char16_t* set, const char16_t* cnd);

extern "C" {

#define RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label) RKSN_API_CACHED(T)
#define RKSN_SET_VIEW(T, Scope, KeyKind, Key, Label) RKSN_API_CACHED(T)
#include "cloud/tableset/TableSetTables.def"

#define RKSN_TABLE(T) RKSN_API_READ(T) RKSN_API_WRITE(T)
#define RKSN_VIEW(T) RKSN_API_READ(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"

// Returns the largest value of the integer column `column` in `table` plus 1,
// or 1 over an empty table. Returns 0, which no id takes, when the query fails
// or yields no column (an unknown name, no database), when a name is not a
// plain SQL name (then nothing runs) and when no number follows the largest.
SITEVAULT_API int32_t _GetOneMaxID(const char16_t* table, const char16_t* column);

// Writes the stored file that the query `select` yields to the file
// `localPath`; 1 on success, 0 on failure.
SITEVAULT_API int32_t _DownloadFileFromDB(const char16_t* select, const char16_t* localPath);

// Stores the file `localPath` in column `column` of the rows the query
// `select` yields; 1 on success, 0 on failure.
SITEVAULT_API int32_t _UpdateFileToDB(const char16_t* select, const char16_t* column, const char16_t* localPath);

}

#undef RKSN_API_CACHED
#undef RKSN_API_READ
#undef RKSN_API_WRITE
