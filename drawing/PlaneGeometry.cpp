/*
 * Computes angles, distances, areas, line intersections and rotations on plain coordinates. The
 * templates in the unnamed namespace hold formulas shared by float and double, and many of the
 * public functions only pick the type and a threshold. The others build on these: segment distance
 * and sideways offset turn the points into the segment's own axes, where the answer is a plain
 * coordinate. Polygon area and centroid sum triangles that share the origin as a corner, and line
 * intersection first reduces each point pair to coefficients.
 */
#include "drawing/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace drawing {

namespace {

constexpr double kPi = std::numbers::pi;

// Works from the arcsine, which covers only -π/2..π/2, and then corrects by quadrant. For (-1, -1)
// the arcsine is -0.785, the mirror step gives π + 0.785 = 3.927, and no wrap is needed.
template <class T>
T vectorAngle(T dx, T dy, int mode, double zeroLength) {
    T length = std::sqrt(dx * dx + dy * dy);
    if (mode == 1) return length;
    // Must precede the division below, which would be 0/0 for a zero vector.
    if (double(length) < zeroLength) return T(0);
    T a = std::asin(dy / length);
    // Mirroring has to come before the wrap: its result is already positive, so only vectors
    // pointing right and down get 2π added.
    if (dx < 0) a = T(kPi - double(a));
    if (a < 0) a = T(double(a) + 2.0 * kPi);
    return a;
}

template <class T>
void rotatePoint(T a, T* x, T* y) {
    T c = std::cos(a), s = std::sin(a);
    // Both old coordinates are kept because the second formula still needs x after it has been
    // overwritten.
    T x0 = *x, y0 = *y;
    *x = x0 * c + y0 * s;
    *y = y0 * c - x0 * s;
}

// Returns twice the signed area, without halving; (0,0), (1,0), (0,1) gives 1.
template <class T>
T triangleArea(T x0, T y0, T x1, T y1, T x2, T y2) {
    return x0 * y1 + x1 * y2 + x2 * y0 - y0 * x1 - y1 * x2 - y2 * x0;
}

// Each edge forms a triangle with the origin, and the signed parts lying outside the polygon
// cancel. The unit square starting at (0,0) gives 0 + 1 + 1 + 0 = 2, halved to 1.
template <class T>
T polygonArea(int n, const T* xs, const T* ys) {
    T sum = 0;
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last vertex to the first, so callers don't repeat the first point.
        int j = (i + 1) % n;
        sum += triangleArea<T>(0, 0, xs[i], ys[i], xs[j], ys[j]);
    }
    return sum / 2;
}

template <class T>
void polygonCentroid(int n, const T* xs, const T* ys, T* cx, T* cy) {
    if (n <= 0 || xs == nullptr || ys == nullptr) return;
    T s = 0, sx = 0, sy = 0;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        T ci = triangleArea<T>(0, 0, xs[i], ys[i], xs[j], ys[j]);
        s += ci;
        // A triangle with one corner at the origin has its centroid at (xi + xj) / 3. The weight
        // ci is twice the area, but so is s, and the factor cancels in the final division.
        sx += ci * (xs[i] + xs[j]) / 3;
        sy += ci * (ys[i] + ys[j]) / 3;
    }
    // Signed parts can sum to almost nothing for a flat or self-crossing outline, and dividing by
    // s would then blow up.
    if (std::fabs(s) < T(1e-7)) {
        *cx = xs[0];
        *cy = ys[0];
    } else {
        *cx = sx / s;
        *cy = sy / s;
    }
}

// Divides by the larger coordinate difference, so the computed ratio stays within -1..1 and
// vertical lines need no special case. (0,0) to (1,2) is steep and gives A = 0.5, B = 1, C = 0.
// The two points must differ, or the second branch divides 0 by 0.
template <class T>
void lineCoefficients(T x1, T y1, T x2, T y2, T* a, T* b, T* c) {
    if (std::fabs(y2 - y1) > std::fabs(x2 - x1)) {
        *b = 1;
        *a = (x2 - x1) / (y2 - y1);
        *c = *a * y1 - x1;
    } else {
        *a = 1;
        *b = (y2 - y1) / (x2 - x1);
        *c = y1 - *b * x1;
    }
}

// Cramer's rule on A·y = B·x + C. For y = x and y = -x + 2 the determinant is 2, giving x = 2/2 =
// 1 and y = 2/2 = 1. Parallel and identical lines both give a determinant near 0 and return 0.
template <class T>
int intersectLineCoefficients(T a1, T b1, T c1, T a2, T b2, T c2, T* x, T* y, T threshold) {
    T det = a2 * b1 - a1 * b2;
    if (std::fabs(det) < threshold) return 0;
    *x = (a1 * c2 - a2 * c1) / det;
    *y = (b1 * c2 - b2 * c1) / det;
    return 1;
}

template <class T>
int intersectLines(T x1, T y1, T x2, T y2, T x3, T y3, T x4, T y4, T* x, T* y) {
    T a1, b1, c1, a2, b2, c2;
    lineCoefficients(x1, y1, x2, y2, &a1, &b1, &c1);
    lineCoefficients(x3, y3, x4, y4, &a2, &b2, &c2);
    return intersectLineCoefficients(a1, b1, c1, a2, b2, c2, x, y, T(1e-5));
}

}  // namespace

float VectorAngle2f(float dx, float dy, int mode) { return vectorAngle(dx, dy, mode, 1e-8); }
double VectorAngle2d(double dx, double dy, int mode) { return vectorAngle(dx, dy, mode, 1e-10); }

float LineAngle2f(float x1, float y1, float x2, float y2) { return VectorAngle2f(x2 - x1, y2 - y1, 2); }
double LineAngle2d(double x1, double y1, double x2, double y2) { return VectorAngle2d(x2 - x1, y2 - y1, 2); }

// Subtracts two direction angles, so the order of the points matters: a clockwise triangle yields
// 2π minus the interior angle. (1,0), (0,0), (0,1) gives 0 - π/2, wrapped to 3π/2.
float VertexAngle2f(float x0, float y0, float x1, float y1, float x2, float y2) {
    float a = LineAngle2f(x1, y1, x0, y0) - LineAngle2f(x1, y1, x2, y2);
    if (a < 0) a = float(double(a) + 2.0 * kPi);
    return a;
}

float MaxTriangleAngle2f(float x0, float y0, float x1, float y1, float x2, float y2) {
    // The vertices are passed in cyclic order, which keeps the same orientation for all three
    // angles.
    return std::max({VertexAngle2f(x0, y0, x1, y1, x2, y2), VertexAngle2f(x1, y1, x2, y2, x0, y0),
                     VertexAngle2f(x2, y2, x0, y0, x1, y1)});
}

float MinTriangleAngle2f(float x0, float y0, float x1, float y1, float x2, float y2) {
    return std::min({VertexAngle2f(x0, y0, x1, y1, x2, y2), VertexAngle2f(x1, y1, x2, y2, x0, y0),
                     VertexAngle2f(x2, y2, x0, y0, x1, y1)});
}

void TriangleAngles2f(float x0, float y0, float x1, float y1, float x2, float y2, float* a0, float* a1, float* a2) {
    // Each side is named after the vertex it faces: a lies opposite p0, b opposite p1, c opposite
    // p2.
    float a = Distance2f(x1, y1, x2, y2);
    float b = Distance2f(x0, y0, x2, y2);
    float c = Distance2f(x0, y0, x1, y1);
    float s = (a + b + c) / 2;
    // Heron's formula doubled, so k / (b * c) is the sine of the angle between sides b and c.
    float k = 2 * std::sqrt(s * (s - a) * (s - b) * (s - c));
    // Rounding can push the ratio just above 1, where the arcsine would be NaN.
    auto degrees = [](float sine) { return float(std::asin(std::clamp(sine, -1.0f, 1.0f)) * 180.0 / kPi); };
    float d0 = degrees(k / (b * c));
    float d1 = degrees(k / (c * a));
    float d2 = degrees(k / (b * a));
    // The arcsine reports an obtuse angle as its supplement, which makes the sum fall short.
    // Angles of 120, 30, 30 come out as 60, 30, 30, and the one facing the longest side is
    // restored to 180 - 60. A tie for longest side needs no correction, since such a triangle has
    // no obtuse angle.
    if (std::fabs(d0 + d1 + d2 - 180) > 1) {
        if (a > b && a > c)
            d0 = 180 - d0;
        else if (b > a && b > c)
            d1 = 180 - d1;
        else if (c > a && c > b)
            d2 = 180 - d2;
    }
    *a0 = d0;
    *a1 = d1;
    *a2 = d2;
}

float Distance2f(float x1, float y1, float x2, float y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double SegmentLength2d(double x1, double y1, double x2, double y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

// After the rotation the segment runs along +x from 0 to ex, so u tells which part is nearest and
// v is the perpendicular offset. For (0,0) to (0,4) and p = (3,2), u = 2 and v = -3, giving 3.
float PointSegmentDistance2f(float x0, float y0, float x1, float y1, float px, float py) {
    float a = LineAngle2f(x0, y0, x1, y1);
    float ex = x1 - x0, ey = y1 - y0, u = px - x0, v = py - y0;
    rotatePoint(a, &ex, &ey);
    rotatePoint(a, &u, &v);
    if (u < 0) return std::sqrt(u * u + v * v);
    if (u > ex) return Distance2f(u, v, ex, ey);
    return std::fabs(v);
}

float SignedTriangleArea2f(float x0, float y0, float x1, float y1, float x2, float y2) {
    return triangleArea(x0, y0, x1, y1, x2, y2) / 2;
}
double SignedTriangleArea2d(double x0, double y0, double x1, double y1, double x2, double y2) {
    return triangleArea(x0, y0, x1, y1, x2, y2) / 2;
}
float TriangleArea2f(float x0, float y0, float x1, float y1, float x2, float y2) {
    return triangleArea(x0, y0, x1, y1, x2, y2);
}
double TriangleArea2d(double x0, double y0, double x1, double y1, double x2, double y2) {
    return triangleArea(x0, y0, x1, y1, x2, y2);
}

float PolygonArea2f(int n, const float* xs, const float* ys) { return n <= 0 ? 0.0f : polygonArea(n, xs, ys); }
double PolygonArea2d(int n, const double* xs, const double* ys) { return n <= 0 ? 0.0 : polygonArea(n, xs, ys); }

void PolygonCentroid2f(int n, const float* xs, const float* ys, float* cx, float* cy) {
    polygonCentroid(n, xs, ys, cx, cy);
}
void PolygonCentroid2d(int n, const double* xs, const double* ys, double* cx, double* cy) {
    polygonCentroid(n, xs, ys, cx, cy);
}

// Includes the closing edge, so two points count their distance twice; n <= 0 gives 0.
float PolygonPerimeter2f(int n, const float* xs, const float* ys) {
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        sum += Distance2f(xs[i], ys[i], xs[j], ys[j]);
    }
    return sum;
}

void LineCoefficients2f(float x1, float y1, float x2, float y2, float* a, float* b, float* c) {
    lineCoefficients(x1, y1, x2, y2, a, b, c);
}
void LineCoefficients2d(double x1, double y1, double x2, double y2, double* a, double* b, double* c) {
    lineCoefficients(x1, y1, x2, y2, a, b, c);
}

int IntersectLineCoefficients2f(float a1, float b1, float c1, float a2, float b2, float c2, float* x, float* y) {
    return intersectLineCoefficients(a1, b1, c1, a2, b2, c2, x, y, 1e-5f);
}
int IntersectLineCoefficients2d(double a1, double b1, double c1, double a2, double b2, double c2, double* x,
                                double* y) {
    return intersectLineCoefficients(a1, b1, c1, a2, b2, c2, x, y, 1e-5);
}

int IntersectLines2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                     float* y) {
    return intersectLines(x1, y1, x2, y2, x3, y3, x4, y4, x, y);
}
int IntersectLines2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                     double* x, double* y) {
    return intersectLines(x1, y1, x2, y2, x3, y3, x4, y4, x, y);
}

void SubtractOffset2f(float dx, float dy, float* x, float* y) {
    *x -= dx;
    *y -= dy;
}
void SubtractOffset2d(double dx, double dy, double* x, double* y) {
    *x -= dx;
    *y -= dy;
}

void RotatePoint2f(float a, float* x, float* y) { rotatePoint(a, x, y); }
void RotatePoint2d(double a, double* x, double* y) { rotatePoint(a, x, y); }

void RotatePoints2f(int n, float* xs, float* ys, float a) {
    for (int i = 0; i < n; ++i) rotatePoint(a, &xs[i], &ys[i]);
}
void RotatePoints2d(int n, double* xs, double* ys, double a) {
    for (int i = 0; i < n; ++i) rotatePoint(a, &xs[i], &ys[i]);
}

void MovePoints2f(int n, float* xs, float* ys, float dx, float dy) {
    for (int i = 0; i < n; ++i) {
        xs[i] += dx;
        ys[i] += dy;
    }
}
void MovePoints2d(int n, double* xs, double* ys, double dx, double dy) {
    for (int i = 0; i < n; ++i) {
        xs[i] += dx;
        ys[i] += dy;
    }
}

// Turns the segment parallel to +x, raises it by d and turns it back with the opposite angle.
// (0,0) to (0,10) with d = 2 becomes (-2,0) to (-2,10). Coincident points have angle 0 and move
// along +y.
void OffsetSegment2f(float x1, float y1, float x2, float y2, float d, float* ox1, float* oy1, float* ox2,
                     float* oy2) {
    float a = LineAngle2f(x1, y1, x2, y2);
    rotatePoint(a, &x1, &y1);
    rotatePoint(a, &x2, &y2);
    y1 += d;
    y2 += d;
    rotatePoint(-a, &x1, &y1);
    rotatePoint(-a, &x2, &y2);
    *ox1 = x1;
    *oy1 = y1;
    *ox2 = x2;
    *oy2 = y2;
}

void RotatedRectCorners2f(float cx, float cy, float w, float h, float degrees, float* xs, float* ys) {
    const float cornerX[4] = {-w / 2, w / 2, w / 2, -w / 2};
    const float cornerY[4] = {-h / 2, -h / 2, h / 2, h / 2};
    // Negated because rotatePoint turns clockwise for a positive angle. With w = 4, h = 2 and 90
    // degrees, the corner (-2,-1) goes to (1,-2) before the centre is added.
    float a = float(-degrees * kPi / 180.0);
    for (int i = 0; i < 4; ++i) {
        float x = cornerX[i], y = cornerY[i];
        rotatePoint(a, &x, &y);
        xs[i] = x + cx;
        ys[i] = y + cy;
    }
}

void SwapFloat(float* a, float* b) { std::swap(*a, *b); }
void SwapDouble(double* a, double* b) { std::swap(*a, *b); }
void SwapInt(int* a, int* b) { std::swap(*a, *b); }

}  // namespace drawing
