#include "cloud/localdb/LocalDbTables.h"

namespace LocalDb {

#define LOCALDB_READ_FAMILY(T)                                                                              \
    int32_t Read##T##Row(T##Rec* rec, RESLOC* res) {                                                        \
        if (!rec || !res) {                                                                                 \
            return 0;                                                                                       \
        }                                                                                                   \
        return ReadTableRow(rkSnTableOf<T##Rec>(), rec, *res);                                              \
    }                                                                                                       \
    T##Rec* Load##T##ByCnd(std::string cnd, int32_t* count, std::string table, int32_t* err) {              \
        return LoadRowsByCnd<T##Rec>(cnd, count, table, err);                                               \
    }                                                                                                       \
    int32_t GetTop##T##ByCnd(std::string cnd, T##Rec* rec, std::string table, int32_t* err) {               \
        return GetTopRow(rkSnTableOf<T##Rec>(), cnd, rec, table, err);                                      \
    }                                                                                                       \
    int32_t Select##T##Fields(std::string fields, std::string cnd, RESLOC* res, std::string table,          \
                              int32_t* err) {                                                               \
        return SelectFields(rkSnTableOf<T##Rec>(), fields, cnd, res, table, err);                           \
    }                                                                                                       \
    int32_t Get##T##ByItemID(std::string itemId, T##Rec* rec, std::string table, int32_t* err) {            \
        return GetRowByItemID(rkSnTableOf<T##Rec>(), itemId, rec, table, err);                              \
    }

#define LOCALDB_WRITE_FAMILY(T)                                                                             \
    int32_t InsertOne##T(const T##Rec* rec) {                                                               \
        return InsertOneRow(rkSnTableOf<T##Rec>(), rec);                                                    \
    }                                                                                                       \
    int32_t InsertMult##T(const T##Rec* recs, int32_t n) {                                                  \
        return InsertMultRows(rkSnTableOf<T##Rec>(), recs, n);                                              \
    }                                                                                                       \
    int32_t Del##T##ByItemID(std::string itemId) {                                                          \
        return DelRowByItemID(rkSnTableOf<T##Rec>(), itemId);                                               \
    }                                                                                                       \
    int32_t Del##T##ByCnd(std::string cnd) {                                                                \
        return DelRowsByCnd(rkSnTableOf<T##Rec>(), cnd);                                                    \
    }                                                                                                       \
    int32_t UpdateOne##T(const T##Rec* rec, std::string fields) {                                           \
        return UpdateOneRow(rkSnTableOf<T##Rec>(), rec, fields);                                            \
    }                                                                                                       \
    int32_t Update##T##ByCnd(std::string setClause, std::string cnd) {                                      \
        return UpdateRowsByCnd(rkSnTableOf<T##Rec>(), setClause, cnd);                                      \
    }

#define RKSN_TABLE(T) LOCALDB_READ_FAMILY(T) LOCALDB_WRITE_FAMILY(T)
#define RKSN_VIEW(T) LOCALDB_READ_FAMILY(T)
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"

}  // namespace LocalDb
