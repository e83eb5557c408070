#pragma once

// Angles, boxes and line intersections in single precision with an explicit
// length tolerance, for picking and clipping. Shapes are separate numbers: a
// point (x, y), a segment (x1, y1, x2, y2), an arc (cx, cy, r, start, end)
// running counterclockwise from start to end (an end below the start passes
// angle 0). Angles are radians in [0, 2π); on an arc the angle tolerance is
// tol / r. A box is (minx, miny, maxx, maxy). The frame of a segment p1→p2
// puts p1 at the origin and p2 on +x. Output slots that an operation does not
// fill keep what the caller put there.
//
// Numbers come and go in single precision, but the tests and meeting points
// are worked out in double on coordinate differences (PickGeometry.h): a
// figure gets the same answer near 10^6, where one float step is 0.0625, as
// at the origin, and a point written is the exact one rounded once.

namespace drawing {

// The same direction in [0, 2π) (0 for a value that is not finite).
float NormalizeAngle2Pi(float a);

// Direction angle of p1→p2 by arctangent; π/2 for coincident points.
float DirectionAngle2f(float x1, float y1, float x2, float y2);

// 1 when angle a lies on the arc's range from start to end within angleTol.
int AngleInArcRange(float a, float start, float end, float angleTol);

// Length of the counterclockwise arc about c from p1 to the direction of p2.
float ArcLength2f(float cx, float cy, float x1, float y1, float x2, float y2);

// Distance of p from the infinite line p1p2.
float LineDistance2f(float px, float py, float x1, float y1, float x2, float y2);

// Distance of p from the segment p1p2.
float SegmentDistance2f(float px, float py, float x1, float y1, float x2, float y2);

// 1 when |p p1| + |p p2| is the segment's length within tol.
int PointOnSegmentTol2f(float px, float py, float x1, float y1, float x2, float y2, float tol);

// Grows the box to hold (x, y).
void ExtendBox2f(float* minx, float* miny, float* maxx, float* maxy, float x, float y);

// 1 when (x, y) lies in the box grown by tol.
int PointInBox2f(float minx, float miny, float maxx, float maxy, float x, float y, float tol);

// 1 when the intervals overlap (strict comparisons, widened by tol).
int IntervalsOverlap2f(float lo1, float hi1, float lo2, float hi2, float tol);

// 1 when both the x and the y intervals of the boxes overlap.
int RectsOverlap2f(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float tol);

// Meeting point of two coefficient lines; 0 when |determinant| is below tol.
int IntersectLineCoefficientsTol2f(float a1, float b1, float c1, float a2, float b2, float c2, float* x, float* y,
                                   float tol);

// Meeting point of the infinite lines through two segments; 0 when parallel.
int IntersectLinesTol2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                        float* y, float tol);

// 0 apart, 1 one meeting point (written), 2 collinear overlap (nothing
// written). Collinear segments that meet only at an end of the first meet at
// that end (1); a segment shorter than tol both ways counts as its first
// point and meets the other where it lies on it (1), in either argument order.
int IntersectSegments2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                        float* y, float tol);

// 1 and the point when IntersectSegments2f finds one meeting point, else 0.
int IntersectSegmentsPoint2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             float* x, float* y, float tol);

// 1 and the point when the lines' meeting point lies in both segments'
// coordinate ranges (no tolerance).
int IntersectSegmentsByLines2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               float* x, float* y, float tol);

// The foot of the perpendicular from p on the infinite line.
void ProjectPointOnLine2f(float px, float py, float x1, float y1, float x2, float y2, float* x, float* y);

// The foot on the segment's line (always written); 1 when it lies within
// the segment ± tol.
int ProjectPointOnSegment2f(float px, float py, float x1, float y1, float x2, float y2, float* x, float* y,
                            float tol);

// 1 and the arc's point in the direction of p, or 0 when that direction is off the arc.
int ProjectPointOnArc2f(float px, float py, float cx, float cy, float r, float start, float end, float* x, float* y,
                        float tol);

// 1 and the point when the ray p1→p2 meets the line p3p4 ahead of p1.
int RayLineIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                       float* y, float tol);

// 1 and the point when the ray p1→p2 meets the segment p3p4 ahead of p1.
int RaySegmentIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                          float* y, float tol);

// 1 and the point when the rays p1→p2 and p3→p4 meet ahead of both starts.
int RaysIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                    float* y, float tol);

}  // namespace drawing
