// Kriging cost: building the system (pair fit, system, factorisation) and
// evaluating a 100 x 100 grid of positions through the n-position form and
// through one-position calls, for 155, 1 000 and 5 000 samples; and the whole
// surface (build and grid) beside R gstat's time for the same workload, as
// recorded in tests/data/gstat_times.csv by tests/gstat/time_gstat.R (gstat is
// not run here). The counters give gstat's processor and elapsed seconds and
// how many times faster the surface is by each measure.

#include "math/interp/ChaZhiKrigin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Data {
    std::vector<double> x, y, z;
    std::vector<double> gridX, gridY;
};

// Samples at seeded random positions in [0, 3] x [0, 3] and the grid over it.
Data makeData(int count) {
    Data d;
    std::mt19937 generator(20240601u + static_cast<unsigned>(count));
    std::uniform_real_distribution<double> position(0.0, 3.0);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (int i = 0; i < count; ++i) {
        const double x = position(generator);
        const double y = position(generator);
        d.x.push_back(x);
        d.y.push_back(y);
        d.z.push_back(std::sin(2.0 * x) + 0.5 * std::cos(3.0 * y) + noise(generator));
    }
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 100; ++j) {
            d.gridX.push_back(3.0 * i / 99.0);
            d.gridY.push_back(3.0 * j / 99.0);
        }
    }
    return d;
}

void build(CChaZhiKrigin& krigin, const Data& d) {
    krigin.SetType(CChaZhiKrigin::OKrigin, FittingOperate::FitZs);
    krigin.SetSamplePt(d.x.size(), d.x.data(), d.y.data(), d.z.data());
}

void BM_KrigingBuild(benchmark::State& state) {
    const Data d = makeData(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CChaZhiKrigin krigin;
        build(krigin, d);
        benchmark::ClobberMemory();
    }
}

void BM_KrigingGridNPositionForm(benchmark::State& state) {
    const Data d = makeData(static_cast<int>(state.range(0)));
    CChaZhiKrigin krigin;
    build(krigin, d);
    std::vector<double> z(d.gridX.size());
    for (auto _ : state) {
        const bool ok = krigin.CalUnkonwnPt(d.gridX.size(), d.gridX.data(), d.gridY.data(), z.data());
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(z.size()));
}

void BM_KrigingGridOnePositionForm(benchmark::State& state) {
    const Data d = makeData(static_cast<int>(state.range(0)));
    CChaZhiKrigin krigin;
    build(krigin, d);
    for (auto _ : state) {
        for (std::size_t i = 0; i < d.gridX.size(); ++i) {
            double z = 0.0;
            const bool ok = krigin.CalUnkonwnPt(d.gridX[i], d.gridY[i], z);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(z);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.gridX.size()));
}

struct GstatTime {
    double cpuSeconds = 0.0;
    double elapsedSeconds = 0.0;
};

// gstat's fit and prediction times by sample count; empty when the file is missing.
std::map<int, GstatTime> gstatTimes() {
    std::map<int, GstatTime> times;
    std::ifstream in(std::string(INTERPKIT_REFERENCE_DATA) + "/gstat_times.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char comma = 0;
        int samples = 0;
        double fitCpu = 0.0, fitElapsed = 0.0, predictCpu = 0.0, predictElapsed = 0.0;
        if (fields >> samples >> comma >> fitCpu >> comma >> fitElapsed >> comma >> predictCpu >> comma >>
            predictElapsed)
            times[samples] = {fitCpu + predictCpu, fitElapsed + predictElapsed};
    }
    return times;
}

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void BM_KrigingSurfaceVsGstat(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Data d = makeData(count);
    std::vector<double> z(d.gridX.size());
    double cpuSeconds = 0.0;
    double elapsedSeconds = 0.0;
    for (auto _ : state) {
        const double cpuStart = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        CChaZhiKrigin krigin;
        build(krigin, d);
        const bool ok = krigin.CalUnkonwnPt(d.gridX.size(), d.gridX.data(), d.gridY.data(), z.data());
        benchmark::DoNotOptimize(ok);
        elapsedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += processSeconds() - cpuStart;
    }
    const auto times = gstatTimes();
    const auto found = times.find(count);
    if (found == times.end()) {
        state.SkipWithError("no gstat time recorded for this sample count");
        return;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["gstat_cpu_s"] = found->second.cpuSeconds;
    state.counters["gstat_elapsed_s"] = found->second.elapsedSeconds;
    state.counters["x_faster_cpu"] = found->second.cpuSeconds * runs / cpuSeconds;
    state.counters["x_faster_elapsed"] = found->second.elapsedSeconds * runs / elapsedSeconds;
}

BENCHMARK(BM_KrigingBuild)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KrigingGridNPositionForm)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KrigingGridOnePositionForm)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KrigingSurfaceVsGstat)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
