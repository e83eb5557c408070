/*
 * Checks the intersection routines of CRkSpaceMath for lines, segments, rays, triangles, boxes and
 * planes by calling them on small figures whose answers can be worked out by hand. A check
 * compares the returned code first and then the points written through the reference arguments,
 * often starting them from a marker value to show which ones a call leaves alone. The codes are
 * not uniform: a single crossing is 2 for plane and line but 1 for two lines, so they must be read
 * per routine. Where one question has several forms, such as a triangle cut by a plane, the same
 * figures go through the forms and must agree.
 */
#include "math/mesh/RkSpaceMath.h"

#include "PointExpect.h"

#include <cmath>
#include <random>

using RkWqdGeo::CGeoVector;
using SM = CRkSpaceMath;

namespace {

// z defaults to 0, so figures lying in the ground plane are written with two coordinates.
CRkPoint3d P(double x, double y, double z = 0.0) {
    return CRkPoint3d(x, y, z);
}

// Marker for output points. No expected crossing here has these coordinates, so an output still
// equal to it was not written by the call under test.
const CRkPoint3d kUntouched(-99.0, -99.0, -99.0);

// The plane is given as normal and constant, N * X + d = 0, so up with -1 is the plane z = 1.
TEST(IntersectionTest, PlaneAndLine) {
    CRkPoint3d I = kUntouched;
    const CGeoVector up(0.0, 0.0, 1.0);
    // The direction is parallel to the plane and the start is at z = 0, off it, so there is no
    // meeting.
    EXPECT_EQ(SM::IntersectPlaneAndLine(up, -1.0, CGeoVector(0.0, 0.0, 0.0), CGeoVector(1.0, 0.0, 0.0), I), 0);
    // A start at z = 1 puts the whole line in the plane. That is code 1 with no point written, and
    // the marker check below covers the parallel call above as well.
    EXPECT_EQ(SM::IntersectPlaneAndLine(up, -1.0, CGeoVector(5.0, 5.0, 1.0), CGeoVector(1.0, 0.0, 0.0), I), 1);
    EXPECT_PT(I, kUntouched);
    // Code 2 is the single crossing. The direction has length 2 and need not be normalised: the
    // plane is reached at half of it, at z = 1.
    EXPECT_EQ(SM::IntersectPlaneAndLine(up, -1.0, CGeoVector(0.0, 0.0, 0.0), CGeoVector(0.0, 0.0, 2.0), I), 2);
    EXPECT_PT(I, P(0, 0, 1));
}

// Codes: -1 for skew lines, 0 for parallel ones, 1 for one crossing, 2 for the same line.
TEST(IntersectionTest, LineAndLine) {
    CRkPoint3d I = kUntouched;
    EXPECT_EQ(SM::Test_Intersect_Line_And_Line_3D(P(0, 0), P(1, 0), P(0, 1, 1), P(0, 2, 1), I), -1);
    // The crossing at x = 5 is beyond the points (0, 0) and (1, 0) that define the first line, and
    // it counts because lines have no ends.
    EXPECT_EQ(SM::Test_Intersect_Line_And_Line_3D(P(0, 0), P(1, 0), P(5, -1), P(5, 1), I), 1);
    EXPECT_PT(I, P(5, 0));
    EXPECT_EQ(SM::Test_Intersect_Line_And_Line_3D(P(0, 0), P(1, 0), P(2, 0), P(3, 0), I), 2);
    EXPECT_EQ(SM::Test_Intersect_Line_And_Line_3D(P(0, 0), P(1, 0), P(0, 1), P(1, 1), I), 0);
    // A sloping pair in space.
    EXPECT_EQ(SM::Test_Intersect_Line_And_Line_OnSamePlane_3D(P(0, 0, 0), P(2, 2, 2), P(2, 0, 1), P(0, 2, 1), I), 1);
    // The first line is x = y = z and the second passes (1, 1, 1) at its midpoint, so the two
    // really meet in space and not only in plan.
    EXPECT_PT(I, P(1, 1, 1), 1e-12);
}

TEST(IntersectionTest, SegmentAndLineInPlan) {
    CRkPoint3d I = kUntouched;
    // The crossing is found from x and y alone, half way along the segment. Its height then comes
    // from the segment, 0 + 0.5 * 2 = 1, and not from the line, which lies at z = 0.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Line_2D(P(0, 0, 0), P(1, 0, 2), P(0.5, -1), P(0.5, 1), I), 1);
    EXPECT_PT(I, P(0.5, 0, 1));  // z along the segment
    // The line x = 2 passes beyond the segment's end at x = 1. Only the segment is bounded; the
    // line is not.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Line_2D(P(0, 0), P(1, 0), P(2, -1), P(2, 1), I), 0);
    // Reset so that the marker check after the next call speaks for that call alone.
    I = kUntouched;
    // A segment lying along the line answers 2 and writes no point, even though the two points
    // naming the line are far from the segment.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Line_2D(P(0, 0), P(1, 0), P(5, 0), P(6, 0), I), 2);
    EXPECT_PT(I, kUntouched);
    // Two equal points give the line no direction, so the answer is 0.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Line_2D(P(0, 0), P(1, 0), P(5, 0), P(5, 0), I), 0);
    // A segment of no length is treated as a point: it lies on the line and comes back as the
    // single crossing.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Line_2D(P(3, 0), P(3, 0), P(0, 0), P(5, 0), I), 1);
    EXPECT_PT(I, P(3, 0));
}

// The code is the number of points that describe the common part: 2 for an overlap, 1 for a
// crossing or touch, 0 for nothing.
TEST(IntersectionTest, SegmentsInPlan) {
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    // The spans 0 to 2 and 1 to 3 share 1 to 2, and the ends of that overlap come back in I0 and
    // I1.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(2, 0), P(1, 0), P(3, 0), I0, I1), 2);
    EXPECT_PT(I0, P(1, 0));
    EXPECT_PT(I1, P(2, 0));
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(1, 0), P(1, 0), P(2, 0), I0, I1), 1);
    EXPECT_PT(I0, P(1, 0));
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(2, 2), P(0, 2), P(2, 0), I0, I1), 1);
    EXPECT_PT(I0, P(1, 1));
    // The carrying lines y = x and x + y = 2 meet at (1, 1), an end of the first segment, but the
    // second segment starts only at x = 2.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(1, 1), P(2, 0), P(3, -1), I0, I1), 0);
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(1, 0), P(0, 1), P(1, 1), I0, I1), 0);
    // A second segment that rises only in z is a point in plan.
    I0 = kUntouched;
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(2, 0), P(1, 0, 0), P(1, 0, 5), I0, I1), 1);
    EXPECT_PT(I0, P(1, 0, 0));
    // The same upright segment moved to x = 3 is a point beyond the first segment's end at x = 2,
    // so it no longer touches.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_2D(P(0, 0), P(2, 0), P(3, 0, 0), P(3, 0, 5), I0, I1), 0);
}

// These pairs already lie on one line, so only their extents along it decide the answer.
TEST(IntersectionTest, CollinearOverlap) {
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_SamePL_3D(P(0, 0), P(2, 0), P(1, 0), P(3, 0), I0, I1), 2);
    EXPECT_PT(I0, P(1, 0));
    EXPECT_PT(I1, P(2, 0));
    I1 = kUntouched;
    // A gap of 5e-7 still counts as touching. The result is one point, and I1 must stay unwritten,
    // which is why it was reset just before.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_SamePL_3D(P(0, 0), P(1, 0), P(1.0000005, 0), P(2, 0), I0, I1), 1);
    EXPECT_PT(I0, P(1, 0));
    EXPECT_PT(I1, kUntouched);
    // A gap of 0.1 is far beyond the tolerance and separates the segments.
    EXPECT_EQ(SM::Test_Insertsect_Seg_And_Seg_SamePL_3D(P(0, 0), P(1, 0), P(1.1, 0), P(2, 0), I0, I1), 0);
}

TEST(IntersectionTest, Segments3D) {
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    // The second segment runs backwards, from 3 to 1, yet the overlap comes back in the direction
    // of the first.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(0, 0), P(2, 0), P(3, 0), P(1, 0), I0, I1), 2);
    EXPECT_PT(I0, P(1, 0));
    EXPECT_PT(I1, P(2, 0));
    // The coplanar form gives the same overlap with its ends exchanged. A caller that relies on
    // the order of I0 and I1 cannot swap one form for the other.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_OnSamePlane_3D(P(0, 0), P(2, 0), P(3, 0), P(1, 0), I0, I1), 2);
    EXPECT_PT(I0, P(2, 0));
    EXPECT_PT(I1, P(1, 0));

    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(0, 0), P(1, 0), P(1, 0), P(1, 1), I0, I1), 1);
    EXPECT_PT(I0, P(1, 0));
    // In plan the two cross at (0.5, 0.5), but there the first is at z = 0.5 and the second at z =
    // 0, so they miss each other in space.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(0, 0, 0), P(1, 1, 1), P(1, 0, 0), P(0, 1, 0), I0, I1), 0);
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(0, 0, 0), P(2, 2, 2), P(2, 0, 1), P(0, 2, 1), I0, I1), 1);
    EXPECT_PT(I0, P(1, 1, 1), 1e-12);
    // Crossing lines, but beyond the end of one segment.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(0, 0), P(1, 0), P(2, -1), P(2, 1), I0, I1), 0);
    // Collinear segments meeting end to end.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(0, 0), P(1, 0), P(1, 0), P(2, 0), I0, I1), 1);
    EXPECT_PT(I0, P(1, 0));
    // The previous pair with its arguments exchanged: the shared end must be found whichever
    // segment comes first.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_3D(P(1, 0), P(2, 0), P(0, 0), P(1, 0), I0, I1), 1);
    EXPECT_PT(I0, P(1, 0));
    // Coplanar form: an end shared by the arguments answers that end at once.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Seg_OnSamePlane_3D(P(0, 0), P(1, 1), P(0, 0), P(1, -1), I0, I1), 1);
    EXPECT_PT(I0, P(0, 0));
}

// The plane is given by a point and a normal. Codes: 0 for no meeting, 1 for one crossing, 2 for a
// segment lying in the plane.
TEST(IntersectionTest, SegmentAndPlane) {
    CRkPoint3d I = kUntouched;
    const CGeoVector up(0.0, 0.0, 1.0);
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Plane_3D(P(0, 0, -1), P(0, 0, 1), P(0, 0), up, I), 1);
    EXPECT_PT(I, P(0, 0, 0));
    // Both ends are above the plane. The carrying line would cross z = 0, but below the segment's
    // start.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Plane_3D(P(0, 0, 1), P(0, 0, 2), P(0, 0), up, I), 0);
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Plane_3D(P(0, 0, 0), P(1, 0, 0), P(0, 0), up, I), 2);
}

TEST(IntersectionTest, RayAndTriangle) {
    const CRkPoint3d a = P(0, 0), b = P(1, 0), c = P(0, 1);
    CRkPoint3d I = kUntouched;
    // The ray starts above the plane and points away from it, so a plane behind the start is no
    // hit.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Plane_3D(P(0, 0, 1), CGeoVector(0.0, 0.0, 1.0), a, b, c, I), 0);
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Plane_3D(P(0, 0, 1), CGeoVector(0.0, 0.0, -1.0), a, b, c, I), 1);
    EXPECT_PT(I, P(0, 0, 0));
    // This overload takes a second point in place of a direction. The triangle only defines the
    // plane: (3, 3, 0) is outside it and is still a hit.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Plane_3D(P(3, 3, 1), P(3, 3, -4), a, b, c, I), 1);
    EXPECT_PT(I, P(3, 3, 0));
    // The ray runs within the plane, which is code 2.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Plane_3D(P(3, 3, 0), P(4, 3, 0), a, b, c, I), 2);

    const CGeoVector down(0.0, 0.0, -1.0);
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.25, 0.25, 1), down, a, b, c, I), 1);
    EXPECT_PT(I, P(0.25, 0.25, 0));
    // (2, 2) is outside the triangle since 2 + 2 > 1, so the code is 0. Callers must go by the
    // code, because the output point changes anyway.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(2, 2, 1), down, a, b, c, I), 0);
    EXPECT_PT(I, P(2, 2, 0));  // the plane hit is written all the same
    // With c only 0.0005 away from a, the cross product of the sides is just 5e-4 long. The
    // triangle counts as degenerate and answers -1, which is distinct from a miss.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.25, 0.25, 1), down, a, b, P(0, 0.0005, 0), I), -1);
    // The second point stops at z = 0.5, short of the triangle, and the ray still hits: the point
    // sets the direction, not an end.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.25, 0.25, 1), P(0.25, 0.25, 0.5), a, b, c, I), 1);

    // The bounds are asymmetric: 5e-7 beyond AB (t < 0) or BC (s + t > 1) still hits,
    // 5e-7 beyond CA (s < 0) does not.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.5, -5e-7, 1), down, a, b, c, I), 1);
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.5 + 5e-7, 0.5, 1), down, a, b, c, I), 1);
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(-5e-7, 0.5, 1), down, a, b, c, I), 0);
    // 5e-6 beyond AB misses where 5e-7 was accepted, so the built-in margin lies between the two.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.5, -5e-6, 1), down, a, b, c, I), 0);

    EXPECT_EQ(SM::Test_Intersect_Line_And_Triangle_3D(P(0.25, 0.25, -5), CGeoVector(0.0, 0.0, 1.0), a, b, c, I,
                                                      1e-6),
              1);
    EXPECT_PT(I, P(0.25, 0.25, 0));
    // From z = -5 a downward ray has the triangle behind it.
    EXPECT_EQ(SM::Test_Intersect_Ray_And_Triangle_3D(P(0.25, 0.25, -5), down, a, b, c, I), 0);
    // The line form takes the caller's tolerance.
    EXPECT_EQ(SM::Test_Intersect_Line_And_Triangle_3D(P(0.5, -0.01, 3), down, a, b, c, I, 0.1), 1);
    // The point is 0.01 beyond AB: inside a tolerance of 0.1, as in the call above, but outside
    // 1e-6.
    EXPECT_EQ(SM::Test_Intersect_Line_And_Triangle_3D(P(0.5, -0.01, 3), down, a, b, c, I, 1e-6), 0);
}

TEST(IntersectionTest, RayAndBox) {
    const CRkPoint3d lo = P(1, 1, 1), hi = P(2, 2, 2);
    EXPECT_TRUE(SM::Test_Intersect_Ray_And_BoxAABB(P(0, 0, 0), CGeoVector(1.0, 1.0, 1.0), lo, hi));
    // The ray never leaves y = 5 because that component of its direction is zero, and the box
    // spans 1 to 2 in y.
    EXPECT_FALSE(SM::Test_Intersect_Ray_And_BoxAABB(P(0, 5, 0), CGeoVector(1.0, 0.0, 0.0), lo, hi));
    // A start inside the box hits it whatever the direction.
    EXPECT_TRUE(SM::Test_Intersect_Ray_And_BoxAABB(P(1.5, 1.5, 1.5), CGeoVector(-3.0, 0.5, 0.0), lo, hi));
    // The box is behind the start: its faces would be met at parameters -2 and -1. Turning the
    // direction round, as below, makes them 1 and 2.
    EXPECT_FALSE(SM::Test_Intersect_Ray_And_BoxAABB(P(3, 3, 3), CGeoVector(1.0, 1.0, 1.0), lo, hi));
    EXPECT_TRUE(SM::Test_Intersect_Ray_And_BoxAABB(P(3, 3, 3), CGeoVector(-1.0, -1.0, -1.0), lo, hi));

    // The core step handles one axis and narrows the running interval of ray parameters. Starting
    // from a huge interval lets a single axis set both ends.
    double tMin = -1e300, tMax = 1e300;
    // Start 0, direction 2, extent 1 to 3: the ray enters at (1 - 0) / 2 = 0.5 and leaves at (3 -
    // 0) / 2 = 1.5.
    EXPECT_TRUE(SM::Test_Intersect_Ray_And_BoxAABB_Core(tMin, tMax, 0.0, 2.0, 1.0, 3.0));
    EXPECT_DOUBLE_EQ(tMin, 0.5);
    EXPECT_DOUBLE_EQ(tMax, 1.5);
    // With a zero direction there is nothing to divide by; the start 5 outside 1 to 3 settles the
    // answer.
    EXPECT_FALSE(SM::Test_Intersect_Ray_And_BoxAABB_Core(tMin, tMax, 5.0, 0.0, 1.0, 3.0));
}

// Codes: 0 for parallel planes apart, 1 for the same plane, 2 for a common line, which is returned
// as two points on it.
TEST(IntersectionTest, PlaneAndPlane) {
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    EXPECT_EQ(SM::Test_Insersect_Plane_And_Plane_3D(P(0, 0, 0), CGeoVector(0.0, 0.0, 1.0), P(2, 0, 0),
                                                    CGeoVector(1.0, 0.0, 0.0), I0, I1),
              2);
    EXPECT_PT(I0, P(2, 0, 0));
    EXPECT_PT(I1, P(2, 1, 0));
    // The normals differ in length but not in direction, so z = 0 and z = 1 must still be seen as
    // parallel.
    EXPECT_EQ(SM::Test_Insersect_Plane_And_Plane_3D(P(0, 0, 0), CGeoVector(0.0, 0.0, 1.0), P(0, 0, 1),
                                                    CGeoVector(0.0, 0.0, 2.0), I0, I1),
              0);
    EXPECT_EQ(SM::Test_Insersect_Plane_And_Plane_3D(P(0, 0, 0), CGeoVector(0.0, 0.0, 1.0), P(4, 5, 0),
                                                    CGeoVector(0.0, 0.0, 1.0), I0, I1),
              1);
    // A tilted pair: the line lies in both planes.
    const CGeoVector n1(1.0, 1.0, 1.0), n2(1.0, -2.0, 0.5);
    // ASSERT and not EXPECT, because the loop below reads both points and they mean nothing
    // without a common line.
    ASSERT_EQ(SM::Test_Insersect_Plane_And_Plane_3D(P(1, 0, 0), n1, P(0, 0, 2), n2, I0, I1), 2);
    for (CRkPoint3d const& p : {I0, I1}) {
        // A point lies in a plane when its offset from the plane's point is at right angles to the
        // normal. This checks the line without fixing which two of its points are returned.
        EXPECT_NEAR(n1 * CGeoVector(p - P(1, 0, 0)), 0.0, 1e-12);
        EXPECT_NEAR(n2 * CGeoVector(p - P(0, 0, 2)), 0.0, 1e-12);
    }
    EXPECT_EQ(SM::Test_State_Plane_And_Plane_3D(P(1, 0, 0), n1, P(0, 0, 2), n2), 2);
    // Equal normals, and n1 * (1, 0, 0) = 1, so the planes are apart. With (1, -1, 0) below the
    // product is 0 and they coincide.
    EXPECT_EQ(SM::Test_State_Plane_And_Plane_3D(P(0, 0, 0), n1, P(1, 0, 0), n1), 0);
    EXPECT_EQ(SM::Test_State_Plane_And_Plane_3D(P(0, 0, 0), n1, P(1, -1, 0), n1), 1);
}

TEST(IntersectionTest, PointSideAgainstANormalisedPlane) {
    // PointToUnitPlane with the normal normalised once and its offset answers as PointToPlane for every
    // point: tilted and short normals (a normal shorter than 1e-6 is used as it is), points on, near and
    // off the plane, the tolerance at its edges.
    struct Plane {
        // Any point of the plane; the normal beside it need not have length 1.
        CRkPoint3d p0;
        CGeoVector n;
    } planes[] = {
        {P(0, 0, 0), CGeoVector(0.0, 0.0, 3.0)},
        {P(1.5, -2.0, 0.25), CGeoVector(0.3, -1.7, 0.9)},
        {P(100.0, 200.0, -50.0), CGeoVector(1e-3, 2e-3, -5e-4)},
        {P(0.1, 0.2, 0.3), CGeoVector(1e-7, 0.0, 2e-7)},
    };
    // A fixed seed makes a failing point come up again on the next run of the same build.
    std::mt19937_64 gen(77);
    // The second range reaches 2e-6 to either side, so points fall both inside and outside the
    // 1e-6 tolerance.
    std::uniform_real_distribution<double> coord(-3.0, 3.0), off(-2e-6, 2e-6);
    for (Plane const& pl : planes) {
        SCOPED_TRACE(testing::Message() << pl.p0 << " normal " << pl.n.x << "," << pl.n.y << "," << pl.n.z);
        CGeoVector unit = pl.n;
        unit.Normalize();
        // unit * p - offset is then the signed distance of p from the plane, with no need for the
        // plane's point.
        const double offset = unit * CGeoVector(pl.p0);
        for (int k = 0; k < 200; ++k) {
            CRkPoint3d p(pl.p0.x + coord(gen), pl.p0.y + coord(gen), pl.p0.z + coord(gen));
            if (k % 2) {
                // Onto the plane, then just off it.
                const double d = unit * CGeoVector(p - pl.p0);
                // Taking away d lands the point on the plane and off(gen) leaves it a hair to one
                // side. This needs a normal of length 1: with the normal 1e-7, 0, 2e-7, which
                // stays short, the point hardly moves.
                p = p - CRkPoint3d(unit.x, unit.y, unit.z) * (d + off(gen));
            }
            for (double tol : {0.0, 1e-6, 1e-3})
                EXPECT_EQ(SM::PointToUnitPlane(p, unit, offset, tol), SM::PointToPlane(p, pl.p0, pl.n, tol)) << p;
        }
    }
}

TEST(IntersectionTest, TriangleCutTable) {
    struct Case {
        CRkPoint3d a, b, c;
        // 0 when the plane misses the triangle, 1 when the triangle lies in it, 2 when there is a
        // cut. A corner that merely touches is also 2, with both ends equal.
        int code;
        // The order of the ends is checked too. With corners at z = -1, 1, 1 the cut starts on AB
        // at (0.5, 0, 0) and ends on CA at (0, 0.5, 0).
        CRkPoint3d i0, i1;
    } cases[] = {
        {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 1, kUntouched, kUntouched},
        {P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), 0, kUntouched, kUntouched},
        {P(0, 0, -1), P(1, 0, -2), P(0, 1, -1), 0, kUntouched, kUntouched},
        {P(0, 0, -1), P(1, 0, 1), P(0, 1, 1), 2, P(0.5, 0, 0), P(0, 0.5, 0)},
        {P(0, 0, 1), P(1, 0, -1), P(0, 1, 1), 2, P(0.5, 0, 0), P(0.5, 0.5, 0)},
        {P(0, 0, 0), P(1, 0, 1), P(0, 1, 1), 2, P(0, 0, 0), P(0, 0, 0)},
        {P(0, 0, 0), P(1, 0, 1), P(0, 1, -1), 2, P(0, 0, 0), P(0.5, 0.5, 0)},
        {P(0, 0, 0), P(1, 0, 0), P(0, 1, 1), 2, P(0, 0, 0), P(1, 0, 0)},
        {P(0, 0, 1), P(1, 0, 0), P(0, 1, 0), 2, P(1, 0, 0), P(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.c);
        // Separate fresh outputs for the two forms, so that rows expecting the marker prove that
        // nothing was written.
        CRkPoint3d g0 = kUntouched, g1 = kUntouched, h0 = kUntouched, h1 = kUntouched;
        EXPECT_EQ(SM::Test_Intersect_Tri_And_Plane_3D(c.a, c.b, c.c, P(0, 0, 0), CGeoVector(0.0, 0.0, 3.0), g0, g1,
                                                      1e-6),
                  c.code);
        // This form cuts with a level plane, given only by its height, here 0.
        EXPECT_EQ(SM::Test_SPIntersect_Tri_And_Plane_3D(c.a, c.b, c.c, 0.0, h0, h1), c.code);
        EXPECT_PT(g0, c.i0, 1e-12);
        EXPECT_PT(g1, c.i1, 1e-12);
        EXPECT_PT(h0, c.i0, 1e-12);
        EXPECT_PT(h1, c.i1, 1e-12);
        // The same cut with the corners classified beforehand against the normalised plane.
        CGeoVector unit(0.0, 0.0, 3.0);
        unit.Normalize();
        const double offset = unit * CGeoVector(P(0, 0, 0));
        // The sides must be in the order a, b, c and belong to the plane passed below. The
        // tolerance is used up here, so that overload takes none.
        const int side[3] = {SM::PointToUnitPlane(c.a, unit, offset, 1e-6), SM::PointToUnitPlane(c.b, unit, offset, 1e-6),
                             SM::PointToUnitPlane(c.c, unit, offset, 1e-6)};
        CRkPoint3d s0 = kUntouched, s1 = kUntouched;
        EXPECT_EQ(SM::Test_Intersect_Tri_And_Plane_3D(c.a, c.b, c.c, side, P(0, 0, 0), CGeoVector(0.0, 0.0, 3.0), s0, s1),
                  c.code);
        EXPECT_PT(s0, c.i0, 1e-12);
        EXPECT_PT(s1, c.i1, 1e-12);
    }
    // A plane at another height.
    CRkPoint3d h0, h1;
    EXPECT_EQ(SM::Test_SPIntersect_Tri_And_Plane_3D(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), 1.0, h0, h1), 0);
    // Edges AB and CA climb from 0 to 4, so height 1 is reached a quarter of the way along: (1, 0,
    // 1) and (0, 1, 1).
    EXPECT_EQ(SM::Test_SPIntersect_Tri_And_Plane_3D(P(0, 0, 0), P(4, 0, 4), P(0, 4, 4), 1.0, h0, h1), 2);
    EXPECT_PT(h0, P(1, 0, 1));
    EXPECT_PT(h1, P(0, 1, 1));
}

TEST(IntersectionTest, ShortNormalStillGivesTheCrossings) {
    // A normal long enough to classify the corners but so short that N * (edge) falls below the segment
    // test's 1e-6 still gives the crossings on the edges, as a long one does.
    struct Case {
        char const* name;
        // The edges below rise by 0.08, so N * (edge) is 7.2e-7 for length 9e-6 and 2.4e-7 for
        // 3e-6, both under 1e-6; length 3 is the reference.
        CGeoVector n;
    } cases[] = {{"length 3", CGeoVector(0.0, 0.0, 3.0)},
                 {"length 9e-6", CGeoVector(0.0, 0.0, 9e-6)},
                 {"length 3e-6", CGeoVector(0.0, 0.0, 3e-6)}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CRkPoint3d i0 = kUntouched, i1 = kUntouched;
        EXPECT_EQ(SM::Test_Intersect_Tri_And_Plane_3D(P(0, 0, -0.04), P(1, 0, 0.04), P(0, 1, 0.04), P(0, 0, 0), c.n, i0,
                                                      i1, 1e-6),
                  2);
        EXPECT_PT(i0, P(0.5, 0, 0), 1e-12);
        EXPECT_PT(i1, P(0, 0.5, 0), 1e-12);
        // One corner on the plane and the opposite edge crossed.
        i0 = i1 = kUntouched;
        // B and C are 0.04 below and above the plane, so edge BC is crossed at its middle, (0.5,
        // 0.5, 0).
        EXPECT_EQ(SM::Test_Intersect_Tri_And_Plane_3D(P(0, 0, 0), P(1, 0, -0.04), P(0, 1, 0.04), P(0, 0, 0), c.n, i0,
                                                      i1, 1e-6),
                  2);
        EXPECT_PT(i0, P(0, 0, 0), 1e-12);
        EXPECT_PT(i1, P(0.5, 0.5, 0), 1e-12);
    }
    // A triangle of sides 3e-3 (normal 9e-6 long) crossed by a large upright one: the piece is where the
    // two overlap, both ends on the line y = 1e-3.
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    // At y = 1e-3 the small triangle spans x from 0 to 2e-3, and the large one at z = 0 starts at
    // x = 1e-3. They share 1e-3 to 2e-3.
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(P(0, 0, 0), P(3e-3, 0, 0), P(0, 3e-3, 0), P(1e-3, 1e-3, -0.04),
                                                P(1e-3, 1e-3, 0.04), P(10, 1e-3, 0), I0, I1),
              2);
    EXPECT_PT(I0, P(1e-3, 1e-3, 0), 1e-12);
    EXPECT_PT(I1, P(2e-3, 1e-3, 0), 1e-12);
}

// Codes of the plain form: -1 for a degenerate triangle, 0 for no meeting, 1 for triangles in one
// plane, 2 for a common piece.
TEST(IntersectionTest, TrianglePairs) {
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    const CRkPoint3d A1 = P(0, 0), B1 = P(2, 0), C1 = P(0, 2);
    // The second triangle stands on y = 0.5 and covers x from 0.5 to 3 at z = 0. The first ends
    // there at x = 1.5, which bounds the piece.
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(A1, B1, C1, P(0.5, 0.5, -1), P(0.5, 0.5, 1), P(3, 0.5, 0), I0, I1), 2);
    EXPECT_PT(I0, P(0.5, 0.5, 0));
    EXPECT_PT(I1, P(1.5, 0.5, 0));
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(A1, B1, C1, P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), I0, I1), 0);
    // Code 1 says only that the planes coincide: these two triangles are well apart and still give
    // it.
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(A1, B1, C1, P(5, 5), P(6, 5), P(5, 6), I0, I1), 1);
    // A second triangle that only touches with a corner.
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(A1, B1, C1, P(0.5, 0.5, 0), P(0.5, 1.5, 1), P(1.5, 0.5, 1), I0, I1), 2);
    EXPECT_PT(I0, P(0.5, 0.5, 0));
    EXPECT_PT(I1, P(0.5, 0.5, 0));

    // Only 1e-7 from A1, so a triangle using both has practically no area.
    const CRkPoint3d near = P(1e-7, 0, 0);
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(A1, near, C1, P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), I0, I1), -1);
    EXPECT_EQ(SM::Test_Intersect_Tri_And_Tri_3D(P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), A1, near, C1, I0, I1), -1);
    EXPECT_EQ(SM::IntersectTriAndTri3D(A1, near, C1, P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), I0, I1, 1e-6, 0.01), -1);
    // The snapping form tells which triangle is degenerate, -1 for the first and -2 for the
    // second, where the plain form answers -1 for either.
    EXPECT_EQ(SM::IntersectTriAndTri3D(P(0, 0, 1), P(1, 0, 1), P(0, 1, 1), A1, near, C1, I0, I1, 1e-6, 0.01), -2);

    // Snapping: a single touching point near a corner of T1 becomes that corner.
    EXPECT_EQ(SM::IntersectTriAndTri3D(A1, B1, C1, P(1.995, 0.004, 0), P(3, 1, 1), P(3, -1, 1), I0, I1, 1e-6, 0.01),
              3);
    // The touching point is about 0.0064 from B1, within the snap distance 0.01. The zero
    // tolerance demands the corner itself and not a point near it.
    EXPECT_PT(I0, B1, 0.0);
    EXPECT_PT(I1, B1, 0.0);
    // The ends of this piece are far from the corners of T1, so the code stays 2 and the points
    // are left as they were.
    EXPECT_EQ(SM::IntersectTriAndTri3D(A1, B1, C1, P(0.5, 0.5, -1), P(0.5, 0.5, 1), P(3, 0.5, 0), I0, I1, 1e-6, 0.01),
              2);
    EXPECT_PT(I1, P(1.5, 0.5, 0));
    // A crossing piece whose ends both snap to one corner collapses to a point.
    EXPECT_EQ(SM::IntersectTriAndTri3D(A1, B1, C1, P(0.004, 0.002, -1), P(0.004, 0.002, 1), P(-1, 0.002, 0), I0, I1,
                                       1e-6, 0.01),
              3);
    // The piece runs from x = 0 to 0.004 at y = 0.002, so both ends are less than 0.005 from A1.
    EXPECT_PT(I0, A1, 0.0);

    // No distance is negative, so -1 shows whether d was written.
    double d = -1.0;
    EXPECT_TRUE(SM::Test_Dist_Tri_And_Tri_3D(P(0, 0, 0), P(3, 0, 0), P(0, 3, 0), P(0, 0, 5), P(3, 0, 5), P(0, 3, 5), d));
    EXPECT_DOUBLE_EQ(d, 5.0);
    EXPECT_TRUE(SM::Test_Dist_Tri_And_Tri_3D(A1, B1, C1, P(0.5, 0.5, -1), P(0.5, 0.5, 1), P(3, 0.5, 0), d));
    EXPECT_DOUBLE_EQ(d, 0.0);
    d = -1.0;
    // A degenerate triangle makes the call fail, and d must keep its earlier value.
    EXPECT_FALSE(SM::Test_Dist_Tri_And_Tri_3D(A1, near, C1, P(0, 0, 5), P(3, 0, 5), P(0, 3, 5), d));
    EXPECT_EQ(d, -1.0);
}

TEST(IntersectionTest, MapSegmentAndTriangle) {
    CRkPoint3d O0 = kUntouched, O1 = kUntouched;
    ASSERT_TRUE(SM::Test_Intersect_MapSeg_And_Tri_3D(P(0, 0, 0), P(2, 0, 0), P(0, 2, 2), P(-1, 0.5, 7), P(3, 0.5, 7),
                                                     O0, O1));
    // The triangle's surface is z = y, so the piece at y = 0.5 lies at z = 0.5. The segment's own
    // height of 7 plays no part.
    EXPECT_PT(O0, P(0, 0.5, 0.5), 1e-12);
    EXPECT_PT(O1, P(1.5, 0.5, 0.5), 1e-12);
    // The same segment given the other way round: the piece runs from the end nearer S0.
    ASSERT_TRUE(SM::Test_Intersect_MapSeg_And_Tri_3D(P(0, 0, 0), P(2, 0, 0), P(0, 2, 2), P(3, 0.5, 7), P(-1, 0.5, 7),
                                                     O0, O1));
    EXPECT_PT(O0, P(1.5, 0.5, 0.5), 1e-12);
    EXPECT_PT(O1, P(0, 0.5, 0.5), 1e-12);
    // A segment that stops inside the triangle's plan.
    ASSERT_TRUE(SM::Test_Intersect_MapSeg_And_Tri_3D(P(0, 0, 0), P(2, 0, 0), P(0, 2, 2), P(-1, 0.5, 0), P(1, 0.5, 0),
                                                     O0, O1));
    EXPECT_PT(O0, P(0, 0.5, 0.5), 1e-12);
    // The piece ends where the segment does, at x = 1, lifted onto the surface.
    EXPECT_PT(O1, P(1, 0.5, 0.5), 1e-12);
    O0 = O1 = kUntouched;
    // The segment is clear of the triangle in plan: the call returns false and leaves the outputs
    // alone.
    EXPECT_FALSE(SM::Test_Intersect_MapSeg_And_Tri_3D(P(0, 0, 0), P(2, 0, 0), P(0, 2, 2), P(5, 5, 0), P(6, 5, 0),
                                                      O0, O1));
    EXPECT_PT(O0, kUntouched);
}

TEST(IntersectionTest, SegmentAndTriangle) {
    const CRkPoint3d A = P(0, 0), B = P(1, 0), C = P(0, 1);
    struct Case {
        CRkPoint3d s0, s1;
        // Also the number of points written; the remaining outputs keep the marker.
        int code;
        // The order depends on the case. With one end strictly inside, the points run from s0 to
        // s1. When the segment only crosses or ends on edges, they follow the edges AB, BC, CA:
        // from (-1, 0.2) to (2, 0.2) the point on BC comes before the one on CA. A corner shared
        // by two edges, such as B, is reported once.
        CRkPoint3d i0, i1;
    } cases[] = {
        {P(0.25, 0.25, -1), P(0.25, 0.25, 1), 1, P(0.25, 0.25, 0), kUntouched},
        {P(0.25, 0.25, 1), P(0.25, 0.25, 2), 0, kUntouched, kUntouched},
        {P(2, 2, -1), P(2, 2, 1), 0, kUntouched, kUntouched},
        {P(0.25, 0.25, 0), P(0.25, 0.25, 1), 1, P(0.25, 0.25, 0), kUntouched},
        {P(0.2, 0.2, 0), P(0.3, 0.3, 0), 2, P(0.2, 0.2, 0), P(0.3, 0.3, 0)},
        {P(0.2, 0.2, 0), P(2, 0.2, 0), 2, P(0.2, 0.2, 0), P(0.8, 0.2, 0)},
        {P(2, 0.2, 0), P(0.2, 0.2, 0), 2, P(0.8, 0.2, 0), P(0.2, 0.2, 0)},
        {P(-1, 0.2, 0), P(2, 0.2, 0), 2, P(0.8, 0.2, 0), P(0, 0.2, 0)},
        {P(0.5, -0.5, 0), P(1.5, 0.5, 0), 1, B, kUntouched},
        {P(2, 2, 0), P(3, 3, 0), 0, kUntouched, kUntouched},
        {P(0.5, -1, 0), P(0.5, 2, 0), 2, P(0.5, 0, 0), P(0.5, 0.5, 0)},  // crosses AB and BC
        {P(-1, 0.5, 0), P(0.5, 0.5, 0), 2, P(0.5, 0.5, 0), P(0, 0.5, 0)},  // ends on BC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s0 << c.s1);
        CRkPoint3d I0 = kUntouched, I1 = kUntouched;
        EXPECT_EQ(SM::Test_Intersect_Seg_And_Tri_3D(A, B, C, c.s0, c.s1, I0, I1), c.code);
        EXPECT_PT(I0, c.i0, 1e-12);
        EXPECT_PT(I1, c.i1, 1e-12);
    }
    // A degenerate triangle holds nothing.
    CRkPoint3d I0 = kUntouched, I1 = kUntouched;
    // The three corners lie on one line and the segment passes straight through it at (0.5, 0, 0),
    // yet nothing is reported.
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Tri_3D(A, B, P(2, 0), P(0.5, 0, -1), P(0.5, 0, 1), I0, I1), 0);
    EXPECT_EQ(SM::Test_Intersect_Seg_And_Tri_3D(A, A, C, P(0, 0.5, -1), P(0, 0.5, 1), I0, I1), 0);
    EXPECT_PT(I0, kUntouched);
}

}  // namespace
