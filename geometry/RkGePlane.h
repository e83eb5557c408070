#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeContext.h"
#include "geometry/RkGeLine.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

// A plane stored as an origin and two perpendicular unit axes u and v (zero
// axes for degenerate input); its normal is u × v.
class FORMKIT_API RkGePlane {
public:
    // Origin (0,0,0), u (1,0,0), v (0,1,0).
    RkGePlane();
    // Origin p, u = normal.perpVector(), v = normal × u normalised.
    RkGePlane(const RkGePoint& p, const RkGeVector& normal);
    // Origin b, u along a − b, v on c's side.
    RkGePlane(const RkGePoint& a, const RkGePoint& b, const RkGePoint& c);
    // Origin p, u along du; dv fixes only the side of v.
    RkGePlane(const RkGePoint& p, const RkGeVector& du, const RkGeVector& dv);
    // The plane a·x + b·y + c·z + d = 0, origin at its point nearest the world origin.
    RkGePlane(double a, double b, double c, double d);

    // z = 0.
    static const RkGePlane kXYPlane;
    // x = −1, u (0,1,0), v (0,0,1).
    static const RkGePlane kYZPlane;
    // y = 0, u (−1,0,0), v (0,0,1).
    static const RkGePlane kZXPlane;

    // As the constructors with the same arguments; each returns this plane.
    RkGePlane& set(const RkGePoint& p, const RkGeVector& normal);
    RkGePlane& set(const RkGePoint& a, const RkGePoint& b, const RkGePoint& c);
    RkGePlane& set(const RkGePoint& p, const RkGeVector& du, const RkGeVector& dv);
    RkGePlane& set(double a, double b, double c, double d);

    // The unit normal (u × v), or zero when shorter than the global equal point.
    RkGeVector normal() const;
    // The origin (w 1) and normal().
    void get(RkGePoint& origin, RkGeVector& normal) const;
    // The stored origin (w 1) and axes.
    void getCoordSystem(RkGePoint& origin, RkGeVector& u, RkGeVector& v) const;
    void get(RkGePoint& origin, RkGeVector& u, RkGeVector& v) const { getCoordSystem(origin, u, v); }
    // The origin (w 1).
    RkGePoint pointOnPlane() const;
    // (a, b, c) = u × v and d = −(u × v)·origin.
    void getCoefficients(double& a, double& b, double& c, double& d) const;
    // Signed distance, positive on the side the normal points to.
    double signedDistanceTo(const RkGePoint& q) const;
    // True when |(u × v)·(q − origin)| < tol's equal point.
    bool isPointInPlane(const RkGePoint& q, const RkGeTol& tol = RkGeContext::gTol) const;
    // The foot of the perpendicular from q (w 1).
    RkGePoint projectedPointOnPlane(const RkGePoint& q, const RkGeTol& tol = RkGeContext::gTol) const;
    // Plane coordinates (s, t, 0) of q's foot point, by the local matrix.
    RkGePoint projectedPointInPlaneCS(const RkGePoint& q, const RkGeTol& tol = RkGeContext::gTol) const;
    // Plane coordinates (s, t, 0) of q's foot point, solved in the plane.
    RkGePoint paramOf(const RkGePoint& q, const RkGeTol& tol = RkGeContext::gTol) const;
    // Meeting point of the unbounded line and the plane (out's w unchanged);
    // false when the line is parallel to the plane.
    bool intersectWith(const RkGeLine& line, RkGePoint& out, const RkGeTol& tol = RkGeContext::gTol) const;
    // As for the ray's line; true only for a hit strictly ahead of the origin,
    // but out is written whenever the line meets the plane.
    bool intersectWith(const RkGeRay& ray, RkGePoint& out, const RkGeTol& tol = RkGeContext::gTol) const;
    // The line where the planes meet, found only when it crosses z = 0.
    bool intersectWith(const RkGePlane& other, RkGeLine& out, const RkGeTol& tol = RkGeContext::gTol) const;
    // World to plane coordinates (current form).
    RkGeMatrix transformToPlaneLocalCS() const;
    // Plane coordinates to world (current form).
    RkGeMatrix transformToGlobalCS() const;
    // alignCoordSys from the world axes to the plane's, the same map as transformToGlobalCS().
    RkGeMatrix getRotateToPlaneMatrix() const;

private:
    void unitAxes(RkGeVector& u, RkGeVector& v, RkGeVector& n) const;

    RkGeVector m_origin;
    RkGeVector m_u{1.0, 0.0, 0.0};
    RkGeVector m_v{0.0, 1.0, 0.0};
};
