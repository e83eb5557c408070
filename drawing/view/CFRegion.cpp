/*
 * Works on lines and arcs held as flat float records and on closed regions whose edges may bulge.
 * A sweep of exactly 0 marks a line; length and sweep both carry a sign, which has to be resolved
 * before angles are compared. A region stores vertices, each with the angle of the edge that
 * leaves it; edgeCurve turns such an edge into a record, and the intersection, bounds and
 * rectangle tests run the curve functions over it. The inside test counts ray crossings instead.
 * Overlap tests try vertices or sample points first and intersections last.
 */
#include "drawing/view/CFRegion.h"

#include "drawing/CircleIntersections.h"
#include "drawing/LineIntersections.h"
#include "drawing/ShapeHitTests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drawing {

namespace {

// This value lies slightly below 2π, while the float 6.2831855f lies slightly above it, so a full
// turn stored as a float passes the >= kRegionTwoPi tests and counts as a circle.
constexpr double kRegionTwoPi = 6.283185307;
constexpr double kRegionPi = 3.1415926535;
constexpr double kRegionHalfPi = 1.57079632675;
constexpr double kRegionThreeHalfPi = 4.71238898025;
constexpr float kRegionTwoPiF = 6.2831855f;
constexpr float kRegionPiF = 3.1415927f;
constexpr float kRegionHalfPiF = 1.5707964f;

// Slots of a curve record. For a line, the first three are the start point, followed by length and
// direction. For an arc they are the centre, followed by radius, start angle and signed sweep,
// positive being counter-clockwise. A negative length or radius means the opposite direction, as
// if the angle were half a turn further.
enum { kCx = 0, kCy = 1, kCz = 2, kLen = 3, kAng = 4, kSweep = 5 };

// The counter-clockwise angular range an arc covers: start in [0, 2π) and
// end = start + |sweep|, whichever way the arc runs.
void arcRange(const float* c, float* start, float* end) {
    float s = float(CurveDirection(c));
    // A clockwise arc is described from its far end: start angle 1 with sweep -2 gives s = -1, so
    // the range is about 5.283 to 7.283. The end may therefore exceed 2π.
    if (c[kSweep] < 0) s += c[kSweep];
    *start = NormalizeAngle2Pi(s);
    *end = *start + std::fabs(c[kSweep]);
}

// True when direction `dir` lies on the counter-clockwise range of length
// `sweep` (≥ 0) from `start`.
bool directionOnSweep(double dir, double start, double sweep) {
    if (sweep >= kRegionTwoPi) return true;
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by one turn.
    // With dir 0.1, start 6 and sweep 1, -5.9 becomes about 0.383, which is on the sweep although
    // dir < start.
    double d = std::fmod(dir - start, kRegionTwoPi);
    if (d < 0) d += kRegionTwoPi;
    return d <= sweep;
}

double reduceTwoPi(double a) {
    double r = std::fmod(a, kRegionTwoPi);
    if (r < 0) r += kRegionTwoPi;
    return r;
}

// Tests a ray running from the point towards +x. The edge is turned to run upwards and its lower
// end is left out, so a vertex shared by two rising edges counts once: at py = 2, an edge from y 0
// to 2 counts and one from 2 to 4 does not. Horizontal edges are skipped, which also keeps the
// division below from dividing by zero.
bool straightEdgeCrosses(double px, double py, double x1, double y1, double x2, double y2) {
    if (y1 == y2) return false;
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (!(y1 < py && py <= y2)) return false;
    return px <= x1 + (py - y1) * (x2 - x1) / (y2 - y1);
}

// The box of c1 and c2 with its corners ordered: lo (min x, min y), hi.
void orderedBox(const float* c1, const float* c2, float lo[3], float hi[3]) {
    for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(c1[i], c2[i]);
        hi[i] = std::max(c1[i], c2[i]);
    }
}

// The four sides of the box lo–hi as rays, tried on the curve.
bool boxSidesMeetCurve(const float* curve, const float* lo, const float* hi) {
    const float w = hi[0] - lo[0];
    const float h = hi[1] - lo[1];
    // A side of zero size must be skipped, because RayMeetsCurve takes length 0 as a ray without
    // end. The two sides from hi use negative lengths to run back towards -x and -y.
    if (w > 0 && RayMeetsCurve(curve, lo, 0.0f, w)) return true;
    if (h > 0 && RayMeetsCurve(curve, lo, kRegionHalfPiF, h)) return true;
    if (w > 0 && RayMeetsCurve(curve, hi, 0.0f, -w)) return true;
    return h > 0 && RayMeetsCurve(curve, hi, kRegionHalfPiF, -h);
}

}  // namespace

// Two equal points give length 0 and direction 0. Other functions treat such a record as a bare
// point or as no curve at all, so callers need not reject it here.
void MakeSegmentCurve(float* out, const float* p1, const float* p2) {
    const double dx = double(p2[0]) - p1[0];
    const double dy = double(p2[1]) - p1[1];
    out[kCx] = p1[0];
    out[kCy] = p1[1];
    out[kCz] = 0.0f;
    out[kLen] = float(std::hypot(dx, dy));
    out[kAng] = float(std::atan2(dy, dx));
    out[kSweep] = 0.0f;
}

// The angle a lies between the chord and the arc's tangent at p1, so the chord is 2 * r * sin(a)
// and the sweep is twice a. From (0, 0) to (2, 0) with a = π/2, r is 1, the centre (1, 0), the
// start angle π and the sweep -π: the arc runs clockwise over (1, 1). A positive a thus bulges to
// the left of the direction of travel. A negative a gives a negative radius, which users of the
// record must allow for.
void MakeEdgeCurve(float* out, const float* p1, const float* p2, float a) {
    const double s = std::sin(double(a));
    // A half turn (or none) has no finite radius: the edge is its chord.
    if (a == 0.0f || std::fabs(s) < 1e-12) {
        MakeSegmentCurve(out, p1, p2);
        return;
    }
    const double theta = std::atan2(double(p2[1]) - p1[1], double(p2[0]) - p1[0]);
    const double chord = std::hypot(double(p2[0]) - p1[0], double(p2[1]) - p1[1]);
    const double r = chord / (2.0 * s);
    out[kCx] = float(p1[0] + r * std::sin(theta + a));
    out[kCy] = float(p1[1] - r * std::cos(theta + a));
    out[kCz] = 0.0f;
    out[kLen] = float(r);
    out[kAng] = float(theta + a + kRegionHalfPi);
    out[kSweep] = -2.0f * a;
}

// Takes the sign of the cross product of the segment's direction and the offset to p. The length
// plays no part, so the test is against the endless line; a point exactly on it is not left.
bool PointLeftOfSegment(const float* segment, const float* p) {
    const double dx = double(p[0]) - segment[kCx];
    const double dy = double(p[1]) - segment[kCy];
    const double a = segment[kAng];
    return dy * std::cos(a) - dx * std::sin(a) > 0.0;
}

// The result starts at p2, ends at p1 and passes through p3, so the third point only selects the
// side. For (0, 0), (2, 0), (1, 1) the centre is (1, 0) and the arc runs from angle 0 by +π over
// the top; with (1, -1) as third point it runs by -π underneath. Without a usable circle the
// result is the line from p1 to p2, which runs the other way.
void ArcThrough3Points(float* out, const float* p1, const float* p2, const float* p3) {
    const double x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1], x3 = p3[0], y3 = p3[1];
    const double k1 = x1 * x1 + y1 * y1, k2 = x2 * x2 + y2 * y2, k3 = x3 * x3 + y3 * y3;
    const double den = 2 * (x1 - x2) * (y1 - y3) - 2 * (x1 - x3) * (y1 - y2);
    double r = HUGE_VAL, cx = 0, cy = 0;
    if (den != 0.0) {
        cx = ((k1 - k2) * (y1 - y3) - (k1 - k3) * (y1 - y2)) / den;
        // Uses whichever pair of points differs in y. If y1 equals y2, y3 must differ from them,
        // since den would otherwise be 0.
        cy = std::fabs(y1 - y2) < 1e-20 ? (k1 - k3 - 2 * cx * (x1 - x3)) / (2 * (y1 - y3))
                                        : (k1 - k2 - 2 * cx * (x1 - x2)) / (2 * (y1 - y2));
        r = std::hypot(x1 - cx, y1 - cy);
    }
    // Written as a negation so that NaN takes this path too, as does the HUGE_VAL left in place
    // when den is 0.
    if (!(r <= 1e20)) {  // collinear points (or no finite centre)
        MakeSegmentCurve(out, p1, p2);
        return;
    }
    float chord[kCurveValues];
    MakeSegmentCurve(chord, p1, p2);
    const double d1 = std::atan2(y1 - cy, x1 - cx);
    const double d2 = std::atan2(y2 - cy, x2 - cx);
    out[kCx] = float(cx);
    out[kCy] = float(cy);
    out[kCz] = 0.0f;
    out[kLen] = float(r);
    if (PointLeftOfSegment(chord, p3)) {
        double sweep = std::fmod(d1 - d2, kRegionTwoPi);
        if (sweep < 0) sweep += kRegionTwoPiF;
        out[kAng] = float(d2);
        out[kSweep] = float(sweep);
        return;
    }
    double s = std::fmod(d2 - d1, kRegionTwoPi);
    if (s < 0) s += kRegionTwoPiF;
    out[kAng] = float(d1 + s);
    out[kSweep] = float(-s);
}

float* CurveStartPoint(const float* c, float* out) {
    if (c[kSweep] == 0.0f) {
        out[0] = c[kCx];
        out[1] = c[kCy];
        out[2] = c[kCz];
        return out;
    }
    out[0] = c[kCx] + c[kLen] * std::cos(c[kAng]);
    out[1] = c[kCy] + c[kLen] * std::sin(c[kAng]);
    out[2] = 0.0f;
    return out;
}

float* CurveEndPoint(const float* c, float* out) {
    // One formula serves both kinds: for a line the first slots are the start and the length leads
    // to the end, for an arc they are the centre and the radius leads to the point at start angle
    // plus sweep.
    const float a = c[kSweep] == 0.0f ? c[kAng] : c[kAng] + c[kSweep];
    out[0] = c[kCx] + c[kLen] * std::cos(a);
    out[1] = c[kCy] + c[kLen] * std::sin(a);
    out[2] = 0.0f;
    return out;
}

float* CurveMidPoint(const float* c, float* out) {
    if (c[kSweep] == 0.0f) {
        out[0] = c[kCx] + c[kLen] / 2 * std::cos(c[kAng]);
        out[1] = c[kCy] + c[kLen] / 2 * std::sin(c[kAng]);
        out[2] = c[kCz];
        return out;
    }
    const float a = c[kAng] + c[kSweep] / 2;
    out[0] = c[kCx] + c[kLen] * std::cos(a);
    out[1] = c[kCy] + c[kLen] * std::sin(a);
    out[2] = 0.0f;
    return out;
}

// Turns the sign of the length into an angle, so that callers can combine the result with the
// absolute length. The value is not reduced to one turn.
double CurveDirection(const float* c) { return c[kLen] >= 0 ? double(c[kAng]) : c[kAng] + kRegionPi; }

float CurveAbsLength(const float* c) { return std::fabs(c[kLen]); }

bool CurveIsArc(const float* c) {
    return c[kLen] != 0.0f && c[kSweep] != 0.0f && std::fabs(c[kSweep]) < kRegionTwoPi;
}

bool CurveIsCircle(const float* c) { return c[kLen] != 0.0f && std::fabs(c[kSweep]) >= kRegionTwoPi; }

// Starts from the box of the two end points and widens it where the arc passes an axis direction.
// Only x and y are written, so a caller that needs z must set it beforehand.
void CurveBounds(const float* c, float* min, float* max) {
    float s[3], e[3];
    CurveStartPoint(c, s);
    CurveEndPoint(c, e);
    min[0] = std::min(s[0], e[0]);
    min[1] = std::min(s[1], e[1]);
    max[0] = std::max(s[0], e[0]);
    max[1] = std::max(s[1], e[1]);
    if (c[kSweep] == 0.0f) return;
    double a0 = c[kAng];
    if (c[kLen] < 0) a0 += kRegionPi;
    if (c[kSweep] < 0) a0 += c[kSweep];
    a0 = reduceTwoPi(a0);
    const double a1 = a0 + std::fabs(c[kSweep]);
    const float r = std::fabs(c[kLen]);
    const double sides[4] = {0.0, kRegionHalfPi, kRegionPi, kRegionThreeHalfPi};
    for (int i = 0; i < 4; ++i) {
        // Takes the first time the axis direction comes up after a0. With a0 = 5.5 and sweep 1.5
        // the range ends at 7.0: direction 0 returns at 6.283 and moves the right edge, while π/2
        // returns at 7.854 and is not reached. A direction equal to a0 is already covered by the
        // end points.
        const double t = a0 >= sides[i] ? sides[i] + kRegionTwoPi : sides[i];
        if (!(a1 > t)) continue;
        if (i == 0) max[0] = c[kCx] + r;
        if (i == 1) max[1] = c[kCy] + r;
        if (i == 2) min[0] = c[kCx] - r;
        if (i == 3) min[1] = c[kCy] - r;
    }
}

void WideCurveBounds(CFRect& out, float width, const float* c) {
    const float h = width / 2;
    const float r = std::fabs(c[kLen]);
    const double d = CurveDirection(c);
    if (c[kLen] == 0.0f) {
        out.Set(c[kCx], c[kCy], c[kCx], c[kCy]);
        return;
    }
    if (c[kSweep] == 0.0f) {
        float s[3], e[3];
        out.Set(CurveStartPoint(c, s), CurveEndPoint(c, e));
        // The band widens the line only across its direction: a horizontal line of width 2 grows
        // by 0 in x and 1 in y. Its ends are not extended.
        const float dx = float(std::fabs(h * std::sin(d)));
        const float dy = float(std::fabs(h * std::cos(d)));
        out.Inflate(dx, dy, dx, dy);
        return;
    }
    if (CurveIsCircle(c)) {
        out.Set(c[kCx] - r - h, c[kCy] - r - h, c[kCx] + r + h, c[kCy] + r + h);
        return;
    }
    // The band's corners are the two ends at the inner and outer radius. Between them the band can
    // reach further only where it passes an axis direction, and there the outer radius sets the
    // limit, as tested after the loop.
    const double ends[2] = {d, d + c[kSweep]};
    const float radii[2] = {r - h, r + h};
    bool first = true;
    for (double a : ends) {
        for (float rho : radii) {
            const float x = float(c[kCx] + rho * std::cos(a));
            const float y = float(c[kCy] + rho * std::sin(a));
            // The first point replaces whatever out held; otherwise the caller's old box would be
            // merged into the result.
            if (first) {
                out.xMin = out.xMax = x;
                out.yMin = out.yMax = y;
                first = false;
            }
            ExtendBox2f(&out.xMin, &out.yMin, &out.xMax, &out.yMax, x, y);
        }
    }
    float start, end;
    arcRange(c, &start, &end);
    if (directionOnSweep(0.0, start, end - start)) out.xMax = c[kCx] + r + h;
    if (directionOnSweep(kRegionPi, start, end - start)) out.xMin = c[kCx] - r - h;
    if (directionOnSweep(kRegionHalfPi, start, end - start)) out.yMax = c[kCy] + r + h;
    if (directionOnSweep(kRegionThreeHalfPi, start, end - start)) out.yMin = c[kCy] - r - h;
}

void OffsetCurve(const float* c, float* out, float d) {
    // The copy carries over the slots that stay unchanged. As memcpy is used, out must not be the
    // same record as c.
    std::memcpy(out, c, sizeof(float) * kCurveValues);
    if (c[kLen] == 0.0f) return;
    if (c[kSweep] != 0.0f) {
        // The distance is added to the signed radius: 5 with d = 2 becomes 7, but -5 becomes -3, a
        // smaller circle. A d that cancels the radius leaves length 0.
        out[kLen] = c[kLen] + d;
        return;
    }
    // A positive d moves a line to the right of its angle: one along +x with d = 1 moves to y - 1.
    const float dir = d > 0 ? c[kAng] - kRegionHalfPiF : c[kAng] + kRegionHalfPiF;
    const float dist = std::fabs(d);
    out[kCx] = c[kCx] + dist * std::cos(dir);
    out[kCy] = c[kCy] + dist * std::sin(dir);
}

bool PointOnCurve(const float* c, const float* p, float tol) {
    if (c[kSweep] == 0.0f) {
        // The offset is taken from the point back to the start, so in the line's own frame a point
        // 4 along a line of length 10 has qx = -4. This is why the accepted range runs from minus
        // the length to 0, widened by tol. A negative length mirrors qx first.
        float qx = c[kCx] - p[0], qy = c[kCy] - p[1];
        RotateXY(qx, qy, -c[kAng]);
        if (c[kLen] < 0) qx = -qx;
        return -std::fabs(c[kLen]) - tol <= qx && qx <= tol && std::fabs(qy) < tol;
    }
    const double dist = std::hypot(double(p[0]) - c[kCx], double(p[1]) - c[kCy]);
    // For arcs, tol applies to the distance from the circle only; the angular range below is
    // tested exactly.
    if (std::fabs(dist - std::fabs(c[kLen])) > tol) return false;
    double a0 = c[kAng];
    if (c[kLen] < 0) a0 += kRegionPi;
    if (c[kSweep] < 0) a0 += c[kSweep];
    a0 = reduceTwoPi(a0);
    double a = reduceTwoPi(std::atan2(double(p[1]) - c[kCy], double(p[0]) - c[kCx]));
    while (a < a0) a += kRegionTwoPi;
    return a <= a0 + std::fabs(c[kSweep]);
}

bool CurvesEqual(const float* c1, const float* c2, float tol) {
    if (!PointsEqualTol(c1, c2, 1e-5f)) return false;
    if (std::fabs(c1[kLen] - c2[kLen]) > tol) return false;
    if (c1[kLen] == 0.0f) return true;
    // Converts the distance tolerance into an angle at the far end: length 100 with tol 0.01
    // allows 0.0001 radians. Zero-length curves have returned already, so this does not divide by
    // zero. The position tolerance above is fixed and independent of tol.
    const float angleTol = std::fabs(tol / c1[kLen]);
    return std::fabs(std::fmod(c1[kAng] - c2[kAng], kRegionTwoPiF)) <= angleTol &&
           std::fabs(c1[kSweep] - c2[kSweep]) <= angleTol;
}

// The sign of length gives the sense of the ray, and 0 means that it has no far end. Line and arc
// are both moved into the ray's frame, where a meeting is a crossing of the x axis at a position
// between 0 and the limit.
bool RayMeetsCurve(const float* curve, const float* o, float phi, float length) {
    if (curve[kLen] == 0.0f) return false;
    // Into the ray's frame: the ray runs from the origin along +x.
    float c[kCurveValues];
    std::memcpy(c, curve, sizeof c);
    float rel[2] = {c[kCx] - o[0], c[kCy] - o[1]};
    RotateXY(rel[0], rel[1], -phi);
    c[kCx] = rel[0];
    c[kCy] = rel[1];
    c[kAng] -= phi;
    float limit = length;
    if (limit < 0) {
        // A backward ray is turned by half a turn, which negates both coordinates, so the tests
        // below need only handle a forward ray.
        c[kCx] = -c[kCx];
        c[kCy] = -c[kCy];
        c[kAng] -= kRegionPiF;
        limit = -limit;
    }
    if (c[kSweep] == 0.0f) {
        const double a = c[kAng];
        const double s = std::sin(a);
        if (std::fabs(s) < 1e-12) return false;  // parallel to the ray
        // This is where the line crosses the x axis. From (2, -1) at 45 degrees to (4, 1), t is 3;
        // the product (3 - 2) * (3 - 4) is not positive, so the crossing lies between the ends.
        const double t = -double(c[kCy]) * std::cos(a) / s + c[kCx];
        const double x1 = c[kCx] + double(c[kLen]) * std::cos(a);
        return t >= 0 && (limit == 0 || t <= limit) && (t - c[kCx]) * (t - x1) <= 0;
    }
    double r = c[kLen], start = c[kAng], sweep = c[kSweep];
    // Negative radius and clockwise sweep are both removed here, because directionOnSweep expects
    // a sweep of at least 0 measured counter-clockwise.
    if (r < 0) {
        r = -r;
        start += kRegionPi;
    }
    if (sweep < 0) {
        start += sweep;
        sweep = -sweep;
    }
    start = reduceTwoPi(start);
    const double cx = c[kCx], cy = c[kCy];
    if (std::fabs(cy) > r) return false;
    // The circle cuts the axis at cx - D and cx + D: centre (5, 3) with radius 5 gives D = 4 and
    // the cuts 1 and 9. With a limit of 8 only the first can count, and then only if its direction
    // from the centre is on the arc.
    const double D = std::sqrt(r * r - cy * cy);
    const double xs[2] = {cx - D, cx + D};
    for (double x : xs) {
        if (x < 0 || (limit != 0 && x > limit)) continue;
        if (directionOnSweep(std::atan2(-cy, x - cx), start, sweep)) return true;
    }
    return false;
}

bool CurveMeetsRect(const float* curve, const float* c1, const float* c2) {
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    CurveBounds(curve, min, max);
    // A curve wholly inside touches no side, so its bounds are tested before the sides. The z
    // values stay 0, so this step needs 0 to lie between the z values of c1 and c2.
    if (PointInBox(min, c1, c2) && PointInBox(max, c1, c2)) return true;
    float lo[3], hi[3];
    orderedBox(c1, c2, lo, hi);
    return boxSidesMeetCurve(curve, lo, hi);
}

// Picks the helper by the kinds of the two curves. Arcs are passed as an absolute radius and a
// counter-clockwise range, so the signs in the records are resolved beforehand. A zero-length
// curve meets nothing.
bool CurvesMeet(const float* c1, const float* c2, float tol) {
    if (c1[kLen] == 0.0f || c2[kLen] == 0.0f) return false;
    const bool seg1 = c1[kSweep] == 0.0f, seg2 = c2[kSweep] == 0.0f;
    float s1[3], e1[3], s2[3], e2[3];
    if (seg1 && seg2) {
        CurveStartPoint(c1, s1);
        CurveEndPoint(c1, e1);
        CurveStartPoint(c2, s2);
        CurveEndPoint(c2, e2);
        return SegmentsMeet2f(s1[0], s1[1], e1[0], e1[1], s2[0], s2[1], e2[0], e2[1], tol) != 0;
    }
    float a1, b1, a2, b2;
    if (!seg1 && !seg2) {
        arcRange(c1, &a1, &b1);
        arcRange(c2, &a2, &b2);
        return ArcsMeet2f(c1[kCx], c1[kCy], CurveAbsLength(c1), a1, b1, c2[kCx], c2[kCy], CurveAbsLength(c2), a2, b2,
                          tol) != 0;
    }
    const float* seg = seg1 ? c1 : c2;
    const float* arc = seg1 ? c2 : c1;
    CurveStartPoint(seg, s1);
    CurveEndPoint(seg, e1);
    arcRange(arc, &a1, &b1);
    return SegmentMeetsArc2f(s1[0], s1[1], e1[0], e1[1], arc[kCx], arc[kCy], CurveAbsLength(arc), a1, b1, tol) != 0;
}

// Answers the number of points found, or -1 when the line helpers report 2 or the arc helpers a
// negative value; out is written only for a positive count. Points are three floats apart, but
// their z slots are left alone, so the caller must set them. The extension flags act only on two
// lines, and only when both are non-zero.
int IntersectCurves(const float* c1, const float* c2, float* out, int ext1, int ext2) {
    if (c1[kLen] == 0.0f || c2[kLen] == 0.0f) return 0;
    const bool seg1 = c1[kSweep] == 0.0f, seg2 = c2[kSweep] == 0.0f;
    float s1[3], e1[3], s2[3], e2[3];
    float xA = 0, yA = 0, xB = 0, yB = 0;
    int n = 0;
    if (seg1 && seg2) {
        CurveStartPoint(c1, s1);
        CurveEndPoint(c1, e1);
        CurveStartPoint(c2, s2);
        CurveEndPoint(c2, e2);
        if (ext1 != 0 && ext2 != 0) {
            n = IntersectLinesTol2f(s1[0], s1[1], e1[0], e1[1], s2[0], s2[1], e2[0], e2[1], &xA, &yA, 1e-5f);
        } else {
            n = IntersectSegments2f(s1[0], s1[1], e1[0], e1[1], s2[0], s2[1], e2[0], e2[1], &xA, &yA, 1e-5f);
        }
        if (n == 2) return -1;
        if (n != 1) return 0;
    } else {
        float a1, b1, a2, b2;
        if (!seg1 && !seg2) {
            arcRange(c1, &a1, &b1);
            arcRange(c2, &a2, &b2);
            n = ArcArcIntersect2f(c1[kCx], c1[kCy], CurveAbsLength(c1), a1, b1, c2[kCx], c2[kCy], CurveAbsLength(c2),
                                  a2, b2, &xA, &yA, &xB, &yB, 0.0f);
        } else {
            const float* seg = seg1 ? c1 : c2;
            const float* arc = seg1 ? c2 : c1;
            CurveStartPoint(seg, s1);
            CurveEndPoint(seg, e1);
            arcRange(arc, &a1, &b1);
            n = SegmentArcIntersect2f(s1[0], s1[1], e1[0], e1[1], arc[kCx], arc[kCy], CurveAbsLength(arc), a1, b1, &xA,
                                      &yA, &xB, &yB, 0.0f);
        }
        if (n < 0) return -1;
        if (n == 0) return 0;
    }
    out[0] = xA;
    out[1] = yA;
    if (n == 2) {
        out[3] = xB;
        out[4] = yB;
    }
    return n;
}

bool EdgeCrossesRay(float px, float py, float x1, float y1, float x2, float y2, double a) {
    // Such an edge rises above its chord by about a quarter of chord times angle, so at most 0.025
    // for a chord of 100, and is tested as straight.
    if (std::fabs(a) < 0.001) return straightEdgeCrosses(px, py, x1, y1, x2, y2);
    if (x1 == x2 && y1 == y2) return false;
    // The arc and its chord bound a circular segment: the ray crosses the arc
    // an odd number of times exactly when it crosses the chord an odd number
    // of times and the point lies outside that segment, or the reverse.
    const float p1[2] = {x1, y1}, p2[2] = {x2, y2};
    float arc[kCurveValues];
    MakeEdgeCurve(arc, p1, p2, float(a));
    if (arc[kSweep] == 0.0f) return straightEdgeCrosses(px, py, x1, y1, x2, y2);
    float mid[3];
    CurveMidPoint(arc, mid);
    const double chordX = double(x2) - x1, chordY = double(y2) - y1;
    const double sideOfArc = chordX * (double(mid[1]) - y1) - chordY * (double(mid[0]) - x1);
    const double sideOfPoint = chordX * (double(py) - y1) - chordY * (double(px) - x1);
    const double dist = std::hypot(double(px) - arc[kCx], double(py) - arc[kCy]);
    // The point is in the circular segment when it is inside the circle and on the same side of
    // the chord as the arc's middle. For the edge (0, 0) to (2, 0) with a = π/2 and the point (1,
    // 0.5), the chord is not crossed but the point is in the segment, so the arc is crossed.
    const bool inSegment = dist < std::fabs(arc[kLen]) && sideOfArc * sideOfPoint > 0;
    return straightEdgeCrosses(px, py, x1, y1, x2, y2) != inSegment;
}

CFRegion::CFRegion(const CFRect& r) {
    m_shoots = {{r.xMin, r.yMin, 0, 0}, {r.xMax, r.yMin, 0, 0}, {r.xMax, r.yMax, 0, 0}, {r.xMin, r.yMax, 0, 0}};
}

CFRegion::CFRegion(const float* points, int n) {
    if (points == nullptr || n <= 0) return;
    m_shoots.reserve(size_t(n));
    // Input points are three floats each; their z is dropped and every edge starts out straight. A
    // null pointer or a count of 0 or less leaves the region empty.
    for (int i = 0; i < n; ++i) m_shoots.push_back({points[3 * i], points[3 * i + 1], 0.0f, 0.0f});
}

// The bulge comes from the vertex the edge leaves, and the modulo joins the last vertex to the
// first. The region must not be empty, as the modulo would then be by zero.
void CFRegion::edgeCurve(int from, float* out) const {
    const int n = GetSize();
    const CFShoot& a = m_shoots[size_t(from)];
    const CFShoot& b = m_shoots[size_t((from + 1) % n)];
    const float p1[2] = {a.x, a.y}, p2[2] = {b.x, b.y};
    MakeEdgeCurve(out, p1, p2, a.angle);
}

bool CFRegion::PtInRegion(const float* p) const {
    if (m_shoots.empty()) return false;
    int count = 0;
    // Starting from the last vertex makes the closing edge the first one tested, with that
    // vertex's own angle. An odd count means inside, so an area that the outline covers twice
    // counts as outside.
    const CFShoot* prev = &m_shoots.back();
    for (const CFShoot& s : m_shoots) {
        if (EdgeCrossesRay(p[0], p[1], prev->x, prev->y, s.x, s.y, prev->angle)) ++count;
        prev = &s;
    }
    return count % 2 == 1;
}

int CFRegion::IntersectCurve(const float* curve, float* buffer, int capacity) const {
    const int n = GetSize();
    int count = 0;
    for (int k = 0; k < n && count < capacity; ++k) {
        float edge[kCurveValues];
        edgeCurve(k == 0 ? n - 1 : k - 1, edge);  // the closing edge first
        float found[6] = {0, 0, 0, 0, 0, 0};
        const int r = IntersectCurves(edge, curve, found, 0, 0);
        // One edge with a negative result ends the search with -1, even if points are already in
        // the buffer. Points are otherwise appended without comparing them to earlier ones, and
        // their z slots are not written.
        if (r < 0) return -1;
        for (int i = 0; i < r && count < capacity; ++i, ++count) {
            buffer[3 * count] = found[3 * i];
            buffer[3 * count + 1] = found[3 * i + 1];
        }
    }
    return count;
}

int CFRegion::IntersectPolygon(const CFRegion& polygon, float* buffer, int stopAtFirst, int capacity) const {
    const int n = polygon.GetSize();
    int count = 0;
    for (int k = 0; k < n && count < capacity; ++k) {
        float edge[kCurveValues];
        polygon.edgeCurve(k == 0 ? n - 1 : k - 1, edge);
        // Each edge writes behind the points found so far and gets only the remaining capacity, so
        // the buffer needs three floats per point of capacity.
        const int r = IntersectCurve(edge, buffer + 3 * count, capacity - count);
        if (r < 0) return -1;
        count += r;
        if (stopAtFirst != 0 && count > 0) return count;
    }
    return count;
}

bool CFRegion::OverlapsPolygon(const CFRegion& polygon, int mode) const {
    if (m_shoots.empty()) return false;
    bool all = true, any = false;
    for (const CFShoot& s : polygon.m_shoots) {
        const float p[3] = {s.x, s.y, s.z};
        const bool in = PtInRegion(p);
        all = all && in;
        any = any || in;
    }
    // A non-zero mode asks for all the polygon's vertices to be inside, which an empty polygon
    // meets. Mode 0 accepts a single vertex, then looks for this region's vertices inside the
    // polygon, which finds a region lying wholly within it.
    if (mode != 0) return all;
    if (any) return true;
    for (const CFShoot& s : m_shoots) {
        const float p[3] = {s.x, s.y, s.z};
        if (polygon.PtInRegion(p)) return true;
    }
    float buffer[3 * kPickBufferPoints] = {};
    // The last case is outlines that cross with no vertex inside the other. A result of -1 counts
    // as overlap too.
    return IntersectPolygon(polygon, buffer, 1) != 0;
}

void CFRegion::RegionBounds(float* min, float* max) const {
    // An empty region leaves min and max untouched. Going over edges rather than vertices includes
    // the bulges of curved edges.
    const int n = GetSize();
    for (int k = 0; k < n; ++k) {
        float edge[kCurveValues], lo[2], hi[2];
        edgeCurve(k == 0 ? n - 1 : k - 1, edge);
        CurveBounds(edge, lo, hi);
        if (k == 0) {
            min[0] = lo[0], min[1] = lo[1], max[0] = hi[0], max[1] = hi[1];
            continue;
        }
        min[0] = std::min(min[0], lo[0]);
        min[1] = std::min(min[1], lo[1]);
        max[0] = std::max(max[0], hi[0]);
        max[1] = std::max(max[1], hi[1]);
    }
}

bool CFRegion::RegionMeetsRect(const float* c1, const float* c2) const {
    // Without this check the bounds of an empty region would stay 0 and pass for a point at the
    // origin.
    if (m_shoots.empty()) return false;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    RegionBounds(min, max);
    if (PointInBox(min, c1, c2) && PointInBox(max, c1, c2)) return true;
    float lo[3], hi[3];
    orderedBox(c1, c2, lo, hi);
    const int n = GetSize();
    for (int k = 0; k < n; ++k) {
        float edge[kCurveValues];
        edgeCurve(k == 0 ? n - 1 : k - 1, edge);
        if (boxSidesMeetCurve(edge, lo, hi)) return true;
    }
    return false;
}

namespace {

void putU32Le(std::vector<uint8_t>& out, uint32_t v) {
    // Shifting makes the byte order independent of the machine: 0x01020304 is written as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t getU32Le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putF32Le(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32Le(out, v);
}

float getF32Le(const uint8_t* p) {
    const uint32_t v = getU32Le(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

void CFRegion::Store(std::vector<uint8_t>& out) const {
    // The record is a 4-byte count followed by 16 bytes per vertex, appended to what out already
    // holds. Load relies on this layout and field order.
    putU32Le(out, uint32_t(m_shoots.size()));
    for (const CFShoot& s : m_shoots) {
        putF32Le(out, s.x);
        putF32Le(out, s.y);
        putF32Le(out, s.z);
        putF32Le(out, s.angle);
    }
}

bool CFRegion::Load(const uint8_t* data, size_t size, size_t* used) {
    if (data == nullptr || size < 4) return false;
    const uint32_t count = getU32Le(data);
    // Dividing the space left avoids an overflow in count * 16 and rejects a bad count before
    // memory is reserved: 36 bytes hold at most (36 - 4) / 16 = 2 vertices. Extra bytes are
    // allowed, and used tells where the record ends.
    if (count > (size - 4) / 16) return false;
    std::vector<CFShoot> shoots(count);
    const uint8_t* p = data + 4;
    for (CFShoot& s : shoots) {
        s.x = getF32Le(p);
        s.y = getF32Le(p + 4);
        s.z = getF32Le(p + 8);
        s.angle = getF32Le(p + 12);
        p += 16;
    }
    // The vertices are replaced only after the whole record has been read, so a refused input
    // leaves the region as it was.
    m_shoots = std::move(shoots);
    if (used != nullptr) *used = 4 + size_t(count) * 16;
    return true;
}

bool PointsInRegion(const CFRegion& region, const CFRegion& polygon, int mode) {
    if (region.GetSize() == 0) return false;
    bool all = true;
    for (int i = 0; i < polygon.GetSize() && all; ++i) {
        const float p[3] = {polygon[i].x, polygon[i].y, polygon[i].z};
        all = region.PtInRegion(p);
    }
    // An empty polygon leaves all set and so answers true, whatever the mode.
    if (all) return true;
    if (mode != 0) return false;
    return region.OverlapsPolygon(polygon, 0);
}

bool CurveInRegion(const CFRegion& region, const float* curve, int mode) {
    if (region.GetSize() == 0) return false;
    float p[3];
    if (curve[kLen] == 0.0f) return region.PtInRegion(CurveStartPoint(curve, p));
    bool inside = true;
    if (CurveIsCircle(curve)) {
        const float r = CurveAbsLength(curve);
        // A circle is judged by the corners of its bounding square, which is stricter than the
        // circle itself: radius 1 about the origin tests points 1.41 away. Other curves are judged
        // by their ends and, for arcs, the middle.
        const float corners[4][3] = {{curve[kCx] - r, curve[kCy] - r, 0},
                                     {curve[kCx] + r, curve[kCy] - r, 0},
                                     {curve[kCx] + r, curve[kCy] + r, 0},
                                     {curve[kCx] - r, curve[kCy] + r, 0}};
        for (int i = 0; i < 4 && inside; ++i) inside = region.PtInRegion(corners[i]);
    } else {
        inside = region.PtInRegion(CurveStartPoint(curve, p)) && region.PtInRegion(CurveEndPoint(curve, p));
        if (inside && curve[kSweep] != 0.0f) inside = region.PtInRegion(CurveMidPoint(curve, p));
    }
    if (inside || mode != 0) return inside;
    float buffer[3 * kPickBufferPoints] = {};
    // Reached only in mode 0, where touching the outline is enough; a result of -1 counts as a
    // hit.
    return region.IntersectCurve(curve, buffer) != 0;
}

}  // namespace drawing
