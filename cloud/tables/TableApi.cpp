/*
 * Turns the exported UTF-16 calls into GBK calls on CurDb and converts the rows that come back.
 * Macros expand over two table lists into thin exported functions, which run their work inside
 * guardedExport, most of them through a typed template shared by the tables. A load leaves its
 * narrow rows in the shared g_tableApiCache, and the by-index function of the same table reads
 * them there, so the load has to come first and the next load of that table replaces them. The
 * other operations do not touch that cache.
 */
#include "cloud/tables/TableApi.h"

#include "cloud/datasets/CloudTableSet.h"
#include "cloud/session/ExportCall.h"
#include "cloud/tableset/CurDb.h"
#include "cloud/tableset/TableSetEngine.h"
#include "cloud/tables/RkSnConversions.h"

#include <memory>
#include <new>
#include <string>

namespace {

// Has the shape of CurDb's load functions. Default arguments are not part of a pointer type, so a
// call through it passes all four arguments.
template <class Rec>
using LoadFunction = Rec* (*)(std::string, int32_t*, std::string, int32_t*);
template <class Rec>
using GetTopFunction = int32_t (*)(std::string, Rec*, std::string, int32_t*);

// Takes the table's count and row pointer in g_tableApiCache by reference, so freeing and loading
// act on the cache itself.
template <class Rec>
int32_t loadIntoCache(const char16_t* cnd, int32_t* count, const char16_t* table, int32_t* err,
                      int32_t& cachedCount, Rec*& cachedRows, LoadFunction<Rec> load) {
    // The old rows go before any argument is looked at, so a refused call also ends access to the
    // earlier result.
    tableset::FreeRows(cachedCount, cachedRows);
    if (!count) {
        return 0;
    }
    const std::string condition = exportTextToGbk(cnd);
    const std::string tableName = exportTextToGbk(table);
    // The test is on the converted text, so a null condition is turned away here as well, before
    // the database is asked.
    if (condition.empty()) {
        return 0;
    }
    // The load writes its row count straight into the cache's counter; the caller's *count is only
    // a copy of it, so changing that copy does not affect the range the by-index function accepts.
    cachedRows = load(condition, &cachedCount, tableName, err);
    *count = cachedCount;
    return cachedCount;
}

// Converts on each request, as the cache holds narrow rows. With 3 rows loaded, indexes 0 to 2
// pass the range test and 3 returns 0.
template <class Rec>
int32_t copyFromCache(int32_t index, typename RkSnWideOf<Rec>::type* recW, int32_t cachedCount,
                      const Rec* cachedRows) {
    if (!recW || !cachedRows || index < 0 || index >= cachedCount) {
        return 0;
    }
    rkSnToWide(cachedRows[index], *recW);
    return 1;
}

template <class Rec>
int32_t getTop(const char16_t* cnd, typename RkSnWideOf<Rec>::type* recW, const char16_t* table, int32_t* err,
               GetTopFunction<Rec> top) {
    if (!recW) {
        return 0;
    }
    const std::string condition = exportTextToGbk(cnd);
    const std::string tableName = exportTextToGbk(table);
    // The row is read into a local narrow record first, so the caller's wide record is written
    // only once a row is known to exist.
    Rec rec;
    const int32_t found = top(condition, &rec, tableName, err);
    // A result other than 1 goes back unchanged, without a conversion of the unfilled local
    // record.
    if (found == 1) {
        rkSnToWide(rec, *recW);
    }
    return found;
}

// The narrow form of a caller's contiguous array of n wide records; null
// when it cannot be made.
template <class Rec>
std::unique_ptr<Rec[]> narrowRecords(const typename RkSnWideOf<Rec>::type* recsW, int32_t n) {
    // The nothrow form gives a null pointer when memory runs out, which insertMult turns into 0.
    // The cast relies on n being positive, which insertMult has checked; a negative n would become
    // a huge count.
    std::unique_ptr<Rec[]> recs(new (std::nothrow) Rec[static_cast<std::size_t>(n)]);
    if (recs) {
        for (int32_t i = 0; i < n; ++i) {
            rkSnFromWide(recsW[i], recs[i]);
        }
    }
    return recs;
}

template <class Rec>
int32_t insertMult(const typename RkSnWideOf<Rec>::type* recsW, int32_t n,
                   int32_t (*insert)(const Rec*, int32_t)) {
    if (!recsW || n < 1) {
        return 0;
    }
    // The narrow copy is owned here and lives until insert has returned, so insert may read all n
    // records from it.
    const std::unique_ptr<Rec[]> recs = narrowRecords<Rec>(recsW, n);
    return recs ? insert(recs.get(), n) : 0;
}

template <class Rec>
int32_t insertOne(const typename RkSnWideOf<Rec>::type* recW, int32_t (*insert)(const Rec*)) {
    if (!recW) {
        return 0;
    }
    Rec rec;
    rkSnFromWide(*recW, rec);
    return insert(&rec);
}

// The whole record is converted whatever the field list names; choosing the columns is left to
// update.
template <class Rec>
int32_t updateOne(const typename RkSnWideOf<Rec>::type* recW, const char16_t* fields,
                  int32_t (*update)(const Rec*, std::string)) {
    if (!recW) {
        return 0;
    }
    const std::string fieldList = exportTextToGbk(fields);
    Rec rec;
    rkSnFromWide(*recW, rec);
    return update(&rec, fieldList);
}

}  // namespace

// Defines a table's load and by-index functions together, because both must name the same two
// cache members. For RkSn_Prop these are _LoadRkSn_PropByCnd and _GetRkSn_PropByIdx, over
// m_nRkSn_Prop and m_pRkSn_Prop.
#define RKSN_API_CACHED(T)                                                                                    \
    int32_t _Load##T##ByCnd(const char16_t* cnd, int32_t* count, const char16_t* table, int32_t* err) {        \
        return guardedExport([&] {                                                                             \
            return loadIntoCache<T##Rec>(cnd, count, table, err, g_tableApiCache.m_n##T,                       \
                                         g_tableApiCache.m_p##T, &CurDb::Load##T##ByCnd);                      \
        });                                                                                                    \
    }                                                                                                          \
    int32_t _Get##T##ByIdx(int32_t index, T##RecW* recW) {                                                     \
        return guardedExport(                                                                                  \
            [&] { return copyFromCache<T##Rec>(index, recW, g_tableApiCache.m_n##T, g_tableApiCache.m_p##T); }); \
    }
// Only the table name matters here; the scope, key and label arguments are dropped.
#define RKSN_SET_TABLE(T, Scope, KeyKind, Key, Label) RKSN_API_CACHED(T)
#define RKSN_SET_VIEW(T, Scope, KeyKind, Key, Label) RKSN_API_CACHED(T)
#include "cloud/tableset/TableSetTables.def"
#undef RKSN_API_CACHED

#define RKSN_API_READ(T)                                                                                      \
    int32_t _GetTop##T##ByCnd(const char16_t* cnd, T##RecW* recW, const char16_t* table, int32_t* err) {       \
        return guardedExport([&] { return getTop<T##Rec>(cnd, recW, table, err, &CurDb::GetTop##T##ByCnd); }); \
    }
// The delete and the update by condition carry no record, so they pass their converted texts to
// CurDb without a template.
#define RKSN_API_WRITE(T)                                                                                     \
    int32_t _InsertMult##T(const T##RecW* recsW, int32_t n) {                                                  \
        return guardedExport([&] { return insertMult<T##Rec>(recsW, n, &CurDb::InsertMult##T); });             \
    }                                                                                                          \
    int32_t _InsertOne##T(const T##RecW* recW) {                                                               \
        return guardedExport([&] { return insertOne<T##Rec>(recW, &CurDb::InsertOne##T); });                   \
    }                                                                                                          \
    int32_t _Del##T##ByCnd(const char16_t* cnd) {                                                              \
        return guardedExport([&] { return CurDb::Del##T##ByCnd(exportTextToGbk(cnd)); });                      \
    }                                                                                                          \
    int32_t _UpdateOne##T(const T##RecW* recW, const char16_t* fields) {                                       \
        return guardedExport([&] { return updateOne<T##Rec>(recW, fields, &CurDb::UpdateOne##T); });           \
    }                                                                                                          \
    int32_t _Update##T##ByCnd(const char16_t* set, const char16_t* cnd) {                                      \
        return guardedExport([&] {                                                                             \
            const std::string setClause = exportTextToGbk(set);                                                \
            return CurDb::Update##T##ByCnd(setClause, exportTextToGbk(cnd));                                   \
        });                                                                                                    \
    }
// A table gets the top read and the writing functions, the view the top read alone.
#define RKSN_TABLE(T) RKSN_API_READ(T) RKSN_API_WRITE(T)
#define RKSN_VIEW(T) RKSN_API_READ(T)
// The column entries expand to nothing, since only the table names are needed.
#define RKSN_TEXT(Name, Width)
#define RKSN_INT(Name)
#define RKSN_REAL(Name)
#define RKSN_TIME(Name)
#define RKSN_END(T)
#include "cloud/schema/RkSnTables.def"
#undef RKSN_API_READ
#undef RKSN_API_WRITE

int32_t _GetOneMaxID(const char16_t* table, const char16_t* column) {
    return guardedExport([&] {
        const std::string tableName = exportTextToGbk(table);
        return CurDb::GetOneMaxID(tableName, exportTextToGbk(column));
    });
}

// The local path passes through the same GBK conversion as the query, so it has to be written in
// characters that GBK has.
int32_t _DownloadFileFromDB(const char16_t* select, const char16_t* localPath) {
    return guardedExport([&] {
        const std::string query = exportTextToGbk(select);
        return CurDb::DownloadFileFromDB(query, exportTextToGbk(localPath));
    });
}

int32_t _UpdateFileToDB(const char16_t* select, const char16_t* column, const char16_t* localPath) {
    return guardedExport([&] {
        const std::string query = exportTextToGbk(select);
        const std::string columnName = exportTextToGbk(column);
        return CurDb::UpdateFileToDB(query, columnName, exportTextToGbk(localPath));
    });
}
