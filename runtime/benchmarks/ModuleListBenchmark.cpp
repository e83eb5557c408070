// Module-list reading against the reading alone: the loader takes every line
// of a list and keeps each module name once (compared without regard to
// case), so a list reads at best as fast as its lines can be read and
// cleaned.
//
// For lists of 1 000, 10 000 and 60 000 module names (the longest within the
// 1 MiB a list may hold), each named a second
// time in other letter cases further down (1.5 lines a name), each iteration
// runs, on the same file, the loader's readFile into a new loader and its
// reference in turn (the loader first in even iterations, the reference first
// in odd ones), each timed in the thread's CPU time:
//   "list_s"  the loader's readFile (reading, cleaning, the duplicate check
//             and the records);
//   "read_s"  a reader of the same lines that keeps every cleaned line in a
//             vector, without any check;
//   "list_over_read"  list_s over read_s. The duplicate check is a look-up a
//             line, so the ratio stays about the same from the shortest list
//             to the longest (a check that walks every record would grow it
//             with the list's length).
// Pin the run to the cores it may use (taskset).

#include "runtime/HvRxDynamicLinker.h"
#include "runtime/RkCfgReader.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Keeps every cleaned line: the reading the loader does, without its check.
class LineKeeper : public RkCfgReader {
public:
    bool handleLine(const wchar_t* line) override {
        if (!isSectionLine(line)) lines.emplace_back(line);
        return true;
    }
    std::vector<std::wstring> lines;
};

// A list of `names` module names, each listed again in upper case after
// every second name.
fs::path writeList(int names) {
    const fs::path file = fs::temp_directory_path() / ("modulelist-bench-" + std::to_string(getpid()) + "-" +
                                                       std::to_string(names) + ".dlcfg");
    std::ofstream out(file, std::ios::binary);
    out << "// modules of the benchmark\n[Modules]\n";
    for (int i = 0; i < names; ++i) {
        out << "m" << i << ".so\n";
        if (i % 2 == 1) out << "M" << i / 2 << ".SO\n";
    }
    return file;
}

void BM_ModuleList(benchmark::State& state) {
    const int names = int(state.range(0));
    const fs::path file = writeList(names);
    double listSeconds = 0;
    double readSeconds = 0;
    int iteration = 0;
    for (auto _ : state) {
        const auto runList = [&] {
            HvRxImpDynamicLinker linker;
            const double start = threadSeconds();
            const bool read = linker.readFile(file);
            listSeconds += threadSeconds() - start;
            if (!read || linker.moduleCount() != names) state.SkipWithError("the list did not read whole");
        };
        const auto runRead = [&] {
            LineKeeper keeper;
            const double start = threadSeconds();
            keeper.readFile(file);
            readSeconds += threadSeconds() - start;
            benchmark::DoNotOptimize(keeper.lines.data());
        };
        if (iteration++ % 2 == 0) {
            runList();
            runRead();
        } else {
            runRead();
            runList();
        }
    }
    std::error_code error;
    fs::remove(file, error);
    state.counters["list_s"] = listSeconds / double(iteration);
    state.counters["read_s"] = readSeconds / double(iteration);
    state.counters["list_over_read"] = readSeconds > 0 ? listSeconds / readSeconds : 0;
}

BENCHMARK(BM_ModuleList)->Arg(1000)->Arg(10000)->Arg(60000)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
