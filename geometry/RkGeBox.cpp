/*
 * Derives corners, faces, edges, point tests and intersections of an axis-aligned box from its six
 * stored extents. One corner numbering ties the code together: the face tables index into it, and
 * planes, edges and containment build on the corners it yields. The copy constructor reorders the
 * extents while assignment copies them as they stand, so the choice between the two decides
 * whether an inverted box survives. The all-zero box doubles as the answer for no overlap.
 */
#include "geometry/RkGeBox.h"

#include "geometry/RkGeMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

// Corners of each face, in the order GetPlaneCornerPoints returns them.
constexpr int kFaceCorners[6][4] = {
    {0, 3, 7, 4}, {0, 1, 5, 4}, {0, 1, 2, 3}, {1, 2, 6, 5}, {3, 2, 6, 7}, {4, 5, 6, 7},
};
// Corners c0, c1, c2 whose (c1 − c0) × (c2 − c0) points out of the face.
constexpr int kFaceNormalCorners[6][3] = {
    {0, 4, 3}, {0, 1, 4}, {0, 3, 1}, {6, 5, 2}, {6, 2, 7}, {6, 7, 5},
};

// BoxFace has int as its underlying type, so a cast can hand in a value outside 0 to 5; this check
// keeps it from indexing past the face tables.
bool validFace(int face) { return face >= 0 && face < 6; }

// Intersects [lo, hi] with [otherLo, otherHi]; false when the overlap is
// empty or has zero length.
bool overlapInterval(double& lo, double& hi, double otherLo, double otherHi) {
    const double newLo = std::max(lo, otherLo);
    const double newHi = std::min(hi, otherHi);
    // Touching intervals fail: [0, 4] and [4, 9] leave no length, while [0, 4] and [3, 9] give [3,
    // 4]. lo and hi are written only after this test, so a failed call leaves them unchanged.
    if (!(newHi > newLo)) return false;
    lo = newLo;
    hi = newHi;
    return true;
}

}  // namespace

constinit const RkGeBox RkGeBox::kNullBox{};

RkGeBox::RkGeBox(double x1, double y1, double z1, double x2, double y2, double z2)
    : m_minX(std::min(x1, x2)), m_minY(std::min(y1, y2)), m_minZ(std::min(z1, z2)), m_maxX(std::max(x1, x2)),
      m_maxY(std::max(y1, y2)), m_maxZ(std::max(z1, z2)) {}

RkGeBox::RkGeBox(const RkGePoint& a, const RkGePoint& b) : RkGeBox(a.x, a.y, a.z, b.x, b.y, b.z) {}

// Goes through the six-number constructor instead of copying members, so copying a box can reorder
// its extents. normalised() depends on this and would do nothing with a defaulted copy.
RkGeBox::RkGeBox(const RkGeBox& o) : RkGeBox(o.m_minX, o.m_minY, o.m_minZ, o.m_maxX, o.m_maxY, o.m_maxZ) {}

RkGeBox RkGeBox::normalised() const { return RkGeBox(*this); }

RkGePoint RkGeBox::corner(int index) const {
    const bool maxX = index == 1 || index == 2 || index == 5 || index == 6;
    const bool maxY = index == 2 || index == 3 || index == 6 || index == 7;
    const bool maxZ = index >= 4;
    return {maxX ? m_maxX : m_minX, maxY ? m_maxY : m_minY, maxZ ? m_maxZ : m_minZ};
}

RkGePoint RkGeBox::GetCenter() const {
    return {(m_minX + m_maxX) / 2.0, (m_minY + m_maxY) / 2.0, (m_minZ + m_maxZ) / 2.0};
}

double RkGeBox::GetVolumn() const { return std::fabs(GetWidthX() * GetWidthY() * GetWidthZ()); }

// One flat axis is enough: a 10 × 10 × 0 box is empty. The absolute value keeps an inverted box
// with real extent from counting as empty.
bool RkGeBox::IsBoxEmpty(const RkGeTol& tol) const {
    const double t = tol.equalPoint();
    return std::fabs(GetWidthX()) <= t || std::fabs(GetWidthY()) <= t || std::fabs(GetWidthZ()) <= t;
}

bool RkGeBox::IsBoxNull(const RkGeTol& tol) const {
    const double t = tol.equalPoint();
    for (const double v : {m_minX, m_minY, m_minZ, m_maxX, m_maxY, m_maxZ}) {
        if (!(std::fabs(v) < t)) return false;
    }
    return true;
}

void RkGeBox::GetCornerPointArray(std::vector<RkGePoint>& points) const {
    points.clear();
    for (int i = 0; i < 8; ++i) points.push_back(corner(i));
}

void RkGeBox::GetBorderLineArray(std::vector<RkGeLine>& lines, double d) const {
    RkGeBox grown = normalised();
    grown.Inflect(d, d, d);
    static constexpr int kEdges[12][2] = {
        {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
    };
    for (const auto& edge : kEdges) lines.emplace_back(grown.corner(edge[0]), grown.corner(edge[1]));
}

void RkGeBox::GetPlaneCornerPoints(const BoxFace& face, std::vector<RkGePoint>& points) const {
    points.clear();
    if (!validFace(face)) return;
    for (const int index : kFaceCorners[face]) points.push_back(corner(index));
}

// The plane passes through the mean of the four face corners, and its normal is the cross product
// of two face edges. Corner order fixes the sign: on the minimum x face, corners 0, 4, 3 give (0,
// 0, h) × (0, w, 0) = (−hw, 0, 0), away from the box. The outward direction relies on ordered
// extents.
bool RkGeBox::GetFacePlane(const BoxFace& face, RkGePlane& plane) const {
    if (!validFace(face)) return false;
    RkGeVector sum;
    for (const int index : kFaceCorners[face]) sum += corner(index).asVector();
    const RkGePoint origin(sum.x / 4.0, sum.y / 4.0, sum.z / 4.0);
    const int* n = kFaceNormalCorners[face];
    const RkGePoint c0 = corner(n[0]);
    const RkGeVector normal = (corner(n[1]) - c0).crossProduct(corner(n[2]) - c0).normal();
    plane.set(origin, normal);
    return true;
}

void RkGeBox::GetPlanes(RkGePlane planes[6]) const {
    for (int face = 0; face < 6; ++face) GetFacePlane(static_cast<BoxFace>(face), planes[face]);
}

bool RkGeBox::FpInBox(const RkGePoint& p, const RkGeTol& tol) const { return FpInBox(p.x, p.y, p.z, tol); }

bool RkGeBox::FpInBox(double x, double y, double z, const RkGeTol& tol) const {
    const double t = tol.equalPoint();
    return m_minX - t <= x && x <= m_maxX + t && m_minY - t <= y && y <= m_maxY + t && m_minZ - t <= z &&
           z <= m_maxZ + t;
}

bool RkGeBox::FpOnBox(const RkGePoint& p, const RkGeTol& tol) const { return FpOnBox(p.x, p.y, p.z, tol); }

bool RkGeBox::FpOnBox(double x, double y, double z, const RkGeTol& tol) const {
    const RkGePoint p(x, y, z);
    for (int face = 0; face < 6; ++face) {
        RkGePlane plane;
        GetFacePlane(static_cast<BoxFace>(face), plane);
        RkGePoint origin;
        RkGeVector u;
        RkGeVector v;
        plane.getCoordSystem(origin, u, v);
        if (std::fabs(u.crossProduct(v).dotProduct(p - origin)) < tol.equalPoint()) return true;
    }
    return false;
}

bool RkGeBox::Contains(const RkGeBox& other, const RkGeTol& tol) const {
    std::vector<RkGePoint> corners;
    other.GetCornerPointArray(corners);
    for (const auto& c : corners) {
        if (!FpInBox(c, tol) && !FpOnBox(c, tol)) return false;
    }
    return true;
}

RkGeBox& RkGeBox::OffSet(double dx, double dy, double dz) {
    m_minX += dx;
    m_maxX += dx;
    m_minY += dy;
    m_maxY += dy;
    m_minZ += dz;
    m_maxZ += dz;
    return *this;
}

RkGeBox RkGeBox::getOffSet(double dx, double dy, double dz) const { return normalised().OffSet(dx, dy, dz); }

// Negative amounts shrink the box, and shrinking past the middle inverts it: x from 0 to 2 with dx
// −1.5 is stored as 1.5 and 0.5, and stays so until the box is copied.
RkGeBox& RkGeBox::Inflect(double dx, double dy, double dz) {
    m_minX -= dx;
    m_maxX += dx;
    m_minY -= dy;
    m_maxY += dy;
    m_minZ -= dz;
    m_maxZ += dz;
    return *this;
}

// The all-zero box takes part as a point at the origin: joining it to an x range of 5 to 8 gives 0
// to 8.
RkGeBox& RkGeBox::UnionBox(const RkGeBox& o) {
    m_minX = std::min(m_minX, o.m_minX);
    m_minY = std::min(m_minY, o.m_minY);
    m_minZ = std::min(m_minZ, o.m_minZ);
    m_maxX = std::max(m_maxX, o.m_maxX);
    m_maxY = std::max(m_maxY, o.m_maxY);
    m_maxZ = std::max(m_maxZ, o.m_maxZ);
    return *this;
}

RkGeBox RkGeBox::getUnionBox(const RkGeBox& other) const { return normalised().UnionBox(other); }

RkGeBox& RkGeBox::IntersectBox(const RkGeBox& o, const RkGeTol& /*tol*/) {
    // Declared first and assigned afterwards because initialising from *this would run the
    // reordering copy constructor.
    RkGeBox result;
    result = *this;  // as stored, without normalising
    if (!overlapInterval(result.m_minX, result.m_maxX, o.m_minX, o.m_maxX) ||
        !overlapInterval(result.m_minY, result.m_maxY, o.m_minY, o.m_maxY) ||
        !overlapInterval(result.m_minZ, result.m_maxZ, o.m_minZ, o.m_maxZ)) {
        return *this = RkGeBox();
    }
    return *this = result;
}

RkGeBox RkGeBox::getIntersectBox(const RkGeBox& other, const RkGeTol& tol) const {
    return normalised().IntersectBox(other, tol);
}

bool RkGeBox::IntersectWith(const RkGeBox& other, const RkGeTol& tol) const {
    return !getIntersectBox(other, tol).IsBoxNull(tol);
}

bool RkGeBox::IntersectWith(const RkGePoint& p, const RkGeVector& v) const {
    // The factor 100 does not move the hit, since s shrinks by the same factor. It only tightens
    // the parallel test below, which skips a face when |n·v| is under a hundredth of the
    // equal-point tolerance.
    const RkGeVector step = v * 100.0;
    for (int face = 0; face < 6; ++face) {
        RkGePlane plane;
        GetFacePlane(static_cast<BoxFace>(face), plane);
        RkGePoint origin;
        RkGeVector u;
        RkGeVector w;
        plane.getCoordSystem(origin, u, w);
        const RkGeVector n = u.crossProduct(w);
        const double d = n.dotProduct(step);
        if (std::fabs(d) < RkGeContext::gTol.equalPoint()) continue;
        const double k = -n.dotProduct(origin.asVector());
        // Solves n·(p + step·s) + k = 0 for s. For a cube from 0 to 1 with p = (0.5, 0.5, 5) and v
        // = (0, 0, 1), the minimum z face gives s = −0.05 and the hit (0.5, 0.5, 0). Negative s is
        // accepted, so the line runs both ways from p.
        const double s = -(n.dotProduct(p.asVector()) + k) / d;
        const RkGeMatrix toLocal = plane.transformToPlaneLocalCS();
        RkGePoint hit = RkGePoint(p.x, p.y, p.z) + step * s;
        hit.transformBy(toLocal);
        std::vector<RkGePoint> corners;
        GetPlaneCornerPoints(static_cast<BoxFace>(face), corners);
        double loX = 0, hiX = 0, loY = 0, hiY = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            corners[i].transformBy(toLocal);
            if (i == 0 || corners[i].x < loX) loX = corners[i].x;
            if (i == 0 || corners[i].x > hiX) hiX = corners[i].x;
            if (i == 0 || corners[i].y < loY) loY = corners[i].y;
            if (i == 0 || corners[i].y > hiY) hiY = corners[i].y;
        }
        constexpr double kSlack = 1e-7;
        if (hit.x >= loX - kSlack && hit.x <= hiX + kSlack && hit.y >= loY - kSlack && hit.y <= hiY + kSlack)
            return true;
    }
    return false;
}

// Equal points give a zero direction, which is skipped as parallel to each face while the
// equal-point tolerance is positive, so the answer is false.
bool RkGeBox::IntersectWith(const RkGePoint& p, const RkGePoint& q) const { return IntersectWith(p, q - p); }
