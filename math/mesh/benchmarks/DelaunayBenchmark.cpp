// Delaunay triangulation of 10^4, 10^5 and 10^6 seeded random points, beside
// CGAL's Constrained_Delaunay_triangulation_2 (exact predicates, inexact
// constructions) on the same input: unconstrained (the points alone), and
// constrained (inside a square outline, with short constraint segments, about
// 1 % of the point count, one per cell of a coarse grid so that none cross,
// and a small square hole in every seventh cell instead of a segment).
// BM_DelaunayRatio times both on each iteration and reports our time over
// CGAL's as "ours_over_cgal", the peak heap of each run (bytes taken through
// operator new above what was in use before it) and their ratio, with both
// triangle counts (CGAL's less those inside a hole) so that the results can be
// seen to agree. Points that come closer than 0.03 in plan to an earlier one
// are left out of the input, since our triangulator merges points within its
// tolerance (0.01) and CGAL does not.

#include "math/mesh/RkDelaunay.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// The heap in use through operator new, and its peak since the last reset.
std::atomic<size_t> g_heapInUse{0};
std::atomic<size_t> g_heapPeak{0};

void* countedAlloc(size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    const size_t now = g_heapInUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    size_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

void countedFree(void* p) {
    if (!p)
        return;
    g_heapInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(size_t bytes) {
    return countedAlloc(bytes);
}
void* operator new[](size_t bytes) {
    return countedAlloc(bytes);
}
void operator delete(void* p) noexcept {
    countedFree(p);
}
void operator delete[](void* p) noexcept {
    countedFree(p);
}
void operator delete(void* p, size_t) noexcept {
    countedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
    countedFree(p);
}

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::No_constraint_intersection_tag>;

struct CdtInput {
    std::vector<CRkPoint3d> points;
    std::vector<std::pair<CRkPoint3d, CRkPoint3d>> constraints;
    std::vector<CRkPoint3d> outline;
    std::vector<std::vector<CRkPoint3d>> holes;  // axis-aligned squares, counter-clockwise
};

std::vector<CRkPoint3d> squareRing(double x0, double y0, double x1, double y1) {
    return {CRkPoint3d(x0, y0, 0.0), CRkPoint3d(x1, y0, 0.0), CRkPoint3d(x1, y1, 0.0), CRkPoint3d(x0, y1, 0.0)};
}

CdtInput makeCdtInput(int64_t count, bool bConstrained) {
    CdtInput in;
    const double side = 1000.0;
    if (bConstrained)
        in.outline = squareRing(0.0, 0.0, side, side);
    std::mt19937_64 generator(20261216u + static_cast<uint64_t>(count));
    std::uniform_real_distribution<double> value(1.0, side - 1.0), unit(0.1, 0.9), height(0.0, 50.0);
    const double gap = 0.03;
    std::unordered_map<int64_t, std::vector<CRkPoint3d>> taken;
    auto key = [&](int64_t i, int64_t j) { return i * 1000003 + j; };
    auto accept = [&](CRkPoint3d const& p) {
        const int64_t ci = static_cast<int64_t>(p.x / gap), cj = static_cast<int64_t>(p.y / gap);
        for (int64_t i = ci - 1; i <= ci + 1; ++i) {
            for (int64_t j = cj - 1; j <= cj + 1; ++j) {
                auto found = taken.find(key(i, j));
                if (found == taken.end())
                    continue;
                for (CRkPoint3d const& q : found->second) {
                    if (p.Distance2d(q) < gap)
                        return false;
                }
            }
        }
        taken[key(ci, cj)].push_back(p);
        return true;
    };
    const int cells = bConstrained ? static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / 100.0))) : 0;
    const double cell = side / std::max(cells, 1);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const double x0 = i * cell, y0 = j * cell;
            if ((i + j) % 7 == 3) {
                std::vector<CRkPoint3d> hole = squareRing(x0 + 0.3 * cell, y0 + 0.3 * cell, x0 + 0.7 * cell, y0 + 0.7 * cell);
                if (std::all_of(hole.begin(), hole.end(), accept))
                    in.holes.push_back(hole);
                continue;
            }
            const CRkPoint3d a(x0 + unit(generator) * cell, y0 + unit(generator) * cell, height(generator));
            const CRkPoint3d b(x0 + unit(generator) * cell, y0 + unit(generator) * cell, height(generator));
            if (accept(a) && accept(b))
                in.constraints.emplace_back(a, b);
        }
    }
    while (static_cast<int64_t>(in.points.size()) < count) {
        const CRkPoint3d p(value(generator), value(generator), height(generator));
        if (accept(p))
            in.points.push_back(p);
    }
    return in;
}

bool inAHole(CdtInput const& in, double x, double y) {
    for (auto const& h : in.holes) {
        if (x > h[0].x && x < h[2].x && y > h[0].y && y < h[2].y)
            return true;
    }
    return false;
}

long ourTriangulation(CdtInput const& in) {
    WqdTriMesh::CRkMeshData mesh(0.01);
    WqdTriMesh::CRkDelaunay triangulator(mesh, 0.01);
    if (!in.outline.empty())
        triangulator.SetOutline(in.outline);
    for (auto const& h : in.holes)
        triangulator.AddHoleLine(h);
    for (auto const& c : in.constraints)
        triangulator.AddSegYS({c.first, c.second}, -1, false);
    for (CRkPoint3d const& p : in.points)
        triangulator.AddVertex(p);
    triangulator.Delaunay();
    return mesh.TriNum();
}

long cgalTriangulation(CdtInput const& in) {
    Cdt cdt;
    auto ring = [&cdt](std::vector<CRkPoint3d> const& r) {
        for (size_t k = 0; k < r.size(); ++k) {
            CRkPoint3d const& a = r[k];
            CRkPoint3d const& b = r[(k + 1) % r.size()];
            cdt.insert_constraint(Kernel::Point_2(a.x, a.y), Kernel::Point_2(b.x, b.y));
        }
    };
    ring(in.outline);
    for (auto const& h : in.holes)
        ring(h);
    for (auto const& c : in.constraints)
        cdt.insert_constraint(Kernel::Point_2(c.first.x, c.first.y), Kernel::Point_2(c.second.x, c.second.y));
    std::vector<Kernel::Point_2> pts;
    pts.reserve(in.points.size());
    for (CRkPoint3d const& p : in.points)
        pts.emplace_back(p.x, p.y);
    cdt.insert(pts.begin(), pts.end());
    if (in.holes.empty())
        return static_cast<long>(cdt.number_of_faces());
    long faces = 0;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        const Kernel::Point_2 c = CGAL::centroid(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
        faces += !inAHole(in, c.x(), c.y());
    }
    return faces;
}

// The peak heap taken while f runs, above what was in use before it.
template <class F>
size_t peakHeapOf(F const& f) {
    const size_t before = g_heapInUse.load();
    g_heapPeak.store(before);
    f();
    return g_heapPeak.load() - before;
}

void BM_Delaunay(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ourTriangulation(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CgalConstrainedDelaunay(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(cgalTriangulation(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DelaunayRatio(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0), state.range(1) != 0);
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, cgal = 0.0;
    long oursCount = 0, cgalCount = 0;
    size_t oursPeak = 0, cgalPeak = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        oursPeak = peakHeapOf([&] { oursCount = ourTriangulation(in); });
        const auto t1 = Clock::now();
        cgalPeak = peakHeapOf([&] { cgalCount = cgalTriangulation(in); });
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        cgal += std::chrono::duration<double>(t2 - t1).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / runs;
    state.counters["cgal_s"] = cgal / runs;
    state.counters["ours_over_cgal"] = cgal > 0.0 ? ours / cgal : 0.0;
    state.counters["peak_ours_MB"] = static_cast<double>(oursPeak) / 1048576.0;
    state.counters["peak_cgal_MB"] = static_cast<double>(cgalPeak) / 1048576.0;
    state.counters["peak_ours_over_cgal"] = cgalPeak > 0 ? static_cast<double>(oursPeak) / static_cast<double>(cgalPeak) : 0.0;
    state.counters["triangles_ours"] = static_cast<double>(oursCount);
    state.counters["triangles_cgal"] = static_cast<double>(cgalCount);
}

// Arguments: the point count, then 0 for the points alone or 1 for the outline, segments and holes.
void delaunaySizes(benchmark::internal::Benchmark* b) {
    for (int64_t constrained : {0, 1}) {
        for (int64_t count : {10000, 100000, 1000000})
            b->Args({count, constrained});
    }
}

BENCHMARK(BM_Delaunay)->Apply(delaunaySizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalConstrainedDelaunay)->Apply(delaunaySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayRatio)->Apply(delaunaySizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
