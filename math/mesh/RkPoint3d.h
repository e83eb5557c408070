#pragma once

#include "math/mesh/MeshforgeExport.h"

struct CGeDataPoint3D;

// A point or coordinate triple. Also serves as a 2-D point wherever a routine
// works in the x-y plane (such routines ignore z or set it to 0).
class MESHFORGE_API CRkPoint3d {
public:
    // (0, 0, 0).
    CRkPoint3d() : x(0.0), y(0.0), z(0.0) {}
    // The given coordinates.
    CRkPoint3d(double dx, double dy, double dz) : x(dx), y(dy), z(dz) {}
    // The given coordinates, widened exactly.
    CRkPoint3d(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
    // Plain copies (inline, so that arrays of points copy and sort as raw memory).
    CRkPoint3d(CRkPoint3d const& other) = default;
    CRkPoint3d& operator=(CRkPoint3d const& other) = default;
    // Copies the coordinates of an exchange point record.
    CRkPoint3d& operator=(CGeDataPoint3D const& other);

    // Sets the three coordinates.
    void Set(double dx, double dy, double dz);
    void Set(float fx, float fy, float fz);
    // Copies the coordinates out; the float form rounds each to the nearest float.
    void Get(double& dx, double& dy, double& dz) const;
    void Get(float& fx, float& fy, float& fz) const;

    // 1 when every coordinate differs by less than 1e-6 (a box test), else 0.
    int operator==(CRkPoint3d const& other) const;
    // The exact complement of ==.
    int operator!=(CRkPoint3d const& other) const;
    // True when the squared distance is below 1e-20 (a much tighter test than ==).
    bool IsEqualTo(CRkPoint3d const& other) const;

    // (-x, -y, -z).
    CRkPoint3d operator-() const;
    // Component-wise sum.
    CRkPoint3d operator+(CRkPoint3d const& other) const;
    // Component-wise difference: a - b is the vector from b to a.
    CRkPoint3d operator-(CRkPoint3d const& other) const;
    // Each coordinate times d.
    CRkPoint3d operator*(double const& d) const;
    // Each coordinate divided by d; |d| < 1e-6 divides by 9.999999999999999e-6 instead.
    CRkPoint3d operator/(double const& d) const;
    // In-place forms of the above; each returns a copy of the new value.
    CRkPoint3d operator+=(CRkPoint3d const& other);
    CRkPoint3d operator-=(CRkPoint3d const& other);
    CRkPoint3d operator*=(double const& d);
    CRkPoint3d operator/=(double const& d);

    // Squared 3-D distance.
    double Dist2(CRkPoint3d const& other) const;
    // 3-D distance.
    double Distance(CRkPoint3d const& other) const;
    // Squared distance of the x-y projections.
    double Dist2d2(CRkPoint3d const& other) const;
    // Distance of the x-y projections.
    double Distance2d(CRkPoint3d const& other) const;

    // 1 when p0, p1, p2 are collinear or degenerate (twice the triangle's area, or an edge from p0, below 1e-6), else 0.
    static int IsConllinear(CRkPoint3d const& p0, CRkPoint3d const& p1, CRkPoint3d const& p2);
    // 1 and the circle (radius, centre) through three x-y points; 0 with the outputs untouched when they are degenerate.
    static int Get_3P_Circle(double x1, double y1, double x2, double y2, double x3, double y3, double& r, double& cx,
                             double& cy);
    // 1 when (x, y) lies inside the circle through the three points, 0 exactly on it, -1 outside or when the points are exactly collinear.
    static int IsPtIn3PCircle(double x, double y, double x1, double y1, double x2, double y2, double x3, double y3);
    // 1 when (x, y) lies within the circle (cx, cy, r) or at most 1e-6 outside it, else 0.
    static int IsPtInCircle(double x, double y, double cx, double cy, double r);

    double x;
    double y;
    double z;
};
