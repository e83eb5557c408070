/*
 * Geometry on unbounded lines and on rays, worked out with cross and dot products. A line is kept
 * as two points, and its queries rebuild the difference vector without normalising it, so the
 * points must differ for the distance, projection and direction results to be finite. A ray keeps
 * its origin and direction as given, and its triangle test works on that unscaled direction.
 */
#include "geometry/RkGeLine.h"

#include <cmath>

const RkGeLine RkGeLine::kXAxis(RkGePoint(0, 0, 0), RkGePoint(100, 0, 0));
const RkGeLine RkGeLine::kYAxis(RkGePoint(0, 1, 0), RkGePoint(100, 1, 0));
const RkGeLine RkGeLine::kZAxis(RkGePoint(0, 0, 1), RkGePoint(100, 0, 1));

RkGeLine::RkGeLine(const RkGePoint& p, const RkGeVector& dir) { set(p, dir); }

RkGeLine::RkGeLine(const RkGePoint& a, const RkGePoint& b) { set(a, b); }

// The factor 100 stays in the stored points, so get() returns 100 times the dir given here;
// getVector() returns the unit direction.
RkGeLine& RkGeLine::set(const RkGePoint& p, const RkGeVector& dir) { return set(p, p + dir * 100.0); }

RkGeLine& RkGeLine::set(const RkGePoint& a, const RkGePoint& b) {
    for (int i = 0; i < 3; ++i) {
        m_p0[i] = a[i];
        m_p1[i] = b[i];
    }
    return *this;
}

RkGeVector RkGeLine::getVector() const {
    const RkGeVector d = getEndPoint() - getStartPoint();
    return d / d.length();
}

void RkGeLine::get(RkGePoint& p, RkGeVector& dir) const {
    p = getStartPoint();
    dir = getEndPoint() - getStartPoint();
}

bool RkGeLine::onLine(const RkGePoint& q) const {
    const RkGeVector a(m_p0);
    const RkGeVector b(m_p1);
    const RkGeVector c = q.asVector();
    return std::fabs(a.dotProduct(b.crossProduct(c))) < 1e-8;
}

// Solves for the nearest points of the two lines and accepts them when they coincide within
// tolerance. For d = (100,0,0) from the origin and e = (0,100,0) from (50,-50,0), s and t are both
// 0.5 and both points are (50,0,0).
bool RkGeLine::getLineInterPoint(const RkGeLine& other, RkGePoint& out, const RkGeTol& tol) const {
    const RkGePoint p0 = getStartPoint();
    const RkGePoint q0 = other.getStartPoint();
    const RkGeVector d = getEndPoint() - p0;
    const RkGeVector e = other.getEndPoint() - q0;
    const RkGeVector c = d.crossProduct(e);
    const double c2 = c.lengthSqrd();
    // The squared length of the cross product grows with the stored vectors, so this parallel test
    // depends on their lengths as well as on the angle.
    if (c2 < tol.equalPoint()) return false;
    const double s = (q0 - p0).crossProduct(e).dotProduct(c) / c2;
    const double t = (p0 - q0).crossProduct(d).dotProduct(e.crossProduct(d)) / c2;
    const RkGePoint onThis = p0 + d * s;
    const RkGePoint onOther = q0 + e * t;
    // Skew lines pass the parallel test but leave a gap between their nearest points, which is
    // caught here.
    if ((onOther - onThis).length() >= tol.equalPoint()) return false;
    out = onThis;
    return true;
}

double RkGeLine::getLeastDistance(const RkGePoint& q) const {
    const RkGeVector d = getEndPoint() - getStartPoint();
    // Parallelogram area over base: with d = (100,0,0) and q offset by (30,4,0), 400 / 100 gives
    // 4.
    return d.crossProduct(q - getStartPoint()).length() / d.length();
}

RkGePoint RkGeLine::getPointProjection(const RkGePoint& q, const RkGeTol& /*tol*/) const {
    const RkGePoint p0 = getStartPoint();
    const RkGeVector d = getEndPoint() - p0;
    // The factor is not clamped, so the foot may lie beyond either stored point.
    return p0 + d * ((q - p0).dotProduct(d) / d.dotProduct(d));
}

RkGeRay::RkGeRay() = default;

RkGeRay::RkGeRay(const RkGePoint& p, const RkGeVector& dir) { set(p, dir); }

RkGeRay::RkGeRay(const RkGePoint& a, const RkGePoint& b) { set(a, b); }

RkGeRay& RkGeRay::set(const RkGePoint& p, const RkGeVector& dir) {
    m_origin = p;
    m_direction = dir;
    return *this;
}

RkGeRay& RkGeRay::set(const RkGePoint& a, const RkGePoint& b) { return set(a, b - a); }

bool RkGeRay::getTriangleIntersection(const RkGePoint& a, const RkGePoint& b, const RkGePoint& c, RkGePoint& out,
                                      const RkGeTol& tol) const {
    const RkGeVector e1 = b - a;
    const RkGeVector e2 = c - a;
    const RkGeVector p = m_direction.crossProduct(e2);
    double det = p.dotProduct(e1);
    RkGeVector s;
    // Flipping s together with the determinant flips u, v and the numerator of t as well, so one
    // set of range checks serves both faces of the triangle.
    if (det > 0.0) {
        s = m_origin - a;
    } else {
        s = a - m_origin;
        det = -det;
    }
    if (det < tol.parallelVector()) return false;
    const double u = s.dotProduct(p);
    // u and v are still scaled by det, so they are compared with det instead of 1, which puts off
    // the division until a hit is certain.
    if (u < 0.0 || u > det) return false;
    const RkGeVector q = s.crossProduct(e1);
    const double v = m_direction.dotProduct(q);
    if (v < 0.0 || u + v > det) return false;
    // The sign of t is not tested, so a triangle behind the origin also counts as a hit.
    const double t = e2.dotProduct(q) / det;
    out = RkGePoint(m_origin.x, m_origin.y, m_origin.z) + m_direction * t;
    return true;
}
