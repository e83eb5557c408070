/*
 * Checks plane geometry on floats: distances, projections, intersections and yes/no hit tests for
 * segments, rays, circles, arcs, polygons and wide arcs. The functions answer with an int, either
 * a yes/no or a count of crossings, and many also write the points through output arguments, which
 * several tests preset to -9 to see whether they were touched. Arcs are given by radian angles and
 * run counterclockwise from start to end, through 0 when start is the larger. The first tests work
 * near the origin. The SurveyCoordinates tests then place figures at offsets up to 4e6 and demand
 * one answer at every offset and tolerance. The tests share only constants, so their order does
 * not matter.
 */
#include "drawing/CircleIntersections.h"
#include "drawing/LineIntersections.h"
#include "drawing/ShapeHitTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace drawing;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(LineIntersections, AnglesAndArcRanges) {
    // Two equal points have no direction; the agreed answer is a quarter turn, the same as for a
    // point straight above.
    EXPECT_FLOAT_EQ(DirectionAngle2f(0, 0, 0, 0), kPi / 2);
    EXPECT_FLOAT_EQ(DirectionAngle2f(0, 0, 0, -1), 3 * kPi / 2);
    EXPECT_NEAR(DirectionAngle2f(0, 0, 1, -1), 7 * kPi / 4, 1e-6);
    EXPECT_NEAR(DirectionAngle2f(0, 0, -1, -1), 5 * kPi / 4, 1e-6);
    // Angles are brought into the range from 0 up to but not including 2π: -0.1 gains one turn, 7π
    // loses three and becomes π, and infinity becomes 0.
    EXPECT_NEAR(NormalizeAngle2Pi(-0.1f), 2 * kPi - 0.1f, 1e-5);
    EXPECT_NEAR(NormalizeAngle2Pi(7 * kPi), kPi, 1e-5);
    EXPECT_EQ(NormalizeAngle2Pi(INFINITY), 0);
    // Near 1e20 neighbouring floats lie about 8.8e12 apart, far more than a turn, so no particular
    // angle can be expected. Only the range is checked.
    float huge = NormalizeAngle2Pi(1e20f);
    EXPECT_TRUE(huge >= 0 && huge < 2 * kPi);

    // The arc from 6.0 to 0.2 passes through 0, so it holds 0.05 but not 3.0. Equal start and end
    // mean a single angle rather than a full turn: with tolerance 0.01, 1.0 is on it and 1.05 is
    // not. The last row lies 0.01 past the end, within its tolerance of 0.02.
    struct Case {
        float a, start, end, tol;
        int result;
    } cases[] = {
        {0.05f, 6.0f, 0.2f, 0, 1}, {3.0f, 6.0f, 0.2f, 0, 0},   {1.0f, 0.5f, 2.0f, 0, 1},
        {2.5f, 0.5f, 2.0f, 0, 0},  {1.0f, 1.0f, 1.0f, 0.01f, 1}, {1.05f, 1.0f, 1.0f, 0.01f, 0},
        {2.01f, 0.5f, 2.0f, 0.02f, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(AngleInArcRange(c.a, c.start, c.end, c.tol), c.result) << c.a;
    // The centre comes first, then the start and end points. The radius is taken from the start
    // point, and the end gives only a direction: (0, 5) lies 5 away, yet the length is a quarter
    // turn at radius 2, which is π.
    EXPECT_NEAR(ArcLength2f(0, 0, 2, 0, 0, 5), kPi, 1e-5);
    // Swapping the directions does not give the short way back. Counterclockwise from 90 degrees
    // to 360 is three quarters of a turn, so 2 · 3π/2 = 3π.
    EXPECT_NEAR(ArcLength2f(0, 0, 0, 2, 2, 0), 3 * kPi, 1e-5);
}

TEST(LineIntersections, DistancesBoxesAndIntervals) {
    EXPECT_NEAR(LineDistance2f(5, 3, 0, 0, 1, 0), 3, 1e-5);
    // Unlike the line above, the segment stops at (1, 0), so the nearest point is that end: 4
    // across and 3 up gives 5.
    EXPECT_NEAR(SegmentDistance2f(5, 3, 0, 0, 1, 0), 5, 1e-5);
    EXPECT_NEAR(SegmentDistance2f(-3, 4, 0, 0, 1, 0), 5, 1e-5);
    EXPECT_EQ(PointOnSegmentTol2f(0.5f, 0.0001f, 0, 0, 1, 0, 0.001f), 1);
    EXPECT_EQ(PointOnSegmentTol2f(0.5f, 0.1f, 0, 0, 1, 0, 0.001f), 0);
    float minx = 1, miny = 1, maxx = 1, maxy = 1;
    ExtendBox2f(&minx, &miny, &maxx, &maxy, -2, 5);
    EXPECT_EQ(minx, -2);
    EXPECT_EQ(maxy, 5);
    EXPECT_EQ(PointInBox2f(0, 0, 1, 1, 1.05f, 0.5f, 0.1f), 1);
    EXPECT_EQ(PointInBox2f(0, 0, 1, 1, 1.2f, 0.5f, 0.1f), 0);
    EXPECT_EQ(IntervalsOverlap2f(0, 1, 0, 1, 0), 0);  // strict comparisons
    // Any positive tolerance lets equal intervals overlap. At zero they fail because neither has
    // an end strictly inside the other, while 2..3 within 0..10 passes even at zero.
    EXPECT_EQ(IntervalsOverlap2f(0, 1, 0, 1, 0.001f), 1);
    EXPECT_EQ(IntervalsOverlap2f(0, 1, 1.5f, 2, 0.1f), 0);
    EXPECT_EQ(IntervalsOverlap2f(0, 10, 2, 3, 0), 1);
    EXPECT_EQ(RectsOverlap2f(0, 0, 1, 1, 0.5f, 0.5f, 2, 2, 0), 1);
    // The x ranges share 0.5..1, but y 0..1 and 1.5..2 are apart. Boxes overlap only when both
    // axes do.
    EXPECT_EQ(RectsOverlap2f(0, 0, 1, 1, 0.5f, 1.5f, 2, 2, 0), 0);
}

TEST(LineIntersections, SegmentIntersectionsTable) {
    // s holds the two ends of the first segment, then those of the second. full is the answer of
    // IntersectSegments2f: 0 for no meeting, 1 for a single point, 2 for a collinear overlap.
    // point is the answer of IntersectSegmentsPoint2f, which gives 0 for an overlap because there
    // is no single point to report. x and y count only where full is 1.
    struct Case {
        float s[8];
        float tol;
        int full, point;
        float x, y;
    } cases[] = {
        {{0, 0, 2, 2, 0, 2, 2, 0}, 0.001f, 1, 1, 1, 1},
        {{0, 0, 2, 0, 1, 0, 3, 0}, 0.001f, 2, 0, 0, 0},  // collinear overlap
        {{0, 0, 2, 0, 1, 0, 3, 0}, 0, 0, 0, 0, 0},       // zero tolerance: the boxes' strict test
        {{0, 0, 1, 0, 2, 0, 3, 1}, 0.001f, 0, 0, 0, 0},
        {{0, 0, 2, 0, 1, 0, 1, 0}, 0.001f, 1, 1, 1, 0},  // a degenerate second segment is a point
        {{1, 0, 1, 0, 0, 0, 2, 0}, 0.001f, 1, 1, 1, 0},  // and so is a degenerate first one
        {{0, 0, 4, 0, 2, -1, 2, 3}, 0.001f, 1, 1, 2, 0},
        {{0, 0, 4, 0, 2, 0.5f, 2, 3}, 0.001f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const float* s = c.s;
        // No row expects -9, so a coordinate still at -9 after the call was not written.
        float x = -9, y = -9;
        int full = IntersectSegments2f(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &x, &y, c.tol);
        EXPECT_EQ(full, c.full) << s[0] << "," << s[1] << " " << s[4] << "," << s[5];
        if (c.full == 1) {
            EXPECT_NEAR(x, c.x, 1e-5);
            EXPECT_NEAR(y, c.y, 1e-5);
        }
        if (c.full == 2) {
            EXPECT_EQ(x, -9);  // nothing written
        }
        // Without this reset the second function could pass on the point left behind by the first.
        x = y = -9;
        EXPECT_EQ(IntersectSegmentsPoint2f(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &x, &y, c.tol), c.point);
        if (c.point == 1) {
            EXPECT_NEAR(x, c.x, 1e-5);
            EXPECT_NEAR(y, c.y, 1e-5);
        }
    }
    float x, y;
    EXPECT_EQ(IntersectSegmentsByLines2f(0, 0, 2, 2, 0, 2, 2, 0, &x, &y, 1e-5f), 1);
    EXPECT_NEAR(x, 1, 1e-5);
    // The lines through these segments cross at (3, 3), which is on the second segment but beyond
    // the end of the first at (1, 1), so the answer is 0.
    EXPECT_EQ(IntersectSegmentsByLines2f(0, 0, 1, 1, 3, 0, 3, 5, &x, &y, 1e-5f), 0);
    EXPECT_EQ(IntersectLinesTol2f(0, 0, 1, 0, 0, 1, 1, 1, &x, &y, 1e-5f), 0);
}

TEST(LineIntersections, ProjectionsAndRays) {
    float x = -9, y = -9;
    // The foot of the perpendicular, (5, 0), is past the end at (2, 0), so the answer is 0, yet
    // the foot is still written. A caller must go by the return value, not by whether x and y
    // changed.
    EXPECT_EQ(ProjectPointOnSegment2f(5, 3, 0, 0, 2, 0, &x, &y, 0.001f), 0);
    EXPECT_NEAR(x, 5, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    EXPECT_EQ(ProjectPointOnSegment2f(1, 3, 0, 0, 2, 0, &x, &y, 0.001f), 1);
    ProjectPointOnLine2f(0, 2, 0, 0, 2, 2, &x, &y);
    EXPECT_NEAR(x, 1, 1e-5);
    EXPECT_NEAR(y, 1, 1e-5);
    EXPECT_EQ(ProjectPointOnArc2f(3, 3, 0, 0, 2, 0, kPi / 2, &x, &y, 0.001f), 1);
    // The foot lies on the circle of radius 2 in the direction of the point, 45 degrees, so x is 2
    // · cos 45° = √2.
    EXPECT_NEAR(x, std::sqrt(2.0f), 1e-5);
    // A point at 225 degrees misses the quarter arc, and here nothing is written, in contrast to
    // the projection onto a segment.
    x = -9;
    EXPECT_EQ(ProjectPointOnArc2f(-3, -3, 0, 0, 2, 0, kPi / 2, &x, &y, 0.001f), 0);
    EXPECT_EQ(x, -9);

    // A ray is given by its start and a second point that sets its direction. The line x = -1 lies
    // behind the start, so it is not hit.
    EXPECT_EQ(RayLineIntersect2f(0, 0, 1, 0, -1, 0, -1, 1, &x, &y, 1e-5f), 0);
    EXPECT_EQ(RayLineIntersect2f(0, 0, 1, 0, 3, 0, 3, 1, &x, &y, 1e-5f), 1);
    EXPECT_NEAR(x, 3, 1e-5);
    EXPECT_NEAR(y, 0, 1e-5);
    EXPECT_EQ(RayLineIntersect2f(0, 0, 1, 0, 0, -1, 0, 1, &x, &y, 1e-5f), 0);  // at the start: not ahead
    // The ray runs along y = 0 and would meet the segment's line at (3, 0), but the segment covers
    // only y from 1 to 2. The next case stretches it down to -1 and is hit.
    EXPECT_EQ(RaySegmentIntersect2f(0, 0, 1, 0, 3, 1, 3, 2, &x, &y, 1e-3f), 0);
    EXPECT_EQ(RaySegmentIntersect2f(0, 0, 1, 0, 3, -1, 3, 2, &x, &y, 1e-3f), 1);
    // The second ray starts at (3, 1) and climbs away from the first. Turned to point down it
    // reaches (3, 0), so both rays need the crossing ahead of them.
    EXPECT_EQ(RaysIntersect2f(0, 0, 1, 0, 3, 1, 3, 2, &x, &y, 1e-5f), 0);
    EXPECT_EQ(RaysIntersect2f(0, 0, 1, 0, 3, 1, 3, 0, &x, &y, 1e-5f), 1);
}

TEST(CircleIntersections, SegmentsAndCircles) {
    // Each segment is tried against the unit circle about the origin. With two crossings, slot A
    // takes the one further along from p1 to p2: (1, 0) for the segment from -2 to 2. A lone
    // crossing goes to slot A whichever it is, as (-1, 0) does in the third row. A tangent counts
    // once, and a segment wholly inside meets nothing.
    struct Case {
        float x1, y1, x2, y2;
        int count;
        float ax, ay, bx, by;
    } cases[] = {
        {-2, 0, 2, 0, 2, 1, 0, -1, 0}, {0, 1, 1, 1, 1, 0, 1, 0, 0},  {-2, 0, 0, 0, 1, -1, 0, 0, 0},
        {-2, 3, 2, 3, 0, 0, 0, 0, 0},  {-0.5f, 0, 0.5f, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float ax = -9, ay = -9, bx = -9, by = -9;
        EXPECT_EQ(SegmentCircleIntersect2f(0, 0, 1, c.x1, c.y1, c.x2, c.y2, &ax, &ay, &bx, &by, 0.001f), c.count);
        if (c.count >= 1) {
            EXPECT_NEAR(ax, c.ax, 1e-5);
            EXPECT_NEAR(ay, c.ay, 1e-5);
        } else {
            EXPECT_EQ(ax, -9);
        }
        if (c.count == 2) {
            EXPECT_NEAR(bx, c.bx, 1e-5);
            EXPECT_NEAR(by, c.by, 1e-5);
        } else {
            EXPECT_EQ(bx, -9);
        }
    }
    // Only the crossing nearer p1 lies on the arc (the left half): it goes to slot A.
    float ax, ay, bx = -9, by = -9;
    EXPECT_EQ(SegmentArcIntersect2f(-2, 0, 2, 0, 0, 0, 1, kPi / 2, 3 * kPi / 2, &ax, &ay, &bx, &by, 0.001f), 1);
    EXPECT_NEAR(ax, -1, 1e-5);
    EXPECT_EQ(bx, -9);
}

TEST(CircleIntersections, CirclesAndArcs) {
    float ax, ay, bx, by;
    // Coinciding circles have no countable crossings and answer -1, so a caller must not use the
    // result as a count before ruling that out.
    EXPECT_EQ(CircleCircleIntersect2f(0, 0, 1, 0, 0, 1, &ax, &ay, &bx, &by, 0.001f), -1);
    EXPECT_EQ(CircleCircleIntersect2f(0, 0, 1, 2, 0, 1, &ax, &ay, &bx, &by, 0.001f), 1);
    EXPECT_NEAR(ax, 1, 1e-5);
    EXPECT_NEAR(ay, 0, 1e-5);
    // Centres 1 apart put the crossings midway at x = 0.5, with y = ±√(1 - 0.25). Slot A takes the
    // upper one, on the left when looking from the first centre to the second.
    EXPECT_EQ(CircleCircleIntersect2f(0, 0, 1, 1, 0, 1, &ax, &ay, &bx, &by, 0.001f), 2);
    EXPECT_NEAR(ax, 0.5, 1e-5);
    EXPECT_NEAR(ay, std::sqrt(0.75f), 1e-5);
    EXPECT_NEAR(by, -std::sqrt(0.75f), 1e-5);
    EXPECT_EQ(CircleCircleIntersect2f(0, 0, 1, 5, 0, 1, &ax, &ay, &bx, &by, 0.001f), 0);
    // The centres are 0.5 apart, less than the difference of the radii, 3 - 1 = 2, so the rims
    // never meet. At a distance of exactly 2 they touch once, at (3, 0).
    EXPECT_EQ(CircleCircleIntersect2f(0, 0, 3, 0.5f, 0, 1, &ax, &ay, &bx, &by, 0.001f), 0);  // one inside
    EXPECT_EQ(CircleCircleIntersect2f(0, 0, 3, 2, 0, 1, &ax, &ay, &bx, &by, 0.001f), 1);     // touching inside
    EXPECT_NEAR(ax, 3, 1e-5);

    // The circles cross at (0.5, ±0.866), but the arc is the upper half, so only the upper
    // crossing is counted and written.
    EXPECT_EQ(CircleArcIntersect2f(1, 0, 1, 0, 0, 1, 0, kPi, &ax, &ay, &bx, &by, 0.001f), 1);
    EXPECT_NEAR(ay, std::sqrt(0.75f), 1e-5);
    EXPECT_EQ(ArcArcIntersect2f(0, 0, 1, 0, 1, 0, 0, 1, 2, 3, &ax, &ay, &bx, &by, 0.001f), 0);
    // Both arcs lie on the same circle and share just the angle 1. That still answers -1, whereas
    // the ranges 0..1 and 2..3 above share nothing and answer 0.
    EXPECT_EQ(ArcArcIntersect2f(0, 0, 1, 0, 1, 0, 0, 1, 1, 3, &ax, &ay, &bx, &by, 0.001f), -1);
    // The upper crossing is at 60 degrees on the first arc and at 120 degrees on the second, so
    // both hold it. The lower one is at 300 degrees on the first, outside its upper half.
    EXPECT_EQ(ArcArcIntersect2f(0, 0, 1, 0, kPi, 1, 0, 1, kPi / 2, 3 * kPi / 2, &ax, &ay, &bx, &by, 0.001f), 1);
}

TEST(CircleIntersections, LinesAndRays) {
    float xs[2], ys[2];
    // Both given points are outside the circle, on its left. The line goes on past them, so it
    // still crosses twice.
    EXPECT_EQ(LineCircleIntersect2f(0, 0, 1, -5, 0, -4, 0, xs, ys, 1e-5f), 2);
    EXPECT_NEAR(xs[0], 1, 1e-5);  // first on the side p1→p2 points to
    EXPECT_NEAR(xs[1], -1, 1e-5);
    EXPECT_EQ(LineCircleIntersect2f(0, 0, 1, -5, 1, -4, 1, xs, ys, 1e-5f), 1);
    EXPECT_NEAR(xs[0], 0, 1e-5);
    EXPECT_NEAR(ys[0], 1, 1e-5);
    EXPECT_EQ(LineCircleIntersect2f(0, 0, 1, -5, 2, -4, 2, xs, ys, 1e-5f), 0);

    // The same circle gives 2, 0 or 1 crossings as the ray starts outside heading in, outside
    // heading away, or at the centre.
    EXPECT_EQ(RayCircleIntersect2f(0, 0, 1, -2, 0, -1, 0, xs, ys), 2);
    EXPECT_EQ(RayCircleIntersect2f(0, 0, 1, 2, 0, 3, 0, xs, ys), 0);
    EXPECT_EQ(RayCircleIntersect2f(0, 0, 1, 0, 0, 1, 0, xs, ys), 1);
    EXPECT_NEAR(xs[0], 1, 1e-5);

    // An arc from 5.5 to 7.0 (through 0): angle 0.3 is on it, 1.0 is not.
    float c03 = std::cos(0.3f), s03 = std::sin(0.3f), c1 = std::cos(1.0f), s1 = std::sin(1.0f);
    // The end angle may exceed 2π: 7.0 is the same direction as about 0.717. The ray starts at the
    // centre, so it crosses the circle once, at the angle it points to.
    EXPECT_EQ(RayArcIntersect2f(0, 0, 1, 5.5f, 7.0f, 0, 0, c03, s03, xs, ys, 0.001f), 1);
    EXPECT_EQ(RayArcIntersect2f(0, 0, 1, 5.5f, 7.0f, 0, 0, c1, s1, xs, ys, 0.001f), 0);
    EXPECT_EQ(RayArcIntersect2f(0, 0, 1, 0.5f, 2.0f, 0, 0, c1, s1, xs, ys, 0.001f), 1);
}

TEST(ShapeHitTests, PointTests) {
    const float ccwX[] = {0, 1, 1, 0}, ccwY[] = {0, 0, 1, 1};
    const float cwX[] = {0, 0, 1, 1}, cwY[] = {0, 1, 1, 0};
    EXPECT_EQ(PointInConvexPolygon2f(0.5f, 0.5f, 4, ccwX, ccwY, 0), 1);
    // The same square listed clockwise rejects even its own middle, so callers must pass vertices
    // counterclockwise.
    EXPECT_EQ(PointInConvexPolygon2f(0.5f, 0.5f, 4, cwX, cwY, 0), 0);  // orientation is part of the contract
    EXPECT_EQ(PointInConvexPolygon2f(0.5f, 0, 4, ccwX, ccwY, 0), 1);
    EXPECT_EQ(PointInConvexPolygon2f(1.05f, 0.5f, 4, ccwX, ccwY, 0.1f), 1);
    EXPECT_EQ(PointInConvexPolygon2f(1.2f, 0.5f, 4, ccwX, ccwY, 0.1f), 0);
    // With no vertices there is no edge to reject the point, so the answer is 1 for any point.
    // PolygonsMeet2f treats an empty polygon the other way and answers 0.
    EXPECT_EQ(PointInConvexPolygon2f(9, 9, 0, ccwX, ccwY, 0), 1);

    EXPECT_EQ(PointInDisc2f(1.05f, 0, 0, 0, 1, 0.1f), 1);
    EXPECT_EQ(PointInDisc2f(1.2f, 0, 0, 0, 1, 0.1f), 0);
    EXPECT_EQ(PointNearSegment2f(5, 0.05f, 0, 0, 10, 0, 0.1f), 1);
    EXPECT_EQ(PointNearSegment2f(10.2f, 0, 0, 0, 10, 0, 0.1f), 0);
    EXPECT_EQ(PointOnArcTol2f(0, 1.05f, 0, 0, 1, 0, kPi, 0.1f), 1);
    EXPECT_EQ(PointOnArcTol2f(0, -1, 0, 0, 1, 0, kPi, 0.1f), 0);
    // Wide arc of radius 2, width 1, over the upper half.
    EXPECT_EQ(PointInWideArc2f(0, 2, 0, 0, 2, 1, 0, kPi, 0.01f), 1);
    EXPECT_EQ(PointInWideArc2f(0, 2.51f, 0, 0, 2, 1, 0, kPi, 0.01f), 0);  // exactly Ro + tol: strict
    // The band covers radii 1.5 to 2.5. This point has the right radius but sits at 270 degrees,
    // off the upper half.
    EXPECT_EQ(PointInWideArc2f(0, -2, 0, 0, 2, 1, 0, kPi, 0.01f), 0);
    EXPECT_EQ(CollinearTol2f(0, 0, 1, 1, 2, 2.0001f, 0.001f), 1);
    EXPECT_EQ(CollinearTol2f(0, 0, 1, 1, 2, 3, 0.001f), 0);
}

TEST(ShapeHitTests, SegmentsCirclesAndArcs) {
    // A collinear overlap counts as meeting here, though IntersectSegmentsPoint2f answers 0 for
    // the same segments.
    EXPECT_EQ(SegmentsMeet2f(0, 0, 2, 0, 1, 0, 3, 0, 0.001f), 1);
    EXPECT_EQ(SegmentsMeet2f(0, 0, 1, 0, 2, 0, 3, 1, 0.001f), 0);
    // Crossing the unit circle twice; only one crossing on the arc, either one.
    EXPECT_EQ(SegmentHitsArc2f(-2, 0, 2, 0, 0, 0, 1, kPi / 2, 3 * kPi / 2, 0.001f), 1);
    // From 270 degrees to 90 the arc is the right half and holds (1, 0); the case above uses the
    // left half, which holds (-1, 0).
    EXPECT_EQ(SegmentHitsArc2f(-2, 0, 2, 0, 0, 0, 1, 3 * kPi / 2, kPi / 2, 0.001f), 1);
    EXPECT_EQ(SegmentHitsArc2f(-2, 0.5f, 2, 0.5f, 0, 0, 1, 4, 5, 0.001f), 0);
    EXPECT_EQ(SegmentHitsArc2f(-0.3f, 0, 0.3f, 0, 0, 0, 1, 0, 6, 0.001f), 0);  // wholly inside
    // The segment crosses the circle at angles 0 and π, and the arc from 0.1 to 3 just misses
    // both. The next arc, 3 to 3.3, holds π.
    EXPECT_EQ(SegmentMeetsArc2f(-2, 0, 2, 0, 0, 0, 1, 0.1f, 3, 0.001f), 0);
    EXPECT_EQ(SegmentMeetsArc2f(-2, 0, 2, 0, 0, 0, 1, 3, 3.3f, 0.001f), 1);
    EXPECT_EQ(ArcsMeet2f(0, 0, 1, 0, kPi, 1, 0, 1, kPi / 2, 3 * kPi / 2, 0.001f), 1);
    EXPECT_EQ(ArcsMeet2f(0, 0, 1, 0, 1, 0, 0, 1, 1, 3, 0.001f), 1);
    EXPECT_EQ(ArcsMeet2f(0, 0, 1, 0, 1, 0, 0, 1, 2, 3, 0.001f), 0);
    // A short segment around the centre never reaches the rim, so the rim test answers 0, while
    // the disc test below answers 1 for it because the inside counts.
    EXPECT_EQ(CircleRimMeetsSegment2f(0, 0, 1, -0.3f, 0, 0.3f, 0, 0.001f), 0);
    EXPECT_EQ(CircleRimMeetsSegment2f(0, 0, 1, 0, 0, 2, 0, 0.001f), 1);
    EXPECT_EQ(DiscMeetsSegment2f(0, 0, 1, -0.3f, 0, 0.3f, 0, 0.001f), 1);
    EXPECT_EQ(DiscMeetsSegment2f(0, 0, 1, 0, 2, 5, 2, 0.001f), 0);
    EXPECT_EQ(DiscsMeet2f(0, 0, 1, 2.05f, 0, 1, 0.1f), 1);
    EXPECT_EQ(DiscsMeet2f(0, 0, 1, 2.2f, 0, 1, 0.1f), 0);

    // Disc of radius 1 about the origin, arcs of radius 1 about (2, 0): touching rims.
    EXPECT_EQ(DiscMeetsArc2f(0, 0, 1, 2, 0, 1, kPi / 2, 3 * kPi / 2, 0.001f), 1);
    // The rims touch at (1, 0), which is at 180 degrees seen from (2, 0). This arc runs from about
    // 4.91 through 0 to 1.37, on the far side, and so misses it.
    EXPECT_EQ(DiscMeetsArc2f(0, 0, 1, 2, 0, 1, 3 * kPi / 2 + 0.2f, kPi / 2 - 0.2f, 0.001f), 0);
    // Crossing rims: the crossing at (0.75, ±0.66) lies towards the arc's 150-degree side.
    EXPECT_EQ(DiscMeetsArc2f(0, 0, 1, 1.5f, 0, 1, 2, 2.5f, 0.001f), 1);
    EXPECT_EQ(DiscMeetsArc2f(0, 0, 1, 1.5f, 0, 1, 5.8f, 0.3f, 0.001f), 0);
    // Concentric circles: the same rim only.
    EXPECT_EQ(DiscMeetsArc2f(0, 0, 1, 0.0001f, 0, 1.0f, 1, 2, 0.001f), 1);
}

TEST(ShapeHitTests, PolygonsAndWideArcs) {
    const float ax[] = {0, 1, 1, 0}, ay[] = {0, 0, 1, 1};
    const float bx[] = {1, 2, 2, 1}, by[] = {0, 0, 1, 1};
    const float fx[] = {1.5f, 2.5f, 2.5f, 1.5f}, fy[] = {0, 0, 1, 1};
    EXPECT_EQ(PolygonsMeet2f(4, ax, ay, 4, bx, by, 0.001f), 1);
    EXPECT_EQ(PolygonsMeet2f(4, ax, ay, 4, bx, by, 0), 0);  // the box test is strict
    // The gap between x = 1 and x = 1.5 is wider than the tolerance of 0.1.
    EXPECT_EQ(PolygonsMeet2f(4, ax, ay, 4, fx, fy, 0.1f), 0);
    EXPECT_EQ(PolygonsMeet2f(0, ax, ay, 4, fx, fy, 0.1f), 0);
    EXPECT_EQ(SegmentMeetsPolygon2f(4, ax, ay, -1, 0.5f, 2, 0.5f, 0.001f), 1);
    EXPECT_EQ(SegmentMeetsPolygon2f(4, ax, ay, -1, 2, 2, 2, 0.001f), 0);
    EXPECT_EQ(DiscMeetsPolygon2f(1.5f, 0.5f, 0.6f, 4, ax, ay, 0.001f), 1);
    EXPECT_EQ(DiscMeetsPolygon2f(2.5f, 0.5f, 0.6f, 4, ax, ay, 0.001f), 0);
    // The arc lies wholly inside the square and crosses no edge. It still counts, since a polygon
    // is an area here, not an outline.
    EXPECT_EQ(ArcMeetsPolygon2f(4, ax, ay, 0.5f, 0.5f, 0.3f, 0, 1, 0.001f), 1);
    EXPECT_EQ(ArcMeetsPolygon2f(4, ax, ay, 0.5f, -1, 1.2f, 1, 2, 0.001f), 1);  // crosses the bottom edge
    EXPECT_EQ(ArcMeetsPolygon2f(4, ax, ay, 5, 5, 1, 0, 1, 0.001f), 0);

    // Wide arc: radius 2, width 1, upper half.
    EXPECT_EQ(DiscMeetsWideArc2f(0, 2, 0.1f, 0, 0, 2, 1, 0, kPi, 0.001f), 1);
    // The disc reaches radius 1 from the common centre, short of the band's inner rim at 1.5. With
    // radius 1.6 it gets there.
    EXPECT_EQ(DiscMeetsWideArc2f(0, 0, 1, 0, 0, 2, 1, 0, kPi, 0.001f), 0);
    EXPECT_EQ(DiscMeetsWideArc2f(0, 0, 1.6f, 0, 0, 2, 1, 0, kPi, 0.001f), 1);
    EXPECT_EQ(SegmentMeetsWideArc2f(-3, 2, 3, 2, 0, 0, 2, 1, 0, kPi, 0.001f), 1);
    EXPECT_EQ(SegmentMeetsWideArc2f(-3, -2, 3, -2, 0, 0, 2, 1, 0, kPi, 0.001f), 0);
    EXPECT_EQ(SegmentMeetsWideArc2f(1.8f, -1, 1.8f, 1, 0, 0, 2, 1, 0, kPi, 0.001f), 1);  // across the end edge
    EXPECT_EQ(ArcMeetsWideArc2f(0, 0, 2, kPi / 4, kPi / 2, 0, 0, 2, 1, 0, kPi, 0.001f), 1);
    EXPECT_EQ(ArcMeetsWideArc2f(0, 0, 0.5f, 0, kPi, 0, 0, 2, 1, 0, kPi, 0.001f), 0);
    const float px[] = {-0.5f, 0.5f, 0.5f, -0.5f}, py[] = {1.8f, 1.8f, 2.2f, 2.2f};
    const float qx[] = {-0.5f, 0.5f, 0.5f, -0.5f}, qy[] = {-0.5f, -0.5f, 0.5f, 0.5f};
    // The corners lie between about 1.87 and 2.26 from the centre, so this rectangle is entirely
    // within the band and touches none of its borders. The other one surrounds the centre, its
    // corners only 0.71 away.
    EXPECT_EQ(PolygonMeetsWideArc2f(4, px, py, 0, 0, 2, 1, 0, kPi, 0.001f), 1);
    EXPECT_EQ(PolygonMeetsWideArc2f(4, qx, qy, 0, 0, 2, 1, 0, kPi, 0.001f), 0);
    EXPECT_EQ(WideArcsMeet2f(0, 0, 2, 1, 0, kPi, 0, 0, 2, 1, 0, kPi, 0.001f), 1);
    // Both bands have the same radii, but the quarters 0 to 90 and 180 to 270 degrees share no
    // angle.
    EXPECT_EQ(WideArcsMeet2f(0, 0, 2, 1, 0, kPi / 2, 0, 0, 2, 1, kPi, 3 * kPi / 2, 0.001f), 0);
    // At y = 0 the first band covers x from 1.5 to 2.5, and the second, centred at (4, 0), covers
    // the same stretch.
    EXPECT_EQ(WideArcsMeet2f(0, 0, 2, 1, 0, kPi, 4, 0, 2, 1, kPi / 2, kPi, 0.001f), 1);
}

// ---- the same answers at survey coordinates -----------------------------------------
//
// Site plans lie near 10^6 in metres, where one float step is 0.0625 (0.25 to
// 0.5 near 4·10^6). Each figure below is drawn with coordinates that are whole
// multiples of 0.25 about an offset added to x and y, so that it is exactly
// the same figure at every offset; it must get the same answer there as at
// the origin, for each tolerance.

namespace {

constexpr float kSurveyOffsets[] = {0, 1e4f, 1e5f, 1e6f, 4e6f};
// At 1e6 the two smaller tolerances are below one float step, and at 4e6 all three are. All are
// also below 0.25, so a gap of a quarter unit must count as a gap at each of them.
constexpr float kSurveyTolerances[] = {1e-3f, 1e-2f, 0.1f};

struct SegmentPair {
    const char* name;
    float s[8];  // first segment, then second, about the offset
    int full;    // IntersectSegments2f in either argument order; IntersectSegmentsPoint2f gives 1 when it is 1
    float x, y;  // the meeting point when there is one
};

// A new row needs coordinates in multiples of 0.25. At 4e6 the float step is 0.25, so anything
// finer would be rounded when the offset is added and the figure would change.
const SegmentPair kSegmentPairs[] = {
    {"crossing at right angles", {0, 0, 4, 0, 2, -1, 2, 3}, 1, 2, 0},
    {"oblique crossing", {0, 0, 4, 4, 0, 4, 4, 0}, 1, 2, 2},
    {"T-junction", {0, 0, 4, 0, 2, 0, 2, 3}, 1, 2, 0},
    {"T-junction from below", {0, 0, 4, 0, 2.5f, -3, 2.5f, 0}, 1, 2.5f, 0},
    {"shared vertex", {0, 0, 4, 0, 4, 0, 6, 3}, 1, 4, 0},
    {"shared vertex, both reversed", {4, 0, 0, 0, 6, 3, 4, 0}, 1, 4, 0},
    {"oblique end on a vertex", {1, 1, 3, 3, 3, 3, 5, 1}, 1, 3, 3},
    // Collinear segments that meet only at an end meet at that end; a
    // longer overlap has no single point.
    {"collinear, end to end", {0, 0, 4, 0, 4, 0, 7, 0}, 1, 4, 0},
    {"collinear, vertical, end to end", {0, 0, 0, 4, 0, 4, 0, 7}, 1, 0, 4},
    {"collinear overlap", {0, 0, 4, 0, 2, 0, 7, 0}, 2, 0, 0},
    {"collinear, apart", {0, 0, 4, 0, 4.25f, 0, 7, 0}, 0, 0, 0},
    // A segment of no length is a point: it meets the other where it lies
    // on it, whichever argument it is.
    {"zero length on the segment", {0, 0, 4, 0, 1.5f, 0, 1.5f, 0}, 1, 1.5f, 0},
    {"zero length at its end", {0, 0, 4, 0, 4, 0, 4, 0}, 1, 4, 0},
    {"zero length beside it", {0, 0, 4, 0, 1.5f, 0.25f, 1.5f, 0.25f}, 0, 0, 0},
    {"parallel", {0, 0, 4, 0, 0, 0.25f, 4, 0.25f}, 0, 0, 0},
    {"T with a gap", {0, 0, 4, 0, 2, 0.25f, 2, 3}, 0, 0, 0},
};

// The meeting point is the exact one, rounded once to the float grid.
void expectMeetingPoint(float x, float y, const SegmentPair& c, float offset) {
    // Away from the origin the match must be exact. The expected points are multiples of 0.5, so
    // adding the offset loses nothing.
    const double slack = offset == 0 ? 1e-5 : 0;
    EXPECT_NEAR(x, c.x + offset, slack);
    EXPECT_NEAR(y, c.y + offset, slack);
}

}  // namespace

TEST(SurveyCoordinates, SegmentPairsMeetAlikeAtEveryOffset) {
    for (const SegmentPair& c : kSegmentPairs) {
        for (float offset : kSurveyOffsets) {
            for (float tol : kSurveyTolerances) {
                for (bool swapped : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.name << (swapped ? " (swapped)" : "") << " at " << offset
                                                    << ", tol " << tol);
                    float s[8];
                    // When swapped, the index moves by four, so entry 0 reads 4 and entry 4 reads
                    // 0. The two segments trade places while each keeps its own direction.
                    for (int i = 0; i < 8; ++i) s[i] = c.s[swapped ? (i + 4) % 8 : i] + offset;
                    float x = -9, y = -9;
                    EXPECT_EQ(IntersectSegments2f(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &x, &y, tol), c.full);
                    if (c.full == 1)
                        expectMeetingPoint(x, y, c, offset);
                    else
                        EXPECT_EQ(x, -9);  // nothing written
                    x = y = -9;
                    EXPECT_EQ(IntersectSegmentsPoint2f(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], &x, &y, tol),
                              c.full == 1 ? 1 : 0);
                    if (c.full == 1) expectMeetingPoint(x, y, c, offset);
                    // An overlap, where full is 2, also counts as meeting, so every nonzero full
                    // becomes 1.
                    EXPECT_EQ(SegmentsMeet2f(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], tol), c.full != 0 ? 1 : 0);
                }
            }
        }
    }
}

namespace {

// A yes/no or count question about a figure placed at (o, o).
struct OffsetQuestion {
    const char* name;
    int answer;
    // A plain function pointer, so the lambdas in the table cannot capture anything and must build
    // their figures from o and tol alone.
    int (*ask)(float o, float tol);
};

constexpr float kSurveyPi = 3.14159265f;

// The unit circle about the offset and the line y = 0.5 cross at x = ±0.866,
// which no float grid near 4·10^6 holds: exactly at 30 degrees, the end of
// the arc below (its end lies 0.0005 beyond, within every tolerance used).
constexpr float kArcEnd = kSurveyPi / 6 + 0.0005f;

const OffsetQuestion kOffsetQuestions[] = {
    {"touching intervals overlap", 1, [](float o, float t) { return IntervalsOverlap2f(o, o + 1, o + 1, o + 2, t); }},
    {"boxes sharing an edge overlap", 1,
     [](float o, float t) { return RectsOverlap2f(o, o, o + 1, o + 1, o + 1, o, o + 2, o + 1, t); }},
    {"a point on the box's edge is in it", 1,
     [](float o, float t) { return PointInBox2f(o, o, o + 1, o + 1, o + 1, o + 0.5f, t); }},
    {"a point a quarter out is not", 0,
     [](float o, float t) { return PointInBox2f(o, o, o + 1, o + 1, o + 1.25f, o + 0.5f, t); }},
    {"segment ending on a circle", 1,
     [](float o, float t) {
         float ax, ay, bx, by;
         return SegmentCircleIntersect2f(o, o, 1, o - 2, o, o - 1, o, &ax, &ay, &bx, &by, t);
     }},
    {"segment crossing at the arc's end", 1,
     [](float o, float t) {
         float ax, ay, bx, by;
         // The line crosses the circle at 30 and 150 degrees. Only the first is on the arc, so a 0
         // here means the arc's end was lost to rounding.
         return SegmentArcIntersect2f(o - 2, o + 0.5f, o + 2, o + 0.5f, o, o, 1, 0, kArcEnd, &ax, &ay, &bx, &by, t);
     }},
    {"segment hits the arc at its end", 1,
     [](float o, float t) { return SegmentHitsArc2f(o - 2, o + 0.5f, o + 2, o + 0.5f, o, o, 1, 0, kArcEnd, t); }},
    {"circle meeting an arc at its end", 1,
     [](float o, float t) {
         // Circles of radius 1 about (0, 0) and (0, 1) cross at (±0.866, 0.5).
         float ax, ay, bx, by;
         return CircleArcIntersect2f(o, o + 1, 1, o, o, 1, 0, kArcEnd, &ax, &ay, &bx, &by, t);
     }},
    {"arcs meeting at an end", 1,
     [](float o, float t) {
         float ax, ay, bx, by;
         // Seen from (0, 1) the crossing at (0.866, 0.5) is at 330 degrees, about 5.76, inside
         // this arc's range of about 4.71 to 6.18. The other crossing, at 210 degrees, is outside
         // it.
         return ArcArcIntersect2f(o, o + 1, 1, 3 * kSurveyPi / 2, 2 * kSurveyPi - 0.1f, o, o, 1, 0, kArcEnd, &ax, &ay,
                                  &bx, &by, t);
     }},
    {"touching circles", 1,
     [](float o, float t) {
         float ax, ay, bx, by;
         return CircleCircleIntersect2f(o, o, 1, o + 2, o, 1, &ax, &ay, &bx, &by, t);
     }},
    {"ray crossing at the arc's end", 1,
     [](float o, float t) {
         float xs[2], ys[2];
         return RayArcIntersect2f(o, o, 1, 0, kArcEnd, o - 2, o + 0.5f, o + 2, o + 0.5f, xs, ys, t);
     }},
    {"ray starting on the circle, pointing in", 1,
     [](float o, float) {
         float xs[2], ys[2];
         // The starting point on the rim is not counted as ahead, so only the far crossing at (-1,
         // 0) remains. The function takes no tolerance, hence the unnamed parameter.
         return RayCircleIntersect2f(o, o, 1, o + 1, o, o - 3, o, xs, ys);
     }},
    {"ray along a line", 1,
     [](float o, float t) {
         float x, y;
         return RaySegmentIntersect2f(o, o, o + 1, o, o + 3, o - 1, o + 3, o + 2, &x, &y, t);
     }},
    {"ray starting on the line is not ahead", 0,
     [](float o, float t) {
         float x, y;
         return RayLineIntersect2f(o, o, o + 1, o, o, o - 1, o, o + 1, &x, &y, t);
     }},
    {"point on a polygon's edge", 1,
     [](float o, float t) {
         const float xs[] = {o, o + 1, o + 1, o}, ys[] = {o, o, o + 1, o + 1};
         return PointInConvexPolygon2f(o + 1, o + 0.5f, 4, xs, ys, t);
     }},
    {"point a quarter outside a polygon", 0,
     [](float o, float t) {
         const float xs[] = {o, o + 1, o + 1, o}, ys[] = {o, o, o + 1, o + 1};
         return PointInConvexPolygon2f(o + 1.25f, o + 0.5f, 4, xs, ys, t);
     }},
    {"collinear points", 1, [](float o, float t) { return CollinearTol2f(o, o, o + 1, o + 1, o + 2, o + 2, t); }},
    {"polygons sharing an edge", 1,
     [](float o, float t) {
         const float ax[] = {o, o + 1, o + 1, o}, ay[] = {o, o, o + 1, o + 1};
         const float bx[] = {o + 1, o + 2, o + 2, o + 1}, by[] = {o, o, o + 1, o + 1};
         // The squares share the edge x = 1. The strict box test turns this down at zero
         // tolerance, but the tolerances used here are all positive.
         return PolygonsMeet2f(4, ax, ay, 4, bx, by, t);
     }},
    {"arc ending on a polygon's edge", 1,
     [](float o, float t) {
         // The lower right quarter of the unit circle about (-1, 0.5) ends at (0, 0.5).
         const float xs[] = {o, o + 1, o + 1, o}, ys[] = {o, o, o + 1, o + 1};
         return ArcMeetsPolygon2f(4, xs, ys, o - 1, o + 0.5f, 1, 3 * kSurveyPi / 2, 0, t);
     }},
    {"disc touching an arc", 1,
     [](float o, float t) { return DiscMeetsArc2f(o, o, 1, o + 2, o, 1, kSurveyPi / 2, 3 * kSurveyPi / 2, t); }},
    {"disc beside an arc's gap", 0,
     [](float o, float t) { return DiscMeetsArc2f(o, o, 1, o + 2, o, 1, 3 * kSurveyPi / 2 + 0.2f, kSurveyPi / 2 - 0.2f, t); }},
    {"segment touching a wide arc's end edge", 1,
     [](float o, float t) { return SegmentMeetsWideArc2f(o + 1.5f, o - 1, o + 1.5f, o, o, o, 2, 1, 0, kSurveyPi, t); }},
    {"wide arcs meeting at their end edges", 1,
     [](float o, float t) { return WideArcsMeet2f(o, o, 2, 1, 0, kSurveyPi / 2, o + 4, o, 2, 1, kSurveyPi / 2, kSurveyPi, t); }},
};

}  // namespace

// Each question has one fixed answer for all offsets and tolerances. A failure names the figure,
// offset and tolerance, which tells whether only the far placements go wrong.
TEST(SurveyCoordinates, SiblingTestsAnswerAlikeAtEveryOffset) {
    for (const OffsetQuestion& q : kOffsetQuestions)
        for (float offset : kSurveyOffsets)
            for (float tol : kSurveyTolerances)
                EXPECT_EQ(q.ask(offset, tol), q.answer) << q.name << " at " << offset << ", tol " << tol;
}
