#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

// A triangle given by its three corners; the corner order is its orientation
// (counter-clockwise seen from the side its normal points to).
class MESHFORGE_API CRkTri3d {
public:
    // Three corners at (0, 0, 0).
    CRkTri3d();
    // The corners in the given order.
    CRkTri3d(CRkPoint3d const& p0, CRkPoint3d const& p1, CRkPoint3d const& p2);
    CRkTri3d(CRkTri3d const& other);
    CRkTri3d& operator=(CRkTri3d const& other);
    virtual ~CRkTri3d();

    // Swaps the first and second corners, reversing the orientation.
    void Invert();

    CRkPoint3d pt[3];
};
