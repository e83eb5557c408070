#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

// Static 3-D predicates: distances, planes and point tests on points, lines,
// segments, planes and triangles. Tolerances are absolute 1e-6 unless a
// function says otherwise. No object of the class is ever made.
class MESHFORGE_API CRkSpaceMath {
public:
    CRkSpaceMath(CRkSpaceMath const& other);
    // Copies nothing.
    CRkSpaceMath& operator=(CRkSpaceMath const& other);

    // --- distances ---

    // The SQUARED distance from p to the closed triangle abc; -1.0 when the triangle is degenerate.
    static double CalDistPtToTri(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b,
                                 CRkPoint3d const& c);
    // Distance between the infinite lines p1p2 and q1q2 (a degenerate line counts as its first point).
    static double Get_Dist_Line_To_Line_3D(CRkPoint3d const& p1, CRkPoint3d const& p2, CRkPoint3d const& q1,
                                           CRkPoint3d const& q2);
    // Distance between the closed segments p1p2 and q1q2.
    static double Get_Dist_Seg_To_Seg_3D(CRkPoint3d const& p1, CRkPoint3d const& p2, CRkPoint3d const& q1,
                                         CRkPoint3d const& q2);
    // Distance from P to the infinite line through A and B (to A when A and B coincide).
    static double Get_Dist_Point_To_Line3D_Adv(double px, double py, double pz, double ax, double ay, double az,
                                               double bx, double by, double bz);
    // Distance from P to the closed segment AB.
    static double Get_Dist_Point_To_LineSection3D_Adv(double px, double py, double pz, double ax, double ay,
                                                      double az, double bx, double by, double bz);
    // Distance from p to the plane through p0 with normal N (any length); foot receives the foot of the perpendicular (p0 for a zero normal).
    static double Get_Dist_Point_To_Plane_3D(CRkPoint3d const& p, CRkPoint3d const& p0,
                                             RkWqdGeo::CGeoVector const& N, CRkPoint3d& foot);

    // --- planes ---

    // The constant d of the plane N.X + d = 0 through p, N as given.
    static double Get_Plane_D(RkWqdGeo::CGeoVector const& N, CRkPoint3d const& p);
    // 1, the unit normal N and constant d of the plane through a, b, c; 0 when they are degenerate.
    static int PlaneFromPoints(RkWqdGeo::CGeoVector const& a, RkWqdGeo::CGeoVector const& b,
                               RkWqdGeo::CGeoVector const& c, RkWqdGeo::CGeoVector& N, double& d);
    // 1, the unit normal N and the plane point p = a; 0 when they are degenerate.
    static int PlaneFromPoints(RkWqdGeo::CGeoVector const& a, RkWqdGeo::CGeoVector const& b,
                               RkWqdGeo::CGeoVector const& c, RkWqdGeo::CGeoVector& N, CRkPoint3d& p);
    // 1, the unnormalised normal (b - a) x (c - a) (zero for collinear corners) and p = a; 0 when two corners coincide.
    static int PlaneFromPointsEx(RkWqdGeo::CGeoVector const& a, RkWqdGeo::CGeoVector const& b,
                                 RkWqdGeo::CGeoVector const& c, RkWqdGeo::CGeoVector& N, CRkPoint3d& p);
    // 1 when p lies more than tol on the side N points to, -1 more than tol on the other side, 0 within tol.
    static int PointToPlane(CRkPoint3d const& p, CRkPoint3d const& p0, RkWqdGeo::CGeoVector const& N, double tol);

    // --- point tests ---

    // Where p lies against triangle abc: -4/-5/-6 at a/b/c, -1/-2/-3 on edge ab/bc/ca, 0 inside, 1/2/3 outside beyond ab/bc/ca, 4 degenerate or off the plane.
    static int IsPtInTri3D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d p);
    // As IsPtInTri3D without the test that p lies in the plane.
    static int IsPtInTri3D_SamePlane(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d p);
    // True when the squared length of (b - a) x (c - a) is below 1e-6.
    static bool IsTriDegenerate(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c);
    // 1 when p lies within the x range of ab (the y range for an upright segment), inclusive; p must already lie on the line ab.
    static int Is_Point_In_Seg_2D(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b);
    // 1 when P lies on the closed segment AB within 1e-6, else 0.
    static int JH_TestPointIn_LineSection3D(double px, double py, double pz, double ax, double ay, double az,
                                            double bx, double by, double bz);

private:
    CRkSpaceMath();
    virtual ~CRkSpaceMath();

    static int PointInTriangle(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d const& p,
                               bool testPlane);
};
