/*
 * Tests lines, rays and planes: how they are built, how they meet, and what distances, projections
 * and local coordinates they give. Lines act as unbounded, while a plane accepts a ray's hit just
 * in front of its origin. Several cases preload the output point to show whether a failed call
 * writes to it. The plane's local and global matrices are checked in both matrix forms through the
 * shared fixture.
 */
#include "GeometryTestSupport.h"

#include "geometry/RkGeLine.h"
#include "geometry/RkGePlane.h"

#include <gtest/gtest.h>

namespace {

TEST(RkGeLineTest, ConstructionAndConstants) {
    RkGePoint p;
    RkGeVector d;
    RkGeLine(RkGePoint(1, 2, 3), RkGeVector(0, 0, 1)).get(p, d);
    EXPECT_POINT_NEAR(p, 1, 2, 3, 0);
    // A line built from a point and a direction stores its second point 100 directions away, so
    // get() returns (0, 0, 100) and the end point is z = 3 + 100.
    EXPECT_VECTOR_NEAR(d, 0, 0, 100, 0);
    EXPECT_POINT_NEAR(RkGeLine(RkGePoint(1, 2, 3), RkGeVector(0, 0, 1)).getEndPoint(), 1, 2, 103, 0);
    EXPECT_POINT_NEAR(RkGeLine::kYAxis.getStartPoint(), 0, 1, 0, 0);
    EXPECT_POINT_NEAR(RkGeLine::kZAxis.getEndPoint(), 100, 0, 1, 0);
    // getVector() gives a unit vector, unlike get(): (0, 3, 4) has length 5 and becomes (0, 0.6,
    // 0.8).
    EXPECT_VECTOR_NEAR(RkGeLine(RkGePoint(), RkGePoint(0, 3, 4)).getVector(), 0, 0.6, 0.8, 1e-15);
}

TEST(RkGeLineTest, LineIntersections) {
    const RkGeLine base(RkGePoint(0, 0, 0), RkGePoint(2, 0, 0));
    struct Case {
        RkGeLine other;
        bool meets;
    };
    // The lines at height z = 1 and z = 5e-11 both pass over the base line without touching it
    // exactly; the smaller gap is within tolerance and counts as a meeting.
    const Case cases[] = {
        {RkGeLine(RkGePoint(1, -1, 0), RkGePoint(1, 1, 0)), true},
        {RkGeLine(RkGePoint(1, -1, 1), RkGePoint(1, 1, 1)), false},
        {RkGeLine(RkGePoint(0, 1, 0), RkGePoint(2, 1, 0)), false},
        {RkGeLine(RkGePoint(1, -1, 5e-11), RkGePoint(1, 1, 5e-11)), true},
        {RkGeLine(RkGePoint(1, 5, 0), RkGePoint(1, 6, 0)), true},  // beyond both ends: lines are unbounded
    };
    for (const auto& c : cases) {
        // A value no case can produce, so an unwanted write shows up when the lines do not meet.
        RkGePoint out(9, 9, 9);
        EXPECT_EQ(base.getLineInterPoint(c.other, out), c.meets);
        if (c.meets) EXPECT_POINT_NEAR(out, 1, 0, 0, 1e-12);
        else EXPECT_POINT_NEAR(out, 9, 9, 9, 0);
    }
}

TEST(RkGeLineTest, OnLineIsADeterminantTest) {
    // onLine() tests the determinant of the three position vectors, which is zero when they lie in
    // one plane with the origin. A true result therefore does not place the point on the line:
    // with a start at (0, 0, 0) the determinant vanishes for this point too.
    EXPECT_TRUE(RkGeLine(RkGePoint(0, 0, 0), RkGePoint(2, 0, 0)).onLine(RkGePoint(3, 3, 3)));
    const RkGeLine raised(RkGePoint(0, 1, 0), RkGePoint(5, 1, 0));
    EXPECT_TRUE(raised.onLine(RkGePoint(7, 2, 0)));
    // The determinant of (0, 1, 0), (5, 1, 0) and (7, 1, 3) is -15, so this one is rejected.
    EXPECT_FALSE(raised.onLine(RkGePoint(7, 1, 3)));
    // The offset from the line is 3 in y and 4 in z, giving 5.
    EXPECT_DOUBLE_EQ(raised.getLeastDistance(RkGePoint(3, 4, 4)), 5.0);
    EXPECT_POINT_NEAR(raised.getPointProjection(RkGePoint(3, 4, 4)), 3, 1, 0, 1e-12);
}

TEST(RkGeRayTest, TwoSidedTriangleTest) {
    const RkGePoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        RkGePoint origin;
        RkGeVector direction;
        bool hit;
    };
    // The direction is not brought to unit length before the determinant check: for this triangle
    // the determinant's size equals |z| of the direction, so 1e-8 is rejected where 1 passes.
    // Corners and edges count as hits, and (0.6, 0.6) fails because its coordinates add up to more
    // than 1.
    const Case cases[] = {
        {{0.2, 0.2, 1}, {0, 0, -1}, true},
        {{0.2, 0.2, 1}, {0, 0, 1}, true},  // the triangle behind the origin is hit too
        {{0.2, 0.2, -1}, {0, 0, 1}, true},
        {{1, 0, 1}, {0, 0, -1}, true},      // a corner
        {{0.5, 0.5, 1}, {0, 0, -1}, true},  // an edge point
        {{0.6, 0.6, 1}, {0, 0, -1}, false},
        {{-0.1, 0.2, 1}, {0, 0, -1}, false},
        {{0.2, 0.2, 1}, {0, 0, -1e-8}, false},  // determinant below 1e-7
        {{0.2, 0.2, 1}, {1, 0, 0}, false},      // parallel to the triangle
    };
    for (const auto& k : cases) {
        RkGePoint out;
        EXPECT_EQ(RkGeRay(k.origin, k.direction).getTriangleIntersection(a, b, c, out), k.hit)
            << k.origin.x << "," << k.origin.y << " dir z " << k.direction.z;
        // Each hit travels along z, so x and y stay those of the origin and z lands on 0.
        if (k.hit) EXPECT_POINT_NEAR(out, k.origin.x, k.origin.y, 0, 1e-12);
    }
}

TEST(RkGePlaneTest, ConstructionsGiveUnitPerpendicularAxes) {
    // The middle point becomes the origin; the u axis heads for the first point and v is taken
    // from the third.
    const RkGePlane three(RkGePoint(1, 0, 0), RkGePoint(0, 0, 0), RkGePoint(0, 1, 0));
    RkGePoint o;
    RkGeVector u, v;
    three.getCoordSystem(o, u, v);
    EXPECT_POINT_NEAR(o, 0, 0, 0, 0);
    EXPECT_VECTOR_NEAR(u, 1, 0, 0, 0);
    EXPECT_VECTOR_NEAR(v, 0, 1, 0, 0);
    EXPECT_VECTOR_NEAR(three.normal(), 0, 0, 1, 0);

    RkGePlane::kYZPlane.getCoordSystem(o, u, v);
    EXPECT_POINT_NEAR(o, -1, 0, 0, 0);
    EXPECT_VECTOR_NEAR(u, 0, 1, 0, 0);
    EXPECT_VECTOR_NEAR(v, 0, 0, 1, 0);
    RkGePlane::kZXPlane.getCoordSystem(o, u, v);
    EXPECT_VECTOR_NEAR(u, -1, 0, 0, 0);
    EXPECT_VECTOR_NEAR(RkGePlane::kZXPlane.normal(), 0, 1, 0, 0);

    // The second vector gives up its part along u and is then made unit: (1, -3, 0) becomes (0,
    // -3, 0) and then (0, -1, 0), so v stays on the side the caller pointed to.
    const RkGePlane sided(RkGePoint(), RkGeVector(2, 0, 0), RkGeVector(1, -3, 0));
    sided.getCoordSystem(o, u, v);
    EXPECT_VECTOR_NEAR(v, 0, -1, 0, 1e-15);

    // Three points in a row fix no plane. The v axis and the normal come out as zero vectors, so
    // callers can meet a plane without a usable normal.
    const RkGePlane collinear(RkGePoint(0, 0, 0), RkGePoint(1, 0, 0), RkGePoint(2, 0, 0));
    collinear.getCoordSystem(o, u, v);
    EXPECT_VECTOR_NEAR(v, 0, 0, 0, 0);
    EXPECT_VECTOR_NEAR(collinear.normal(), 0, 0, 0, 0);
    // With a zero normal no point satisfies the equation, and the answer is the origin.
    EXPECT_VECTOR_NEAR(RkGePlane(0, 0, 0, 5).pointOnPlane().asVector(), 0, 0, 0, 0);
}

TEST(RkGePlaneTest, DistancesParametersAndCoefficients) {
    const RkGePlane plane(RkGePoint(1, 2, 3), RkGeVector(1, 0, 0));
    EXPECT_DOUBLE_EQ(plane.signedDistanceTo(RkGePoint(5, 4, 7)), 4.0);
    // Plane coordinates are measured from the plane's own origin: y gives 4 - 2 = 2 and z gives 7
    // - 3 = 4. projectedPointOnPlane() returns world coordinates instead.
    EXPECT_POINT_NEAR(plane.paramOf(RkGePoint(5, 4, 7)), 2, 4, 0, 1e-12);
    EXPECT_POINT_NEAR(plane.projectedPointInPlaneCS(RkGePoint(5, 4, 7)), 2, 4, 0, 1e-12);
    EXPECT_POINT_NEAR(plane.projectedPointOnPlane(RkGePoint(5, 4, 7)), 1, 4, 7, 1e-12);
    double a, b, c, d;
    plane.getCoefficients(a, b, c, d);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
    // The coefficients satisfy ax + by + cz + d = 0, so d is minus the distance of the plane x = 1
    // along its normal.
    EXPECT_EQ(d, -1);
    EXPECT_TRUE(plane.isPointInPlane(RkGePoint(1, 50, -3)));
    EXPECT_FALSE(plane.isPointInPlane(RkGePoint(1.001, 0, 0)));

    const RkGePlane tilted(RkGePoint(0, 0, 1), RkGeVector(0, 1, 0), RkGeVector(1, 0, 1));
    // The offset (1, 2, 1) along the unit axis (1, 0, 1) / √2 is 2 / √2, about 1.41421.
    EXPECT_POINT_NEAR(tilted.paramOf(RkGePoint(1, 2, 2)), 2, 1.4142135623730951, 0, 1e-12);
}

TEST_P(BothForms, LocalAndGlobalMatricesAreInverse) {
    const RkGePlane plane(RkGePoint(1, 2, 3), RkGeVector(0, 1, 1), RkGeVector(1, 0, 0));
    RkGePoint p(4, -1, 2);
    p.transformBy(plane.transformToPlaneLocalCS());
    p.transformBy(plane.transformToGlobalCS());
    EXPECT_POINT_NEAR(p, 4, -1, 2, 1e-12);
    // Despite its name, getRotateToPlaneMatrix() maps from plane to world, the same way as
    // transformToGlobalCS().
    EXPECT_TRUE(plane.getRotateToPlaneMatrix() == plane.transformToGlobalCS());
    RkGePoint origin(1, 2, 3);
    origin.transformBy(plane.transformToPlaneLocalCS());
    EXPECT_POINT_NEAR(origin, 0, 0, 0, 1e-12);
}

TEST(RkGePlaneTest, RayAndLineMeetings) {
    const RkGePlane xIs1(RkGePoint(1, 0, 0), RkGeVector(0, 1, 0), RkGeVector(0, 0, 1));
    RkGePoint out;
    EXPECT_TRUE(xIs1.intersectWith(RkGeRay(RkGePoint(), RkGeVector(1, 1, 0)), out));
    EXPECT_POINT_NEAR(out, 1, 1, 0, 1e-12);
    // The meeting lies behind the ray's origin, at parameter -1. The call returns false but still
    // writes the point, so callers must check the result before using out.
    EXPECT_FALSE(xIs1.intersectWith(RkGeRay(RkGePoint(), RkGeVector(-1, 1, 0)), out));
    EXPECT_POINT_NEAR(out, 1, -1, 0, 1e-12);
    // A ray that starts on the plane, at parameter 0, is not counted as meeting it.
    EXPECT_FALSE(xIs1.intersectWith(RkGeRay(RkGePoint(1, 0, 0), RkGeVector(1, 1, 0)), out));
    EXPECT_FALSE(xIs1.intersectWith(RkGeLine(RkGePoint(), RkGePoint(0, 1, 0)), out));
    // The meeting must set x, y and z alone and leave the caller's w in place.
    out.w = 3.0;
    EXPECT_TRUE(xIs1.intersectWith(RkGeLine(RkGePoint(-1, 0, 0), RkGePoint(0, 1, 0)), out));
    EXPECT_POINT_NEAR(out, 1, 2, 0, 1e-12);
    EXPECT_EQ(out.w, 3.0);
}

TEST(RkGePlaneTest, PlanesMeetOnlyAlongLinesCrossingZ0) {
    const RkGePlane xIs1(RkGePoint(1, 0, 0), RkGeVector(1, 0, 0));
    const RkGePlane zIs2(RkGePoint(0, 0, 2), RkGeVector(0, 0, 1));
    const RkGePlane yIs0(RkGePoint(0, 0, 0), RkGeVector(0, 0, 1), RkGeVector(1, 0, 0));
    RkGeLine line;
    // These planes do meet, along x = 1 and z = 2, but that line never reaches z = 0, where the
    // start point is looked for, so the call returns false.
    EXPECT_FALSE(xIs1.intersectWith(zIs2, line));
    EXPECT_FALSE(xIs1.intersectWith(RkGePlane(RkGePoint(5, 0, 0), RkGeVector(1, 0, 0)), line));
    ASSERT_TRUE(xIs1.intersectWith(yIs0, line));
    // The start is the crossing with z = 0 and the end lies 10 units further along the line.
    EXPECT_POINT_NEAR(line.getStartPoint(), 1, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(line.getEndPoint(), 1, 0, 10, 1e-12);
}

}  // namespace
