// The constrained Delaunay triangulation on what survey and design data hold:
// points a hair from the outline, constraints through lattice points and
// across each other, holes touching the outline, near-duplicate points, and
// millimetre detail at coordinates near 10^6. Each case is checked for what a
// caller relies on (see MeshProblems), at the origin and far out, with the
// points given before and after the constraints.

#include "math/mesh/RkDelaunay.h"

#include "DelaunayExpect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace WqdTriMesh;
using delaunay_expect::LostPoints;
using delaunay_expect::MeshProblems;
using delaunay_expect::Region;

namespace {

constexpr double kTol = 0.01;

struct Placement {
    double dX, dY;
    bool bPointsFirst;
};

constexpr Placement kPlacements[] = {
    {0.0, 0.0, true}, {0.0, 0.0, false}, {1e6, 3e6, true}, {5e5, 1e6, false}};

std::vector<CRkPoint3d> Moved(std::vector<CRkPoint3d> pts, Placement const& at) {
    for (CRkPoint3d& p : pts) {
        p.x += at.dX;
        p.y += at.dY;
    }
    return pts;
}

Region Moved(Region r, Placement const& at) {
    r.outline = Moved(r.outline, at);
    for (auto& h : r.holes)
        h = Moved(h, at);
    for (auto& l : r.lines)
        l = Moved(l, at);
    return r;
}

void Feed(CRkDelaunay& tri, Region const& r, std::vector<CRkPoint3d> const& pts, bool bPointsFirst) {
    auto constraints = [&] {
        tri.SetOutline(r.outline);
        for (auto const& h : r.holes)
            tri.AddHoleLine(h);
        for (auto const& l : r.lines)
            tri.AddSegYS(l, -1, false);
    };
    if (!bPointsFirst)
        constraints();
    for (CRkPoint3d const& p : pts)
        tri.AddVertex(p);
    if (bPointsFirst)
        constraints();
}

std::vector<CRkPoint3d> Square(double x0, double y0, double x1, double y1) {
    return {{x0, y0, 0.0}, {x1, y0, 0.0}, {x1, y1, 0.0}, {x0, y1, 0.0}};
}

// An irregular 9 x 9 grid of points well inside the 100 x 100 square.
std::vector<CRkPoint3d> InnerPoints() {
    std::vector<CRkPoint3d> pts;
    for (int i = 1; i <= 9; ++i) {
        for (int j = 1; j <= 9; ++j)
            pts.emplace_back(10.0 * i + 0.37 * j, 10.0 * j + 0.21 * i, 1.0 + i);
    }
    return pts;
}

std::vector<CRkPoint3d> SortedPlan(CRkMeshData const& mesh) {
    std::vector<CRkPoint3d> pts;
    mesh.OutputPoints(pts);
    std::sort(pts.begin(), pts.end(), [](auto const& p, auto const& q) { return p.x != q.x ? p.x < q.x : p.y < q.y; });
    return pts;
}

}  // namespace

TEST(DelaunayDegenerate, PointsHuggingTheOutline) {
    const Region square{Square(0.0, 0.0, 100.0, 100.0), {}, {}};
    std::vector<CRkPoint3d> pts = InnerPoints();
    const double gaps[] = {1e-9, 1e-7, 1e-5, 1e-3, 5e-3};
    for (int k = 0; k < 5; ++k) {
        const double d = gaps[k], s = 5.0 + 18.0 * k;
        // Inside and outside each side, and exactly on it.
        for (double side : {d, -d}) {
            const double t = side > 0 ? s : s + 6.0;
            pts.emplace_back(t, side, 0.0);
            pts.emplace_back(100.0 - side, t + 1.0, 0.0);
            pts.emplace_back(t + 2.0, 100.0 - side, 0.0);
            pts.emplace_back(side, t + 3.0, 0.0);
        }
        pts.emplace_back(s + 12.5, 0.0, 0.0);
        pts.emplace_back(0.0, s + 12.25, 0.0);
    }
    // Within the tolerance of corners, outside and inside: merged into the corner. The two beside
    // (100, 0) are apart from each other; given first, one moves onto the corner and takes the other.
    pts.emplace_back(-0.005, 0.004, 7.0);
    pts.emplace_back(99.996, 99.997, 7.0);
    pts.emplace_back(100.006, 0.002, 7.0);
    pts.emplace_back(99.994, -0.002, 7.0);

    std::vector<CRkPoint3d> reference;
    for (Placement const& at : kPlacements) {
        const Region r = Moved(square, at);
        const std::vector<CRkPoint3d> p = Moved(pts, at);
        CRkMeshData mesh;
        CRkDelaunay tri(mesh, kTol);
        Feed(tri, r, p, at.bPointsFirst);
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_EQ(MeshProblems(mesh, r, kTol), "") << at.dX << (at.bPointsFirst ? " points first" : "");
        EXPECT_EQ(LostPoints(mesh, r, p, kTol), 0);
        EXPECT_EQ(delaunay_expect::CountNonDelaunayEdges(mesh), 0);
        // The same vertices whichever came first.
        std::vector<CRkPoint3d> plan = Moved(SortedPlan(mesh), {-at.dX, -at.dY, true});
        if (reference.empty())
            reference = plan;
        ASSERT_EQ(plan.size(), reference.size());
        for (size_t i = 0; i < plan.size(); ++i) {
            EXPECT_NEAR(plan[i].x, reference[i].x, 1e-9);
            EXPECT_NEAR(plan[i].y, reference[i].y, 1e-9);
        }
    }
}

TEST(DelaunayDegenerate, ConstraintsThroughAndAcrossLatticePoints) {
    struct Case {
        const char* name;
        Region given;
        Region expected;  // what remains: the lines clipped to the outline
        size_t nCrossings;  // vertices made where lines cross off the lattice
    };
    // Lines along a lattice diagonal, through lattice points, and crossing each other at lattice
    // points and between them; one runs out across the outline.
    Region square{Square(0.0, 0.0, 10.0, 10.0), {}, {}};
    square.lines = {{{0.0, 0.0, 0.0}, {10.0, 10.0, 10.0}}, {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
                    {{4.0, 1.0, 0.0}, {1.0, 4.0, 0.0}},    {{10.0, 0.0, 0.0}, {0.0, 10.0, 0.0}},
                    {{6.5, 9.0, 0.0}, {9.0, 6.5, 0.0}},    {{0.0, 2.0, 0.0}, {9.0, 5.0, 0.0}},
                    {{0.0, 6.0, 0.0}, {9.0, 0.0, 0.0}},    {{5.0, 8.5, 0.0}, {12.0, 8.5, 0.0}}};
    Region squareInside = square;
    squareInside.lines.back().back().x = 10.0;
    // A sloping outline side through lattice points, crossed between two of them where the rounded
    // crossing falls a hair off the side: the lattice points on it stay on the outline.
    Region sloped{{{1.0, 0.0, 0.0}, {10.0, 3.0, 0.0}, {10.0, 10.0, 0.0}, {0.0, 10.0, 0.0}}, {}, {}};
    sloped.lines = {{{3.0, 3.0, 0.0}, {8.0, -1.0, 0.0}}};
    Region slopedInside = sloped;
    slopedInside.lines.back().back() = CRkPoint3d(86.0 / 17.0, 23.0 / 17.0, 0.0);
    const Case cases[] = {{"square", square, squareInside, 3 + 1 + 8}, {"sloped side", sloped, slopedInside, 1}};

    std::vector<CRkPoint3d> lattice;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j)
            lattice.emplace_back(double(i), double(j), 0.0);
    }
    for (Case const& c : cases) {
        const size_t inRegion = std::count_if(lattice.begin(), lattice.end(), [&](CRkPoint3d const& p) {
            return delaunay_expect::InRegion(c.given, p);
        });
        for (bool check : {false, true}) {
            for (Placement const& at : kPlacements) {
                const Region given = Moved(c.given, at);
                const std::vector<CRkPoint3d> p = Moved(lattice, at);
                CRkMeshData mesh;
                CRkDelaunay tri(mesh, kTol);
                tri.SetIsCheckYS(check);
                Feed(tri, given, p, at.bPointsFirst);
                ASSERT_TRUE(tri.Delaunay());
                // Crossing points are rounded: the pieces through them may bend by a rounding step.
                const Region expected = Moved(c.expected, at);
                EXPECT_EQ(MeshProblems(mesh, expected, kTol, 1e-9), "")
                    << c.name << " check " << check << " at " << at.dX;
                EXPECT_EQ(LostPoints(mesh, expected, p, kTol), 0) << c.name << " check " << check << " at " << at.dX;
                EXPECT_EQ(mesh.setVertex.size(), inRegion + c.nCrossings) << c.name;
            }
        }
    }
}

TEST(DelaunayDegenerate, HolesTouchingTheOutline) {
    struct Case {
        const char* name;
        std::vector<CRkPoint3d> hole;
        Region expected;  // what remains, as outline and holes
    };
    const std::vector<CRkPoint3d> square = Square(0.0, 0.0, 100.0, 100.0);
    const std::vector<CRkPoint3d> onSide{{50.0, 0.0, 0.0}, {60.0, 10.0, 0.0}, {40.0, 10.0, 0.0}};
    const std::vector<CRkPoint3d> nearSide{{70.0, 100.0 - 1e-9, 0.0}, {60.0, 90.0, 0.0}, {80.0, 90.0, 0.0}};
    const Case cases[] = {
        {"corner on a side", onSide, {square, {onSide}, {}}},
        {"corner 1e-9 inside a side", nearSide, {square, {nearSide}, {}}},
        {"side along a side",
         {{0.0, 20.0, 0.0}, {5.0, 25.0, 0.0}, {0.0, 30.0, 0.0}},
         {{{0.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, {100.0, 100.0, 0.0}, {0.0, 100.0, 0.0}, {0.0, 30.0, 0.0},
           {5.0, 25.0, 0.0}, {0.0, 20.0, 0.0}},
          {},
          {}}},
        {"in a corner",
         {{100.0, 0.0, 0.0}, {100.0, 10.0, 0.0}, {90.0, 0.0, 0.0}},
         {{{0.0, 0.0, 0.0}, {90.0, 0.0, 0.0}, {100.0, 10.0, 0.0}, {100.0, 100.0, 0.0}, {0.0, 100.0, 0.0}}, {}, {}}},
        {"across a side",
         Square(40.0, -5.0, 60.0, 5.0),
         {{{0.0, 0.0, 0.0}, {40.0, 0.0, 0.0}, {40.0, 5.0, 0.0}, {60.0, 5.0, 0.0}, {60.0, 0.0, 0.0},
           {100.0, 0.0, 0.0}, {100.0, 100.0, 0.0}, {0.0, 100.0, 0.0}},
          {},
          {}}},
    };
    const std::vector<CRkPoint3d> pts = InnerPoints();
    for (Case const& c : cases) {
        for (bool check : {false, true}) {
            for (Placement const& at : kPlacements) {
                CRkMeshData mesh;
                CRkDelaunay tri(mesh, kTol);
                tri.SetIsCheckYS(check);
                const Region given{Moved(square, at), {Moved(c.hole, at)}, {}};
                const std::vector<CRkPoint3d> p = Moved(pts, at);
                Feed(tri, given, p, at.bPointsFirst);
                ASSERT_TRUE(tri.Delaunay());
                const Region expected = Moved(c.expected, at);
                // The crossing check joins constraints that come within the tolerance of each other: the
                // outline then runs through the hole's corner 1e-9 inside it.
                EXPECT_EQ(MeshProblems(mesh, expected, kTol, check ? kTol : 0.0), "")
                    << c.name << " check " << check << " at " << at.dX;
                EXPECT_EQ(LostPoints(mesh, expected, p, kTol), 0) << c.name;
            }
        }
    }
}

TEST(DelaunayDegenerate, NearDuplicatesMergeWhateverTheOrder) {
    // A survey near 10^6 where every station was also taken a second time up to 5 mm away (within the
    // 0.01 tolerance in x and y), some a third time; stations are 1 apart.
    const double x0 = 2.5e6, y0 = 1.2e6;
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2), near(-0.005, 0.005);
    const int n = 70;
    std::vector<CRkPoint3d> pts;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const CRkPoint3d s(x0 + i + 0.5 + jitter(gen), y0 + j + 0.5 + jitter(gen), 10.0 + jitter(gen));
            pts.push_back(s);
            for (int copy = 0; copy < 1 + (i + j) % 2; ++copy)
                pts.emplace_back(s.x + near(gen) / 2.0, s.y + near(gen) / 2.0, s.z + 1.0);
        }
    }
    const Region outline{Square(x0, y0, x0 + n, y0 + n), {}, {}};
    for (unsigned seed : {1u, 2u, 3u}) {
        std::shuffle(pts.begin(), pts.end(), std::mt19937_64(seed));
        CRkMeshData mesh;
        CRkDelaunay tri(mesh, kTol);
        Feed(tri, outline, pts, seed % 2 == 1);
        ASSERT_TRUE(tri.Delaunay());
        EXPECT_EQ(mesh.setVertex.size(), size_t(n * n + 4)) << "order " << seed;
        EXPECT_EQ(MeshProblems(mesh, outline, kTol), "") << "order " << seed;
        EXPECT_EQ(LostPoints(mesh, outline, pts, kTol), 0);
    }
}

TEST(DelaunayDegenerate, ZeroToleranceAndNonFinitePoints) {
    // With tolerance 0 only equal plan positions merge; a point 1e-12 from a corner is a vertex of its
    // own. Points without finite coordinates are left out, the rest is triangulated.
    const Region square{Square(0.0, 0.0, 1.0, 1.0), {}, {}};
    const double inf = HUGE_VAL, nan = std::nan("");
    const std::vector<CRkPoint3d> pts{{1e-12, 0.0, 0.0}, {0.5, 0.5, 1.0}, {0.5, 0.5, 2.0}, {0.5 + 1e-12, 0.5, 0.0},
                                      {inf, 0.5, 0.0},   {0.5, nan, 0.0}, {1.0, 1.0, 3.0}};
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, 0.0);
    Feed(tri, square, pts, true);
    ASSERT_TRUE(tri.Delaunay());
    EXPECT_EQ(MeshProblems(mesh, square, 0.0), "");
    EXPECT_EQ(mesh.setVertex.size(), 4u + 3u);
    for (_sVertex const* v : mesh.setVertex)
        EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y));
    EXPECT_EQ(mesh.GetMaxLimit().x, 2.5);  // the super triangle's corner, not the infinite point
}

TEST(DelaunayDegenerate, MillimetreDetailFarOut) {
    // A 2 cm lattice and a 5 cm circle of points at 10^6: every quadruple is nearly cocircular.
    const double x0 = 1e6 + 0.123, y0 = 2e6 + 0.456, step = 0.02;
    const int n = 30;
    std::vector<CRkPoint3d> pts;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j)
            pts.emplace_back(x0 + step * i, y0 + step * j, 0.0);
    }
    const CRkPoint3d centre(x0 + 0.3, y0 + 0.3, 0.0);
    for (int k = 0; k < 24; ++k)
        pts.emplace_back(centre.x + 0.05 * std::cos(k * 0.2617993877991494),
                         centre.y + 0.05 * std::sin(k * 0.2617993877991494), 1.0);
    const Region r{{pts[0], pts[n * (n + 1)], pts[(n + 1) * (n + 1) - 1], pts[n]}, {}, {}};
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, kTol);
    Feed(tri, r, pts, true);
    ASSERT_TRUE(tri.Delaunay());
    EXPECT_EQ(MeshProblems(mesh, r, kTol), "");
    EXPECT_EQ(LostPoints(mesh, r, pts, kTol), 0);
    EXPECT_EQ(delaunay_expect::CountNonDelaunayEdges(mesh), 0);
}

TEST(DelaunayDegenerate, CoverageCheckSeesAGap) {
    const Region square{Square(0.0, 0.0, 100.0, 100.0), {}, {}};
    CRkMeshData mesh;
    CRkDelaunay tri(mesh, kTol);
    Feed(tri, square, InnerPoints(), true);
    ASSERT_TRUE(tri.Delaunay());
    ASSERT_EQ(MeshProblems(mesh, square, kTol), "");
    // The same mesh less one inner triangle: still a consistent store, but with a gap.
    std::vector<CRkTri3d> tris;
    mesh.OutputData(tris);
    const auto inner = std::find_if(tris.begin(), tris.end(), [](CRkTri3d const& t) {
        return std::all_of(std::begin(t.pt), std::end(t.pt), [](CRkPoint3d const& p) {
            return p.x > 1.0 && p.x < 99.0 && p.y > 1.0 && p.y < 99.0;
        });
    });
    ASSERT_NE(inner, tris.end());
    tris.erase(inner);
    CRkMeshData holed;
    holed.InputData(tris, true);
    EXPECT_TRUE(holed.IsMeshOk());
    const std::string problems = MeshProblems(holed, square, kTol);
    EXPECT_NE(problems.find("area"), std::string::npos) << problems;
    EXPECT_NE(problems.find("open edge"), std::string::npos) << problems;
}
