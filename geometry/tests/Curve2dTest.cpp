/*
 * Exercises the free 2D functions for direction angles, arc and interval membership, intersections
 * of lines, segments, circles and arcs, and the ray-crossing rule for edges. The intersection
 * functions return a count, or a special code for shared geometry, and write points through
 * pointers; the boolean variants follow from that result being non-zero. Many cases run with both
 * kTol and a zero tolerance, because touching shapes give different counts in the two.
 */
#include "geometry/RkGeCurve2d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-5;

TEST(Curve2dTest, DirectionAngles) {
    EXPECT_EQ(directionAngle2d(0, 0, 1, 0), 0.0);
    // These comparisons are exact, so they pin the constants inside the function. The downward
    // angle is about 1.2e-8 above 3 * kPi / 2, and the full turn about 1.7e-7 above 2 * kPi;
    // putting multiples of kPi in their place would fail here.
    EXPECT_EQ(directionAngle2d(0, 0, 0, 1), 1.5707963267948966);
    EXPECT_EQ(directionAngle2d(0, 0, -1, 0), kPi);
    EXPECT_EQ(directionAngle2d(0, 0, 0, -1), 4.71238899230957);
    EXPECT_EQ(directionAngle2d(0, 0, 1, -1), std::atan(-1.0) + 6.2831854820251465);
    // Coincident points have no direction and yield the full-turn constant, not 0.
    EXPECT_EQ(directionAngle2d(3, 3, 3, 3), 6.2831854820251465);
    double x = 1, y = 0;
    // A negative angle turns counter-clockwise, taking (1, 0) to (0, 1).
    rotatePoint2d(x, y, -kPi / 2);
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
}

TEST(Curve2dTest, AnglesOnArcsAndTouchingIntervals) {
    // An angle below the start is also tried one turn later: 0.5 + 2π is about 6.78, inside 5 to
    // 7. The next case shows that no turn is taken off: 6.0 - 2π is about -0.28, inside -1 to 1,
    // yet the answer is 0.
    EXPECT_EQ(angleOnArc(0.5, 5.0, 7.0, 0), 1);
    EXPECT_EQ(angleOnArc(6.0, -1.0, 1.0, 0), 0);
    EXPECT_EQ(angleOnArc(1.0, 1.0 + 1e-9, 2.0, 1e-8), 1);
    EXPECT_EQ(angleOnArc(3.0, 1.0, 2.0, 0.1), 0);
    EXPECT_EQ(intervalsTouch(0, 1, 1, 2, kTol), 1);
    // With zero tolerance, intervals that merely share an end do not touch, so the comparison is
    // strict.
    EXPECT_EQ(intervalsTouch(0, 1, 1, 2, 0), 0);
    EXPECT_EQ(intervalsTouch(0, 10, 2, 3, 0), 1);
    EXPECT_EQ(intervalsTouch(0, 1, 2, 3, kTol), 0);
}

struct SegmentCase {
    double s1[4];
    double s2[4];
    // 0 for no meeting, 1 for a single point, 2 for collinear segments that overlap, in which case
    // x and y are not used.
    int result;
    double x, y;
};

TEST(Curve2dTest, SegmentIntersectionsAtTolerance1e5) {
    // The first two rows swap the same pair, so the vertical segment is tried in both positions.
    // In the last row the bounding boxes overlap but the carrier lines meet at (-0.75, -0.75),
    // outside both segments, so a box test alone would not be enough.
    const SegmentCase cases[] = {
        {{0, 0, 0, 2}, {-1, 1, 1, 1}, 1, 0, 1},
        {{-1, 1, 1, 1}, {0, 0, 0, 2}, 1, 0, 1},
        {{0, 0, 2, 2}, {0, 2, 2, 0}, 1, 1, 1},
        {{0, 0, 1, 0}, {1, 0, 1, 1}, 1, 1, 0},
        {{0, 0, 2, 0}, {1, 0, 3, 0}, 2, 0, 0},
        {{0, 0, 2, 0}, {0, 1, 2, 1}, 0, 0, 0},
        {{0, 0, 2, 0}, {3, -1, 3, 1}, 0, 0, 0},
        {{0, 0, 2, 2}, {1.5, 0, 3, 0.5}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double x = -99, y = -99;
        EXPECT_EQ(intersectSegments2d(c.s1[0], c.s1[1], c.s1[2], c.s1[3], c.s2[0], c.s2[1], c.s2[2], c.s2[3], &x, &y,
                                      kTol),
                  c.result)
            << c.s2[0] << "," << c.s2[1];
        if (c.result == 1) {
            EXPECT_NEAR(x, c.x, 1e-12);
            EXPECT_NEAR(y, c.y, 1e-12);
        } else {
            EXPECT_EQ(x, -99);  // nothing written
        }
        EXPECT_EQ(segmentsIntersect2d(c.s1[0], c.s1[1], c.s1[2], c.s1[3], c.s2[0], c.s2[1], c.s2[2], c.s2[3], kTol),
                  c.result != 0);
    }
    double x = 0, y = 0;
    // Lines are unbounded, so the meeting at (5, 0) counts although it lies beyond the points
    // given for either line.
    EXPECT_EQ(intersectLines2d(0, 0, 1, 0, 5, 5, 5, 6, &x, &y, kTol), 1);
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 0, 1e-12);
    EXPECT_EQ(intersectLines2d(0, 0, 1, 0, 0, 1, 1, 1, &x, &y, kTol), 0);
}

TEST(Curve2dTest, SegmentAndCircle) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The hit farther along the segment is written first: running from x = -2 to 2, x = 1 comes
    // before x = -1.
    EXPECT_EQ(intersectSegmentCircle2d(0, 0, 1, -2, 0, 2, 0, &x1, &y1, &x2, &y2, kTol), 2);
    EXPECT_NEAR(x1, 1, 1e-12);
    EXPECT_NEAR(x2, -1, 1e-12);
    EXPECT_EQ(intersectSegmentCircle2d(0, 0, 1, -2, 1, 2, 1, &x1, &y1, &x2, &y2, kTol), 1);
    EXPECT_NEAR(x1, 0, 1e-12);
    EXPECT_NEAR(y1, 1, 1e-12);
    // Without a tolerance the touching segment gives the same point twice.
    EXPECT_EQ(intersectSegmentCircle2d(0, 0, 1, -2, 1, 2, 1, &x1, &y1, &x2, &y2, 0), 2);
    EXPECT_NEAR(x1, 0, 1e-12);
    EXPECT_NEAR(x2, 0, 1e-12);
    // The segment starts at the centre, so the line's other crossing at x = -1 falls before its
    // start and is dropped.
    EXPECT_EQ(intersectSegmentCircle2d(0, 0, 1, 0, 0, 2, 0, &x1, &y1, &x2, &y2, kTol), 1);
    EXPECT_NEAR(x1, 1, 1e-12);
    EXPECT_EQ(intersectSegmentCircle2d(0, 0, 1, -2, 3, 2, 3, &x1, &y1, &x2, &y2, kTol), 0);

    // Only the upper half circle.
    EXPECT_EQ(intersectSegmentArc2d(-2, 0.5, 2, 0.5, 0, 0, 1, 0, kPi, &x1, &y1, &x2, &y2, kTol), 2);
    EXPECT_EQ(intersectSegmentArc2d(-2, -0.5, 2, -0.5, 0, 0, 1, 0, kPi, &x1, &y1, &x2, &y2, kTol), 0);
    // The hit lies at an angle of about 0.05. One turn later it is about 6.33, past the arc's end
    // at 2π by far more than kTol, so neither form of the angle is on the arc.
    EXPECT_EQ(intersectSegmentArc2d(0, 0, 2, 0.1, 0, 0, 1, kPi / 2, 2 * kPi, &x1, &y1, &x2, &y2, kTol), 0);
    EXPECT_TRUE(segmentArcIntersect2d(0, 0, 2, 0, 0, 0, 1, -0.1, 0.1, kTol));
}

TEST(Curve2dTest, TwoCircles) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 2, 0, 1, &x1, &y1, &x2, &y2, kTol), 1);
    EXPECT_NEAR(x1, 1, 1e-12);
    EXPECT_NEAR(y1, 0, 1e-12);
    // Exact touching without a tolerance gives two nearly equal points, hence the looser 1e-7
    // bound.
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 2, 0, 1, &x1, &y1, &x2, &y2, 0), 2);
    EXPECT_NEAR(x1, 1, 1e-7);
    EXPECT_NEAR(x2, 1, 1e-7);
    // Equal radii put both points midway, at x = 0.5 and y = ±sqrt(1 - 0.25), with the positive y
    // written first.
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 1, 0, 1, &x1, &y1, &x2, &y2, kTol), 2);
    EXPECT_NEAR(x1, 0.5, 1e-12);
    EXPECT_NEAR(y1, 0.8660254037844386, 1e-12);
    EXPECT_NEAR(x2, 0.5, 1e-12);
    EXPECT_NEAR(y2, -0.8660254037844386, 1e-12);
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 0, 0, 1, &x1, &y1, &x2, &y2, kTol), -1);
    // Without a tolerance only an exact match is the same circle (no points from 0/0).
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 0, 0, 1, &x1, &y1, &x2, &y2, 0), -1);
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 0, 0, 2, &x1, &y1, &x2, &y2, 0), 0);
    EXPECT_EQ(intersectCircles2d(0, 0, 1, 5, 0, 1, &x1, &y1, &x2, &y2, kTol), 0);
    // The small circle reaches 0.5 + 1 = 1.5 from the large centre, well inside radius 3.
    EXPECT_EQ(intersectCircles2d(0, 0, 3, 0.5, 0, 1, &x1, &y1, &x2, &y2, kTol), 0);
    // Touching from inside: the point on the smaller circle away from the other centre.
    EXPECT_EQ(intersectCircles2d(0, 0, 3, 2, 0, 1, &x1, &y1, &x2, &y2, kTol), 1);
    EXPECT_NEAR(x1, 3, 1e-12);
    EXPECT_NEAR(y1, 0, 1e-12);

    // Arcs of the same circle overlap only when one reaches into the other.
    EXPECT_EQ(intersectArcs2d(0, 0, 1, 0, 1, 0, 0, 1, 0.5, 2, &x1, &y1, &x2, &y2, kTol), -1);
    EXPECT_EQ(intersectArcs2d(0, 0, 1, 0, 1, 0, 0, 1, 2, 3, &x1, &y1, &x2, &y2, kTol), 0);
    EXPECT_TRUE(arcsIntersect2d(0, 0, 1, 0, 1, 0, 0, 1, 0.5, 2, kTol));
    // Unit circles about (0,0) and (1,0) meet at ±60° from the first centre.
    EXPECT_EQ(intersectArcs2d(0, 0, 1, 0, kPi / 2, 1, 0, 1, 0, 2 * kPi, &x1, &y1, &x2, &y2, kTol), 1);
    EXPECT_NEAR(y1, 0.8660254037844386, 1e-12);
    // Seen from the first centre, the circles meet at about 1.05 and 5.24 radians, both outside
    // the arc from 4 to 5.
    EXPECT_FALSE(arcsIntersect2d(0, 0, 1, 4, 5, 1, 0, 1, 0, 2 * kPi, kTol));
}

TEST(Curve2dTest, StraightEdgeAgainstTheRightwardRay) {
    struct Case {
        double px, py;
        int result;
    };
    // The lower end of an edge is excluded and the upper end included: y = 0 gives 0, y = 2 gives
    // 1. Two upward edges joined at a vertex are thus counted once there, not twice. A point lying
    // on the edge, as (0, 1), counts as crossed.
    const Case cases[] = {{-1, 1, 1}, {1, 1, 0}, {-1, 0, 0}, {-1, 2, 1}, {0, 1, 1}, {-1, 3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(edgeCrossesRay(c.px, c.py, 0, 0, 0, 2, 0), c.result) << c.px << "," << c.py;
        EXPECT_EQ(edgeCrossesRay(c.px, c.py, 0, 2, 0, 0, 0), c.result) << c.px << "," << c.py;
    }
    // A horizontal edge along the ray adds no crossing.
    EXPECT_EQ(edgeCrossesRay(-1, 0, -5, 0, 5, 0, 0), 0);
}

TEST(Curve2dTest, ArcEdgeAgainstTheRightwardRay) {
    // The half circle of radius 1 about the origin bulging to +x, from (0,-1)
    // to (0,1): the chord points up, the edge leaves at a turn of −π/2.
    const double c = -kPi / 2;
    // The ray at y = 0 meets this arc at x = 1, so starts at 0.5 and -0.5 cross it and a start at
    // 2 does not.
    EXPECT_EQ(edgeCrossesRay(0.5, 0, 0, -1, 0, 1, c), 1);
    EXPECT_EQ(edgeCrossesRay(-0.5, 0, 0, -1, 0, 1, c), 1);
    EXPECT_EQ(edgeCrossesRay(2, 0, 0, -1, 0, 1, c), 0);
    EXPECT_EQ(edgeCrossesRay(0.5, 1.5, 0, -1, 0, 1, c), 0);
    // The same points against the half circle bulging to −x.
    EXPECT_EQ(edgeCrossesRay(0.5, 0, 0, -1, 0, 1, kPi / 2), 0);
    EXPECT_EQ(edgeCrossesRay(-0.5, 0, 0, -1, 0, 1, kPi / 2), 0);
    EXPECT_EQ(edgeCrossesRay(-2, 0, 0, -1, 0, 1, kPi / 2), 1);
    // Equal end points leave no chord to build an arc on, and the result is 0.
    EXPECT_EQ(edgeCrossesRay(1, 1, 1, 1, 1, 1, 0.5), 0);
}

}  // namespace
