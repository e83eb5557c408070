// Delaunay triangulation of 10^4, 10^5 and 10^6 seeded random points, beside
// CGAL's Constrained_Delaunay_triangulation_2 (exact predicates, inexact
// constructions) on the same input, in three forms: the points alone; inside
// a square outline, with short constraint segments (about 1 % of the point
// count, one per cell of a coarse grid so that none cross) and a small square
// hole in every seventh cell instead of a segment; and the same with an
// outline that leaves 30 % of the points outside it.
//
// What each side's time holds (BM_DelaunayRatio prints it as the label):
//   ours: giving the outline, holes, segments and points to the triangulator
//         and Delaunay(), which inserts, recovers the constraints, trims the
//         triangles outside the outline and in holes and leaves the store
//         ready for use;
//   CGAL: inserting the same constraints and points, then marking the domain
//         with the nesting-level flood of CGAL's own examples (faces whose
//         level is odd are inside the outline and outside every hole) and
//         counting its faces.
// Both sides are timed the same way on the same input, in turns: each case
// runs twice, once with each side first, so that neither always meets the
// memory and caches the other has just left (with one run a case, the order
// was fixed for each case by its place in the list). The counters give each
// side's seconds (means of the two runs), the
// ratio of the wall times ("ours_over_cgal") and of the thread CPU times
// ("cpu_ours_over_cgal": on a busy machine the wall time also counts waits for
// a processor), the peak heap of each (bytes taken through operator new above what
// was in use before it, the larger of the two runs) and their ratio, with both triangle counts (CGAL's in
// the domain) so that the results can be seen to agree. Points that come
// closer than 0.03 in plan to an earlier one are left out of the input, since
// our triangulator merges points within its tolerance (0.01) and CGAL does
// not.

#include "math/mesh/RkDelaunay.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include "math/mesh/benchmarks/BenchmarkSides.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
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
// A face's nesting level: how many outline and hole edges lie between it and the infinite face (-1 while
// the domain marking has not reached it).
struct FaceNesting {
    int level = -1;
};
using CdtVertexBase = CGAL::Triangulation_vertex_base_2<Kernel>;
using CdtFaceBase = CGAL::Triangulation_face_base_with_info_2<FaceNesting, Kernel,
                                                              CGAL::Constrained_triangulation_face_base_2<Kernel>>;
using CdtStructure = CGAL::Triangulation_data_structure_2<CdtVertexBase, CdtFaceBase>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CdtStructure, CGAL::No_constraint_intersection_tag>;

// The input's forms: the points alone; an outline holding every point, with segments and holes; an outline
// that leaves 30 % of the points outside, with segments and holes.
enum CdtForm : int64_t { kPlain = 0, kConstrained = 1, kConstrainedOutside = 2 };

struct CdtInput {
    std::vector<CRkPoint3d> points;
    std::vector<std::pair<CRkPoint3d, CRkPoint3d>> constraints;
    std::vector<CRkPoint3d> outline;
    std::vector<std::vector<CRkPoint3d>> holes;  // axis-aligned squares, counter-clockwise
};

std::vector<CRkPoint3d> squareRing(double x0, double y0, double x1, double y1) {
    return {CRkPoint3d(x0, y0, 0.0), CRkPoint3d(x1, y0, 0.0), CRkPoint3d(x1, y1, 0.0), CRkPoint3d(x0, y1, 0.0)};
}

CdtInput makeCdtInput(int64_t count, int64_t form) {
    CdtInput in;
    const double side = 1000.0;
    const bool bConstrained = form != kPlain;
    // The outline's side: the whole square, or one whose area is 70 % of the square the points fill.
    const double outlineSide = form == kConstrainedOutside ? 1.0 + std::sqrt(0.7) * (side - 2.0) : side;
    if (bConstrained)
        in.outline = squareRing(0.0, 0.0, outlineSide, outlineSide);
    std::mt19937_64 generator(20261216u + static_cast<uint64_t>(count) + (form == kConstrainedOutside ? 7u : 0u));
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
    const double cell = outlineSide / std::max(cells, 1);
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

// Marks every face of the triangulation with its nesting level, flooding from the infinite face (level 0)
// across unconstrained edges and stepping one level deeper across a constrained one, as CGAL's polygon
// triangulation examples do. Segments that bound nothing (their faces meet around their ends) leave the
// level as it is, since the flood reaches both sides before it crosses them.
void markDomains(Cdt& cdt) {
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
        f->info().level = -1;
    std::deque<Cdt::Face_handle> border{cdt.infinite_face()};
    std::vector<int> borderLevel{0};
    size_t next = 0;
    std::deque<Cdt::Face_handle> queue;
    while (next < border.size()) {
        const Cdt::Face_handle start = border[next];
        const int level = borderLevel[next];
        ++next;
        if (start->info().level != -1)
            continue;
        queue.push_back(start);
        start->info().level = level;
        while (!queue.empty()) {
            const Cdt::Face_handle f = queue.front();
            queue.pop_front();
            for (int i = 0; i < 3; ++i) {
                const Cdt::Face_handle n = f->neighbor(i);
                if (n->info().level != -1)
                    continue;
                if (cdt.is_constrained(Cdt::Edge(f, i))) {
                    border.push_back(n);
                    borderLevel.push_back(level + 1);
                } else {
                    n->info().level = level;
                    queue.push_back(n);
                }
            }
        }
    }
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
    if (in.outline.empty())
        return static_cast<long>(cdt.number_of_faces());
    markDomains(cdt);
    long faces = 0;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        faces += f->info().level % 2 == 1;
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
    const CdtInput in = makeCdtInput(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ourTriangulation(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CgalConstrainedDelaunay(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(cgalTriangulation(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DelaunayRatio(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0), state.range(1));
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, cgal = 0.0;
    long oursCount = 0, cgalCount = 0;
    size_t oursPeak = 0, cgalPeak = 0;
    double oursCpu = 0.0, cgalCpu = 0.0;
    auto runOurs = [&] {
        const auto t0 = Clock::now();
        const double c0 = mesh_bench::ThreadCpuSeconds();
        oursPeak = std::max(oursPeak, peakHeapOf([&] { oursCount = ourTriangulation(in); }));
        oursCpu += mesh_bench::ThreadCpuSeconds() - c0;
        ours += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto runCgal = [&] {
        const auto t0 = Clock::now();
        const double c0 = mesh_bench::ThreadCpuSeconds();
        cgalPeak = std::max(cgalPeak, peakHeapOf([&] { cgalCount = cgalTriangulation(in); }));
        cgalCpu += mesh_bench::ThreadCpuSeconds() - c0;
        cgal += std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        mesh_bench::InTurns(runOurs, runCgal);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / runs;
    state.counters["cgal_s"] = cgal / runs;
    state.counters["ours_over_cgal"] = cgal > 0.0 ? ours / cgal : 0.0;
    state.counters["cpu_ours_over_cgal"] = cgalCpu > 0.0 ? oursCpu / cgalCpu : 0.0;
    state.counters["peak_ours_MB"] = static_cast<double>(oursPeak) / 1048576.0;
    state.counters["peak_cgal_MB"] = static_cast<double>(cgalPeak) / 1048576.0;
    state.counters["peak_ours_over_cgal"] = cgalPeak > 0 ? static_cast<double>(oursPeak) / static_cast<double>(cgalPeak) : 0.0;
    state.counters["triangles_ours"] = static_cast<double>(oursCount);
    state.counters["triangles_cgal"] = static_cast<double>(cgalCount);
    state.SetLabel(in.outline.empty() ? "ours: setup + Delaunay; cgal: insert"
                                      : "ours: setup + Delaunay (with trimming); cgal: insert + nesting-level domain marking");
}

// Arguments: the point count, then the form of the input (CdtForm: 0 the points alone, 1 the outline,
// segments and holes, 2 the same with 30 % of the points outside the outline).
void delaunaySizes(benchmark::internal::Benchmark* b) {
    for (int64_t form : {kPlain, kConstrained, kConstrainedOutside}) {
        for (int64_t count : {10000, 100000, 1000000})
            b->Args({count, form});
    }
}

BENCHMARK(BM_Delaunay)->Apply(delaunaySizes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalConstrainedDelaunay)->Apply(delaunaySizes)->Unit(benchmark::kMillisecond);
// Two runs a case: InTurns puts each side first once.
BENCHMARK(BM_DelaunayRatio)->Apply(delaunaySizes)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
