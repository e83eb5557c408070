#pragma once

// The plan predicates of the geometry library: distances, angles and areas,
// side-of-line and point-on-segment tests, segment intersection,
// point-in-polygon and point-in-triangle classification, polygon orientation,
// and two small constructions. Most work in the x-y plane on coordinates
// passed as separate doubles and ignore z; the 3-D ones say so.
//
// Tolerance compares go through WQDCommFunc::WqdCompDouble. "Cross" below is
// the unnormalised cross value (B - A) x (P - A) in x-y: twice the area of the
// triangle A B P, positive when P lies left of A->B.

#include "math/mesh/GeoVector.h"
#include "math/mesh/LineSeg.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

namespace RkWqdGeo {

// --- distances, angles and areas ---

// Distance of the x-y points (x1, y1) and (x2, y2).
MESHFORGE_API double get_dist(double x1, double y1, double x2, double y2);
// 3-D distance of the two points.
MESHFORGE_API double get_dist(double x1, double y1, double z1, double x2, double y2, double z2);
// Squared x-y distance.
MESHFORGE_API double GetDistSqur(double x1, double y1, double x2, double y2);
// Distance of P from the infinite line through A and B; the distance to A when A and B coincide.
MESHFORGE_API double GetDistPtToLine2D(double x, double y, double x1, double y1, double x2, double y2);
// Distance from P to the segment AB; the nearest point of the segment goes to (xOut, yOut).
MESHFORGE_API double GetNearestPtToSeg2D(double x1, double y1, double x2, double y2, double x, double y,
                                         double& xOut, double& yOut);
// The counter-clockwise angle at P0 from the direction P0->P2 to P0->P1, in [0, 2pi).
MESHFORGE_API double GetTwoSegAngle(double x1, double y1, double x0, double y0, double x2, double y2);
// The direction angle of P1->P2 in [0, 2pi).
MESHFORGE_API double GetLineAngle2D(double x1, double y1, double x2, double y2);
// The triple product a . (b x c): six times the signed volume of the tetrahedron (origin, a, b, c).
MESHFORGE_API double GetVolumeTetrahedron(double (&a)[3], double (&b)[3], double (&c)[3]);
// Signed shoelace area of the n points closed back to the first; positive counter-clockwise; 0 for n < 1.
MESHFORGE_API double GetPolygonArea2D(int n, double* x, double* y);
// The triangle's area, positive when P1 P2 P3 run clockwise.
MESHFORGE_API double GetTriAreaCW2D(double x1, double y1, double x2, double y2, double x3, double y3);

// --- side and on-segment tests ---

// 1 when Cross(P; A, B) >= dTol, -1 when it is <= -dTol, else 0.
MESHFORGE_API int IsPtLeftLine(double x, double y, double x1, double y1, double x2, double y2, double dTol);
// True when P lies on the x-y segment AB within 1e-6.
MESHFORGE_API bool IsPtInSeg2D(double x, double y, double x1, double y1, double x2, double y2);
// True when P lies on the x-y segment AB within dTol (exact box test).
MESHFORGE_API bool IsPtInSeg2DEx(double x, double y, double x1, double y1, double x2, double y2, double dTol);
// 1 when the point lies inside the 3-D segment, 0 at (or projecting onto) an end, -1 off it.
MESHFORGE_API int HitSeg3D(double x, double y, double z, double x1, double y1, double z1, double x2, double y2,
                           double z2);
// True when pt lies on the segment (an angle test of 1e-6 and a box widened by 1e-6).
MESHFORGE_API bool IsPtOnSeg3D(_sLineSeg const& seg, CRkPoint3d const& pt);
// True when the segment's ends differ by less than 1e-6 in y.
MESHFORGE_API bool IsSegHorizontal2D(_sLineSeg const& seg);

// --- segment intersection ---

// True when the segments P1P2 and P3P4 cross strictly (touching ends do not count).
MESHFORGE_API bool IsIntersectLineSeg(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                      double y4, double dTol);
// 1 the segments cross, point in (*pX, *pY); 2 they share an end within dTol, that end written; 0 none, nothing written.
MESHFORGE_API int JH_GetInterPoint_LineSection(double x1, double y1, double x2, double y2, double x3, double y3,
                                               double x4, double y4, double* pX, double* pY, double dTol);
// As JH_GetInterPoint_LineSection with the widened box prefilter.
MESHFORGE_API int JH_GetInterPoint_LineSection_Ex(double x1, double y1, double x2, double y2, double x3, double y3,
                                                  double x4, double y4, double* pX, double* pY, double dTol);
// True when the boxes overlap by more than dTol on both axes (ranges that only touch do not).
MESHFORGE_API bool IsBoxOverlap2D(double xMin1, double yMin1, double xMax1, double yMax1, double xMin2,
                                  double yMin2, double xMax2, double yMax2, double dTol);
// True when the boxes, each grown by dTol, overlap (touching and identical boxes do).
MESHFORGE_API bool IsBoxOverlap2DEx(double xMin1, double yMin1, double xMax1, double yMax1, double xMin2,
                                    double yMin2, double xMax2, double yMax2, double dTol);
// True when the segments cross or an end of one lies on the other.
MESHFORGE_API bool IsSegIntersectSeg(_sLineSeg const& a, _sLineSeg const& b);

// --- region tests and constructions ---

// 1 inside, 0 outside (also for fewer than 3 points), -1 on the boundary within dTol; x-y only.
MESHFORGE_API int IsPtInPolygon(std::vector<CRkPoint3d> const& pts, CRkPoint3d const& pt, double dTol);
// 0 inside; 1/2/3 outside beyond AB/BC/CA; -1/-2/-3 on AB/BC/CA; -4 at a corner. bOrient makes a clockwise triangle count like a counter-clockwise one.
MESHFORGE_API int TestPtInTri2D(double x, double y, double x1, double y1, double x2, double y2, double x3,
                                double y3, bool bOrient, double dTol);
// True with bClockwise set when the orientation is decided; false (bClockwise untouched) for fewer than 3 points or no decisive vertex.
MESHFORGE_API bool IsPLine2DClockwise(std::vector<CRkPoint3d> const& pts, bool& bClockwise);
// True and the area centroid (z = 0); false, center untouched, for fewer than 3 points or a zero area.
MESHFORGE_API bool CalRegionCenter(std::vector<CRkPoint3d> const& pts, CRkPoint3d& center);
// True and pts replaced by nCount points of the circle about center in the plane of vNormal; false, pts untouched, for a zero normal or a negative count.
MESHFORGE_API bool CalRoundOutLine(std::vector<CRkPoint3d>& pts, CRkPoint3d const& center, double dRadius,
                                   CGeoVector const& vNormal, int nCount);

}  // namespace RkWqdGeo
