// Kriging cost: building the system (pair fit, system, factorisation) and
// evaluating a 100 x 100 grid of positions through the n-position form and
// through one-position calls, for 155, 1 000 and 5 000 samples; and the whole
// surface beside R gstat's on the same samples, in the same run.
//
// BM_KrigingSurfaceVsGstat writes its samples to a file and, on each
// iteration, makes its surface and has tests/gstat/time_gstat.R (started with
// Rscript) make gstat's, in turns: which side goes first alternates from one
// run to the next. What each side's time holds (printed as the label):
//   ours:  the variogram fit over all sample pairs, the system and its
//          factorisation, and the 100 x 100 grid through the n-position form;
//   gstat: the pair semivariances and the least-squares scale of the same
//          exponential variogram (range 1), and krige() on the same grid;
//          R's start, its packages and the reading of the samples are left
//          out (the script times its work with system.time).
// Both are processor and elapsed seconds of the work alone. The counters give
// each side's seconds per surface and how many times faster ours is by each
// measure. gstat takes minutes at 5 000 samples; run one core each
// (taskset -c N) so neither side's processor time is spread over others.

#include "math/interp/ChaZhiKrigin.h"

#include "platform/os/ChildProcess.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

struct SideTimes {
    double cpuSeconds = 0.0;
    double elapsedSeconds = 0.0;
};

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The run's own folder for the samples and gstat's results, removed when the benchmark ends.
class Scratch {
public:
    Scratch() : mFolder(fs::temp_directory_path() / ("interpkit_bench_" + std::to_string(getpid()))) {
        fs::create_directories(mFolder);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(mFolder, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    fs::path operator/(const std::string& name) const { return mFolder / name; }

private:
    fs::path mFolder;
};

bool writeSamples(const Data& d, const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    bool ok = std::fputs("x,y,z\n", file) >= 0;
    for (std::size_t i = 0; ok && i < d.x.size(); ++i)
        ok = std::fprintf(file, "%.17g,%.17g,%.17g\n", d.x[i], d.y[i], d.z[i]) > 0;
    return std::fclose(file) == 0 && ok;
}

// gstat's fit and prediction of the samples in `samples`, as the R script times them; nullopt with
// `why` set when R, gstat or the script fails.
std::optional<SideTimes> gstatSurface(const fs::path& samples, const fs::path& result, std::string& why) {
    std::error_code ignored;
    fs::remove(result, ignored);
    std::string error;
    auto child = platform::ChildProcess::start(
        "Rscript", {"--vanilla", INTERPKIT_GSTAT_SCRIPT, samples.string(), result.string()}, &error);
    if (!child) {
        why = "Rscript could not start (R with r-cran-gstat and r-cran-sp is needed): " + error;
        return std::nullopt;
    }
    constexpr uint32_t kHourMs = 3600u * 1000u;
    if (!child->wait(kHourMs) || child->exitCode() != 0) {
        why = "the gstat script failed or ran over an hour";
        return std::nullopt;
    }
    std::ifstream in(result);
    double fitCpu = 0.0, fitElapsed = 0.0, predictCpu = 0.0, predictElapsed = 0.0;
    char comma = 0;
    if (!(in >> fitCpu >> comma >> fitElapsed >> comma >> predictCpu >> comma >> predictElapsed)) {
        why = "the gstat script wrote no times";
        return std::nullopt;
    }
    return SideTimes{fitCpu + predictCpu, fitElapsed + predictElapsed};
}

void BM_KrigingSurfaceVsGstat(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Data d = makeData(count);
    const Scratch scratch;
    const fs::path samples = scratch / "samples.csv";
    const fs::path result = scratch / "gstat.csv";
    if (!writeSamples(d, samples)) {
        state.SkipWithError("the samples could not be written for gstat");
        return;
    }
    std::vector<double> z(d.gridX.size());
    SideTimes ours, gstat;
    std::string why;
    auto runOurs = [&] {
        const double cpuStart = processSeconds();
        const auto start = std::chrono::steady_clock::now();
        CChaZhiKrigin krigin;
        build(krigin, d);
        const bool ok = krigin.CalUnkonwnPt(d.gridX.size(), d.gridX.data(), d.gridY.data(), z.data());
        benchmark::DoNotOptimize(ok);
        ours.elapsedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ours.cpuSeconds += processSeconds() - cpuStart;
    };
    auto runGstat = [&] {
        if (!why.empty()) return;
        const std::optional<SideTimes> times = gstatSurface(samples, result, why);
        if (!times) return;
        gstat.cpuSeconds += times->cpuSeconds;
        gstat.elapsedSeconds += times->elapsedSeconds;
    };
    static bool s_oursFirst = true;
    for (auto _ : state) {
        if (s_oursFirst) {
            runOurs();
            runGstat();
        } else {
            runGstat();
            runOurs();
        }
        s_oursFirst = !s_oursFirst;
        if (!why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours.elapsedSeconds / runs;
    state.counters["gstat_s"] = gstat.elapsedSeconds / runs;
    state.counters["ours_cpu_s"] = ours.cpuSeconds / runs;
    state.counters["gstat_cpu_s"] = gstat.cpuSeconds / runs;
    state.counters["x_faster_cpu"] = ours.cpuSeconds > 0.0 ? gstat.cpuSeconds / ours.cpuSeconds : 0.0;
    state.counters["x_faster_elapsed"] = ours.elapsedSeconds > 0.0 ? gstat.elapsedSeconds / ours.elapsedSeconds : 0.0;
    state.SetLabel("ours: fit, system, factorisation, grid; gstat: pair semivariances, scale fit, krige (R start excluded)");
}

BENCHMARK(BM_KrigingBuild)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KrigingGridNPositionForm)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KrigingGridOnePositionForm)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_KrigingSurfaceVsGstat)->Arg(155)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
