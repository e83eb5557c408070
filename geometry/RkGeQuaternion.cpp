/*
 * Builds rotation quaternions from axes, angles or matrices, combines and interpolates them, and
 * turns them back into matrices. Angles are in radians and are stored halved, as the cosine in w
 * and the sine spread over x, y and z. The conversions back to an angle, axis or matrix assume
 * unit length and do not enforce it, so call normalize first when rounding or a raw axis may have
 * changed the length. Matrices are read and written through the layout helpers, which keeps the
 * arithmetic here in column form.
 */
#include "geometry/RkGeQuaternion.h"

#include "geometry/MatrixLayout.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// 0.9999 taken in single precision: above it interpolation and powers are linear.
constexpr double kNearlyOne = 0.9998999834060669;

}  // namespace

constinit const RkGeQuaternion kQuaternionIdentity{1.0, 0.0, 0.0, 0.0};

// A non-unit axis gives a non-unit quaternion; setToRotateAboutAxis divides by the length before
// coming here.
RkGeQuaternion::RkGeQuaternion(const RkGeVector& axis, double angle) {
    const double s = std::sin(angle / 2.0);
    w = std::cos(angle / 2.0);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

RkGeQuaternion::RkGeQuaternion(const RkGeMatrix& m) {
    using formkit_detail::columnElement;
    double r[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = columnElement(m, i, j);
    }
    // For a rotation matrix these equal 4w² − 1, 4x² − 1, 4y² − 1 and 4z² − 1. Taking the largest
    // keeps the root at 1 or more, so the division below stays accurate. A half turn about z has
    // the diagonal (−1, −1, 1) and candidates −1, −1, −1 and 3, which gives root 2 and z = 1.
    const double candidates[4] = {
        r[0][0] + r[1][1] + r[2][2],
        r[0][0] - r[1][1] - r[2][2],
        r[1][1] - r[0][0] - r[2][2],
        r[2][2] - r[0][0] - r[1][1],
    };
    int chosen = 0;
    for (int i = 1; i < 4; ++i) {
        if (candidates[i] > candidates[chosen]) chosen = i;
    }
    const double root = std::sqrt(candidates[chosen] + 1.0);
    // root is twice the chosen component, so s is one over four times it. The sums and differences
    // of opposite elements below are four times a product of two components, and s leaves the
    // other one.
    const double s = 0.5 / root;
    switch (chosen) {
    case 0:
        w = root / 2.0;
        x = (r[2][1] - r[1][2]) * s;
        y = (r[0][2] - r[2][0]) * s;
        z = (r[1][0] - r[0][1]) * s;
        break;
    case 1:
        x = root / 2.0;
        w = (r[2][1] - r[1][2]) * s;
        y = (r[0][1] + r[1][0]) * s;
        z = (r[0][2] + r[2][0]) * s;
        break;
    case 2:
        y = root / 2.0;
        w = (r[0][2] - r[2][0]) * s;
        x = (r[0][1] + r[1][0]) * s;
        z = (r[1][2] + r[2][1]) * s;
        break;
    default:
        z = root / 2.0;
        w = (r[1][0] - r[0][1]) * s;
        x = (r[0][2] + r[2][0]) * s;
        y = (r[1][2] + r[2][1]) * s;
        break;
    }
}

RkGeQuaternion& RkGeQuaternion::identity() { return *this = RkGeQuaternion(); }

RkGeQuaternion& RkGeQuaternion::setToRotateAboutAxis(const RkGeVector& axis, double angle) {
    const double len = axis.length();
    // A near-zero axis cannot be normalised. With x, y and z zero, ToMatrix gives the identity
    // whatever the angle.
    if (len < RkGeContext::gTol.equalPoint()) return *this = RkGeQuaternion(std::cos(angle / 2.0), 0.0, 0.0, 0.0);
    return *this = RkGeQuaternion(axis / len, angle);
}

RkGeQuaternion& RkGeQuaternion::setToRotateAboutX(double angle) {
    return *this = RkGeQuaternion(std::cos(angle / 2.0), std::sin(angle / 2.0), 0.0, 0.0);
}

RkGeQuaternion& RkGeQuaternion::setToRotateAboutY(double angle) {
    return *this = RkGeQuaternion(std::cos(angle / 2.0), 0.0, std::sin(angle / 2.0), 0.0);
}

RkGeQuaternion& RkGeQuaternion::setToRotateAboutZ(double angle) {
    return *this = RkGeQuaternion(std::cos(angle / 2.0), 0.0, 0.0, std::sin(angle / 2.0));
}

RkGeQuaternion RkGeQuaternion::operator*(const RkGeQuaternion& q) const {
    const RkGeVector pv(x, y, z);
    const RkGeVector qv(q.x, q.y, q.z);
    // The cross product has q first, which makes this rotation act before q. A half turn about x
    // times one about y gives (0, 0, 0, −1).
    const RkGeVector v = qv * w + pv * q.w + qv.crossProduct(pv);
    return {w * q.w - pv.dotProduct(qv), v.x, v.y, v.z};
}

RkGeQuaternion& RkGeQuaternion::operator*=(const RkGeQuaternion& q) { return *this = *this * q; }

RkGeQuaternion& RkGeQuaternion::normalize() {
    const double n = std::sqrt(dotProduct(*this, *this));
    // The test also fails for a NaN norm, so that case ends as the identity too.
    if (n > 0.0) return *this = RkGeQuaternion(w / n, x / n, y / n, z / n);
    return identity();
}

double RkGeQuaternion::getRotationAngle() const {
    // Rounding can push w slightly past ±1, where acos would return NaN.
    if (w <= -1.0) return 2.0 * kPi;
    if (w >= 1.0) return 0.0;
    return 2.0 * std::acos(w);
}

RkGeVector RkGeQuaternion::getRotationAxis() const {
    // For a unit quaternion this is the squared sine of the half angle, so the division yields a
    // unit axis.
    const double d = 1.0 - w * w;
    if (d <= 0.0) return {1.0, 0.0, 0.0};
    const double s = std::sqrt(d);
    return {x / s, y / s, z / s};
}

RkGeMatrix RkGeQuaternion::ToMatrix() const {
    // Rows of the column-form map. For a quarter turn about z, w and z are about 0.7071 and the
    // first column is (0, 1, 0): x turns onto y.
    const double r[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
        2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
        2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y),
    };
    return formkit_detail::columnMapToMatrix(r, RkGeVector());
}

double dotProduct(const RkGeQuaternion& p, const RkGeQuaternion& q) {
    return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
}

// For a unit quaternion this is the inverse rotation.
RkGeQuaternion conjugate(const RkGeQuaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

RkGeQuaternion slerp(const RkGeQuaternion& p, const RkGeQuaternion& q, double t) {
    if (t <= 0.0) return p;
    if (t >= 1.0) return q;
    RkGeQuaternion target = q;
    double c = dotProduct(p, q);
    // q and −q are the same rotation, and a negative product means −q is nearer. At t ≥ 1 q itself
    // is returned, so its sign can differ from results just below 1.
    if (c < 0.0) {
        target = RkGeQuaternion(-q.w, -q.x, -q.y, -q.z);
        c = -c;
    }
    double a = 1.0 - t;
    double b = t;
    // Nearly equal inputs keep the linear weights, because sin(theta) would be close to zero. At c
    // = 0 and t = 0.5 both weights are about 0.7071.
    if (c <= kNearlyOne) {
        const double theta = std::atan2(std::sqrt(1.0 - c * c), c);
        const double s = std::sin(theta);
        a = std::sin((1.0 - t) * theta) / s;
        b = std::sin(t * theta) / s;
    }
    return {a * p.w + b * target.w, a * p.x + b * target.x, a * p.y + b * target.y, a * p.z + b * target.z};
}

RkGeQuaternion pow(const RkGeQuaternion& q, double t) {
    if (std::fabs(q.w) > kNearlyOne) return q;
    // theta is half the rotation angle and the axis is kept. For a quarter turn about z and t = 2,
    // k is about 1.414 and the result is a half turn, (0, 0, 0, 1).
    const double theta = std::acos(q.w);
    const double k = std::sin(t * theta) / std::sin(theta);
    return {std::cos(t * theta), k * q.x, k * q.y, k * q.z};
}
