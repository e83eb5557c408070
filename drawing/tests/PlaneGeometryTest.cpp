/*
 * Checks plane geometry, exact and tolerant segment and polygon tests, a few constructions in
 * space, and the writer of drawing command scripts. The geometry functions are called with
 * coordinates simple enough to solve by hand, and outputs are often preset to odd values to show
 * that a failed call leaves them alone. Conventions differ between neighbouring functions, in
 * radians or degrees, in the meaning of result codes and in area or twice the area, and the
 * expected values pin them down. Script functions write to a temporary file whose bytes are then
 * compared exactly, blanks and line ends included.
 */
#include "drawing/DrawingScript.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/PlaneSpaceUtils.h"
#include "drawing/SegmentPredicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <string>

using namespace drawing;
constexpr double kPi = std::numbers::pi;

TEST(PlaneGeometry, DirectionAnglesLieInZeroToTwoPi) {
    struct Case {
        // Two equal points have no direction and give 0.
        double x2, y2, angle;
    } cases[] = {{0, 1, kPi / 2}, {-1, 0, kPi}, {0, -1, 3 * kPi / 2}, {1, 0, 0}, {0, 0, 0}, {1, 1, kPi / 4}};
    for (const Case& c : cases) {
        EXPECT_NEAR(LineAngle2d(0, 0, c.x2, c.y2), c.angle, 1e-12) << c.x2 << "," << c.y2;
        EXPECT_NEAR(LineAngle2f(0, 0, float(c.x2), float(c.y2)), c.angle, 1e-6) << c.x2 << "," << c.y2;
    }
    // The direction lies just below the x axis, so the angle is 2π - 1e-12. It must neither come
    // out negative nor round up to the full turn.
    double nearlyFull = LineAngle2d(0, 0, 1, -1e-12);
    EXPECT_GT(nearlyFull, 0);
    EXPECT_LT(nearlyFull, 2 * kPi);
    // The last argument selects the result: 1 gives the length, here 5 for the sides 3 and 4,
    // while 0 and 2 give the angle.
    EXPECT_FLOAT_EQ(VectorAngle2f(3, 4, 1), 5);
    EXPECT_NEAR(VectorAngle2f(3, 4, 0), std::atan2(4, 3), 1e-6);
    EXPECT_NEAR(VectorAngle2f(3, 4, 2), std::atan2(4, 3), 1e-6);
    EXPECT_EQ(VectorAngle2d(1e-11, 0, 2), 0.0);  // below the double form's zero length
}

TEST(PlaneGeometry, VertexAndTriangleAngles) {
    // The middle point is the vertex, and the angle runs clockwise from the first ray to the last:
    // from up to right is 90 degrees, from right to up 270.
    EXPECT_NEAR(VertexAngle2f(0, 1, 0, 0, 1, 0), kPi / 2, 1e-6);
    EXPECT_NEAR(VertexAngle2f(1, 0, 0, 0, 0, 1), 3 * kPi / 2, 1e-6);
    // Counterclockwise right triangle: interior angles 90, 45, 45.
    EXPECT_NEAR(MaxTriangleAngle2f(0, 0, 1, 0, 0, 1), kPi / 2, 1e-6);
    EXPECT_NEAR(MinTriangleAngle2f(0, 0, 1, 0, 0, 1), kPi / 4, 1e-6);

    float a0, a1, a2;
    float h = float(std::tan(kPi / 6));  // apex of a 120/30/30 triangle
    // These angles come back in degrees, unlike the radians above, in the order of the corners
    // passed.
    TriangleAngles2f(1, h, 0, 0, 2, 0, &a0, &a1, &a2);
    EXPECT_NEAR(a0, 120, 1e-2);
    EXPECT_NEAR(a1, 30, 1e-2);
    EXPECT_NEAR(a2, 30, 1e-2);
    TriangleAngles2f(0, 0, 1, 0, 0.5f, float(std::sqrt(0.75)), &a0, &a1, &a2);
    EXPECT_NEAR(a0, 60, 1e-2);
    EXPECT_NEAR(a1, 60, 1e-2);
    EXPECT_NEAR(a2, 60, 1e-2);
}

TEST(PlaneGeometry, DistancesAreasAndCentroids) {
    EXPECT_FLOAT_EQ(Distance2f(0, 0, 3, 4), 5);
    EXPECT_DOUBLE_EQ(SegmentLength2d(1, 1, 4, 5), 5);
    struct Case {
        // Past an end the distance is to that end point, not to the line: (-3, 4) is 5 from (0,
        // 0), and (13, -4) is 5 from (10, 0).
        float px, py, distance;
    } cases[] = {{5, 3, 3}, {-3, 4, 5}, {13, -4, 5}, {2, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_NEAR(PointSegmentDistance2f(0, 0, 10, 0, c.px, c.py), c.distance, 1e-5) << c.px << "," << c.py;
    EXPECT_NEAR(PointSegmentDistance2f(0, 0, 0, 10, 3, 5), 3, 1e-5);

    const float ccwX[] = {0, 1, 1, 0}, ccwY[] = {0, 0, 1, 1};
    const float cwX[] = {0, 0, 1, 1}, cwY[] = {0, 1, 1, 0};
    EXPECT_FLOAT_EQ(PolygonArea2f(4, ccwX, ccwY), 1);
    // The area is signed, negative for clockwise corners. The centroid below is the same for
    // either direction, as the sign cancels in the division.
    EXPECT_FLOAT_EQ(PolygonArea2f(4, cwX, cwY), -1);
    EXPECT_FLOAT_EQ(PolygonArea2f(0, ccwX, ccwY), 0);
    float cx = -1, cy = -1;
    PolygonCentroid2f(4, cwX, cwY, &cx, &cy);
    EXPECT_FLOAT_EQ(cx, 0.5f);
    EXPECT_FLOAT_EQ(cy, 0.5f);
    // Points on one line enclose no area to divide by. The first point (3, 3) is answered then,
    // not the mean (2, 2).
    const double lineX[] = {3, 1, 2}, lineY[] = {3, 1, 2};
    double dx = 0, dy = 0;
    PolygonCentroid2d(3, lineX, lineY, &dx, &dy);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, 3);
    cx = cy = -7;
    PolygonCentroid2f(0, ccwX, ccwY, &cx, &cy);
    EXPECT_EQ(cx, -7);  // nothing to take the centroid of
    // The side from the last corner back to the first is included.
    EXPECT_FLOAT_EQ(PolygonPerimeter2f(4, ccwX, ccwY), 4);
    EXPECT_FLOAT_EQ(SignedTriangleArea2f(0, 0, 1, 0, 0, 1), 0.5f);
    // The double form yields the cross product, which is twice the signed area: this clockwise
    // triangle covers 0.5 and gives -1.
    EXPECT_DOUBLE_EQ(TriangleArea2d(0, 0, 0, 1, 1, 0), -1);
}

TEST(PlaneGeometry, LinesAndTheirIntersections) {
    float a, b, c;
    // The line is y = 0.5x + 1, with a the factor of y and b that of x. The larger factor is
    // scaled to 1, so for the steeper x = 0.5y + 1 below the roles change, and a vertical line
    // needs no infinite slope.
    LineCoefficients2f(0, 1, 4, 3, &a, &b, &c);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(c, 1);
    LineCoefficients2f(1, 0, 3, 4, &a, &b, &c);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_FLOAT_EQ(a, 0.5f);

    float x = 42, y = 42;
    // Parallel lines give 0 and leave the outputs at 42.
    EXPECT_EQ(IntersectLines2f(0, 0, 1, 1, 0, 1, 1, 2, &x, &y), 0);
    EXPECT_EQ(x, 42);
    EXPECT_EQ(y, 42);
    // The lines are unlimited: they meet at (5, 0), far outside both of the segments given.
    EXPECT_EQ(IntersectLines2f(-100, 0, -99, 0, 5, 50, 5, 51, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(y, 0);
    double dx, dy;
    EXPECT_EQ(IntersectLines2d(0, 0, 2, 2, 0, 2, 2, 0, &dx, &dy), 1);
    EXPECT_DOUBLE_EQ(dx, 1);
    EXPECT_DOUBLE_EQ(dy, 1);
}

TEST(PlaneGeometry, MovingAndTurningPoints) {
    float x = 1, y = 0;
    RotatePoint2f(float(kPi / 2), &x, &y);  // turns clockwise
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
    double px = 3, py = 4;
    SubtractOffset2d(1, 2, &px, &py);
    EXPECT_EQ(px, 2);
    EXPECT_EQ(py, 2);

    float ox1, oy1, ox2, oy2;
    // A positive distance shifts to the left of the direction from start to end, a negative one to
    // the right.
    OffsetSegment2f(0, 0, 10, 0, 2, &ox1, &oy1, &ox2, &oy2);
    EXPECT_NEAR(ox1, 0, 1e-5);
    EXPECT_NEAR(oy1, 2, 1e-5);
    EXPECT_NEAR(ox2, 10, 1e-5);
    EXPECT_NEAR(oy2, 2, 1e-5);
    OffsetSegment2f(0, 0, 10, 0, -2, &ox1, &oy1, &ox2, &oy2);
    EXPECT_NEAR(oy1, -2, 1e-5);
    EXPECT_NEAR(oy2, -2, 1e-5);

    float xs[4], ys[4];
    // The angle is in degrees and turns counterclockwise about the centre. The corner (-2, -1) of
    // the 4 by 2 rectangle goes to (1, -2), and the others follow counterclockwise.
    RotatedRectCorners2f(0, 0, 4, 2, 90, xs, ys);
    const float ex[] = {1, 1, -1, -1}, ey[] = {-2, 2, 2, -2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xs[i], ex[i], 1e-5) << i;
        EXPECT_NEAR(ys[i], ey[i], 1e-5) << i;
    }
    float mx[] = {1, 2}, my[] = {3, 4};
    MovePoints2f(2, mx, my, 1, -1);
    EXPECT_EQ(mx[1], 3);
    EXPECT_EQ(my[1], 3);
    int i1 = 1, i2 = 2;
    SwapInt(&i1, &i2);
    EXPECT_EQ(i1, 2);
}

TEST(SegmentPredicates, ExactTests) {
    Segment3f s{{0, 0, 0}, {2, 2, 0}};
    // Only x and y count: a height of 5 doesn't take the point off the segment.
    EXPECT_TRUE(PointOnSegmentExact3f(s, {0, 0, 5}));
    EXPECT_TRUE(PointOnSegmentExact3f(s, {2, 2, 0}));
    EXPECT_TRUE(PointOnSegmentExact3f(s, {1, 1, 0}));
    // A single float step in y is enough to leave the segment, since this test has no tolerance.
    EXPECT_FALSE(PointOnSegmentExact3f(s, {1, std::nextafter(1.0f, 2.0f), 0}));
    EXPECT_FALSE(PointOnSegmentExact3f(s, {3, 3, 0}));

    struct Case {
        Segment3f u, v;
        // A proper crossing passes through the inside of both segments. Touching at an end or
        // overlapping along a stretch is an intersection, but not a proper one.
        bool intersect, proper;
    } cases[] = {
        {{{0, 0, 0}, {2, 2, 0}}, {{0, 2, 0}, {2, 0, 0}}, true, true},    // an X
        {{{0, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {3, 0, 0}}, true, false},   // collinear overlap
        {{{0, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {3, 1, 0}}, true, false},   // shared end
        {{{0, 0, 0}, {2, 0, 0}}, {{1, 0, 0}, {1, 3, 0}}, true, false},   // end on the other
        {{{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {3, 1, 0}}, false, false},  // apart
        {{{0, 0, 0}, {2, 2, 0}}, {{0, 1, 0}, {1, 5, 0}}, false, false},  // boxes meet, lines do not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegmentsIntersect3f(c.u, c.v), c.intersect);
        EXPECT_EQ(SegmentsCrossProperly3f(c.u, c.v), c.proper);
    }
}

TEST(SegmentPredicates, PointInPolygonWithExactArithmetic) {
    // A diamond and a square with a horizontal side, away from the origin and around it.
    const Point3f diamond[] = {{4, 2, 0}, {6, 4, 0}, {4, 6, 0}, {2, 4, 0}};
    const Point3f square[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    struct Case {
        const Point3f* polygon;
        Point3f p;
        // 0 is inside, 1 on the border and 2 outside. The points (3, 2) and (2, 1) lie level with
        // a corner or a horizontal side, where a simple count of crossings easily goes wrong.
        int result;
    } cases[] = {
        {diamond, {4, 4, 0}, 0}, {diamond, {5, 3, 0}, 1}, {diamond, {6, 4, 0}, 1}, {diamond, {7, 4, 0}, 2},
        {diamond, {1, 4, 0}, 2}, {diamond, {3, 2, 0}, 2}, {diamond, {4.5f, 4, 0}, 0},
        {square, {0, 0, 0}, 0},  {square, {0.5f, 1, 0}, 1}, {square, {2, 1, 0}, 2},  {square, {0, 1.5f, 0}, 2},
        {square, {-0.5f, -0.5f, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInPolygon3f(4, c.polygon, c.p, 0), c.result) << c.p.x << "," << c.p.y;
    // The row through the vertex (4, 2) with both neighbours above: not a crossing.
    const Point3f vee[] = {{4, 2, 0}, {8, 6, 0}, {0, 6, 0}};
    EXPECT_EQ(PointInPolygon3f(3, vee, {6, 2, 0}, 0), 2);
    // A polygon without corners contains nothing, so the point is outside.
    EXPECT_EQ(PointInPolygon3f(0, vee, {6, 2, 0}, 0), 2);
}

TEST(SegmentPredicates, PointInPolygonWithTolerance) {
    const float xs[] = {0, 1, 1, 0}, ys[] = {0, 0, 1, 1};
    struct Case {
        float px, py;
        // The codes differ from the exact test: here 1 is inside and 0 outside. The two edge
        // points tried give -4, and corners give positive codes above 1, so testing for nonzero
        // also accepts the border.
        int result;
    } cases[] = {{0.5f, 0.5f, 1}, {2, 0.5f, 0}, {0.5f, 0, -4}, {1, 0, 5}, {0, 0, 2}, {1, 0.5f, -4}, {-0.5f, 0.5f, 0}};
    for (const Case& c : cases) EXPECT_EQ(PointInPolygonTol2f(4, xs, ys, c.px, c.py), c.result) << c.px << "," << c.py;

    Segment3f s{{1, 2, 3}, {4, 5, 6}}, copy;
    // The copy and zero functions also answer the value they wrote, so a member can be read
    // straight from the call.
    EXPECT_EQ(CopySegment3f(copy, s).end.z, 6);
    EXPECT_EQ(ZeroSegment3f(copy).start.x, 0);
    Point3f p;
    EXPECT_EQ(CopyPoint3f(p, s.end).y, 5);
}

TEST(PlaneSpaceUtils, ArcCentresProjectionsAndPlanes) {
    float cx = -9, cy = -9;
    EXPECT_EQ(ArcCentreFromChord(0, 0, 2, 0, 1, &cx, &cy), 1);
    EXPECT_NEAR(cx, 1, 1e-6);
    EXPECT_NEAR(cy, 0, 1e-6);
    // An arc rising 0.5 over a half chord of 1 has radius (1 + 0.25) / (2 * 0.5) = 1.25, which
    // puts the centre 1.25 - 0.5 = 0.75 from the chord. With a rise of 1 it lies on the chord
    // itself.
    ArcCentreFromChord(0, 0, 2, 0, 0.5f, &cx, &cy);
    EXPECT_NEAR(cx, 1, 1e-6);
    EXPECT_NEAR(cy, 0.75, 1e-6);
    cx = cy = -9;
    // A rise of 0 is a straight line without a centre: the answer is 0 and the outputs keep their
    // values.
    EXPECT_EQ(ArcCentreFromChord(0, 0, 2, 0, 0, &cx, &cy), 0);
    EXPECT_EQ(cx, -9);

    float u, v;
    ProjectToView(1, 2, 3, 0, 0, &u, &v);
    EXPECT_FLOAT_EQ(u, 1);
    EXPECT_FLOAT_EQ(v, 3);
    // With both angles 0 the view shows x across and z up. With both at a right angle it shows y
    // across and -x up, hence 2 and -1.
    ProjectToView(1, 2, 3, float(kPi / 2), float(kPi / 2), &u, &v);
    EXPECT_NEAR(u, 2, 1e-5);
    EXPECT_NEAR(v, -1, 1e-5);

    const float xs[] = {0, 1, 0}, ys[] = {0, 0, 1}, zs[] = {0, 1, 2};
    // The three points lie on z = x + 2y, which gives 3 at (1, 1).
    EXPECT_NEAR(PlaneZAt(xs, ys, zs, 1, 1), 3, 1e-5);
}

TEST(PlaneSpaceUtils, SegmentsInSpace) {
    struct Case {
        float p0[3], p1[3], q0[3], q1[3];
        float tolerance;
        // 1 needs a common point inside at least one segment. Two ends that merely touch give 0,
        // as do segments that cross in plan at different heights.
        int result;
        float out[3];
    } cases[] = {
        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, 0, 1, {1, 1, 0}},           // X, z from p0
        {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}, 0.001f, 0, {}},             // touching ends
        {{0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {1, 1, 1}, 0, 0, {}},                 // skew
        {{0, 0, 0}, {4, 0, 0}, {2, 0, 0}, {2, 0, 5}, 0.001f, 1, {2, 0, 0}},      // q0 inside P
        {{0, 0, 0}, {2, 2, 2}, {0, 2, 2}, {2, 0, 0}, 0.001f, 1, {1, 1, 1}},      // a true crossing in space
        {{0, 0, 0}, {0, 0, 2}, {-1, 0, 1}, {1, 0, 1}, 0.001f, 1, {0, 0, 1}},     // a vertical segment
        {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, 0.001f, 0, {}},            // lines meet past P
    };
    for (const Case& c : cases) {
        float out[3] = {-7, -7, -7};
        EXPECT_EQ(IntersectSegments3d(c.p0, c.p1, c.q0, c.q1, out, c.tolerance), c.result);
        // On a miss the contents of out are left open and not compared.
        if (c.result == 1) {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 1e-5) << i;
        }
    }
}

namespace {

// Lets a unique_ptr close the file, also when the callback throws; a null pointer never reaches
// the deleter.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Runs `write` on a temporary file and answers what it wrote.
template <class Write>
std::string written(Write write) {
    std::unique_ptr<FILE, FileCloser> file(std::tmpfile());
    write(file.get());
    // C requires repositioning between writing and reading on the same stream; this also starts
    // the reading at the first byte.
    std::rewind(file.get());
    std::string bytes;
    // c has to be an int: in a char, EOF could not be told from the byte 0xFF.
    for (int c; (c = std::fgetc(file.get())) != EOF;) bytes.push_back(char(c));
    return bytes;
}

}  // namespace

TEST(DrawingScript, MarkedBlocks) {
    EXPECT_EQ(written([](FILE* f) { EXPECT_EQ(WriteMarkedBlock(f, "abc"), 1); }),
              "\n%%%[TarnelScript%%%abc%%%TarnelScript]%%%\n");
    // The text is written literally, so its percent sign is not taken as a format. The inline form
    // also lacks the line breaks that surround the block.
    EXPECT_EQ(written([](FILE* f) { WriteMarkedInline(f, "100%"); }), "%%%[TarnelScript%%%100%%%%TarnelScript]%%%");
    // The flag becomes 0 when true and 255 when false. The number fills 11 columns and the factor
    // 10 with three decimals, and the text follows without a blank.
    EXPECT_EQ(written([](FILE* f) { EXPECT_EQ(WriteTextStyleFlag(f, "X", true), 1); }),
              "%%%[TarnelScript%%%TextStyle=          0     1.000X%%%TarnelScript]%%%");
    EXPECT_EQ(written([](FILE* f) { WriteTextStyleFlag(f, "", false); }),
              "%%%[TarnelScript%%%TextStyle=        255     1.000%%%TarnelScript]%%%");
    EXPECT_EQ(written([](FILE* f) { WriteTextStyleBlock(f, "t", -12, 3.14159f); }),
              "%%%[TarnelScript%%%TextStyle=        -12     3.142t%%%TarnelScript]%%%");
    EXPECT_EQ(WriteTextStyleBlock(nullptr, "t", 0, 1), 0);
}

TEST(DrawingScript, CommandLinesAreExact) {
    struct Case {
        // The blanks before the line ends belong to the expected commands and must not be trimmed.
        // 1.005f is stored slightly below 1.005, so it prints as 1.00. A carriage return and a
        // line feed each turn into one blank, because otherwise the rest of the text would stand
        // as a command of its own.
        std::string line;
        std::string expected;
    } cases[] = {
        {written([](FILE* f) { ScriptCircle(f, 1, 2, 3.456f); }), "circle 1.00,2.00 3.46\n"},
        {written([](FILE* f) { ScriptText(f, 1, 2, "标注", 2.5f); }), "text 1.00,2.00 2.500 0.00 标注\n"},
        {written([](FILE* f) { ScriptLine(f, 0, 0, 1.005f, -2); }), "line 0.00,0.00 1.00,-2.00 \n"},
        {written([](FILE* f) { Script3dFace(f, 1, 2, 3, 4, 5, 6); }), "3dface 1.00,2.00 3.00,4.00 5.00,6.00  \n"},
        {written([](FILE* f) { ScriptWideSegment(f, 1, 2, 3, 4, 0.5f); }), "pline 1.00,2.00 w 0.50  3.00,4.00 \n"},
        {written([](FILE* f) { ScriptLayer(f, "s", "墙"); }), "layer s 墙 \n"},
        {written([](FILE* f) { ScriptColor(f, "1"); }), "color 1\n"},
        {written([](FILE* f) { ScriptZoom(f, "e"); }), "zoom e\n"},
        {written([](FILE* f) { ScriptArc(f, 0, 0, 1, 0, 0, 1); }), "arc c 0.00,0.00 1.00,0.00 0.00,1.00\n"},
        {written([](FILE* f) { ScriptTextRotated(f, 1, 2, "T", 3, 45); }), "text 1.00,2.00 3.00 45.00 T\n"},
        {written([](FILE* f) { ScriptText(f, 0, 0, "a\nzoom e", 1); }), "text 0.00,0.00 1.000 0.00 a zoom e\n"},
        {written([](FILE* f) { ScriptColor(f, "1\r\nerase all"); }), "color 1  erase all\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);

    const float xs[] = {1, 3, 5}, ys[] = {2, 4, 6};
    EXPECT_EQ(written([&](FILE* f) { ScriptPolyline(f, 3, xs, ys, 0.25f); }),
              "pline 1.00,2.00 w 0.25  3.00,4.00 5.00,6.00 \n");
    // The width follows the first point, so one point still gives a command with an empty tail,
    // while none writes nothing.
    EXPECT_EQ(written([&](FILE* f) { ScriptPolyline(f, 1, xs, ys, 1); }), "pline 1.00,2.00 w 1.00  \n");
    EXPECT_EQ(written([&](FILE* f) { ScriptPolyline(f, 0, xs, ys, 1); }), "");
}

TEST(DrawingScript, TextsPlacedAlongLinesAndArcs) {
    // The last argument picks the place: 1 is left of the line's direction, -1 mirrors it to the
    // right, and 0 stays close to the line. The text starts at the midpoint x = 5.
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongLine(f, 0, 0, 10, 0, 2, 1, "T", 1, 1); }),
              "text 5.00,1.40 1.00 0.00 T\n");
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongLine(f, 0, 0, 10, 0, 2, 1, "T", 1, -1); }),
              "text 5.00,-1.40 1.00 0.00 T\n");
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongLine(f, 0, 0, 10, 0, 2, 1, "T", 1, 0); }),
              "text 5.00,0.20 1.00 0.00 T\n");
    // Across an upward line the text is turned 90 degrees further, to 180, and left of that line
    // means negative x.
    EXPECT_EQ(written([](FILE* f) { ScriptTextAcrossLine(f, 0, 0, 0, 10, 2, 1, "T", 1, 1); }),
              "text -1.40,5.00 1.00 180.00 T\n");
    // With 0 in place of the 2 nothing is written at all.
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongLine(f, 0, 0, 10, 0, 0, 1, "T", 1, 1); }), "");
    // A quarter circle of radius 10 from +x to +y, text of no width at its middle (45 degrees).
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongArc(f, 0, 0, 10, 0, 0, 10, 2, 1, "", 1, 0); }),
              "text 6.93,6.93 1.00 135.00 \n");
    // From 270 degrees to 90 degrees it runs counterclockwise through 0: the middle lies on +x.
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongArc(f, 0, 0, 0, -10, 0, 10, 2, 1, "", 1, 0); }),
              "text 9.80,-0.00 1.00 450.00 \n");
    // Two bytes of width 0.75 each: the start moves back by 0.75 along the arc's direction.
    EXPECT_EQ(written([](FILE* f) { ScriptTextAlongArc(f, 0, 0, 10, 0, 0, 10, 2, 1, "ab", 1, 0); }),
              "text 7.46,6.40 1.00 135.00 ab\n");
}
