#pragma once

// Points and vectors in space (arrays x, y, z) and 3 × 3 row-major rotation
// matrices. Float forms end in 3f, double forms in 3d; one formula each.

#include <cstdint>

namespace drawing {

// Distance and squared distance of two points.
float Distance3f(float x1, float y1, float z1, float x2, float y2, float z2);
double Distance3d(double x1, double y1, double z1, double x2, double y2, double z2);
float SquaredDistance3f(float x1, float y1, float z1, float x2, float y2, float z2);
double SquaredDistance3d(double x1, double y1, double z1, double x2, double y2, double z2);
// The squared distance on 32-bit integers, wrapping as 32-bit arithmetic does.
int32_t SquaredDistance3i(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);

// 1 when Q lies on the segment S-E within tol, else 0. lenSE (|S E|) and
// distSQ (|S Q|) may be given when known; a negative value asks the routine
// to compute it. A segment in a horizontal plane with Q in it is tested in
// the plane, any other in space.
int PointOnSegment3f(const float s[3], const float e[3], const float q[3], float tol, float lenSE, float distSQ);
int PointOnSegment3d(const double s[3], const double e[3], const double q[3], double tol, double lenSE,
                     double distSQ);

// a · b.
float Dot3f(const float a[3], const float b[3]);
double Dot3d(const double a[3], const double b[3]);

// ‖a‖.
float Norm3f(const float a[3]);
double Norm3d(const double a[3]);

// c = a × b; 0.
int Cross3f(const float a[3], const float b[3], float c[3]);
int Cross3d(const double a[3], const double b[3], double c[3]);

// Cosine / sine of the angle between a and b (0 when either is zero).
float CosAngle3f(const float a[3], const float b[3]);
double CosAngle3d(const double a[3], const double b[3]);
float SinAngle3f(const float a[3], const float b[3]);
double SinAngle3d(const double a[3], const double b[3]);

// The unit direction from p0 to p1; the zero vector for points closer than 1e-5.
void UnitDirection3f(const float p0[3], const float p1[3], float u[3]);
void UnitDirection3d(const double p0[3], const double p1[3], double u[3]);

// The matrix whose rows are the three given axes; 1.
int AxisMatrix3f(const float ax[3], const float ay[3], const float az[3], float m[9]);
int AxisMatrix3d(const double ax[3], const double ay[3], const double az[3], double m[9]);

// M = Ry(c)·Rx(b)·Rz(a) (matrices that turn the axes); 1.
int RotationFromAngles3f(float a, float b, float c, float m[9]);
int RotationFromAngles3d(double a, double b, double c, double m[9]);

// The angle α between X and the line where the xy planes of the two frames
// meet, and β between that line and X'; both in [0, π]; 1.
int AnglesFromAxes3f(const float xAxis[3], const float yAxis[3], const float zAxis[3], float* alpha, float* beta);
int AnglesFromAxes3d(const double xAxis[3], const double yAxis[3], const double zAxis[3], double* alpha,
                     double* beta);

// The frame of the direction from point 0 to point 1 of (xs, ys, zs), rolled
// by `roll`: a matrix whose first column is the unit direction; 1.
int DirectionFrame3f(const float xs[2], const float ys[2], const float zs[2], float roll, float m[9]);
int DirectionFrame3d(const double xs[2], const double ys[2], const double zs[2], double roll, double m[9]);

// p := M·p + origin; 1.
int TransformPoint3f(const float origin[3], const float m[9], float p[3]);
int TransformPoint3d(const double origin[3], const double m[9], double p[3]);

}  // namespace drawing
