/*
 * Answers intersection, projection, distance and range questions about lines, segments, rays and
 * arcs given as float coordinates. The float functions mostly widen their input to double, call
 * the core in the pick namespace and round the resulting point once on the way out. The core works
 * in two ways: segment questions turn the plane so that the first segment lies on the +x axis,
 * while line and ray questions solve two coefficient lines by their determinant. Nothing is kept
 * between calls.
 */
#include "drawing/LineIntersections.h"

#include "drawing/PickGeometry.h"
#include "drawing/PlaneGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace drawing {

namespace {

constexpr float kAngleTwoPi = 6.2831855f;

// The line through a and b as the coefficients of LineCoefficients2f: with
// b = 1 for a line steeper than 45 degrees (x = a·y − c), else a = 1
// (y = b·x + c); either way the line meets y = 0 at x = −c/b.
void lineCoefficientsOf(pick::Point p, pick::Point q, double* a, double* b, double* c) {
    // Dividing by the larger difference keeps the slope coefficient within ±1 and lets vertical
    // lines through: (0,0) and (1,2) give a = 0.5, b = 1, c = 0. Coincident points divide 0 by 0,
    // and the callers' isfinite tests turn the resulting NaN down.
    if (std::fabs(q.y - p.y) > std::fabs(q.x - p.x)) {
        *b = 1;
        *a = (q.x - p.x) / (q.y - p.y);
        *c = *a * p.y - p.x;
    } else {
        *a = 1;
        *b = (q.y - p.y) / (q.x - p.x);
        *c = p.y - *b * p.x;
    }
}

// True when the directions of a and b point the same way; a zero vector
// points nowhere.
bool sameDirection(pick::Point a, pick::Point b) {
    // A ray whose meeting point is exactly its own start therefore counts as a miss.
    if ((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0)) return false;
    return a.x * b.x + a.y * b.y > 0;
}

void writePickPoint(pick::Point p, float* x, float* y) {
    *x = float(p.x);
    *y = float(p.y);
}

}  // namespace

// ---- the double-precision core ----------------------------------------------

namespace pick {

namespace {

constexpr double kPickPi = 3.14159265358979323846;

}  // namespace

double Distance(Point a, Point b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// The cross product of b−a and c−a, which is twice the signed area: positive when a, b, c run
// counterclockwise. (0,0), (1,0), (0,1) give 1.
double TriangleArea(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y); }

double DirectionAngle(Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0) return dy < 0 ? 1.5 * kPickPi : 0.5 * kPickPi;
    // atan covers only the right half plane, so the sign of dx picks the correction: directions to
    // the left gain π, those to the lower right gain 2π. From (0,0) to (-1,-1) atan gives π/4 and
    // the result is 5π/4.
    const double t = std::atan(dy / dx);
    if (dx > 0) return dy >= 0 ? t : t + 2 * kPickPi;
    return t + kPickPi;
}

bool OnArc(Point c, double r, float start, float end, Point p, double tol) {
    // Only the direction of p from the centre is tested, not its distance from the circle. The
    // length tolerance becomes an angle: tol 2 at radius 200 is 0.01 radians.
    return AngleInArcRange(float(DirectionAngle(c, p)), start, end, float(tol / r)) == 1;
}

Point OnCircle(Point c, double r, double angle) { return {c.x + r * std::cos(angle), c.y + r * std::sin(angle)}; }

Frame::Frame(Point p1, Point p2) : origin(p1), length(Distance(p1, p2)) {
    // Coincident points have no direction, so the division by the length is skipped.
    if (length > 0) {
        cosine = (p2.x - p1.x) / length;
        sine = (p2.y - p1.y) / length;
    }
}

// In the result x is the distance along p1→p2 and y the signed distance to its left. With p1 =
// (1,1) and p2 = (1,3), the point (0,2) becomes (1,1).
Point Frame::To(Point p) const {
    const Point d = p - origin;
    return {d.x * cosine + d.y * sine, d.y * cosine - d.x * sine};
}

// The inverse of To: in that same frame (1,1) goes back to (0,2).
Point Frame::From(Point q) const { return {origin.x + q.x * cosine - q.y * sine, origin.y + q.y * cosine + q.x * sine}; }

bool IntervalsOverlap(double lo1, double hi1, double lo2, double hi2, double tol) {
    // lo − tol < v < hi + tol, taken on differences so that it holds
    // wherever the intervals lie.
    auto within = [tol](double v, double lo, double hi) { return v - lo > -tol && hi - v > -tol; };
    // Testing the ends of both intervals also catches one lying wholly inside the other. The
    // comparisons are strict, so at tol 0 the intervals [0,1] and [1,2] do not overlap.
    return within(lo2, lo1, hi1) || within(hi2, lo1, hi1) || within(lo1, lo2, hi2) || within(hi1, lo2, hi2);
}

bool SegmentBoxesOverlap(Point p1, Point p2, Point p3, Point p4, double tol) {
    // The ends are put in order first, because a segment may run in either direction.
    return IntervalsOverlap(std::min(p1.x, p2.x), std::max(p1.x, p2.x), std::min(p3.x, p4.x), std::max(p3.x, p4.x),
                            tol) &&
           IntervalsOverlap(std::min(p1.y, p2.y), std::max(p1.y, p2.y), std::min(p3.y, p4.y), std::max(p3.y, p4.y),
                            tol);
}

int IntersectSegments(Point p1, Point p2, Point p3, Point p4, double tol, Point* at) {
    // A cheap rejection before any square root or rotation is needed.
    if (!SegmentBoxesOverlap(p1, p2, p3, p4, tol)) return 0;
    // A segment shorter than the tolerance both ways (or of no length) is
    // its first point, which meets the other segment when it lies on it;
    // either argument order gives the same answer.
    const double t = std::fabs(tol);
    auto isPoint = [t](Point a, Point b) {
        return (a.x == b.x && a.y == b.y) || (std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t);
    };
    auto onSegment = [t](Point p, Point a, Point b) {
        return std::fabs(Distance(a, p) + Distance(p, b) - Distance(a, b)) <= t;
    };
    if (isPoint(p3, p4) || isPoint(p1, p2)) {
        // When both segments are this short, p3 is taken as the point and tested against p1p2.
        const bool secondIsPoint = isPoint(p3, p4);
        const Point point = secondIsPoint ? p3 : p1;
        if (!(secondIsPoint ? onSegment(p3, p1, p2) : onSegment(p1, p3, p4))) return 0;
        *at = point;
        return 1;
    }

    // In this frame the first segment runs from (0,0) to (length,0), so the question becomes where
    // the second one crosses y = 0.
    const Frame frame(p1, p2);
    const Point a = frame.To(p3), b = frame.To(p4);
    // With both ends beyond tol on the same side, the second segment cannot reach the first.
    if ((a.y > tol && b.y > tol) || (a.y < -tol && b.y < -tol)) return 0;
    double coefficientA, coefficientB, coefficientC;
    lineCoefficientsOf(a, b, &coefficientA, &coefficientB, &coefficientC);
    // Here b is the second segment's slope against the first, or 1 when it is steep, so a tiny
    // value means parallel. c is then its height where x = 0, and only a height below tol counts
    // as collinear.
    if (std::fabs(coefficientB) < 1e-5) {
        if (!(std::fabs(coefficientC) < tol)) return 0;
        // Collinear: an overlap longer than the tolerance has no single
        // point; segments that meet only at an end of the first one (within
        // tol) meet at that end.
        const double lo = std::max(0.0, std::min(a.x, b.x));
        // The overlap is clipped to the first segment: for length 10 and a second segment from 4
        // to 12 it runs from 4 to 10, which is longer than a small tol and returns 2.
        const double hi = std::min(frame.length, std::max(a.x, b.x));
        // For the single-point case the middle of the overlap picks the nearer end: length 10 and
        // a second segment from 10 to 15 give lo = hi = 10, and 20 > 10 selects p2.
        if (hi - lo > tol) return 2;
        *at = lo + hi <= frame.length ? p1 : p2;
        return 1;
    }
    // u is the distance from p1 along the first segment. It may pass either end by up to tol, and
    // the point written then lies that little bit outside.
    const double u = -coefficientC / coefficientB;
    if (!std::isfinite(u) || u < -tol || u > frame.length + tol) return 0;
    *at = frame.From({u, 0});
    return 1;
}

bool IntersectLines(Point p1, Point p2, Point p3, Point p4, double tol, Point* at) {
    // The coefficients are taken relative to p1: the determinant does not
    // change, and the meeting point keeps its precision far from the origin.
    double a1, b1, c1, a2, b2, c2;
    lineCoefficientsOf({0, 0}, p2 - p1, &a1, &b1, &c1);
    lineCoefficientsOf(p3 - p1, p4 - p1, &a2, &b2, &c2);
    // For the x axis (a 1, b 0, c 0) and the vertical line x = 3 (a 0, b 1, c -3) the determinant
    // is -1, and the quotients below give the point (3,0).
    const double det = a2 * b1 - a1 * b2;
    // tol bounds the determinant here, not a length. For two shallow lines the determinant is the
    // difference of their slopes.
    if (tol > std::fabs(det)) return false;
    *at = p1 + Point{(a1 * c2 - a2 * c1) / det, (b1 * c2 - b2 * c1) / det};
    // The point has been stored even when this returns false, so callers may read it only after
    // true.
    return std::isfinite(at->x) && std::isfinite(at->y);
}

bool PointOnSegment(Point p, Point p1, Point p2, double tol) {
    // The tolerance applies to the detour through p, not to its sideways distance. Beside the
    // middle of a segment of length 10, a point 0.1 away makes a detour of only about 0.002.
    return tol > std::fabs(Distance(p, p1) + Distance(p, p2) - Distance(p1, p2));
}

double SegmentDistance(Point p, Point p1, Point p2) {
    const Frame frame(p1, p2);
    const Point q = frame.To(p);
    // The position along the segment decides what is nearest: p1, p2 or the line between. For
    // (0,0)–(4,0) and p = (7,4), x = 7 lies past the end, so the result is the distance 5 to p2.
    if (q.x < 0) return Distance(p, p1);
    if (q.x > frame.length) return Distance(p, p2);
    return std::fabs(q.y);
}

}  // namespace pick

float NormalizeAngle2Pi(float a) {
    if (!std::isfinite(a)) return 0;
    float turns = a / kAngleTwoPi;
    // Converting a float outside the int range is undefined, so larger turn counts go through
    // fmod.
    if (std::fabs(turns) < float(INT_MAX)) {
        // The cast truncates toward zero, so a negative angle stays negative here and the last
        // loop lifts it: -1 ends as about 5.283.
        a -= kAngleTwoPi * float(static_cast<int>(turns));
    } else {
        a = std::fmod(a, kAngleTwoPi);
    }
    while (a >= kAngleTwoPi) a -= kAngleTwoPi;
    while (a < 0) a += kAngleTwoPi;
    return a;
}

float DirectionAngle2f(float x1, float y1, float x2, float y2) {
    return float(pick::DirectionAngle({x1, y1}, {x2, y2}));
}

int AngleInArcRange(float a, float start, float end, float angleTol) {
    // This must come before the wrap below: with start 1, end 2 and tolerance 0.01, the angle
    // 0.995 would be lifted a whole turn to about 7.278 and fall off the arc.
    if (std::fabs(start - a) < angleTol) return 1;
    float normal = NormalizeAngle2Pi(a);
    if (normal < start) normal += kAngleTwoPi;
    // An arc through angle 0 gets its end lifted by a turn: from 6 to 1 the end becomes about
    // 7.283, and the angle 0.5, lifted to 6.783, lies inside.
    float e = end < start ? end + kAngleTwoPi : end;
    return normal >= start - angleTol && normal <= e + angleTol ? 1 : 0;
}

float ArcLength2f(float cx, float cy, float x1, float y1, float x2, float y2) {
    float sweep = DirectionAngle2f(cx, cy, x2, y2) - DirectionAngle2f(cx, cy, x1, y1);
    // A negative sweep means the arc passes angle 0: from 3π/2 to π/2 the difference -π becomes π.
    // Equal directions give length 0, not a full circle.
    if (sweep < 0) sweep += kAngleTwoPi;
    return Distance2f(cx, cy, x1, y1) * sweep;
}

float LineDistance2f(float px, float py, float x1, float y1, float x2, float y2) {
    // In the line's frame the height y is the perpendicular distance.
    return float(std::fabs(pick::Frame({x1, y1}, {x2, y2}).To({px, py}).y));
}

float SegmentDistance2f(float px, float py, float x1, float y1, float x2, float y2) {
    return float(pick::SegmentDistance({px, py}, {x1, y1}, {x2, y2}));
}

int PointOnSegmentTol2f(float px, float py, float x1, float y1, float x2, float y2, float tol) {
    return pick::PointOnSegment({px, py}, {x1, y1}, {x2, y2}, tol) ? 1 : 0;
}

void ExtendBox2f(float* minx, float* miny, float* maxx, float* maxy, float x, float y) {
    *minx = std::min(*minx, x);
    *miny = std::min(*miny, y);
    *maxx = std::max(*maxx, x);
    *maxy = std::max(*maxy, y);
}

int PointInBox2f(float minx, float miny, float maxx, float maxy, float x, float y, float tol) {
    // On differences, so that tol keeps its size far from the origin.
    const double px = x, py = y;
    return (px - minx < -double(tol) || px - maxx > double(tol) || py - miny < -double(tol) || py - maxy > double(tol))
               ? 0
               : 1;
}

int IntervalsOverlap2f(float lo1, float hi1, float lo2, float hi2, float tol) {
    return pick::IntervalsOverlap(lo1, hi1, lo2, hi2, tol) ? 1 : 0;
}

int RectsOverlap2f(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float tol) {
    // Each box must come with its lower corner first, as the values are not sorted here.
    return pick::IntervalsOverlap(ax1, ax2, bx1, bx2, tol) && pick::IntervalsOverlap(ay1, ay2, by1, by2, tol) ? 1 : 0;
}

int IntersectLineCoefficientsTol2f(float a1, float b1, float c1, float a2, float b2, float c2, float* x, float* y,
                                   float tol) {
    // Widening before the products keeps the float inputs from being rounded again. The formula is
    // the one IntersectLines uses.
    const double det = double(a2) * b1 - double(a1) * b2;
    if (tol > std::fabs(det)) return 0;
    *x = float((double(a1) * c2 - double(a2) * c1) / det);
    *y = float((double(b1) * c2 - double(b2) * c1) / det);
    return 1;
}

int IntersectLinesTol2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                        float* y, float tol) {
    pick::Point at;
    if (!pick::IntersectLines({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at)) return 0;
    writePickPoint(at, x, y);
    return 1;
}

int IntersectSegments2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                        float* y, float tol) {
    pick::Point at;
    const int result = pick::IntersectSegments({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at);
    if (result == 1) writePickPoint(at, x, y);
    return result;
}

int IntersectSegmentsPoint2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             float* x, float* y, float tol) {
    pick::Point at;
    if (pick::IntersectSegments({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at) != 1) return 0;
    writePickPoint(at, x, y);
    return 1;
}

int IntersectSegmentsByLines2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               float* x, float* y, float tol) {
    pick::Point at;
    if (!pick::IntersectLines({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at)) return 0;
    auto inRange = [](double v, float a, float b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    auto onSegment = [&](float ax, float ay, float bx, float by) {
        // Each segment is tested on the coordinate in which it extends further. On the narrow one,
        // a rounding error in the meeting point could reject it: a horizontal segment is judged by
        // x alone.
        return std::fabs(bx - ax) > std::fabs(by - ay) ? inRange(at.x, ax, bx) : inRange(at.y, ay, by);
    };
    if (!onSegment(x1, y1, x2, y2) || !onSegment(x3, y3, x4, y4)) return 0;
    writePickPoint(at, x, y);
    return 1;
}

void ProjectPointOnLine2f(float px, float py, float x1, float y1, float x2, float y2, float* x, float* y) {
    const pick::Frame frame({x1, y1}, {x2, y2});
    // Setting the height in the line's frame to 0 and turning back gives the foot of the
    // perpendicular.
    writePickPoint(frame.From({frame.To({px, py}).x, 0}), x, y);
}

int ProjectPointOnSegment2f(float px, float py, float x1, float y1, float x2, float y2, float* x, float* y,
                            float tol) {
    const pick::Frame frame({x1, y1}, {x2, y2});
    const double u = frame.To({px, py}).x;
    writePickPoint(frame.From({u, 0}), x, y);
    return u >= -tol && u <= frame.length + tol ? 1 : 0;
}

int ProjectPointOnArc2f(float px, float py, float cx, float cy, float r, float start, float end, float* x, float* y,
                        float tol) {
    const pick::Point c{cx, cy}, p{px, py};
    if (!pick::OnArc(c, r, start, end, p, tol)) return 0;
    writePickPoint(pick::OnCircle(c, r, pick::DirectionAngle(c, p)), x, y);
    return 1;
}

namespace {

// The point where the ray p1→p2 meets the line p3p4 ahead of p1, for the
// ray operations below.
bool rayMeetsLine(pick::Point p1, pick::Point p2, pick::Point p3, pick::Point p4, double tol, pick::Point* at) {
    // IntersectLines works on the whole line, so the direction test removes the half behind p1.
    // The order matters, because the point may be read only after success.
    return pick::IntersectLines(p1, p2, p3, p4, tol, at) && sameDirection(*at - p1, p2 - p1);
}

}  // namespace

int RayLineIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                       float* y, float tol) {
    pick::Point at;
    if (!rayMeetsLine({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at)) return 0;
    writePickPoint(at, x, y);
    return 1;
}

int RaySegmentIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                          float* y, float tol) {
    pick::Point at;
    if (!rayMeetsLine({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at)) return 0;
    // The ray has only met the infinite line so far; this limits the hit to the segment itself.
    if (!pick::PointOnSegment(at, {x3, y3}, {x4, y4}, tol)) return 0;
    writePickPoint(at, x, y);
    return 1;
}

int RaysIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                    float* y, float tol) {
    pick::Point at;
    if (!rayMeetsLine({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}, tol, &at)) return 0;
    // The second ray was treated as a full line above, so its own forward side is tested here. The
    // differences are taken in double, like those in the core.
    if (!sameDirection(at - pick::Point{x3, y3}, pick::Point{x4 - double(x3), y4 - double(y3)})) return 0;
    writePickPoint(at, x, y);
    return 1;
}

}  // namespace drawing
