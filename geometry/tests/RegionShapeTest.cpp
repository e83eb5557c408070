/*
 * Checks flat geometry built from lines, arcs and points, and the closed regions made of such
 * edges. A shape is stored as a position, a signed radius, a raw angle and a sweep, and a region
 * as a ring of vertices, each with a curvature for the edge that leaves it. Most results are
 * integers used as flags or counts, so the exact value matters: an intersection count of −1 means
 * that the shapes coincide. Selection depends on the order in which the two corners are given, and
 * a region without vertices makes many operations throw.
 */
#include "GeometryTestSupport.h"

#include "geometry/RkGeRect.h"
#include "geometry/RkGeRegion.h"
#include "geometry/RkGeShape.h"
#include "geometry/RkGeShoot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// The vertices run counter-clockwise from the lower left corner, so element 0 is the bottom edge
// and element 1 starts at the lower right. Later tests rely on this order.
RkGeRegion square(double x0, double y0, double x1, double y1) { return RkGeRegion(RkGeRect(x0, y0, x1, y1)); }

TEST(RkGeShapeTest, KindsAndSignedRadius) {
    const RkGeShape arc(RkGePoint(0, 0, 0), 10, 0, kPi);
    EXPECT_EQ(arc.IsArc(), 1);
    EXPECT_EQ(arc.IsLine(), 0);
    const RkGeShape flipped(RkGePoint(0, 0, 0), -10, 0, kPi);
    // A negative radius turns the arc by half a circle: the raw angle 0 acts as π, and the start
    // point moves to (−10,0).
    EXPECT_DOUBLE_EQ(flipped.GetStartAngle(), kPi);
    EXPECT_POINT_NEAR(flipped.GetStartPoint(), -10, 0, 0, 1e-12);
    EXPECT_EQ(flipped.GetR(), 10);
    EXPECT_EQ(RkGeShape(RkGePoint(0, 0, 0), 1, 0, 2 * kPi).IsCircle(), 1);
    EXPECT_EQ(RkGeShape(3, 4).IsPoint(), 1);
    EXPECT_EQ(RkGeShape(RkGePoint(1, 1, 0), 0.5).IsLine(), 1);
    // Length is the absolute radius times the sweep, 2·1.5 = 3.
    EXPECT_DOUBLE_EQ(RkGeShape(RkGePoint(0, 0, 0), -2, 0, 1.5).GetLength(), 3);

    RkGeShape s(RkGePoint(0, 0, 0), -2, 0, 0);
    // SetR replaces the magnitude and keeps the sign. SetA takes the effective start angle, so
    // with a negative radius the raw value is stored π further on.
    s.SetR(5);
    EXPECT_EQ(s.GetSignedR(), -5);
    s.SetA(1);
    EXPECT_DOUBLE_EQ(s.GetRawA(), 1 + kPi);
}

TEST(RkGeShapeTest, EdgeFromChordAndCurvature) {
    // The curvature is half the sweep with its sign reversed, so −π/4 gives a quarter circle. The
    // radius is 5 / sin(π/4) = 10/√2, about 7.07, and is stored as negative. The raw angle π/4
    // then acts as 5π/4, which leads from the centre (5,5) back to (0,0). A negative curvature
    // bulges to the right of the chord, here down to y = −2.07.
    const RkGeShape edge(RkGePoint(0, 0, 0), RkGePoint(10, 0, 0), -kPi / 4);
    EXPECT_NEAR(edge.GetSignedR(), -10 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(edge.GetRawA(), kPi / 4, 1e-12);
    EXPECT_NEAR(edge.GetB(), kPi / 2, 1e-12);
    EXPECT_POINT_NEAR(edge.GetP(), 5, 5, 0, 1e-12);
    EXPECT_POINT_NEAR(edge.GetStartPoint(), 0, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(edge.GetEndPoint(), 10, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(edge.GetMiddlePoint(), 5, 5 - 10 / std::sqrt(2.0), 0, 1e-12);

    const RkGeShape straight(RkGePoint(0, 0, 0), RkGePoint(3, 4, 0), 0.0);
    EXPECT_EQ(straight.IsLine(), 1);
    EXPECT_DOUBLE_EQ(straight.GetLength(), 5);
}

TEST(RkGeShapeTest, ArcThroughThreePoints) {
    // The arc starts at the second argument, ends at the first and passes through the third. From
    // (−1,0) over (0,1) it turns clockwise, hence the sweep of −π; a third point below the chord
    // reverses the sign.
    const RkGeShape arc(RkGePoint(1, 0, 0), RkGePoint(-1, 0, 0), RkGePoint(0, 1, 0));
    EXPECT_POINT_NEAR(arc.GetP(), 0, 0, 0, 1e-12);
    EXPECT_NEAR(arc.GetRawA(), kPi, 1e-12);
    EXPECT_NEAR(arc.GetB(), -kPi, 1e-12);
    EXPECT_POINT_NEAR(arc.GetStartPoint(), -1, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(arc.GetMiddlePoint(), 0, 1, 0, 1e-12);
    EXPECT_POINT_NEAR(arc.GetEndPoint(), 1, 0, 0, 1e-12);

    const RkGeShape below(RkGePoint(1, 0, 0), RkGePoint(-1, 0, 0), RkGePoint(0, -1, 0));
    EXPECT_NEAR(below.GetB(), kPi, 1e-12);
    EXPECT_POINT_NEAR(below.GetMiddlePoint(), 0, -1, 0, 1e-12);

    // Collinear points define no circle, so a straight line results. It ends at the second
    // argument and not at the farthest point.
    const RkGeShape line(RkGePoint(0, 0, 0), RkGePoint(1, 1, 0), RkGePoint(2, 2, 0));
    EXPECT_EQ(line.IsLine(), 1);
    EXPECT_POINT_NEAR(line.GetEndPoint(), 1, 1, 0, 1e-12);
}

TEST(RkGeShapeTest, DistancesAndPointTests) {
    const RkGeShape circle(RkGePoint(0, 0, 0), -10, 0, 2 * kPi);
    EXPECT_DOUBLE_EQ(circle.Distance(RkGePoint(0, 20, 0)), 10);
    const RkGeShape line(RkGePoint(0, 0, 0), RkGePoint(10, 0, 0));
    // Distance treats the line as unbounded: x = 50 lies far past the end at 10, yet only the
    // height of 3 counts. OnShape does respect the ends and extends them by the tolerance, so
    // 10.005 is on the line and 10.02 is not.
    EXPECT_DOUBLE_EQ(line.Distance(RkGePoint(50, 3, 0)), 3);
    const double tol = 0.01;
    EXPECT_EQ(line.OnShape(RkGePoint(5, 0, 0), tol), 1);
    EXPECT_EQ(line.OnShape(RkGePoint(10 + 2 * tol, 0, 0), tol), 0);
    EXPECT_EQ(line.OnShape(RkGePoint(10 + tol / 2, 0, 0), tol), 1);
    EXPECT_EQ(line.AtLeft(RkGePoint(5, 1, 0)), 1);
    EXPECT_EQ(line.AtLeft(RkGePoint(5, -1, 0)), 0);

    const RkGeShape upper(RkGePoint(0, 0, 0), 1, 0, kPi);
    EXPECT_EQ(upper.OnShape(RkGePoint(0, 1, 0), tol), 1);
    // The radius is right but the angle is outside the sweep; the next point has the right angle
    // and the wrong radius.
    EXPECT_EQ(upper.OnShape(RkGePoint(0, -1, 0), tol), 0);
    EXPECT_EQ(upper.OnShape(RkGePoint(0, 1.5, 0), tol), 0);
    const RkGeShape clockwise(RkGePoint(0, 0, 0), 1, kPi, -kPi / 2);  // from π back to π/2
    // An angle of 3 radians lies between π/2 and π, so a clockwise sweep has to be tested
    // downwards from its start.
    EXPECT_EQ(clockwise.OnShape(RkGePoint(std::cos(3), std::sin(3), 0), tol), 1);
    EXPECT_EQ(clockwise.OnShape(RkGePoint(1, 0, 0), tol), 0);
}

TEST(RkGeShapeTest, IntersectionsOfShapes) {
    const RkGeShape diagonal(RkGePoint(0, 0, 0), kPi / 4);  // unit length only
    const RkGeShape longDiagonal(RkGePoint(0, 0, 0), 20, kPi / 4, 0);
    // The same quarter circle written three ways: clockwise, counter-clockwise and starting a full
    // turn earlier. All must find the one crossing at 45 degrees, 10/√2 on each axis.
    const RkGeShape arcs[] = {
        RkGeShape(RkGePoint(0, 0, 0), 10, kPi / 2, -kPi / 2),
        RkGeShape(RkGePoint(0, 0, 0), 10, 0, kPi / 2),
        RkGeShape(RkGePoint(0, 0, 0), 10, -2 * kPi, kPi / 2),
    };
    for (const auto& arc : arcs) {
        RkGePoint out[2];
        ASSERT_EQ(arc.Intersect(longDiagonal, out, 0, 0), 1);
        EXPECT_POINT_NEAR(out[0], 7.0710678118654755, 7.0710678118654755, 0, 1e-9);
        ASSERT_EQ(longDiagonal.Intersect(arc, out, 0, 0), 1);
        EXPECT_TRUE(arc.Intersect(longDiagonal, 1e-6));
        // The unit-length line ends at distance 1 from the centre and cannot reach the radius of
        // 10.
        EXPECT_FALSE(arc.Intersect(diagonal, 1e-6));
    }

    RkGePoint out[2];
    const RkGeShape a(RkGePoint(0, 0, 0), RkGePoint(2, 0, 0));
    const RkGeShape b(RkGePoint(1, -1, 0), RkGePoint(1, 1, 0));
    const RkGeShape c(RkGePoint(1, 0, 0), RkGePoint(3, 0, 0));
    const RkGeShape far(RkGePoint(5, -1, 0), RkGePoint(5, 1, 0));
    EXPECT_EQ(a.Intersect(b, out, 0, 0), 1);
    EXPECT_POINT_NEAR(out[0], 1, 0, 0, 1e-12);
    // Segments on one line that overlap share endlessly many points, which is reported as −1 and
    // not as a count.
    EXPECT_EQ(a.Intersect(c, out, 0, 0), -1);
    EXPECT_EQ(a.Intersect(far, out, 0, 0), 0);
    // With both flags set the segments are extended to full lines, so x = 5 is reached although
    // the first one ends at 2.
    EXPECT_EQ(a.Intersect(far, out, 1, 1), 1);
    EXPECT_POINT_NEAR(out[0], 5, 0, 0, 1e-12);
    EXPECT_EQ(a.Intersect(far, out, 1, 0), 0);  // mixed flags: both taken as segments
    // A point shape has no intersections, even when it lies on the segment and a tolerance is
    // given.
    EXPECT_EQ(a.Intersect(RkGeShape(1, 0), out, 0, 0), 0);
    EXPECT_FALSE(a.Intersect(RkGeShape(1, 0), 1.0));

    const RkGeShape unit(RkGePoint(0, 0, 0), 1, 0, 2 * kPi);
    // Opposite radius signs and a shorter sweep still describe the same circle, so this pair
    // counts as coinciding.
    const RkGeShape same(RkGePoint(0, 0, 0), -1, 0, kPi);
    EXPECT_EQ(unit.Intersect(same, out, 0, 0), -1);
    EXPECT_EQ(unit.Intersect(RkGeShape(RkGePoint(1, 0, 0), 1, 0, 2 * kPi), out, 0, 0), 2);
}

TEST(RkGeShapeTest, TransformsAndSimilarity) {
    RkGeShape line(RkGePoint(1, 0, 0), RkGePoint(2, 0, 0));
    line.Rotate(RkGePoint(0, 0, 0), kPi / 2);
    EXPECT_POINT_NEAR(line.GetP(), 0, 1, 0, 1e-12);
    EXPECT_NEAR(line.GetRawA(), kPi / 2, 1e-12);
    // Mirroring at the diagonal swaps x and y, which takes the line back to where it was before
    // the rotation.
    line.Mirror(RkGePoint(0, 0, 0), RkGePoint(1, 1, 0));
    EXPECT_POINT_NEAR(line.GetP(), 1, 0, 0, 1e-12);
    EXPECT_NEAR(line.GetRawA(), 0, 1e-12);
    line.Stretch(RkGePoint(0, 0, 0), 2).Offset(RkGePoint(0, 1, 0));
    EXPECT_POINT_NEAR(line.GetP(), 2, 1, 0, 1e-12);
    EXPECT_EQ(line.GetSignedR(), 2);

    const RkGeShape right = RkGeShape(RkGePoint(0, 0, 0), 0.0).VertMove(2);
    // The angle lies about 4.4e-8 beyond −π/2, so the expected x is about −8.7e-8 and not 0. The
    // tolerance of 1e-20 makes any other quarter turn fail here.
    EXPECT_NEAR(right.GetP().x, 2 * std::cos(-1.5707963705062866), 1e-20);
    EXPECT_NEAR(right.GetP().y, -2, 1e-12);
    EXPECT_NEAR(RkGeShape(RkGePoint(0, 0, 0), 0.0).VertMove(-2).GetP().y, 2, 1e-12);
    // For an arc the move changes the radius, 10 + 2, where a line is shifted sideways.
    EXPECT_EQ(RkGeShape(RkGePoint(0, 0, 0), 10, 0, 1).VertMove(2).GetSignedR(), 12);

    const RkGeShape arc(RkGePoint(1, 2, 0), 3, 0.5, 1);
    EXPECT_EQ(arc.Similar(arc, 0), 1);
    EXPECT_EQ(arc.Similar(arc, 0.5), 1);
    EXPECT_EQ(arc.Similar(RkGeShape(RkGePoint(1, 2, 0), 3.1, 0.5, 1), 0.05), 0);
    EXPECT_EQ(arc.Similar(RkGeShape(RkGePoint(1, 2, 0), 3, 0.6, 1), 0.03), 0);
    EXPECT_EQ(arc.Similar(RkGeShape(RkGePoint(1, 2, 0), 3, 0.6, 1), 0.3), 1);
    // The tolerance does not cover the position: centres 0.001 apart differ even with a tolerance
    // of 1.
    EXPECT_EQ(arc.Similar(RkGeShape(RkGePoint(1, 2.001, 0), 3, 0.5, 1), 1), 0);
}

TEST(RkGeShapeTest, BoundingRectanglesAndSelection) {
    RkGePoint lo, hi;
    RkGeShape(RkGePoint(0, 0, 0), 10, kPi / 2, -kPi / 2).GetRect(lo, hi);
    EXPECT_POINT_NEAR(lo, 0, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(hi, 10, 10, 0, 1e-12);
    // The arc runs from 45 to 225 degrees, so its top and left limits lie at 90 and 180 degrees,
    // inside the sweep. Taking the end points alone would miss them; only the lowest value, −√0.5,
    // comes from an end.
    RkGeShape(RkGePoint(0, 0, 0), 1, kPi / 4, kPi).GetRect(lo, hi);
    EXPECT_NEAR(lo.x, -1, 1e-12);
    EXPECT_NEAR(hi.y, 1, 1e-12);
    EXPECT_NEAR(lo.y, -std::sqrt(0.5), 1e-12);

    const RkGeShape line(RkGePoint(0, 0, 0), RkGePoint(4, 4, 0));
    EXPECT_EQ(line.Contain(RkGePoint(-1, -1, 0), RkGePoint(5, 5, 0)), 1);
    EXPECT_EQ(line.Contain(RkGePoint(1, 0, 0), RkGePoint(3, 2, 0)), 0);  // window: must hold the whole shape
    EXPECT_EQ(line.Contain(RkGePoint(3, 0, 0), RkGePoint(1, 2, 0)), 1);  // crossing: cutting suffices
    // Drawn right to left, but for x from 2 to 3 the line is at y = 2 or higher while the box
    // stops at 1, so nothing is cut.
    EXPECT_EQ(line.Contain(RkGePoint(3, 0, 0), RkGePoint(2, 1, 0)), 0);

    // The probe starts at a point and runs at an angle for a given length, meeting the line at
    // (2,2). Length 5 reaches x = 2 and length 1 does not. Length 0 means no limit, and a negative
    // length runs backwards.
    EXPECT_EQ(line.OverLine(RkGePoint(0, 2, 0), 0, 5), 1);
    EXPECT_EQ(line.OverLine(RkGePoint(0, 2, 0), 0, 1), 0);
    EXPECT_EQ(line.OverLine(RkGePoint(0, 2, 0), 0, 0), 1);
    EXPECT_EQ(line.OverLine(RkGePoint(5, 2, 0), 0, -5), 1);
    EXPECT_EQ(line.OverLine(RkGePoint(2, 0, 0), kPi / 2, 3), 1);
    const RkGeShape circle(RkGePoint(0, 0, 0), 1, 0, 2 * kPi);
    EXPECT_EQ(circle.OverLine(RkGePoint(-3, 0.5, 0), 0, 0), 1);
    EXPECT_EQ(circle.OverLine(RkGePoint(-3, 1.5, 0), 0, 0), 0);
    // The probe stops at x = −2, while the circle at this height begins near −0.87.
    EXPECT_EQ(circle.OverLine(RkGePoint(-3, 0.5, 0), 0, 1), 0);
}

TEST(RkGeShootTest, KindsByCurvature) {
    RkGeShoot shoot(RkGePoint(1, 2, 3), 0.0);
    // The position is reduced to the plane: the z of 3 is dropped on construction.
    EXPECT_EQ(shoot.GetPoint().z, 0);
    EXPECT_EQ(shoot.IsLine(), 1);
    shoot.SetC(7);
    EXPECT_EQ(shoot.IsArc(), 1);
    EXPECT_EQ(shoot.IsCircle(), 1);
    const RkGeShoot copy = shoot;
    EXPECT_EQ(copy.GetC(), 7);
}

TEST(RkGeRegionTest, PointInRegionByTheEvenOddRule) {
    const RkGeRegion unit = square(0, 0, 1, 1);
    ASSERT_EQ(unit.GetSize(), 4);
    struct Case {
        double x, y;
        int inside;
    };
    // Points on the left and bottom edges count as outside, those on the right and top edges as
    // inside. Thus two squares sharing an edge do not both claim a point in the middle of it.
    const Case cases[] = {{0.5, 0.5, 1}, {0, 0.5, 0}, {0.5, 0, 0}, {1, 0.5, 1}, {0.5, 1, 1}, {2, 0.5, 0}};
    for (const auto& c : cases) EXPECT_EQ(unit.InRegion(RkGePoint(c.x, c.y, 0)), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(unit.HitTest(RkGePoint(0.5, 0.5, 0), 0), 1);

    // A region with a bulging edge: the bottom edge is a half circle down to y = −0.5.
    RkGeRegion bulge = square(0, 0, 1, 1);
    // Half the sweep is π/2, so the edge is a half circle of radius 0.5 about (0.5,0). The
    // negative sign bends it to the right of its direction, out of the square.
    bulge.ElementAt(0).SetC(-kPi / 2);
    EXPECT_EQ(bulge.InRegion(RkGePoint(0.5, -0.3, 0)), 1);
    EXPECT_EQ(bulge.InRegion(RkGePoint(0.5, -0.7, 0)), 0);
    EXPECT_EQ(unit.InRegion(RkGePoint(0.5, -0.3, 0)), 0);
}

TEST(RkGeRegionTest, OperationsOnEmptyRegionsThrow) {
    const RkGeRegion empty;
    RkGePoint lo, hi;
    RkGePoint out[4];
    EXPECT_THROW(empty.InRegion(RkGePoint()), std::invalid_argument);
    EXPECT_THROW(empty.GetRect(lo, hi), std::invalid_argument);
    EXPECT_THROW(empty.Contain(RkGePoint(0, 0, 0), RkGePoint(1, 1, 0)), std::invalid_argument);
    EXPECT_THROW(empty.Intersect(RkGeShape(RkGePoint(), RkGePoint(1, 1, 0)), out), std::invalid_argument);
    EXPECT_THROW(empty.GetAt(0), std::invalid_argument);
    // IsOrder does not throw for an empty region; it answers 0.
    EXPECT_EQ(empty.IsOrder(), 0);
    // An empty region as the argument is accepted and counts as contained, since it has no vertex
    // that could lie outside.
    EXPECT_TRUE(square(0, 0, 1, 1).Intersect(empty, 1));
}

TEST(RkGeRegionTest, RegionsMeetAndContain) {
    const RkGeRegion outer = square(0, 0, 10, 10);
    const RkGeRegion inner = square(2, 2, 4, 4);
    const RkGeRegion crossing = square(8, 4, 12, 6);
    const RkGeRegion apart = square(20, 20, 30, 30);
    // The last argument selects the question: 1 asks whether the other region lies wholly inside,
    // 0 whether the two meet at all. The crossing square reaches x = 12, so it fails the first and
    // passes the second.
    EXPECT_TRUE(outer.Intersect(inner, 1));
    EXPECT_TRUE(outer.Intersect(inner, 0));
    EXPECT_FALSE(outer.Intersect(crossing, 1));
    EXPECT_TRUE(outer.Intersect(crossing, 0));
    EXPECT_FALSE(outer.Intersect(apart, 0));
    EXPECT_FALSE(outer.Intersect(apart, 1));
    EXPECT_TRUE(inner.Intersect(outer, 0));  // this region's vertex inside the other

    // Two bars crossing like a plus sign: no vertex inside the other.
    const RkGeRegion horizontal = square(0, 4, 10, 6);
    const RkGeRegion vertical = square(4, 0, 6, 10);
    EXPECT_TRUE(horizontal.Intersect(vertical, 0));
    RkGePoint points[8];
    // The bars' edges cross at the four corners of the middle square, x and y being 4 or 6.
    EXPECT_EQ(horizontal.Intersect(vertical, points, 0), 4);
    EXPECT_EQ(horizontal.Intersect(vertical, points, 1), 2);
}

TEST(RkGeRegionTest, ManyEdgeRegionsDoNotOverflow) {
    // A zigzag of 120 vertices crossing a bar: far more than 100 points meet.
    std::vector<RkGePoint> zigzag;
    // Consecutive vertices lie on opposite sides of the bar. That makes 59 crossing edges on the
    // way out and 59 on the way back, each cutting both long sides of the bar: 236 points, within
    // the 240 places provided below.
    for (int i = 0; i < 60; ++i) zigzag.emplace_back(i, (i % 2) ? 10 : -10, 0);
    for (int i = 59; i >= 0; --i) zigzag.emplace_back(i + 0.5, (i % 2) ? 11 : -9, 0);
    const RkGeRegion many(zigzag.data(), static_cast<int>(zigzag.size()));
    const RkGeRegion bar = square(-5, -1, 70, 1);
    EXPECT_TRUE(bar.Intersect(many, 0));
    std::vector<RkGePoint> out(2 * zigzag.size());
    EXPECT_GT(bar.Intersect(many, out.data(), 0), 100);
}

TEST(RkGeRegionTest, SelectionByWindowAndCrossing) {
    const RkGeRegion unit = square(0, 0, 1, 1);
    EXPECT_EQ(unit.Contain(RkGePoint(-1, -1, 0), RkGePoint(2, 2, 0)), 1);
    // A window that cuts the right edge selects only when drawn right to left.
    EXPECT_EQ(unit.Contain(RkGePoint(2, 0.4, 0), RkGePoint(0.5, 0.6, 0)), 1);
    EXPECT_EQ(unit.Contain(RkGePoint(0.5, 0.4, 0), RkGePoint(2, 0.6, 0)), 0);
    // Right-to-left selection still needs contact: the box from 3 to 5 lies clear of the square.
    EXPECT_EQ(unit.Contain(RkGePoint(5, 0.4, 0), RkGePoint(3, 0.6, 0)), 0);
    RkGePoint lo, hi;
    unit.GetRect(lo, hi);
    EXPECT_POINT_NEAR(lo, 0, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(hi, 1, 1, 0, 1e-12);
}

TEST(RkGeRegionTest, OrderAndTransforms) {
    EXPECT_EQ(square(0, 0, 1, 1).IsOrder(), 1);
    RkGePoint clockwise[] = {RkGePoint(0, 0, 0), RkGePoint(0, 1, 0), RkGePoint(1, 1, 0), RkGePoint(1, 0, 0)};
    EXPECT_EQ(RkGeRegion(clockwise, 4).IsOrder(), 0);

    RkGeRegion r = square(0, 0, 1, 1);
    r.ElementAt(1).SetC(0.3);
    // The calls modify the region in turn and can be chained. Vertex 1 goes from (1,0) to (2,1)
    // and then, a quarter turn about (1,1), to (1,2).
    r.Offset(RkGePoint(1, 1, 0)).Rotate(RkGePoint(1, 1, 0), kPi / 2);
    EXPECT_POINT_NEAR(r.GetAt(1).GetPoint(), 1, 2, 0, 1e-12);
    r.Mirror(RkGePoint(0, 0, 0), RkGePoint(0, 1, 0));
    EXPECT_POINT_NEAR(r.GetAt(1).GetPoint(), -1, 2, 0, 1e-12);
    // Mirroring reverses the sense of turning, so the curvature changes its sign; otherwise the
    // edge would bulge to the wrong side.
    EXPECT_EQ(r.GetAt(1).GetC(), -0.3);
    r.Stretch(RkGePoint(0, 0, 0), 2);
    EXPECT_POINT_NEAR(r.GetAt(1).GetPoint(), -2, 4, 0, 1e-12);
    EXPECT_EQ(r.Similar(r, 1), 0);

    double xs[] = {0, 1, 1};
    double ys[] = {0, 0, 1};
    RkGeRegion t;
    // The coordinates come as two parallel arrays, and the count must match both. A negative count
    // is rejected with an exception.
    t.Init(xs, ys, 3);
    EXPECT_EQ(t.GetSize(), 3);
    EXPECT_THROW(t.Init(xs, ys, -1), std::invalid_argument);
}

}  // namespace
