// Solid booleans and digging beside CGAL on the same meshes.
//
// BM_UnionRatio: the union of two icospheres of radius 100 whose centres lie
// half a radius apart in general position, each of 1 280, 5 120, 20 480 or
// 81 920 triangles (argument: subdivision levels 3 to 6). Ours is the whole
// work from two loaded stores: the classification (CRkSolidBoolean's
// constructor, which cuts both meshes) and Union_A_And_B; CGAL's is
// corefine_and_compute_union on copies of the two surfaces. Loading and
// copying are not timed. Counters: the ratio, the seconds of each, the
// classification's share of ours and both result volumes.
//
// BM_CoplanarBoxRatio: the union, the intersection and the difference of two
// boxes whose top and bottom faces lie in the same planes (A [0, 100]^3, B
// [40, 140] x [30, 70] x [0, 100]), each face a grid of n x n squares split
// into two triangles (argument: n = 8, 16, 32, 64; 12 n^2 triangles a box). Ours
// is the classification (the constructor) and the three operations on the
// one classification; CGAL's is corefine_and_compute_boolean_operations on
// copies of the two surfaces giving the same three results. Loading and
// copying are not timed; the sides take turns going first. Counters: the
// ratio, the seconds of each and the union volumes.
//
// BM_DigRatio: a 100-gon (a circle of radius 0.3 of the side, its vertices
// jittered) dug into the TINs of about 10^4, 10^5 and 10^6 triangles with
// only the inside kept, against CGAL's clip of the same TIN by the polygon's
// prism. Counters: the ratio, the seconds of each and the plan areas kept.

#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkSolidBoolean.h"
#include "math/mesh/tests/CgalSurface.h"
#include "math/mesh/tests/MeshBuilders.h"

#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <boost/optional.hpp>
#include "math/mesh/benchmarks/BenchmarkSides.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>

#include <random>
#include <vector>

namespace {

using BoolKernel = mesh_test::CgalKernel;
using BoolSurface = mesh_test::CgalSurface;
using BoolClock = std::chrono::steady_clock;
namespace PMP = CGAL::Polygon_mesh_processing;

double ElapsedSeconds(BoolClock::time_point a, BoolClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void SetRatioCounters(benchmark::State& state, double tOurs, double tCgal) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_over_cgal"] = tOurs / tCgal;
    state.counters["ours_s"] = tOurs / n;
    state.counters["cgal_s"] = tCgal / n;
}

void BM_UnionRatio(benchmark::State& state) {
    const int levels = static_cast<int>(state.range(0));
    std::vector<CRkPoint3d> ptsA, ptsB;
    std::vector<RkWqdGeo::_sTri_ID> idsA, idsB;
    mesh_test::IcosphereData(CRkPoint3d(0.0, 0.0, 0.0), 100.0, levels, ptsA, idsA);
    mesh_test::IcosphereData(CRkPoint3d(43.1, 21.7, -12.9), 100.0, levels, ptsB, idsB);
    const BoolSurface surfaceA = mesh_test::ToCgalSurface(ptsA, idsA), surfaceB = mesh_test::ToCgalSurface(ptsB, idsB);
    double tOurs = 0.0, tClassify = 0.0, tCgal = 0.0, volOurs = 0.0, volCgal = 0.0;
    for (auto _ : state) {
        WqdTriMesh::CRkMeshData A(0.01), B(0.01), out(0.01);
        A.InputData(ptsA, idsA, true);
        B.InputData(ptsB, idsB, true);
        BoolSurface a = surfaceA, b = surfaceB, theirs;
        const auto t0 = BoolClock::now();
        WqdTriMesh::CRkSolidBoolean solid(A, B);
        const auto t1 = BoolClock::now();
        const bool ok = solid.Union_A_And_B(out);
        const auto t2 = BoolClock::now();
        const bool cgalOk = PMP::corefine_and_compute_union(a, b, theirs);
        const auto t3 = BoolClock::now();
        if (!ok || !cgalOk) {
            state.SkipWithError("a union failed");
            return;
        }
        tClassify += ElapsedSeconds(t0, t1);
        tOurs += ElapsedSeconds(t0, t2);
        tCgal += ElapsedSeconds(t2, t3);
        volOurs = mesh_test::MeshVolume(out);
        volCgal = CGAL::to_double(PMP::volume(theirs));
    }
    SetRatioCounters(state, tOurs, tCgal);
    state.counters["triangles_each"] = static_cast<double>(idsA.size());
    state.counters["classify_share"] = tClassify / tOurs;
    state.counters["volume_ours"] = volOurs;
    state.counters["volume_cgal"] = volCgal;
}

// The closed box [lo, hi] with each face a grid of n x n squares, each split into two triangles with the
// face's outward orientation.
std::vector<CRkTri3d> GridBoxTriangles(CRkPoint3d const& lo, CRkPoint3d const& hi, int n) {
    std::vector<CRkTri3d> faces = mesh_test::BoxTriangles(lo, hi), tris;
    // BoxTriangles gives each face as (a, b, c), (a, c, d), counter-clockwise from outside.
    for (size_t f = 0; f < faces.size(); f += 2) {
        const CRkPoint3d a = faces[f].pt[0], b = faces[f].pt[1], d = faces[f + 1].pt[2];
        auto at = [&](int i, int j) {
            const double s = static_cast<double>(i) / n, t = static_cast<double>(j) / n;
            return CRkPoint3d(a.x + (b.x - a.x) * s + (d.x - a.x) * t, a.y + (b.y - a.y) * s + (d.y - a.y) * t,
                              a.z + (b.z - a.z) * s + (d.z - a.z) * t);
        };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                tris.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                tris.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    }
    return tris;
}

void BM_CoplanarBoxRatio(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<CRkTri3d> trisA = GridBoxTriangles(CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(100.0, 100.0, 100.0), n);
    const std::vector<CRkTri3d> trisB = GridBoxTriangles(CRkPoint3d(40.0, 30.0, 0.0), CRkPoint3d(140.0, 70.0, 100.0), n);
    BoolSurface surfaceA, surfaceB;
    {
        WqdTriMesh::CRkMeshData A(0.01), B(0.01);
        A.InputData(trisA, true);
        B.InputData(trisB, true);
        surfaceA = mesh_test::ToCgalSurface(A);
        surfaceB = mesh_test::ToCgalSurface(B);
    }
    double tOurs = 0.0, tCgal = 0.0, volOurs = 0.0, volCgal = 0.0;
    bool failed = false;
    for (auto _ : state) {
        WqdTriMesh::CRkMeshData A(0.01), B(0.01), uni(0.01), inter(0.01), diff(0.01);
        A.InputData(trisA, true);
        B.InputData(trisB, true);
        BoolSurface a = surfaceA, b = surfaceB, theirsUnion, theirsInter, theirsDiff;
        auto runOurs = [&] {
            const auto t0 = BoolClock::now();
            WqdTriMesh::CRkSolidBoolean solid(A, B);
            failed = failed || !solid.Union_A_And_B(uni) || !solid.Intersect_A_And_B(inter) ||
                     !solid.Diference_A_And_B(diff);
            tOurs += ElapsedSeconds(t0, BoolClock::now());
        };
        auto runCgal = [&] {
            const auto t0 = BoolClock::now();
            std::array<boost::optional<BoolSurface*>, 4> outputs{&theirsUnion, &theirsInter, &theirsDiff, boost::none};
            const auto done = PMP::corefine_and_compute_boolean_operations(a, b, outputs);
            failed = failed || !done[0] || !done[1] || !done[2];
            tCgal += ElapsedSeconds(t0, BoolClock::now());
        };
        mesh_bench::InTurns(runOurs, runCgal);
        if (failed) {
            state.SkipWithError("a boolean failed");
            return;
        }
        volOurs = mesh_test::MeshVolume(uni);
        volCgal = CGAL::to_double(PMP::volume(theirsUnion));
    }
    SetRatioCounters(state, tOurs, tCgal);
    state.counters["triangles_each"] = static_cast<double>(trisA.size());
    state.counters["volume_ours"] = volOurs;
    state.counters["volume_cgal"] = volCgal;
    state.SetLabel("ours: classification + union, intersection, difference; cgal: one corefinement giving the three");
}

// A seeded jittered grid TIN of about `triangles` triangles over a square of the given side.
void DigTin(int64_t triangles, double side, std::vector<CRkPoint3d>& pts, std::vector<RkWqdGeo::_sTri_ID>& ids) {
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(triangles) / 2.0)));
    const double cell = side / n;
    std::mt19937_64 gen(4242u + static_cast<uint64_t>(triangles));
    std::uniform_real_distribution<double> jitter(-0.3 * cell, 0.3 * cell);
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const double x = i * cell + (i > 0 && i < n ? jitter(gen) : 0.0);
            const double y = j * cell + (j > 0 && j < n ? jitter(gen) : 0.0);
            pts.emplace_back(x, y, 50.0 + 10.0 * std::sin(x / 83.0) * std::cos(y / 59.0));
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            ids.push_back(mesh_test::Triple(a, b, c));
            ids.push_back(mesh_test::Triple(a, c, d));
        }
    }
}

// The prism over the plan polygon (counter-clockwise) from z0 to z1, closed, outward normals.
BoolSurface PolygonPrism(std::vector<CRkPoint3d> const& polygon, double z0, double z1) {
    BoolSurface s;
    const size_t n = polygon.size();
    std::vector<BoolSurface::Vertex_index> lo, hi;
    for (CRkPoint3d const& p : polygon) {
        lo.push_back(s.add_vertex(BoolKernel::Point_3(p.x, p.y, z0)));
        hi.push_back(s.add_vertex(BoolKernel::Point_3(p.x, p.y, z1)));
    }
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        s.add_face(lo[i], lo[j], hi[j]);
        s.add_face(lo[i], hi[j], hi[i]);
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        s.add_face(lo[0], lo[i + 1], lo[i]);
        s.add_face(hi[0], hi[i], hi[i + 1]);
    }
    return s;
}

double SurfacePlanArea(BoolSurface const& s) {
    double area = 0.0;
    for (auto f : faces(s)) {
        std::vector<BoolKernel::Point_3> p;
        for (auto v : vertices_around_face(halfedge(f, s), s))
            p.push_back(s.point(v));
        area += 0.5 * ((p[1].x() - p[0].x()) * (p[2].y() - p[0].y()) - (p[2].x() - p[0].x()) * (p[1].y() - p[0].y()));
    }
    return area;
}

void BM_DigRatio(benchmark::State& state) {
    const double side = 1000.0;
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    DigTin(state.range(0), side, pts, ids);
    std::vector<CRkPoint3d> polygon;
    std::mt19937_64 gen(100);
    std::uniform_real_distribution<double> wobble(-0.02, 0.02);
    for (int k = 0; k < 100; ++k) {
        const double a = 2.0 * M_PI * k / 100.0, r = 0.3 * side * (1.0 + wobble(gen));
        polygon.emplace_back(0.5 * side + r * std::cos(a), 0.5 * side + r * std::sin(a), 0.0);
    }
    const BoolSurface tin = mesh_test::ToCgalSurface(pts, ids), prism = PolygonPrism(polygon, -1000.0, 1000.0);
    double tOurs = 0.0, tCgal = 0.0, areaOurs = 0.0, areaCgal = 0.0;
    for (auto _ : state) {
        WqdTriMesh::CRkMeshData mesh(0.01);
        mesh.InputData(pts, ids, true);
        BoolSurface theirs = tin, clipper = prism;
        const auto t0 = BoolClock::now();
        WqdTriMesh::CRkMeshTrans(mesh).DigPolygon(polygon, false);
        const auto t1 = BoolClock::now();
        PMP::clip(theirs, clipper, CGAL::parameters::clip_volume(false));
        const auto t2 = BoolClock::now();
        tOurs += ElapsedSeconds(t0, t1);
        tCgal += ElapsedSeconds(t1, t2);
        areaOurs = mesh_test::PlanArea(mesh);
        areaCgal = SurfacePlanArea(theirs);
    }
    SetRatioCounters(state, tOurs, tCgal);
    state.counters["area_ours"] = areaOurs;
    state.counters["area_cgal"] = areaCgal;
}

}  // namespace

BENCHMARK(BM_UnionRatio)->DenseRange(3, 6)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoplanarBoxRatio)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DigRatio)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
