/*
 * Checks polygon regions with straight or arc edges, and the curve geometry that picking with such
 * regions rests on. Segments, arcs and circles share one flat float record, which bounds,
 * intersection, offset and ray functions read. Region vertices are turned into such records edge
 * by edge, so containment and selection tests depend on the same conventions for sweep sign and
 * record layout. Selection runs in a window mode, where the shape must lie inside, and a crossing
 * mode, where contact is enough. The last test covers the stored byte form.
 */
#include "drawing/view/CFRegion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using drawing::CFRect;
using drawing::CFRegion;
using drawing::CFShoot;
using drawing::kCurveValues;
using drawing::kPickBufferPoints;

namespace {

constexpr float kRegionTestPi = 3.1415927f;

// The curve record of a segment, arc or circle.
struct Curve {
    // For an arc the values are centre x, y, z, radius, start angle and signed sweep. A sweep of
    // zero marks a segment, whose first three values are its start point and whose fourth is its
    // length.
    float v[kCurveValues];
    // Lets a Curve be passed straight to functions that take the raw record. The pointer is good
    // only while the Curve lives; a temporary lasts to the end of the full expression, which
    // covers a call but not a stored pointer.
    operator const float*() const { return v; }
};

Curve segment(float x1, float y1, float x2, float y2) {
    Curve c;
    const float p1[3] = {x1, y1, 0}, p2[3] = {x2, y2, 0};
    drawing::MakeSegmentCurve(c.v, p1, p2);
    return c;
}

// A positive sweep runs counter-clockwise and a negative one clockwise. Tests pass 7 for a full
// circle, which is just over 2 pi.
Curve arc(float cx, float cy, float r, float start, float sweep) { return {{cx, cy, 0, r, start, sweep}}; }

CFRegion polygon(std::initializer_list<std::pair<float, float>> points) {
    CFRegion r;
    // The fourth vertex value describes the edge that leaves the vertex; zero makes it straight.
    // The last vertex joins back to the first, so the starting point is not repeated.
    for (const auto& p : points) r.Add({p.first, p.second, 0, 0});
    return r;
}

// The upper half of the unit disc: an arc edge from (-1, 0) over (0, 1) to
// (1, 0), closed by the straight diameter. A negative bulge gives the lower half.
CFRegion halfDisc(float bulge) {
    CFRegion r;
    r.Add({-1, 0, 0, bulge});
    r.Add({1, 0, 0, 0});
    return r;
}

}  // namespace

TEST(CFRegion, UnitSquareOwnsItsRightAndTopEdges) {
    const CFRegion square(CFRect(0, 0, 1, 1));
    struct Case {
        float x, y;
        bool in;
    };
    // The left and bottom edges are open, the right and top ones closed, so x = 0 is out and x = 1
    // is in. Two squares side by side thus never both claim a point on their common edge.
    const Case cases[] = {{0.5f, 0.5f, true}, {1, 0.5f, true},  {0.5f, 1, true},  {1, 1, true},
                          {0, 0.5f, false},   {0.5f, 0, false}, {0, 0, false},    {1, 0, false},
                          {0, 1, false},      {2, 0.5f, false}, {-1, 0.5f, false}, {0.5f, 1.5f, false}};
    for (const auto& c : cases) {
        const float p[3] = {c.x, c.y, 0};
        EXPECT_EQ(square.PtInRegion(p), c.in) << c.x << "," << c.y;
    }
}

TEST(CFRegion, DegenerateRegionsContainAndMeetNothing) {
    // This point coincides with the single vertex and lies on the flat polygon, yet neither
    // contains it, as there is no area.
    const float p[3] = {0.5f, 0, 0};
    const CFRegion empty;
    const CFRegion one = polygon({{0.5f, 0}});
    const CFRegion flat = polygon({{0, 0}, {1, 0}, {2, 0}});
    for (const CFRegion* r : {&empty, &one, &flat}) EXPECT_FALSE(r->PtInRegion(p));

    float buffer[3 * kPickBufferPoints] = {};
    EXPECT_EQ(empty.IntersectCurve(segment(-1, -1, 1, 1), buffer), 0);
    EXPECT_FALSE(empty.OverlapsPolygon(CFRegion(CFRect(0, 0, 1, 1)), 0));
    EXPECT_FALSE(empty.RegionMeetsRect(p, p));
    EXPECT_FALSE(drawing::CurveInRegion(empty, segment(0, 0, 1, 1), 0));
    EXPECT_FALSE(drawing::PointsInRegion(empty, CFRegion(CFRect(0, 0, 1, 1)), 0));
    // The bounds of an empty region leave the caller's value untouched, so a caller must preset it
    // or check for emptiness first.
    float lo[2] = {7, 7}, hi[2] = {7, 7};
    empty.RegionBounds(lo, hi);
    EXPECT_FLOAT_EQ(lo[0], 7.0f);
}

TEST(CFRegion, ArcEdgesBoundTheirSegmentOfTheCircle) {
    struct Case {
        float bulge, x, y;
        bool in;
    };
    // The points (0.9, 0.3) and (0.9, 0.5) sit on either side of the arc: their squared distances
    // are 0.90 and 1.06. Both are inside the bounding box, so a box test alone would accept the
    // second.
    const Case cases[] = {
        {1.5707964f, 0, 0.5f, true},   {1.5707964f, 0.9f, 0.3f, true}, {1.5707964f, 0.9f, 0.5f, false},
        {1.5707964f, 0, 1.1f, false},  {1.5707964f, 0, -0.5f, false},  {1.5707964f, -2, 0.5f, false},
        {-1.5707964f, 0, -0.5f, true}, {-1.5707964f, 0, 0.5f, false},  {-1.5707964f, -0.9f, -0.3f, true},
    };
    for (const auto& c : cases) {
        const float p[3] = {c.x, c.y, 0};
        EXPECT_EQ(halfDisc(c.bulge).PtInRegion(p), c.in) << c.bulge << " " << c.x << "," << c.y;
    }
    float lo[2], hi[2];
    // Both vertices have y = 0; the upper limit of 1 comes from the top of the arc, so bounds
    // taken from vertices alone would be flat.
    halfDisc(1.5707964f).RegionBounds(lo, hi);
    EXPECT_NEAR(lo[0], -1.0f, 1e-5f);
    EXPECT_NEAR(lo[1], 0.0f, 1e-5f);
    EXPECT_NEAR(hi[0], 1.0f, 1e-5f);
    EXPECT_NEAR(hi[1], 1.0f, 1e-5f);
}

TEST(CFRegion, EdgeCurveOfAVertex) {
    float c[kCurveValues];
    const float p1[2] = {0, 0}, p2[2] = {2, 0};
    // The bulge is half the sweep with its sign reversed: pi / 2 gives a sweep of -pi. The arc
    // starts at angle pi, which is (0, 0), and runs clockwise over (1, 1) to (2, 0).
    drawing::MakeEdgeCurve(c, p1, p2, 1.5707964f);
    EXPECT_NEAR(c[0], 1.0f, 1e-6f);  // centre
    EXPECT_NEAR(c[1], 0.0f, 1e-6f);
    EXPECT_NEAR(c[3], 1.0f, 1e-6f);  // radius
    EXPECT_NEAR(c[4], kRegionTestPi, 1e-6f);
    EXPECT_NEAR(c[5], -kRegionTestPi, 1e-6f);
    float mid[3];
    drawing::CurveMidPoint(c, mid);
    EXPECT_NEAR(mid[1], 1.0f, 1e-6f);  // bulges to the left of the chord
}

TEST(CFRegion, ArcThroughThreePoints) {
    struct Case {
        float p3[3];
        float angle, sweep;
    };
    const Case cases[] = {{{0, 1, 0}, 0, kRegionTestPi}, {{0, -1, 0}, 2 * kRegionTestPi, -kRegionTestPi}};
    const float p1[3] = {-1, 0, 0}, p2[3] = {1, 0, 0};
    for (const auto& c : cases) {
        float out[kCurveValues];
        // The third point picks the side and the record runs from p2 to p1. For (0, 1) it starts
        // at angle 0, which is p2, and sweeps +pi to p1; for (0, -1) it starts at 2 pi and sweeps
        // -pi. Start angles are thus not reduced below 2 pi.
        drawing::ArcThrough3Points(out, p1, p2, c.p3);
        EXPECT_NEAR(out[0], 0.0f, 1e-6f);
        EXPECT_NEAR(out[1], 0.0f, 1e-6f);
        EXPECT_NEAR(out[3], 1.0f, 1e-6f);
        EXPECT_NEAR(out[4], c.angle, 1e-5f);
        EXPECT_NEAR(out[5], c.sweep, 1e-5f);
    }
    // Collinear points (and coincident ones) give the segment p1 -> p2.
    const float onLine[3] = {0.25f, 0, 0};
    // No circle passes through three points on a line. The fallback is a segment with sweep 0,
    // length 2 and start x = -1, so unlike the arcs it starts at p1.
    for (const float* p3 : {onLine, p1}) {
        float out[kCurveValues];
        drawing::ArcThrough3Points(out, p1, p2, p3);
        EXPECT_FLOAT_EQ(out[5], 0.0f);
        EXPECT_FLOAT_EQ(out[3], 2.0f);
        EXPECT_FLOAT_EQ(out[0], -1.0f);
    }
}

TEST(CFRegion, CurveBoundsReachTheSidesTheArcPasses) {
    struct Case {
        const char* name;
        Curve c;
        float lo[2], hi[2];
    };
    const Case cases[] = {
        {"arc 0.5..2.5", arc(0, 0, 1, 0.5f, 2), {std::cos(2.5f), std::sin(0.5f)}, {std::cos(0.5f), 1}},
        {"same arc clockwise", arc(0, 0, 1, 2.5f, -2), {std::cos(2.5f), std::sin(0.5f)}, {std::cos(0.5f), 1}},
        {"negative radius", arc(0, 0, -1, 0.5f + kRegionTestPi, 2), {std::cos(2.5f), std::sin(0.5f)}, {std::cos(0.5f), 1}},
        {"circle", arc(5, 5, 2, 0, 2 * kRegionTestPi), {3, 3}, {7, 7}},
        {"segment", segment(3, 1, -1, 2), {-1, 1}, {3, 2}},
        {"far-off segment", segment(1000000.5f, 2000000, 1000000, 2000000.25f), {1000000, 2000000},
         {1000000.5f, 2000000.25f}},
    };
    // The arc from 0.5 to 2.5 passes pi / 2, so its top is 1 although neither end reaches it; the
    // other sides come from the ends. A negative radius with the start turned by pi describes the
    // same points, and so does the reversed sweep.
    for (const auto& c : cases) {
        float lo[2], hi[2];
        drawing::CurveBounds(c.c, lo, hi);
        for (int i = 0; i < 2; ++i) {
            // The tolerance grows with the coordinate because the spacing of floats does; below 1
            // it stays at 1e-5.
            EXPECT_NEAR(lo[i], c.lo[i], 1e-5f * std::max(1.0f, std::fabs(c.lo[i]))) << c.name;
            EXPECT_NEAR(hi[i], c.hi[i], 1e-5f * std::max(1.0f, std::fabs(c.hi[i]))) << c.name;
        }
    }
}

TEST(CFRegion, WideCurveBounds) {
    struct Case {
        const char* name;
        Curve c;
        CFRect box;
    };
    const Case cases[] = {
        {"horizontal segment", segment(0, 0, 10, 0), CFRect(0, -1, 10, 1)},
        {"circle", arc(0, 0, 2, 0, 7), CFRect(-3, -3, 3, 3)},
        {"quarter arc", arc(0, 0, 2, 0, kRegionTestPi / 2), CFRect(0, 0, 3, 3)},
        {"quarter arc clockwise", arc(0, 0, 2, kRegionTestPi / 2, -kRegionTestPi / 2), CFRect(0, 0, 3, 3)},
        {"zero length", segment(4, 5, 4, 5), CFRect(4, 5, 4, 5)},
    };
    // The width of 2 adds 1 on each side of the curve but nothing past its ends: the segment grows
    // in y and stays 0 to 10 in x. A quarter arc of radius 2 reaches 3 outside, with its end faces
    // on the axes. A segment of zero length has no direction to widen across and stays a point.
    for (const auto& c : cases) {
        CFRect out;
        drawing::WideCurveBounds(out, 2, c.c);
        EXPECT_NEAR(out.xMin, c.box.xMin, 1e-5f) << c.name;
        EXPECT_NEAR(out.yMin, c.box.yMin, 1e-5f) << c.name;
        EXPECT_NEAR(out.xMax, c.box.xMax, 1e-5f) << c.name;
        EXPECT_NEAR(out.yMax, c.box.yMax, 1e-5f) << c.name;
    }
}

TEST(CFRegion, CurveIntersectionsHonourArcDirection) {
    // Room for two points of three floats each, the most a segment and a circle can produce.
    float out[6] = {};
    // A vertical segment meets the upper half circle once at (0, 1), whichever
    // way the arc runs, and the full circle twice.
    for (const Curve& a : {arc(0, 0, 1, 0, kRegionTestPi), arc(0, 0, 1, kRegionTestPi, -kRegionTestPi)}) {
        ASSERT_EQ(drawing::IntersectCurves(segment(0, -2, 0, 2), a, out, 0, 0), 1);
        EXPECT_NEAR(out[0], 0.0f, 1e-5f);
        EXPECT_NEAR(out[1], 1.0f, 1e-5f);
    }
    EXPECT_EQ(drawing::IntersectCurves(segment(0, -2, 0, 2), arc(0, 0, 1, 0, 7), out, 0, 0), 2);
    // Overlapping collinear segments return -1, because no single point describes the overlap.
    // Callers must test for a count above zero, not just a nonzero one.
    EXPECT_EQ(drawing::IntersectCurves(segment(0, 0, 2, 0), segment(1, 0, 3, 0), out, 0, 0), -1);
    EXPECT_EQ(drawing::IntersectCurves(segment(0, 0, 2, 0), segment(1, 1, 1, 2), out, 0, 0), 0);
    // With both flags set the segments count as endless lines, so these two meet at (1, 0), which
    // lies beyond the second segment's end.
    EXPECT_EQ(drawing::IntersectCurves(segment(0, 0, 2, 0), segment(1, 1, 1, 2), out, 1, 1), 1);
    // A segment of zero length meets nothing, even when it lies on the other curve.
    EXPECT_EQ(drawing::IntersectCurves(segment(0, 0, 0, 0), segment(-1, 0, 1, 0), out, 0, 0), 0);
}

TEST(CFRegion, IntersectionsNeverWritePastTheCallersBuffer) {
    // A zigzag of 150 vertices crossed by one long segment: ~150 points.
    CFRegion zigzag;
    for (int i = 0; i < 150; ++i) zigzag.Add({float(i), i % 2 == 0 ? -1.0f : 1.0f, 0, 0});
    const Curve line = segment(-1, 0, 200, 0.001f);
    for (int capacity : {kPickBufferPoints, 5}) {
        // The 30 extra floats are a guard zone: a write past the capacity changes a -7 there,
        // where the loop below finds it.
        std::vector<float> buffer(3 * size_t(capacity) + 30, -7.0f);
        // The returned count stops at the capacity as well, so a full buffer may mean that further
        // crossings were dropped.
        EXPECT_EQ(zigzag.IntersectCurve(line, buffer.data(), capacity), capacity);
        for (size_t i = 3 * size_t(capacity); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], -7.0f) << capacity;
    }
    std::vector<float> buffer(3 * 10 + 30, -7.0f);
    const CFRegion crossing = polygon({{-1, 0}, {200, 0.001f}, {200, 0.5f}});
    EXPECT_EQ(zigzag.IntersectPolygon(crossing, buffer.data(), 0, 10), 10);
    for (size_t i = 30; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], -7.0f);
}

TEST(CFRegion, CurvesInWindowAndCrossingModes) {
    const CFRegion pick(CFRect(0, 0, 10, 10));
    // A diamond whose inscribed circle holds a circle whose box pokes out.
    const CFRegion diamond = polygon({{0, -2}, {2, 0}, {0, 2}, {-2, 0}});
    struct Case {
        const char* name;
        const CFRegion* region;
        Curve c;
        bool window, crossing;
    };
    const Case cases[] = {
        {"segment inside", &pick, segment(1, 1, 9, 9), true, true},
        {"segment across an edge", &pick, segment(5, 5, 15, 5), false, true},
        {"segment through, ends outside", &pick, segment(-5, 5, 15, 5), false, true},
        {"segment outside", &pick, segment(11, 0, 20, 20), false, false},
        {"segment along the bottom edge", &pick, segment(2, 0, 8, 0), false, true},
        {"point inside", &pick, segment(5, 5, 5, 5), true, true},
        {"point outside", &pick, segment(-5, 5, -5, 5), false, false},
        {"arc inside", &pick, arc(5, 5, 2, 0, kRegionTestPi), true, true},
        {"arc across", &pick, arc(5, 5, 6, 0, kRegionTestPi), false, true},
        {"circle in diamond, box out", &diamond, arc(0, 0, 1.2f, 0, 7), false, false},
        {"circle crossing", &pick, arc(10, 5, 1, 0, 7), false, true},
    };
    // Mode 1 asks for the whole curve, mode 0 for any contact. The bottom edge is not part of the
    // region, so a segment along it fails the first and passes the second. The arc across has both
    // ends and its top outside, but cuts x = 10 near y = 8.3, so testing those points alone would
    // miss it.
    for (const auto& c : cases) {
        EXPECT_EQ(drawing::CurveInRegion(*c.region, c.c, 1), c.window) << c.name;
        EXPECT_EQ(drawing::CurveInRegion(*c.region, c.c, 0), c.crossing) << c.name;
    }
}

TEST(CFRegion, PolygonsInWindowAndCrossingModes) {
    const CFRegion pick(CFRect(0, 0, 10, 10));
    struct Case {
        const char* name;
        CFRegion poly;
        bool window, crossing;
    };
    const Case cases[] = {
        {"inside", CFRegion(CFRect(1, 1, 2, 2)), true, true},
        {"encloses the pick", CFRegion(CFRect(-5, -5, 20, 20)), false, true},
        {"one vertex inside", polygon({{5, 5}, {20, 5}, {20, 20}}), false, true},
        {"edge crosses, no vertex inside", polygon({{-5, 5}, {15, 5}, {15, 30}}), false, true},
        {"apart", CFRegion(CFRect(20, 20, 30, 30)), false, false},
        {"empty", CFRegion(), true, true},
    };
    // A polygon around the pick area has no vertex in it and no edge crossing it, so crossing mode
    // must also look for the pick area inside the polygon. An empty polygon passes both modes,
    // having no vertex that fails, while an empty pick region is refused.
    for (const auto& c : cases) {
        EXPECT_EQ(drawing::PointsInRegion(pick, c.poly, 1), c.window) << c.name;
        EXPECT_EQ(drawing::PointsInRegion(pick, c.poly, 0), c.crossing) << c.name;
    }
    EXPECT_TRUE(pick.OverlapsPolygon(CFRegion(CFRect(-5, -5, 20, 20)), 0));
    EXPECT_FALSE(pick.OverlapsPolygon(CFRegion(CFRect(-5, -5, 20, 20)), 1));
}

TEST(CFRegion, PointOnOffsetAndEqualCurves) {
    const Curve s = segment(0, 0, 2, 0);
    const float onIt[3] = {1, 0.0001f, 0}, beyond[3] = {2.5f, 0, 0}, above[3] = {1, 0.1f, 0};
    EXPECT_TRUE(drawing::PointOnCurve(s, onIt, 0.001f));
    EXPECT_FALSE(drawing::PointOnCurve(s, beyond, 0.001f));
    EXPECT_FALSE(drawing::PointOnCurve(s, above, 0.001f));
    const Curve a = arc(0, 0, 1, 0, kRegionTestPi / 2);
    // The second point is on the full circle but at angle pi, outside the sweep from 0 to pi / 2,
    // so distance from the centre is not enough.
    const float onArc[3] = {std::cos(0.5f), std::sin(0.5f), 0}, offArc[3] = {-1, 0, 0};
    EXPECT_TRUE(drawing::PointOnCurve(a, onArc, 0.001f));
    EXPECT_FALSE(drawing::PointOnCurve(a, offArc, 0.001f));

    float out[kCurveValues];
    drawing::OffsetCurve(s, out, 1);  // to the right of +x is -y
    EXPECT_NEAR(out[1], -1.0f, 1e-6f);
    drawing::OffsetCurve(s, out, -1);
    EXPECT_NEAR(out[1], 1.0f, 1e-6f);
    // A counter-clockwise arc has its outside on the right, so a positive offset enlarges the
    // radius: 1 + 0.5 = 1.5.
    drawing::OffsetCurve(a, out, 0.5f);
    EXPECT_FLOAT_EQ(out[3], 1.5f);

    EXPECT_TRUE(drawing::CurvesEqual(a, a, 1e-4f));
    EXPECT_FALSE(drawing::CurvesEqual(a, arc(0, 0, 1, 0.1f, kRegionTestPi / 2), 1e-4f));
    EXPECT_FALSE(drawing::CurvesEqual(s, segment(0, 0, 3, 0), 1e-4f));
}

TEST(CFRegion, RaysAndRectanglesAgainstCurves) {
    const float origin[3] = {0, 0, 0}, right[3] = {10, 0, 0};
    struct Case {
        const char* name;
        Curve c;
        const float* from;
        float phi, length;
        bool meets;
    };
    const Case cases[] = {
        {"unlimited", segment(5, -1, 5, 1), origin, 0, 0, true},
        {"too short", segment(5, -1, 5, 1), origin, 0, 4, false},
        {"backward from origin", segment(5, -1, 5, 1), origin, 0, -10, false},
        {"backward from the right", segment(5, -1, 5, 1), right, 0, -10, true},
        {"parallel", segment(1, 0, 3, 0), origin, 0, 0, false},
        {"circle ahead", arc(5, 0, 1, 0, 7), origin, 0, 0, true},
        {"circle beyond", arc(5, 0, 1, 0, 7), origin, 0, 3.9f, false},
        {"circle missed", arc(5, 5, 1, 0, 7), origin, 0, 0, false},
        {"upward ray", arc(0, 5, 1, 0, 7), origin, kRegionTestPi / 2, 0, true},
        {"upper half arc from below", arc(5, 0.5f, 1, 0, kRegionTestPi), origin, 0, 0, false},
        {"lower half arc from below", arc(5, 0.5f, 1, kRegionTestPi, kRegionTestPi), origin, 0, 0, true},
        {"degenerate", segment(5, 0, 5, 0), origin, 0, 0, false},
    };
    // Length 0 means no limit, and a negative length runs backward: from x = 10 with -10 the ray
    // reaches x = 0 and crosses 5, while from the origin it moves away. The circle's near side is
    // at 4, just past 3.9. For the half arcs, y = 0 is half a unit below the centre, so only the
    // lower half is met.
    for (const auto& c : cases) EXPECT_EQ(drawing::RayMeetsCurve(c.c, c.from, c.phi, c.length), c.meets) << c.name;

    const float lo[3] = {0, 0, 0}, hi[3] = {10, 10, 0};
    EXPECT_TRUE(drawing::CurveMeetsRect(segment(1, 1, 2, 2), lo, hi));
    // Both ends lie outside the rectangle, so the answer has to come from crossing its edges.
    EXPECT_TRUE(drawing::CurveMeetsRect(segment(5, -5, 5, 20), lo, hi));
    EXPECT_TRUE(drawing::CurveMeetsRect(segment(5, -5, 5, 20), hi, lo));  // corners in either order
    EXPECT_FALSE(drawing::CurveMeetsRect(segment(20, -5, 20, 20), lo, hi));
    EXPECT_TRUE(CFRegion(CFRect(5, 5, 20, 20)).RegionMeetsRect(lo, hi));
    EXPECT_TRUE(CFRegion(CFRect(2, 2, 3, 3)).RegionMeetsRect(hi, lo));
    EXPECT_FALSE(CFRegion(CFRect(20, 20, 30, 30)).RegionMeetsRect(lo, hi));

    EXPECT_TRUE(drawing::CurvesMeet(segment(0, 0, 2, 2), segment(0, 2, 2, 0), 1e-5f));
    EXPECT_TRUE(drawing::CurvesMeet(segment(0, -2, 0, 2), arc(0, 0, 1, kRegionTestPi, -kRegionTestPi), 1e-5f));
    EXPECT_FALSE(drawing::CurvesMeet(segment(0, -2, 0, -1.5f), arc(0, 0, 1, 0, kRegionTestPi), 1e-5f));
    // As with IntersectCurves, a segment of zero length does not meet a curve it lies on.
    EXPECT_FALSE(drawing::CurvesMeet(segment(0, 0, 0, 0), segment(-1, 0, 1, 0), 1e-5f));
}

TEST(CFRegion, StoredFormIsLittleEndianAndChecked) {
    CFRegion r;
    r.Add({1.0f, -2.0f, 0.0f, 0.5f});
    r.Add({1000000.125f, 3.0f, 0.0f, 0.0f});
    std::vector<uint8_t> bytes;
    r.Store(bytes);
    // The form is a count of 4 bytes followed by 16 bytes for each vertex, its four floats, so two
    // vertices take 36. Comparing raw bytes below fixes the byte order, which a round trip alone
    // would not reveal.
    ASSERT_EQ(bytes.size(), 4u + 2 * 16);
    const std::vector<uint8_t> head = {2, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), head);

    CFRegion back;
    size_t used = 0;
    ASSERT_TRUE(back.Load(bytes.data(), bytes.size(), &used));
    // The consumed size lets a caller go on reading whatever follows the region in the same
    // buffer.
    EXPECT_EQ(used, bytes.size());
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_FLOAT_EQ(back[0].angle, 0.5f);
    EXPECT_FLOAT_EQ(back[1].x, 1000000.125f);

    // Data that ends early or a count larger than the bytes present is refused
    // and the region keeps what it held.
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    // The three refusals are a last vertex one byte short, a buffer too small for the count, and a
    // count far beyond the data. That count times 16 does not fit in 32 bits, so the size check
    // must not rely on such a product.
    EXPECT_FALSE(back.Load(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(back.Load(bytes.data(), 3));
    EXPECT_FALSE(back.Load(huge.data(), huge.size()));
    EXPECT_EQ(back.GetSize(), 2);

    const std::vector<uint8_t> none = {0, 0, 0, 0};
    // A count of zero is valid: unlike the refused loads, it succeeds and replaces the two
    // vertices with an empty region.
    ASSERT_TRUE(back.Load(none.data(), none.size()));
    EXPECT_EQ(back.GetSize(), 0);
}
