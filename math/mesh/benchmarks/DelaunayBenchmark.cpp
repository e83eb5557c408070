// Constrained Delaunay triangulation of 10^4, 10^5 and 10^6 seeded random
// points inside a square outline, with short constraint segments (about 1 %
// of the point count, one per cell of a coarse grid so that none cross),
// beside CGAL's Constrained_Delaunay_triangulation_2 (exact predicates,
// inexact constructions) on the same input. BM_DelaunayRatio times both on
// each iteration and reports our time over CGAL's as "ours_over_cgal", with
// both triangle counts so that the results can be seen to agree. Points that
// come closer than 0.03 in plan to an earlier one are left out of the input,
// since our triangulator merges points within its tolerance (0.01) and CGAL
// does not.

#include "math/mesh/RkDelaunay.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, CGAL::Default, CGAL::No_constraint_intersection_tag>;

struct CdtInput {
    std::vector<CRkPoint3d> points;
    std::vector<std::pair<CRkPoint3d, CRkPoint3d>> constraints;
    std::vector<CRkPoint3d> outline;
};

CdtInput makeCdtInput(int64_t count) {
    CdtInput in;
    const double side = 1000.0;
    in.outline = {CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(side, 0.0, 0.0), CRkPoint3d(side, side, 0.0),
                  CRkPoint3d(0.0, side, 0.0)};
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
    const int cells = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) / 100.0)));
    const double cell = side / cells;
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            const double x0 = i * cell, y0 = j * cell;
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
    triangulator.SetOutline(in.outline);
    for (auto const& c : in.constraints)
        triangulator.AddSegYS({c.first, c.second}, -1, false);
    for (CRkPoint3d const& p : in.points)
        triangulator.AddVertex(p);
    triangulator.Delaunay();
    return mesh.TriNum();
}

long cgalTriangulation(CdtInput const& in) {
    Cdt cdt;
    for (size_t k = 0; k < in.outline.size(); ++k) {
        CRkPoint3d const& a = in.outline[k];
        CRkPoint3d const& b = in.outline[(k + 1) % in.outline.size()];
        cdt.insert_constraint(Kernel::Point_2(a.x, a.y), Kernel::Point_2(b.x, b.y));
    }
    for (auto const& c : in.constraints)
        cdt.insert_constraint(Kernel::Point_2(c.first.x, c.first.y), Kernel::Point_2(c.second.x, c.second.y));
    std::vector<Kernel::Point_2> pts;
    pts.reserve(in.points.size());
    for (CRkPoint3d const& p : in.points)
        pts.emplace_back(p.x, p.y);
    cdt.insert(pts.begin(), pts.end());
    return static_cast<long>(cdt.number_of_faces());
}

void BM_Delaunay(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ourTriangulation(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CgalConstrainedDelaunay(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(cgalTriangulation(in));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DelaunayRatio(benchmark::State& state) {
    const CdtInput in = makeCdtInput(state.range(0));
    using Clock = std::chrono::steady_clock;
    double ours = 0.0, cgal = 0.0;
    long oursCount = 0, cgalCount = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        oursCount = ourTriangulation(in);
        const auto t1 = Clock::now();
        cgalCount = cgalTriangulation(in);
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        cgal += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_over_cgal"] = cgal > 0.0 ? ours / cgal : 0.0;
    state.counters["triangles_ours"] = static_cast<double>(oursCount);
    state.counters["triangles_cgal"] = static_cast<double>(cgalCount);
}

BENCHMARK(BM_Delaunay)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalConstrainedDelaunay)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayRatio)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
