#pragma once

#include "cloud/schema/RkSnRecords.h"

#include <cstdint>
#include <string>

// The table-operation switch: nine operations of every table and three of the
// task-work view under one set of names. Each reads g_nCurDbType once per call
// and hands its arguments unchanged to the function of the same name in the
// cloud-database layer (CloudDb) when it is nonzero, or in the local-database
// layer (LocalDb) when it is 0, and returns that function's result unchanged;
// the switch adds no check, message or fallback. Arrays returned by a load
// are released with array delete whichever layer made them. Told for a table
// T with row record TRec (arguments as in CloudDbTables.h):
//
//   InsertOneT(rec), InsertMultT(recs, n), LoadTByCnd(cnd, count, table, err),
//   GetTopTByCnd(cnd, rec, table, err), GetTByItemID(id, rec, table, err),
//   DelTByItemID(id), DelTByCnd(cnd), UpdateOneT(rec, fields), UpdateTByCnd(set, cnd)
//
// The view has LoadTByCnd, GetTopTByCnd and GetTByItemID only. Three more
// serve every table: GetOneMaxID(table, column), DownloadFileFromDB(select,
// localPath) and UpdateFileToDB(select, column, localPath).

namespace CurDb {

#define CURDB_READ_FAMILY(T)                                                                               \
    T##Rec* Load##T##ByCnd(std::string cnd, int32_t* count, std::string table = std::string(),             \
                           int32_t* err = nullptr);                                                        \
    int32_t GetTop##T##ByCnd(std::string cnd, T##Rec* rec, std::string table = std::string(),              \
                             int32_t* err = nullptr);                                                      \
    int32_t Get##T##ByItemID(std::string itemId, T##Rec* rec, std::string table = std::string(),           \
                             int32_t* err = nullptr);

#define CURDB_WRITE_FAMILY(T)                                       \
    int32_t InsertOne##T(const T##Rec* rec);                        \
    int32_t InsertMult##T(const T##Rec* recs, int32_t n);           \
    int32_t Del##T##ByItemID(std::string itemId);                   \
    int32_t Del##T##ByCnd(std::string cnd);                         \
    int32_t UpdateOne##T(const T##Rec* rec, std::string fields);    \
    int32_t Update##T##ByCnd(std::string setClause, std::string cnd);

#define RKSN_TABLE(T) CURDB_READ_FAMILY(T) CURDB_WRITE_FAMILY(T)
#define RKSN_VIEW(T) CURDB_READ_FAMILY(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"

#undef CURDB_READ_FAMILY
#undef CURDB_WRITE_FAMILY

int32_t GetOneMaxID(std::string table, std::string column);
int32_t DownloadFileFromDB(std::string select, std::string localPath);
int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath);

}  // namespace CurDb
