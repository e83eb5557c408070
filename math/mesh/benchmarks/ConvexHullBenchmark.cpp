// Convex hull of 10^5 and 10^6 seeded random points in the plane: our
// monotone chain beside CGAL's convex_hull_2 (exact predicates), on the same
// points. BM_HullRatio times both on each iteration and reports our time over
// CGAL's as the counter "ours_over_cgal".

#include "math/mesh/RkGeoConvex.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

struct HullInput {
    std::vector<CRkPoint3d> ours;
    std::vector<Kernel::Point_2> cgal;
};

// Uniform points in a disc of radius 1000: the hull grows slowly with the count.
HullInput makeHullInput(int64_t count) {
    HullInput in;
    std::mt19937_64 generator(20240611u + static_cast<uint64_t>(count));
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    while (static_cast<int64_t>(in.ours.size()) < count) {
        const double x = value(generator), y = value(generator);
        if (x * x + y * y > 1e6)
            continue;
        in.ours.emplace_back(x, y, 0.0);
        in.cgal.emplace_back(x, y);
    }
    return in;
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
    const HullInput in = makeHullInput(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ourHull(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CgalConvexHull2(benchmark::State& state) {
    const HullInput in = makeHullInput(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(cgalHull(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HullRatio(benchmark::State& state) {
    const HullInput in = makeHullInput(state.range(0));
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, cgal = 0.0;
    size_t oursSize = 0, cgalSize = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        oursSize = ourHull(in);
        const auto t1 = Clock::now();
        cgalSize = cgalHull(in);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        cgal += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_over_cgal"] = cgal > 0.0 ? ours / cgal : 0.0;
    state.counters["hull_ours"] = static_cast<double>(oursSize);
    state.counters["hull_cgal"] = static_cast<double>(cgalSize);
}

BENCHMARK(BM_Convex)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalConvexHull2)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HullRatio)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
