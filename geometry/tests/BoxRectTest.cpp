/*
 * Pins down the behaviour of axis-aligned boxes and rectangles with small figures whose results
 * can be worked out by hand. The box tests cover corner and face numbering, tolerance limits,
 * moving, combining and line hits; the rectangle tests add conversion to integer coordinates,
 * rotation and the bounds of shapes drawn with a width. Each test builds its own objects. A
 * tolerance of 0 in the near-comparisons is used where the expected values are exactly
 * representable.
 */
#include "GeometryTestSupport.h"

#include "geometry/RkGeBox.h"
#include "geometry/RkGeRect.h"
#include "geometry/RkGeShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(RkGeBoxTest, ConstructorsNormaliseAndCornersAreNumbered) {
    const RkGeBox box(2, 2, 2, 0, 0, 0);
    EXPECT_POINT_NEAR(box.Nearest(), 0, 0, 0, 0);
    EXPECT_POINT_NEAR(box.Furthest(), 2, 2, 2, 0);
    // The list starts with three entries, so a size of 8 afterwards shows that its old content is
    // replaced and not appended to.
    std::vector<RkGePoint> corners(3);
    box.GetCornerPointArray(corners);
    ASSERT_EQ(corners.size(), 8u);
    // The bottom face is walked counter-clockwise from the minimum corner, then the top face in
    // the same order, so corner i + 4 lies directly above corner i.
    const double expected[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                   {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
    for (int i = 0; i < 8; ++i) EXPECT_POINT_NEAR(corners[i], expected[i][0], expected[i][1], expected[i][2], 0);
    EXPECT_POINT_NEAR(RkGeBox(0, 0, 0, 2, 4, 6).GetCenter(), 1, 2, 3, 0);
    EXPECT_EQ(RkGeBox(0, 0, 0, 2, 4, 6).GetVolumn(), 48);
    EXPECT_EQ(RkGeBox::kNullBox.GetWidthX(), 0);
}

TEST(RkGeBoxTest, FacesAndTheirOutwardPlanes) {
    const RkGeBox box(0, 0, 0, 1, 2, 3);
    std::vector<RkGePoint> face;
    box.GetPlaneCornerPoints(RkGeBox::kMaxX, face);
    ASSERT_EQ(face.size(), 4u);
    EXPECT_POINT_NEAR(face[0], 1, 0, 0, 0);
    EXPECT_POINT_NEAR(face[2], 1, 2, 3, 0);
    // 6 is one past the last face index. The list still holds four points from the call before, so
    // an empty result proves it was cleared.
    box.GetPlaneCornerPoints(static_cast<RkGeBox::BoxFace>(6), face);
    EXPECT_TRUE(face.empty());

    // Face order is the three minimum faces in X, Y, Z and then the three maximum faces, so face f
    // and face f + 3 are opposite.
    const double normals[6][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    RkGePlane planes[6];
    box.GetPlanes(planes);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        EXPECT_VECTOR_NEAR(planes[f].normal(), normals[f][0], normals[f][1], normals[f][2], 1e-15);
    }
    // Face 5 is the top, and the point on its plane is the middle of the face: half of 1 and of 2,
    // at z = 3.
    EXPECT_POINT_NEAR(planes[5].pointOnPlane(), 0.5, 1, 3, 0);
    RkGePlane untouched(RkGePoint(7, 7, 7), RkGeVector(0, 0, 1));
    EXPECT_FALSE(box.GetFacePlane(static_cast<RkGeBox::BoxFace>(-1), untouched));
    EXPECT_POINT_NEAR(untouched.pointOnPlane(), 7, 7, 7, 0);

    std::vector<RkGeLine> lines(1);
    // The box is first grown by 1 on every side, to (-1, -1, -1) and (2, 3, 4). Its 12 edges
    // follow the line already in the list, which makes 13.
    box.GetBorderLineArray(lines, 1.0);
    ASSERT_EQ(lines.size(), 13u);  // appended, not cleared
    EXPECT_POINT_NEAR(lines[1].getStartPoint(), -1, -1, -1, 0);
    EXPECT_POINT_NEAR(lines[1].getEndPoint(), 2, -1, -1, 0);
    EXPECT_POINT_NEAR(lines[12].getEndPoint(), -1, 3, 4, 0);
}

TEST(RkGeBoxTest, EmptyNullInsideAndOn) {
    EXPECT_TRUE(RkGeBox(0, 0, 0, 1, 0, 1).IsBoxEmpty());
    RkGeTol zero;
    zero.setEqualPoint(0);
    // A width of 0 counts as empty even at tolerance 0, so a width equal to the tolerance is
    // enough.
    EXPECT_TRUE(RkGeBox(0, 0, 0, 1, 0, 1).IsBoxEmpty(zero));
    EXPECT_FALSE(RkGeBox(0, 0, 0, 1, 1, 1).IsBoxEmpty());
    EXPECT_TRUE(RkGeBox().IsBoxNull());
    // One width above the default tolerance of 1e-10 keeps the box from being null, although the
    // other two are zero.
    EXPECT_FALSE(RkGeBox(0, 0, 0, 1e-9, 0, 0).IsBoxNull());

    const RkGeBox unit(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(unit.FpInBox(RkGePoint(1, 1, 1)));
    // The overshoot of 5e-11 is half the default equal-point tolerance.
    EXPECT_TRUE(unit.FpInBox(1 + 5e-11, 0.5, 0.5));
    EXPECT_FALSE(unit.FpInBox(1.1, 0.5, 0.5));
    EXPECT_TRUE(unit.FpOnBox(RkGePoint(1, 0.5, 0.5)));
    EXPECT_TRUE(unit.FpOnBox(RkGePoint(1, 50, 50)));  // on a face plane's extension
    EXPECT_FALSE(unit.FpOnBox(RkGePoint(0.5, 0.5, 0.5)));

    EXPECT_TRUE(unit.Contains(RkGeBox(0.2, 0.2, 0.2, 0.8, 0.8, 0.8)));
    EXPECT_TRUE(unit.Contains(RkGeBox(3, 3, 1, 4, 4, 1)));  // flat box in the top face's plane, beside the box
    EXPECT_FALSE(unit.Contains(RkGeBox(3, 3, 0.5, 4, 4, 1)));
    // Faces of a very large box keep their normals: a far point is not on them.
    const RkGeBox huge(-1e80, -1e80, -1e80, 1e80, 1e80, 1e80);
    EXPECT_FALSE(huge.FpOnBox(RkGePoint(0, 0, 0)));
    EXPECT_FALSE(huge.Contains(RkGeBox(0, 0, -1e90, 1, 1, 1e90)));
}

TEST(RkGeBoxTest, MovingGrowingAndCombining) {
    RkGeBox box(0, 0, 0, 1, 1, 1);
    // OffSet moves the box to (1, 2, 3) and (2, 3, 4). Inflect then grows both sides of each axis,
    // so X runs from 1 - 1 = 0 to 2 + 1 = 3 and Z from 1 to 6.
    box.OffSet(1, 2, 3).Inflect(1, 0, 2);
    EXPECT_POINT_NEAR(box.Nearest(), 0, 2, 1, 0);
    EXPECT_POINT_NEAR(box.Furthest(), 3, 3, 6, 0);
    EXPECT_POINT_NEAR(RkGeBox(1, 1, 1, 0, 0, 0).getOffSet(1, 0, 0).Nearest(), 1, 0, 0, 0);
    RkGeBox u(0, 0, 0, 1, 1, 1);
    u.UnionBox(RkGeBox(-1, 2, 0, 0, 3, 0.5));
    EXPECT_POINT_NEAR(u.Nearest(), -1, 0, 0, 0);
    EXPECT_POINT_NEAR(u.Furthest(), 1, 3, 1, 0);

    const RkGeBox a(0, 0, 0, 2, 2, 2);
    const RkGeBox overlap = a.getIntersectBox(RkGeBox(1, 1, 1, 3, 3, 3));
    EXPECT_POINT_NEAR(overlap.Nearest(), 1, 1, 1, 0);
    EXPECT_POINT_NEAR(overlap.Furthest(), 2, 2, 2, 0);
    EXPECT_TRUE(a.IntersectWith(RkGeBox(1, 1, 1, 3, 3, 3)));
    const RkGeBox sharedFace(2, 0, 0, 4, 2, 2);
    const RkGeBox touching = a.getIntersectBox(sharedFace);
    // The boxes meet only in the plane x = 2. The result collapses in all directions, so its Y
    // width is 0 although the shared face is 2 wide.
    EXPECT_TRUE(touching.IsBoxNull());
    EXPECT_EQ(touching.GetWidthY(), 0);
    EXPECT_FALSE(a.IntersectWith(sharedFace));
    EXPECT_FALSE(a.IntersectWith(RkGeBox(5, 5, 5, 6, 6, 6)));
}

TEST_P(BothForms, LinesThroughABox) {
    const RkGeBox unit(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(unit.IntersectWith(RkGePoint(-5, 0.5, 0.5), RkGeVector(1, 0, 0)));
    EXPECT_FALSE(unit.IntersectWith(RkGePoint(-5, 2, 0.5), RkGeVector(1, 0, 0)));
    // Both points lie above the box; only the line extended through them reaches it.
    EXPECT_TRUE(unit.IntersectWith(RkGePoint(0.5, 0.5, 9), RkGePoint(0.5, 0.5, 8)));
    EXPECT_TRUE(unit.IntersectWith(RkGePoint(2, 2, 2), RkGeVector(1, 1, 1)));  // unbounded: behind counts
    // In the plane z = 0 this line is y = x + 3, which is at 3 or higher wherever x is between 0
    // and 1.
    EXPECT_FALSE(unit.IntersectWith(RkGePoint(0, 3, 0), RkGeVector(1, 1, 0)));
}

TEST(RkGeRectTest, BasicsAndPointTests) {
    RkGeRect r(4, 3, 0, -1);
    EXPECT_EQ(r.minX(), 0);
    EXPECT_EQ(r.maxY(), 3);
    EXPECT_EQ(r.Width(), 4);
    EXPECT_EQ(r.Area(), 16);
    // Unlike the box test, a height of 0 is not below a tolerance of 0, so the rectangle is not
    // empty until the tolerance is positive.
    EXPECT_EQ(RkGeRect(0, 0, 2, 0).IsFRectEmpty(0), 0);
    EXPECT_EQ(RkGeRect(0, 0, 2, 0).IsFRectEmpty(1e-10), 1);
    EXPECT_EQ(RkGeRect().IsFRectNull(1e-10), 1);
    // The z of 9 plays no part, and a point on the corner counts as inside.
    EXPECT_EQ(r.FpInFRect(RkGePoint(4, 3, 9), 0), 1);
    EXPECT_EQ(r.FpInFRect(4.1, 3, 0), 0);
    EXPECT_EQ(r.FpInFRect(4.1, 3, 0.2), 1);
    r += RkGePoint(1, 1, 0);
    EXPECT_POINT_NEAR(r.Nearest(), 1, 0, 0, 0);
}

TEST(RkGeRectTest, IntersectionUnionAndCornerTests) {
    const RkGeRect touching = RkGeRect(0, 0, 1, 1).IntersectFRect(RkGeRect(1, 0, 2, 1));
    EXPECT_EQ(touching.IsFRectNull(1e-12), 1);
    const RkGeRect overlap = RkGeRect(0, 0, 2, 2) & RkGeRect(1, 1, 3, 3);
    EXPECT_POINT_NEAR(overlap.Nearest(), 1, 1, 0, 0);
    EXPECT_POINT_NEAR(overlap.Furthest(), 2, 2, 0, 0);
    const RkGeRect both = RkGeRect(0, 0, 1, 1) | RkGeRect(2, -1, 3, 0.5);
    EXPECT_POINT_NEAR(both.Nearest(), 0, -1, 0, 0);
    EXPECT_POINT_NEAR(both.Furthest(), 3, 1, 0, 0);

    RkGeRect horizontal(0, 4, 10, 6);
    RkGeRect vertical(4, 0, 6, 10);
    EXPECT_EQ(horizontal.IntersectWith(vertical), 0);  // a plus sign holds no corner of the other
    // Its corner (9, 5) lies within 0..10 by 4..6, which is enough for a hit.
    RkGeRect corner(9, 5, 12, 8);
    EXPECT_EQ(horizontal.IntersectWith(corner), 1);
    RkGeRect inner(1, 4.5, 2, 5);
    EXPECT_EQ(horizontal.Contains(inner), 1);
    EXPECT_EQ(horizontal.Contains(corner), 0);
}

TEST(RkGeRectTest, GrowthConversionAndRotation) {
    RkGeRect r(0, 0, 4, 4);
    // A size makes the rectangle grow by 1 and 2 on both sides; it does not move it.
    r.OffSet(RkGeCSize(1, 2));
    EXPECT_POINT_NEAR(r.Nearest(), -1, -2, 0, 0);
    EXPECT_POINT_NEAR(r.Furthest(), 5, 6, 0, 0);
    // The four amounts go to left, bottom, right and top in that order: -1 - 1, -2 - 2, 5 + 3 and
    // 6 + 4.
    r.Inflect(1, 2, 3, 4);
    EXPECT_POINT_NEAR(r.Nearest(), -2, -4, 0, 0);
    EXPECT_POINT_NEAR(r.Furthest(), 8, 10, 0, 0);

    // Coordinates are cut towards zero. Rounding down would give -2 and -1 for the first two.
    const RkGeCRect device = RkGeRect(-1.7, -0.2, 3.5, 2.9);
    EXPECT_EQ(device, RkGeCRect(-1, 0, 3, 2));
    // Converting a double outside the integer range is undefined in C++, so the values have to be
    // clamped first.
    const RkGeCRect huge = RkGeRect(-1e300, 0, 1e300, 1);
    EXPECT_EQ(huge.left, INT32_MIN);
    EXPECT_EQ(huge.right, INT32_MAX);

    RkGeRect turned(0, 0, 2, 1);
    // A counter-clockwise quarter turn takes (2, 0) to (0, 2) and (0, 1) to (-1, 0).
    turned.Rotate(RkGePoint(0, 0, 0), kPi / 2);
    EXPECT_NEAR(turned.minX(), -1, 1e-12);
    EXPECT_NEAR(turned.maxX(), 0, 1e-12);
    EXPECT_NEAR(turned.maxY(), 2, 1e-12);
}

TEST(RkGeRectTest, WidthRectanglesOfShapes) {
    // The last argument is the sweep: from π/2 back by π/2, which covers the first quadrant. Half
    // the width of 2 adds 1 to the radius of 10.
    RkGeShape arc(RkGePoint(0, 0, 0), 10, kPi / 2, -kPi / 2);
    const RkGeRect r(2.0, arc);
    EXPECT_NEAR(r.minX(), 0, 1e-12);
    EXPECT_NEAR(r.minY(), 0, 1e-12);
    EXPECT_NEAR(r.maxX(), 11, 1e-12);
    EXPECT_NEAR(r.maxY(), 11, 1e-12);

    RkGeShape point(3, 4);
    const RkGeRect p(2.0, point);
    EXPECT_EQ(p.Width(), 0);
    EXPECT_EQ(p.minX(), 3);

    RkGeShape diagonal(RkGePoint(0, 0, 0), RkGePoint(3, 4, 0));
    // The line has length 5 and direction (0.6, 0.8). Half the width, 1, is laid off along the
    // normal (-0.8, 0.6), so X widens by 0.8 and Y by 0.6 at each end.
    const RkGeRect d(2.0, diagonal);
    EXPECT_NEAR(d.minX(), -0.8, 1e-12);
    EXPECT_NEAR(d.maxX(), 3.8, 1e-12);
    EXPECT_NEAR(d.minY(), -0.6, 1e-12);
    EXPECT_NEAR(d.maxY(), 4.6, 1e-12);

    // The radius counts by its magnitude: 5 plus half the width is 5.5, measured from the centre
    // (1, 1).
    RkGeShape circle(RkGePoint(1, 1, 0), -5, 0, 2 * kPi);
    const RkGeRect c(1.0, circle);
    EXPECT_NEAR(c.minX(), -4.5, 1e-12);
    EXPECT_NEAR(c.maxY(), 6.5, 1e-12);

    // A half circle over the top passes π/2 only.
    RkGeShape top(RkGePoint(0, 0, 0), 2, 0, kPi);
    const RkGeRect t(0.0, top);
    EXPECT_NEAR(t.maxY(), 2, 1e-12);
    // Counting the direction 3π/2 as passed would give -2 here.
    EXPECT_NEAR(t.minY(), 0, 1e-12);
    EXPECT_NEAR(t.minX(), -2, 1e-12);
}

}  // namespace
