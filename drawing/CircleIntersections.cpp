/*
 * Finds where segments, lines, rays, circles and arcs meet in the plane. The public functions take
 * floats, compute in double and round only when they store the result. Segments and circles give
 * at most two candidate points; the arc versions then drop those outside the arc's angles. The
 * answer is the number of points, or -1 when two circles coincide, and output slots without a
 * point keep the caller's values.
 */
#include "drawing/CircleIntersections.h"

#include "drawing/LineIntersections.h"
#include "drawing/PickGeometry.h"
#include "drawing/PlaneGeometry.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

// A float, so that it is compared with the float angles at their own precision.
constexpr float kArcTwoPi = 6.2831855f;

// Rounding can leave a difference of squares just below zero when the curves barely touch. The
// square root would then be NaN; here it becomes 0.
double rootOfNonNegative(double value) { return std::sqrt(std::max(value, 0.0)); }

// Writes the points that `accepted` takes, with the slot rules: a single
// accepted second point moves to slot A. Answers how many were kept.
template <class Accept>
int keepAccepted(int count, const pick::Point points[2], float* xA, float* yA, float* xB, float* yB,
                 Accept accepted) {
    // Passes 0 and the -1 for coinciding circles through unchanged and leaves the outputs alone,
    // since there are no points to read.
    if (count <= 0) return count;
    const bool first = accepted(points[0]);
    // The count is tested first because the second entry is filled only when there are two points.
    const bool second = count == 2 && accepted(points[1]);
    if (first) {
        *xA = float(points[0].x);
        *yA = float(points[0].y);
        if (second) {
            *xB = float(points[1].x);
            *yB = float(points[1].y);
        }
    } else if (second) {
        *xA = float(points[1].x);
        *yA = float(points[1].y);
    }
    return int(first) + int(second);
}

// The unit direction of p1→p2 as LineAngle2d takes it: +x for a vector
// shorter than 1e-10.
pick::Point lineDirection(pick::Point p1, pick::Point p2) {
    const double length = pick::Distance(p1, p2);
    if (length < 1e-10) return {1, 0};
    return {(p2.x - p1.x) / length, (p2.y - p1.y) / length};
}

// LineCircleIntersect2f in double: 0, 1 or 2 points in order.
int lineCircle(pick::Point c, double r, pick::Point p1, pick::Point p2, double tol, pick::Point out[2]) {
    // In the frame of the line's direction with c at the origin, the line
    // is y = v.
    const pick::Point axis = lineDirection(p1, p2);
    // From the centre to p1. Its cross product with the direction is v, the line's signed distance
    // from the centre. With the centre at the origin, r = 5 and the line from (0, 3) to (1, 3), v
    // is 3 and u is 4 or -4, giving (4, 3) and then (-4, 3): the point further along the line
    // comes first.
    const pick::Point w = p1 - c;
    const double v = axis.x * w.y - axis.y * w.x;
    const double fv = std::fabs(v);
    if (fv > r + tol) return 0;
    double us[2] = {0, 0};
    int count = 1;
    // Within the tolerance of touching there is one point, with u left at 0. It is the foot of the
    // perpendicular, so it lies on the line and may be off the circle by up to the tolerance.
    if (!(fv > r - tol && fv < r + tol)) {
        count = 2;
        us[0] = rootOfNonNegative(r * r - v * v);
        us[1] = -us[0];
    }
    for (int i = 0; i < count; ++i) out[i] = c + pick::Point{us[i] * axis.x - v * axis.y, v * axis.x + us[i] * axis.y};
    return count;
}

// RayCircleIntersect2f in double: the points of the line ahead of p1.
int rayCircle(pick::Point c, double r, pick::Point p1, pick::Point p2, pick::Point out[2]) {
    pick::Point points[2];
    // The tolerance for touching is fixed here; the one given to RayArcIntersect2f does not reach
    // this call.
    const int n = lineCircle(c, r, p1, p2, 1e-5, points);
    const pick::Point along = p2 - p1;
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const pick::Point toPoint = points[i] - p1;
        // A point exactly at the start is not ahead of it. A ray whose two points are equal finds
        // nothing, although lineDirection would give it the +x direction.
        if ((toPoint.x == 0 && toPoint.y == 0) || (along.x == 0 && along.y == 0)) continue;
        if (toPoint.x * along.x + toPoint.y * along.y > 0) out[kept++] = points[i];
    }
    return kept;
}

void writeSlots(const pick::Point points[2], int count, float* xs, float* ys) {
    for (int i = 0; i < count; ++i) {
        xs[i] = float(points[i].x);
        ys[i] = float(points[i].y);
    }
}

}  // namespace

namespace pick {

// Works in a frame where the segment runs along the x axis from 0 to its length. For r = 5 at the
// origin and the segment from (0, 3) to (10, 3), the centre has a = 0 and a distance of 3 from the
// axis, so h = 4. Position 4 is on the segment and -4 is not, which leaves the one point (4, 3).
int SegmentCircle(Point c, double r, Point p1, Point p2, double tol, Point out[2]) {
    const Frame frame(p1, p2);
    const Point centre = frame.To(c);
    const double a = centre.x, b = centre.y;
    auto within = [&](double u) { return u >= -tol && u <= frame.length + tol; };
    if (std::fabs(b) > r + tol) return 0;
    if (std::fabs(b) <= r - tol) {
        const double h = rootOfNonNegative(r * r - b * b);
        const bool first = within(a + h), second = within(a - h);
        int count = 0;
        if (first) out[count++] = frame.From({a + h, 0});
        if (second) out[count++] = frame.From({a - h, 0});
        return count;
    }
    // Within the tolerance of touching, the only candidate is the centre's projection onto the
    // segment's line, and it must lie on the segment, give or take the tolerance.
    if (!within(a)) return 0;
    out[0] = frame.From({a, 0});
    return 1;
}

int CircleCircle(Point c1, double r1, Point c2, double r2, double tol, Point out[2]) {
    const double d = Distance(c1, c2);
    const double s = r1 + r2;
    const double difference = std::fabs(r1 - r2);
    if (d > s + tol) return 0;
    // Touching from outside: the point divides the line between the centres by the radii. Radii 2
    // and 3 put it 2/5 of the way from c1. Two circles of radius 0 are refused first, as the
    // division would be by zero.
    if (d > s - tol) {
        if (s == 0) return 0;
        out[0] = c1 + (r1 / s) * (c2 - c1);
        return 1;
    }
    // Must come before the cases below: the same circle twice would otherwise fall through to the
    // inside-touching case, where the centres give no direction.
    if (d < tol && difference < tol) return -1;
    // One circle lies inside the other without reaching it: radii 5 and 1 with centres 2 apart
    // give 4 > 2.
    if (difference - tol > d) return 0;
    if (d >= difference + tol) {
        const Frame frame(c1, c2);
        // The distance from c1 to the chord through both points. Two circles of radius 5 with
        // centres 8 apart give x = 64 / 16 = 4 and h = 3.
        const double x = (d * d - r2 * r2 + r1 * r1) / (2 * d);
        const double h = rootOfNonNegative(r1 * r1 - x * x);
        out[0] = frame.From({x, h});
        out[1] = frame.From({x, -h});
        return 2;
    }
    // Touching from inside within the tolerance: the point of the smaller
    // circle farthest from the other centre.
    if (r1 > r2) {
        const Frame frame(c1, c2);
        // From the larger circle's centre through the smaller one's and on by the smaller radius.
        // Radius 5 at the origin and radius 2 at (3, 0) touch at (5, 0).
        out[0] = c2 + r2 * Point{frame.cosine, frame.sine};
    } else {
        const Frame frame(c2, c1);
        out[0] = c1 + r1 * Point{frame.cosine, frame.sine};
    }
    return 1;
}

int ArcArc(Point c1, double r1, float start1, float end1, Point c2, double r2, float start2, float end2, double tol,
           Point out[2]) {
    Point points[2];
    const int n = CircleCircle(c1, r1, c2, r2, tol, points);
    if (n == -1) {
        // The tolerance is a length, so dividing by the radius turns it into an angle: 0.01 on a
        // radius of 2 is 0.005.
        const float angleTol1 = float(tol / r1), angleTol2 = float(tol / r2);
        // Two arcs of one circle meet exactly when an end of one lies on the other. Both
        // directions are needed, because an arc that contains the other has neither of its own
        // ends on it.
        const bool meet = AngleInArcRange(start1, start2, end2, angleTol2) ||
                          AngleInArcRange(end1, start2, end2, angleTol2) ||
                          AngleInArcRange(start2, start1, end1, angleTol1) || AngleInArcRange(end2, start1, end1, angleTol1);
        return meet ? -1 : 0;
    }
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (OnArc(c1, r1, start1, end1, points[i], tol) && OnArc(c2, r2, start2, end2, points[i], tol))
            out[kept++] = points[i];
    return kept;
}

}  // namespace pick

int SegmentCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float* xA,
                             float* yA, float* xB, float* yB, float tol) {
    pick::Point points[2];
    const int n = pick::SegmentCircle({cx, cy}, r, {x1, y1}, {x2, y2}, tol, points);
    return keepAccepted(n, points, xA, yA, xB, yB, [](pick::Point) { return true; });
}

int SegmentArcIntersect2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                          float* xA, float* yA, float* xB, float* yB, float tol) {
    pick::Point points[2];
    const pick::Point c{cx, cy};
    const int n = pick::SegmentCircle(c, r, {x1, y1}, {x2, y2}, tol, points);
    // The tolerance applies twice, first to the segment's ends and then to the arc.
    return keepAccepted(n, points, xA, yA, xB, yB,
                        [&](pick::Point p) { return pick::OnArc(c, r, start, end, p, tol); });
}

int CircleCircleIntersect2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float* xA, float* yA,
                            float* xB, float* yB, float tol) {
    pick::Point points[2];
    const int n = pick::CircleCircle({cx1, cy1}, r1, {cx2, cy2}, r2, tol, points);
    return keepAccepted(n, points, xA, yA, xB, yB, [](pick::Point) { return true; });
}

int CircleArcIntersect2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float start2, float end2,
                         float* xA, float* yA, float* xB, float* yB, float tol) {
    pick::Point points[2];
    const pick::Point c2{cx2, cy2};
    const int n = pick::CircleCircle({cx1, cy1}, r1, c2, r2, tol, points);
    // When the circles coincide, the -1 is passed on without looking at the arc's angles.
    return keepAccepted(n, points, xA, yA, xB, yB,
                        [&](pick::Point p) { return pick::OnArc(c2, r2, start2, end2, p, tol); });
}

int ArcArcIntersect2f(float cx1, float cy1, float r1, float start1, float end1, float cx2, float cy2, float r2,
                      float start2, float end2, float* xA, float* yA, float* xB, float* yB, float tol) {
    pick::Point points[2];
    const int n = pick::ArcArc({cx1, cy1}, r1, start1, end1, {cx2, cy2}, r2, start2, end2, tol, points);
    // ArcArc has already tested both arcs, so everything is accepted and only the slots are
    // filled.
    return keepAccepted(n, points, xA, yA, xB, yB, [](pick::Point) { return true; });
}

int LineCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float xs[2],
                          float ys[2], float tol) {
    pick::Point points[2];
    const int n = lineCircle({cx, cy}, r, {x1, y1}, {x2, y2}, tol, points);
    writeSlots(points, n, xs, ys);
    return n;
}

int RayCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float xs[2],
                         float ys[2]) {
    pick::Point points[2];
    const int n = rayCircle({cx, cy}, r, {x1, y1}, {x2, y2}, points);
    writeSlots(points, n, xs, ys);
    return n;
}

int RayArcIntersect2f(float cx, float cy, float r, float start, float end, float x1, float y1, float x2, float y2,
                      float xs[2], float ys[2], float tol) {
    pick::Point points[2], kept[2];
    const pick::Point c{cx, cy};
    const int n = rayCircle(c, r, {x1, y1}, {x2, y2}, points);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const pick::Point q = points[i] - c;
        const float theta = float(VectorAngle2d(q.x, q.y, 2));
        // An arc ending at or beyond a full turn runs on past angle zero, so it is tested in two
        // pieces. From 5.5 to 7 it takes angles from 5.5 up to the full turn and from 0 to about
        // 0.717: 0.5 is accepted, 1 is not.
        const bool accepted = end < kArcTwoPi ? (start - tol < theta && theta < end + tol)
                                              : ((start - tol < theta && theta < kArcTwoPi + tol) ||
                                                 (-tol < theta && theta < end - kArcTwoPi + tol));
        if (accepted) kept[count++] = points[i];
    }
    writeSlots(kept, count, xs, ys);
    return count;
}

}  // namespace drawing
