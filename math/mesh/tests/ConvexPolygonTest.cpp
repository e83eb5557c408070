/*
 * Pins down the planar hull, the polygon class and three ways of cutting a polygon into triangles.
 * Small shapes are compared with answers worked out by hand, down to order, orientation and return
 * code. For large inputs no answer is written out: a set of generated point clouds goes through
 * both the hull code and a plain reference that sorts the whole set, and the two must agree point
 * for point. Triangulations are judged mostly by triangle count, orientation and summed area, so
 * they may choose other diagonals where no exact triple is asserted.
 */
#include "math/mesh/GeoPolygon.h"
#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkGeoConvex.h"

#include "PointExpect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using RkWqdGeo::CGeoPolygon;

namespace {

std::vector<CRkPoint3d> points(std::initializer_list<std::pair<double, double>> xy) {
    std::vector<CRkPoint3d> out;
    for (auto const& p : xy)
        out.emplace_back(p.first, p.second, 0.0);
    return out;
}

// Compares position by position, so the ring must also start at the expected point and run the
// expected way. A failed size check returns from this helper only, which keeps the loop in range,
// and the calling test then carries on.
void expectPoints(std::vector<CRkPoint3d> const& actual, std::vector<CRkPoint3d> const& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_PT(actual[i], expected[i]) << " at " << i;
}

// The vector is gone once this returns, so the tests that read vertices afterwards rely on the
// polygon holding points of its own.
CGeoPolygon polygon(std::vector<CRkPoint3d> pts) {
    return CGeoPolygon(static_cast<int>(pts.size()), pts.data());
}

TEST(ConvexHullTest, SquareInAnyOrder) {
    auto pts = points({{1, 1}, {0.5, 0.5}, {0, 0}, {0, 1}, {1, 0}});
    std::sort(pts.begin(), pts.end(), [](CRkPoint3d const& a, CRkPoint3d const& b) { return a.x + 3 * a.y > b.x + 3 * b.y; });
    do {
        std::vector<CRkPoint3d> hull;
        CRkGeoConvex::Convex(pts, hull);
        // The ring starts at the lowest point, leftmost among equals, and runs counter-clockwise;
        // (0.5, 0.5) is inside and drops out.
        expectPoints(hull, points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    } while (std::next_permutation(pts.begin(), pts.end(), [](CRkPoint3d const& a, CRkPoint3d const& b) {
        return a.x + 3 * a.y < b.x + 3 * b.y;
    }));
}

TEST(ConvexHullTest, EdgePointsAndCollinearInputStay) {
    std::vector<CRkPoint3d> hull;
    // The point (0.5, 0) lies on the bottom edge and must appear between its ends. A hull reduced
    // to its corners would have four points here, not five.
    CRkGeoConvex::Convex(points({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0}}), hull);
    expectPoints(hull, points({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0, 1}}));

    // Collinear points come back sorted by (y, x) with the middle one kept, and the code is 0.
    EXPECT_EQ(CRkGeoConvex::Convex(points({{2, 2}, {0, 0}, {1, 1}}), hull), 0);
    expectPoints(hull, points({{0, 0}, {1, 1}, {2, 2}}));
}

TEST(ConvexHullTest, DuplicatesAndTooFewPoints) {
    // The hull starts with a marker point. The three calls below have fewer than two distinct
    // points, and the marker must still be there after them: such input leaves the output alone
    // instead of clearing it.
    std::vector<CRkPoint3d> hull = points({{9, 9}});
    EXPECT_EQ(CRkGeoConvex::Convex(points({{1, 1}, {1, 1}}), hull), 0);
    EXPECT_EQ(CRkGeoConvex::Convex(points({{1, 1}}), hull), 0);
    EXPECT_EQ(CRkGeoConvex::Convex({}, hull), 0);
    expectPoints(hull, points({{9, 9}}));

    // Points within 1e-6 of each other that are neighbours in (y, x) order count once.
    CRkGeoConvex::Convex({CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(4e-7, 0.0, 0.0), CRkPoint3d(1.0, 0.0, 0.0),
                          CRkPoint3d(0.0, 1.0, 0.0)},
                         hull);
    expectPoints(hull, points({{0, 0}, {1, 0}, {0, 1}}));
}

TEST(ConvexHullTest, ResultCode) {
    std::vector<CRkPoint3d> hull;
    // All three points fall into the rising chain.
    EXPECT_EQ(CRkGeoConvex::Convex(points({{0, 0}, {1, 0.5}, {0, 1}}), hull), 0);
    EXPECT_EQ(hull.size(), 3u);
    // Here (-1, 0.5) is left of the line from bottom to top, so it goes on the falling chain.
    // Together with the closing start point that makes two pushes, and the code becomes 1.
    EXPECT_EQ(CRkGeoConvex::Convex(points({{0, 0}, {-1, 0.5}, {0, 1}}), hull), 1);
    EXPECT_EQ(hull.size(), 3u);
}

// The hull as the whole set gives it: all points sorted by (y, x), runs of
// near-duplicates cut to their first point, then the two chains. Large inputs
// take a faster road that must give exactly this.
int referenceHull(std::vector<CRkPoint3d> p, std::vector<CRkPoint3d>& hull) {
    // Returns before touching hull, as the test for too few points expects of the real function.
    if (p.size() < 2)
        return 0;
    // Stability matters: points that compare equal keep their input order, and the first of them
    // survives the merge below. An unstable sort could keep another duplicate, which the z
    // comparison would report.
    std::stable_sort(p.begin(), p.end(), [](CRkPoint3d const& a, CRkPoint3d const& b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
    });
    size_t kept = 1;
    for (size_t i = 1; i < p.size(); ++i) {
        // Each point is compared with its neighbour in sorted order, not with the last one kept.
        // At equal y, x values 0, 6e-7 and 1.2e-6 therefore shrink to the first, although the ends
        // are more than 1e-6 apart. Writing to p[kept] never disturbs p[i - 1], since kept is at
        // most i.
        if (std::fabs(p[i].x - p[i - 1].x) < 1e-6 && std::fabs(p[i].y - p[i - 1].y) < 1e-6)
            continue;
        p[kept++] = p[i];
    }
    p.resize(kept);
    if (p.size() < 2)
        return 0;
    // Strictly less than zero: a straight continuation is not a clockwise turn, so points on a
    // hull edge stay.
    auto clockwise = [](CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
        return RkWqdGeo::Orient2D(a, b, c) < 0;
    };
    // The stack holds indices into p, so that the second walk can tell which points the rising
    // chain has used.
    std::vector<size_t> stack{0, 1};
    for (size_t i = 2; i < p.size(); ++i) {
        while (stack.size() >= 2 && clockwise(p[stack[stack.size() - 2]], p[stack.back()], p[i]))
            stack.pop_back();
        stack.push_back(i);
    }
    // Index 0 is left unmarked on purpose. The falling walk then ends on the start point, which
    // closes the ring and pops any last points that turn clockwise towards it.
    std::vector<char> used(p.size(), 0);
    for (size_t k = 1; k < stack.size(); ++k)
        used[stack[k]] = 1;
    int pushes = 0;
    for (size_t i = p.size(); i-- > 0;) {
        if (used[i])
            continue;
        while (stack.size() >= 2 && clockwise(p[stack[stack.size() - 2]], p[stack.back()], p[i]))
            stack.pop_back();
        stack.push_back(i);
        ++pushes;
    }
    // The start point is on the stack twice, at the bottom and again on top, so the copy leaves
    // out the last entry.
    hull.clear();
    for (size_t k = 0; k + 1 < stack.size(); ++k)
        hull.push_back(p[stack[k]]);
    // The closing push of index 0 always counts as one. More than one means that some other point
    // was pushed on the way down, even if it was popped again later.
    return pushes > 1 ? 1 : 0;
}

struct LargeHullCase {
    const char* name;
    std::vector<CRkPoint3d> points;
};

std::vector<LargeHullCase> largeHullCases() {
    std::vector<LargeHullCase> cases;
    // One state feeds all the cases, so adding, removing or moving a case changes the points of
    // those after it. The seed must not be zero, because xorshift would then yield only zeros.
    uint64_t state = 88172645463325252ull;
    auto uniform = [&state]() {  // xorshift: the same numbers on every platform
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1, without
        // rounding.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    auto add = [](std::vector<CRkPoint3d>& pts, double x, double y) {
        pts.emplace_back(x, y, static_cast<double>(pts.size()));  // z tells which duplicate was kept
    };
    {
        LargeHullCase c{"disc", {}};
        while (c.points.size() < 20000) {
            const double x = uniform() * 2 - 1, y = uniform() * 2 - 1;
            if (x * x + y * y <= 1)
                add(c.points, 1000 * x, 1000 * y);
        }
        cases.push_back(std::move(c));
    }
    {
        // A survey grid: whole rows share one y, edge points lie on hull edges.
        LargeHullCase c{"grid rows", {}};
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j)
                add(c.points, j * 2.5, i * 2.5);
        cases.push_back(std::move(c));
    }
    {
        // Millimetre detail at 10^6 with every point given twice, once 4e-7 off.
        LargeHullCase c{"far out with near-duplicates", {}};
        for (int i = 0; i < 5000; ++i) {
            const double x = 1e6 + std::floor(uniform() * 100000) / 1000, y = 2e6 + std::floor(uniform() * 100000) / 1000;
            add(c.points, x, y);
            add(c.points, x + 4e-7, y);
        }
        cases.push_back(std::move(c));
    }
    {
        // A hull whose left side is one edge: the result code is 0 from the hull alone.
        LargeHullCase c{"right triangle", {}};
        // The inner points are not on the rising chain, so the falling walk pushes them all before
        // dropping them, and the whole set gives code 1. The three corners alone would give 0, so
        // the code cannot be read off the finished hull.
        add(c.points, 0, 0);
        add(c.points, 0, 1000);
        add(c.points, 1000, 0);
        while (c.points.size() < 5000) {
            const double x = uniform() * 1000, y = uniform() * 1000;
            if (x + y < 1000 && x > 1)
                add(c.points, x, y);
        }
        cases.push_back(std::move(c));
    }
    {
        // Two near-duplicate hull points held apart in (y, x) order by an inner point whose y lies
        // between theirs: dropping the inner point first would join them.
        LargeHullCase c{"inner point between near-duplicates", {}};
        while (c.points.size() < 5000) {
            const double x = uniform() * 2 - 1, y = uniform() * 2 - 1;
            if (x * x + y * y <= 1 && std::fabs(y) > 1e-3)
                add(c.points, 100 * x, 100 * y);
        }
        // The filter above keeps random points at least 0.1 away from y = 0, so three of these are
        // neighbours in the order: y = 0, 4e-7 and 9e-7. The first and third differ by 1e-7 in x
        // and 9e-7 in y and would merge if the middle one, at x = 0, were gone.
        for (auto [x, y] : {std::pair{0.0, -300.0}, {300.0, 0.5}, {0.0, 300.0}, {-300.0, 0.0}, {0.0, 4e-7},
                            {-300.0 + 1e-7, 9e-7}})
            add(c.points, x, y);
        cases.push_back(std::move(c));
    }
    {
        // Every point on the hull or within rounding of it, some given twice or sharing a y.
        LargeHullCase c{"on a circle", {}};
        while (c.points.size() < 20000) {
            const double a = uniform() * 6.283185307179586;
            add(c.points, 1000 * std::cos(a), 1000 * std::sin(a));
            // A repeat has the same x and y but a new z, so the result shows which copy was kept.
            // The mirrored point below shares its y with the point before it, which makes the
            // order depend on x.
            if (c.points.size() % 7 == 0)
                add(c.points, c.points.back().x, c.points.back().y);
            if (c.points.size() % 11 == 0)
                add(c.points, -c.points.back().x, c.points.back().y);
        }
        cases.push_back(std::move(c));
    }
    {
        LargeHullCase c{"square", {}};
        while (c.points.size() < 20000)
            add(c.points, uniform() * 2000 - 1000, uniform() * 2000 - 1000);
        cases.push_back(std::move(c));
    }
    {
        // Zeros of both signs compare equal: the input order decides among them.
        LargeHullCase c{"signed zeros", {}};
        for (int i = 0; i < 3000; ++i) {
            const double a = uniform() * 6.283185307179586;
            add(c.points, std::cos(a), std::sin(a));
            // Over six rounds the signs of the two zeros take all four combinations. The points at
            // x = -1 and 1 do the same kind of thing on the hull itself, where the choice among
            // equals shows up in z.
            add(c.points, i % 2 ? -0.0 : 0.0, i % 3 ? -0.0 : 0.0);
            add(c.points, i % 5 ? -1.0 : 1.0, i % 2 ? -0.0 : 0.0);
        }
        cases.push_back(std::move(c));
    }
    {
        // Coordinates that are not numbers or not finite among many points.
        LargeHullCase c{"not finite", {}};
        while (c.points.size() < 5000)
            add(c.points, uniform() * 100, uniform() * 100);
        // Only x is NaN; y is 50, so sorting by y first still places the point. A NaN in y would
        // compare false with everything and leave the sort without a valid order.
        add(c.points, std::numeric_limits<double>::quiet_NaN(), 50.0);
        add(c.points, 50.0, std::numeric_limits<double>::infinity());
        cases.push_back(std::move(c));
    }
    {
        // A sliver far out, turned off the axes: the extremes' polygon is so thin that its centre may
        // not be certainly inside it.
        LargeHullCase c{"thin band far out", {}};
        while (c.points.size() < 5000) {
            // The band runs along (0.8, 0.6) for 1000 each way, while s moves a point at most 1000
            // * 1e-9 = 1e-6 to either side.
            const double t = uniform() * 2 - 1, s = (uniform() * 2 - 1) * 1e-9;
            add(c.points, 1e6 + 800 * t - 600 * s, 1e6 + 600 * t + 800 * s);
        }
        cases.push_back(std::move(c));
    }
    {
        // Halves and quarters are exact in a double, so the turns are exactly zero and all 4000
        // points belong to the hull: nothing may be discarded as inner.
        LargeHullCase c{"collinear", {}};
        for (int i = 0; i < 4000; ++i)
            add(c.points, i * 0.5, i * 0.25);
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST(ConvexHullTest, LargeInputsGiveWhatTheWholeSetGives) {
    for (LargeHullCase const& c : largeHullCases()) {
        // Reversing the input swaps which of two equal points comes first, so the kept z must
        // follow the input order both ways.
        for (bool reversed : {false, true}) {
            std::vector<CRkPoint3d> pts = c.points;
            if (reversed)
                std::reverse(pts.begin(), pts.end());
            std::vector<CRkPoint3d> expected, actual;
            const int expectedCode = referenceHull(pts, expected);
            EXPECT_EQ(CRkGeoConvex::Convex(pts, actual), expectedCode) << c.name;
            // A wrong size ends the whole test, later cases included, because the loop below
            // indexes both vectors.
            ASSERT_EQ(actual.size(), expected.size()) << c.name;
            // The same numbers (NaN as NaN); z tells which of the points given it is.
            auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
            for (size_t i = 0; i < actual.size(); ++i) {
                EXPECT_TRUE(same(actual[i].x, expected[i].x)) << c.name << " at " << i;
                EXPECT_TRUE(same(actual[i].y, expected[i].y)) << c.name << " at " << i;
                EXPECT_EQ(actual[i].z, expected[i].z) << c.name << " at " << i;
            }
        }
    }
}

TEST(GeoPolygonTest, OwnershipAndCopies) {
    CGeoPolygon a = polygon(points({{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(a.AddVertex(CRkPoint3d(0.0, 1.0, 0.0)), 4);
    // Triangulated before copying, so that the copies have triangles to take over.
    ASSERT_EQ(a.Triangulate_CutEar(), 1);
    CGeoPolygon b(a);
    CGeoPolygon c;
    c = a;
    // Self-assignment must leave c whole; the check of its third vertex at the end, after a is
    // cleared, covers this too.
    c = c;
    ASSERT_EQ(b.vecVertex.size(), 4u);
    // These are pointers: the copy must hold vertices at other addresses, or clearing a would pull
    // them away from b.
    EXPECT_NE(b.vecVertex[0], a.vecVertex[0]);
    EXPECT_EQ(b.vecTri[0], a.vecTri[0]);
    a.Clear();
    EXPECT_TRUE(a.vecVertex.empty());
    EXPECT_TRUE(a.vecTri[0].empty());
    EXPECT_PT(*c.vecVertex[2], CRkPoint3d(1.0, 1.0, 0.0));

    double x[] = {0, 1, 2}, y[] = {0, 1, 0}, z[] = {5, 5, 5};
    EXPECT_EQ(CGeoPolygon(3, x, y, z).vecVertex.size(), 3u);
    EXPECT_TRUE(CGeoPolygon(0, x, y, z).vecVertex.empty());
}

TEST(GeoPolygonTest, AreaDirectionAndType) {
    CGeoPolygon square = polygon(points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // The area is signed, positive for counter-clockwise order, and turns to -1 when the order is
    // reversed below.
    EXPECT_DOUBLE_EQ(square.Area(), 1.0);
    EXPECT_EQ(square.PolygonDirection(), CGeoPolygon::GEO_DIRECTION_CCW);
    EXPECT_EQ(square.PolygonType(), CGeoPolygon::GEO_POLYGON_CONVEX);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(square.PolygonVertexType(i), CGeoPolygon::GEO_VERTEX_CONVEX);
    EXPECT_EQ(square.PolygonVertexType(-1), CGeoPolygon::GEO_VERTEX_INVALID);
    EXPECT_EQ(square.PolygonVertexType(4), CGeoPolygon::GEO_VERTEX_INVALID);
    EXPECT_EQ(square.NextVertex(3), 0);
    EXPECT_EQ(square.PreviousVertex(0), 3);

    square.ReversePolygonDirection();
    EXPECT_EQ(square.PolygonDirection(), CGeoPolygon::GEO_DIRECTION_CW);
    EXPECT_DOUBLE_EQ(square.Area(), -1.0);
    EXPECT_EQ(CGeoPolygon().PolygonDirection(), CGeoPolygon::GEO_DIRECTION_UNKNOWN);

    // An L of area 3 whose only inward corner is vertex 3 at (1, 1). That one corner makes the
    // whole polygon concave.
    CGeoPolygon ell = polygon(points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    EXPECT_EQ(ell.PolygonType(), CGeoPolygon::GEO_POLYGON_CONCAVE);
    EXPECT_EQ(ell.PolygonVertexType(3), CGeoPolygon::GEO_VERTEX_CONCAVE);
    EXPECT_EQ(ell.PolygonVertexType(2), CGeoPolygon::GEO_VERTEX_CONVEX);
    EXPECT_EQ(CGeoPolygon().PolygonType(), CGeoPolygon::GEO_POLYGON_UNKNOWN);
}

TEST(GeoPolygonTest, PointInAndDiagonals) {
    CGeoPolygon square = polygon(points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // Points on an edge or a corner count as inside.
    struct Case {
        double x, y;
        int in;
    } cases[] = {{0.5, 0.5, 1}, {1.0, 0.5, 1}, {0.0, 0.0, 1}, {1.0, 1.0, 1}, {2.0, 0.5, 0}, {-0.5, 0.5, 0},
                 {0.5, 1.5, 0}};
    for (const Case& c : cases) {
        CRkPoint3d p(c.x, c.y, 0.0);
        EXPECT_EQ(square.IsPointIn(p), c.in) << c.x << "," << c.y;
    }
    // Heights play no part: a point above an edge is on the boundary.
    CRkPoint3d above(1.0, 0.5, 5.0);
    EXPECT_EQ(square.IsPointIn(above), 1);
    CRkPoint3d aboveOutside(1.5, 0.5, 5.0);
    EXPECT_EQ(square.IsPointIn(aboveOutside), 0);
    // A ray through the vertex (0, 1) of the diamond counts once.
    CGeoPolygon diamond = polygon(points({{0, 0}, {1, 1}, {0, 2}, {-1, 1}}));
    // Both probes are level with the corners (1, 1) and (-1, 1), where two edges meet at the
    // height of the ray.
    CRkPoint3d inside(0.5, 1.0, 0.0), outside(1.5, 1.0, 0.0);
    EXPECT_EQ(diamond.IsPointIn(inside), 1);
    EXPECT_EQ(diamond.IsPointIn(outside), 0);
    CRkPoint3d any(0.0, 0.0, 0.0);
    EXPECT_EQ(CGeoPolygon().IsPointIn(any), 0);

    CGeoPolygon ell = polygon(points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    EXPECT_EQ(ell.Diagonal(0, 3), 1);
    EXPECT_EQ(ell.Diagonal(1, 5), 0);  // passes through the notch corner (1, 1)
    EXPECT_EQ(ell.Diagonal(2, 4), 1);  // outside, but there is no in-cone test
    EXPECT_EQ(CGeoPolygon().Diagonal(0, 1), 0);
}

TEST(GeoPolygonTest, CircleTests) {
    CGeoPolygon p;
    // The circle through these three has its centre at (1, 1) and radius sqrt(2), so (2, 2) lies
    // exactly on it and counts as in. Three points on one line have no circle, and the answer is
    // then 0.
    const CRkPoint3d a(0.0, 0.0, 0.0), b(2.0, 0.0, 0.0), c(0.0, 2.0, 0.0);
    EXPECT_EQ(p.IsInCircle(CRkPoint3d(1.0, 1.0, 0.0), a, b, c), 1);
    EXPECT_EQ(p.IsInCircle(CRkPoint3d(2.0, 2.0, 0.0), a, b, c), 1);  // on the circle
    EXPECT_EQ(p.IsInCircle(CRkPoint3d(3.0, 3.0, 0.0), a, b, c), 0);
    EXPECT_EQ(p.IsInCircle(CRkPoint3d(1.0, 1.0, 0.0), a, b, CRkPoint3d(5.0, 0.0, 0.0)), 0);  // flat
    EXPECT_EQ(p.IsInCircle(CRkPoint3d(1.0, 1.0, 0.0), a, CRkPoint3d(1.0, 1.0, 0.0), CRkPoint3d(2.0, 2.0, 0.0)), 0);
    EXPECT_EQ(p.IsInCircle_New(CRkPoint3d(1.0, 1.0, 0.0), a, b, c), 1);
    EXPECT_EQ(p.IsInCircle_New(CRkPoint3d(2.0, 2.0, 0.0), a, b, c), 1);
    EXPECT_EQ(p.IsInCircle_New(CRkPoint3d(3.0, 3.0, 0.0), a, b, c), 0);
    EXPECT_EQ(p.IsInCircle_New(CRkPoint3d(1.0, 0.0, 0.0), a, b, CRkPoint3d(5.0, 0.0, 0.0)), 0);
}

// Sum of the triangles' absolute areas.
double triangleArea(CGeoPolygon const& poly) {
    // Absolute values make the sum independent of orientation, but an overlap can hide a gap of
    // the same size. The Delaunay test therefore checks the centroids as well.
    double sum = 0.0;
    for (size_t t = 0; t < poly.vecTri[0].size(); ++t) {
        const CRkPoint3d& a = *poly.vecVertex[poly.vecTri[0][t]];
        const CRkPoint3d& b = *poly.vecVertex[poly.vecTri[1][t]];
        const CRkPoint3d& c = *poly.vecVertex[poly.vecTri[2][t]];
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    return sum;
}

// Positive for counter-clockwise corners. Ear cutting is expected to give positive triangles and
// the Delaunay method negative ones, so callers cannot swap the two freely.
double signedArea(CGeoPolygon const& poly, size_t t) {
    const CRkPoint3d& a = *poly.vecVertex[poly.vecTri[0][t]];
    const CRkPoint3d& b = *poly.vecVertex[poly.vecTri[1][t]];
    const CRkPoint3d& c = *poly.vecVertex[poly.vecTri[2][t]];
    return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
}

TEST(GeoPolygonTest, EarCutting) {
    CGeoPolygon square = polygon(points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_EQ(square.Triangulate_CutEar(), 1);
    ASSERT_EQ(square.vecTri[0].size(), 2u);
    // The first ear is vertex 0, listed between its neighbours 3 and 1. This fixes the order of
    // cutting, not just the shape.
    EXPECT_EQ(square.vecTri[0][0], 3);
    EXPECT_EQ(square.vecTri[1][0], 0);
    EXPECT_EQ(square.vecTri[2][0], 1);

    CGeoPolygon clockwise = polygon(points({{0, 0}, {0, 1}, {1, 0}}));
    ASSERT_EQ(clockwise.Triangulate_CutEar(), 1);
    ASSERT_EQ(clockwise.vecTri[0].size(), 1u);
    EXPECT_GT(signedArea(clockwise, 0), 0.0);  // counter-clockwise in position

    // No area, no direction: nothing to cut is a failure, not an empty success.
    CGeoPolygon collinear = polygon(points({{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(collinear.PolygonDirection(), CGeoPolygon::GEO_DIRECTION_UNKNOWN);
    EXPECT_EQ(collinear.Triangulate_CutEar(), 0);
    EXPECT_TRUE(collinear.vecTri[0].empty());

    CGeoPolygon ell = polygon(points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    ASSERT_EQ(ell.Triangulate_CutEar(), 1);
    EXPECT_EQ(ell.vecTri[0].size(), 4u);
    EXPECT_DOUBLE_EQ(triangleArea(ell), 3.0);

    CGeoPolygon two = polygon(points({{0, 0}, {1, 0}}));
    // A leftover index put in by hand: the failing call must also empty the old triangles.
    two.vecTri[0].push_back(0);
    EXPECT_EQ(two.Triangulate_CutEar(), 0);
    EXPECT_TRUE(two.vecTri[0].empty());
}

TEST(GeoPolygonTest, DelaunayTriangulation) {
    CGeoPolygon square = polygon(points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    ASSERT_EQ(square.Triangulate_Delauney(), 1);
    ASSERT_EQ(square.vecTri[0].size(), 2u);
    for (size_t t = 0; t < 2; ++t)
        EXPECT_LT(signedArea(square, t), 0.0);
    EXPECT_DOUBLE_EQ(triangleArea(square), 1.0);

    CGeoPolygon ell = polygon(points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
    ASSERT_EQ(ell.Triangulate_Delauney(), 1);
    ASSERT_EQ(ell.vecTri[0].size(), 4u);
    EXPECT_DOUBLE_EQ(triangleArea(ell), 3.0);
    for (size_t t = 0; t < 4; ++t) {
        EXPECT_LT(signedArea(ell, t), 0.0);
        const CRkPoint3d& a = *ell.vecVertex[ell.vecTri[0][t]];
        const CRkPoint3d& b = *ell.vecVertex[ell.vecTri[1][t]];
        const CRkPoint3d& c = *ell.vecVertex[ell.vecTri[2][t]];
        // The centroid of a triangle spanning the notch, such as (2, 1), (1, 1), (1, 2), falls
        // outside the L at (4/3, 4/3).
        CRkPoint3d centre((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, 0.0);
        EXPECT_EQ(ell.IsPointIn(centre), 1) << "triangle " << t << " lies over the notch";
    }
    EXPECT_EQ(polygon(points({{0, 0}, {1, 0}})).Triangulate_Delauney(), 0);
}

TEST(GeoPolygonTest, SmallestAngleEarCutting) {
    // Starts with two entries and must end with one, so the call may not simply append.
    std::vector<RkWqdGeo::_sTri_ID> tris(2);
    ASSERT_TRUE(RkWqdGeo::CutEarByMinAngle(points({{0, 0}, {1, 0}, {0, 1}}), tris));
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].nV1, 0);
    EXPECT_EQ(tris[0].nV2, 1);
    EXPECT_EQ(tris[0].nV3, 2);

    tris.clear();
    ASSERT_TRUE(RkWqdGeo::CutEarByMinAngle(points({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), tris));
    EXPECT_EQ(tris.size(), 2u);

    // A concave loop: every triangle lies inside, the areas add up.
    const auto ell = points({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    tris.clear();
    ASSERT_TRUE(RkWqdGeo::CutEarByMinAngle(ell, tris));
    ASSERT_EQ(tris.size(), 4u);
    double area = 0.0;
    for (auto const& t : tris) {
        const CRkPoint3d &a = ell[t.nV1], &b = ell[t.nV2], &c = ell[t.nV3];
        // With corners in loop order, the notch triangle 2, 3, 4 would come out as -0.5, so
        // requiring a positive area rejects it.
        const double s = ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
        EXPECT_GT(s, 0.0);
        area += s;
    }
    EXPECT_DOUBLE_EQ(area, 3.0);

    EXPECT_FALSE(RkWqdGeo::CutEarByMinAngle(points({{0, 0}, {1, 0}}), tris));
}

}  // namespace
