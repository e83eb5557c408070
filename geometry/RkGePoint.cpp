/*
 * Moves, transforms, reflects, projects and compares 3-D points. Apart from assignment, the
 * in-place operations leave w as they found it, mostly by writing through set. The matrix members
 * follow the global RkGeContext::gMatrixForm, so a matrix has to be applied under the same form it
 * was built for. The plane operations rebuild the normal as u × v from the stored axes and divide
 * its length out, so that normal need not be a unit vector.
 */
#include "geometry/RkGePoint.h"

#include "geometry/RkGeLine.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePlane.h"
#include "geometry/RkGeQuaternion.h"

#include <cmath>

// Constant initialisation makes this usable as a default argument even while other translation
// units are still running their static constructors.
constinit const RkGePoint RkGePoint::kOrigin{0.0, 0.0, 0.0};

// Copies w too, unlike the copy constructor: after a = b the weights match, but a point
// initialised from b has w 1.
RkGePoint& RkGePoint::operator=(const RkGePoint& p) {
    x = p.x;
    y = p.y;
    z = p.z;
    w = p.w;
    return *this;
}

RkGePoint& RkGePoint::set(double px, double py, double pz) {
    x = px;
    y = py;
    z = pz;
    return *this;
}

RkGePoint& RkGePoint::operator+=(const RkGeVector& v) { return set(x + v.x, y + v.y, z + v.z); }

RkGePoint& RkGePoint::operator-=(const RkGeVector& v) { return set(x - v.x, y - v.y, z - v.z); }

RkGePoint& RkGePoint::setToSum(const RkGePoint& p, const RkGeVector& v) { return set(p.x + v.x, p.y + v.y, p.z + v.z); }

RkGePoint& RkGePoint::Offset(const RkGePoint& d) { return set(x + d.x, y + d.y, z + d.z); }

RkGePoint& RkGePoint::operator*=(double s) { return set(x * s, y * s, z * s); }

// s must not be zero, or the quotients become infinite or NaN.
RkGePoint& RkGePoint::operator/=(double s) { return set(x / s, y / s, z / s); }

RkGePoint& RkGePoint::negate() { return set(-x, -y, -z); }

double RkGePoint::distanceTo(const RkGePoint& p) const { return (*this - p).length(); }

RkGePoint& RkGePoint::transformBy(const RkGeMatrix& m) {
    // setToProduct reads the weight of its argument, so w is 1 during the call to make the
    // matrix's translation count exactly once.
    const double savedW = w;
    w = 1.0;
    setToProduct(m, *this);
    w = savedW;
    return *this;
}

RkGePoint& RkGePoint::setToProduct(const RkGeMatrix& m, const RkGePoint& p) {
    const double in[4] = {p.x, p.y, p.z, p.w};
    // Results wait here until all three are ready, because p may be this same point, as it is in
    // transformBy. No fourth component is computed, so nothing is divided by a resulting weight.
    double out[3];
    if (RkGeContext::gMatrixForm == kRowForm) {
        for (int c = 0; c < 3; ++c) out[c] = in[0] * m(0, c) + in[1] * m(1, c) + in[2] * m(2, c) + in[3] * m(3, c);
    } else {
        for (int r = 0; r < 3; ++r) out[r] = m(r, 0) * in[0] + m(r, 1) * in[1] + m(r, 2) * in[2] + m(r, 3) * in[3];
    }
    return set(out[0], out[1], out[2]);
}

RkGePoint RkGePoint::getTransformOf(const RkGeMatrix& m) const {
    return (RkGeContext::gMatrixForm == kRowForm) ? *this * m : m * *this;
}

RkGePoint& RkGePoint::rotateBy(double angle, const RkGeVector& axis, const RkGePoint& centre) {
    RkGeQuaternion q;
    q.setToRotateAboutAxis(axis, angle);
    // The matrix turns about the world origin, so centre is subtracted first and added back
    // afterwards. An axis shorter than the global equal point yields the identity matrix and the
    // point stays put. A quarter turn about z through the origin takes (1, 0, 0) to (0, 1, 0).
    RkGePoint moved(x - centre.x, y - centre.y, z - centre.z);
    moved.transformBy(q.ToMatrix());
    return set(moved.x + centre.x, moved.y + centre.y, moved.z + centre.z);
}

RkGePoint& RkGePoint::Rotate(const RkGePoint& axis, double angle, const RkGePoint& centre) {
    return rotateBy(angle, axis.asVector(), centre);
}

RkGePoint& RkGePoint::mirror(const RkGePlane& plane, const RkGeTol& tol) {
    RkGePoint origin;
    RkGeVector u;
    RkGeVector v;
    plane.getCoordSystem(origin, u, v);
    const RkGeVector n = u.crossProduct(v);
    if (n.length() < tol.equalPoint()) {
        z = -z;
        return *this;
    }
    // t·n leads to the plane, so twice that leads to the mirror image. For the plane z = 0 and the
    // point (1, 2, 3), t is −3 and the result is (1, 2, −3).
    const double t = -((*this - origin).dotProduct(n)) / n.lengthSqrd();
    return *this += n * (2.0 * t);
}

RkGePoint& RkGePoint::Mirror(const RkGePoint& a, const RkGePoint& b, const RkGeTol& tol) {
    RkGePoint foot;
    // Coincident points give no direction, and projectOnLine would divide by a length near zero.
    if ((b - a).length() < tol.equalPoint()) {
        foot.set((a.x + b.x) / 2.0, (a.y + b.y) / 2.0, (a.z + b.z) / 2.0);
    } else {
        foot = projectOnLine(RkGeLine(a, b));
    }
    // The foot is the midpoint between a point and its image: (1, 2, 0) mirrored in the x axis has
    // foot (1, 0, 0) and becomes (1, −2, 0).
    return set(2.0 * foot.x - x, 2.0 * foot.y - y, 2.0 * foot.z - z);
}

RkGePoint& RkGePoint::Stretch(const RkGePoint& base, double k) {
    // k = 0 collapses the point onto base and k = −1 reflects it through base.
    return set(base.x + (x - base.x) * k, base.y + (y - base.y) * k, base.z + (z - base.z) * k);
}

RkGePoint& RkGePoint::scaleBy(double k, const RkGePoint& base) { return Stretch(base, k); }

RkGePoint RkGePoint::project(const RkGePlane& plane, const RkGeVector& dir, const RkGeTol& /*tol*/) const {
    RkGePoint origin;
    RkGeVector u;
    RkGeVector v;
    plane.getCoordSystem(origin, u, v);
    const RkGeVector n = u.crossProduct(v);
    // dir must not be parallel to the plane, as the divisor would then be zero. Its length cancels
    // out: from (0, 0, 5) along (1, 0, −1) to z = 0, t is 5 and the result is (5, 0, 0).
    const double t = -((*this - origin).dotProduct(n)) / dir.dotProduct(n);
    return *this + dir * t;
}

RkGePoint RkGePoint::orthoProject(const RkGePlane& plane, const RkGeTol& /*tol*/) const {
    RkGePoint origin;
    RkGeVector u;
    RkGeVector v;
    plane.getCoordSystem(origin, u, v);
    const RkGeVector n = u.crossProduct(v);
    const double t = -((*this - origin).dotProduct(n)) / n.lengthSqrd();
    return *this + n * t;
}

RkGePoint RkGePoint::projectOnLine(const RkGeLine& line) const {
    const RkGePoint a = line.getStartPoint();
    const RkGeVector ab = line.getEndPoint() - a;
    // The line's two points must differ for this division. The foot may lie beyond either of them.
    const RkGeVector d = ab / ab.length();
    return a + d * ((*this - a).dotProduct(d) / d.dotProduct(d));
}

bool RkGePoint::operator==(const RkGePoint& p) const { return isEqualTo(p, RkGeContext::gTol); }

bool RkGePoint::isEqualTo(const RkGePoint& p, const RkGeTol& tol) const { return distanceTo(p) < tol.equalPoint(); }

bool RkGePoint::HitTest(const RkGePoint& p, const RkGeTol& tol) const {
    // With an equal point of 0.001 each coordinate must agree within 0.000001, a much tighter test
    // than isEqualTo.
    const double limit = tol.equalPoint() * tol.equalPoint();
    return std::fabs(x - p.x) < limit && std::fabs(y - p.y) < limit && std::fabs(z - p.z) < limit;
}

bool RkGePoint::Contain(const RkGePoint& a, const RkGePoint& b) const {
    for (int i = 0; i < 3; ++i) {
        // Ordering each axis separately lets a and b be any two opposite corners. The comparison
        // is exact, with no tolerance.
        const double lo = std::fmin(a[i], b[i]);
        const double hi = std::fmax(a[i], b[i]);
        if ((*this)[i] < lo || (*this)[i] > hi) return false;
    }
    return true;
}

RkGePoint operator*(const RkGeMatrix& m, const RkGePoint& p) {
    RkGePoint out;
    for (int r = 0; r < 4; ++r) out[r] = m(r, 0) * p.x + m(r, 1) * p.y + m(r, 2) * p.z + m(r, 3) * p.w;
    return out;
}

RkGePoint operator*(const RkGePoint& p, const RkGeMatrix& m) {
    // p.w is not read. When the last column of m is (0, 0, 0, 1), s is 1 and this is the ordinary
    // affine product.
    const double s = 1.0 / (p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3));
    const double in[4] = {p.x, p.y, p.z, s};
    RkGePoint out;
    for (int c = 0; c < 4; ++c) out[c] = in[0] * m(0, c) + in[1] * m(1, c) + in[2] * m(2, c) + in[3] * m(3, c);
    return out;
}

double* getRkGePointArrayPtr(const std::vector<RkGePoint>& points) {
    // An empty vector still yields an allocation that the caller has to release. Point i fills
    // elements 3i to 3i + 2.
    double* values = new double[3 * points.size()];
    for (std::size_t i = 0; i < points.size(); ++i) {
        values[3 * i] = points[i].x;
        values[3 * i + 1] = points[i].y;
        values[3 * i + 2] = points[i].z;
    }
    return values;
}
