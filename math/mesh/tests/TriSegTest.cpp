/*
 * Checks corner swapping in CRkTri3d and three operations of CRkSeg3d: dividing a segment into
 * points, comparing two segments and deciding whether two lie in one plane. The cases share no
 * state, so they can run in any order. The segment checks probe both sides of a tolerance near
 * 1e-6, and the comparisons are tried with ends or arguments exchanged.
 */
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkTri3d.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TriTest, InvertSwapsTheFirstTwoCorners) {
    const CRkPoint3d p0(0.0, 0.0, 0.0), p1(1.0, 0.0, 0.0), p2(0.0, 1.0, 0.0);
    CRkTri3d tri(p0, p1, p2);
    tri.Invert();
    EXPECT_TRUE(tri.pt[0] == p1);
    EXPECT_TRUE(tri.pt[1] == p0);
    EXPECT_TRUE(tri.pt[2] == p2);
    CRkTri3d copy(tri);
    // Inverting twice restores the first order, and does so here on a copy, so that the original
    // can show it kept its own corners.
    copy.Invert();
    EXPECT_TRUE(copy.pt[0] == p0);
    EXPECT_TRUE(copy.pt[1] == p1);
    EXPECT_TRUE(tri.pt[0] == p1);  // the copy is independent
    EXPECT_TRUE(CRkTri3d().pt[2] == CRkPoint3d());
}

TEST(SegTest, AverageAppendsEvenlySpacedPoints) {
    const CRkSeg3d seg(CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(3.0, 0.0, 3.0));
    std::vector<CRkPoint3d> pts{CRkPoint3d(9.0, 9.0, 9.0)};
    // Three parts give four points, both ends included: the step is (3, 0, 3) / 3 = (1, 0, 1).
    ASSERT_TRUE(seg.Average(3, pts));
    ASSERT_EQ(pts.size(), 5u);  // appended after what was there
    EXPECT_TRUE(pts[0] == CRkPoint3d(9.0, 9.0, 9.0));
    EXPECT_TRUE(pts[1] == CRkPoint3d(0.0, 0.0, 0.0));
    EXPECT_TRUE(pts[2] == CRkPoint3d(1.0, 0.0, 1.0));
    EXPECT_TRUE(pts[3] == CRkPoint3d(2.0, 0.0, 2.0));
    EXPECT_TRUE(pts[4] == CRkPoint3d(3.0, 0.0, 3.0));

    // The last point is the end itself, the inner ones accumulate the step.
    const CRkSeg3d tenth(CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 0.0, 0.0));
    std::vector<CRkPoint3d> fine;
    ASSERT_TRUE(tenth.Average(10, fine));
    ASSERT_EQ(fine.size(), 11u);
    // Compared exactly: ten additions of 0.1 in double give slightly less than 1.0, so a purely
    // accumulated last point would fail here.
    EXPECT_EQ(fine[10].x, 1.0);
    double accumulated = 0.0;
    for (int i = 0; i < 3; ++i)
        accumulated += 0.1;
    EXPECT_EQ(fine[3].x, accumulated);

    std::vector<CRkPoint3d> none;
    // A part count below one is refused and the list stays untouched.
    EXPECT_FALSE(seg.Average(0, none));
    EXPECT_FALSE(seg.Average(-2, none));
    EXPECT_TRUE(none.empty());
}

TEST(SegTest, IsSameSegInEitherOrder) {
    const CRkPoint3d a(0.0, 0.0, 0.0), b(1.0, 2.0, 3.0);
    EXPECT_TRUE(CRkSeg3d::IsSameSeg(a, b, a, b));
    // The ends are exchanged and one is off by 5e-7, which still counts as the same point; the
    // next check is off by about 1e-6 and no longer does.
    EXPECT_TRUE(CRkSeg3d::IsSameSeg(a, b, b, CRkPoint3d(5e-7, 0.0, 0.0)));
    EXPECT_FALSE(CRkSeg3d::IsSameSeg(a, b, a, CRkPoint3d(1.0, 2.0, 3.000001)));
    // One shared end is not enough; both must find a partner.
    EXPECT_FALSE(CRkSeg3d::IsSameSeg(a, b, a, a));
}

TEST(SegTest, IsSamePlane) {
    const CRkSeg3d base(CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 0.0, 0.0));
    struct Case {
        CRkSeg3d other;
        bool expected;
    } cases[] = {
        {CRkSeg3d(CRkPoint3d(0.0, 1.0, 0.0), CRkPoint3d(5.0, 3.0, 0.0)), true},         // both in z = 0
        {CRkSeg3d(CRkPoint3d(0.0, 1.0, 0.0), CRkPoint3d(5.0, 3.0, 5e-7)), true},        // within 1e-6 of it
        {CRkSeg3d(CRkPoint3d(0.0, 1.0, 0.0), CRkPoint3d(5.0, 3.0, 1e-5)), false},       // skew
        {CRkSeg3d(CRkPoint3d(0.0, 1.0, 0.0), CRkPoint3d(0.0, 1.0, 1.0)), false},        // skew
        {CRkSeg3d(CRkPoint3d(1.0, 0.0, 0.0), CRkPoint3d(3.0, 4.0, 7.0)), true},         // shares an end
        {CRkSeg3d(CRkPoint3d(2.0, 0.0, 0.0), CRkPoint3d(3.0, 4.0, 7.0)), true},         // end on base's line
        {CRkSeg3d(CRkPoint3d(3.0, 4.0, 7.0), CRkPoint3d(3.0, 4.0, 7.0)), true},         // degenerate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.ptEnd.x << "," << c.other.ptEnd.y << "," << c.other.ptEnd.z);
        EXPECT_EQ(CRkSeg3d::IsSamePlane(base, c.other), c.expected);
        // The answer must not depend on which segment comes first.
        EXPECT_EQ(CRkSeg3d::IsSamePlane(c.other, base), c.expected);
    }
}

}  // namespace
