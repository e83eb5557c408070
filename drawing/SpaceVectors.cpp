/*
 * Provides vector, angle, matrix and point-on-segment routines for space coordinates in float and
 * double. The arithmetic is written once as local templates, and the exported functions bind a
 * precision along with the matching 2-D and matrix helpers. Matrices hold nine numbers row by row
 * and multiply column vectors from the left. Rotation and axis matrices turn global coordinates
 * into local ones, while the direction frame has the direction in its first column and so leads
 * the opposite way.
 */
#include "drawing/SpaceVectors.h"

#include "drawing/NumericalRoutines.h"
#include "drawing/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawing {

namespace {

template <class T>
T dot(const T a[3], const T b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

template <class T>
void cross(const T a[3], const T b[3], T c[3]) {
    // The results wait in locals so that c may be the same array as a or b.
    T x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    c[0] = x;
    c[1] = y;
    c[2] = z;
}

template <class T>
T norm(const T a[3]) {
    return std::sqrt(dot(a, a));
}

template <class T>
T distance(T x1, T y1, T z1, T x2, T y2, T z2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
}

template <class T>
T cosAngle(const T a[3], const T b[3]) {
    // The floor of 1e-10 makes a zero vector give 0 instead of dividing by zero. Rounding can
    // leave the quotient slightly beyond 1, so clamp it before taking an arc cosine.
    return dot(a, b) / std::max(norm(a) * norm(b), T(1e-10));
}

template <class T>
T sinAngle(const T a[3], const T b[3]) {
    T c[3];
    cross(a, b, c);
    // Built from the length of the cross product, so it is not negative and does not tell to which
    // side b turns.
    return norm(c) / std::max(norm(a) * norm(b), T(1e-10));
}

template <class T>
void unitDirection(const T p0[3], const T p1[3], T u[3]) {
    T d = distance(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2]);
    u[0] = u[1] = u[2] = 0;
    // Points closer than 1e-5 have no usable direction and yield the zero vector.
    if (std::fabs(d) < T(1e-5)) return;
    for (int i = 0; i < 3; ++i) u[i] = (p1[i] - p0[i]) / d;
}

template <class T>
void axisMatrix(const T ax[3], const T ay[3], const T az[3], T m[9]) {
    // The axes become rows, so multiplying a vector by m gives its components along ax, ay and az.
    for (int i = 0; i < 3; ++i) {
        m[i] = ax[i];
        m[3 + i] = ay[i];
        m[6 + i] = az[i];
    }
}

template <class T, class MatMul>
void rotationFromAngles(T a, T b, T c, T m[9], MatMul matMul) {
    // The signs turn the axes rather than the point: with a = 90 degrees the point (1,0,0) gets
    // the coordinates (0,-1,0).
    const T rz[9] = {std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1};
    const T rx[9] = {1, 0, 0, 0, std::cos(b), std::sin(b), 0, -std::sin(b), std::cos(b)};
    const T ry[9] = {std::cos(c), 0, -std::sin(c), 0, 1, 0, std::sin(c), 0, std::cos(c)};
    T xz[9];
    // The product is ry * rx * rz, so a column vector is turned about z first, then x, then y.
    // Changing the order changes the result.
    matMul(xz, rx, rz, 3, 3, 3);
    matMul(m, ry, xz, 3, 3, 3);
}

template <class T>
void anglesFromAxes(const T xAxis[3], const T zAxis[3], T* alpha, T* beta) {
    const T globalX[3] = {1, 0, 0}, globalZ[3] = {0, 0, 1};
    T w[3];
    // w runs along the line where the plane normal to zAxis cuts the horizontal plane. alpha leads
    // from global x to w and beta from w to xAxis, both between 0 and pi without a sign. For a
    // vertical zAxis w is zero and both angles become pi/2.
    cross(zAxis, globalZ, w);
    *alpha = std::acos(std::clamp(cosAngle(globalX, w), T(-1), T(1)));
    *beta = std::acos(std::clamp(cosAngle(w, xAxis), T(-1), T(1)));
}

template <class T, class MatMul>
void transformPoint(const T origin[3], const T m[9], T p[3], MatMul matMul) {
    // The input is copied because p also receives the result; the origin is added after the
    // rotation.
    T in[3] = {p[0], p[1], p[2]}, out[3];
    matMul(out, m, in, 3, 3, 1);
    for (int i = 0; i < 3; ++i) p[i] = out[i] + origin[i];
}

template <class T>
int pointOnSegment(const T s[3], const T e[3], const T q[3], T tol, T lenSE, T distSQ, T (*lineAngle)(T, T, T, T),
                   void (*rotate)(T, T*, T*), void (*matMul)(T*, const T*, const T*, int, int, int)) {
    // With the three heights equal to within 1e-5 the test is done in the plane, the one place
    // where lenSE and distSQ are used. Despite its name, distSQ is the plain distance from s to q.
    if (std::fabs(s[2] - e[2]) < T(1e-5) && std::fabs(s[2] - q[2]) < T(1e-5)) {
        if (distSQ > lenSE + tol) return 0;
        if (distSQ < 0) distSQ = distance(s[0], s[1], T(0), q[0], q[1], T(0));
        if (distSQ < tol) return 1;
        if (lenSE < 0) lenSE = distance(s[0], s[1], T(0), e[0], e[1], T(0));
        T eq = distance(e[0], e[1], T(0), q[0], q[1], T(0));
        // Confines q to the stretch between the ends but is loose sideways: on a length of 10, a
        // point 0.3 off the middle adds only about 0.018. The rotation below therefore measures
        // the true offset.
        if (std::fabs(distSQ + eq - lenSE) > tol) return 0;
        T a = lineAngle(s[0], s[1], e[0], e[1]);
        T sx = s[0], sy = s[1], qx = q[0], qy = q[1];
        rotate(a, &sx, &sy);
        rotate(a, &qx, &qy);
        return std::fabs(qy - sy) < tol ? 1 : 0;
    }
    T dir[3];
    unitDirection(s, e, dir);
    const T globalZ[3] = {0, 0, 1};
    // The y axis serves as the normal for a vertical segment, where the cross product with z would
    // vanish.
    T n[3] = {0, 1, 0};
    if (std::fabs(std::fabs(dot(dir, globalZ)) - 1) > T(1e-5)) {
        cross(globalZ, dir, n);
        T length = norm(n);
        if (length > 0)
            for (T& v : n) v /= length;
    }
    T mv[3], r[9];
    cross(dir, n, mv);
    // With dir as the first row, the first local coordinate runs along the segment and the other
    // two measure the distance from its line.
    axisMatrix(dir, n, mv, r);
    T es[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]}, qs[3] = {q[0] - s[0], q[1] - s[1], q[2] - s[2]};
    T ep[3], qp[3];
    matMul(ep, r, es, 3, 3, 1);
    matMul(qp, r, qs, 3, 3, 1);
    // The range along the segment is widened by tol at both ends, and the sideways distance is
    // limited separately.
    if (qp[0] < -tol || qp[0] > ep[0] + tol) return 0;
    return std::sqrt(qp[1] * qp[1] + qp[2] * qp[2]) < tol ? 1 : 0;
}

}  // namespace

float Distance3f(float x1, float y1, float z1, float x2, float y2, float z2) { return distance(x1, y1, z1, x2, y2, z2); }
double Distance3d(double x1, double y1, double z1, double x2, double y2, double z2) {
    return distance(x1, y1, z1, x2, y2, z2);
}
float SquaredDistance3f(float x1, float y1, float z1, float x2, float y2, float z2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1);
}
double SquaredDistance3d(double x1, double y1, double z1, double x2, double y2, double z2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1);
}
int32_t SquaredDistance3i(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
    // Unsigned arithmetic wraps instead of overflowing, which would be undefined for signed
    // values. The result is right while the true sum stays below 2^31; a difference of 50000 along
    // one axis already comes out as -1794967296.
    uint32_t dx = uint32_t(x2) - uint32_t(x1), dy = uint32_t(y2) - uint32_t(y1), dz = uint32_t(z2) - uint32_t(z1);
    return int32_t(dx * dx + dy * dy + dz * dz);
}

int PointOnSegment3f(const float s[3], const float e[3], const float q[3], float tol, float lenSE, float distSQ) {
    return pointOnSegment<float>(s, e, q, tol, lenSE, distSQ, LineAngle2f, RotatePoint2f, MatMulF);
}
int PointOnSegment3d(const double s[3], const double e[3], const double q[3], double tol, double lenSE,
                     double distSQ) {
    return pointOnSegment<double>(s, e, q, tol, lenSE, distSQ, LineAngle2d, RotatePoint2d, MatMulD);
}

float Dot3f(const float a[3], const float b[3]) { return dot(a, b); }
double Dot3d(const double a[3], const double b[3]) { return dot(a, b); }
float Norm3f(const float a[3]) { return norm(a); }
double Norm3d(const double a[3]) { return norm(a); }
int Cross3f(const float a[3], const float b[3], float c[3]) { return cross(a, b, c), 0; }
int Cross3d(const double a[3], const double b[3], double c[3]) { return cross(a, b, c), 0; }
float CosAngle3f(const float a[3], const float b[3]) { return cosAngle(a, b); }
double CosAngle3d(const double a[3], const double b[3]) { return cosAngle(a, b); }
float SinAngle3f(const float a[3], const float b[3]) { return sinAngle(a, b); }
double SinAngle3d(const double a[3], const double b[3]) { return sinAngle(a, b); }
void UnitDirection3f(const float p0[3], const float p1[3], float u[3]) { unitDirection(p0, p1, u); }
void UnitDirection3d(const double p0[3], const double p1[3], double u[3]) { unitDirection(p0, p1, u); }

int AxisMatrix3f(const float ax[3], const float ay[3], const float az[3], float m[9]) {
    return axisMatrix(ax, ay, az, m), 1;
}
int AxisMatrix3d(const double ax[3], const double ay[3], const double az[3], double m[9]) {
    return axisMatrix(ax, ay, az, m), 1;
}

int RotationFromAngles3f(float a, float b, float c, float m[9]) { return rotationFromAngles(a, b, c, m, MatMulF), 1; }
int RotationFromAngles3d(double a, double b, double c, double m[9]) {
    return rotationFromAngles(a, b, c, m, MatMulD), 1;
}

// The y axis is accepted but not read, since the two angles follow from x and z alone.
int AnglesFromAxes3f(const float xAxis[3], const float[3], const float zAxis[3], float* alpha, float* beta) {
    return anglesFromAxes(xAxis, zAxis, alpha, beta), 1;
}
int AnglesFromAxes3d(const double xAxis[3], const double[3], const double zAxis[3], double* alpha, double* beta) {
    return anglesFromAxes(xAxis, zAxis, alpha, beta), 1;
}

int DirectionFrame3d(const double xs[2], const double ys[2], const double zs[2], double roll, double m[9]) {
    const double d[3] = {xs[1] - xs[0], ys[1] - ys[0], zs[1] - zs[0]};
    double length = norm(d);
    double h = SegmentLength2d(0, 0, d[0], d[1]);
    double cr = std::cos(roll), sr = std::sin(roll);
    // h / length is the sine of the angle from the vertical, so this asks for more than about one
    // degree of lean. The direction (0,1,100) gives about 0.57 and is treated as exactly vertical.
    // A zero length makes the ratio NaN, and control ends in the last branch.
    if ((h / length) * 180.0 / std::numbers::pi > 1) {
        const double globalX[3] = {1, 0, 0}, globalY[3] = {0, 1, 0}, globalZ[3] = {0, 0, 1};
        const double horizontal[3] = {d[0], d[1], 0};
        // The cosine against global y is the sine of the heading, which keeps its sign and so
        // tells the quadrant.
        double c = cosAngle(globalX, horizontal), s = cosAngle(globalY, horizontal);
        double ce = cosAngle(horizontal, d), se = cosAngle(globalZ, d);
        const double heading[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
        const double elevation[9] = {ce, 0, -se, 0, 1, 0, se, 0, ce};
        const double rolled[9] = {1, 0, 0, 0, cr, sr, 0, -sr, cr};
        mut_matrix_lr(m, heading, elevation, rolled, 3, 3, 3, 3);
    } else if (d[2] > 0) {
        const double r[9] = {cr, sr, 0, -sr, cr, 0, 0, 0, 1};
        // Sends the local x axis straight up: the first column is (0,0,1), and the roll about z
        // leaves it unchanged. The last branch does the same with (0,0,-1).
        const double p[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        MatMulD(m, r, p, 3, 3, 3);
    } else {
        const double r[9] = {cr, -sr, 0, sr, cr, 0, 0, 0, 1};
        const double p[9] = {0, 1, 0, 0, 0, -1, -1, 0, 0};
        MatMulD(m, r, p, 3, 3, 3);
    }
    return 1;
}

int DirectionFrame3f(const float xs[2], const float ys[2], const float zs[2], float roll, float m[9]) {
    // Widening before the subtraction lets both precisions share one calculation; only the
    // finished matrix is narrowed.
    const double dx[2] = {xs[0], xs[1]}, dy[2] = {ys[0], ys[1]}, dz[2] = {zs[0], zs[1]};
    double dm[9];
    DirectionFrame3d(dx, dy, dz, roll, dm);
    for (int i = 0; i < 9; ++i) m[i] = float(dm[i]);
    return 1;
}

int TransformPoint3f(const float origin[3], const float m[9], float p[3]) {
    return transformPoint(origin, m, p, MatMulF), 1;
}
int TransformPoint3d(const double origin[3], const double m[9], double p[3]) {
    return transformPoint(origin, m, p, MatMulD), 1;
}

}  // namespace drawing
