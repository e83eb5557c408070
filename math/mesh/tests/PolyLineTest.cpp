/*
 * Checks the basic operations of CRkPolyLine, the chaining of loose CRkSeg3d segments into
 * polylines and the clipping of a line by a boundary. The polyline tests edit, measure and query
 * small lines, many of them the shared square, whose expected values can be worked out by hand.
 * The chain tests shuffle and flip segments, let LinkSeg put them together and bring the result
 * into a common order before comparing. The clipping tests pass a growing list of pieces from call
 * to call and clear it where a fresh count is needed.
 */
#include "math/mesh/GeDataPLine3D.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkWqdGeoPLine.h"

#include "PolyLineExpect.h"

#include <algorithm>
#include <cmath>
#include <random>

using RkWqdGeo::CGeoVector;

namespace {

// Anticlockwise, side 2, perimeter 8, with the closing segment running from vertex 3 back to 0. It
// is shared and constant: a test that inverts it works on a copy, and line(kSquare.vecVertex)
// gives the same outline left open.
const CRkPolyLine kSquare = line({P(0, 0), P(2, 0), P(2, 2), P(0, 2)}, true);

TEST(PolyLineTest, Editing) {
    const CRkPoint3d A = P(0, 0), B = P(1, 0), C = P(1, 1);
    CRkPolyLine pl;
    pl.SetClosed(true);
    // Setting a whole list drops neighbouring repeats, 6 points to 3, and leaves the closed flag
    // alone.
    pl.SetVertex({A, A, B, B, B, C});
    expectVertices(pl, {A, B, C});
    EXPECT_TRUE(pl.IsClosed());
    // AddVertex does no such filtering: the second C stays, and the count is 4.
    pl.AddVertex(C);
    EXPECT_EQ(pl.NumVerts(), 4u);
    // An index past the end is ignored by both calls, whereas InsertVertex below puts its point at
    // the end.
    pl.SetVertex(9u, A);
    pl.DelVertex(9u);
    EXPECT_EQ(pl.NumVerts(), 4u);
    pl.InsertVertex(0u, P(-1, 0));
    pl.InsertVertex(99u, P(5, 5));
    EXPECT_PT(pl.vecVertex.front(), P(-1, 0));
    EXPECT_PT(pl.vecVertex.back(), P(5, 5));
    // SetGC gives the vertices the height 3. Offset with true then adds the vector, (-1, 0, 3) to
    // (0, 1, 4), and with false takes it away again.
    pl.SetGC(3.0);
    pl.Offset(P(1, 1, 1), true);
    EXPECT_PT(pl.vecVertex[0], P(0, 1, 4));
    pl.Offset(P(1, 1, 1), false);
    pl.Invert();
    EXPECT_PT(pl.vecVertex[0], P(5, 5, 3));
    // After the inversion the order is (5, 5), (1, 1), (1, 1), (1, 0), (0, 0), (-1, 0), which puts
    // (1, 0) at index 3. The height has to match too.
    EXPECT_EQ(pl.GetIndex(P(1, 0, 3)), 3);
    EXPECT_EQ(pl.GetIndex(P(9, 9, 9)), -1);
    CRkPoint3d v = P(7, 7);
    EXPECT_FALSE(pl.GetVertex(99u, v));
    EXPECT_PT(v, P(7, 7));

    CRkPolyLine copy(pl), assigned;
    assigned = pl;
    // Assigning a line to itself must not lose its vertices or its flag.
    assigned = assigned;
    EXPECT_EQ(copy.NumVerts(), pl.NumVerts());
    EXPECT_EQ(assigned.IsClosed(), pl.IsClosed());
    // Clear resets the closed flag as well, unlike setting a new vertex list.
    pl.Clear();
    EXPECT_EQ(pl.NumVerts(), 0u);
    EXPECT_FALSE(pl.IsClosed());

    CRkPoint3d lo = P(9, 9), hi = P(9, 9);
    // An empty line has no bounds, so both corners keep the values they came with. The copy made
    // earlier still has its vertices after the clearing.
    pl.GetBound(lo, hi);
    EXPECT_PT(lo, P(9, 9));
    copy.GetBound(lo, hi);
    EXPECT_PT(lo, P(-1, 0, 3));
    EXPECT_PT(hi, P(5, 5, 3));
}

TEST(PolyLineTest, SetDataFromExchangeRecord) {
    CGeDataPLine3D record;
    for (int i = 0; i < 3; ++i)
        record.aPoints.append(new CGeDataPoint3D{double(i), 2.0 * i, 1.0});
    record.bClosed = true;
    CRkPolyLine pl;
    pl.SetData(record);
    EXPECT_TRUE(pl.IsClosed());
    expectVertices(pl, {P(0, 0, 1), P(1, 2, 1), P(2, 4, 1)});

    CGeDataPLine3D empty;
    // An empty record replaces the old content too: the vertices go and the line is open again.
    pl.SetData(empty);
    EXPECT_EQ(pl.NumVerts(), 0u);
    EXPECT_FALSE(pl.IsClosed());
}

// The segments are 5 and 12 long, together 17, and the second one is vertical, so the plan length
// is 5. With an index the length runs up to that vertex: 0 at the first, -1 past the last.
TEST(PolyLineTest, LengthsAndArea) {
    CRkPolyLine pl = line({P(0, 0, 0), P(3, 4, 0), P(3, 4, 12)});
    EXPECT_DOUBLE_EQ(pl.GetLength(), 17.0);
    EXPECT_DOUBLE_EQ(pl.GetLength2d(), 5.0);
    EXPECT_DOUBLE_EQ(pl.GetLength(1u), 5.0);
    EXPECT_DOUBLE_EQ(pl.GetLength(0u), 0.0);
    EXPECT_DOUBLE_EQ(pl.GetLength(3u), -1.0);
    EXPECT_DOUBLE_EQ(pl.GetLength2d(2u), 5.0);
    pl.SetClosed(true);
    // Closing adds the way back from (3, 4, 12), which is sqrt(9 + 16 + 144) = 13 long, or 5 in
    // plan.
    EXPECT_DOUBLE_EQ(pl.GetLength(), 30.0);
    EXPECT_DOUBLE_EQ(pl.GetLength2d(), 10.0);
    EXPECT_DOUBLE_EQ(line({P(1, 1)}).GetLength(), 0.0);

    EXPECT_DOUBLE_EQ(kSquare.GetArea(), 4.0);
    CRkPolyLine inverted(kSquare);
    inverted.Invert();
    // The area is signed: positive for an anticlockwise outline, negative for a clockwise one, and
    // zero for a line that is not closed.
    EXPECT_DOUBLE_EQ(inverted.GetArea(), -4.0);
    EXPECT_DOUBLE_EQ(line(kSquare.vecVertex).GetArea(), 0.0);

    // With a point, the length runs along the line to it: one side of 2 and half the next make 3.
    // The point must lie on the line in 3-D, so (2, 1, 1) gives -1.
    EXPECT_DOUBLE_EQ(kSquare.GetLength(P(2, 1)), 3.0);
    EXPECT_DOUBLE_EQ(kSquare.GetLength(P(0, 1)), 7.0);  // on the closing segment
    EXPECT_DOUBLE_EQ(kSquare.GetLength(P(2, 1, 1)), -1.0);
    EXPECT_DOUBLE_EQ(kSquare.GetLength(P(5, 5)), -1.0);
}

TEST(PolyLineTest, PointAtLength) {
    CRkPoint3d pt;
    int i = -1, j = -1;
    ASSERT_TRUE(kSquare.GetPoint(0.0, pt));
    EXPECT_PT(pt, P(0, 0));
    // The full perimeter leads back to the start. A length beyond it by 5e-7 is still accepted,
    // one beyond it by 0.5 is not.
    ASSERT_TRUE(kSquare.GetPoint(8.0, pt));
    EXPECT_PT(pt, P(0, 0));
    ASSERT_TRUE(kSquare.GetPoint(8.0 + 5e-7, pt));
    EXPECT_FALSE(kSquare.GetPoint(8.5, pt));
    EXPECT_FALSE(kSquare.GetPoint(-1.0, pt));
    // The two indices name the ends of the segment that holds the point: length 3 is 1 into the
    // segment from vertex 1 to 2.
    ASSERT_TRUE(kSquare.GetPoint(3.0, pt, i, j));
    EXPECT_PT(pt, P(2, 1));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    // Without the closing side the line is only 6 long, and this length gives its last vertex.
    ASSERT_TRUE(line(kSquare.vecVertex).GetPoint(6.0, pt));
    EXPECT_PT(pt, P(0, 2));
    // Repeated vertices (segments of no length) give no division by zero.
    const CRkPolyLine repeated = line({P(0, 0), P(0, 0), P(2, 0)});
    ASSERT_TRUE(repeated.GetPoint(0.0, pt));
    EXPECT_PT(pt, P(0, 0));
    ASSERT_TRUE(repeated.GetPoint(1.0, pt));
    EXPECT_PT(pt, P(1, 0));
}

TEST(PolyLineTest, DirectionsNearestPointsAndHeights) {
    const CRkPolyLine bend = line({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    CGeoVector dir;
    ASSERT_TRUE(bend.GetPtDir(P(1, 0), dir));
    // At an inner vertex the unit directions of both segments are added and normalised: (1, 0) and
    // (0, 1) give (0.707, 0.707). At an end or inside a segment, that one segment decides.
    EXPECT_PT(dir, P(std::sqrt(0.5), std::sqrt(0.5)), 1e-12);
    ASSERT_TRUE(bend.GetPtDir(P(0, 0), dir));
    EXPECT_PT(dir, P(1, 0));
    ASSERT_TRUE(bend.GetPtDir(P(1, 0.5), dir));
    EXPECT_PT(dir, P(0, 1));
    EXPECT_FALSE(bend.GetPtDir(P(5, 5), dir));

    CRkPoint3d near;
    int i = -1, j = -1;
    // The nearest point is sought in plan, and its height then comes from the segment: halfway
    // along a rise of 4 gives z = 2.
    ASSERT_TRUE(line({P(0, 0, 0), P(2, 0, 4)}).GetNearPt2D(P(1, -1, 0), near, i, j));
    EXPECT_PT(near, P(1, 0, 2));
    EXPECT_EQ(i, 0);
    EXPECT_EQ(j, 1);
    // The hit is on the closing segment, so the second index wraps round to 0.
    ASSERT_TRUE(kSquare.GetNearPt2D(P(-1, 1, 0), near, i, j));
    EXPECT_PT(near, P(0, 1));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 0);
    EXPECT_FALSE(line({P(0, 0)}).GetNearPt2D(P(1, 1), near, i, j));

    double z = -7.0;
    const CRkPolyLine ramp = line({P(0, 0, 0), P(4, 0, 8), P(4, 2, 8)});
    // A quarter of the way along a segment that rises from 0 to 8 gives 2. A position beside the
    // line in plan is refused, and z keeps its value.
    ASSERT_TRUE(ramp.GetZbyXY(1.0, 0.0, z));
    EXPECT_DOUBLE_EQ(z, 2.0);
    z = -7.0;
    EXPECT_FALSE(ramp.GetZbyXY(1.0, 1.0, z));
    EXPECT_EQ(z, -7.0);
    EXPECT_FALSE(line({P(0, 0)}).GetZbyXY(0.0, 0.0, z));
}

// The answer is 0 for a miss, 1 for a vertex, with its index in i, and 2 for a segment, with its
// ends in i and j. A vertex also lies on two segments, so the vertex must win.
TEST(PolyLineTest, HitTests) {
    int i = -1, j = -1;
    EXPECT_EQ(kSquare.HitTest(P(2, 0), i, j), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(kSquare.HitTest(P(1, 2), i, j), 2);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 3);
    EXPECT_EQ(kSquare.HitTest(P(0, 1), i, j), 2);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(j, 0);
    // A point above an edge lies on it in plan only.
    EXPECT_EQ(kSquare.HitTest2D(P(2, 1, 1), i, j), 2);
    EXPECT_EQ(kSquare.HitTest(P(2, 1, 1), i, j), 0);
    // A point above a vertex is no vertex hit in plan.
    EXPECT_EQ(kSquare.HitTest2D(P(2, 0, 1), i, j), 2);
    EXPECT_EQ(line({P(0, 0)}).HitTest(P(0, 0), i, j), 0);

    int pos = 9;
    // This form tells where a point lies in relation to the outline: 1 inside, 0 outside, -1 on
    // the edge. The return value only says whether the question could be answered, so the outside
    // point gives true as well.
    ASSERT_TRUE(kSquare.HitTest(P(1, 1), pos, 1e-6));
    EXPECT_EQ(pos, 1);
    ASSERT_TRUE(line(kSquare.vecVertex).HitTest(P(3, 1), pos, 1e-6));
    EXPECT_EQ(pos, 0);
    ASSERT_TRUE(kSquare.HitTest(P(2, 1), pos, 1e-6));
    EXPECT_EQ(pos, -1);
    pos = 9;
    // Two vertices enclose nothing, so the call is refused and pos keeps its old value.
    EXPECT_FALSE(line({P(0, 0), P(1, 1)}).HitTest(P(0.5, 0.5), pos, 1e-6));
    EXPECT_EQ(pos, 9);

    EXPECT_TRUE(kSquare.IsOn2D(P(1, 2.01), 0.05) == false);  // exact box in y
    // Both points lie within the box of the diagonal, so the distance decides: 1.01 is about 0.007
    // off the line, 1.5 about 0.35.
    EXPECT_TRUE(line({P(0, 0), P(2, 2)}).IsOn2D(P(1, 1.01), 0.05));
    EXPECT_FALSE(line({P(0, 0), P(2, 2)}).IsOn2D(P(1, 1.5), 0.05));
}

TEST(PolyLineTest, Intersections) {
    CRkPoint3d pt;
    // The line y = 1 meets the square at x = 0 and x = 2. The direction from the first point to
    // the second picks the crossing: towards +x it is (2, 1), towards -x it is (0, 1) on the
    // closing side.
    ASSERT_TRUE(kSquare.IntersectWithLine2D(P(1, 1), P(3, 1), pt));
    EXPECT_PT(pt, P(2, 1));
    ASSERT_TRUE(kSquare.IntersectWithLine2D(P(1, 1), P(-1, 1), pt));
    EXPECT_PT(pt, P(0, 1));
    EXPECT_FALSE(kSquare.IntersectWithLine2D(P(5, 5), P(6, 5), pt));
    EXPECT_FALSE(kSquare.IntersectWithLine2D(P(3, 1), P(4, 1), pt));  // crossings lie behind

    ASSERT_TRUE(kSquare.IntersectWithPolyLine(line({P(1, -1), P(1, 1)}), pt));
    EXPECT_PT(pt, P(1, 0));
    // Both ends lie inside, so no side is crossed; being inside does not count as an intersection.
    EXPECT_FALSE(kSquare.IntersectWithPolyLine(line({P(1, 1), P(1.5, 1)}), pt));
    EXPECT_FALSE(kSquare.IntersectWithPolyLine(line({P(1, 1)}), pt));
}

TEST(SegmentChainTest, DivisionAtASpacing) {
    struct Case {
        double length;
        size_t vertices;
    } cases[] = {{2.4, 3}, {2.5, 4}, {0.3, 2}, {1.0, 2}, {0.0, 2}};
    for (const Case& c : cases) {
        CRkPolyLine pl;
        ASSERT_TRUE(CRkSeg3d(P(0, 0, 0), P(c.length, 0, 6)).Average(1.0, pl, false)) << c.length;
        ASSERT_EQ(pl.NumVerts(), c.vertices) << c.length;
        EXPECT_PT(pl.vecVertex.back(), P(c.length, 0, 6));
    }
    CRkPolyLine pl;
    // With true the length is taken in 3-D, so the vertical segment of 3 is cut into 3 parts.
    ASSERT_TRUE(CRkSeg3d(P(0, 0, 0), P(0, 0, 3)).Average(1.0, pl, true));
    EXPECT_EQ(pl.NumVerts(), 4u);
    EXPECT_PT(pl.vecVertex[1], P(0, 0, 1));
    pl.Clear();
    ASSERT_TRUE(CRkSeg3d(P(0, 0, 0), P(0, 0, 3)).Average(1.0, pl, false));  // no plan length
    EXPECT_EQ(pl.NumVerts(), 2u);
    pl.Clear();
    EXPECT_FALSE(CRkSeg3d(P(0, 0), P(1, 0)).Average(1e-6, pl, false));
    // This would need 1e17 parts, so it is refused before a vertex is added.
    EXPECT_FALSE(CRkSeg3d(P(0, 0), P(1e12, 0)).Average(1e-5, pl, false));  // beyond reason
    EXPECT_EQ(pl.NumVerts(), 0u);
}

// The middle segment runs against the other two on purpose, so the chain cannot rely on each end
// meeting a start.
std::vector<CRkSeg3d> triangleSegments() {
    return {CRkSeg3d(P(0, 0), P(1, 0)), CRkSeg3d(P(0, 1), P(1, 0)), CRkSeg3d(P(0, 0), P(0, 1))};
}

TEST(SegmentChainTest, LinkSeg) {
    std::vector<CRkSeg3d> segs;
    std::vector<CRkPolyLine> plines;
    EXPECT_FALSE(CRkSeg3d::LinkSeg(segs, plines));

    segs = {CRkSeg3d(P(0, 0), P(1, 0))};
    ASSERT_TRUE(CRkSeg3d::LinkSeg(segs, plines));
    // LinkSeg uses up its input: the segment list is empty afterwards, so a caller that still
    // needs the segments has to keep a copy.
    EXPECT_TRUE(segs.empty());
    ASSERT_EQ(plines.size(), 1u);
    EXPECT_FALSE(plines[0].IsClosed());
    EXPECT_EQ(plines[0].NumVerts(), 2u);

    // A triangle in any order and direction closes into one three-vertex line.
    std::mt19937 random(5);
    for (int round = 0; round < 12; ++round) {
        segs = triangleSegments();
        std::shuffle(segs.begin(), segs.end(), random);
        for (CRkSeg3d& s : segs) {
            if (random() % 2)
                std::swap(s.ptStart, s.ptEnd);
        }
        std::vector<CRkPolyLine> out{line({P(9, 9)})};
        ASSERT_TRUE(CRkSeg3d::LinkSeg(segs, out));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].NumVerts(), 1u);  // existing entries stay first
        EXPECT_TRUE(out[1].IsClosed());
        EXPECT_EQ(out[1].NumVerts(), 3u);
    }

    // A zero-length segment alone closes on itself.
    segs = {CRkSeg3d(P(2, 2), P(2, 2))};
    // LinkSeg appends to the list, so the line from the first case has to go before the count is
    // checked.
    plines.clear();
    ASSERT_TRUE(CRkSeg3d::LinkSeg(segs, plines));
    ASSERT_EQ(plines.size(), 1u);
    EXPECT_TRUE(plines[0].IsClosed());
    // Closing drops the end that repeats the start, which leaves a single vertex.
    EXPECT_EQ(plines[0].NumVerts(), 1u);
}

TEST(SegmentChainTest, ShuffledSoupsChainBack) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> step(0.5, 1.5);
    for (int round = 0; round < 20; ++round) {
        const bool closed = round % 2 == 1;
        std::vector<CRkPoint3d> path;
        double angle = 0.0;
        for (int i = 0; i < 40; ++i) {
            // A spiral: no vertex repeats, so the chain is unique.
            angle += 0.3;
            // The radius grows by 0.2 a step and a turn takes about 21 steps, so neighbouring arms
            // lie about 4.2 apart, far beyond the distance at which ends are joined.
            const double radius = 1.0 + 0.2 * i;
            path.push_back(P(radius * std::cos(angle), radius * std::sin(angle), step(random)));
        }
        std::vector<CRkSeg3d> segs;
        for (size_t i = 0; i + 1 < path.size(); ++i)
            segs.emplace_back(path[i], path[i + 1]);
        if (closed)
            segs.emplace_back(path.back(), path.front());
        std::shuffle(segs.begin(), segs.end(), random);
        for (CRkSeg3d& seg : segs) {
            if (random() % 2)
                std::swap(seg.ptStart, seg.ptEnd);
        }
        std::vector<CRkPolyLine> plines;
        ASSERT_TRUE(CRkSeg3d::LinkSeg(segs, plines));
        ASSERT_EQ(plines.size(), 1u) << round;
        CRkPolyLine result = plines[0];
        EXPECT_EQ(result.IsClosed(), closed);
        // An open round has 39 segments and a closed one 40. Both must give 40 vertices, since a
        // closed line does not repeat its start.
        ASSERT_EQ(result.NumVerts(), path.size());
        // Compare as a cycle (closed) or as a path in either direction (open).
        std::vector<CRkPoint3d>& v = result.vecVertex;
        if (closed) {
            // The chain may begin at any segment and run either way. The start of the path is
            // brought to the front first; if the second vertex is then not path[1], the line runs
            // backwards and all but the first vertex are reversed. As v refers to the vertices of
            // result, this changes the line that is compared below.
            const auto start = std::find_if(v.begin(), v.end(), [&](CRkPoint3d const& q) { return q == path[0]; });
            ASSERT_NE(start, v.end());
            std::rotate(v.begin(), start, v.end());
            if (!(v[1] == path[1]))
                std::reverse(v.begin() + 1, v.end());
        } else if (!(v[0] == path[0])) {
            result.Invert();
        }
        expectVertices(result, path);
    }
}

TEST(SegmentChainTest, JoiningNearlyMeetingChains) {
    struct Case {
        double gap;
        size_t lines;
    } cases[] = {{5e-5, 1}, {2e-4, 2}};
    for (const Case& c : cases) {
        std::vector<CRkSeg3d> segs{CRkSeg3d(P(0, 0), P(1, 0)), CRkSeg3d(P(1 + c.gap, 0), P(2, 0)),
                                   CRkSeg3d(P(2, 0), P(2, 1))};
        std::vector<CRkPolyLine> plines;
        ASSERT_TRUE(CRkSeg3d::LinkSeg(segs, plines));
        ASSERT_EQ(plines.size(), c.lines) << c.gap;
        if (c.lines == 1)
            expectVertices(plines[0], {P(0, 0), P(1, 0), P(2, 0), P(2, 1)});
    }
    // Ends 5e-5 apart after joining stay open: closing needs the 1e-6 box.
    std::vector<CRkSeg3d> segs{CRkSeg3d(P(0, 0), P(1, 0)), CRkSeg3d(P(1, 0), P(0.5, 1)),
                               CRkSeg3d(P(0.5, 1), P(5e-5, 0))};
    std::vector<CRkPolyLine> plines;
    ASSERT_TRUE(CRkSeg3d::LinkSeg(segs, plines));
    ASSERT_EQ(plines.size(), 1u);
    EXPECT_FALSE(plines[0].IsClosed());
    // Three segments left open keep both of their nearly equal ends, so 4 vertices remain.
    EXPECT_EQ(plines[0].NumVerts(), 4u);
}

TEST(PolyLineClipTest, NodeDirections) {
    const CRkPolyLine bend = line({P(0, 0, 0), P(1, 0, 0), P(1, 1, 0)});
    EXPECT_PT(RkWqdGeo::CalcPLineNodeDir(bend, 0), P(1, 0));
    EXPECT_PT(RkWqdGeo::CalcPLineNodeDir(bend, 2), P(0, 1));
    EXPECT_PT(RkWqdGeo::CalcPLineNodeDir(bend, 1), P(std::sqrt(0.5), std::sqrt(0.5)), 1e-12);
    const CRkPolyLine unit = line({P(0, 0), P(1, 0), P(1, 1), P(0, 1)}, true);
    // On a closed line vertex 0 has a segment before it too: the closing one points to (0, -1),
    // the next to (1, 0), and their sum is normalised.
    EXPECT_PT(RkWqdGeo::CalcPLineNodeDir(unit, 0), P(std::sqrt(0.5), -std::sqrt(0.5)), 1e-12);
    // The directions before and after the turn cancel out, and the answer is the zero vector
    // rather than a division by zero. An index past the end gives the zero vector as well.
    EXPECT_PT(RkWqdGeo::CalcPLineNodeDir(line({P(0, 0), P(1, 0), P(0, 0)}), 1), P(0, 0));
    EXPECT_PT(RkWqdGeo::CalcPLineNodeDir(bend, 7), P(0, 0));
}

TEST(PolyLineClipTest, ClipByBoundary) {
    const CRkPolyLine bound = line({P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, true);
    std::vector<CRkPolyLine> pieces;
    ASSERT_TRUE(RkWqdGeo::CatPlineInBound(line({P(-5, 5, 1), P(15, 5, 3)}), bound, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    // The heights at the cuts are interpolated. The line is 20 long in plan and rises by 2, so 5
    // along it gives 1 + 2 * 5 / 20 = 1.5, and 15 along gives 2.5.
    expectVertices(pieces[0], {P(0, 5, 1.5), P(10, 5, 2.5)});
    EXPECT_FALSE(pieces[0].IsClosed());

    // Wholly inside: one piece with all vertices; a closed line comes back open with its start repeated.
    pieces.clear();
    const CRkPolyLine inner = line({P(2, 2), P(4, 2), P(4, 4)}, true);
    ASSERT_TRUE(RkWqdGeo::CatPlineInBound(inner, bound, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    expectVertices(pieces[0], {P(2, 2), P(4, 2), P(4, 4), P(2, 2)});

    // Wholly outside: nothing appended; the answer reports whether pieces holds anything.
    pieces.clear();
    EXPECT_FALSE(RkWqdGeo::CatPlineInBound(line({P(20, 20), P(30, 20)}), bound, pieces));
    pieces.push_back(inner);
    // The same outside line now gives true, because the list already held a piece. To learn
    // whether this one line was cut, start with an empty list or compare its size.
    EXPECT_TRUE(RkWqdGeo::CatPlineInBound(line({P(20, 20), P(30, 20)}), bound, pieces));
    EXPECT_EQ(pieces.size(), 1u);

    // In, out and in again: two pieces.
    pieces.clear();
    // The line leaves the boundary at (10, 5) on its way to x = 14 and comes back in at (10, 7),
    // so each piece has one end on the side x = 10 and the other at an end of the line.
    ASSERT_TRUE(RkWqdGeo::CatPlineInBound(line({P(2, 5), P(4, 5), P(14, 5), P(14, 7), P(6, 7), P(4, 7)}), bound,
                                          pieces));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_PT(pieces[0].vecVertex.front(), P(2, 5));
    EXPECT_PT(pieces[0].vecVertex.back(), P(10, 5));
    EXPECT_PT(pieces[1].vecVertex.front(), P(10, 7));
    EXPECT_PT(pieces[1].vecVertex.back(), P(4, 7));

    // A boundary of fewer than three vertices holds nothing; too few vertices answer false at once.
    pieces.clear();
    EXPECT_FALSE(RkWqdGeo::CatPlineInBound(line({P(2, 5), P(4, 5)}), line({P(0, 0), P(10, 10)}), pieces));
    EXPECT_FALSE(RkWqdGeo::CatPlineInBound(line({P(2, 5)}), bound, pieces));
}

}  // namespace
