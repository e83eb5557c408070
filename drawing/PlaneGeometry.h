#pragma once

// Plane geometry primitives of the drawing library, on points given as
// separate x and y numbers. Angles are radians; a direction angle runs
// counterclockwise from +x in [0, 2π). Rotating a point by a means
// x' = x cos a + y sin a, y' = y cos a - x sin a (the point turns clockwise,
// which expresses it in axes turned counterclockwise by a). A line (A, B, C)
// means A·y = B·x + C with one of A and B exactly 1. Float forms end in 2f,
// double forms in 2d; they share one formula. Stateless; nothing allocates.

namespace drawing {

// Length of (dx, dy) when mode is 1, else its direction angle (0 for a
// vector shorter than 1e-8).
float VectorAngle2f(float dx, float dy, int mode);
// Length when mode is 1, else the direction angle (0 below length 1e-10).
double VectorAngle2d(double dx, double dy, int mode);

// Direction angle of p1→p2 in [0, 2π); 0 for coincident points.
float LineAngle2f(float x1, float y1, float x2, float y2);
double LineAngle2d(double x1, double y1, double x2, double y2);

// Counterclockwise sweep at p1 from the ray p1→p2 to the ray p1→p0, in [0, 2π).
float VertexAngle2f(float x0, float y0, float x1, float y1, float x2, float y2);

// Largest / smallest of the three vertex angles (the interior angles of a
// counterclockwise triangle).
float MaxTriangleAngle2f(float x0, float y0, float x1, float y1, float x2, float y2);
float MinTriangleAngle2f(float x0, float y0, float x1, float y1, float x2, float y2);

// The triangle's angles at p0, p1 and p2 in degrees (by Heron and arcsine;
// an obtuse angle is recognised opposite the strictly longest side).
void TriangleAngles2f(float x0, float y0, float x1, float y1, float x2, float y2, float* a0, float* a1, float* a2);

// Distance of two points.
float Distance2f(float x1, float y1, float x2, float y2);
double SegmentLength2d(double x1, double y1, double x2, double y2);

// Distance of p from the segment p0p1 (to the nearer end beyond the ends).
float PointSegmentDistance2f(float x0, float y0, float x1, float y1, float px, float py);

// Signed area of the triangle, positive when counterclockwise.
float SignedTriangleArea2f(float x0, float y0, float x1, float y1, float x2, float y2);
double SignedTriangleArea2d(double x0, double y0, double x1, double y1, double x2, double y2);

// Twice the signed area of the triangle.
float TriangleArea2f(float x0, float y0, float x1, float y1, float x2, float y2);
double TriangleArea2d(double x0, double y0, double x1, double y1, double x2, double y2);

// Signed area of the closed polygon (positive counterclockwise); 0 for n <= 0.
float PolygonArea2f(int n, const float* xs, const float* ys);
double PolygonArea2d(int n, const double* xs, const double* ys);

// Centroid of the closed polygon; its first vertex when the area is below
// 1e-7; outputs untouched for n <= 0.
void PolygonCentroid2f(int n, const float* xs, const float* ys, float* cx, float* cy);
void PolygonCentroid2d(int n, const double* xs, const double* ys, double* cx, double* cy);

// Length of the closed outline.
float PolygonPerimeter2f(int n, const float* xs, const float* ys);

// The line through two distinct points as (A, B, C).
void LineCoefficients2f(float x1, float y1, float x2, float y2, float* a, float* b, float* c);
void LineCoefficients2d(double x1, double y1, double x2, double y2, double* a, double* b, double* c);

// Meeting point of two lines: 1 and the point, or 0 (outputs untouched) when
// the determinant is below 1e-5.
int IntersectLineCoefficients2f(float a1, float b1, float c1, float a2, float b2, float c2, float* x, float* y);
int IntersectLineCoefficients2d(double a1, double b1, double c1, double a2, double b2, double c2, double* x,
                                double* y);

// Meeting point of the infinite lines p1p2 and p3p4: 1 and the point, or 0.
int IntersectLines2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                     float* y);
int IntersectLines2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     double* x, double* y);

// x -= dx, y -= dy.
void SubtractOffset2f(float dx, float dy, float* x, float* y);
void SubtractOffset2d(double dx, double dy, double* x, double* y);

// Rotates the point about the origin by a (see the header comment).
void RotatePoint2f(float a, float* x, float* y);
void RotatePoint2d(double a, double* x, double* y);

// Rotates n points about the origin by a.
void RotatePoints2f(int n, float* xs, float* ys, float a);
void RotatePoints2d(int n, double* xs, double* ys, double a);

// Moves n points by (dx, dy).
void MovePoints2f(int n, float* xs, float* ys, float dx, float dy);
void MovePoints2d(int n, double* xs, double* ys, double dx, double dy);

// The segment shifted sideways by d (positive: to the left of p1→p2).
void OffsetSegment2f(float x1, float y1, float x2, float y2, float d, float* ox1, float* oy1, float* ox2,
                     float* oy2);

// Corners of a w × h rectangle about (cx, cy) turned counterclockwise by
// `degrees`, starting at the lower left, counterclockwise.
void RotatedRectCorners2f(float cx, float cy, float w, float h, float degrees, float* xs, float* ys);

// Exchange two values.
void SwapFloat(float* a, float* b);
void SwapDouble(double* a, double* b);
void SwapInt(int* a, int* b);

}  // namespace drawing
