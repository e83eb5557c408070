// 100 000 component rows written into a local database through the exported
// table functions, 100 records a call as publishing does, and read back
// through the load and get-by-index functions; beside plain sqlite3 doing the
// same with the same records (a prepared insert in transactions of 100, one
// select). Each benchmark times both on every iteration and reports both
// times and our time over sqlite3's.
#include "cloud/schema/RkSnSchema.h"
#include "cloud/session/Session.h"
#include "cloud/tables/TableApi.h"
#include "platform/os/TextCodec.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times two ways of writing and reading the same rows and checks that they agree. One vector of
// records, built once, feeds both insert paths, and both read paths fill vectors of the same
// record type. The insert run makes two new databases per iteration; the read run writes one
// database and reads it on each iteration. Clock readings around each path are summed and turned
// into counters at the end. Text fields must be zero-filled to their end wherever a record is
// made, or the final byte comparison fails.
constexpr int kRows = 100000;
// Has to divide kRows, since each batch takes kBatch records from its first index and no shorter
// last batch exists. 100 000 / 100 gives 1 000 batches.
constexpr int kBatch = 100;
using Clock = std::chrono::steady_clock;

void putText(char16_t* field, std::size_t units, const std::u16string& text) {
    // Clearing the whole field first leaves no stray units behind the text, which the byte
    // comparison of records needs. At most units - 1 units are copied, so a field of 51 keeps 50
    // and a closing zero; units must be at least 1.
    std::memset(field, 0, units * sizeof(char16_t));
    std::memcpy(field, text.data(), std::min(text.size(), units - 1) * sizeof(char16_t));
}

std::u16string numbered(const char16_t* prefix, int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", n);
    std::u16string text(prefix);
    for (const char* c = digits; *c; ++c) text.push_back(static_cast<char16_t>(*c));
    return text;
}

const std::vector<RkSn_Model_GouJianRecW>& Components() {
    // The static is filled on the first call and shared afterwards, so pointers into it stay good
    // until the program ends.
    static const std::vector<RkSn_Model_GouJianRecW> rows = [] {
        std::vector<RkSn_Model_GouJianRecW> made(kRows);
        for (int i = 0; i < kRows; ++i) {
            RkSn_Model_GouJianRecW& r = made[static_cast<std::size_t>(i)];
            // Row 123 gets ItemID {ITEM-000123}, ClassID CLS000002 (123 / 50), EntTypeCode 104
            // (100 + 123 % 17) and GjTransparency 861 (123 * 7).
            putText(r.ItemID, 51, numbered(u"{ITEM-", i) + u"}");
            putText(r.ModelID, 51, u"M1");
            putText(r.GouJianID, 51, numbered(u"GJ", i));
            putText(r.ClassID, 51, numbered(u"CLS", i / 50));
            putText(r.GJName, 51, numbered(u"隧道衬砌构件", i));
            r.EntTypeCode = 100 + i % 17;
            putText(r.GouJianBH, 33, numbered(u"BH-", i));
            putText(r.ConsUniCode, 129, numbered(u"0001000200030004-", i));
            r.SortXH = i / 50;
            r.GjColor = i % 0xFFFFFF;
            r.GjReflex = i % 65536;
            r.GjTransparency = (i * 7) % 65536;
        }
        return made;
    }();
    return rows;
}

std::filesystem::path FreshDatabase(const char* name) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()) + ".db");
    // The process id in the name keeps parallel runs apart; a file left by an earlier process with
    // the same id is removed so that the tables start empty.
    std::filesystem::remove(path);
    if (!createRkSnDatabase(path.string())) std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return path;
}

std::u16string Utf16Path(const std::filesystem::path& path) {
    return platform::wideToUtf16(platform::utf8ToWide(path.string()));
}

// The order counts: the insert binds parameters 1 to 12 and the select reads columns 0 to 11 by
// position, so ItemID is parameter 1 and column 0. A change here must be made in both functions
// too.
const char* const kColumns =
    "ItemID,ModelID,GouJianID,ClassID,GJName,EntTypeCode,GouJianBH,ConsUniCode,SortXH,GjColor,GjReflex,GjTransparency";

bool InsertThroughExports(const std::filesystem::path& database) {
    const std::u16string path = Utf16Path(database);
    _SetCurDbType(1);
    bool ok = _OpenLocalDB(path.c_str()) == 1;
    const std::vector<RkSn_Model_GouJianRecW>& rows = Components();
    for (int first = 0; ok && first < kRows; first += kBatch) {
        ok = _InsertMultRkSn_Model_GouJian(&rows[static_cast<std::size_t>(first)], kBatch) == 1;
    }
    _CloseLocalDB(path.c_str());
    return ok;
}

void BindText16(sqlite3_stmt* statement, int index, const char16_t* text) {
    // The -1 makes sqlite3 read up to the closing zero. SQLITE_STATIC means it keeps the pointer
    // without copying, so the text must outlive the step; the rows of Components() do.
    sqlite3_bind_text16(statement, index, text, -1, SQLITE_STATIC);
}

bool InsertPlainSqlite(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_stmt* insert = nullptr;
    const std::string sql =
        std::string("INSERT INTO RkSn_Model_GouJian (") + kColumns + ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
    bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) == SQLITE_OK;
    const std::vector<RkSn_Model_GouJianRecW>& rows = Components();
    for (int first = 0; ok && first < kRows; first += kBatch) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = first; ok && i < first + kBatch; ++i) {
            const RkSn_Model_GouJianRecW& r = rows[static_cast<std::size_t>(i)];
            BindText16(insert, 1, r.ItemID);
            BindText16(insert, 2, r.ModelID);
            BindText16(insert, 3, r.GouJianID);
            BindText16(insert, 4, r.ClassID);
            BindText16(insert, 5, r.GJName);
            sqlite3_bind_int(insert, 6, r.EntTypeCode);
            BindText16(insert, 7, r.GouJianBH);
            BindText16(insert, 8, r.ConsUniCode);
            sqlite3_bind_double(insert, 9, r.SortXH);
            sqlite3_bind_int(insert, 10, r.GjColor);
            sqlite3_bind_int(insert, 11, r.GjReflex);
            sqlite3_bind_int(insert, 12, r.GjTransparency);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A stepped statement must be reset before new values can be bound. All 12 parameters
            // are bound again for each row, so old bindings need no clearing.
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses a connection that still has statements, so the statement goes first;
    // finalizing a null one does nothing.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

// Reads every row back into wide records; the number of rows read.
int ReadThroughExports(const std::filesystem::path& database, std::vector<RkSn_Model_GouJianRecW>& out) {
    const std::u16string path = Utf16Path(database);
    _SetCurDbType(1);
    if (_OpenLocalDB(path.c_str()) != 1) return 0;
    int32_t count = 0;
    _LoadRkSn_Model_GouJianByCnd(u"ModelID = 'M1'", &count, nullptr, nullptr);
    // Rows are fetched by index from the loaded set, so this must come between the load and the
    // release. out needs room for count records; the caller sizes it to kRows.
    for (int32_t i = 0; i < count; ++i) _GetRkSn_Model_GouJianByIdx(i, &out[static_cast<std::size_t>(i)]);
    _LoadRkSn_Model_GouJianByCnd(u"", &count, nullptr, nullptr);  // releases the cached rows
    _CloseLocalDB(path.c_str());
    return count;
}

void ColumnText16(sqlite3_stmt* statement, int column, char16_t* field, std::size_t units) {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
    // Asked after sqlite3_column_text16, so the length is that of the UTF-16 text, in bytes and
    // without the closing zero. A field of 51 units takes at most 100 bytes.
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(sqlite3_column_bytes16(statement, column)),
                                                    (units - 1) * sizeof(char16_t));
    std::memset(field, 0, units * sizeof(char16_t));
    if (text) std::memcpy(field, text, bytes);
}

int ReadPlainSqlite(const std::filesystem::path& database, std::vector<RkSn_Model_GouJianRecW>& out) {
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return 0;
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM RkSn_Model_GouJian WHERE ModelID = 'M1'";
    int rows = 0;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) == SQLITE_OK) {
        // The row limit is tested before the step, so out, sized to kRows, can't be overrun.
        while (rows < kRows && sqlite3_step(select) == SQLITE_ROW) {
            RkSn_Model_GouJianRecW& r = out[static_cast<std::size_t>(rows++)];
            ColumnText16(select, 0, r.ItemID, 51);
            ColumnText16(select, 1, r.ModelID, 51);
            ColumnText16(select, 2, r.GouJianID, 51);
            ColumnText16(select, 3, r.ClassID, 51);
            ColumnText16(select, 4, r.GJName, 51);
            r.EntTypeCode = sqlite3_column_int(select, 5);
            ColumnText16(select, 6, r.GouJianBH, 33);
            ColumnText16(select, 7, r.ConsUniCode, 129);
            r.SortXH = sqlite3_column_double(select, 8);
            r.GjColor = sqlite3_column_int(select, 9);
            r.GjReflex = sqlite3_column_int(select, 10);
            r.GjTransparency = sqlite3_column_int(select, 11);
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

void ReportTimes(benchmark::State& state, double ours, double plain) {
    const double runs = static_cast<double>(state.iterations());
    // The sums are in seconds: 1.5 s against 1.2 s over 3 iterations gives 500 ms, 400 ms and a
    // ratio of 1.25.
    state.counters["exports_ms"] = ours / runs * 1e3;
    state.counters["sqlite3_ms"] = plain / runs * 1e3;
    state.counters["exports_over_sqlite3"] = plain > 0.0 ? ours / plain : 0.0;
}

void BM_InsertComponents(benchmark::State& state) {
    double ours = 0.0, plain = 0.0;
    for (auto _ : state) {
        // Creating and deleting the files is kept out of the benchmark's own time; the counters
        // leave it out as well, because t0 to t2 enclose just the two inserts.
        state.PauseTiming();
        const std::filesystem::path exportsDb = FreshDatabase("sitevault_bench_exports");
        const std::filesystem::path plainDb = FreshDatabase("sitevault_bench_plain");
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool oursOk = InsertThroughExports(exportsDb);
        const auto t1 = Clock::now();
        const bool plainOk = InsertPlainSqlite(plainDb);
        const auto t2 = Clock::now();
        if (!oursOk || !plainOk) state.SkipWithError("an insert failed");
        ours += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        state.PauseTiming();
        std::filesystem::remove(exportsDb);
        std::filesystem::remove(plainDb);
        state.ResumeTiming();
    }
    ReportTimes(state, ours, plain);
}
BENCHMARK(BM_InsertComponents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadComponents(benchmark::State& state) {
    const std::filesystem::path database = FreshDatabase("sitevault_bench_read");
    if (!InsertPlainSqlite(database)) state.SkipWithError("the rows could not be written");
    std::vector<RkSn_Model_GouJianRecW> exportsRows(kRows), plainRows(kRows);
    double ours = 0.0, plain = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int oursRead = ReadThroughExports(database, exportsRows);
        const auto t1 = Clock::now();
        const int plainRead = ReadPlainSqlite(database, plainRows);
        const auto t2 = Clock::now();
        if (oursRead != kRows || plainRead != kRows) state.SkipWithError("a read missed rows");
        ours += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    // Compares whole records, unused text units included, in the order read, so both readers have
    // to return the rows as inserted. The vectors are reused, so this checks the last iteration's
    // rows. If exportsRows equals both plainRows and Components(), all three agree.
    if (std::memcmp(exportsRows.data(), plainRows.data(), kRows * sizeof(RkSn_Model_GouJianRecW)) != 0 ||
        std::memcmp(exportsRows.data(), Components().data(), kRows * sizeof(RkSn_Model_GouJianRecW)) != 0) {
        state.SkipWithError("the rows read differ from the rows written");
    }
    ReportTimes(state, ours, plain);
    std::filesystem::remove(database);
}
BENCHMARK(BM_ReadComponents)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
