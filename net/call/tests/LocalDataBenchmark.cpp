// A local query of 100,000 records of 8 fields into a result set (the local
// database mode: the ADO-shaped layer over SQLite and the result-set fill),
// beside a plain sqlite3 step loop reading the same query's values.
// BM_FillDbResRatio times both on each iteration and reports ours over the
// plain loop as the counter "ours_over_sqlite"; the goal is at most 3.
#include "net/call/BqsDatabase.h"
#include "net/call/BqsDbRes.h"
#include "net/call/BqsServer.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRecords = 100000;
// StepLoop reads columns 0 to 7 by a fixed bound, so a change in the number of columns here must
// be made there too.
const std::string kQuery = "select id, total, flag, depth, stamp, name, code, note from samples";

// The database file, made once per process.
const std::string& DatabaseFile() {
    // The initializer of a static local runs on the first call only; later calls just return the
    // path.
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("linkrelay_bench_" + std::to_string(getpid()) + ".db3")).string();
        // The process id keeps runs at the same time apart, but ids are reused, and a leftover
        // file would make the create table fail.
        std::filesystem::remove(file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // The begin puts all inserts into one transaction. Without it SQLite would commit after
        // each row, which is far slower.
        sqlite3_exec(db,
                     "create table samples(id INT, total BIGINT, flag BIT, depth FLOAT, stamp DATETIME, "
                     "name VARCHAR(30), code VARCHAR(10), note TEXT);"
                     "begin;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "insert into samples values(?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kRecords; ++i) {
            char stamp[32], name[32], code[16];
            // Days stop at 28, so the date is valid in every month. Record 100 gets 2015-05-17
            // 08:40:41.
            std::snprintf(stamp, sizeof stamp, "2015-%02d-%02d 08:%02d:%02d", i % 12 + 1, i % 28 + 1, i % 60, i % 59);
            std::snprintf(name, sizeof name, "borehole ZK-%d", i);
            std::snprintf(code, sizeof code, "C%05d", i % 100000);
            sqlite3_bind_int(insert, 1, i);
            // The product is formed in 64 bits because it passes the 32-bit range from record 2148
            // on (2148006444).
            sqlite3_bind_int64(insert, 2, int64_t{i} * 1000003);
            sqlite3_bind_int(insert, 3, i % 2);
            sqlite3_bind_double(insert, 4, i * 0.25);
            // SQLITE_TRANSIENT makes SQLite copy the text, since these buffers are gone after this
            // pass of the loop. The literal bound below lives on and needs no copy.
            sqlite3_bind_text(insert, 5, stamp, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, code, -1, SQLITE_TRANSIENT);
            // Every third record, starting with record 0, has no note, so both readers also meet
            // nulls: 33334 of them.
            if (i % 3 == 0) sqlite3_bind_null(insert, 8); else sqlite3_bind_text(insert, 8, "sandy clay", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            // A statement must be reset before new values can be bound to it; the next pass binds
            // all eight again.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// A failed query gives -1, which matches neither kRecords nor a row count, so the callers notice
// it. The result set is destroyed before the return, so the measured time includes freeing it.
int FillResultSet() {
    CBqsDbRes res;
    if (CBqsDatabase::SelectSQL(&kQuery, &res, "BENCH", 0) != 0) return -1;
    return res.GetRecordCount();
}

// The plain loop: every value of every row read in its storage class.
int StepLoop() {
    sqlite3* db = nullptr;
    // Opening, preparing and closing happen on each call, so they are part of the time measured
    // for the plain loop.
    sqlite3_open_v2(DatabaseFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, kQuery.c_str(), -1, &statement, nullptr);
    int rows = 0;
    // The sum has no meaning of its own; together with DoNotOptimize it keeps the compiler from
    // dropping the reads.
    int64_t sink = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 8; ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(statement, column); break;
            case SQLITE_FLOAT: sink += static_cast<int64_t>(sqlite3_column_double(statement, column)); break;
            case SQLITE_TEXT: sink += sqlite3_column_bytes(statement, column) + *sqlite3_column_text(statement, column); break;
            default: break;
            }
        }
        ++rows;
    }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Called before the timed loops, so that making the database file is not measured there. The name
// BENCH must be the one FillResultSet passes to SelectSQL.
void OpenLocalDatabase() {
    CBqsServer::UseLocalDB(1);
    CBqsServer::OpenLocalDB("BENCH", "Provider=SQLite;Data Source=" + DatabaseFile());
}

void BM_FillDbRes(benchmark::State& state) {
    OpenLocalDatabase();
    for (auto _ : state) {
        if (FillResultSet() != kRecords) state.SkipWithError("the query failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Sqlite3StepLoop(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StepLoop());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FillDbResRatio(benchmark::State& state) {
    OpenLocalDatabase();
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, plain = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int filled = FillResultSet();
        const auto t1 = Clock::now();
        const int stepped = StepLoop();
        const auto t2 = Clock::now();
        // Equal counts show that both sides did the same work; otherwise the ratio would say
        // nothing.
        if (filled != stepped) state.SkipWithError("the record counts differ");
        ours += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    // This is the ratio of the summed times, not a mean of ratios. With 0.6 s against 0.3 s over
    // 10 iterations it gives 2.0, and the two counters below give 60 and 30 ms.
    state.counters["ours_over_sqlite"] = plain > 0.0 ? ours / plain : 0.0;
    state.counters["ours_ms"] = 1000.0 * ours / static_cast<double>(state.iterations());
    state.counters["sqlite_ms"] = 1000.0 * plain / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FillDbRes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3StepLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDbResRatio)->Unit(benchmark::kMillisecond);

}  // namespace
