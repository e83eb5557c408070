/*
 * Holds a plane as an origin and two directions lying in it, u and v, and derives everything else
 * from them. No normal is stored; queries compute u × v when needed, so the order of u and v fixes
 * which side is positive. The set overloads turn points, directions or coefficients into that
 * form. Distances, projections and intersections work from the cross product directly, while the
 * coordinate transforms first pass through unitAxes to get unit vectors.
 */
#include "geometry/RkGePlane.h"

#include "geometry/MatrixLayout.h"

#include <cmath>

const RkGePlane RkGePlane::kXYPlane(0.0, 0.0, 1.0, 0.0);
const RkGePlane RkGePlane::kYZPlane(1.0, 0.0, 0.0, 1.0);
const RkGePlane RkGePlane::kZXPlane(0.0, 1.0, 0.0, 0.0);

RkGePlane::RkGePlane() = default;

RkGePlane::RkGePlane(const RkGePoint& p, const RkGeVector& normal) { set(p, normal); }

RkGePlane::RkGePlane(const RkGePoint& a, const RkGePoint& b, const RkGePoint& c) { set(a, b, c); }

RkGePlane::RkGePlane(const RkGePoint& p, const RkGeVector& du, const RkGeVector& dv) { set(p, du, dv); }

RkGePlane::RkGePlane(double a, double b, double c, double d) { set(a, b, c, d); }

RkGePlane& RkGePlane::set(const RkGePoint& p, const RkGeVector& normal) {
    m_origin = p.asVector();
    m_u = normal.perpVector();
    // Taking normal × u in this order makes u × v point along the given normal and not against it.
    m_v = normal.crossProduct(m_u).normal();
    return *this;
}

RkGePlane& RkGePlane::set(const RkGePoint& a, const RkGePoint& b, const RkGePoint& c) {
    const RkGeVector ab = a - b;
    m_origin = b.asVector();
    m_u = ab.normal();
    // The double product keeps the part of c - b that is perpendicular to ab, so v points to the
    // side of c. For a (2, 0, 0), b at the origin and c (1, 3, 0), it is (0, 12, 0), which
    // normalises to (0, 1, 0). The three points must not be collinear.
    m_v = ab.crossProduct(c - b).crossProduct(ab).normal();
    return *this;
}

RkGePlane& RkGePlane::set(const RkGePoint& p, const RkGeVector& du, const RkGeVector& dv) {
    m_origin = p.asVector();
    m_u = du.normal();
    // Only the side of du on which dv lies matters here; v is rebuilt perpendicular to u even when
    // du and dv are not.
    m_v = du.crossProduct(dv).normal().crossProduct(m_u);
    return *this;
}

RkGePlane& RkGePlane::set(double a, double b, double c, double d) {
    const RkGeVector abc(a, b, c);
    const double len = abc.length();
    const RkGeVector n = abc.normal();
    // The point of a·x + b·y + c·z + d = 0 nearest the origin. For 0, 0, 2, -6 the length is 2 and
    // the point is (0, 0, 3). A normal too short to divide by gets a default origin.
    m_origin = (len < RkGeContext::gTol.equalPoint()) ? RkGeVector() : n * (-(d / len));
    m_u = n.perpVector();
    m_v = n.crossProduct(m_u);
    return *this;
}

RkGeVector RkGePlane::normal() const { return m_u.crossProduct(m_v).normal(); }

void RkGePlane::get(RkGePoint& origin, RkGeVector& n) const {
    origin = pointOnPlane();
    n = normal();
}

void RkGePlane::getCoordSystem(RkGePoint& origin, RkGeVector& u, RkGeVector& v) const {
    origin = pointOnPlane();
    u = m_u;
    v = m_v;
}

RkGePoint RkGePlane::pointOnPlane() const { return {m_origin.x, m_origin.y, m_origin.z}; }

void RkGePlane::getCoefficients(double& a, double& b, double& c, double& d) const {
    const RkGeVector n = m_u.crossProduct(m_v);
    a = n.x;
    b = n.y;
    c = n.z;
    d = -n.dotProduct(m_origin);
}

double RkGePlane::signedDistanceTo(const RkGePoint& q) const {
    const RkGeVector n = m_u.crossProduct(m_v);
    // The division makes this a true distance whatever the lengths of u and v. It is positive on
    // the side u × v points to.
    return (n / n.length()).dotProduct(q.asVector() - m_origin);
}

bool RkGePlane::isPointInPlane(const RkGePoint& q, const RkGeTol& tol) const {
    return std::fabs(m_u.crossProduct(m_v).dotProduct(q.asVector() - m_origin)) < tol.equalPoint();
}

RkGePoint RkGePlane::projectedPointOnPlane(const RkGePoint& q, const RkGeTol& /*tol*/) const {
    const RkGeVector n = m_u.crossProduct(m_v);
    // Dividing by the squared length cancels the scale of n. With n (0, 0, 2) and an offset of (0,
    // 0, 3), t is 1.5 and n·t is again (0, 0, 3).
    const double t = n.dotProduct(q.asVector() - m_origin) / n.lengthSqrd();
    return q - n * t;
}

RkGePoint RkGePlane::projectedPointInPlaneCS(const RkGePoint& q, const RkGeTol& /*tol*/) const {
    RkGePoint local(q.x, q.y, q.z);
    local.transformBy(transformToPlaneLocalCS());
    // In local coordinates z is the height above the plane, so dropping it projects the point.
    local.z = 0.0;
    return local;
}

// Returns the factors s and t for which origin + s·u + t·v is the point, or its projection when it
// lies off the plane by more than the tolerance.
RkGePoint RkGePlane::paramOf(const RkGePoint& q, const RkGeTol& tol) const {
    const RkGeVector n = m_u.crossProduct(m_v);
    RkGeVector onPlane = q.asVector();
    const double a = n.dotProduct(onPlane - m_origin);
    if (std::fabs(a) > tol.equalPoint()) onPlane -= n * (a / n.lengthSqrd());
    const RkGeVector w = onPlane - m_origin;
    // Solve w = s·u + t·v from the two coordinates in which the normal is largest.
    int i = 0;
    int j = 1;
    double det = n.z;
    // Dividing by the largest component of the normal keeps the determinant away from zero, even
    // when the plane is parallel to a coordinate axis.
    if (std::fabs(n.z) >= std::fabs(n.x) && std::fabs(n.z) >= std::fabs(n.y)) {
        i = 0, j = 1, det = n.z;
    } else if (std::fabs(n.x) >= std::fabs(n.y)) {
        i = 1, j = 2, det = n.x;
    } else {
        // For coordinates x and z the determinant u.x·v.z - u.z·v.x is the negative of n.y. With u
        // along x, v along z and w (3, 0, 4), n.y is -1, and the result is s 3, t 4.
        i = 0, j = 2, det = -n.y;
    }
    const double s = (w[i] * m_v[j] - w[j] * m_v[i]) / det;
    const double t = (m_u[i] * w[j] - m_u[j] * w[i]) / det;
    return {s, t, 0.0};
}

bool RkGePlane::intersectWith(const RkGeLine& line, RkGePoint& out, const RkGeTol& tol) const {
    const RkGeVector n = m_u.crossProduct(m_v);
    const RkGeVector p0 = line.getStartPoint().asVector();
    const RkGeVector dir = line.getEndPoint().asVector() - p0;
    const double denominator = n.dotProduct(dir);
    // The product also grows with the distance between the line's two points, so this is not a
    // pure angle test. On failure out is left unchanged.
    if (std::fabs(denominator) < tol.equalPoint()) return false;
    const double d = -n.dotProduct(m_origin);
    // The parameter is not limited to 0..1, so the line counts as infinite. For the plane z = 2
    // and points at z = 0 and z = 4, t is 0.5.
    const double t = -(n.dotProduct(p0) + d) / denominator;
    out.set(p0.x + t * dir.x, p0.y + t * dir.y, p0.z + t * dir.z);
    return true;
}

bool RkGePlane::intersectWith(const RkGeRay& ray, RkGePoint& out, const RkGeTol& tol) const {
    const RkGePoint& origin = ray.getOrigin();
    if (!intersectWith(RkGeLine(origin, RkGePoint(origin.x, origin.y, origin.z) + ray.getDirection()), out, tol))
        return false;
    // Rejects points behind the origin, and also a hit exactly at the origin. By then out has been
    // written, so callers must check the result before using it.
    return (out - origin).dotProduct(ray.getDirection()) > 0.0;
}

bool RkGePlane::intersectWith(const RkGePlane& other, RkGeLine& out, const RkGeTol& tol) const {
    const RkGeVector n1 = m_u.crossProduct(m_v);
    const RkGeVector n2 = other.m_u.crossProduct(other.m_v);
    const RkGeVector c = n1.crossProduct(n2);
    if (std::fabs(c.z) < tol.equalPoint()) return false;
    const double d1 = -n1.dotProduct(m_origin);
    const double d2 = -n2.dotProduct(other.m_origin);
    // n1.x·x + n1.y·y = −d1 and n2.x·x + n2.y·y = −d2, with determinant c.z.
    const double x = (-d1 * n2.y + d2 * n1.y) / c.z;
    const double y = (-d2 * n1.x + d1 * n2.x) / c.z;
    const RkGePoint first(x, y, 0.0);
    // The line is given by its point at z = 0 and a second one along c, the direction common to
    // both planes.
    out.set(first, first + c * 10.0);
    return true;
}

void RkGePlane::unitAxes(RkGeVector& u, RkGeVector& v, RkGeVector& n) const {
    u = m_u.normal();
    v = m_v.normal();
    n = u.crossProduct(v);
}

RkGeMatrix RkGePlane::transformToPlaneLocalCS() const {
    RkGeVector u;
    RkGeVector v;
    RkGeVector n;
    unitAxes(u, v, n);
    const double r[9] = {u.x, u.y, u.z, v.x, v.y, v.z, n.x, n.y, n.z};
    // The translation is the origin expressed in the plane axes and negated, so the origin maps to
    // zero. With world axes and origin (0, 0, 3), the point (1, 2, 5) becomes (1, 2, 2).
    const RkGeVector t(-u.dotProduct(m_origin), -v.dotProduct(m_origin), -n.dotProduct(m_origin));
    return formkit_detail::columnMapToMatrix(r, t);
}

RkGeMatrix RkGePlane::transformToGlobalCS() const {
    RkGeVector u;
    RkGeVector v;
    RkGeVector n;
    unitAxes(u, v, n);
    // The axes are now the columns, the transpose of the matrix in transformToPlaneLocalCS. For
    // perpendicular unit axes that is the inverse rotation, and adding the origin afterwards
    // completes the way back.
    const double r[9] = {u.x, v.x, n.x, u.y, v.y, n.y, u.z, v.z, n.z};
    return formkit_detail::columnMapToMatrix(r, m_origin);
}

RkGeMatrix RkGePlane::getRotateToPlaneMatrix() const {
    RkGeVector u;
    RkGeVector v;
    RkGeVector n;
    unitAxes(u, v, n);
    // Besides turning the world axes onto u, v and n, the result moves the world origin to the
    // plane's origin.
    return RkGeMatrix::alignCoordSys(RkGePoint::kOrigin, RkGeVector::kXAxis, RkGeVector::kYAxis, RkGeVector::kZAxis,
                                     pointOnPlane(), u, v, n);
}
