/*
 * Pins down the results of the triangle, line, segment and plane functions with small cases whose
 * answers can be worked out by hand. Most triangle checks share one right triangle in the plane z
 * = 0, so a height is simply z and a foot point can be read off. Degenerate input is checked next
 * to ordinary input, because it has its own answers: a code, a negative value, or a distance to a
 * point. Where a function fills output arguments, they are preset to odd values to show that a
 * refusal leaves them alone.
 */
#include "math/mesh/RkSpaceMath.h"

#include <gtest/gtest.h>

#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// Counter-clockwise seen from +z, so the order A, B, C has the normal +z and A, C, B has -z.
const CRkPoint3d kA(0.0, 0.0, 0.0), kB(1.0, 0.0, 0.0), kC(0.0, 1.0, 0.0);

// The codes follow the order of the corners passed in: -4, -5, -6 for the first, second and third
// corner, -1, -2, -3 for the edges first-second, second-third and third-first, 1, 2, 3 for outside
// beyond those edges, 0 for inside and 4 for off the plane. Swapping b and c therefore turns (0.5,
// 0, 0) from -1 into -3, while the edge between b and c stays number 2.
TEST(SpaceMathTest, PointInTriangleCodes) {
    struct Case {
        CRkPoint3d p;
        int ccw;        // corners a, b, c
        int cw;         // corners a, c, b
        int samePlane;  // a, b, c without the plane test
    } cases[] = {
        {CRkPoint3d(0.0, 0.0, 0.0), -4, -4, -4},
        {CRkPoint3d(1.0, 5e-7, 0.0), -5, -6, -5},   // within 1e-6 of b
        {CRkPoint3d(0.0, 1.0, 0.0), -6, -5, -6},
        {CRkPoint3d(0.5, 0.0, 0.0), -1, -3, -1},
        {CRkPoint3d(0.5, 0.5, 0.0), -2, -2, -2},
        {CRkPoint3d(0.0, 0.5, 0.0), -3, -1, -3},
        {CRkPoint3d(0.2, 0.2, 0.0), 0, 0, 0},
        {CRkPoint3d(2.0, 2.0, 0.0), 2, 2, 2},
        {CRkPoint3d(0.5, -1.0, 0.0), 1, 3, 1},
        {CRkPoint3d(-1.0, 0.5, 0.0), 3, 1, 3},
        {CRkPoint3d(0.2, 0.2, 0.01), 4, 4, 0},
        {CRkPoint3d(0.2, 0.2, 5e-7), 0, 0, 0},      // within 1e-6 of the plane
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        EXPECT_EQ(CRkSpaceMath::IsPtInTri3D(kA, kB, kC, c.p), c.ccw);
        EXPECT_EQ(CRkSpaceMath::IsPtInTri3D(kA, kC, kB, c.p), c.cw);
        EXPECT_EQ(CRkSpaceMath::IsPtInTri3D_SamePlane(kA, kB, kC, c.p), c.samePlane);
    }
}

TEST(SpaceMathTest, PointInDegenerateTriangle) {
    const CRkPoint3d line(2.0, 0.0, 0.0);
    // The point lies in the middle of the flattened triangle, yet the answer is 4 and not an edge
    // code: without a normal there is no plane to be on.
    EXPECT_EQ(CRkSpaceMath::IsPtInTri3D(kA, kB, line, CRkPoint3d(0.5, 0.0, 0.0)), 4);
    EXPECT_EQ(CRkSpaceMath::IsPtInTri3D(kA, kA, kC, CRkPoint3d(0.5, 0.0, 0.0)), 4);
    // A corner answers before any plane test, even for a degenerate triangle.
    EXPECT_EQ(CRkSpaceMath::IsPtInTri3D(kA, kB, line, line), -6);
}

TEST(SpaceMathTest, PointOnTwoEdgesTakesTheNearest) {
    // A sliver triangle: a point near its sharp corner lies on two edges
    // within the direction tolerance; the nearer edge answers.
    const CRkPoint3d a(0.0, 0.0, 0.0), b(1000.0, 0.0, 0.0), c(1000.0, 1e-4, 0.0);
    // At x = 1 the long edge from c to a is at y = 1e-7, so the point is 1e-7 from it and exactly
    // on the edge a-b; the answer is -1 and not -3.
    const int code = CRkSpaceMath::IsPtInTri3D(a, b, c, CRkPoint3d(1.0, 0.0, 0.0));
    EXPECT_EQ(code, -1);
}

TEST(SpaceMathTest, SquaredDistanceToTriangle) {
    // The result is squared: a height of 3 above the inside gives 9.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::CalDistPtToTri(CRkPoint3d(0.2, 0.2, 3.0), kA, kB, kC), 9.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::CalDistPtToTri(CRkPoint3d(2.0, 0.0, 0.0), kA, kB, kC), 1.0);
    // The nearest place is corner b, 1 away in x and 2 in z: 1 + 4 = 5.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::CalDistPtToTri(CRkPoint3d(2.0, 0.0, 2.0), kA, kB, kC), 5.0);
    // The nearest place is the middle of the slanted edge, (0.5, 0.5, 0): 0.25 + 0.25.
    EXPECT_NEAR(CRkSpaceMath::CalDistPtToTri(CRkPoint3d(1.0, 1.0, 0.0), kA, kB, kC), 0.5, 1e-12);
    // A repeated corner or collinear corners give -1, which no squared distance can be, so a
    // caller has to look at the sign before taking a root or a minimum.
    EXPECT_EQ(CRkSpaceMath::CalDistPtToTri(CRkPoint3d(0.5, 0.5, 1.0), kA, kA, kC), -1.0);
    EXPECT_EQ(CRkSpaceMath::CalDistPtToTri(CRkPoint3d(0.5, 0.5, 1.0), kA, kB, CRkPoint3d(2.0, 0.0, 0.0)), -1.0);
}

TEST(SpaceMathTest, LineAndSegmentDistances) {
    const CRkPoint3d p1(0.0, 0.0, 0.0), p2(1.0, 0.0, 0.0), q1(2.0, 0.0, 0.0), q2(3.0, 0.0, 0.0);
    // The segments lie on one line with a gap from x = 1 to x = 2; as endless lines they coincide,
    // hence 0 in the next check.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Seg_To_Seg_3D(p1, p2, q1, q2), 1.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Line_To_Line_3D(p1, p2, q1, q2), 0.0);
    // Skew lines one apart in z whose segments cross in plan.
    const CRkPoint3d r1(0.5, -1.0, 1.0), r2(0.5, 1.0, 1.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Line_To_Line_3D(p1, p2, r1, r2), 1.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Seg_To_Seg_3D(p1, p2, r1, r2), 1.0);
    // Parallel lines 2 apart.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Line_To_Line_3D(p1, p2, CRkPoint3d(5.0, 2.0, 0.0),
                                                            CRkPoint3d(7.0, 2.0, 0.0)),
                     2.0);
    // A second line without direction is a point: distance to the first line.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Line_To_Line_3D(p1, p2, CRkPoint3d(5.0, 3.0, 4.0),
                                                            CRkPoint3d(5.0, 3.0, 4.0)),
                     5.0);
    // With no direction on either side, both functions fall back to the distance between the two
    // points.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Line_To_Line_3D(p1, p1, q1, q1), 2.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Seg_To_Seg_3D(p1, p1, q1, q1), 2.0);
}

TEST(SpaceMathTest, PointToLineAndSegment) {
    // The foot on the endless line would be at x = -1, before the start, so the start (0, 0, 0)
    // answers with the root of 2. The line form below gives 1 for the same point.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(-1, 1, 0, 0, 0, 0, 2, 0, 0), std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(1, 1, 0, 0, 0, 0, 2, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(4, 0, 0, 0, 0, 0, 2, 0, 0), 2.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(4, 0, 3, 0, 0, 0, 0, 0, 0), 5.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_Line3D_Adv(-1, 1, 0, 0, 0, 0, 2, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_Line3D_Adv(4, 0, 3, 0, 0, 0, 0, 0, 0), 5.0);  // A = B
}

TEST(SpaceMathTest, PointToPlane) {
    CRkPoint3d foot;
    // The normal has length 10 and the point is below the plane, yet the result is 4: the length
    // is divided out and the sign dropped.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_Plane_3D(CRkPoint3d(1.0, 2.0, -3.0), CRkPoint3d(5.0, 5.0, 1.0),
                                                             CGeoVector(0.0, 0.0, 10.0), foot),
                     4.0);
    EXPECT_DOUBLE_EQ(foot.z, 1.0);
    EXPECT_DOUBLE_EQ(foot.x, 1.0);
    // A zero normal leaves only the plane's point: the distance goes to it (3, 4, 5) and it
    // becomes the foot.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Dist_Point_To_Plane_3D(CRkPoint3d(3.0, 4.0, 0.0), CRkPoint3d(),
                                                             CGeoVector(), foot),
                     5.0);
    EXPECT_TRUE(foot == CRkPoint3d());

    struct Case {
        CRkPoint3d p;
        CGeoVector n;
        int expected;
    } cases[] = {
        {CRkPoint3d(0.0, 0.0, 5e-7), CGeoVector(0.0, 0.0, 10.0), 0},
        {CRkPoint3d(0.0, 0.0, 2e-6), CGeoVector(0.0, 0.0, 10.0), 1},
        {CRkPoint3d(0.0, 0.0, 2e-6), CGeoVector(0.0, 0.0, 1e-3), 1},
        {CRkPoint3d(0.0, 0.0, -2e-6), CGeoVector(0.0, 0.0, 3.0), -1},
        {CRkPoint3d(7.0, 7.0, 1.0), CGeoVector(0.0, 0.0, -1.0), -1},
    };
    // The tolerance applies to the true height, not to the raw product with the normal: 5e-7 times
    // 10 would be 5e-6 and wrongly count as above, and 2e-6 times 1e-3 would be 2e-9 and wrongly
    // count as on the plane.
    for (const Case& c : cases)
        EXPECT_EQ(CRkSpaceMath::PointToPlane(c.p, CRkPoint3d(), c.n, 1e-6), c.expected) << c.p.z;
}

TEST(SpaceMathTest, PlanesFromThreePoints) {
    const CGeoVector a(0.0, 0.0, 0.0), b(1.0, 0.0, 0.0), c(0.0, 1.0, 0.0), line(2.0, 0.0, 0.0);
    CGeoVector n;
    double d = 99.0;
    ASSERT_EQ(CRkSpaceMath::PlaneFromPoints(a, b, c, n, d), 1);
    EXPECT_EQ(n.z, 1.0);
    EXPECT_EQ(d, 0.0);
    ASSERT_EQ(CRkSpaceMath::PlaneFromPoints(CGeoVector(0.0, 0.0, 2.0), CGeoVector(3.0, 0.0, 2.0),
                                            CGeoVector(0.0, 3.0, 2.0), n, d),
              1);
    // The plane is n . p + d = 0 with a unit normal, so z = 2 gives d = -2 although the sides are
    // 3 long.
    EXPECT_EQ(d, -2.0);
    // Here the normal is used at its given length: -(4 * 2) = -8.
    EXPECT_DOUBLE_EQ(CRkSpaceMath::Get_Plane_D(CGeoVector(0.0, 0.0, 4.0), CRkPoint3d(1.0, 1.0, 2.0)), -8.0);

    d = 99.0;
    EXPECT_EQ(CRkSpaceMath::PlaneFromPoints(a, b, line, n, d), 0);
    EXPECT_EQ(d, 99.0);
    CRkPoint3d p(7.0, 7.0, 7.0);
    EXPECT_EQ(CRkSpaceMath::PlaneFromPoints(a, a, c, n, p), 0);
    EXPECT_TRUE(p == CRkPoint3d(7.0, 7.0, 7.0));
    // Exchanging two corners turns the normal over.
    ASSERT_EQ(CRkSpaceMath::PlaneFromPoints(a, c, b, n, p), 1);
    EXPECT_EQ(n.z, -1.0);
    EXPECT_TRUE(p == CRkPoint3d());

    // The Ex form keeps the unnormalised normal and accepts collinear corners.
    ASSERT_EQ(CRkSpaceMath::PlaneFromPointsEx(a, CGeoVector(2.0, 0.0, 0.0), CGeoVector(0.0, 3.0, 0.0), n, p), 1);
    EXPECT_EQ(n.z, 6.0);
    // Success does not promise a usable normal here: collinear corners return 1 with a normal of
    // length zero, and only the repeated corner below is refused.
    ASSERT_EQ(CRkSpaceMath::PlaneFromPointsEx(a, b, line, n, p), 1);
    EXPECT_EQ(n.Length(), 0.0);
    EXPECT_EQ(CRkSpaceMath::PlaneFromPointsEx(a, b, b, n, p), 0);
}

TEST(SpaceMathTest, DegenerateTriangleTestIsCoarse) {
    // The limit lies between heights of 0.0005 and 0.002 over a side of 1, far above the 1e-6 used
    // for points and planes.
    EXPECT_TRUE(CRkSpaceMath::IsTriDegenerate(kA, kB, CRkPoint3d(0.0, 0.0005, 0.0)));
    EXPECT_FALSE(CRkSpaceMath::IsTriDegenerate(kA, kB, CRkPoint3d(0.0, 0.002, 0.0)));
    EXPECT_FALSE(CRkSpaceMath::IsTriDegenerate(kA, kB, kC));
}

TEST(SpaceMathTest, PointInSegmentRanges) {
    const CRkPoint3d a(0.0, 0.0, 0.0), b(10.0, 0.0, 0.0);
    EXPECT_EQ(CRkSpaceMath::Is_Point_In_Seg_2D(CRkPoint3d(5.0, 100.0, 0.0), a, b), 1);  // only x is tested
    // The ends may come in either order.
    EXPECT_EQ(CRkSpaceMath::Is_Point_In_Seg_2D(CRkPoint3d(10.0, 0.0, 0.0), b, a), 1);   // inclusive
    EXPECT_EQ(CRkSpaceMath::Is_Point_In_Seg_2D(CRkPoint3d(10.5, 0.0, 0.0), a, b), 0);
    const CRkPoint3d up(5e-7, 4.0, 0.0);  // upright: the y range decides
    EXPECT_EQ(CRkSpaceMath::Is_Point_In_Seg_2D(CRkPoint3d(100.0, 2.0, 0.0), a, up), 1);
    EXPECT_EQ(CRkSpaceMath::Is_Point_In_Seg_2D(CRkPoint3d(0.0, 4.5, 0.0), a, up), 0);

    // The segment runs from x = 0 to 2. An overshoot of 5e-7 is accepted at both ends and 1e-5 is
    // not; a point 1e-3 to the side is refused even though its x is in range.
    struct Case {
        double px;
        double py;
        int expected;
    } cases[] = {{1.0, 0.0, 1}, {2.0000005, 0.0, 1}, {2.00001, 0.0, 0}, {-5e-7, 0.0, 1}, {1.0, 1e-3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CRkSpaceMath::JH_TestPointIn_LineSection3D(c.px, c.py, 0, 0, 0, 0, 2, 0, 0), c.expected) << c.px;
}

}  // namespace
