/*
 * Checks the float rectangle used for view extents, along with a few point helpers. Constructors
 * put the corners in order, and the set operations, tolerance tests and conversions are then
 * checked on such rectangles. Offset, Inflate and RotatedBounds change the rectangle in place, so
 * the steps of those tests build on each other and their order matters.
 */
#include "drawing/view/CFRect.h"

#include <gtest/gtest.h>

#include <cmath>

using drawing::CFRect;

namespace {

void expectRect(const CFRect& r, float x0, float y0, float x1, float y1, const char* what) {
    EXPECT_FLOAT_EQ(r.xMin, x0) << what;
    EXPECT_FLOAT_EQ(r.yMin, y0) << what;
    EXPECT_FLOAT_EQ(r.xMax, x1) << what;
    EXPECT_FLOAT_EQ(r.yMax, y1) << what;
}

}  // namespace

TEST(CFRect, ConstructorsOrderCornersAssignmentDoesNot) {
    expectRect(CFRect(3, 4, 1, 2), 1, 2, 3, 4, "values");
    const float p1[3] = {5, -1, 0}, p2[3] = {-5, 1, 0};
    expectRect(CFRect(p1, p2), -5, -1, 5, 1, "points");

    // Only construction sorts the corners. Writing the fields directly can leave xMin above xMax,
    // giving a width of 1 - 3 = -2, and a copy keeps that inversion, so code that edits fields
    // must keep the order itself.
    CFRect inverted;
    inverted.xMin = 3;
    inverted.xMax = 1;
    EXPECT_FLOAT_EQ(inverted.Width(), -2.0f);
    EXPECT_FLOAT_EQ(inverted.Area(), 0.0f);
    CFRect copy = inverted;
    EXPECT_FLOAT_EQ(copy.Width(), -2.0f);
}

TEST(CFRect, PtInRectIncludesEdgesAndHonoursTolerance) {
    const CFRect r(0, 0, 1, 1);
    struct Case {
        float x, y, tol;
        bool in;
    };
    // A positive tolerance grows the rectangle and a negative one shrinks it. With -0.4 the unit
    // square becomes 0.4 to 0.6 and still holds 0.5; with -0.1 it starts at 0.1 and loses 0.05.
    const Case cases[] = {{0, 0, 0, true},     {1, 1, 0, true},      {1, 0.5f, 0, true}, {1.01f, 0.5f, 0, false},
                          {-1, -1, 2, true},   {-1, -1, 0.5f, false}, {0.5f, 0.5f, -0.4f, true},
                          {0.05f, 0.5f, -0.1f, false}};
    for (const auto& c : cases) EXPECT_EQ(r.PtInRect(c.x, c.y, c.tol), c.in) << c.x << "," << c.y << " tol " << c.tol;
}

TEST(CFRect, UnionAndIntersection) {
    expectRect(CFRect(0, 0, 2, 2) & CFRect(1, 1, 3, 3), 1, 1, 2, 2, "overlap");
    expectRect(CFRect(0, 0, 1, 1) & CFRect(5, 5, 6, 6), 0, 0, 0, 0, "disjoint");
    // Sharing just an edge counts as no overlap and gives the all-zero rectangle, the same answer
    // as for disjoint input.
    expectRect(CFRect(0, 0, 1, 1) & CFRect(1, 0, 2, 1), 0, 0, 0, 0, "touching");
    expectRect(CFRect(0, 0, 1, 1) & CFRect(0, 0, 1, 1), 0, 0, 1, 1, "itself");
    // A rectangle of zero height inside another keeps its place and length, so a zero area in the
    // result does not by itself mean that nothing overlapped.
    expectRect(CFRect(0, 0, 10, 10) & CFRect(2, 5, 8, 5), 2, 5, 8, 5, "flat inside");
    expectRect(CFRect(0, 0, 1, 1) | CFRect(5, -5, 6, 6), 0, -5, 6, 6, "union");
    // Millimetre detail far from the origin survives both.
    expectRect(CFRect(500000.0f, 0, 500000.5f, 1) & CFRect(500000.25f, 0, 500001, 1), 500000.25f, 0, 500000.5f, 1,
               "far off");
}

TEST(CFRect, OffsetsInflationsAndConversions) {
    CFRect r(0, 0, 2, 1);
    const float d[2] = {10, 20};
    r.Offset(d);
    expectRect(r, 10, 20, 12, 21, "offset");
    r.Unoffset(d);
    expectRect(r, 0, 0, 2, 1, "unoffset");
    // The four amounts are left, bottom, right and top: 0 - 1, 0 - 2, 2 + 3 and 1 + 4.
    r.Inflate(1.0f, 2.0f, 3.0f, 4.0f);
    expectRect(r, -1, -2, 5, 5, "inflate sides");
    r.Inflate(1, 1);
    expectRect(r, -2, -3, 6, 6, "inflate int");
    // Each side is cut toward zero with no half added, so -1.7 gives -1 and 2.9 gives 2; PixelOf
    // would round the latter to 3.
    EXPECT_EQ(CFRect(-1.7f, 0.9f, 2.9f, 3.2f).ToRECT(), (platform::draw::Rect{-1, 0, 2, 3}));

    float corner[3];
    CFRect(1, 2, 3, 4).MaxCorner(corner);
    EXPECT_FLOAT_EQ(corner[0], 3.0f);
    EXPECT_FLOAT_EQ(corner[1], 4.0f);
    EXPECT_FLOAT_EQ(corner[2], 0.0f);
    // One side below the tolerance is enough, however long the other is.
    EXPECT_TRUE(CFRect(0, 0, 5, 0.001f).IsThin(0.01f));
    EXPECT_FALSE(CFRect(0, 0, 5, 1).IsThin(0.01f));
    EXPECT_TRUE(CFRect(-0.001f, 0, 0, 0.001f).IsNearOrigin(0.01f));
    EXPECT_FALSE(CFRect(0, 0, 1, 0).IsNearOrigin(0.01f));
}

TEST(CFRect, ContainmentAndCornerOverlap) {
    const CFRect big(0, 0, 10, 10);
    EXPECT_TRUE(big.Contains(CFRect(0, 0, 10, 10)));
    EXPECT_TRUE(big.Contains(CFRect(2, 2, 3, 3)));
    EXPECT_FALSE(big.Contains(CFRect(2, 2, 11, 3)));
    EXPECT_TRUE(big.CornersOverlap(CFRect(9, 9, 20, 20)));
    // The test works both ways: no corner of the large rectangle is in the small one, but the
    // small one's corners are in the large one.
    EXPECT_TRUE(CFRect(2, 2, 3, 3).CornersOverlap(big));
    // A cross shape: the rectangles overlap but no corner lies in the other.
    EXPECT_FALSE(CFRect(0, 4, 10, 6).CornersOverlap(CFRect(4, 0, 6, 10)));
}

TEST(CFRect, RotatedBoundsHoldTheTurnedCorners) {
    CFRect r(0, 0, 2, 1);
    const float centre[2] = {0, 0};
    // A counter-clockwise quarter turn takes (2, 1) to (-1, 2), so the box of the turned corners
    // runs from -1 to 0 in x and 0 to 2 in y.
    r.RotatedBounds(centre, 1.5707964f);
    EXPECT_NEAR(r.xMin, -1.0f, 1e-5f);
    EXPECT_NEAR(r.yMin, 0.0f, 1e-5f);
    EXPECT_NEAR(r.xMax, 0.0f, 1e-5f);
    EXPECT_NEAR(r.yMax, 2.0f, 1e-5f);
}

TEST(CFRect, PointHelpers) {
    const float p[3] = {0, 0, 0}, q[3] = {3, 4, 12};
    EXPECT_FLOAT_EQ(drawing::Distance3f(p, q), 13.0f);
    EXPECT_TRUE(drawing::PointsEqualTol(q, q, 1e-5f));
    const float near[3] = {3, 4, 12.001f};
    EXPECT_FALSE(drawing::PointsEqualTol(q, near, 1e-5f));
    // Edges count as inside and z is tested too: the swapped call below fails only because 12.001
    // exceeds 12.
    EXPECT_TRUE(drawing::PointInBox(q, p, near));
    EXPECT_FALSE(drawing::PointInBox(near, p, q));
    float x = 1, y = 0;
    drawing::RotateXY(x, y, 3.1415927f);
    EXPECT_NEAR(x, -1.0f, 1e-6f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);
}
