// Convex hull of 10^5 and 10^6 seeded random points in the plane: our
// monotone chain beside CGAL's convex_hull_2 (exact predicates), on the same
// points, in three shapes: uniform in a disc, uniform in a square (few points
// near the hull), and on a circle (every point on the hull or within rounding
// of it). BM_HullRatio times both on each iteration, in turns (which side goes
// first alternates), each the one call that makes the hull from the points
// given (ours from CRkPoint3d, CGAL's from its Point_2), and reports our time
// over CGAL's as the counter "ours_over_cgal" (wall) and "cpu_ours_over_cgal"
// (thread CPU time, which leaves out waits for a processor on a busy machine)
// with both hull sizes. The sizes differ by rule, not by fault: ours keeps points lying exactly on a hull
// edge, and counts points less than 1e-6 apart on both axes (neighbours in (y, x) order) as one position,
// the first given; on the circle at 10^6 that leaves out some 150 of CGAL's vertices, and what remains is
// exactly CGAL's hull of the points left once such neighbours count once.

#include "math/mesh/RkGeoConvex.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include "math/mesh/benchmarks/BenchmarkSides.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

struct HullInput {
    std::vector<CRkPoint3d> ours;
    std::vector<Kernel::Point_2> cgal;
};

// The shapes of the input: uniform in a disc of radius 1000 (the hull grows slowly with the count), uniform
// in a square of side 2000, and on the circle of radius 1000.
enum HullShape : int64_t { kDisc = 0, kSquare = 1, kCircle = 2 };

HullInput makeHullInput(int64_t count, int64_t shape) {
    HullInput in;
    std::mt19937_64 generator(20240611u + static_cast<uint64_t>(count) + 101u * static_cast<uint64_t>(shape));
    std::uniform_real_distribution<double> value(-1000.0, 1000.0), angle(0.0, 6.283185307179586);
    while (static_cast<int64_t>(in.ours.size()) < count) {
        double x = value(generator), y = value(generator);
        if (shape == kDisc && x * x + y * y > 1e6)
            continue;
        if (shape == kCircle) {
            const double a = angle(generator);
            x = 1000.0 * std::cos(a);
            y = 1000.0 * std::sin(a);
        }
        in.ours.emplace_back(x, y, 0.0);
        in.cgal.emplace_back(x, y);
    }
    return in;
}

const char* shapeName(int64_t shape) {
    return shape == kDisc ? "disc" : shape == kSquare ? "square" : "circle";
}

size_t ourHull(HullInput const& in) {
    std::vector<CRkPoint3d> hull;
    CRkGeoConvex::Convex(in.ours, hull);
    return hull.size();
}

size_t cgalHull(HullInput const& in) {
    std::vector<Kernel::Point_2> hull;
    CGAL::convex_hull_2(in.cgal.begin(), in.cgal.end(), std::back_inserter(hull));
    return hull.size();
}

void BM_Convex(benchmark::State& state) {
    const HullInput in = makeHullInput(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ourHull(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CgalConvexHull2(benchmark::State& state) {
    const HullInput in = makeHullInput(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(cgalHull(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HullRatio(benchmark::State& state) {
    const HullInput in = makeHullInput(state.range(0), state.range(1));
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, cgal = 0.0, oursCpu = 0.0, cgalCpu = 0.0;
    size_t oursSize = 0, cgalSize = 0;
    auto runOurs = [&] {
        const auto t0 = Clock::now();
        const double c0 = mesh_bench::ThreadCpuSeconds();
        oursSize = ourHull(in);
        oursCpu += mesh_bench::ThreadCpuSeconds() - c0;
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto runCgal = [&] {
        const auto t0 = Clock::now();
        const double c0 = mesh_bench::ThreadCpuSeconds();
        cgalSize = cgalHull(in);
        cgalCpu += mesh_bench::ThreadCpuSeconds() - c0;
        cgal += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        mesh_bench::InTurns(runOurs, runCgal);
    }
    state.counters["ours_over_cgal"] = cgal > 0.0 ? ours / cgal : 0.0;
    state.counters["cpu_ours_over_cgal"] = cgalCpu > 0.0 ? oursCpu / cgalCpu : 0.0;
    state.counters["hull_ours"] = static_cast<double>(oursSize);
    state.counters["hull_cgal"] = static_cast<double>(cgalSize);
    state.SetLabel(std::string(shapeName(state.range(1))) + "; ours: CRkGeoConvex::Convex; cgal: convex_hull_2");
}

// Arguments: the point count, then the shape (HullShape).
void hullSizes(benchmark::internal::Benchmark* b) {
    for (int64_t shape : {kDisc, kSquare, kCircle}) {
        for (int64_t count : {100000, 1000000})
            b->Args({count, shape});
    }
}

BENCHMARK(BM_Convex)->Apply(hullSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalConvexHull2)->Apply(hullSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRatio)->Apply(hullSizes)->Unit(benchmark::kMillisecond);

}  // namespace
