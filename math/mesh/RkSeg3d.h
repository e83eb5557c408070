#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

class CRkPolyLine;

// A straight segment given by its two ends: the form in which intersection
// lines, cut lines and outline pieces travel between the mesh routines.
class MESHFORGE_API CRkSeg3d {
public:
    // Both ends at (0, 0, 0).
    CRkSeg3d();
    // ptStart and ptEnd from the arguments.
    CRkSeg3d(CRkPoint3d const& start, CRkPoint3d const& end);
    CRkSeg3d(CRkSeg3d const& other);
    CRkSeg3d& operator=(CRkSeg3d const& other);
    virtual ~CRkSeg3d();

    // Appends n + 1 evenly spaced points from start to end (not clearing pts); false and nothing appended when n < 1.
    bool Average(int n, std::vector<CRkPoint3d>& pts) const;

    // Appends the segment to pl divided into pieces of about dStep (3-D or x-y length, rounded half up); false and nothing appended when dStep <= 1e-6 or the piece count is beyond reason.
    bool Average(double dStep, CRkPolyLine& pl, bool b3D) const;
    // Chains all of segs into polylines appended to plines (closing those that return to their start) and empties segs; false, nothing changed, when segs is empty.
    static bool LinkSeg(std::vector<CRkSeg3d>& segs, std::vector<CRkPolyLine>& plines);

    // True when the two segments lie in one plane (a degenerate segment, or an end on the other's line, counts).
    static bool IsSamePlane(CRkSeg3d const& a, CRkSeg3d const& b);
    // True when p1p2 and q1q2 have the same ends (within 1e-6 per axis) in either order.
    static bool IsSameSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, CRkPoint3d const& q1, CRkPoint3d const& q2);

    CRkPoint3d ptStart;
    CRkPoint3d ptEnd;
};
