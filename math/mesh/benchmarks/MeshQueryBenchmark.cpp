// Mesh queries on seeded TINs beside CGAL on the same mesh.
//
// BM_MapPointRatio: GetMapPoint at 10^5 seeded plan positions on TINs of
// 10^4, 10^5 and 10^6 triangles, against CGAL's AABB tree asked for the
// first hit of a downward vertical ray from above the mesh (the highest
// surface, as GetMapPoint answers). Only the queries are timed; the index
// builds (our octree, CGAL's AABB tree) are timed apart in BM_IndexBuildRatio.
// Counters: "ours_over_cgal", queries per second of each, and the largest
// height difference where both found a height ("max_dz"), with the positions
// where only one did ("disagree": positions just off the border, which the
// coarse second pass of GetMapPoint accepts within 1 % of a border
// triangle). The query object is made once, so its plan grid is built within
// the timed queries.
//
// BM_ContourRatio: contours of the 10^6-triangle TIN at 10 levels against
// Polygon_mesh_slicer (its edge tree built before timing), with the polyline
// counts and total lengths of both.

#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/tests/CgalSurface.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace WqdTriMesh {

// The store's friend that rebuilds its octree, so that the index build can be timed alone.
struct CRkMeshDataTestPeer {
    // Rebuilds the index and makes it at once (a rebuild alone only notes it as due).
    static void ResetOctTree(CRkMeshData& mesh) {
        mesh.ResetOctTree();
        benchmark::DoNotOptimize(mesh.pOctTree->Root());
    }
};

}  // namespace WqdTriMesh

namespace {

using Kernel = mesh_test::CgalKernel;
using Surface = mesh_test::CgalSurface;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Surface>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// A jittered grid TIN of about `triangles` triangles over a 1000 m square with hilly heights.
struct Tin {
    std::vector<CRkPoint3d> points;
    std::vector<RkWqdGeo::_sTri_ID> faces;
    double side = 1000.0;
};

Tin MakeTin(int64_t triangles) {
    Tin tin;
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0)));
    const double cell = tin.side / n;
    std::mt19937_64 gen(20261217u + static_cast<uint64_t>(triangles));
    std::uniform_real_distribution<double> jitter(-0.3 * cell, 0.3 * cell), noise(-0.5, 0.5);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            double x = i * cell, y = j * cell;
            if (i > 0 && i < n)
                x += jitter(gen);
            if (j > 0 && j < n)
                y += jitter(gen);
            const double z = 100.0 + 30.0 * std::sin(x / 97.0) * std::cos(y / 131.0) + 0.01 * x + noise(gen);
            tin.points.emplace_back(x, y, z);
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            RkWqdGeo::_sTri_ID t1, t2;
            t1.nV1 = a, t1.nV2 = b, t1.nV3 = c;
            t2.nV1 = a, t2.nV2 = c, t2.nV3 = d;
            tin.faces.push_back(t1);
            tin.faces.push_back(t2);
        }
    }
    return tin;
}

// The ratio of the two total times and the seconds of each per iteration.
void SetTimeCounters(benchmark::State& state, double tOurs, double tCgal) {
    state.counters["ours_over_cgal"] = tOurs / tCgal;
    state.counters["ours_s"] = tOurs / static_cast<double>(state.iterations());
    state.counters["cgal_s"] = tCgal / static_cast<double>(state.iterations());
}

std::vector<std::pair<double, double>> QueryPositions(double side) {
    std::mt19937_64 gen(77);
    std::uniform_real_distribution<double> u(-0.02 * side, 1.02 * side);
    std::vector<std::pair<double, double>> q(100000);
    for (auto& p : q)
        p = {u(gen), u(gen)};
    return q;
}

// The cases by size, built once per process.
struct Case {
    Tin tin;
    std::unique_ptr<WqdTriMesh::CRkMeshData> mesh;
    Surface surface;
    std::unique_ptr<Tree> tree;
};

Case& GetCase(int64_t triangles) {
    static std::map<int64_t, std::unique_ptr<Case>> cases;
    auto& slot = cases[triangles];
    if (!slot) {
        slot = std::make_unique<Case>();
        slot->tin = MakeTin(triangles);
        slot->mesh = std::make_unique<WqdTriMesh::CRkMeshData>(0.01);
        slot->mesh->InputData(slot->tin.points, slot->tin.faces, true);
        slot->surface = mesh_test::ToCgalSurface(slot->tin.points, slot->tin.faces);
        slot->tree = std::make_unique<Tree>(faces(slot->surface).first, faces(slot->surface).second, slot->surface);
        slot->tree->build();
    }
    return *slot;
}

void BM_MapPointRatio(benchmark::State& state) {
    Case& c = GetCase(state.range(0));
    const auto positions = QueryPositions(c.tin.side);
    WqdTriMesh::CRkMeshQuery query(*c.mesh);
    const double top = 1000.0;
    std::vector<double> ours(positions.size()), theirs(positions.size());
    std::vector<char> oursFound(positions.size()), theirsFound(positions.size());
    double tOurs = 0.0, tCgal = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (size_t k = 0; k < positions.size(); ++k)
            oursFound[k] = query.GetMapPoint(positions[k].first, positions[k].second, ours[k]);
        const auto t1 = Clock::now();
        for (size_t k = 0; k < positions.size(); ++k) {
            const Kernel::Ray_3 ray(Kernel::Point_3(positions[k].first, positions[k].second, top),
                                    Kernel::Vector_3(0, 0, -1));
            const auto hit = c.tree->first_intersection(ray);
            theirsFound[k] = false;
            if (hit) {
                if (const Kernel::Point_3* p = boost::get<Kernel::Point_3>(&hit->first)) {
                    theirs[k] = p->z();
                    theirsFound[k] = true;
                }
            }
        }
        const auto t2 = Clock::now();
        tOurs += Seconds(t0, t1);
        tCgal += Seconds(t1, t2);
    }
    double maxDz = 0.0;
    int disagree = 0;
    for (size_t k = 0; k < positions.size(); ++k) {
        if (oursFound[k] && theirsFound[k])
            maxDz = std::max(maxDz, std::fabs(ours[k] - theirs[k]));
        else if (oursFound[k] != theirsFound[k])
            ++disagree;
    }
    const double queries = static_cast<double>(positions.size() * state.iterations());
    state.counters["ours_over_cgal"] = tOurs / tCgal;
    state.counters["ours_per_s"] = queries / tOurs;
    state.counters["cgal_per_s"] = queries / tCgal;
    state.counters["max_dz"] = maxDz;
    state.counters["disagree"] = disagree;
}

void BM_IndexBuildRatio(benchmark::State& state) {
    Case& c = GetCase(state.range(0));
    double tOurs = 0.0, tCgal = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        WqdTriMesh::CRkMeshDataTestPeer::ResetOctTree(*c.mesh);
        const auto t1 = Clock::now();
        Tree tree(faces(c.surface).first, faces(c.surface).second, c.surface);
        tree.build();
        const auto t2 = Clock::now();
        tOurs += Seconds(t0, t1);
        tCgal += Seconds(t1, t2);
    }
    SetTimeCounters(state, tOurs, tCgal);
}

void BM_ContourRatio(benchmark::State& state) {
    Case& c = GetCase(state.range(0));
    CGAL::Polygon_mesh_slicer<Surface, Kernel> slicer(c.surface);
    {
        // The slicer builds its edge tree on the first cut: make it before timing.
        std::vector<std::vector<Kernel::Point_3>> warm;
        slicer(Kernel::Plane_3(0, 0, 1, -100.0), std::back_inserter(warm));
    }
    std::vector<double> levels;
    for (int k = 0; k < 10; ++k)
        levels.push_back(75.0 + 5.0 * k + 0.123);
    double tOurs = 0.0, tCgal = 0.0, lenOurs = 0.0, lenCgal = 0.0;
    size_t linesOurs = 0, linesCgal = 0;
    for (auto _ : state) {
        lenOurs = lenCgal = 0.0;
        linesOurs = linesCgal = 0;
        const auto t0 = Clock::now();
        for (double h : levels) {
            std::vector<CRkPolyLine> lines;
            WqdTriMesh::CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(*c.mesh, h, lines);
            linesOurs += lines.size();
            for (CRkPolyLine const& l : lines)
                lenOurs += l.GetLength();
        }
        const auto t1 = Clock::now();
        for (double h : levels) {
            std::vector<std::vector<Kernel::Point_3>> lines;
            slicer(Kernel::Plane_3(0, 0, 1, -h), std::back_inserter(lines));
            linesCgal += lines.size();
            for (auto const& l : lines) {
                for (size_t i = 0; i + 1 < l.size(); ++i)
                    lenCgal += std::sqrt(CGAL::squared_distance(l[i], l[i + 1]));
            }
        }
        const auto t2 = Clock::now();
        tOurs += Seconds(t0, t1);
        tCgal += Seconds(t1, t2);
    }
    SetTimeCounters(state, tOurs, tCgal);
    state.counters["lines_ours"] = static_cast<double>(linesOurs);
    state.counters["lines_cgal"] = static_cast<double>(linesCgal);
    state.counters["length_ours"] = lenOurs;
    state.counters["length_cgal"] = lenCgal;
}

BENCHMARK(BM_MapPointRatio)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexBuildRatio)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ContourRatio)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
