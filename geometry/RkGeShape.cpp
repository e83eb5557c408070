/*
 * Represents a point, line, arc or circle by one set of values: P, a signed r, an angle a and a
 * sweep b. The constructors reduce other descriptions, such as a chord with curvature or three
 * points, to these values, and exact tests on r and b then choose the branch in later methods.
 * Start, end and middle points use r with its sign, while the range-based code uses |r| and the
 * counter-clockwise range from sweepStart(). Selection builds on GetRect and OverLine, and both
 * Intersect methods hand end points or ranges to 2D helper functions.
 */
#include "geometry/RkGeShape.h"

#include "geometry/AngleHelpers.h"
#include "geometry/RkGeCurve2d.h"

#include <cmath>

using formkit_detail::kHalfPi;
using formkit_detail::kPi;
using formkit_detail::kTwoPi;
using formkit_detail::wrapAngle;

namespace {

// The quarter turn taken in single precision.
constexpr double kQuarterTurnF = 1.5707963705062866;
// Tolerance of the counting intersection of two lines: 1e-5 in single precision.
constexpr double kLineTolerance = 9.999999747378752e-06;

// Direction of q − p in the x-y plane.
double angleOf(const RkGePoint& p, const RkGePoint& q) { return std::atan2(q.y - p.y, q.x - p.x); }

// Turns (x, y) counter-clockwise by angle about (cx, cy).
void turnAbout(double& x, double& y, double cx, double cy, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Both offsets are read before x and y are overwritten; otherwise the new y would be computed
    // from the turned x.
    const double dx = x - cx;
    const double dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
}

}  // namespace

RkGeShape::RkGeShape(double x, double y) : m_p(x, y, 0.0) {}

RkGeShape::RkGeShape(const RkGePoint& p) : m_p(p.x, p.y, 0.0) {}

RkGeShape::RkGeShape(const RkGePoint& p, double angle) : m_p(p), m_r(1.0), m_a(angle) {}

// Coinciding points give r = 0 and so a point, not a line.
RkGeShape::RkGeShape(const RkGePoint& p1, const RkGePoint& p2)
    : m_p(p1), m_r(p1.distanceTo(p2)), m_a(angleOf(p1, p2)) {}

RkGeShape::RkGeShape(const RkGePoint& p, double r, double a, double b) : m_p(p), m_r(r), m_a(a), m_b(b) {}

RkGeShape::RkGeShape(const RkGePoint& p1, const RkGePoint& p2, double c) : m_p(p1) {
    const double chord = p1.distanceTo(p2);
    const double alpha = angleOf(p1, p2);
    // Straight edges must leave here, since sin(0) would make the division below fail.
    if (c == 0.0) {
        m_r = chord;
        m_a = alpha;
        return;
    }
    // A chord under a sweep of 2c has length 2·r·sin(c). For (0,0) to (2,0) with c = π/2, e is 1,
    // the centre (1,0), a is π and b is −π: the arc runs clockwise over (1,1), left of the chord.
    // A negative c makes e negative too, and the signed r with a still gives p1 as the start.
    const double e = chord / (2.0 * std::sin(c));
    const double turned = alpha + c;
    m_p.set(p1.x + e * std::sin(turned), p1.y - e * std::cos(turned), p1.z);
    m_r = e;
    m_a = turned + kHalfPi;
    m_b = -2.0 * c;
}

RkGeShape::RkGeShape(const RkGePoint& p1, const RkGePoint& p2, const RkGePoint& p3) {
    // Circumcentre from the perpendicular bisectors of p1p2 and p1p3.
    const double a1 = p2.x - p1.x;
    const double b1 = p2.y - p1.y;
    const double c1 = (p2.x * p2.x + p2.y * p2.y - p1.x * p1.x - p1.y * p1.y) / 2.0;
    const double a2 = p3.x - p1.x;
    const double b2 = p3.y - p1.y;
    const double c2 = (p3.x * p3.x + p3.y * p3.y - p1.x * p1.x - p1.y * p1.y) / 2.0;
    // Collinear points make det 0, which leaves g and h infinite or NaN.
    const double det = a1 * b2 - a2 * b1;
    const double g = (c1 * b2 - c2 * b1) / det;
    const double h = (a1 * c2 - a2 * c1) / det;
    const double radius = std::hypot(p1.x - g, p1.y - h);
    // The negated comparison also catches a NaN radius, which a plain "greater than" test would
    // let through.
    if (!(radius <= 1e20)) {
        *this = RkGeShape(p1, p2);
        return;
    }
    const RkGePoint centre(g, h, 0.0);
    m_p = centre;
    m_r = radius;
    m_a = angleOf(centre, p2);
    // The sign tells which side of p1→p2 holds p3, and so which way round from p2 to p1 passes it.
    // For p1 (1,0), p2 (−1,0), p3 (0,1) it is −2: the arc starts at π and sweeps −π, over the top.
    const double leftOfChord = a1 * (p3.y - p1.y) - b1 * (p3.x - p1.x);
    if (leftOfChord > 0.0) {
        m_b = wrapAngle(angleOf(centre, p1) - angleOf(centre, p2));
    } else {
        m_b = -wrapAngle(angleOf(centre, p2) - angleOf(centre, p1));
    }
}

RkGeShape::RkGeShape(const RkGeShape& s) : m_p(s.m_p), m_r(s.m_r), m_a(s.m_a), m_b(s.m_b) {}

RkGeShape& RkGeShape::operator=(const RkGeShape& s) {
    m_p = s.m_p;
    m_r = s.m_r;
    m_a = s.m_a;
    m_b = s.m_b;
    return *this;
}

RkGeShape::~RkGeShape() = default;

// A negative r at angle a marks the same place as |r| at a + π. The result is not reduced to one
// turn.
double RkGeShape::GetStartAngle() const { return (m_r < 0.0) ? m_a + kPi : m_a; }

double RkGeShape::GetR() const { return std::fabs(m_r); }

double RkGeShape::GetLength() const { return (IsArc() || IsCircle()) ? std::fabs(m_b * m_r) : std::fabs(m_r); }

// For a negative r, GetStartAngle() then reads back x + 2π, the same direction as x.
void RkGeShape::SetA(double x) { m_a = (m_r < 0.0) ? x + kPi : x; }

void RkGeShape::SetR(double x) { m_r = (m_r < 0.0) ? -x : x; }

// The kinds exclude one another: r = 0 makes a point whatever b is, and only then does b separate
// line, arc and circle.
int RkGeShape::IsPoint() const { return m_r == 0.0 ? 1 : 0; }

int RkGeShape::IsLine() const { return (m_r != 0.0 && m_b == 0.0) ? 1 : 0; }

int RkGeShape::IsArc() const { return (m_r != 0.0 && m_b != 0.0 && std::fabs(m_b) < kTwoPi) ? 1 : 0; }

int RkGeShape::IsCircle() const { return (m_r != 0.0 && std::fabs(m_b) >= kTwoPi) ? 1 : 0; }

double RkGeShape::sweepStart() const {
    const double start = GetStartAngle();
    // A clockwise sweep is turned round by starting at its end. A start of π/2 with b = −π gives
    // −π/2, wrapped to 3π/2, and the range then runs counter-clockwise for |b| = π.
    return wrapAngle(m_b < 0.0 ? start + m_b : start);
}

RkGePoint RkGeShape::GetStartPoint() const {
    // The signed r goes with the stored a; combining it with GetStartAngle() would apply the half
    // turn for a negative r twice.
    if (IsArc() || IsCircle()) return {m_p.x + m_r * std::cos(m_a), m_p.y + m_r * std::sin(m_a), 0.0};
    return m_p;
}

RkGePoint RkGeShape::GetEndPoint() const {
    if (IsArc() || IsCircle())
        return {m_p.x + m_r * std::cos(m_a + m_b), m_p.y + m_r * std::sin(m_a + m_b), 0.0};
    return {m_p.x + m_r * std::cos(m_a), m_p.y + m_r * std::sin(m_a), 0.0};
}

RkGePoint RkGeShape::GetMiddlePoint() const {
    // For a circle this is the topmost point, whatever the start angle.
    if (IsCircle()) return {m_p.x, m_p.y + std::fabs(m_r), 0.0};
    if (IsArc()) return {m_p.x + m_r * std::cos(m_a + m_b / 2), m_p.y + m_r * std::sin(m_a + m_b / 2), 0.0};
    return {m_p.x + m_r / 2 * std::cos(m_a), m_p.y + m_r / 2 * std::sin(m_a), 0.0};
}

double RkGeShape::Distance(const RkGePoint& q) const {
    const double d = q.distanceTo(m_p);
    if (IsArc() || IsCircle()) return std::fabs(d - std::fabs(m_r));
    // The sine leaves the part of d perpendicular to the line. With P at the origin, a = 0 and q =
    // (3,4), d is 5 and the sine 0.8, giving 4.
    return d * std::fabs(std::sin(angleOf(m_p, q) - m_a));
}

int RkGeShape::OnShape(const RkGePoint& q, double tol) const {
    if (IsArc() || IsCircle()) {
        if (std::fabs(q.distanceTo(m_p) - std::fabs(m_r)) > tol) return 0;
        const double s = sweepStart();
        double theta = angleOf(m_p, q);
        // Whole turns lift theta to its first value at or after s. With s = 3π/2, |b| = π and
        // theta = 0, it becomes 2π, which is within the end 5π/2. The tolerance applies to the
        // radius, not to the angular ends.
        if (theta < s) theta += kTwoPi * std::ceil((s - theta) / kTwoPi);
        return theta <= s + std::fabs(m_b) ? 1 : 0;
    }
    double dirX = std::cos(m_a);
    double dirY = std::sin(m_a);
    // A negative length runs the other way, so the direction is flipped to let t grow from 0 at P
    // to |r| at the end.
    if (m_r < 0.0) {
        dirX = -dirX;
        dirY = -dirY;
    }
    const double dx = q.x - m_p.x;
    const double dy = q.y - m_p.y;
    const double t = dx * dirX + dy * dirY;
    const double n = std::fabs(dx * dirY - dy * dirX);
    return (t >= -tol && t <= std::fabs(m_r) + tol && n < tol) ? 1 : 0;
}

int RkGeShape::AtLeft(const RkGePoint& q) const {
    return q.distanceTo(m_p) * std::sin(angleOf(m_p, q) - m_a) > 0.0 ? 1 : 0;
}

RkGeShape& RkGeShape::Offset(const RkGePoint& d) {
    m_p.Offset(d);
    return *this;
}

RkGeShape& RkGeShape::Rotate(const RkGePoint& p, double angle) {
    turnAbout(m_p.x, m_p.y, p.x, p.y, angle);
    m_a += angle;
    return *this;
}

RkGeShape& RkGeShape::Mirror(const RkGePoint& p1, const RkGePoint& p2) {
    m_p.Mirror(p1, p2, RkGeContext::gTol);
    // Reflecting direction a in an axis at angle φ gives 2φ − a, and the sweep reverses. In the x
    // axis, a = π/2 with b = π becomes −π/2 with −π.
    m_a = 2.0 * angleOf(p1, p2) - m_a;
    m_b = -m_b;
    return *this;
}

RkGeShape& RkGeShape::Stretch(const RkGePoint& base, double k) {
    m_p.Stretch(base, k);
    // A negative k changes r's sign, which turns the figure by π and so agrees with P passing to
    // the other side of base.
    m_r *= k;
    return *this;
}

int RkGeShape::Similar(const RkGeShape& s, double tol) const {
    const double limit = RkGeContext::gTol.equalPoint() * RkGeContext::gTol.equalPoint();
    if (!(std::fabs(m_p.x - s.m_p.x) < limit && std::fabs(m_p.y - s.m_p.y) < limit &&
          std::fabs(m_p.z - s.m_p.z) < limit))
        return 0;
    if (std::fabs(m_r - s.m_r) > tol) return 0;
    if (m_r == 0.0) return 1;
    // An angle error x moves a point at distance r by about r·x, so tol is divided by r: tol 0.01
    // at r = 10 allows 0.001 radians.
    const double x = std::fabs(tol / m_r);
    if (std::fabs(std::fmod(m_a - s.m_a, kTwoPi)) > x) return 0;
    if (std::fabs(m_b - s.m_b) > x) return 0;
    return 1;
}

int RkGeShape::OverLine(const RkGePoint& p, double angle, double length) const {
    if (IsPoint()) return 0;
    double px = m_p.x;
    double py = m_p.y;
    double a = m_a;
    if (angle != 0.0) {
        // Turning the shape back by angle about p lays the test segment along the x axis, so the
        // rest only looks for crossings with y = 0.
        turnAbout(px, py, p.x, p.y, -angle);
        a -= angle;
    }
    double f = px - p.x;
    double d = py - p.y;
    if (length < 0.0) {
        // A half turn about p makes a backward segment run forward, which negates f and d and
        // shifts a by π.
        length = -length;
        a -= kPi;
        f = -f;
        d = -d;
    }
    const auto withinLength = [length](double x) { return length == 0.0 || length >= x; };
    if (IsLine()) {
        // This is where the line meets the axis. A line from (1,−1) at π/4 with length 2√2 ends at
        // x = 3 and gives x = 2, a hit if length is 0 or at least 2. When tan(a) is 0, x is
        // infinite or NaN and the checks below fail.
        const double x = f - d / std::tan(a);
        const double end = f + m_r * std::cos(a);
        const double lo = std::fmin(f, end);
        const double hi = std::fmax(f, end);
        return (x >= 0.0 && withinLength(x) && x >= lo && x <= hi) ? 1 : 0;
    }
    const double radius = std::fabs(m_r);
    // m is half the chord cut on the axis, so the crossings are at f − m and f + m: centre 5 on
    // the axis with radius 3 gives 2 and 8. If the circle misses the axis, m is NaN, every later
    // comparison fails and the result is 0.
    const double m = std::sqrt(radius * radius - d * d);
    // The left crossing, seen from the centre, is at angle o; the right one is at π − o.
    const double o = std::atan(d / m) + kPi;
    double start = (m_r < 0.0) ? a + kPi : a;
    if (m_b < 0.0) start += m_b;
    float lf = std::fmod(static_cast<float>(start), static_cast<float>(kTwoPi));
    // fmod keeps the sign of its first argument, so a negative start needs one more turn.
    if (lf < 0.0f) lf += static_cast<float>(kTwoPi);
    const double l = lf;
    const double e = std::fabs(m_b);
    if (f - m >= 0.0) {
        // A product (t − e)·t is at most 0 exactly when t lies between 0 and e, here the angle
        // travelled from the start of the sweep.
        if ((o - l - e) * (o - l) <= 0.0 && withinLength(f - m)) return 1;
    } else if (f + m < 0.0) {
        return 0;
    }
    // The right crossing's angle lies between −π/2 and π/2, so starts in the last quarter turn are
    // made negative to be comparable with it.
    const double lShifted = (l >= 3.0 * kHalfPi) ? l - kTwoPi : l;
    const double o2 = kPi - o - lShifted;
    return ((o2 - e) * o2 <= 0.0 && withinLength(f + m)) ? 1 : 0;
}

bool RkGeShape::Intersect(const RkGeShape& s, double tol) const {
    if (IsPoint() || s.IsPoint()) return false;
    const bool thisLine = IsLine();
    const bool otherLine = s.IsLine();
    const RkGePoint a0 = GetStartPoint();
    const RkGePoint a1 = GetEndPoint();
    const RkGePoint b0 = s.GetStartPoint();
    const RkGePoint b1 = s.GetEndPoint();
    if (thisLine && otherLine) return segmentsIntersect2d(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y, tol);
    if (thisLine) {
        // The arc helpers take a start and an end angle, so clockwise arcs are passed as their
        // counter-clockwise range.
        const double st = s.sweepStart();
        return segmentArcIntersect2d(a0.x, a0.y, a1.x, a1.y, s.m_p.x, s.m_p.y, s.GetR(), st, st + std::fabs(s.m_b),
                                     tol);
    }
    const double st = sweepStart();
    if (otherLine)
        return segmentArcIntersect2d(b0.x, b0.y, b1.x, b1.y, m_p.x, m_p.y, GetR(), st, st + std::fabs(m_b), tol);
    const double so = s.sweepStart();
    return arcsIntersect2d(m_p.x, m_p.y, GetR(), st, st + std::fabs(m_b), s.m_p.x, s.m_p.y, s.GetR(), so,
                           so + std::fabs(s.m_b), tol);
}

int RkGeShape::Intersect(const RkGeShape& s, RkGePoint* out, int extendThis, int extendOther) const {
    if (IsPoint() || s.IsPoint()) return 0;
    double x[2] = {0.0, 0.0};
    double y[2] = {0.0, 0.0};
    int n = 0;
    const RkGePoint a0 = GetStartPoint();
    const RkGePoint a1 = GetEndPoint();
    const RkGePoint b0 = s.GetStartPoint();
    const RkGePoint b1 = s.GetEndPoint();
    if (IsLine() && s.IsLine()) {
        if (extendThis == 1 && extendOther == 1) {
            n = intersectLines2d(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y, &x[0], &y[0], kLineTolerance);
        } else {
            n = intersectSegments2d(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y, &x[0], &y[0], kLineTolerance);
            // Two points from two segments stand for a shared stretch, which is reported as an
            // overlap, not as two hits.
            if (n == 2) return -1;
        }
    } else if (IsLine()) {
        const double st = s.sweepStart();
        n = intersectSegmentArc2d(a0.x, a0.y, a1.x, a1.y, s.m_p.x, s.m_p.y, s.GetR(), st, st + std::fabs(s.m_b), &x[0],
                                  &y[0], &x[1], &y[1], 0.0);
    } else if (s.IsLine()) {
        const double st = sweepStart();
        n = intersectSegmentArc2d(b0.x, b0.y, b1.x, b1.y, m_p.x, m_p.y, GetR(), st, st + std::fabs(m_b), &x[0], &y[0],
                                  &x[1], &y[1], 0.0);
    } else {
        const double st = sweepStart();
        const double so = s.sweepStart();
        n = intersectArcs2d(m_p.x, m_p.y, GetR(), st, st + std::fabs(m_b), s.m_p.x, s.m_p.y, s.GetR(), so,
                            so + std::fabs(s.m_b), &x[0], &y[0], &x[1], &y[1], 0.0);
    }
    // With no hit or a negative code, out is left untouched.
    if (n <= 0) return n;
    for (int i = 0; i < n; ++i) out[i] = RkGePoint(x[i], y[i], 0.0);
    return n;
}

int RkGeShape::Contain(const RkGePoint& p1, const RkGePoint& p2) const {
    RkGePoint lo;
    RkGePoint hi;
    GetRect(lo, hi);
    if (lo.Contain(p1, p2) && hi.Contain(p1, p2)) return 1;
    if (p2.x >= p1.x) return 0;
    // The four sides start at two opposite corners. For p1 (4,3) and p2 (0,0), the lengths are −4
    // and −3 from p1 and 4 and 3 from p2.
    const bool crosses = OverLine(p1, 0.0, p2.x - p1.x) || OverLine(p1, kHalfPi, p2.y - p1.y) ||
                         OverLine(p2, 0.0, p1.x - p2.x) || OverLine(p2, kHalfPi, p1.y - p2.y);
    return crosses ? 1 : 0;
}

void RkGeShape::GetRect(RkGePoint& min, RkGePoint& max) const {
    const RkGePoint s = GetStartPoint();
    const RkGePoint e = GetEndPoint();
    double minX = std::fmin(s.x, e.x);
    double minY = std::fmin(s.y, e.y);
    double maxX = std::fmax(s.x, e.x);
    double maxY = std::fmax(s.y, e.y);
    if (IsArc() || IsCircle()) {
        const double radius = std::fabs(m_r);
        const double o = sweepStart();
        const double l = o + std::fabs(m_b);
        // The end points already cover an extreme that falls exactly on an end, so strict
        // comparisons are enough. For a start of 3π/2 and a sweep of π, l is 5π/2: only maxX is
        // extended, to the centre plus radius.
        if (l > kTwoPi) maxX = m_p.x + radius;
        // A start at or past an extreme's angle reaches it one full turn later, hence π/2 or 5π/2
        // here and likewise in the next two lines.
        if (l > (o >= kHalfPi ? 5.0 * kHalfPi : kHalfPi)) maxY = m_p.y + radius;
        if (l > (o >= kPi ? 3.0 * kPi : kPi)) minX = m_p.x - radius;
        if (l > (o >= 3.0 * kHalfPi ? 7.0 * kHalfPi : 3.0 * kHalfPi)) minY = m_p.y - radius;
    }
    min = RkGePoint(minX, minY, 0.0);
    max = RkGePoint(maxX, maxY, 0.0);
}

RkGeShape RkGeShape::VertMove(double d) const {
    RkGeShape copy(*this);
    if (IsLine()) {
        // For a = 0 and d = 2 the line moves to y − 2; d = −2 moves it to y + 2.
        const double direction = (d > 0.0) ? m_a - kQuarterTurnF : m_a + kQuarterTurnF;
        const double distance = std::fabs(d);
        copy.m_p.x += distance * std::cos(direction);
        copy.m_p.y += distance * std::sin(direction);
    } else if (IsArc() || IsCircle()) {
        // d is added to the signed r: 5 with d = 1 becomes 6, while −5 becomes −4, a radius of 4.
        copy.m_r = m_r + d;
    }
    return copy;
}
