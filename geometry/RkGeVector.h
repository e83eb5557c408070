#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeContext.h"

class RkGeMatrix;

// A 3-D vector of three doubles. Comparisons are tolerance-aware; matrix
// operations follow RkGeContext::gMatrixForm except the free operator*.
class FORMKIT_API RkGeVector {
public:
    // (0, 0, 0).
    constexpr RkGeVector() = default;
    // The three components.
    constexpr RkGeVector(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
    // The first three doubles of p.
    explicit RkGeVector(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}

    static const RkGeVector kXAxis;
    static const RkGeVector kYAxis;
    static const RkGeVector kZAxis;
    // The zero vector, which degenerate projections return.
    static const RkGeVector kIdentity;

    // Sets the three components; returns this vector.
    RkGeVector& set(double vx, double vy, double vz);
    // Component i (0..2); i outside that range is the caller's error.
    double& operator[](unsigned i) { return (&x)[i]; }
    double operator[](unsigned i) const { return (&x)[i]; }
    double& operator[](int i) { return (&x)[i]; }
    double operator[](int i) const { return (&x)[i]; }
    // The address of x: the three components as an array.
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    RkGeVector operator+(const RkGeVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    RkGeVector operator-(const RkGeVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    RkGeVector& operator+=(const RkGeVector& v);
    RkGeVector& operator-=(const RkGeVector& v);
    // Sets this vector to a + b.
    RkGeVector& setToSum(const RkGeVector& a, const RkGeVector& b);
    RkGeVector operator*(double s) const { return {x * s, y * s, z * s}; }
    RkGeVector operator/(double s) const { return {x / s, y / s, z / s}; }
    RkGeVector& operator*=(double s);
    RkGeVector& operator/=(double s);
    // Sets this vector to v·s.
    RkGeVector& setToProduct(const RkGeVector& v, double s);
    RkGeVector operator-() const { return {-x, -y, -z}; }
    // Negates the vector in place.
    RkGeVector& negate();

    // x·v.x + y·v.y + z·v.z.
    double dotProduct(const RkGeVector& v) const { return x * v.x + y * v.y + z * v.z; }
    // This × v.
    RkGeVector crossProduct(const RkGeVector& v) const;
    // Euclidean length.
    double length() const;
    // Squared length.
    double lengthSqrd() const { return x * x + y * y + z * z; }

    // Applies the upper-left 3×3 of m by the current form; returns this vector.
    RkGeVector& transformBy(const RkGeMatrix& m);
    // Sets this vector to v transformed by m's upper-left 3×3 (current form).
    RkGeVector& setToProduct(const RkGeMatrix& m, const RkGeVector& v);

    // The unit vector, or (0, 0, 0) when shorter than tol's equal point.
    RkGeVector normal(const RkGeTol& tol = RkGeContext::gTol) const;
    // Normalises in place as normal() does; returns this vector.
    RkGeVector& normalize(const RkGeTol& tol = RkGeContext::gTol);
    // True when the length is below tol's equal point.
    bool isZeroLength(const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the length differs from 1 by less than tol's equal point.
    bool isUnitLength(const RkGeTol& tol = RkGeContext::gTol) const;
    // True when both are non-zero and parallel or antiparallel within tol.equalVector().
    bool isParallelTo(const RkGeVector& v, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the unit vectors' dot product exceeds tol.equalVector().
    bool isCodirectionalTo(const RkGeVector& v, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the unit vectors' absolute dot product is below tol.equalVector().
    bool isPerpendicularTo(const RkGeVector& v, const RkGeTol& tol = RkGeContext::gTol) const;
    // Angle between this vector and v in 0..π (0 for a zero vector).
    double angleTo(const RkGeVector& v) const;
    // Angle between a and b in 0..π (0 when either is shorter than tol's equal
    // point); this vector takes no part.
    double angleTo(const RkGeVector& a, const RkGeVector& b, const RkGeTol& tol) const;
    // A unit vector perpendicular to this one (from gOrthoVector when set);
    // (0, 0, 0) for a zero vector.
    RkGeVector perpVector() const;
    // Rotates by angle radians about axis (right-hand rule); returns this vector.
    RkGeVector& rotateBy(double angle, const RkGeVector& axis);
    // Reflects in the plane through the origin with normal n (n is not
    // normalised); returns this vector.
    RkGeVector& mirror(const RkGeVector& n);
    // The rotation matrix (current form) turning this direction into target's;
    // ref is not used. Opposite or zero vectors give diag(-1, -1, -1, 1).
    RkGeMatrix rotateTo(const RkGeVector& target, const RkGeVector& ref = kZAxis) const;
    // Splits this vector into parts along and across dir; false (both zero)
    // when dir is shorter than the global equal point.
    bool decomposite(const RkGeVector& dir, RkGeVector& along, RkGeVector& across) const;
    // This vector moved along dir into the plane through the origin with the
    // given normal; zero when |normal|² is below tol's equal point.
    RkGeVector project(const RkGeVector& normal, const RkGeVector& dir,
                       const RkGeTol& tol = RkGeContext::gTol) const;
    // The part of this vector perpendicular to normal; zero for a zero normal.
    RkGeVector orthoProject(const RkGeVector& normal) const;
    // The projection of this vector onto w (no guard for a zero w).
    RkGeVector project(const RkGeVector& w) const;
    // True when |this − v| < the global equalVector().
    bool operator==(const RkGeVector& v) const;
    bool operator!=(const RkGeVector& v) const { return !(*this == v); }
    // True when |this − v| < tol.equalVector().
    bool isEqualTo(const RkGeVector& v, const RkGeTol& tol = RkGeContext::gTol) const;
    // Index of the largest magnitude: 0 or 1 only when strictly largest, else 2.
    int largestElement() const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// v·s and s·v.
inline RkGeVector operator*(double s, const RkGeVector& v) { return v * s; }
// M·v with the upper-left 3×3, always the column product.
FORMKIT_API RkGeVector operator*(const RkGeMatrix& m, const RkGeVector& v);
// v·M with the upper-left 3×3, always the row product.
FORMKIT_API RkGeVector operator*(const RkGeVector& v, const RkGeMatrix& m);
