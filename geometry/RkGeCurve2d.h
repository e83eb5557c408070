#pragma once

// Routines that intersect segments, circles and arcs in the x-y plane and
// test an outline edge against a point's rightward ray. Angles are radians,
// counter-clockwise from +x; an arc runs counter-clockwise from its start to
// its end angle. Counting results: 0 none, 1 one point, 2 two points (for
// segments: collinear overlap, no point written), −1 the same circle.

#include "geometry/FormkitExport.h"

// Direction of (x2 − x1, y2 − y1) in [0, 2π) (single-precision 2π and 3π/2).
FORMKIT_API double directionAngle2d(double x1, double y1, double x2, double y2);
// Turns (x, y) clockwise by t.
FORMKIT_API void rotatePoint2d(double& x, double& y, double t);
// 1 when angle a lies on the arc from start to end within tol, else 0.
FORMKIT_API int angleOnArc(double a, double start, double end, double tol);
// 1 when the two intervals touch or overlap within tol, else 0.
FORMKIT_API int intervalsTouch(double lo1, double hi1, double lo2, double hi2, double tol);
// Solves A1·y − B1·x = C1 and A2·y − B2·x = C2; 0 (nothing written) when
// |B1·A2 − A1·B2| < tol, else 1.
FORMKIT_API int solveLines2d(double a1, double b1, double c1, double a2, double b2, double c2, double* x, double* y,
                             double tol);
// The meeting point of the two unbounded lines through the segments: 0 or 1.
FORMKIT_API int intersectLines2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, double* x, double* y, double tol);
// Two segments: 0, 1 (point written) or 2 (collinear overlap).
FORMKIT_API int intersectSegments2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4, double* x, double* y, double tol);
// A circle and a segment: the number of points (0..2) on the segment.
FORMKIT_API int intersectSegmentCircle2d(double cx, double cy, double r, double x1, double y1, double x2, double y2,
                                         double* ox1, double* oy1, double* ox2, double* oy2, double tol);
// A segment and an arc: the number of points (0..2) on both.
FORMKIT_API int intersectSegmentArc2d(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                                      double start, double end, double* ox1, double* oy1, double* ox2, double* oy2,
                                      double tol);
// Two circles: 0, 1, 2 points, or −1 for the same circle.
FORMKIT_API int intersectCircles2d(double cx1, double cy1, double r1, double cx2, double cy2, double r2, double* ox1,
                                   double* oy1, double* ox2, double* oy2, double tol);
// Two arcs: 0, 1, 2 points, or −1 for overlapping arcs of the same circle.
FORMKIT_API int intersectArcs2d(double cx1, double cy1, double r1, double start1, double end1, double cx2,
                                double cy2, double r2, double start2, double end2, double* ox1, double* oy1,
                                double* ox2, double* oy2, double tol);
// True when intersectSegments2d gives 1 or 2.
FORMKIT_API bool segmentsIntersect2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                     double y4, double tol);
// True when intersectSegmentArc2d gives 1 or 2.
FORMKIT_API bool segmentArcIntersect2d(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                                       double start, double end, double tol);
// True when intersectArcs2d gives 1, 2 or −1.
FORMKIT_API bool arcsIntersect2d(double cx1, double cy1, double r1, double start1, double end1, double cx2,
                                 double cy2, double r2, double start2, double end2, double tol);
// 1 when the edge from (sx, sy) to (ex, ey) with curvature c (the angle from
// the chord to the edge at its start; |c| < 0.001 is straight) crosses the ray
// from (px, py) toward +x, else 0.
FORMKIT_API int edgeCrossesRay(double px, double py, double sx, double sy, double ex, double ey, double c);
