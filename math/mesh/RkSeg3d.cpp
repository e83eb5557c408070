/*
 * Divides a segment into equal parts by adding one step repeatedly, and compares two segments for
 * a common plane or shared ends.
 */
#include "math/mesh/RkSeg3d.h"

#include "math/mesh/Plane.h"

CRkSeg3d::CRkSeg3d() = default;

CRkSeg3d::CRkSeg3d(CRkPoint3d const& start, CRkPoint3d const& end) : ptStart(start), ptEnd(end) {}

CRkSeg3d::CRkSeg3d(CRkSeg3d const& other) = default;

CRkSeg3d& CRkSeg3d::operator=(CRkSeg3d const& other) = default;

CRkSeg3d::~CRkSeg3d() = default;

bool CRkSeg3d::Average(int n, std::vector<CRkPoint3d>& pts) const {
    if (n < 1)
        return false;
    pts.push_back(ptStart);
    const double count = n;
    const CRkPoint3d step((ptEnd.x - ptStart.x) / count, (ptEnd.y - ptStart.y) / count,
                          (ptEnd.z - ptStart.z) / count);
    CRkPoint3d current = ptStart;
    for (int i = 1; i < n; ++i) {
        current += step;
        pts.push_back(current);
    }
    // The stored end is appended rather than the running sum, so rounding in the additions cannot
    // shift it.
    pts.push_back(ptEnd);
    return true;
}

bool CRkSeg3d::IsSamePlane(CRkSeg3d const& a, CRkSeg3d const& b) {
    // Three collinear points fix no plane, so these cases are answered before one is built from a
    // and the start of b; they are coplanar anyway.
    if (CRkPoint3d::IsConllinear(a.ptStart, a.ptEnd, b.ptStart) || CRkPoint3d::IsConllinear(a.ptStart, a.ptEnd, b.ptEnd) ||
        CRkPoint3d::IsConllinear(b.ptStart, b.ptEnd, a.ptStart) || CRkPoint3d::IsConllinear(b.ptStart, b.ptEnd, a.ptEnd))
        return true;
    const _sPlane plane(a.ptStart, a.ptEnd, b.ptStart);
    return plane.PointSide(b.ptEnd) == 0;
}

bool CRkSeg3d::IsSameSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, CRkPoint3d const& q1, CRkPoint3d const& q2) {
    return (p1 == q1 && p2 == q2) || (p2 == q1 && p1 == q2);
}
