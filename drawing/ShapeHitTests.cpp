/*
 * Answers whether two drawn shapes touch, for points, segments, discs, arcs, wide arcs and convex
 * polygons. The public functions gather their loose float numbers into points and hand them to the
 * pick forms or the local helpers, which measure in double. Tests on shapes with an interior
 * follow one pattern: first look for a piece of one shape inside the other, which catches
 * containment without outline contact, then compare the outlines. The order therefore mainly lets
 * a cheap yes return early, but some helpers rely on an earlier step having ruled out a case.
 * Nothing is stored between calls.
 */
#include "drawing/ShapeHitTests.h"

#include "drawing/CircleIntersections.h"
#include "drawing/LineIntersections.h"
#include "drawing/PickGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace drawing {

namespace {

// A wide arc: the ring sector between its inner and outer radius. Radii
// and the radial bounds are float sums of the given numbers, as drawn;
// points are found and measured in double.
struct HitWideArc {
    pick::Point c;
    // r is the radius of the middle line and w the full width across it: r = 10 and w = 4 give a
    // ring from 8 to 12.
    float r, w;
    float start, end;

    float inner() const { return r - w / 2; }
    float outer() const { return r + w / 2; }
    // Corners in order: outer at start, outer at end, inner at start, inner at end.
    void corners(pick::Point out[4]) const {
        out[0] = outerAt(start);
        out[1] = outerAt(end);
        out[2] = innerAt(start);
        out[3] = innerAt(end);
    }
    // The corners of the end edge at `angle`.
    pick::Point outerAt(float angle) const { return pick::OnCircle(c, outer(), angle); }
    pick::Point innerAt(float angle) const { return pick::OnCircle(c, inner(), angle); }
    // Strictly between the radii grown by tol.
    bool radiallyIn(pick::Point p, float tol) const {
        // The distance is narrowed to float so that it is compared in the precision of the bounds.
        // With radii 8 and 12 and tol 0.5, distances strictly between 7.5 and 12.5 pass.
        const float d = float(pick::Distance(c, p));
        return inner() - tol < d && d < outer() + tol;
    }
    // The angular range is left to OnArc and the distance to radiallyIn, since a point of the ring
    // may be well away from the middle radius r.
    bool contains(pick::Point p, float tol) const { return pick::OnArc(c, r, start, end, p, tol) && radiallyIn(p, tol); }
};

HitWideArc wideArcOf(float cx, float cy, float r, float w, float start, float end) {
    return {{cx, cy}, r, w, start, end};
}

// Same as distance < r + tol, so the disc counts as filled and a point exactly tol outside it is
// rejected.
bool pointNearDisc(pick::Point p, pick::Point c, double r, double tol) { return r - pick::Distance(p, c) > -tol; }

bool arcsTouch(pick::Point c1, double r1, float s1, float e1, pick::Point c2, double r2, float s2, float e2, double tol) {
    pick::Point points[2];
    // The meeting points are needed as output space but are dropped; a nonzero answer from ArcArc
    // is enough.
    return pick::ArcArc(c1, r1, s1, e1, c2, r2, s2, e2, tol, points) != 0;
}

// Treats the disc as filled and the arc as a bare curve. Once neither arc end lies in the disc,
// the arc can reach it only by touching or crossing its rim, so the rest compares two circles.
bool discMeetsArc(pick::Point c, double r, pick::Point a, double ar, float start, float end, double tol) {
    for (float angle : {start, end})
        if (pointNearDisc(pick::OnCircle(a, ar, angle), c, r, tol)) return true;
    const double d = pick::Distance(c, a);
    const double difference = std::fabs(r - ar);
    // The gap between the two circle lines: positive when one circle lies inside the other or they
    // are apart, negative when they cross. Radii 2 and 10 with centres 3 apart give 8 - 3 = 5, and
    // with centres 9 apart 9 - 12 = -3.
    const double gap = difference > d ? difference - d : d - r - ar;
    if (gap > tol) return false;
    // Tangent circles touch on the line through the centres, so the direction from the arc's
    // centre to the disc's centre tells whether the arc reaches that point. The opposite direction
    // would need the arc's circle inside the disc, and the end test has caught that.
    if (std::fabs(gap) < tol) return pick::OnArc(a, ar, start, end, c, tol);
    if (d >= tol) {
        const pick::Frame frame(c, a);
        // x is the distance from the disc's centre, towards the arc's centre, to the common chord,
        // and h is half that chord. Radii 5 and 5 at distance 6 give x = 3 and h = 4.
        const double x = (d * d + r * r - ar * ar) / (2 * d);
        // Rounding can push the difference just below zero near tangency; the clamp keeps the
        // square root from yielding NaN.
        const double h = std::sqrt(std::max(r * r - x * x, 0.0));
        for (double side : {h, -h})
            if (pick::OnArc(a, ar, start, end, frame.From({x, side}), tol)) return true;
        return false;
    }
    // Nearly common centres leave no direction for a frame, so the circles meet just when their
    // radii agree.
    return std::fabs(ar - r) < tol;
}

bool arcMeetsPolygon(int n, const float* xs, const float* ys, pick::Point c, double r, float start, float end, double tol) {
    // An arc wholly inside the polygon crosses no side, so its ends are tested first. The reverse
    // case, a polygon enclosed by the arc's circle without reaching the curve, is no contact.
    for (float angle : {start, end})
        if (pick::PointInConvexPolygon(pick::OnCircle(c, r, angle), n, xs, ys, tol)) return true;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (pick::SegmentHitsArc({xs[i], ys[i]}, {xs[j], ys[j]}, c, r, start, end, tol)) return true;
    }
    return false;
}

}  // namespace

// ---- the double-precision forms ----------------------------------------------

namespace pick {

bool PointInConvexPolygon(Point p, int n, const float* xs, const float* ys, double tol) {
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const Point a{xs[i], ys[i]}, b{xs[j], ys[j]};
        // TriangleArea is signed and twice the area, so dividing by the side length would give the
        // distance from the side. Multiplying tol instead avoids that division and lets a
        // zero-length side reject nothing. With a side of 10 and tol 0.5, a point 0.4 outside
        // gives -4, which is above -5 and stays in. Near sharp corners the accepted region reaches
        // further than tol.
        if (TriangleArea(a, b, p) < -tol * Distance(a, b)) return false;
    }
    return true;
}

bool SegmentsMeet(Point p1, Point p2, Point p3, Point p4, double tol) {
    Point at;
    return IntersectSegments(p1, p2, p3, p4, tol, &at) != 0;
}

bool CircleRimMeetsSegment(Point c, double r, Point p1, Point p2, double tol) {
    // A disc is convex, so a segment whose two ends are at least tol inside the rim stays inside
    // and cannot reach it.
    if (Distance(c, p1) <= r - tol && Distance(c, p2) <= r - tol) return false;
    return SegmentDistance(c, p1, p2) < r + tol;
}

bool SegmentHitsArc(Point p1, Point p2, Point c, double r, float start, float end, double tol) {
    // A cheap rejection before the intersection points are computed. It concerns the full circle;
    // the angular range is checked on the points below.
    if (!CircleRimMeetsSegment(c, r, p1, p2, tol)) return false;
    Point points[2];
    const int n = SegmentCircle(c, r, p1, p2, tol, points);
    for (int i = 0; i < n; ++i)
        if (OnArc(c, r, start, end, points[i], tol)) return true;
    return false;
}

bool SegmentMeetsPolygon(int n, const float* xs, const float* ys, Point p1, Point p2, double tol) {
    // A segment lying wholly inside the polygon meets no side, so its ends are tested before the
    // sides.
    if (PointInConvexPolygon(p1, n, xs, ys, tol) || PointInConvexPolygon(p2, n, xs, ys, tol)) return true;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (SegmentsMeet({xs[i], ys[i]}, {xs[j], ys[j]}, p1, p2, tol)) return true;
    }
    return false;
}

}  // namespace pick

// ---- point tests ---------------------------------------------------------------

int PointInConvexPolygon2f(float px, float py, int n, const float* xs, const float* ys, float tol) {
    return pick::PointInConvexPolygon({px, py}, n, xs, ys, tol) ? 1 : 0;
}

int PointInDisc2f(float px, float py, float cx, float cy, float r, float tol) {
    return pointNearDisc({px, py}, {cx, cy}, r, tol) ? 1 : 0;
}

int PointNearSegment2f(float px, float py, float x1, float y1, float x2, float y2, float tol) {
    // In this frame the segment runs along x from 0 to its length, which turns the test into a
    // plain rectangle check. The rectangle has square corners, so a point diagonally off an end
    // may be up to about 1.4 tol away.
    const pick::Frame frame({x1, y1}, {x2, y2});
    const pick::Point q = frame.To({px, py});
    return q.x >= -tol && q.x <= frame.length + tol && q.y >= -tol && q.y <= tol ? 1 : 0;
}

int PointOnArcTol2f(float px, float py, float cx, float cy, float r, float start, float end, float tol) {
    const pick::Point p{px, py}, c{cx, cy};
    // The distance is checked separately, before OnArc is asked about the range; exactly tol off
    // the circle still passes.
    if (std::fabs(pick::Distance(c, p) - r) > tol) return 0;
    return pick::OnArc(c, r, start, end, p, tol) ? 1 : 0;
}

int PointInWideArc2f(float px, float py, float cx, float cy, float r, float w, float start, float end, float tol) {
    return wideArcOf(cx, cy, r, w, start, end).contains({px, py}, tol) ? 1 : 0;
}

int CollinearTol2f(float x0, float y0, float x1, float y1, float x2, float y2, float tol) {
    // Here tol bounds an area, not a distance: a point 0.01 off a side of length 10 already gives
    // 0.1, so long sides are judged more strictly than short ones.
    return std::fabs(pick::TriangleArea({x0, y0}, {x1, y1}, {x2, y2})) < tol ? 1 : 0;
}

// ---- segments, circles and arcs --------------------------------------------------

int SegmentsMeet2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float tol) {
    return pick::SegmentsMeet({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol) ? 1 : 0;
}

int SegmentMeetsArc2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                      float tol) {
    float xa, ya, xb, yb;
    // Takes its answer from the float intersection routine, whereas SegmentHitsArc2f goes through
    // the double forms with a rim check first; the points found are not used.
    return SegmentArcIntersect2f(x1, y1, x2, y2, cx, cy, r, start, end, &xa, &ya, &xb, &yb, tol) != 0 ? 1 : 0;
}

int SegmentHitsArc2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                     float tol) {
    return pick::SegmentHitsArc({x1, y1}, {x2, y2}, {cx, cy}, r, start, end, tol) ? 1 : 0;
}

int ArcsMeet2f(float cx1, float cy1, float r1, float start1, float end1, float cx2, float cy2, float r2,
               float start2, float end2, float tol) {
    return arcsTouch({cx1, cy1}, r1, start1, end1, {cx2, cy2}, r2, start2, end2, tol) ? 1 : 0;
}

int CircleRimMeetsSegment2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float tol) {
    return pick::CircleRimMeetsSegment({cx, cy}, r, {x1, y1}, {x2, y2}, tol) ? 1 : 0;
}

int DiscMeetsSegment2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float tol) {
    // The disc is filled here, so a segment wholly inside it counts, unlike in
    // CircleRimMeetsSegment2f.
    return pick::SegmentDistance({cx, cy}, {x1, y1}, {x2, y2}) - r < tol ? 1 : 0;
}

int DiscsMeet2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float tol) {
    // Widening r1 first makes the whole sum double, matching the distance it is compared with.
    return double(r1) + r2 + tol > pick::Distance({cx1, cy1}, {cx2, cy2}) ? 1 : 0;
}

int DiscMeetsArc2f(float cx, float cy, float r, float ax, float ay, float ar, float start, float end, float tol) {
    return discMeetsArc({cx, cy}, r, {ax, ay}, ar, start, end, tol) ? 1 : 0;
}

// ---- polygons ------------------------------------------------------------------

int SegmentMeetsPolygon2f(int n, const float* xs, const float* ys, float x1, float y1, float x2, float y2, float tol) {
    return pick::SegmentMeetsPolygon(n, xs, ys, {x1, y1}, {x2, y2}, tol) ? 1 : 0;
}

int DiscMeetsPolygon2f(float cx, float cy, float r, int n, const float* xs, const float* ys, float tol) {
    const pick::Point c{cx, cy};
    // Covers a disc lying wholly inside the polygon, whose sides may all be farther away than r.
    if (pick::PointInConvexPolygon(c, n, xs, ys, tol)) return 1;
    for (int i = 0; i < n; ++i)
        if (pointNearDisc({xs[i], ys[i]}, c, r, tol)) return 1;
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        if (pick::SegmentDistance(c, {xs[i], ys[i]}, {xs[j], ys[j]}) - r < tol) return 1;
    }
    return 0;
}

int ArcMeetsPolygon2f(int n, const float* xs, const float* ys, float cx, float cy, float r, float start, float end,
                      float tol) {
    return arcMeetsPolygon(n, xs, ys, {cx, cy}, r, start, end, tol) ? 1 : 0;
}

int PolygonsMeet2f(int n1, const float* xs1, const float* ys1, int n2, const float* xs2, const float* ys2,
                   float tol) {
    // The box lambda reads the first vertex unconditionally, so empty polygons have to leave here.
    // The containment test would also answer yes for an empty polygon.
    if (n1 <= 0 || n2 <= 0) return 0;
    auto box = [](int n, const float* xs, const float* ys, float b[4]) {
        b[0] = b[2] = xs[0];
        b[1] = b[3] = ys[0];
        for (int i = 1; i < n; ++i) ExtendBox2f(&b[0], &b[1], &b[2], &b[3], xs[i], ys[i]);
    };
    float a[4], b[4];
    box(n1, xs1, ys1, a);
    box(n2, xs2, ys2, b);
    // Boxes that stay apart even with tol spare the containment loops and the comparison of every
    // pair of sides.
    if (!RectsOverlap2f(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], tol)) return 0;
    // One polygon may lie wholly inside the other without sides meeting. These vertex tests use a
    // fixed 1e-5 instead of tol, which applies to the boxes and sides.
    for (int i = 0; i < n1; ++i)
        if (pick::PointInConvexPolygon({xs1[i], ys1[i]}, n2, xs2, ys2, 1e-5)) return 1;
    for (int i = 0; i < n2; ++i)
        if (pick::PointInConvexPolygon({xs2[i], ys2[i]}, n1, xs1, ys1, 1e-5)) return 1;
    for (int i = 0; i < n1; ++i) {
        const int i2 = (i + 1) % n1;
        // Still needed after the vertex tests: two long bars crossing like a plus sign have no
        // vertex inside one another.
        for (int j = 0; j < n2; ++j) {
            const int j2 = (j + 1) % n2;
            if (pick::SegmentsMeet({xs1[i], ys1[i]}, {xs1[i2], ys1[i2]}, {xs2[j], ys2[j]}, {xs2[j2], ys2[j2]}, tol))
                return 1;
        }
    }
    return 0;
}

// ---- wide arcs -------------------------------------------------------------------

int DiscMeetsWideArc2f(float cx, float cy, float r, float wx, float wy, float wr, float ww, float wstart, float wend,
                       float tol) {
    const HitWideArc arc = wideArcOf(wx, wy, wr, ww, wstart, wend);
    const pick::Point c{cx, cy};
    // Catches a small disc lying within the ring and touching none of its edges.
    if (arc.contains(c, tol)) return 1;
    pick::Point corners[4];
    arc.corners(corners);
    for (const pick::Point& corner : corners)
        if (pointNearDisc(corner, c, r, tol)) return 1;
    // Both curved edges are compared with the filled disc, followed by the two straight end edges.
    // An end edge wholly inside the disc has been caught by its corners, so the rim test suffices
    // for it.
    if (discMeetsArc(c, r, arc.c, arc.outer(), wstart, wend, tol)) return 1;
    if (discMeetsArc(c, r, arc.c, arc.inner(), wstart, wend, tol)) return 1;
    for (float angle : {wstart, wend})
        if (pick::CircleRimMeetsSegment(c, r, arc.innerAt(angle), arc.outerAt(angle), tol)) return 1;
    return 0;
}

int SegmentMeetsWideArc2f(float x1, float y1, float x2, float y2, float wx, float wy, float wr, float ww,
                          float wstart, float wend, float tol) {
    const HitWideArc arc = wideArcOf(wx, wy, wr, ww, wstart, wend);
    const pick::Point p1{x1, y1}, p2{x2, y2};
    // One end inside the ring settles it, including a segment that lies wholly within. Otherwise
    // the segment has to cross a curved edge or an end edge to get in.
    for (const pick::Point& p : {p1, p2})
        if (arc.radiallyIn(p, tol) && pick::OnArc(arc.c, wr, wstart, wend, p, tol)) return 1;
    if (pick::SegmentHitsArc(p1, p2, arc.c, arc.outer(), wstart, wend, tol)) return 1;
    if (pick::SegmentHitsArc(p1, p2, arc.c, arc.inner(), wstart, wend, tol)) return 1;
    for (float angle : {wstart, wend})
        if (pick::SegmentsMeet(p1, p2, arc.innerAt(angle), arc.outerAt(angle), tol)) return 1;
    return 0;
}

int ArcMeetsWideArc2f(float ax, float ay, float ar, float astart, float aend, float bx, float by, float br, float bw,
                      float bstart, float bend, float tol) {
    const HitWideArc wide = wideArcOf(bx, by, br, bw, bstart, bend);
    const pick::Point a{ax, ay};
    // An arc that stays between the two radii crosses no edge of the ring, so its ends are looked
    // for inside first.
    for (float angle : {astart, aend})
        if (wide.contains(pick::OnCircle(a, ar, angle), tol)) return 1;
    // The arc may also enter or leave through a straight end edge without touching either curved
    // edge.
    for (float angle : {bstart, bend})
        if (pick::SegmentHitsArc(wide.outerAt(angle), wide.innerAt(angle), a, ar, astart, aend, tol)) return 1;
    if (arcsTouch(a, ar, astart, aend, wide.c, wide.outer(), bstart, bend, tol)) return 1;
    return arcsTouch(a, ar, astart, aend, wide.c, wide.inner(), bstart, bend, tol) ? 1 : 0;
}

int PolygonMeetsWideArc2f(int n, const float* xs, const float* ys, float wx, float wy, float wr, float ww,
                          float wstart, float wend, float tol) {
    const HitWideArc arc = wideArcOf(wx, wy, wr, ww, wstart, wend);
    pick::Point corners[4];
    arc.corners(corners);
    // Corners in the polygon and vertices in the ring are both tried, so containment is found
    // whichever shape is the larger.
    for (const pick::Point& corner : corners)
        if (pick::PointInConvexPolygon(corner, n, xs, ys, tol)) return 1;
    for (int i = 0; i < n; ++i)
        if (arc.contains({xs[i], ys[i]}, tol)) return 1;
    if (arcMeetsPolygon(n, xs, ys, arc.c, arc.outer(), wstart, wend, tol)) return 1;
    if (arcMeetsPolygon(n, xs, ys, arc.c, arc.inner(), wstart, wend, tol)) return 1;
    // The straight end edges complete the outline after the outer and inner curves.
    for (float angle : {wstart, wend})
        if (pick::SegmentMeetsPolygon(n, xs, ys, arc.outerAt(angle), arc.innerAt(angle), tol)) return 1;
    return 0;
}

int WideArcsMeet2f(float cx1, float cy1, float r1, float w1, float start1, float end1, float cx2, float cy2, float r2,
                   float w2, float start2, float end2, float tol) {
    const HitWideArc first = wideArcOf(cx1, cy1, r1, w1, start1, end1);
    const HitWideArc second = wideArcOf(cx2, cy2, r2, w2, start2, end2);
    pick::Point corners[4];
    first.corners(corners);
    // Corners are tested both ways round, since either ring may hold the other; the one array is
    // refilled for the second ring.
    for (const pick::Point& corner : corners)
        if (second.contains(corner, tol)) return 1;
    second.corners(corners);
    for (const pick::Point& corner : corners)
        if (first.contains(corner, tol)) return 1;
    for (float a1 : {start1, end1})
        for (float a2 : {start2, end2})
            if (pick::SegmentsMeet(first.innerAt(a1), first.outerAt(a1), second.innerAt(a2), second.outerAt(a2), tol))
                return 1;
    // Each curved edge of one ring is paired with each of the other, because the rings may touch
    // from outside, from inside or across their widths.
    const float pairs[4][2] = {{first.outer(), second.outer()},
                                {first.inner(), second.outer()},
                                {first.outer(), second.inner()},
                                {first.inner(), second.inner()}};
    for (const auto& pair : pairs)
        if (arcsTouch(first.c, pair[0], start1, end1, second.c, pair[1], start2, end2, tol)) return 1;
    return 0;
}

}  // namespace drawing
