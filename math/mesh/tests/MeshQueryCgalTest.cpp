// Differential checks of the mesh queries, intersection lines and contours
// against CGAL on seeded and degenerate input: heights against a brute-force
// search, point sides against Side_of_triangle_mesh, intersection lines
// against PMP::surface_intersection and contours against
// Polygon_mesh_slicer (polylines compared as point sets).

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshQuery.h"

#include "CgalSurface.h"
#include "MeshBuilders.h"
#include "PointExpect.h"

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>
#include <string>

using namespace WqdTriMesh;

namespace {

using K = mesh_test::CgalKernel;
using Surface = mesh_test::CgalSurface;
using CgalLine = std::vector<K::Point_3>;

CRkPoint3d Xyz(double x, double y, double z) {
    return CRkPoint3d(x, y, z);
}

// A polyline as points with a closed flag (a repeated last point closes it).
struct Line {
    std::vector<CRkPoint3d> pts;
    bool closed = false;
};

// CGAL's polylines; a line that is a single point (a plane touching a peak) is left out, as our routines
// report no line there.
std::vector<Line> FromCgal(std::vector<CgalLine> const& lines) {
    std::vector<Line> out;
    for (CgalLine const& l : lines) {
        Line line;
        for (K::Point_3 const& p : l)
            line.pts.emplace_back(p.x(), p.y(), p.z());
        if (std::all_of(line.pts.begin(), line.pts.end(), [&](auto const& p) { return p == line.pts[0]; }))
            continue;
        if (line.pts.size() > 2 && line.pts.front().IsEqualTo(line.pts.back())) {
            line.closed = true;
            line.pts.pop_back();
        }
        out.push_back(line);
    }
    return out;
}

std::vector<Line> FromOurs(std::vector<CRkPolyLine> const& lines) {
    std::vector<Line> out;
    for (CRkPolyLine const& l : lines)
        out.push_back({l.vecVertex, l.IsClosed()});
    return out;
}

double PointToSegment(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b) {
    const CRkPoint3d ab = b - a;
    const double len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    double t = len2 > 0.0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y + (p.z - a.z) * ab.z) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return p.Distance(a + ab * t);
}

// The largest distance from a vertex of `from` to the polylines of `to`.
double OneSided(std::vector<Line> const& from, std::vector<Line> const& to) {
    double worst = 0.0;
    for (Line const& l : from) {
        for (CRkPoint3d const& p : l.pts) {
            double best = DBL_MAX;
            for (Line const& m : to) {
                const size_t n = m.pts.size();
                if (n == 1)
                    best = std::min(best, p.Distance(m.pts[0]));
                for (size_t i = 0; i + 1 < n + (m.closed ? 1 : 0); ++i)
                    best = std::min(best, PointToSegment(p, m.pts[i], m.pts[(i + 1) % n]));
            }
            worst = std::max(worst, best);
        }
    }
    return worst;
}

double TotalLength(std::vector<Line> const& lines) {
    double sum = 0.0;
    for (Line const& l : lines) {
        for (size_t i = 0; i + 1 < l.pts.size(); ++i)
            sum += l.pts[i].Distance(l.pts[i + 1]);
        if (l.closed && l.pts.size() > 1)
            sum += l.pts.back().Distance(l.pts.front());
    }
    return sum;
}

// The same length and a Hausdorff distance of the point sets of at most 1e-6; with bCounts also the same
// number of lines, as many closed. (Where several lines meet in one point, as at a saddle vertex on a
// contour's plane, the two libraries may break the lines there differently.)
void ExpectSameLines(std::vector<Line> const& ours, std::vector<Line> const& theirs, std::string const& what,
                     bool bCounts = true) {
    EXPECT_NEAR(TotalLength(ours), TotalLength(theirs), 1e-6) << what;
    EXPECT_LE(OneSided(ours, theirs), 1e-6) << what;
    EXPECT_LE(OneSided(theirs, ours), 1e-6) << what;
    if (!bCounts)
        return;
    EXPECT_EQ(ours.size(), theirs.size()) << what;
    auto closedCount = [](std::vector<Line> const& v) {
        return std::count_if(v.begin(), v.end(), [](Line const& l) { return l.closed; });
    };
    EXPECT_EQ(closedCount(ours), closedCount(theirs)) << what;
}

// A TIN by our triangulator over seeded points near (10^6, 3 * 10^6) with millimetre detail: random points,
// a row of collinear points, repeated points and points on a grid line.
void LoadRandomTin(CRkMeshData& mesh, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.0, 100.0), h(10.0, 30.0);
    const double x0 = 1.0e6 + 0.001, y0 = 3.0e6 + 0.002;
    CRkDelaunay tri(mesh, 0.01);
    tri.SetOutline({Xyz(x0, y0, 20), Xyz(x0 + 100, y0, 22), Xyz(x0 + 100, y0 + 100, 25), Xyz(x0, y0 + 100, 21)});
    for (int k = 0; k < 300; ++k)
        tri.AddVertex(Xyz(x0 + u(gen), y0 + u(gen), h(gen)));
    for (int k = 1; k < 20; ++k) {
        tri.AddVertex(Xyz(x0 + 5.0 * k, y0 + 50.0, h(gen)));           // collinear row
        tri.AddVertex(Xyz(x0 + 5.0 * k + 0.001, y0 + 50.0, h(gen)));   // millimetre neighbours (merged)
    }
    tri.Delaunay();
}

}  // namespace

TEST(MeshQueryCgal, MapPointAgainstBruteForce) {
    CRkMeshData mesh;
    LoadRandomTin(mesh, 7);
    ASSERT_GT(mesh.TriNum(), 300);
    CRkMeshQuery query(mesh);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-10.0, 110.0);
    const double x0 = 1.0e6 + 0.001, y0 = 3.0e6 + 0.002;
    int inside = 0;
    for (int k = 0; k < 2000; ++k) {
        // Some queries on vertices and edge midpoints of the mesh, the rest at random.
        CRkPoint3d q(x0 + u(gen), y0 + u(gen), 0.0);
        if (k % 10 == 0) {
            auto it = mesh.setTri.begin();
            std::advance(it, k % mesh.TriNum());
            q = k % 20 == 0 ? CRkPoint3d(*(*it)->pVer[0]) : (*(*it)->pVer[1] + *(*it)->pVer[2]) * 0.5;
        }
        // Brute force: the plane height of every triangle whose plan projection holds the point (exactly).
        bool found = false;
        double best = -DBL_MAX;
        for (_sTri const* t : mesh.setTri) {
            CRkPoint3d const &a = *t->pVer[0], &b = *t->pVer[1], &c = *t->pVer[2];
            const int s1 = RkWqdGeo::Orient2D(a, b, q), s2 = RkWqdGeo::Orient2D(b, c, q),
                      s3 = RkWqdGeo::Orient2D(c, a, q);
            if (s1 < 0 || s2 < 0 || s3 < 0)
                continue;
            const double det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            const double l1 = ((b.x - q.x) * (c.y - q.y) - (c.x - q.x) * (b.y - q.y)) / det;
            const double l2 = ((c.x - q.x) * (a.y - q.y) - (a.x - q.x) * (c.y - q.y)) / det;
            best = std::max(best, l1 * a.z + l2 * b.z + (1.0 - l1 - l2) * c.z);
            found = true;
        }
        double z = -1.0;
        const bool ours = query.GetMapPoint(q.x, q.y, z);
        // Near an edge the neighbour also qualifies within the test's tolerance (1e-6 of its size) and the
        // higher of the two planes is taken: a few micrometres on these slopes.
        const double outside = std::max({x0 - q.x, q.x - x0 - 100.0, y0 - q.y, q.y - y0 - 100.0});
        if (found) {
            ++inside;
            ASSERT_TRUE(ours) << q;
            EXPECT_NEAR(z, best, 1e-4) << q;
        } else {
            EXPECT_GT(outside, 0.0) << q;
            if (outside > 0.05) {
                EXPECT_FALSE(ours) << q;
            }
        }
    }
    EXPECT_GT(inside, 1000);
}

TEST(MeshQueryCgal, PointSidesAgainstSideOfTriangleMesh) {
    // A sphere, and an L-shaped prism with a concave edge.
    CRkMeshData sphere, prism;
    mesh_test::LoadIcosphere(sphere, Xyz(0.3, -0.2, 0.1), 1.0, 3);
    const std::vector<std::pair<double, double>> L = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<CRkTri3d> tris;
    const int caps[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
    auto at = [&](int i, double z) { return Xyz(L[i].first, L[i].second, z); };
    for (auto const& c : caps) {
        tris.emplace_back(at(c[0], 1), at(c[1], 1), at(c[2], 1));
        tris.emplace_back(at(c[0], 0), at(c[2], 0), at(c[1], 0));
    }
    for (int i = 0; i < 6; ++i) {
        const int j = (i + 1) % 6;
        tris.emplace_back(at(i, 0), at(j, 0), at(j, 1));
        tris.emplace_back(at(i, 0), at(j, 1), at(i, 1));
    }
    prism.InputData(tris, true);
    ASSERT_GT(mesh_test::MeshVolume(sphere), 0.0);
    ASSERT_NEAR(mesh_test::MeshVolume(prism), 3.0, 1e-12);

    for (CRkMeshData* mesh : {&sphere, &prism}) {
        Surface surface = mesh_test::ToCgalSurface(*mesh);
        CGAL::Side_of_triangle_mesh<Surface, K> side(surface);
        using Primitive = CGAL::AABB_face_graph_triangle_primitive<Surface>;
        CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>> tree(faces(surface).first, faces(surface).second, surface);
        CRkMeshQuery query(*mesh);
        std::mt19937 gen(3);
        std::uniform_real_distribution<double> u(-1.2, 2.5);
        int compared = 0;
        for (int k = 0; k < 1500; ++k) {
            const K::Point_3 p(u(gen), u(gen), u(gen));
            if (tree.squared_distance(p) < 1e-6)
                continue;
            const auto expected = side(p) == CGAL::ON_BOUNDED_SIDE ? CRkMeshQuery::eTriHitIn : CRkMeshQuery::eTriHitOut;
            EXPECT_EQ(query.HitTestPt(Xyz(p.x(), p.y(), p.z())), expected) << p;
            ++compared;
        }
        EXPECT_GT(compared, 1000);
    }
}

TEST(MeshQueryCgal, IntersectionLinesAgainstSurfaceIntersection) {
    struct Case {
        char const* name;
        std::function<void(CRkMeshData&, CRkMeshData&)> load;
    } cases[] = {
        {"offset spheres",
         [](CRkMeshData& a, CRkMeshData& b) {
             mesh_test::LoadIcosphere(a, Xyz(0, 0, 0), 1.0, 2);
             mesh_test::LoadIcosphere(b, Xyz(0.5, 0.31, 0.17), 0.8, 2);
         }},
        {"box and plane on grid lines",
         [](CRkMeshData& a, CRkMeshData& b) {
             mesh_test::LoadBox(a, Xyz(0, 0, 0), Xyz(1, 1, 1));
             mesh_test::LoadGridTin(b, 3, 3, 1.0, [](double, double) { return 0.5; }, -1.0, -1.0);
         }},
        {"TIN and tilted plane",
         [](CRkMeshData& a, CRkMeshData& b) {
             std::mt19937 gen(5);
             std::uniform_real_distribution<double> h(-1.0, 1.0);
             mesh_test::LoadGridTin(a, 12, 12, 1.0, [&](double, double) { return h(gen); });
             mesh_test::LoadGridTin(b, 3, 3, 5.0, [](double x, double y) { return 0.05 * x - 0.03 * y + 0.1; },
                                    -1.3, -1.1);
         }},
    };
    for (Case const& c : cases) {
        CRkMeshData A, B;
        c.load(A, B);
        Surface sa = mesh_test::ToCgalSurface(A), sb = mesh_test::ToCgalSurface(B);
        std::vector<CgalLine> theirs;
        CGAL::Polygon_mesh_processing::surface_intersection(sa, sb, std::back_inserter(theirs));
        ASSERT_FALSE(theirs.empty()) << c.name;
        std::vector<CRkSeg3d> segs;
        CRkMeshBoolean::IntersectWith(A, B, segs);
        std::vector<CRkPolyLine> lines;
        CRkSeg3d::LinkSeg(segs, lines);
        ExpectSameLines(FromOurs(lines), FromCgal(theirs), c.name);
        EXPECT_EQ(CRkMeshBoolean::IsAThroughB(A, B), !theirs.empty() && std::all_of(theirs.begin(), theirs.end(),
                                                                                    [](CgalLine const& l) {
                                                                                        return l.front() == l.back();
                                                                                    }))
            << c.name;
    }
}

TEST(MeshQueryCgal, ContoursAgainstSlicer) {
    CRkMeshData tin, sphere;
    LoadRandomTin(tin, 21);
    mesh_test::LoadIcosphere(sphere, Xyz(0, 0, 0), 1.0, 3);
    // Heights at random, exactly at vertices of the mesh, and through the sphere's equator of vertices.
    std::vector<std::pair<CRkMeshData*, double>> cases = {{&tin, 15.3}, {&tin, 21.77}, {&tin, 27.0},
                                                          {&sphere, 0.0}, {&sphere, 0.61}, {&sphere, -0.93}};
    const size_t general = cases.size();
    int k = 0;
    for (_sVertex const* v : tin.setVertex) {
        if (k++ % 97 == 5)
            cases.push_back({&tin, v->z});
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        auto const& [mesh, h] = cases[c];
        Surface surface = mesh_test::ToCgalSurface(*mesh);
        CGAL::Polygon_mesh_slicer<Surface, K> slicer(surface);
        std::vector<CgalLine> theirs;
        slicer(K::Plane_3(0, 0, 1, -h), std::back_inserter(theirs));
        ASSERT_FALSE(theirs.empty()) << h;
        std::vector<CRkPolyLine> ours;
        CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(*mesh, h, ours);
        ExpectSameLines(FromOurs(ours), FromCgal(theirs), "height " + std::to_string(h), c < general);
    }
}
