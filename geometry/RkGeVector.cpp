/*
 * Implements the arithmetic, tolerance tests, projections and rotations of a 3-D vector. The
 * in-place operations write through set() or assign a finished temporary, so an operand may be the
 * vector itself. Matrix work funnels through setToProduct, which picks the row or column product
 * from the global matrix form, while rotations build a column-style 3×3 first and let
 * columnMapToMatrix put it into that form. Several tests and projections read the shared
 * RkGeContext::gTol, so changing it changes their results.
 */
#include "geometry/RkGeVector.h"

#include "geometry/MatrixLayout.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeQuaternion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The unit vector of v, or zero when v is shorter than the global equal point.
RkGeVector unitOrZero(const RkGeVector& v) { return v.normal(RkGeContext::gTol); }

// The angle whose cosine is c, clamped to 0..π.
double clampedAcos(double c) {
    // Rounding can push a computed cosine slightly past ±1, where acos would return NaN. A NaN
    // input fails both comparisons and comes out as NaN.
    if (c <= -1.0) return kPi;
    if (c >= 1.0) return 0.0;
    return std::acos(c);
}

}  // namespace

// constinit guarantees initialisation at compile time, so static initialisers elsewhere can use
// these constants whatever the order in which they run.
constinit const RkGeVector RkGeVector::kXAxis{1.0, 0.0, 0.0};
constinit const RkGeVector RkGeVector::kYAxis{0.0, 1.0, 0.0};
constinit const RkGeVector RkGeVector::kZAxis{0.0, 0.0, 1.0};
constinit const RkGeVector RkGeVector::kIdentity{0.0, 0.0, 0.0};

RkGeVector& RkGeVector::set(double vx, double vy, double vz) {
    x = vx;
    y = vy;
    z = vz;
    return *this;
}

RkGeVector& RkGeVector::operator+=(const RkGeVector& v) { return set(x + v.x, y + v.y, z + v.z); }

RkGeVector& RkGeVector::operator-=(const RkGeVector& v) { return set(x - v.x, y - v.y, z - v.z); }

RkGeVector& RkGeVector::setToSum(const RkGeVector& a, const RkGeVector& b) { return *this = a + b; }

RkGeVector& RkGeVector::operator*=(double s) { return set(x * s, y * s, z * s); }

RkGeVector& RkGeVector::operator/=(double s) { return set(x / s, y / s, z / s); }

RkGeVector& RkGeVector::setToProduct(const RkGeVector& v, double s) { return *this = v * s; }

RkGeVector& RkGeVector::negate() { return set(-x, -y, -z); }

RkGeVector RkGeVector::crossProduct(const RkGeVector& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

double RkGeVector::length() const {
    const double squared = lengthSqrd();
    if (std::isfinite(squared)) return std::sqrt(squared);
    // Components beyond about 1e154 overflow the squares; hypot does not.
    return std::hypot(x, y, z);
}

RkGeVector& RkGeVector::transformBy(const RkGeMatrix& m) { return setToProduct(m, *this); }

RkGeVector& RkGeVector::setToProduct(const RkGeMatrix& m, const RkGeVector& v) {
    // The product is complete before the assignment, which lets transformBy pass this same vector
    // as v.
    return *this = (RkGeContext::gMatrixForm == kRowForm) ? v * m : m * v;
}

RkGeVector RkGeVector::normal(const RkGeTol& tol) const {
    const double len = length();
    if (len < tol.equalPoint()) return {};
    return {x / len, y / len, z / len};
}

RkGeVector& RkGeVector::normalize(const RkGeTol& tol) { return *this = normal(tol); }

bool RkGeVector::isZeroLength(const RkGeTol& tol) const { return length() < tol.equalPoint(); }

bool RkGeVector::isUnitLength(const RkGeTol& tol) const { return std::fabs(length() - 1.0) < tol.equalPoint(); }

bool RkGeVector::isParallelTo(const RkGeVector& v, const RkGeTol& tol) const {
    const double a = length();
    const double b = v.length();
    if (a < tol.equalPoint() || b < tol.equalPoint()) return false;
    // The quotient is |cos θ|, and 1 − |cos θ| is about θ²/2 for small angles. A tolerance of
    // 1e-12 therefore accepts directions up to roughly 1.4e-6 radians apart.
    return std::fabs(std::fabs(dotProduct(v)) / (a * b) - 1.0) < tol.equalVector();
}

bool RkGeVector::isCodirectionalTo(const RkGeVector& v, const RkGeTol& tol) const {
    return unitOrZero(*this).dotProduct(unitOrZero(v)) > tol.equalVector();
}

bool RkGeVector::isPerpendicularTo(const RkGeVector& v, const RkGeTol& tol) const {
    // A vector too short to normalise becomes zero here, so its dot product is 0 and it counts as
    // perpendicular to the other one.
    return std::fabs(unitOrZero(*this).dotProduct(unitOrZero(v))) < tol.equalVector();
}

double RkGeVector::angleTo(const RkGeVector& v) const { return angleTo(*this, v, RkGeContext::gTol); }

double RkGeVector::angleTo(const RkGeVector& a, const RkGeVector& b, const RkGeTol& tol) const {
    const double la = a.length();
    const double lb = b.length();
    if (la < tol.equalPoint() || lb < tol.equalPoint()) return 0.0;
    return clampedAcos(a.dotProduct(b) / la / lb);
}

RkGeVector RkGeVector::perpVector() const {
    RkGeVector candidate;
    if (RkGeContext::gOrthoVector) {
        RkGeContext::gOrthoVector(*this, candidate);
    } else if (std::fabs(x) < 1.0 / 64.0 && std::fabs(y) < 1.0 / 64.0) {
        // This is the Y axis crossed with the vector. Close to the Z axis the other branch, Z
        // crossed with the vector, would be nearly zero. For (0, 0, 5) the candidate is (5, 0, 0),
        // which normalises to (1, 0, 0).
        candidate.set(z, 0.0, -x);
    } else {
        candidate.set(-y, x, 0.0);
    }
    return unitOrZero(candidate);
}

RkGeVector& RkGeVector::rotateBy(double angle, const RkGeVector& axis) {
    const double eq = RkGeContext::gTol.equalVector();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Rotations about the world axes are written directly; any other axis
    // goes through the quaternion. Both give the same rotation.
    double r[9];
    // The axis is compared as given, without normalising, so (0, 0, 2) takes the quaternion path.
    // The nine values are stored row by row for a column product: with angle π/2 about Z, c is 0
    // and s is 1, and (1, 0, 0) turns into (0, 1, 0).
    if ((axis - kZAxis).length() < eq) {
        const double m[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
        std::copy(m, m + 9, r);
    } else if ((axis - kYAxis).length() < eq) {
        const double m[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
        std::copy(m, m + 9, r);
    } else if ((axis - kXAxis).length() < eq) {
        const double m[9] = {1, 0, 0, 0, c, -s, 0, s, c};
        std::copy(m, m + 9, r);
    } else {
        RkGeQuaternion q;
        q.setToRotateAboutAxis(axis, angle);
        return transformBy(q.ToMatrix());
    }
    return transformBy(formkit_detail::columnMapToMatrix(r, RkGeVector()));
}

RkGeVector& RkGeVector::mirror(const RkGeVector& n) {
    // For a unit n this removes the normal component twice: (1, 2, 3) with n (0, 0, 1) gives d = 6
    // and the result (1, 2, -3).
    const double d = 2.0 * dotProduct(n);
    return set(x - d * n.x, y - d * n.y, z - d * n.z);
}

RkGeMatrix RkGeVector::rotateTo(const RkGeVector& target, const RkGeVector& /*ref*/) const {
    const double dot = dotProduct(target);
    // With a zero vector this divides by zero and the angle is NaN. That does no harm, because the
    // cross product is then zero too and the branch below returns before the angle is used.
    const double angle = clampedAcos(dot / length() / target.length());
    const RkGeVector k = crossProduct(target);
    const double kLen = k.length();
    if (kLen < 1e-10) {
        if (dot > 0.0) return RkGeMatrix();
        const double flip[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
        return formkit_detail::columnMapToMatrix(flip, RkGeVector());
    }
    const RkGeVector n = k / kLen;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    // Rotation by the angle about the unit axis n, written out as c·I + s·[n]× + t·n·nᵀ. Turning X
    // into Y gives n = (0, 0, 1), c = 0, s = 1 and t = 1, so the rows are (0, -1, 0), (1, 0, 0)
    // and (0, 0, 1).
    const double r[9] = {
        c + t * n.x * n.x,       t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y,
        t * n.x * n.y + s * n.z, c + t * n.y * n.y,       t * n.y * n.z - s * n.x,
        t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, c + t * n.z * n.z,
    };
    return formkit_detail::columnMapToMatrix(r, RkGeVector());
}

bool RkGeVector::decomposite(const RkGeVector& dir, RkGeVector& along, RkGeVector& across) const {
    if (dir.length() < RkGeContext::gTol.equalPoint()) {
        along = kIdentity;
        across = kIdentity;
        return false;
    }
    // Dividing by the squared length spares dir from being a unit vector: (3, 4, 0) along (2, 0,
    // 0) has the factor 6/4 and splits into (3, 0, 0) and (0, 4, 0). The output along must not be
    // this vector, which is read again for across.
    along = dir * (dotProduct(dir) / dir.lengthSqrd());
    across = *this - along;
    return true;
}

RkGeVector RkGeVector::project(const RkGeVector& normal, const RkGeVector& dir, const RkGeTol& tol) const {
    if (normal.lengthSqrd() < tol.equalPoint()) return {};
    // t solves (v + t·dir)·normal = 0. For v (1, 2, 3), normal (0, 0, 1) and dir (1, 0, 1), t is
    // -3 and the result is (-2, 2, 0). A dir lying in the plane makes the divisor zero, so callers
    // must rule that out.
    const double t = -dotProduct(normal) / dir.dotProduct(normal);
    return *this + dir * t;
}

RkGeVector RkGeVector::orthoProject(const RkGeVector& normal) const {
    if (normal.length() < RkGeContext::gTol.equalPoint()) return {};
    return *this - normal * (dotProduct(normal) / normal.lengthSqrd());
}

RkGeVector RkGeVector::project(const RkGeVector& w) const { return w * (dotProduct(w) / w.lengthSqrd()); }

bool RkGeVector::operator==(const RkGeVector& v) const { return isEqualTo(v, RkGeContext::gTol); }

bool RkGeVector::isEqualTo(const RkGeVector& v, const RkGeTol& tol) const {
    return (*this - v).length() < tol.equalVector();
}

int RkGeVector::largestElement() const {
    const double a = std::fabs(x);
    const double b = std::fabs(y);
    const double c = std::fabs(z);
    if (a > b && a > c) return 0;
    if (b > a && b > c) return 1;
    return 2;
}

RkGeVector operator*(const RkGeMatrix& m, const RkGeVector& v) {
    RkGeVector out;
    // Row and column 3 are not read, so a translation held in the matrix leaves a vector
    // unchanged.
    for (int r = 0; r < 3; ++r) out[r] = m(r, 0) * v.x + m(r, 1) * v.y + m(r, 2) * v.z;
    return out;
}

RkGeVector operator*(const RkGeVector& v, const RkGeMatrix& m) {
    RkGeVector out;
    for (int c = 0; c < 3; ++c) out[c] = v.x * m(0, c) + v.y * m(1, c) + v.z * m(2, c);
    return out;
}
