#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeContext.h"
#include "geometry/RkGeVector.h"

#include <vector>

class RkGeMatrix;
class RkGePlane;
class RkGeLine;

// A 3-D point x, y, z with a homogeneous weight w that every constructor sets
// to 1. Comparisons are tolerance-aware; matrix operations follow
// RkGeContext::gMatrixForm except the free operator*.
class FORMKIT_API RkGePoint {
public:
    // (0, 0, 0), w 1.
    constexpr RkGePoint() = default;
    // (x, y, z), w 1.
    constexpr RkGePoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // Copies x, y and z; w becomes 1.
    constexpr RkGePoint(const RkGePoint& p) : x(p.x), y(p.y), z(p.z) {}
    // x, y, z from p[0..2]; w 1.
    explicit RkGePoint(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}
    // Copies x, y, z and w.
    RkGePoint& operator=(const RkGePoint& p);

    static const RkGePoint kOrigin;

    double getX() const { return x; }
    double getY() const { return y; }
    double getZ() const { return z; }
    void SetX(double value) { x = value; }
    void SetY(double value) { y = value; }
    void SetZ(double value) { z = value; }
    // Writes x, y, z; w unchanged.
    RkGePoint& set(double px, double py, double pz);
    // Element i of x, y, z, w (0..3); outside that range is the caller's error.
    double& operator[](int i) { return (&x)[i]; }
    double operator[](int i) const { return (&x)[i]; }
    double& operator[](unsigned i) { return (&x)[i]; }
    double operator[](unsigned i) const { return (&x)[i]; }
    // The address of x: the four doubles as an array.
    operator double*() { return &x; }
    operator const double*() const { return &x; }

    // The point moved by v (new point, w 1).
    RkGePoint operator+(const RkGeVector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    RkGePoint operator-(const RkGeVector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    // Moves in place; w kept.
    RkGePoint& operator+=(const RkGeVector& v);
    RkGePoint& operator-=(const RkGeVector& v);
    // Sets this point to p + v (w kept).
    RkGePoint& setToSum(const RkGePoint& p, const RkGeVector& v);
    // Adds d's x, y, z in place.
    RkGePoint& Offset(const RkGePoint& d);
    // The difference as a vector.
    RkGeVector operator-(const RkGePoint& p) const { return {x - p.x, y - p.y, z - p.z}; }
    RkGePoint operator*(double s) const { return {x * s, y * s, z * s}; }
    RkGePoint operator/(double s) const { return {x / s, y / s, z / s}; }
    RkGePoint& operator*=(double s);
    RkGePoint& operator/=(double s);
    // New point with negated x, y, z (w 1).
    RkGePoint operator-() const { return {-x, -y, -z}; }
    // Negates x, y, z in place.
    RkGePoint& negate();
    // (x, y, z) as a vector.
    RkGeVector asVector() const { return {x, y, z}; }
    // Euclidean distance to p.
    double distanceTo(const RkGePoint& p) const;
    double Distance(const RkGePoint& p) const { return distanceTo(p); }

    // Transforms (x, y, z, 1) by m in the current form; w unchanged.
    RkGePoint& transformBy(const RkGeMatrix& m);
    // Sets x, y, z to p (with its w) transformed by m in the current form; w unchanged.
    RkGePoint& setToProduct(const RkGeMatrix& m, const RkGePoint& p);
    // m·p in the column form, p·m in the row form, as a new point.
    RkGePoint getTransformOf(const RkGeMatrix& m) const;

    // Rotates by angle radians about axis through centre (right-hand rule); w kept.
    RkGePoint& rotateBy(double angle, const RkGeVector& axis, const RkGePoint& centre = kOrigin);
    // rotateBy with the axis given as a point's coordinates.
    RkGePoint& Rotate(const RkGePoint& axis, double angle, const RkGePoint& centre);
    // Reflects in the plane; when its axes are parallel only z is negated.
    RkGePoint& mirror(const RkGePlane& plane, const RkGeTol& tol = RkGeContext::gTol);
    // Reflects in the line through a and b, or through their midpoint when
    // they are closer than tol's equal point.
    RkGePoint& Mirror(const RkGePoint& a, const RkGePoint& b, const RkGeTol& tol = RkGeContext::gTol);
    // Sets this point to base + (this − base)·k.
    RkGePoint& Stretch(const RkGePoint& base, double k);
    RkGePoint& scaleBy(double k, const RkGePoint& base = kOrigin);
    // This point moved along dir onto the plane (w 1).
    RkGePoint project(const RkGePlane& plane, const RkGeVector& dir,
                      const RkGeTol& tol = RkGeContext::gTol) const;
    // The foot of the perpendicular on the plane (w 1).
    RkGePoint orthoProject(const RkGePlane& plane, const RkGeTol& tol = RkGeContext::gTol) const;
    // The foot of the perpendicular on the unbounded line (w 1).
    RkGePoint projectOnLine(const RkGeLine& line) const;

    // True when closer than the global equal point (strict).
    bool operator==(const RkGePoint& p) const;
    bool operator!=(const RkGePoint& p) const { return !(*this == p); }
    // True when closer than tol's equal point.
    bool isEqualTo(const RkGePoint& p, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when every coordinate differs by less than the square of tol's equal point.
    bool HitTest(const RkGePoint& p, const RkGeTol& tol = RkGeContext::gTol) const;
    bool Similar(const RkGePoint& p, const RkGeTol& tol = RkGeContext::gTol) const { return HitTest(p, tol); }
    // True when this point lies in the box spanned by a and b, bounds included.
    bool Contain(const RkGePoint& a, const RkGePoint& b) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// M·p of all four components, always the column product; w not divided out.
FORMKIT_API RkGePoint operator*(const RkGeMatrix& m, const RkGePoint& p);
// (x, y, z, s)·M with s = 1 / (x·m03 + y·m13 + z·m23 + m33), always the row product.
FORMKIT_API RkGePoint operator*(const RkGePoint& p, const RkGeMatrix& m);

// A new array of 3·n doubles holding x, y, z of each point; the caller frees
// it with delete[].
FORMKIT_API double* getRkGePointArrayPtr(const std::vector<RkGePoint>& points);
