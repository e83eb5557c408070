/*
 * Pins down the planar geometry functions of RkWqdGeo with inputs whose answers can be worked out
 * by hand. The cases go from distances, angles and areas through segments to polygons, triangles
 * and circles, and no test leaves data behind for another, so their order does not matter. Several
 * functions answer with a code or a bool and write coordinates through output arguments; the tests
 * preload some of those outputs to see whether a call wrote them. Many inputs sit on or just
 * beside a tolerance, where a changed comparison shows first.
 */
#include "math/mesh/RkWqdGeoFunc.h"

#include "PointExpect.h"

#include <cmath>
#include <limits>

using namespace RkWqdGeo;

namespace {

// Full double precision is needed here: EXPECT_DOUBLE_EQ allows a difference of four units in the
// last place, which a value rounded to eleven decimals would exceed.
const double kPi = 3.141592653589793;

TEST(PlanarGeometryTest, DistancesAnglesAndAreas) {
    EXPECT_DOUBLE_EQ(get_dist(0.0, 0.0, 3.0, 4.0), 5.0);
    EXPECT_DOUBLE_EQ(get_dist(0.0, 0.0, 0.0, 2.0, 3.0, 6.0), 7.0);
    // The squared distance, with no root taken: 3 * 3 + 4 * 4 = 25.
    EXPECT_DOUBLE_EQ(GetDistSqur(1.0, 1.0, 4.0, 5.0), 25.0);
    EXPECT_DOUBLE_EQ(GetDistPtToLine2D(0.0, 3.0, -1.0, 0.0, 5.0, 0.0), 3.0);
    // A line given by one point twice: the distance to that point, not a division by zero.
    EXPECT_DOUBLE_EQ(GetDistPtToLine2D(3.0, 4.0, 0.0, 0.0, 0.0, 0.0), 5.0);

    // The angle functions use 2 pi rounded to eleven decimals.
    EXPECT_EQ(GetTwoSegAngle(1.0, 0.0, 0.0, 0.0, 0.0, 1.0), 0.0 - std::atan2(1.0, 0.0) + 6.28318530718);
    // The vertex is the middle point and the result is the first arm's angle minus the second's:
    // pi/2 - 0 needs no correction, while the swapped arms above give -pi/2 and get 2 pi added.
    EXPECT_DOUBLE_EQ(GetTwoSegAngle(0.0, 1.0, 0.0, 0.0, 1.0, 0.0), kPi / 2.0);
    // Vertical lines must give exactly a quarter and three quarters of the rounded 2 pi, hence
    // EXPECT_EQ; pi/2 in full precision would fail here.
    EXPECT_EQ(GetLineAngle2D(0.0, 0.0, 0.0, 1.0), 1.570796326795);
    EXPECT_EQ(GetLineAngle2D(0.0, 0.0, 0.0, -1.0), 4.712388980385);
    EXPECT_DOUBLE_EQ(GetLineAngle2D(0.0, 0.0, -1.0, -1.0), 5.0 * kPi / 4.0);
    // The fourth quadrant has a negative arctangent, -pi/4, and is lifted by the rounded 2 pi to
    // about 5.498, which keeps the angle positive.
    EXPECT_DOUBLE_EQ(GetLineAngle2D(0.0, 0.0, 1.0, -1.0), std::atan(-1.0) + 6.28318530718);

    double a[3] = {1.0, 0.0, 0.0}, b[3] = {0.0, 1.0, 0.0}, c[3] = {0.0, 0.0, 1.0};
    // The expected value is the whole triple product of the three vectors, six times the volume of
    // the tetrahedron they span with the origin.
    EXPECT_DOUBLE_EQ(GetVolumeTetrahedron(a, b, c), 1.0);

    double xs[] = {0.0, 2.0, 2.0, 0.0}, ys[] = {0.0, 0.0, 2.0, 2.0};
    EXPECT_DOUBLE_EQ(GetPolygonArea2D(4, xs, ys), 4.0);
    // The count decides, not the arrays: with 0 vertices the area is 0 although the arrays hold
    // four.
    EXPECT_DOUBLE_EQ(GetPolygonArea2D(0, xs, ys), 0.0);
    // Clockwise order gives a positive area, and the same triangle taken counter-clockwise gives
    // the negative one.
    EXPECT_DOUBLE_EQ(GetTriAreaCW2D(0.0, 0.0, 0.0, 1.0, 1.0, 0.0), 0.5);
    EXPECT_DOUBLE_EQ(GetTriAreaCW2D(0.0, 0.0, 1.0, 0.0, 0.0, 1.0), -0.5);
}

TEST(PlanarGeometryTest, NearestPointOfSegment) {
    double x = 0.0, y = 0.0;
    // The foot of the perpendicular lies at (1 * 4) / 16 = 0.25 of the segment, so it is the
    // answer itself.
    EXPECT_DOUBLE_EQ(GetNearestPtToSeg2D(0.0, 0.0, 4.0, 0.0, 1.0, 2.0, x, y), 2.0);
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(1.0, 0.0, 0.0));
    // Here the foot would lie at -0.75 of the length, before the start, so the start is nearest:
    // sqrt(9 + 16) = 5. The next case, at 1.75, ends at the other end in the same way.
    EXPECT_DOUBLE_EQ(GetNearestPtToSeg2D(0.0, 0.0, 4.0, 0.0, -3.0, 4.0, x, y), 5.0);
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(0.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(GetNearestPtToSeg2D(0.0, 0.0, 4.0, 0.0, 7.0, 4.0, x, y), 5.0);
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(4.0, 0.0, 0.0));
    // A segment without length answers its point.
    EXPECT_DOUBLE_EQ(GetNearestPtToSeg2D(1.0, 1.0, 1.0, 1.0, 4.0, 5.0, x, y), 5.0);
}

TEST(PlanarGeometryTest, SideOfLineAtTheToleranceBoundary) {
    // Cross(P; (0,0), (1,0)) = P.y exactly.
    EXPECT_EQ(IsPtLeftLine(0.5, 0.25, 0.0, 0.0, 1.0, 0.0, 0.25), 1);
    // Values strictly inside the tolerance read as on the line, but exactly 0.25 or -0.25 already
    // counts as a side. The inputs are binary fractions, so no rounding blurs that boundary.
    EXPECT_EQ(IsPtLeftLine(0.5, 0.125, 0.0, 0.0, 1.0, 0.0, 0.25), 0);
    EXPECT_EQ(IsPtLeftLine(0.5, -0.25, 0.0, 0.0, 1.0, 0.0, 0.25), -1);
    EXPECT_EQ(IsPtLeftLine(0.5, -0.125, 0.0, 0.0, 1.0, 0.0, 0.25), 0);
}

TEST(PlanarGeometryTest, PointOnSegment) {
    EXPECT_TRUE(IsPtInSeg2D(0.5, 0.0, 0.0, 0.0, 1.0, 0.0));
    EXPECT_TRUE(IsPtInSeg2D(1.0 + 5e-7, 0.0, 0.0, 0.0, 1.0, 0.0));  // at an end within 1e-6
    EXPECT_FALSE(IsPtInSeg2D(1.1, 0.0, 0.0, 0.0, 1.0, 0.0));
    EXPECT_FALSE(IsPtInSeg2D(0.5, 1e-3, 0.0, 0.0, 1.0, 0.0));
    // The tolerance widens the line but not the segment's bounding box. This point is 0.01 off y =
    // x in height and inside the unit box, so it passes; the two cases below fail on the box
    // alone.
    EXPECT_TRUE(IsPtInSeg2DEx(0.5, 0.51, 0.0, 0.0, 1.0, 1.0, 0.05));
    EXPECT_FALSE(IsPtInSeg2DEx(0.5, 0.01, 0.0, 0.0, 1.0, 0.0, 0.05));  // exact box: y above the segment
    EXPECT_FALSE(IsPtInSeg2DEx(1.0 + 5e-7, 0.5, 0.0, 0.0, 1.0, 1.0, 1e-7));  // exact box

    // Three answers are told apart: 0 at an end, 1 between the ends, and -1 off the segment, which
    // includes points on its line but past an end.
    EXPECT_EQ(HitSeg3D(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0), 0);
    EXPECT_EQ(HitSeg3D(2.0, 2.0, 2.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0), 0);
    EXPECT_EQ(HitSeg3D(1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0), 1);
    EXPECT_EQ(HitSeg3D(1.0 + 1e-5, 1.0, 1.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0), -1);
    EXPECT_EQ(HitSeg3D(3.0, 3.0, 3.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0), -1);

    const _sLineSeg seg(CRkPoint3d(0.0, 0.0, 7.0), CRkPoint3d(2.0, 0.0, 7.0));
    EXPECT_EQ(seg.pt1.z, 0.0);  // the record is a segment of the x-y plane
    EXPECT_TRUE(IsPtOnSeg3D(seg, CRkPoint3d(1.0, 0.0, 0.0)));
    // 5e-7 past the end is still accepted, 1e-5 past it is not.
    EXPECT_TRUE(IsPtOnSeg3D(seg, CRkPoint3d(2.0000005, 0.0, 0.0)));
    EXPECT_FALSE(IsPtOnSeg3D(seg, CRkPoint3d(2.00001, 0.0, 0.0)));
    EXPECT_FALSE(IsPtOnSeg3D(seg, CRkPoint3d(1.0, 0.001, 0.0)));
    EXPECT_TRUE(IsSegHorizontal2D(seg));
    EXPECT_FALSE(IsSegHorizontal2D(_sLineSeg(CRkPoint3d(0.0, 0.0, 0.0), CRkPoint3d(1.0, 1e-5, 0.0))));
}

TEST(PlanarGeometryTest, SegmentCrossings) {
    // The value -9 lies on none of the segments below, so finding it afterwards shows that a call
    // left the output alone.
    double x = -9.0, y = -9.0;
    // Touching at an end is no strict crossing.
    EXPECT_FALSE(IsIntersectLineSeg(0.0, 0.0, 1.0, 0.0, 1.0, 0.0, 2.0, 1.0, 1e-6));
    // y = x/2 meets y = 1 - x/3 at (1.2, 0.6), well inside both segments.
    EXPECT_TRUE(IsIntersectLineSeg(0.0, 0.0, 2.0, 1.0, 0.0, 1.0, 3.0, 0.0, 1e-6));

    // The diagonals of a square have identical ranges on both axes and still cross.
    EXPECT_TRUE(IsIntersectLineSeg(0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0.0, 1e-6));
    EXPECT_EQ(JH_GetInterPoint_LineSection(0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0.0, &x, &y, 1e-6), 1);
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(0.5, 0.5, 0.0));
    // The marks are set again so that the second function has to write the crossing itself;
    // otherwise the result of the first call would pass the check.
    x = y = -9.0;
    EXPECT_EQ(JH_GetInterPoint_LineSection_Ex(0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 1.0, 0.0, &x, &y, 1e-6), 1);
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(0.5, 0.5, 0.0));

    // A shared end answers 2 before any other test.
    EXPECT_EQ(JH_GetInterPoint_LineSection(0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, &x, &y, 1e-6), 2);
    // The outputs held (0.5, 0.5) before, so this shows that the answer 2 also delivers the shared
    // point.
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(0.0, 0.0, 0.0));
    // Parallel overlapping segments: no single crossing.
    x = y = -9.0;
    EXPECT_EQ(JH_GetInterPoint_LineSection(0.0, 0.0, 2.0, 0.0, 1.0, 0.0, 3.0, 0.0, &x, &y, 1e-6), 0);
    EXPECT_EQ(JH_GetInterPoint_LineSection_Ex(0.0, 0.0, 2.0, 0.0, 1.0, 0.0, 3.0, 0.0, &x, &y, 1e-6), 0);
    EXPECT_EQ(x, -9.0);
    // Disjoint, and beyond the end of the first segment.
    EXPECT_EQ(JH_GetInterPoint_LineSection(0.0, 0.0, 1.0, 0.0, 2.0, -1.0, 2.0, 1.0, &x, &y, 1e-6), 0);
    // A second "segment" that is one point on the first: nothing to report, no NaN.
    EXPECT_EQ(JH_GetInterPoint_LineSection_Ex(0.0, 0.0, 2.0, 0.0, 1.0, 0.0, 1.0, 0.0, &x, &y, 1e-6), 0);
    EXPECT_EQ(x, -9.0);
    // A vertical segment crossing a sloping one.
    EXPECT_EQ(JH_GetInterPoint_LineSection(0.0, 0.0, 4.0, 2.0, 2.0, -1.0, 2.0, 3.0, &x, &y, 1e-6), 1);
    // The sloping segment follows y = x/2, which is 1 at x = 2.
    EXPECT_PT(CRkPoint3d(x, y, 0.0), CRkPoint3d(2.0, 1.0, 0.0));
}

TEST(PlanarGeometryTest, BoxPrefilters) {
    struct Case {
        // The x ranges of the two boxes, a0 to a1 and b0 to b1.
        double a0, a1, b0, b1;
        // The answer expected from the plain test and the one from the Ex variant. They differ
        // where ranges merely touch or are single points: only the variant counts those as
        // overlap.
        bool plain, widened;
    } cases[] = {
        {0.0, 1.0, 0.5, 2.0, true, true},   // overlap
        {0.0, 1.0, 0.0, 1.0, true, true},   // identical ranges overlap
        {0.0, 1.0, 1.0, 2.0, false, true},  // touching only
        {0.0, 1.0, 1.5, 2.0, false, false}, // apart
        {0.0, 0.0, 0.0, 0.0, false, true},  // identical points
        {0.0, 2.0, 0.5, 1.0, true, true},   // contained
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a0 << " " << c.a1 << " / " << c.b0 << " " << c.b1);
        // The y ranges, 0 to 1 and 0.5 to 2, stay fixed and overlap by 0.5, so the x ranges alone
        // decide the outcome.
        EXPECT_EQ(IsBoxOverlap2D(c.a0, 0.0, c.a1, 1.0, c.b0, 0.5, c.b1, 2.0, 1e-6), c.plain);
        EXPECT_EQ(IsBoxOverlap2DEx(c.a0, 0.0, c.a1, 1.0, c.b0, 0.5, c.b1, 2.0, 1e-6), c.widened);
    }
}

TEST(PlanarGeometryTest, SegmentRecordsTouchOrCross) {
    auto seg = [](double x1, double y1, double x2, double y2) {
        return _sLineSeg(CRkPoint3d(x1, y1, 0.0), CRkPoint3d(x2, y2, 0.0));
    };
    EXPECT_TRUE(IsSegIntersectSeg(seg(0, 0, 2, 2), seg(0, 2, 2, 0)));
    EXPECT_TRUE(IsSegIntersectSeg(seg(0, 0, 2, 0), seg(1, 0, 1, 5)));  // an end on the other
    EXPECT_TRUE(IsSegIntersectSeg(seg(0, 0, 2, 0), seg(1, 0, 3, 0)));  // collinear overlap
    EXPECT_FALSE(IsSegIntersectSeg(seg(0, 0, 2, 0), seg(3, 0, 4, 0)));
    // The bounding boxes share the edge x = 2, but there the second segment ends at y = 1.5, half
    // a unit below the diagonal. Comparing boxes is not enough to answer this case.
    EXPECT_FALSE(IsSegIntersectSeg(seg(0, 0, 2, 2), seg(3, 0, 2, 1.5)));
}

TEST(PlanarGeometryTest, PointInPolygon) {
    const std::vector<CRkPoint3d> square{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}};
    // The codes are 1 inside, 0 outside and -1 on the boundary. The height of 9 has no influence,
    // as the test works in x and y.
    EXPECT_EQ(IsPtInPolygon(square, CRkPoint3d(0.5, 0.5, 9.0), 1e-6), 1);
    EXPECT_EQ(IsPtInPolygon(square, CRkPoint3d(1.5, 0.5, 0.0), 1e-6), 0);
    EXPECT_EQ(IsPtInPolygon(square, CRkPoint3d(1.0, 0.5, 0.0), 1e-6), -1);
    EXPECT_EQ(IsPtInPolygon(square, CRkPoint3d(0.5, 1.0, 0.0), 1e-6), -1);  // on a horizontal edge
    // Two vertices make no polygon, so the answer is outside even for a point on the line between
    // them.
    EXPECT_EQ(IsPtInPolygon({square[0], square[1]}, CRkPoint3d(0.5, 0.0, 0.0), 1e-6), 0);

    // A ray through a vertex counts once.
    const std::vector<CRkPoint3d> diamond{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}};
    EXPECT_EQ(IsPtInPolygon(diamond, CRkPoint3d(-0.5, 0.0, 0.0), 1e-6), 1);
    // A ray toward +x from here passes two vertices and must count an even number of crossings;
    // from (-0.5, 0) it passes one.
    EXPECT_EQ(IsPtInPolygon(diamond, CRkPoint3d(-1.5, 0.0, 0.0), 1e-6), 0);

    // With tolerance 0 a point on a sloping edge is classified by parity, not as boundary.
    const std::vector<CRkPoint3d> triangle{{0.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, {0.0, 4.0, 0.0}};
    EXPECT_EQ(IsPtInPolygon(triangle, CRkPoint3d(2.0, 2.0, 0.0), 1e-6), -1);
    // Either parity answer is accepted, because rounding decides on which side of the edge such a
    // point falls.
    EXPECT_NE(IsPtInPolygon(triangle, CRkPoint3d(2.0, 2.0, 0.0), 0.0), -1);
}

TEST(PlanarGeometryTest, PointInTriangleCodes) {
    // Counter-clockwise triangle (0,0), (4,0), (0,4).
    struct Case {
        double x, y;
        // 0 is inside; 1, 2 and 3 mean beyond AB, BC and CA; -1, -2 and -3 mean on those edges; -4
        // is a corner. The point (3, 3), for example, lies beyond x + y = 4, which is BC, so it
        // gives 2.
        int code;
    } cases[] = {
        {1.0, 1.0, 0},  {2.0, -1.0, 1}, {3.0, 3.0, 2},  {-1.0, 2.0, 3},  {2.0, 0.0, -1},
        {2.0, 2.0, -2}, {0.0, 2.0, -3}, {0.0, 0.0, -4}, {4.0, 0.0, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(TestPtInTri2D(c.x, c.y, 0.0, 0.0, 4.0, 0.0, 0.0, 4.0, false, 1e-6), c.code);
        // Taking orientation into account must not change the codes of a triangle that is already
        // counter-clockwise.
        EXPECT_EQ(TestPtInTri2D(c.x, c.y, 0.0, 0.0, 4.0, 0.0, 0.0, 4.0, true, 1e-6), c.code);
    }
    // A clockwise triangle: inside reads "beyond AB" unless orientation is taken into account.
    EXPECT_EQ(TestPtInTri2D(1.0, 1.0, 0.0, 0.0, 0.0, 4.0, 4.0, 0.0, false, 1e-6), 1);
    EXPECT_EQ(TestPtInTri2D(1.0, 1.0, 0.0, 0.0, 0.0, 4.0, 4.0, 0.0, true, 1e-6), 0);
    // A degenerate triangle along the x axis: a point on it lies on all three lines.
    EXPECT_EQ(TestPtInTri2D(1.0, 0.0, 0.0, 0.0, 2.0, 0.0, 4.0, 0.0, false, 1e-6), -4);
}

TEST(PlanarGeometryTest, Orientation) {
    std::vector<CRkPoint3d> square{{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}};
    // Starts as the opposite of the expected answer, so the call has to write it.
    bool clockwise = true;
    EXPECT_TRUE(IsPLine2DClockwise(square, clockwise));
    EXPECT_FALSE(clockwise);
    std::vector<CRkPoint3d> reversed(square.rbegin(), square.rend());
    EXPECT_TRUE(IsPLine2DClockwise(reversed, clockwise));
    EXPECT_TRUE(clockwise);
    clockwise = false;
    const std::vector<CRkPoint3d> collinear{{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {2.0, 2.0, 0.0}};
    // Points on one line enclose no area and so have no orientation; the call reports failure and
    // the flag keeps its value.
    EXPECT_FALSE(IsPLine2DClockwise(collinear, clockwise));
    EXPECT_FALSE(clockwise);
    EXPECT_FALSE(IsPLine2DClockwise({square[0], square[1]}, clockwise));
}

TEST(PlanarGeometryTest, RegionCentre) {
    const std::vector<CRkPoint3d> square{{0.0, 0.0, 5.0}, {2.0, 0.0, 5.0}, {2.0, 2.0, 5.0}, {0.0, 2.0, 5.0}};
    CRkPoint3d centre;
    ASSERT_TRUE(CalRegionCenter(square, centre));
    // The centre comes back at height 0 although the outline lies at 5.
    EXPECT_PT(centre, CRkPoint3d(1.0, 1.0, 0.0));
    // Reversing the outline flips the sign of its area, and this must not move the centre.
    ASSERT_TRUE(CalRegionCenter(std::vector<CRkPoint3d>(square.rbegin(), square.rend()), centre));
    EXPECT_PT(centre, CRkPoint3d(1.0, 1.0, 0.0));
    // No area, no centroid: the output stays as it was.
    centre = CRkPoint3d(7.0, 7.0, 7.0);
    EXPECT_FALSE(CalRegionCenter({{0.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {2.0, 2.0, 0.0}}, centre));
    EXPECT_FALSE(CalRegionCenter({square[0], square[1]}, centre));
    EXPECT_PT(centre, CRkPoint3d(7.0, 7.0, 7.0));
}

TEST(PlanarGeometryTest, CircleOfPoints) {
    std::vector<CRkPoint3d> pts;
    ASSERT_TRUE(CalRoundOutLine(pts, CRkPoint3d(0.0, 0.0, 0.0), 2.0, CGeoVector(0.0, 0.0, 1.0), 4));
    ASSERT_EQ(pts.size(), 4u);
    // The points start on +x and advance by 90 degrees, counter-clockwise about the normal.
    EXPECT_PT(pts[0], CRkPoint3d(2.0, 0.0, 0.0), 1e-12);
    EXPECT_PT(pts[1], CRkPoint3d(0.0, 2.0, 0.0), 1e-12);
    EXPECT_PT(pts[2], CRkPoint3d(-2.0, 0.0, 0.0), 1e-12);
    EXPECT_PT(pts[3], CRkPoint3d(0.0, -2.0, 0.0), 1e-12);

    // A circle in the plane x = 5 about (5, 1, 1).
    ASSERT_TRUE(CalRoundOutLine(pts, CRkPoint3d(5.0, 1.0, 1.0), 1.0, CGeoVector(3.0, 0.0, 0.0), 8));
    // Eight points, not twelve: the new circle replaces the four of the previous call. The normal
    // has length 3, yet the radius must stay 1.
    ASSERT_EQ(pts.size(), 8u);
    for (CRkPoint3d const& p : pts) {
        EXPECT_NEAR(p.x, 5.0, 1e-12);
        EXPECT_NEAR(p.Distance(CRkPoint3d(5.0, 1.0, 1.0)), 1.0, 1e-12);
    }

    // A normal of length 5e-7 gives no usable direction; the call fails and the earlier points
    // stay.
    EXPECT_FALSE(CalRoundOutLine(pts, CRkPoint3d(), 1.0, CGeoVector(0.0, 0.0, 5e-7), 4));
    EXPECT_EQ(pts.size(), 8u);
    // A count of zero succeeds but leaves the old list in place, so true does not mean that the
    // list was refilled. A negative count is an error.
    EXPECT_TRUE(CalRoundOutLine(pts, CRkPoint3d(), 1.0, CGeoVector(0.0, 0.0, 1.0), 0));
    EXPECT_EQ(pts.size(), 8u);
    EXPECT_FALSE(CalRoundOutLine(pts, CRkPoint3d(), 1.0, CGeoVector(0.0, 0.0, 1.0), -3));
}

}  // namespace
