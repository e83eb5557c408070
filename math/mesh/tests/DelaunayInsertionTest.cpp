// The triangulator inserts its points on flat arrays and loads the result into
// the mesh store; inserting point by point on the store is the reference. On
// degenerate input (collinear, duplicate and cocircular points, points on the
// constraints, millimetre detail far out), where a Delaunay triangulation is
// not unique and the result depends on how ties are broken, both must give
// exactly the same triangles, corners in the same turn, and the same vertices.

#include "math/mesh/RkDelaunay.h"
#include "TriangulatorInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace WqdTriMesh {

// Reaches the triangulator's choice of insertion.
struct CRkDelaunayTestPeer {
    static void UseStoreInsertion(CRkDelaunay& tri) { tri.bStoreInsertion = true; }
    static bool InsertedFlat(CRkDelaunay const& tri) { return tri.bFlatInserted; }
};

}  // namespace WqdTriMesh

using namespace WqdTriMesh;

namespace {

using PlanCorner = std::tuple<double, double, double>;
using PlanTriangle = std::array<PlanCorner, 3>;

struct InsertionInput {
    std::string name;
    std::vector<CRkPoint3d> outline;
    std::vector<std::vector<CRkPoint3d>> holes;
    std::vector<std::vector<CRkPoint3d>> lines;
    std::vector<CRkPoint3d> points;
};

struct InsertionResult {
    bool bOk = false;
    bool bFlat = false;
    std::vector<PlanTriangle> tris;
    std::vector<PlanCorner> verts;
};

// Each triangle from its least corner on, keeping the turn; the list sorted.
InsertionResult TriangulateForComparison(InsertionInput const& in, bool bStore) {
    CRkMeshData mesh(0.01);
    CRkDelaunay tri(mesh, 0.01);
    if (bStore)
        CRkDelaunayTestPeer::UseStoreInsertion(tri);
    mesh_test::GiveToTriangulator(tri, in);
    InsertionResult r;
    r.bOk = tri.Delaunay();
    r.bFlat = CRkDelaunayTestPeer::InsertedFlat(tri);
    for (_sTri const* t : mesh.setTri) {
        PlanTriangle corners;
        for (int k = 0; k < 3; ++k)
            corners[k] = {t->pVer[k]->x, t->pVer[k]->y, t->pVer[k]->z};
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        r.tris.push_back(corners);
    }
    std::sort(r.tris.begin(), r.tris.end());
    for (_sVertex const* v : mesh.setVertex)
        r.verts.emplace_back(v->x, v->y, v->z);
    std::sort(r.verts.begin(), r.verts.end());
    return r;
}

std::vector<CRkPoint3d> SquareRing(double x0, double y0, double x1, double y1) {
    return {{x0, y0, 0.0}, {x1, y0, 0.0}, {x1, y1, 0.0}, {x0, y1, 0.0}};
}

std::vector<CRkPoint3d> Lattice(double x0, double y0, double step, int n) {
    std::vector<CRkPoint3d> pts;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j)
            pts.emplace_back(x0 + step * i, y0 + step * j, 0.5 * ((i * 7 + j * 3) % 5));
    }
    return pts;
}

std::vector<InsertionInput> DegenerateInputs() {
    std::vector<InsertionInput> cases;
    // Collinear runs: along a line with a few points off it, and along the outline's sides.
    {
        InsertionInput c{"collinear", {}, {}, {}, {}};
        for (int i = 0; i < 60; ++i)
            c.points.emplace_back(1.0 * i, 0.5 * i, 0.0);
        c.points.emplace_back(10.0, 20.0, 1.0);
        c.points.emplace_back(40.0, -5.0, 1.0);
        c.points.emplace_back(30.0, 15.0, 1.0);
        cases.push_back(c);
        InsertionInput d{"on outline sides", SquareRing(0.0, 0.0, 50.0, 50.0), {}, {}, {}};
        for (int i = 1; i < 50; ++i) {
            d.points.emplace_back(1.0 * i, 0.0, 0.0);
            d.points.emplace_back(50.0, 1.0 * i, 0.0);
            d.points.emplace_back(0.0, 50.0 - i, 0.0);
        }
        d.points.emplace_back(25.0, 25.0, 3.0);
        cases.push_back(d);
    }
    // Duplicates: exact repeats, repeats differing in z only and repeats within the tolerance.
    {
        InsertionInput c{"duplicates", {}, {}, {}, {}};
        std::mt19937 gen(95);
        std::uniform_real_distribution<double> coord(0.0, 100.0);
        for (int i = 0; i < 300; ++i) {
            const CRkPoint3d p(coord(gen), coord(gen), 1.0);
            c.points.push_back(p);
            c.points.push_back(p);
            c.points.emplace_back(p.x, p.y, 7.0);
            c.points.emplace_back(p.x + 0.004, p.y - 0.003, 2.0);
        }
        cases.push_back(c);
    }
    // Cocircular: a square lattice (every cell cocircular), free and inside an outline, and rings.
    {
        cases.push_back({"lattice", {}, {}, {}, Lattice(0.0, 0.0, 1.0, 24)});
        cases.push_back({"lattice in outline", SquareRing(0.0, 0.0, 24.0, 24.0), {}, {}, Lattice(0.0, 0.0, 1.0, 24)});
        InsertionInput c{"rings", {}, {}, {}, {{0.0, 0.0, 5.0}}};
        for (int ring = 1; ring <= 6; ++ring) {
            for (int k = 0; k < 48; ++k) {
                const double a = k * (2.0 * M_PI / 48.0);
                c.points.emplace_back(10.0 * ring * std::cos(a), 10.0 * ring * std::sin(a), ring);
            }
        }
        cases.push_back(c);
    }
    // Points on constraint segments and holes, lines through lattice points and crossing there.
    {
        InsertionInput c{"on constraints", SquareRing(0.0, 0.0, 20.0, 20.0), {SquareRing(5.0, 5.0, 9.0, 9.0)}, {}, {}};
        c.lines = {{{0.0, 0.0, 0.0}, {20.0, 20.0, 0.0}}, {{20.0, 0.0, 0.0}, {0.0, 20.0, 0.0}},
                   {{2.0, 14.0, 0.0}, {18.0, 14.0, 0.0}}};
        c.points = Lattice(0.0, 0.0, 1.0, 20);
        for (int i = 1; i < 40; ++i)
            c.points.emplace_back(0.5 * i, 0.5 * i, 1.0);
        cases.push_back(c);
    }
    // Millimetre detail near 10^6: a 2 cm lattice with a 5 cm circle of points, inside an outline.
    {
        const double x0 = 1e6 + 0.123, y0 = 2e6 + 0.456;
        InsertionInput c{"millimetre far out", SquareRing(x0, y0, x0 + 0.6, y0 + 0.6), {}, {}, Lattice(x0, y0, 0.02, 30)};
        for (int k = 0; k < 24; ++k)
            c.points.emplace_back(x0 + 0.3 + 0.05 * std::cos(k * M_PI / 12.0), y0 + 0.3 + 0.05 * std::sin(k * M_PI / 12.0),
                                  1.0);
        c.lines = {{{x0 + 0.1, y0 + 0.1, 0.0}, {x0 + 0.5, y0 + 0.44, 0.0}}};
        cases.push_back(c);
    }
    // Constraints that cross nothing, so that they are recovered without a vertex put in: among
    // cocircular points (lines and a hole through a lattice), and short lines and small holes among
    // random points, one to a cell.
    {
        InsertionInput c{"lattice with lines", SquareRing(0.0, 0.0, 24.0, 24.0), {SquareRing(3.5, 3.5, 7.5, 6.5)}, {},
                         Lattice(0.0, 0.0, 1.0, 24)};
        c.lines = {{{10.2, 1.3, 0.0}, {21.7, 9.1, 0.0}},
                   {{2.0, 12.0, 0.0}, {9.0, 20.0, 0.0}},
                   {{12.5, 12.5, 0.0}, {22.0, 13.0, 0.0}, {20.0, 22.0, 0.0}}};
        cases.push_back(c);
        InsertionInput d{"random with short lines", SquareRing(0.0, 0.0, 100.0, 100.0), {}, {}, {}};
        std::mt19937 gen(2026);
        std::uniform_real_distribution<double> unit(0.1, 0.9), coord(0.5, 99.5);
        for (int i = 0; i < 10; ++i) {
            for (int j = 0; j < 10; ++j) {
                const double x0 = 10.0 * i, y0 = 10.0 * j;
                if ((i + j) % 7 == 3)
                    d.holes.push_back(SquareRing(x0 + 3.0, y0 + 3.0, x0 + 7.0, y0 + 7.0));
                else
                    d.lines.push_back({{x0 + 10.0 * unit(gen), y0 + 10.0 * unit(gen), 1.0},
                                       {x0 + 10.0 * unit(gen), y0 + 10.0 * unit(gen), 2.0}});
            }
        }
        for (int i = 0; i < 6000; ++i)
            d.points.emplace_back(coord(gen), coord(gen), coord(gen));
        cases.push_back(d);
    }
    // Random points with constraints: general position, many points, the location grid in use.
    {
        InsertionInput c{"random constrained", SquareRing(0.0, 0.0, 1000.0, 1000.0), {SquareRing(400, 400, 450, 470)}, {}, {}};
        std::mt19937 gen(1995);
        std::uniform_real_distribution<double> coord(1.0, 999.0);
        for (int i = 0; i < 20; ++i)
            c.lines.push_back({{coord(gen), coord(gen), 0.0}, {coord(gen), coord(gen), 0.0}});
        for (int i = 0; i < 5000; ++i)
            c.points.emplace_back(coord(gen), coord(gen), coord(gen));
        cases.push_back(c);
    }
    // Many points with holes that overlap, nest, cross the outline or repeat one another, and lines
    // that bound nothing; and holes left open by a corner without finite plan coordinates (stored, not
    // triangulated, so its sides are never recovered), where what lies inside depends on the way the
    // crossing from the super triangle goes.
    {
        std::mt19937 gen(4242);
        std::uniform_real_distribution<double> coord(1.0, 199.0);
        std::vector<CRkPoint3d> points;
        for (int i = 0; i < 6000; ++i)
            points.emplace_back(coord(gen), coord(gen), coord(gen));
        InsertionInput c{"overlapping holes", SquareRing(10.0, 10.0, 190.0, 190.0), {}, {}, points};
        c.holes = {SquareRing(20.0, 20.0, 60.0, 60.0),   SquareRing(40.0, 40.0, 80.0, 70.0),
                   SquareRing(25.0, 25.0, 35.0, 35.0),   SquareRing(150.0, 150.0, 195.0, 170.0),
                   SquareRing(100.0, 20.0, 120.0, 40.0), SquareRing(100.0, 20.0, 120.0, 40.0),
                   SquareRing(0.0, 100.0, 30.0, 130.0)};
        c.lines = {{{90.0, 90.0, 0.0}, {130.0, 110.0, 0.0}, {110.0, 140.0, 0.0}}, {{50.0, 150.0, 0.0}, {70.0, 120.0, 0.0}}};
        cases.push_back(c);
        const double nan = std::nan("");
        InsertionInput d{"holes left open", SquareRing(10.0, 10.0, 190.0, 190.0), {}, {}, points};
        d.holes = {{{40.0, 40.0, 0.0}, {80.0, 40.0, 0.0}, {nan, nan, 0.0}, {40.0, 80.0, 0.0}},
                   {{120.0, 120.0, 0.0}, {160.0, 120.0, 0.0}, {160.0, 160.0, 0.0}, {120.0, 160.0, 0.0}, {nan, 140.0, 0.0}},
                   SquareRing(130.0, 130.0, 150.0, 150.0)};
        cases.push_back(d);
    }
    return cases;
}

}  // namespace

TEST(DelaunayInsertion, FlatInsertionGivesTheStoreInsertionsTriangles) {
    for (InsertionInput const& in : DegenerateInputs()) {
        const InsertionResult flat = TriangulateForComparison(in, false);
        const InsertionResult store = TriangulateForComparison(in, true);
        ASSERT_TRUE(store.bOk) << in.name;
        EXPECT_TRUE(flat.bOk) << in.name;
        EXPECT_TRUE(flat.bFlat) << in.name << ": the flat insertion gave up";
        EXPECT_FALSE(store.bFlat) << in.name;
        EXPECT_EQ(flat.tris.size(), store.tris.size()) << in.name;
        EXPECT_TRUE(flat.tris == store.tris) << in.name;
        EXPECT_TRUE(flat.verts == store.verts) << in.name;
    }
}
