#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeContext.h"
#include "geometry/RkGeLine.h"
#include "geometry/RkGePlane.h"
#include "geometry/RkGePoint.h"

#include <vector>

// An axis-aligned 3-D box: minimum x, y, z and maximum x, y, z. Constructors
// normalise; assignment and the in-place operations keep the order as it is.
//
// Corners: 0 (min,min,min), 1 (max,min,min), 2 (max,max,min), 3 (min,max,min),
// 4..7 the same at max z. Faces: 0 min x, 1 min y, 2 min z, 3 max x, 4 max y,
// 5 max z.
class FORMKIT_API RkGeBox {
public:
    enum BoxFace : int { kMinX = 0, kMinY = 1, kMinZ = 2, kMaxX = 3, kMaxY = 4, kMaxZ = 5 };

    // All six coordinates 0.
    constexpr RkGeBox() = default;
    // The box spanned by (x1, y1, z1) and (x2, y2, z2), normalised.
    RkGeBox(double x1, double y1, double z1, double x2, double y2, double z2);
    // The box spanned by two points, normalised.
    RkGeBox(const RkGePoint& a, const RkGePoint& b);
    // A normalised copy.
    RkGeBox(const RkGeBox& other);
    RkGeBox& operator=(const RkGeBox& other) = default;

    // The all-zero box.
    static const RkGeBox kNullBox;

    // The minimum corner (w 1).
    RkGePoint Nearest() const { return {m_minX, m_minY, m_minZ}; }
    // The maximum corner (w 1).
    RkGePoint Furthest() const { return {m_maxX, m_maxY, m_maxZ}; }
    // The centre (w 1).
    RkGePoint GetCenter() const;
    // Maximum minus minimum (signed).
    double GetWidthX() const { return m_maxX - m_minX; }
    double GetWidthY() const { return m_maxY - m_minY; }
    double GetWidthZ() const { return m_maxZ - m_minZ; }
    // |width x · width y · width z|.
    double GetVolumn() const;
    // True when some extent is at most tol's equal point in magnitude.
    bool IsBoxEmpty(const RkGeTol& tol = RkGeContext::gTol) const;
    // True when all six coordinates are below tol's equal point in magnitude.
    bool IsBoxNull(const RkGeTol& tol = RkGeContext::gTol) const;
    // Clears points and fills the eight corners in corner order.
    void GetCornerPointArray(std::vector<RkGePoint>& points) const;
    // Appends the twelve edges of the normalised box grown by d on every side.
    void GetBorderLineArray(std::vector<RkGeLine>& lines, double d = 0.0) const;
    // Clears points and fills the face's four corners (empty for a bad face).
    void GetPlaneCornerPoints(const BoxFace& face, std::vector<RkGePoint>& points) const;
    // The face's plane with its normal pointing out; false for a bad face.
    bool GetFacePlane(const BoxFace& face, RkGePlane& plane) const;
    // The six face planes in face order.
    void GetPlanes(RkGePlane planes[6]) const;
    // True when min − t ≤ coordinate ≤ max + t on every axis.
    bool FpInBox(const RkGePoint& p, const RkGeTol& tol = RkGeContext::gTol) const;
    bool FpInBox(double x, double y, double z, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the point is within t of one of the six unbounded face planes.
    bool FpOnBox(const RkGePoint& p, const RkGeTol& tol = RkGeContext::gTol) const;
    bool FpOnBox(double x, double y, double z, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when every corner of other is in this box or on a face plane.
    bool Contains(const RkGeBox& other, const RkGeTol& tol = RkGeContext::gTol) const;
    // Moves the box in place; returns it.
    RkGeBox& OffSet(double dx, double dy, double dz);
    // A normalised, moved copy.
    RkGeBox getOffSet(double dx, double dy, double dz) const;
    // Grows each minimum down and each maximum up by its axis' amount; returns the box.
    RkGeBox& Inflect(double dx, double dy, double dz);
    // Grows to hold other; returns the box.
    RkGeBox& UnionBox(const RkGeBox& other);
    // UnionBox on a normalised copy.
    RkGeBox getUnionBox(const RkGeBox& other) const;
    // Becomes the intersection, or the all-zero box when some axis has no
    // overlap of positive length; tol is not used. Returns the box.
    RkGeBox& IntersectBox(const RkGeBox& other, const RkGeTol& tol = RkGeContext::gTol);
    // IntersectBox on a normalised copy.
    RkGeBox getIntersectBox(const RkGeBox& other, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the intersection is not null by IsBoxNull(tol).
    bool IntersectWith(const RkGeBox& other, const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the unbounded line through p along v meets a face.
    bool IntersectWith(const RkGePoint& p, const RkGeVector& v) const;
    // True when the unbounded line through p and q meets a face.
    bool IntersectWith(const RkGePoint& p, const RkGePoint& q) const;

    // Coordinates as stored.
    double minX() const { return m_minX; }
    double minY() const { return m_minY; }
    double minZ() const { return m_minZ; }
    double maxX() const { return m_maxX; }
    double maxY() const { return m_maxY; }
    double maxZ() const { return m_maxZ; }

private:
    RkGeBox normalised() const;
    RkGePoint corner(int index) const;

    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_minZ = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
    double m_maxZ = 0.0;
};
