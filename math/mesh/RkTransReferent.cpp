/*
 * Builds an orthonormal frame on a plane and maps points between plane coordinates and space. The
 * frame comes either from a normal alone, through CalReferent, or from two given axes, and both
 * ways end with three unit vectors around an origin. The conversions ask IsSet first and then need
 * only sums or dot products.
 */
#include "math/mesh/RkTransReferent.h"

#include "math/interp/WQDCommFunc.h"

#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

bool isZero(double value) {
    return WQDCommFunc::WqdCompDouble(value, 0.0, 1e-6) == 0;
}

}  // namespace

CRkTransReferent::CRkTransReferent() = default;

CRkTransReferent::CRkTransReferent(CRkTransReferent const& other) = default;

CRkTransReferent& CRkTransReferent::operator=(CRkTransReferent const& other) = default;

// The inputs are stored before they are checked, so a zero normal leaves the frame unset instead
// of keeping the earlier one.
bool CRkTransReferent::SetData(CGeoVector const& normal, CRkPoint3d const& origin) {
    vNormal = normal;
    ptOrigin = origin;
    return CalReferent();
}

bool CRkTransReferent::CalReferent() {
    if (isZero(vNormal.x) && isZero(vNormal.y) && isZero(vNormal.z))
        return false;
    CGeoVector n = vNormal;
    n.Normalize();
    // A normal close to the world z axis takes its x axis from the world y
    // axis, any other normal from the world z axis.
    if (std::fabs(n.x) < 1.0 / 64.0 && std::fabs(n.y) < 1.0 / 64.0)
        vAxisX = CGeoVector(0.0, 1.0, 0.0) ^ n;
    else
        vAxisX = CGeoVector(0.0, 0.0, 1.0) ^ n;
    // The operand order makes the frame right-handed: normal (0, 0, 5) gives n (0, 0, 1), x axis
    // (1, 0, 0) and y axis (0, 1, 0).
    vAxisY = n ^ vAxisX;
    vNormal = n;
    vAxisX.Normalize();
    vAxisY.Normalize();
    return true;
}

bool CRkTransReferent::SetData(CGeoVector const& vX, CGeoVector const& vY, CRkPoint3d const& origin) {
    if (isZero(vX.Length()) && isZero(vY.Length()))
        return false;
    if (!isZero(vX * vY))
        return false;
    // Nothing is stored until both checks have passed, so a refused call keeps the previous frame.
    ptOrigin = origin;
    vAxisX = vX;
    vAxisY = vY;
    vNormal = vX ^ vY;
    vNormal.Normalize();
    vAxisX.Normalize();
    vAxisY.Normalize();
    return true;
}

bool CRkTransReferent::IsSet() const {
    return !isZero(vNormal.Length());
}

bool CRkTransReferent::Trans2DTo3D(CRkPoint3d& out, CRkPoint3d const& in) const {
    if (!IsSet())
        return false;
    out = ptOrigin + vAxisX * in.x + vAxisY * in.y;
    return true;
}

bool CRkTransReferent::Trans3DTo2D(CRkPoint3d& out, CRkPoint3d const& in) const {
    if (!IsSet())
        return false;
    const CGeoVector d(in - ptOrigin);
    out = CRkPoint3d(d * vAxisX, d * vAxisY, 0.0);
    return true;
}

bool CRkTransReferent::Trans2DTo3D(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in) const {
    if (!IsSet())
        return false;
    // Filling a local vector first lets in and out be the same vector.
    std::vector<CRkPoint3d> result(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        Trans2DTo3D(result[i], in[i]);
    out = std::move(result);
    return true;
}

bool CRkTransReferent::Trans3DTo2D(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in) const {
    if (!IsSet())
        return false;
    std::vector<CRkPoint3d> result(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        Trans3DTo2D(result[i], in[i]);
    out = std::move(result);
    return true;
}
