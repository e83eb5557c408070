#pragma once

#include "geometry/FormkitExport.h"

class RkGeMatrix;
class RkGeVector;

// A quaternion w, x, y, z (scalar part first), used for rotations.
class FORMKIT_API RkGeQuaternion {
public:
    // (1, 0, 0, 0).
    constexpr RkGeQuaternion() = default;
    constexpr RkGeQuaternion(double qw, double qx, double qy, double qz) : w(qw), x(qx), y(qy), z(qz) {}
    // (cos(angle/2), sin(angle/2)·axis); the axis is not normalised.
    RkGeQuaternion(const RkGeVector& axis, double angle);
    // The quaternion of the rotation in m's upper-left 3×3 (current form).
    explicit RkGeQuaternion(const RkGeMatrix& m);

    // Sets (1, 0, 0, 0); returns this quaternion.
    RkGeQuaternion& identity();
    // The rotation about the normalised axis; (cos(angle/2), 0, 0, 0) for a zero axis.
    RkGeQuaternion& setToRotateAboutAxis(const RkGeVector& axis, double angle);
    RkGeQuaternion& setToRotateAboutX(double angle);
    RkGeQuaternion& setToRotateAboutY(double angle);
    RkGeQuaternion& setToRotateAboutZ(double angle);

    // The product meaning "rotate by this, then by q" (the Hamilton product q ⊗ this).
    RkGeQuaternion operator*(const RkGeQuaternion& q) const;
    RkGeQuaternion& operator*=(const RkGeQuaternion& q);
    // Divides by the norm; a zero quaternion becomes (1, 0, 0, 0).
    RkGeQuaternion& normalize();
    // 2·arccos(w), clamped to 0..2π.
    double getRotationAngle() const;
    // (x, y, z) / sqrt(1 − w²); (1, 0, 0) when that is not positive.
    RkGeVector getRotationAxis() const;
    // The rotation matrix of this (unit) quaternion in the current form.
    RkGeMatrix ToMatrix() const;

    double w = 1.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// (1, 0, 0, 0).
FORMKIT_API extern const RkGeQuaternion kQuaternionIdentity;

// p.w·q.w + p.x·q.x + p.y·q.y + p.z·q.z.
FORMKIT_API double dotProduct(const RkGeQuaternion& p, const RkGeQuaternion& q);
// (w, −x, −y, −z).
FORMKIT_API RkGeQuaternion conjugate(const RkGeQuaternion& q);
// Spherical interpolation along the shorter arc; p for t ≤ 0, q for t ≥ 1.
FORMKIT_API RkGeQuaternion slerp(const RkGeQuaternion& p, const RkGeQuaternion& q, double t);
// q raised to the power t.
FORMKIT_API RkGeQuaternion pow(const RkGeQuaternion& q, double t);
