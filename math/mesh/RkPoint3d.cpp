/*
 * Arithmetic, comparison and distances for coordinate triples, plus static tests for collinear
 * points and circles in the x-y plane. The compound operators go through the plain binary ones, so
 * /= shares the small-divisor rule of /, and the distances are roots of their squared forms.
 * Tolerances are absolute, in the unit of the coordinates or its square, so results depend on the
 * model's scale. The static functions take all input as arguments and touch no point object's
 * state.
 */
#include "math/mesh/RkPoint3d.h"

#include "math/mesh/GeDataPoint3D.h"

#include <cmath>

namespace {

// The divisor used in place of one whose magnitude is below 1e-6: the double
// one step below 1e-5.
constexpr double kSmallDivisor = 9.999999999999999e-6;

// Keeps a division finite when the divisor is zero or tiny: 1 / 0 comes out near 100000.
// Magnitudes from 1e-6 upwards pass through unchanged, even those smaller than the substitute.
double safeDivisor(double d) {
    return std::fabs(d) < 1e-6 ? kSmallDivisor : d;
}

}  // namespace

CRkPoint3d& CRkPoint3d::operator=(CGeDataPoint3D const& other) {
    x = other.x;
    y = other.y;
    z = other.z;
    return *this;
}

void CRkPoint3d::Set(double dx, double dy, double dz) {
    x = dx;
    y = dy;
    z = dz;
}

void CRkPoint3d::Set(float fx, float fy, float fz) {
    x = fx;
    y = fy;
    z = fz;
}

void CRkPoint3d::Get(double& dx, double& dy, double& dz) const {
    dx = x;
    dy = y;
    dz = z;
}

void CRkPoint3d::Get(float& fx, float& fy, float& fz) const {
    fx = static_cast<float>(x);
    fy = static_cast<float>(y);
    fz = static_cast<float>(z);
}

// Closeness within a tolerance is not transitive: x values 0, 0.8e-6 and 1.6e-6 match pairwise as
// neighbours, but the first and last do not match. A NaN coordinate makes the result 0.
int CRkPoint3d::operator==(CRkPoint3d const& other) const {
    return std::fabs(x - other.x) < 1e-6 && std::fabs(y - other.y) < 1e-6 && std::fabs(z - other.z) < 1e-6 ? 1 : 0;
}

int CRkPoint3d::operator!=(CRkPoint3d const& other) const {
    return operator==(other) ? 0 : 1;
}

// The limit applies to the squared distance, so it stands for a distance of 1e-10.
bool CRkPoint3d::IsEqualTo(CRkPoint3d const& other) const {
    return Dist2(other) < 1e-20;
}

CRkPoint3d CRkPoint3d::operator-() const {
    return CRkPoint3d(-x, -y, -z);
}

CRkPoint3d CRkPoint3d::operator+(CRkPoint3d const& other) const {
    return CRkPoint3d(x + other.x, y + other.y, z + other.z);
}

CRkPoint3d CRkPoint3d::operator-(CRkPoint3d const& other) const {
    return CRkPoint3d(x - other.x, y - other.y, z - other.z);
}

CRkPoint3d CRkPoint3d::operator*(double const& d) const {
    return CRkPoint3d(x * d, y * d, z * d);
}

CRkPoint3d CRkPoint3d::operator/(double const& d) const {
    const double divisor = safeDivisor(d);
    return CRkPoint3d(x / divisor, y / divisor, z / divisor);
}

CRkPoint3d CRkPoint3d::operator+=(CRkPoint3d const& other) {
    *this = *this + other;
    return *this;
}

CRkPoint3d CRkPoint3d::operator-=(CRkPoint3d const& other) {
    *this = *this - other;
    return *this;
}

// The whole product is built before the assignment, so d may refer to one of this point's own
// coordinates: (2, 3, 4) times its own x gives (4, 6, 8).
CRkPoint3d CRkPoint3d::operator*=(double const& d) {
    *this = *this * d;
    return *this;
}

CRkPoint3d CRkPoint3d::operator/=(double const& d) {
    *this = *this / d;
    return *this;
}

double CRkPoint3d::Dist2(CRkPoint3d const& other) const {
    const double dx = x - other.x;
    const double dy = y - other.y;
    const double dz = z - other.z;
    return dx * dx + dy * dy + dz * dz;
}

double CRkPoint3d::Distance(CRkPoint3d const& other) const {
    return std::sqrt(Dist2(other));
}

double CRkPoint3d::Dist2d2(CRkPoint3d const& other) const {
    const double dx = x - other.x;
    const double dy = y - other.y;
    return dx * dx + dy * dy;
}

double CRkPoint3d::Distance2d(CRkPoint3d const& other) const {
    return std::sqrt(Dist2d2(other));
}

namespace {

struct Triple {
    double x, y, z;
};

Triple cross(Triple u, Triple w) {
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

double length(Triple t) {
    return std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
}

}  // namespace

int CRkPoint3d::IsConllinear(CRkPoint3d const& p0, CRkPoint3d const& p1, CRkPoint3d const& p2) {
    const Triple u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const Triple w{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    // Only the edges from p0 need a length test; when p1 equals p2 the cross product below is
    // already zero.
    if (length(u) < 1e-6 || length(w) < 1e-6)
        return 1;
    return length(cross(u, w)) < 1e-6 ? 1 : 0;
}

int CRkPoint3d::Get_3P_Circle(double x1, double y1, double x2, double y2, double x3, double y3, double& r, double& cx,
                              double& cy) {
    const Triple u{x2 - x1, y2 - y1, 0.0};
    const Triple w{x3 - x1, y3 - y1, 0.0};
    if (length(u) < 1e-6 || length(w) < 1e-6 || length(cross(u, w)) < 1e-6)
        return 0;
    // The centre lies on the perpendicular bisector of points 1 and 2, at signed distance t from
    // their midpoint along the unit normal (nx, ny). For (0,0), (2,0), (0,2) the normal is (0,1),
    // t = 4 / 4 = 1, and the centre is (1,1). The degeneracy test above keeps both l and the
    // divisor of t away from zero.
    const double l = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
    const double nx = -(y2 - y1) / l;
    const double ny = (x2 - x1) / l;
    const double t =
        ((x3 - x2) * (x3 - x1) + (y3 - y2) * (y3 - y1)) / (2.0 * (nx * (x3 - x1) + ny * (y3 - y1)));
    const double centreX = (x1 + x2) / 2.0 + nx * t;
    const double centreY = (y1 + y2) / 2.0 + ny * t;
    r = std::sqrt((x1 - centreX) * (x1 - centreX) + (y1 - centreY) * (y1 - centreY));
    cx = centreX;
    cy = centreY;
    return 1;
}

int CRkPoint3d::IsPtIn3PCircle(double x, double y, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double orientation = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    if (orientation == 0.0)
        return -1;
    const double ax = x1 - x, ay = y1 - y;
    const double bx = x2 - x, by = y2 - y;
    const double qx = x3 - x, qy = y3 - y;
    // The sign of this determinant depends on the winding of the three points, so it is compared
    // with the orientation. For (0,0), (2,0), (0,2) and the test point (1,1), m is 8 and the
    // orientation 4: equal signs, so inside. Swapping two points flips both signs and leaves the
    // answer alone.
    const double m = (ax * ax + ay * ay) * (bx * qy - by * qx) - (bx * bx + by * by) * (ax * qy - ay * qx) +
                     (qx * qx + qy * qy) * (ax * by - ay * bx);
    if (m == 0.0)
        return 0;
    return (m > 0.0) == (orientation > 0.0) ? 1 : -1;
}

int CRkPoint3d::IsPtInCircle(double x, double y, double cx, double cy, double r) {
    return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r <= 1e-6 ? 1 : 0;
}
