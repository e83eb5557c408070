#pragma once

// A plane vNormal . X + dD = 0 with a unit normal, built from three points.
// Internal to Meshforge.

#include "math/mesh/GeoVector.h"
#include "math/mesh/RkSpaceMath.h"

struct _sPlane {
    // The plane through a, b, c. Degenerate points leave the normal zero or
    // short and the constant unset: callers rule them out first.
    _sPlane(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
        CRkSpaceMath::PlaneFromPoints(RkWqdGeo::CGeoVector(a), RkWqdGeo::CGeoVector(b), RkWqdGeo::CGeoVector(c),
                                      vNormal, dD);
    }

    // -1 when p lies more than 1e-6 below the plane, 1 more than 1e-6 above it, else 0.
    int PointSide(CRkPoint3d const& p) const {
        const double s = vNormal * RkWqdGeo::CGeoVector(p) + dD;
        if (s < -1e-6)
            return -1;
        if (s > 1e-6)
            return 1;
        return 0;
    }

    RkWqdGeo::CGeoVector vNormal;
    double dD = 0.0;
};
