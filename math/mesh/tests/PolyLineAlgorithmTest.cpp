/*
 * Pins down, with small lines worked out by hand, how a CRkPolyLine is offset, extended,
 * resampled, thinned, deformed locally and joined from pieces. Offsetting, resampling and thinning
 * write into an output line, while extending, deforming and building change the object itself. The
 * tests build their input with the helpers of PolyLineExpect.h and compare vertices by position.
 * Marker lines and lists that already hold a point show what a refused call leaves behind. Output
 * lines are used again from call to call, so a result must also replace what the line held before.
 */
#include "math/mesh/RkPolyLine.h"

#include "PolyLineExpect.h"

#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// An empty polyline passes as well, since the loop then finds nothing to object to; a caller that
// needs vertices has to check their number itself.
bool allFinite(CRkPolyLine const& pl) {
    for (CRkPoint3d const& p : pl.vecVertex) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    }
    return true;
}

// The last argument picks the side seen along the direction of travel: true is left, false is
// right. Inner corners are mitred: for the bend at (10, 0) the left lines y = 1 and x = 9 meet at
// (9, 1), the right ones y = -1 and x = 11 at (11, -1). Free ends move square to their segment,
// and the height of 5 in the first case is kept.
TEST(PolyLineOffsetTest, ConstantOffsets) {
    struct Case {
        std::vector<CRkPoint3d> input;
        bool closed;
        std::vector<CRkPoint3d> left, right;
    } cases[] = {
        {{P(0, 0, 5), P(10, 0, 5)}, false, {P(0, 1, 5), P(10, 1, 5)}, {P(0, -1, 5), P(10, -1, 5)}},
        {{P(0, 0), P(10, 0), P(10, 10)}, false, {P(0, 1), P(9, 1), P(9, 10)}, {P(0, -1), P(11, -1), P(11, 10)}},
        {{P(0, 0), P(10, 0), P(10, 10), P(0, 10)},
         true,
         {P(1, 1), P(9, 1), P(9, 9), P(1, 9)},
         {P(-1, -1), P(11, -1), P(11, 11), P(-1, 11)}},
    };
    for (const Case& c : cases) {
        const CRkPolyLine pl = line(c.input, c.closed);
        CRkPolyLine out;
        ASSERT_TRUE(pl.GetOffset2D(1.0, out, true));
        expectVertices(out, c.left);
        // The closed flag has to travel with the vertices; without it the offset square would lose
        // its fourth side.
        EXPECT_EQ(out.IsClosed(), c.closed);
        ASSERT_TRUE(pl.GetOffset2D(1.0, out, false));
        expectVertices(out, c.right);
    }
}

TEST(PolyLineOffsetTest, PassingOffsetPointsMerge) {
    CRkPolyLine out;
    // Plain mitring would give (0, 4), (6, 4), (6, -3), (0, -3). The short side climbs from y = 0
    // to 1, but its offset would run down from 4 to -3, so its two corners have passed each other.
    // They become one vertex, and the earlier one, (6, 4), stays.
    ASSERT_TRUE(line({P(0, 0), P(10, 0), P(10, 1), P(0, 1)}).GetOffset2D(4.0, out, true));
    expectVertices(out, {P(0, 4), P(6, 4), P(0, -3)});
}

TEST(PolyLineOffsetTest, RefusedInputLeavesTheOutputAlone) {
    const CRkPolyLine marker = line({P(7, 7)}, true);
    CRkPolyLine out = marker;
    // Three vertices but only two distances: the list needs one distance for each vertex.
    line({P(0, 0), P(1, 0), P(2, 0)}).GetTrimmedOffset(true, {1.0, 1.0}, out);
    expectVertices(out, marker.vecVertex);
    // The answer true is no proof that the output was written: a closed line of two vertices gives
    // true and still leaves the marker in place. A caller has to look at the output itself.
    EXPECT_TRUE(line({P(0, 0), P(1, 0)}, true).GetOffset2D(1.0, out, true));
    expectVertices(out, marker.vecVertex);
    EXPECT_FALSE(line({P(0, 0)}).GetOffset2D(1.0, out, true));
}

// Distances and lengths that are not finite numbers (a value typed as 1e999,
// a NaN handed on from other data) give no offset and no extension: the
// answer is false and the output as it was, never vertices that are not
// numbers.
TEST(PolyLineOffsetTest, NumbersThatAreNotFiniteGiveNoOffsetOrExtension) {
    const CRkPolyLine marker = line({P(7, 7)}, true);
    // Coordinates in the millions, with bends and changing heights, so that the refusals are tried
    // on more than a tidy line at the origin.
    const CRkPolyLine survey = line({P(3512345.678, 412345.123, 10), P(3512396.178, 412348.373, 11),
                                     P(3512426.428, 412385.623, 12)});
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(testing::Message() << "value " << bad);
        CRkPolyLine out = marker;
        EXPECT_FALSE(survey.GetOffset2D(bad, out, true));
        // In this longer form the first number is the ramp length and the second the distance; the
        // bad value is tried in both places.
        EXPECT_FALSE(survey.GetOffset2D(bad, 1.0, out, false, true, true));
        EXPECT_FALSE(survey.GetOffset2D(1.0, bad, out, true, true, false));
        // Only the middle distance is bad. GetTrimmedOffset returns nothing that is checked here,
        // so the untouched marker is the evidence of the refusal.
        survey.GetTrimmedOffset(true, {1.0, bad, 1.0}, out);
        expectVertices(out, marker.vecVertex);
        for (int which = 0; which < 3; ++which) {
            CRkPolyLine pl = survey;
            const bool extended = which == 0 ? pl.Extend(bad, true) : which == 1 ? pl.ExtendS(bad, false) : pl.ExtendE(bad, true);
            EXPECT_FALSE(extended) << "extension " << which;
            // A tolerance of zero: the extensions work in place, so a refusal must leave the
            // coordinates exactly as they were, not merely close.
            expectVertices(pl, survey.vecVertex, 0.0);
        }
    }
}

TEST(PolyLineOffsetTest, DoublingBackGivesAFinitePoint) {
    // The line turns back on itself at (10, 0): the point is put square to the incoming segment.
    CRkPolyLine out;
    // The offset lines of the two segments are y = 1 and y = -1. They are parallel and never meet,
    // so a mitre point cannot be computed by intersecting them.
    ASSERT_TRUE(line({P(0, 0), P(10, 0), P(5, 0)}).GetOffset2D(1.0, out, true));
    EXPECT_TRUE(allFinite(out));
    // Stops the test before vertex 1 is read from a shorter result.
    ASSERT_GE(out.NumVerts(), 2u);
    EXPECT_PT(out.vecVertex[1], P(10, 1));
    ASSERT_TRUE(line({P(0, 0), P(10, 0), P(5, 0)}).GetOffset2D(1.0, out, false));
    EXPECT_TRUE(allFinite(out));
}

// The arguments are ramp length, distance, output, side, ramp at the start and ramp at the end. A
// ramped end stays on the original line and reaches the full distance one ramp length further on:
// with length 2 and distance 1 the line leaves (0, 0) and arrives at (2, 1). An end without a ramp
// is offset in full from its first point.
TEST(PolyLineOffsetTest, RampedOffsets) {
    const CRkPolyLine straight = line({P(0, 0), P(10, 0)});
    CRkPolyLine out;
    ASSERT_TRUE(straight.GetOffset2D(2.0, 1.0, out, true, true, true));
    expectVertices(out, {P(0, 0), P(2, 1), P(8, 1), P(10, 0)});
    ASSERT_TRUE(straight.GetOffset2D(2.0, 1.0, out, true, true, false));
    expectVertices(out, {P(0, 0), P(2, 1), P(10, 1)});
    ASSERT_TRUE(straight.GetOffset2D(2.0, 1.0, out, true, false, true));
    expectVertices(out, {P(0, 1), P(8, 1), P(10, 0)});
    ASSERT_TRUE(straight.GetOffset2D(6.0, 1.0, out, true, true, false));  // the ramp shrinks to half the line
    expectVertices(out, {P(0, 0), P(5, 1), P(10, 1)});
    ASSERT_TRUE(straight.GetOffset2D(2.0, 1.0, out, false, false, false));
    expectVertices(out, {P(0, -1), P(10, -1)});
    // A ramp over a line with inner vertices rises with the length along it.
    ASSERT_TRUE(line({P(0, 0), P(1, 0), P(4, 0), P(10, 0)}).GetOffset2D(4.0, 2.0, out, true, true, false));
    // The ramp is 4 long and rises to 2, so the vertex at x = 1 gets 2 * 1 / 4 = 0.5. The ramp
    // ends exactly on the vertex at x = 4, which is not doubled.
    expectVertices(out, {P(0, 0), P(1, 0.5), P(4, 2), P(10, 2)});

    // Ramps at their limits: both ramps meeting in the middle, and no ramp length at all.
    ASSERT_TRUE(straight.GetOffset2D(5.0, 1.0, out, true, true, true));
    EXPECT_TRUE(allFinite(out));
    // Two ramps of 5 use up the length of 10, and their tops fall together into a single vertex at
    // (5, 1).
    expectVertices(out, {P(0, 0), P(5, 1), P(10, 0)});
    ASSERT_TRUE(straight.GetOffset2D(0.0, 1.0, out, true, true, true));
    EXPECT_TRUE(allFinite(out));
    // With no ramp length and both ends ramped, only the two ends on the original line remain, and
    // the offset does not show at all.
    expectVertices(out, {P(0, 0), P(10, 0)});
    // A negative ramp length is accepted; only the finiteness of the result is fixed here, not its
    // shape.
    ASSERT_TRUE(straight.GetOffset2D(-3.0, 1.0, out, true, true, false));
    EXPECT_TRUE(allFinite(out));
    EXPECT_FALSE(line({P(0, 0)}).GetOffset2D(2.0, 1.0, out, true, true, true));
}

// Extend adds a new vertex at both ends, ExtendS at the start and ExtendE at the end; the old
// vertices stay. With true the new point continues the end segment. With false it follows the
// direction from the first vertex to the last.
TEST(PolyLineOffsetTest, Extensions) {
    CRkPolyLine pl = line({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    ASSERT_TRUE(pl.Extend(2.0, true));
    expectVertices(pl, {P(-2, 0), P(0, 0), P(1, 0), P(1, 1), P(1, 3)});

    pl = line({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    ASSERT_TRUE(pl.Extend(2.0, false));
    // From (0, 0) to (1, 1) the unit direction is (0.707, 0.707), so an extension of 2 moves each
    // coordinate by 2 * 0.707 = sqrt(2).
    const double s = std::sqrt(2.0);
    expectVertices(pl, {P(-s, -s), P(0, 0), P(1, 0), P(1, 1), P(1 + s, 1 + s)}, 1e-12);

    // A vertical line has no length in plan, so this passes only if the direction is taken in 3-D.
    pl = line({P(0, 0, 0), P(0, 0, 3)});
    ASSERT_TRUE(pl.ExtendE(1.0, true));
    expectVertices(pl, {P(0, 0, 0), P(0, 0, 3), P(0, 0, 4)});
    ASSERT_TRUE(pl.ExtendS(1.0, true));
    EXPECT_PT(pl.vecVertex.front(), P(0, 0, -1));

    pl = line({P(0, 0), P(1, 0)});
    // A length of 1e-7 counts as no extension. The three calls share one object, and the count
    // afterwards shows that none of them added a vertex.
    EXPECT_FALSE(pl.Extend(1e-7, true));
    EXPECT_FALSE(pl.ExtendS(1e-7, true));
    EXPECT_FALSE(pl.ExtendE(1e-7, true));
    EXPECT_EQ(pl.NumVerts(), 2u);
    CRkPolyLine single = line({P(0, 0)});
    EXPECT_FALSE(single.Extend(1.0, true));
    EXPECT_FALSE(single.ExtendE(1.0, false));
    EXPECT_EQ(single.NumVerts(), 1u);
}

// Average divides each segment on its own, so corners survive. The number of parts is the length
// over the spacing, rounded: 2.4 gives 2 parts of 1.2, and 2.5 gives 3 parts of 0.833.
TEST(PolyLineSampleTest, Resampling) {
    CRkPolyLine out;
    ASSERT_TRUE(line({P(0, 0), P(2.4, 0), P(2.4, 2.5)}).Average(1.0, out, false));
    expectVertices(out, {P(0, 0), P(1.2, 0), P(2.4, 0), P(2.4, 2.5 / 3), P(2.4, 5.0 / 3), P(2.4, 2.5)}, 1e-12);
    EXPECT_FALSE(out.IsClosed());

    ASSERT_TRUE(line({P(0, 0), P(1, 0), P(1, 1), P(0, 1)}, true).Average(0.5, out, true));
    // Four sides of length 1 at a spacing of 0.5 give 4 * 2 = 8 vertices. The closing side is
    // divided too, and the start is not repeated, so the last vertex is (0, 0.5).
    EXPECT_EQ(out.NumVerts(), 8u);
    EXPECT_TRUE(out.IsClosed());
    EXPECT_PT(out.vecVertex.back(), P(0, 0.5));

    const CRkPolyLine marker = line({P(7, 7)});
    out = marker;
    // One vertex has no segment to divide, and a spacing of 1e-6 is refused as too small. Both
    // leave the output alone.
    EXPECT_FALSE(line({P(0, 0)}).Average(1.0, out, true));
    EXPECT_FALSE(line({P(0, 0), P(1, 0)}).Average(1e-6, out, true));
    expectVertices(out, marker.vecVertex);
}

TEST(PolyLineSampleTest, Thinning) {
    CRkPolyLine out;
    out.SetClosed(true);
    // With true, a vertex is kept once it lies at least the tolerance from the last kept one: 0.5
    // is too near to 0, 3 is kept, 3.2 is too near to 3, and 4 is kept.
    line({P(0, 0), P(0.5, 0), P(3, 0), P(3.2, 0), P(4, 0)}).Sample2D(1.0, out, true);
    expectVertices(out, {P(0, 0), P(3, 0), P(4, 0)});
    EXPECT_TRUE(out.IsClosed());  // the flag is not touched
    // The last vertex must survive. It lies only 0.5 from the kept (3, 0), so it takes that
    // vertex's place instead of being dropped.
    line({P(0, 0), P(3, 0), P(3.5, 0)}).Sample2D(1.0, out, true);
    expectVertices(out, {P(0, 0), P(3.5, 0)});

    // With false, spacing does not decide: neighbours lie at least 1 apart in both lines, well
    // over 0.5, yet the right-angled corners go here while the bends of about 6 degrees below
    // stay.
    line({P(0, 0), P(1, 0), P(1, 1), P(2, 1)}).Sample2D(0.5, out, false);
    expectVertices(out, {P(0, 0), P(2, 1)});
    line({P(0, 0), P(1, 0), P(2, 0.1), P(3, 0.1)}).Sample2D(0.5, out, false);
    expectVertices(out, {P(0, 0), P(1, 0), P(2, 0.1), P(3, 0.1)});

    // Too few vertices, or no tolerance: a copy without repeats.
    line({P(0, 0), P(0, 0), P(1, 0)}).Sample2D(1.0, out, true);
    expectVertices(out, {P(0, 0), P(1, 0)});
}

TEST(PolyLineSampleTest, SimplifyPointList) {
    std::vector<CRkPoint3d> pts{P(0, 0), P(0.005, 0), P(1, 0), P(1, 0.004)};
    // Simply thins the list in place. (0.005, 0) is too near to the start; (1, 0.004) is too near
    // to (1, 0) but is the last point, so it replaces it.
    EXPECT_TRUE(CRkPolyLine::Simply(pts, 0.01, false, false));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_PT(pts[0], P(0, 0));
    EXPECT_PT(pts[1], P(1, 0.004));

    pts = {P(0, 0), P(0.005, 0)};
    // Fewer than two points would remain, so the answer is false. The next call fails for its
    // tolerance of 1e-7, although its points are well apart.
    EXPECT_FALSE(CRkPolyLine::Simply(pts, 0.01, false, false));
    pts = {P(0, 0), P(1, 0)};
    EXPECT_FALSE(CRkPolyLine::Simply(pts, 1e-7, false, false));

    // The 3-D form counts height; the closing test drops a last point on the first.
    pts = {P(0, 0, 0), P(0, 0, 1), P(1, 0, 0)};
    // The third argument turns on the closing test and the fourth the 3-D distance. In plan the
    // first two points coincide; with height they are 1 apart, and all three stay.
    EXPECT_TRUE(CRkPolyLine::Simply(pts, 0.5, false, true));
    EXPECT_EQ(pts.size(), 3u);
    pts = {P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0.001, 0)};
    EXPECT_TRUE(CRkPolyLine::Simply(pts, 0.01, true, false));
    EXPECT_EQ(pts.size(), 4u);
    pts = {P(0, 0), P(1, 0), P(0.001, 0)};
    // Once the closing point is dropped only two points are left, which is too few for an outline.
    EXPECT_FALSE(CRkPolyLine::Simply(pts, 0.01, true, false));
}

// Unit spacing along x puts the inner neighbours of the pivot at x = 2 at exactly half the radius
// of 2. Each use builds a new line because DiverseTypeMove changes its object.
CRkPolyLine fivePoints() {
    return line({P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0)});
}

// The type picks the weight at t = distance / radius. At t = 0.5, type 1 gives 1 - t = 0.5, type 2
// gives 1 - t * t = 0.75 and type 3 gives exp(-t * t / 2) = 0.882. Vertices at the radius itself
// stay put, for type 3 as well, whose formula would not reach zero there. The unlisted type 7 acts
// like type 0 and moves the pivot alone.
TEST(PolyLineSampleTest, LocalDeformation) {
    struct Case {
        int type;
        double shoulder;
    } cases[] = {{1, 0.5}, {2, 0.75}, {3, std::exp(-0.125)}, {7, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CRkPolyLine pl = fivePoints();
        ASSERT_TRUE(pl.DiverseTypeMove(P(2, 0, 0), {0.0, 1.0, 0.0}, 2.0, 2.0, c.type, false));
        expectVertices(pl, {P(0, 0), P(1, c.shoulder), P(2, 1), P(3, c.shoulder), P(4, 0)}, 1e-12);
    }
    CRkPolyLine pl = fivePoints();
    ASSERT_TRUE(pl.DiverseTypeMove(P(2, 0, 0), {0.0, 1.0, 0.0}, 2.0, 2.0, 0, false));
    expectVertices(pl, {P(0, 0), P(1, 0), P(2, 1), P(3, 0), P(4, 0)});

    // A line given from right to left comes back ordered from left to right.
    pl = fivePoints();
    pl.Invert();
    ASSERT_TRUE(pl.DiverseTypeMove(P(2, 0, 0), {0.0, 1.0, 0.0}, 2.0, 2.0, 1, false));
    expectVertices(pl, {P(0, 0), P(1, 0.5), P(2, 1), P(3, 0.5), P(4, 0)}, 1e-12);

    // Profile mode moves only y, by the horizontal distance.
    pl = fivePoints();
    ASSERT_TRUE(pl.DiverseTypeMove(P(2, 0, 0), {5.0, 1.0, 7.0}, 2.0, 2.0, 1, true));
    expectVertices(pl, {P(0, 0), P(1, 0.5), P(2, 1), P(3, 0.5), P(4, 0)}, 1e-12);

    // Unequal radii: the fall-off is stretched to the last vertex outside the radius.
    pl = line({P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0), P(6, 0)});
    // To the left, radius 1.5 ends between vertices, so the fall-off reaches on to x = 1, at
    // distance 2: x = 2 gets 2 * (1 - 1/2) = 1. To the right it ends at x = 6, at distance 3,
    // which gives 4/3 and 2/3.
    ASSERT_TRUE(pl.DiverseTypeMove(P(3, 0, 0), {0.0, 0.0, 2.0}, 1.5, 3.0, 1, false));
    expectVertices(pl, {P(0, 0), P(1, 0), P(2, 0, 1), P(3, 0, 2), P(4, 0, 4.0 / 3), P(5, 0, 2.0 / 3), P(6, 0)},
                   1e-12);
}

TEST(PolyLineSampleTest, LocalDeformationRefusals) {
    const CRkPolyLine original = fivePoints();
    // Type 0 has rows of its own because it moves only the pivot, and the same bad input must be
    // refused there too.
    struct Case {
        const char* what;
        CRkPoint3d pivot;
        std::vector<double> move;
        double r1, r2;
        int type;
    } cases[] = {
        {"two-value move", P(2, 0), {0.0, 1.0}, 2.0, 2.0, 1},
        {"two-value move, type 0", P(2, 0), {0.0, 1.0}, 2.0, 2.0, 0},
        {"zero move", P(2, 0), {0.0, 0.0, 0.0}, 2.0, 2.0, 1},
        {"no radius", P(2, 0), {0.0, 1.0, 0.0}, 0.0, 0.0, 2},
        {"one side without radius", P(2, 0), {0.0, 1.0, 0.0}, 2.0, 0.0, 1},
        {"pivot off the line", P(2.5, 0), {0.0, 1.0, 0.0}, 2.0, 2.0, 1},
        {"pivot off the line, type 0", P(2.5, 0), {0.0, 1.0, 0.0}, 2.0, 2.0, 0},
        {"move not a number", P(2, 0), {0.0, std::nan(""), 0.0}, 2.0, 2.0, 1},
        {"move not a number, type 0", P(2, 0), {std::nan(""), 1.0, 0.0}, 2.0, 2.0, 0},
        {"infinite move", P(2, 0), {0.0, 0.0, HUGE_VAL}, 2.0, 2.0, 2},
        {"infinite radius", P(2, 0), {0.0, 1.0, 0.0}, HUGE_VAL, 2.0, 1},
        {"infinite radii, gaussian", P(2, 0), {0.0, 1.0, 0.0}, HUGE_VAL, HUGE_VAL, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRkPolyLine pl = fivePoints();
        // A successful call orders the line from left to right. Starting from right to left shows
        // that a refused call has not reordered the vertices either.
        pl.Invert();
        EXPECT_FALSE(pl.DiverseTypeMove(c.pivot, c.move, c.r1, c.r2, c.type, false));
        CRkPolyLine expected = original;
        expected.Invert();
        expectVertices(pl, expected.vecVertex, 0.0);
    }
}

// The normal follows the sense of the outline by the right-hand rule: anticlockwise seen from
// above gives +z, and inverting the line flips it.
TEST(PolyLineJoinTest, PlaneNormal) {
    const CRkPolyLine square = line({P(0, 0), P(1, 0), P(1, 1), P(0, 1)}, true);
    CGeoVector n;
    ASSERT_TRUE(square.GetNor(n));
    EXPECT_PT(n, P(0, 0, 1));
    CRkPolyLine inverted(square);
    inverted.Invert();
    ASSERT_TRUE(inverted.GetNor(n));
    EXPECT_PT(n, P(0, 0, -1));
    // An upright outline in the plane x = 3.
    ASSERT_TRUE(line({P(3, 0, 0), P(3, 2, 0), P(3, 2, 2), P(3, 0, 2)}).GetNor(n));
    // The outline is open, so GetNor does not need the closed flag. Its first two sides run along
    // +y and +z, whose cross product is +x.
    EXPECT_PT(n, P(1, 0, 0));
    // Points on one straight line span no plane, and two points are too few.
    EXPECT_FALSE(line({P(0, 0), P(1, 1), P(2, 2)}).GetNor(n));
    EXPECT_FALSE(line({P(0, 0), P(1, 1)}).GetNor(n));
}

// The points split the vertices into those strictly between them and the rest. The vertex at (1,
// 0) coincides with ptA and goes into neither list.
TEST(PolyLineJoinTest, VerticesBetweenTwoPoints) {
    const CRkPolyLine six = line({P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0), P(5, 0)});
    std::vector<CRkPoint3d> in{P(9, 9)}, out;
    ASSERT_TRUE(six.GetPtsByPtA_PtB(P(1, 0), P(3.5, 0), in, out));
    ASSERT_EQ(in.size(), 3u);  // appended after what it held
    EXPECT_PT(in[1], P(2, 0));
    EXPECT_PT(in[2], P(3, 0));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_PT(out[0], P(0, 0));
    EXPECT_PT(out[1], P(4, 0));
    EXPECT_PT(out[2], P(5, 0));

    in.clear();
    out.clear();
    EXPECT_FALSE(six.GetPtsByPtA_PtB(P(1, 0), P(1, 0), in, out));
    // The second point lies off the line. Equal points and an empty polyline are refused as well,
    // with nothing appended.
    EXPECT_FALSE(six.GetPtsByPtA_PtB(P(1, 0), P(1, 5), in, out));
    EXPECT_FALSE(CRkPolyLine().GetPtsByPtA_PtB(P(1, 0), P(2, 0), in, out));
    EXPECT_TRUE(in.empty() && out.empty());
}

// Two points on a closed line leave two ways round, and the third point picks the one that passes
// through it. By way of (2, 1) the run meets (2, 0) and (2, 2); by way of (0, 1) it goes against
// the vertex order. The list is replaced here, not appended to.
TEST(PolyLineJoinTest, ArcThroughAPoint) {
    const CRkPolyLine square = line({P(0, 0), P(2, 0), P(2, 2), P(0, 2)}, true);
    std::vector<CRkPoint3d> run{P(9, 9)};
    ASSERT_TRUE(square.GetPtsInPtA_PtB(P(1, 0), P(1, 2), P(2, 1), run));
    ASSERT_EQ(run.size(), 2u);
    EXPECT_PT(run[0], P(2, 0));
    EXPECT_PT(run[1], P(2, 2));
    ASSERT_TRUE(square.GetPtsInPtA_PtB(P(1, 0), P(1, 2), P(0, 1), run));
    ASSERT_EQ(run.size(), 2u);
    EXPECT_PT(run[0], P(0, 0));
    EXPECT_PT(run[1], P(0, 2));
    // From ptB's side: the run still runs from ptA.
    ASSERT_TRUE(square.GetPtsInPtA_PtB(P(1, 2), P(1, 0), P(2, 1), run));
    ASSERT_EQ(run.size(), 2u);
    EXPECT_PT(run[0], P(2, 2));
    EXPECT_PT(run[1], P(2, 0));
    // A start on a vertex is not repeated.
    ASSERT_TRUE(square.GetPtsInPtA_PtB(P(2, 0), P(0, 2), P(2, 1), run));
    ASSERT_EQ(run.size(), 1u);
    EXPECT_PT(run[0], P(2, 2));

    run = {P(9, 9)};
    // The same vertices without the closed flag: the call is refused before the list is touched.
    // The refusals on the closed square below leave the list empty instead.
    EXPECT_FALSE(line(square.vecVertex).GetPtsInPtA_PtB(P(1, 0), P(1, 2), P(2, 1), run));
    EXPECT_EQ(run.size(), 1u);
    EXPECT_FALSE(square.GetPtsInPtA_PtB(P(1, 0), P(1, 0), P(2, 1), run));
    EXPECT_FALSE(square.GetPtsInPtA_PtB(P(1, 0), P(1, 2), P(5, 5), run));
    EXPECT_TRUE(run.empty());
}

TEST(PolyLineJoinTest, BuildFromPieces) {
    CRkPolyLine pl;
    ASSERT_TRUE(pl.BuildPLine({line({P(0, 0), P(1, 0)}), line({P(2, 0), P(1, 0)}), line({P(2, 0), P(3, 0)})}));
    // The second piece is turned round to fit. Joints keep both copies of the shared point, so
    // three pieces of two vertices give six.
    expectVertices(pl, {P(0, 0), P(1, 0), P(1, 0), P(2, 0), P(2, 0), P(3, 0)});
    EXPECT_FALSE(pl.IsClosed());

    // Pieces joined at the front, and a ring that closes.
    ASSERT_TRUE(pl.BuildPLine({line({P(1, 0), P(1, 1)}), line({P(0, 0), P(1, 0)}), line({P(1, 1), P(0, 0)})}));
    EXPECT_TRUE(pl.IsClosed());
    // The three pieces bring 6 vertices. The last one repeats the first, so closing the ring drops
    // it and 5 remain, still with the doubled joints.
    EXPECT_EQ(pl.NumVerts(), 5u);
    EXPECT_PT(pl.vecVertex.front(), P(0, 0));

    CRkPolyLine single;
    ASSERT_TRUE(single.BuildPLine({line({P(0, 0), P(1, 0), P(1, 1)}, true)}));
    EXPECT_TRUE(single.IsClosed());
    EXPECT_EQ(single.NumVerts(), 3u);

    CRkPolyLine untouched = line({P(5, 5), P(6, 6)});
    EXPECT_FALSE(untouched.BuildPLine({}));
    // One empty piece spoils the whole list, although the first piece is usable, and the line
    // keeps its old vertices.
    EXPECT_FALSE(untouched.BuildPLine({line({P(0, 0), P(1, 0)}), CRkPolyLine()}));
    expectVertices(untouched, {P(5, 5), P(6, 6)});
}

}  // namespace
