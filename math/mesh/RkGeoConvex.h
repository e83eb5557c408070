#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

// The convex hull of a set of points in the x-y plane; z is carried along with
// each point but plays no part in the hull.
class MESHFORGE_API CRkGeoConvex {
public:
    CRkGeoConvex();
    virtual ~CRkGeoConvex();

    // Fills hull with the hull vertices, counter-clockwise from the point of smallest y (then x): the extreme
    // points and the points exactly on a hull edge; points at one plan position (within 1e-6) count once,
    // the first given. 0 and hull untouched when fewer than 2 distinct points; otherwise 1 when the falling
    // chain added a vertex besides the closing one, else 0.
    static int Convex(std::vector<CRkPoint3d> const& pts, std::vector<CRkPoint3d>& hull);

private:
    // 1 when a -> b -> c turns clockwise (exactly decided), else 0.
    static int Multi(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c);
    // The sort order: a.y < b.y, or equal y and a.x < b.x.
    static bool ComparePt(CRkPoint3d const& a, CRkPoint3d const& b);
};
