#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

// A right-handed orthonormal frame on a plane in space: it maps points given
// in the plane's own 2-D coordinates into 3-D and back. A frame whose normal
// is shorter than 1e-6 is unset, and every conversion refuses it.
class MESHFORGE_API CRkTransReferent {
public:
    // All members zero (unset).
    CRkTransReferent();
    CRkTransReferent(CRkTransReferent const& other);
    CRkTransReferent& operator=(CRkTransReferent const& other);

    // Sets the frame from the plane normal and its origin and derives the axes; false for a zero normal.
    bool SetData(RkWqdGeo::CGeoVector const& normal, CRkPoint3d const& origin);
    // Sets the frame from two perpendicular in-plane axes; false when both are zero or they are not perpendicular within 1e-6.
    bool SetData(RkWqdGeo::CGeoVector const& vX, RkWqdGeo::CGeoVector const& vY, CRkPoint3d const& origin);

    // out = origin + in.x * x axis + in.y * y axis (in.z ignored); false and out untouched for an unset frame.
    bool Trans2DTo3D(CRkPoint3d& out, CRkPoint3d const& in) const;
    // out = the frame coordinates of in, with z 0 (the height above the plane dropped); false for an unset frame.
    bool Trans3DTo2D(CRkPoint3d& out, CRkPoint3d const& in) const;
    // Converts every point at the same index into out (resized to in's size); false and out untouched for an unset frame.
    bool Trans2DTo3D(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in) const;
    bool Trans3DTo2D(std::vector<CRkPoint3d>& out, std::vector<CRkPoint3d> const& in) const;

    RkWqdGeo::CGeoVector vNormal;
    RkWqdGeo::CGeoVector vAxisX;
    RkWqdGeo::CGeoVector vAxisY;
    CRkPoint3d ptOrigin;

private:
    bool CalReferent();
    bool IsSet() const;
};
