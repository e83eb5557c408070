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
    // The same with the plane given once for many points: unit = N normalised (Normalize) and offset =
    // unit * p0, so a caller testing several points against one plane normalises N once. Inline: the
    // solid booleans' pair test asks it for up to six corners per candidate pair.
    static int PointToUnitPlane(CRkPoint3d const& p, RkWqdGeo::CGeoVector const& unit, double offset, double tol) {
        const double s = unit.x * p.x + unit.y * p.y + unit.z * p.z - offset;  // unit * p, in that order
        if (s > tol)
            return 1;
        if (s < -tol)
            return -1;
        return 0;
    }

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

    // --- intersections of lines, rays, segments, planes and boxes ---
    // Codes: negative for degenerate input, 0 no intersection, 1 one point (or
    // the same plane), 2 a segment or a coincidence, as each function says.
    // Out-parameters are written only on the codes that name them.

    // Plane N.X + d = 0 against the line P0 + t dir: 0 parallel and off the plane; 1 the line lies in the plane; 2 one point, in I.
    static int IntersectPlaneAndLine(RkWqdGeo::CGeoVector const& N, double const& d, RkWqdGeo::CGeoVector const& P0,
                                     RkWqdGeo::CGeoVector const& dir, CRkPoint3d& I);
    // Two lines: -1 skew; 0 parallel and distinct; 1 one point, in I; 2 the same line.
    static int Test_Intersect_Line_And_Line_3D(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0,
                                               CRkPoint3d const& B1, CRkPoint3d& I);
    // As Test_Intersect_Line_And_Line_3D for lines known to be coplanar: 0, 1 (I), 2.
    static int Test_Intersect_Line_And_Line_OnSamePlane_3D(CRkPoint3d const& A0, CRkPoint3d const& A1,
                                                           CRkPoint3d const& B0, CRkPoint3d const& B1, CRkPoint3d& I);
    // In x-y, segment S0S1 against the infinite line L0L1: 0 none; 1 one point, in I (z along the segment); 2 the segment lies on the line (I untouched).
    static int Test_Insertsect_Seg_And_Line_2D(CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d const& L0,
                                               CRkPoint3d const& L1, CRkPoint3d& I);
    // In x-y, two segments: 0 none; 1 one point, in I0; 2 a collinear overlap from I0 to I1.
    static int Test_Insertsect_Seg_And_Seg_2D(CRkPoint3d const& P0, CRkPoint3d const& P1, CRkPoint3d const& Q0,
                                              CRkPoint3d const& Q1, CRkPoint3d& I0, CRkPoint3d& I1);
    // Overlap of two segments known to lie on one line: 0 none; 1 a single common point, in I0; 2 the overlap from I0 to I1.
    static int Test_Insertsect_Seg_And_Seg_SamePL_3D(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0,
                                                     CRkPoint3d const& B1, CRkPoint3d& I0, CRkPoint3d& I1);
    // Two 3-D segments: 0 none; 1 one point, in I0; 2 a collinear overlap from I0 to I1 (along A0 -> A1).
    static int Test_Intersect_Seg_And_Seg_3D(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0,
                                             CRkPoint3d const& B1, CRkPoint3d& I0, CRkPoint3d& I1);
    // As Test_Intersect_Seg_And_Seg_3D for segments known to be coplanar; each segment is first reoriented so that its dominant coordinate does not increase.
    static int Test_Intersect_Seg_And_Seg_OnSamePlane_3D(CRkPoint3d const& A0, CRkPoint3d const& A1,
                                                         CRkPoint3d const& B0, CRkPoint3d const& B1, CRkPoint3d& I0,
                                                         CRkPoint3d& I1);
    // Segment against the plane through P0 with normal N: 0 none; 1 one point, in I; 2 the segment lies in the plane.
    static int Test_Intersect_Seg_And_Plane_3D(CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d const& P0,
                                               RkWqdGeo::CGeoVector const& N, CRkPoint3d& I);
    // Where the segment S0-S1, whose ends lie on opposite sides of the plane through P0 with normal N (any
    // length), meets it: Test_Intersect_Seg_And_Plane_3D's point, or, where that test refuses (a normal so
    // short that N * (S1 - S0) is below its 1e-6), the point the ends' signed distances place.
    static CRkPoint3d SegPlaneCrossing(CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d const& P0,
                                       RkWqdGeo::CGeoVector const& N);
    // Ray O + r dir (r >= 0) against the plane of ABC: -1 degenerate triangle; 0 no hit; 1 hit, in I; 2 the ray lies in the plane.
    static int Test_Intersect_Ray_And_Plane_3D(CRkPoint3d const& O, RkWqdGeo::CGeoVector const& dir,
                                               CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                               CRkPoint3d& I);
    // The same with dir = P1 - O.
    static int Test_Intersect_Ray_And_Plane_3D(CRkPoint3d const& O, CRkPoint3d const& P1, CRkPoint3d const& A,
                                               CRkPoint3d const& B, CRkPoint3d const& C, CRkPoint3d& I);
    // Ray against the closed triangle: -1 degenerate; 0 no hit; 1 hit at I; 2 the ray lies in the plane. I is written for any hit of the plane ahead of O.
    static int Test_Intersect_Ray_And_Triangle_3D(CRkPoint3d const& O, RkWqdGeo::CGeoVector const& dir,
                                                  CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                  CRkPoint3d& I);
    // The same with dir = P1 - O.
    static int Test_Intersect_Ray_And_Triangle_3D(CRkPoint3d const& O, CRkPoint3d const& P1, CRkPoint3d const& A,
                                                  CRkPoint3d const& B, CRkPoint3d const& C, CRkPoint3d& I);
    // As the ray test for the whole line P0 + r dir, with the caller's tolerance on the inside test: -1, 0, 1 (I), 2.
    static int Test_Intersect_Line_And_Triangle_3D(CRkPoint3d const& P0, RkWqdGeo::CGeoVector const& dir,
                                                   CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                   CRkPoint3d& I, double tol);
    // True when the ray O + r dir, r >= 0, meets the axis-aligned box (a ray starting inside hits it).
    static bool Test_Intersect_Ray_And_BoxAABB(CRkPoint3d const& O, RkWqdGeo::CGeoVector const& dir,
                                               CRkPoint3d const& boxMin, CRkPoint3d const& boxMax);
    // One axis of the box test: narrows [tMin, tMax]; true while tMin <= tMax and tMax >= 0.
    static bool Test_Intersect_Ray_And_BoxAABB_Core(double& tMin, double& tMax, double o, double d, double lo,
                                                    double hi);
    // Two planes: 0 parallel and distinct; 1 the same plane; 2 they meet in the line through I0 and I1 = I0 + N1 x N2.
    static int Test_Insersect_Plane_And_Plane_3D(CRkPoint3d const& P1, RkWqdGeo::CGeoVector const& N1,
                                                 CRkPoint3d const& P2, RkWqdGeo::CGeoVector const& N2, CRkPoint3d& I0,
                                                 CRkPoint3d& I1);
    // The codes of Test_Insersect_Plane_And_Plane_3D without the line.
    static int Test_State_Plane_And_Plane_3D(CRkPoint3d const& P1, RkWqdGeo::CGeoVector const& N1,
                                             CRkPoint3d const& P2, RkWqdGeo::CGeoVector const& N2);

    // --- triangle against plane, triangle pairs ---

    // Cut of ABC by the plane through P0 with normal N (any length), corners classified with tol: 0 none; 1 the triangle lies in the plane; 2 the piece I0-I1 (I1 = I0 for a single corner).
    static int Test_Intersect_Tri_And_Plane_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                               CRkPoint3d const& P0, RkWqdGeo::CGeoVector const& N, CRkPoint3d& I0,
                                               CRkPoint3d& I1, double tol);
    // The same with the corners' sides of the plane already classified (side[k] as PointToPlane gives).
    static int Test_Intersect_Tri_And_Plane_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                               int const side[3], CRkPoint3d const& P0,
                                               RkWqdGeo::CGeoVector const& N, CRkPoint3d& I0, CRkPoint3d& I1);
    // Cut of ABC by the horizontal plane z = h, with the codes of Test_Intersect_Tri_And_Plane_3D.
    static int Test_SPIntersect_Tri_And_Plane_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                 double h, CRkPoint3d& I0, CRkPoint3d& I1);
    // Two triangles: -1 a triangle is degenerate; 0 none; 1 coplanar (overlap not tested); 2 they meet in the segment I0-I1 (I1 = I0 for a point).
    static int Test_Intersect_Tri_And_Tri_3D(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1,
                                             CRkPoint3d const& A2, CRkPoint3d const& B2, CRkPoint3d const& C2,
                                             CRkPoint3d& I0, CRkPoint3d& I1);
    // As Test_Intersect_Tri_And_Tri_3D with T2 cut at tol1 and the ends snapped to T1's corners within tol2: -1/-2 T1/T2 degenerate; 0; 1; 2 the segment; 3 a single point I0 = I1.
    static int IntersectTriAndTri3D(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1,
                                    CRkPoint3d const& A2, CRkPoint3d const& B2, CRkPoint3d const& C2, CRkPoint3d& I0,
                                    CRkPoint3d& I1, double tol1, double tol2);
    // False (d untouched) when a triangle is degenerate; otherwise true with d = 0 when they intersect, else the distance of their centroids.
    static bool Test_Dist_Tri_And_Tri_3D(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1,
                                         CRkPoint3d const& A2, CRkPoint3d const& B2, CRkPoint3d const& C2, double& d);
    // True with the piece O0-O1 (from the end nearer S0) of ABC that lies in the vertical wall over the map segment S0-S1.
    static bool Test_Intersect_MapSeg_And_Tri_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                 CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d& O0,
                                                 CRkPoint3d& O1);

    // --- segment against triangle ---

    // The part of the closed segment S0-S1 that the closed triangle holds: 0 none (also for a degenerate triangle); 1 one point, in I0; 2 the segment lies in the plane and the triangle holds I0-I1.
    static int Test_Intersect_Seg_And_Tri_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                             CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d& I0,
                                             CRkPoint3d& I1);

private:
    CRkSpaceMath();
    virtual ~CRkSpaceMath();

    static int PointInTriangle(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d const& p,
                               bool testPlane);
};
