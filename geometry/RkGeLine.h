#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeContext.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

// An unbounded straight line stored as two points p0 and p1 (no w).
class FORMKIT_API RkGeLine {
public:
    // Both points at the origin; assign them before use.
    RkGeLine() = default;
    // p0 = p, p1 = p + 100·dir.
    RkGeLine(const RkGePoint& p, const RkGeVector& dir);
    // p0 = a, p1 = b.
    RkGeLine(const RkGePoint& a, const RkGePoint& b);

    // From (0,0,0) to (100,0,0); kYAxis and kZAxis are the lines through
    // (0,1,0) and (0,0,1) parallel to the x axis.
    static const RkGeLine kXAxis;
    static const RkGeLine kYAxis;
    static const RkGeLine kZAxis;

    // p0 = p, p1 = p + 100·dir; returns this line.
    RkGeLine& set(const RkGePoint& p, const RkGeVector& dir);
    // p0 = a, p1 = b; returns this line.
    RkGeLine& set(const RkGePoint& a, const RkGePoint& b);
    // The first point (w 1).
    RkGePoint getStartPoint() const { return {m_p0[0], m_p0[1], m_p0[2]}; }
    // The second point (w 1).
    RkGePoint getEndPoint() const { return {m_p1[0], m_p1[1], m_p1[2]}; }

    // The unit direction (p1 − p0)/|p1 − p0|; non-finite for coincident points.
    RkGeVector getVector() const;
    RkGeVector getNormDirectionVector() const { return getVector(); }
    // p = p0 (w 1), dir = p1 − p0.
    void get(RkGePoint& p, RkGeVector& dir) const;
    // True when |det(p0; p1; q)| < 1e-8 (also for any q in the plane through
    // the world origin, p0 and p1).
    bool onLine(const RkGePoint& q) const;
    // The meeting point of the two unbounded lines (on this line, w 1); false
    // for parallel or skew lines, and then out is not touched.
    bool getLineInterPoint(const RkGeLine& other, RkGePoint& out, const RkGeTol& tol = RkGeContext::gTol) const;
    // Distance from q to the unbounded line.
    double getLeastDistance(const RkGePoint& q) const;
    // The foot of the perpendicular from q (w 1); tol is not consulted.
    RkGePoint getPointProjection(const RkGePoint& q, const RkGeTol& tol = RkGeContext::gTol) const;

private:
    double m_p0[3] = {0.0, 0.0, 0.0};
    double m_p1[3] = {0.0, 0.0, 0.0};
};

// A half-line: an origin (with its w) and a direction that is not normalised.
class FORMKIT_API RkGeRay {
public:
    // Origin (0, 0, 0), direction (0, 0, 1).
    RkGeRay();
    // Origin p, direction dir.
    RkGeRay(const RkGePoint& p, const RkGeVector& dir);
    // Origin a, direction b − a.
    RkGeRay(const RkGePoint& a, const RkGePoint& b);
    RkGeRay(const RkGeRay& r) : m_origin(r.m_origin), m_direction(r.m_direction) { m_origin.w = r.m_origin.w; }
    RkGeRay& operator=(const RkGeRay& r) = default;

    // Origin p, direction dir; returns this ray.
    RkGeRay& set(const RkGePoint& p, const RkGeVector& dir);
    // Origin a, direction b − a; returns this ray.
    RkGeRay& set(const RkGePoint& a, const RkGePoint& b);
    // The origin, its w included.
    const RkGePoint& getOrigin() const { return m_origin; }
    // The direction as stored.
    const RkGeVector& getDirection() const { return m_direction; }

    // Two-sided test of the unbounded ray line against triangle A, B, C (edges
    // included); out gets the hit point (w 1). False when the determinant is
    // below tol.parallelVector().
    bool getTriangleIntersection(const RkGePoint& a, const RkGePoint& b, const RkGePoint& c, RkGePoint& out,
                                 const RkGeTol& tol = RkGeContext::gTol) const;

private:
    RkGePoint m_origin;
    RkGeVector m_direction{0.0, 0.0, 1.0};
};
