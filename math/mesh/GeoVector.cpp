/*
 * Does 3-D vector arithmetic on the coordinates inherited from the point class. Comparison and the
 * zero check before a rotation use a 1e-6 band on each component, while normalizing tests the
 * length instead. The rotation is built from the cross and dot products defined here.
 */
#include "math/mesh/GeoVector.h"

#include "math/interp/WQDCommFunc.h"

#include <cmath>

namespace RkWqdGeo {

CGeoVector::CGeoVector() = default;

CGeoVector::CGeoVector(double dx, double dy, double dz) : CRkPoint3d(dx, dy, dz) {}

CGeoVector::CGeoVector(float fx, float fy, float fz) : CRkPoint3d(fx, fy, fz) {}

CGeoVector::CGeoVector(CGeoVector const& other) = default;

CGeoVector::CGeoVector(CRkPoint3d const& point) : CRkPoint3d(point) {}

CGeoVector& CGeoVector::operator=(CGeoVector const& other) = default;

int CGeoVector::operator==(CGeoVector const& other) const {
    // Each component is judged alone, so equality is not transitive: x values 0, 0.7e-6 and 1.4e-6
    // match pairwise in turn, but the first and last differ.
    return WQDCommFunc::WqdCompDouble(x - other.x, 0.0, 1e-6) == 0 &&
                   WQDCommFunc::WqdCompDouble(y - other.y, 0.0, 1e-6) == 0 &&
                   WQDCommFunc::WqdCompDouble(z - other.z, 0.0, 1e-6) == 0
               ? 1
               : 0;
}

int CGeoVector::operator!=(CGeoVector const& other) const {
    return operator==(other) ? 0 : 1;
}

double CGeoVector::operator*(CGeoVector const& other) const {
    return x * other.x + y * other.y + z * other.z;
}

CGeoVector CGeoVector::operator^(CGeoVector const& other) const {
    return CGeoVector(y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x);
}

double CGeoVector::Length2() const {
    return x * x + y * y + z * z;
}

double CGeoVector::Length() const {
    return std::sqrt(Length2());
}

void CGeoVector::Normalize() {
    const double length = Length();
    // Tested before the division, so a zero vector never yields infinite or NaN components.
    if (length < 1e-6)
        return;
    const double inverse = 1.0 / length;
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

bool CGeoVector::Round(CGeoVector& out, CGeoVector const& axis, double angle) const {
    if (WQDCommFunc::WqdCompDouble(x, 0.0, 1e-6) == 0 && WQDCommFunc::WqdCompDouble(y, 0.0, 1e-6) == 0 &&
        WQDCommFunc::WqdCompDouble(z, 0.0, 1e-6) == 0)
        return false;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const CGeoVector k = axis;
    const CGeoVector kv = k ^ *this;
    const double kDotV = k * *this;
    // Rodrigues' formula, with the axis used as given: it must have unit length for the vector's
    // length to be kept. Turning (1, 0, 0) about (0, 0, 1) by pi/2 gives kv = (0, 1, 0) and kDotV
    // = 0, hence about (0, 1, 0).
    out = CGeoVector(x * c + kv.x * s + k.x * kDotV * (1.0 - c), y * c + kv.y * s + k.y * kDotV * (1.0 - c),
                     z * c + kv.z * s + k.z * kDotV * (1.0 - c));
    return true;
}

}  // namespace RkWqdGeo
