#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

namespace RkWqdGeo {

// A direction vector on the point's three coordinates. A vector and a point
// interconvert freely, and every point operation (scaling, sums, distances)
// applies to a vector as well.
class MESHFORGE_API CGeoVector : public CRkPoint3d {
public:
    // (0, 0, 0).
    CGeoVector();
    // The given components.
    CGeoVector(double dx, double dy, double dz);
    CGeoVector(float fx, float fy, float fz);
    CGeoVector(CGeoVector const& other);
    // The point's coordinates as components.
    CGeoVector(CRkPoint3d const& point);
    CGeoVector& operator=(CGeoVector const& other);

    // 1 when every component differs by less than 1e-6, else 0.
    int operator==(CGeoVector const& other) const;
    // The negation of ==.
    int operator!=(CGeoVector const& other) const;
    // The dot product.
    double operator*(CGeoVector const& other) const;
    // Scaling, as for a point.
    using CRkPoint3d::operator*;
    // The cross product *this x other.
    CGeoVector operator^(CGeoVector const& other) const;
    // x^2 + y^2 + z^2.
    double Length2() const;
    // The length.
    double Length() const;
    // Scales to unit length; a vector shorter than 1e-6 is left unchanged.
    void Normalize();
    // The vector rotated about axis by angle (radians, right-hand rule for a unit axis) into out; false and out untouched for a zero vector.
    bool Round(CGeoVector& out, CGeoVector const& axis, double angle) const;
};

}  // namespace RkWqdGeo
