/*
 * Generates the CurDb functions from the table description, each a single conditional call into
 * CloudDb or LocalDb. Both branches are compiled whichever one runs, so the two layers must offer
 * each forwarded function with matching arguments and result types. No choice is remembered
 * between calls: a change of g_nCurDbType takes effect with the next call, and steps that belong
 * to one database need the value to stay put between them.
 */
#include "cloud/tableset/CurDb.h"

#include "cloud/clouddb/CloudDbTables.h"
#include "cloud/localdb/LocalDbTables.h"
#include "cloud/session/Session.h"

namespace CurDb {

// The layer that the current database type selects, read once per call.
#define CURDB_FORWARD(Function, ...) \
    (g_nCurDbType != 0 ? CloudDb::Function(__VA_ARGS__) : LocalDb::Function(__VA_ARGS__))

// The default arguments stand in the header alone, as a definition may not repeat them. An omitted
// table or err therefore reaches the layer as an explicit empty text or null pointer. For
// RkSn_Prop the first function is LoadRkSn_PropByCnd, and the same joined name is looked up in
// both layers.
#define CURDB_READ_FAMILY(T)                                                                       \
    T##Rec* Load##T##ByCnd(std::string cnd, int32_t* count, std::string table, int32_t* err) {     \
        return CURDB_FORWARD(Load##T##ByCnd, cnd, count, table, err);                              \
    }                                                                                              \
    int32_t GetTop##T##ByCnd(std::string cnd, T##Rec* rec, std::string table, int32_t* err) {      \
        return CURDB_FORWARD(GetTop##T##ByCnd, cnd, rec, table, err);                              \
    }                                                                                              \
    int32_t Get##T##ByItemID(std::string itemId, T##Rec* rec, std::string table, int32_t* err) {   \
        return CURDB_FORWARD(Get##T##ByItemID, itemId, rec, table, err);                           \
    }

// Record pointers pass through without a copy or a test, so the records must stay valid until the
// call returns.
#define CURDB_WRITE_FAMILY(T)                                                                      \
    int32_t InsertOne##T(const T##Rec* rec) {                                                      \
        return CURDB_FORWARD(InsertOne##T, rec);                                                   \
    }                                                                                              \
    int32_t InsertMult##T(const T##Rec* recs, int32_t n) {                                         \
        return CURDB_FORWARD(InsertMult##T, recs, n);                                              \
    }                                                                                              \
    int32_t Del##T##ByItemID(std::string itemId) {                                                 \
        return CURDB_FORWARD(Del##T##ByItemID, itemId);                                            \
    }                                                                                              \
    int32_t Del##T##ByCnd(std::string cnd) {                                                       \
        return CURDB_FORWARD(Del##T##ByCnd, cnd);                                                  \
    }                                                                                              \
    int32_t UpdateOne##T(const T##Rec* rec, std::string fields) {                                  \
        return CURDB_FORWARD(UpdateOne##T, rec, fields);                                           \
    }                                                                                              \
    int32_t Update##T##ByCnd(std::string setClause, std::string cnd) {                             \
        return CURDB_FORWARD(Update##T##ByCnd, setClause, cnd);                                    \
    }

// Tables get both families; the view gets the reads only, so a write to it does not compile.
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

// The answer belongs to the database selected at this moment; after a switch of g_nCurDbType it
// says nothing about the other one.
int32_t GetOneMaxID(std::string table, std::string column) {
    return CURDB_FORWARD(GetOneMaxID, table, column);
}

int32_t DownloadFileFromDB(std::string select, std::string localPath) {
    return CURDB_FORWARD(DownloadFileFromDB, select, localPath);
}

int32_t UpdateFileToDB(std::string select, std::string column, std::string localPath) {
    return CURDB_FORWARD(UpdateFileToDB, select, column, localPath);
}

#undef CURDB_FORWARD

}  // namespace CurDb
