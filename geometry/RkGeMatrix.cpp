/*
 * Builds and combines 4×4 transforms under a global choice of layout: translation and axes sit in
 * rows when gMatrixForm is kRowForm, otherwise in columns. The axis and translation accessors make
 * that choice themselves. Most factories write a 3×3 part in column convention and pass it to
 * columnMapToMatrix, which transposes it when needed. Maps about a point, plane or frame are
 * chained with composeMaps, which takes them in order of application and picks the matching
 * product order. The setTo methods assign the result of the static factory of the same kind and
 * return this matrix.
 */
#include "geometry/RkGeMatrix.h"

#include "geometry/MatrixLayout.h"
#include "geometry/RkGeLine.h"
#include "geometry/RkGePlane.h"
#include "geometry/RkGeQuaternion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kIdentityValues[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The form is looked up on each call and is not recorded in the matrix, so a matrix has to be read
// under the same form it was built under.
bool rowForm() { return RkGeContext::gMatrixForm == kRowForm; }

// Pivot used in place of an exact zero while inverting.
constexpr double kZeroPivot = 1e-10;

}  // namespace

namespace formkit_detail {

// Takes r as the row-by-row 3×3 part of a matrix that multiplies column vectors. In row form each
// element is stored transposed: r[1], row 0 and column 1, lands in m(1, 0).
RkGeMatrix columnMapToMatrix(const double r[9], const RkGeVector& t) {
    RkGeMatrix m;
    const bool row = rowForm();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (row) m(j, i) = r[3 * i + j];
            else m(i, j) = r[3 * i + j];
        }
        // The translation goes into the last row or last column. The remaining border keeps the 0,
        // 0, 0, 1 of the identity that m starts from.
        if (row) m(3, i) = t[i];
        else m(i, 3) = t[i];
    }
    return m;
}

// Returns the map that applies first and then second. Row vectors multiply from the left,
// p·first·second, while column vectors need second·first·p, so the factors change places with the
// form.
RkGeMatrix composeMaps(const RkGeMatrix& first, const RkGeMatrix& second) {
    return rowForm() ? first * second : second * first;
}

// Reads row r, column c of the column-convention matrix whatever the current form, the reverse of
// the index swap in columnMapToMatrix.
double columnElement(const RkGeMatrix& m, int r, int c) { return rowForm() ? m(c, r) : m(r, c); }

}  // namespace formkit_detail

using formkit_detail::columnMapToMatrix;
using formkit_detail::composeMaps;

const RkGeMatrix RkGeMatrix::kIdentity;

RkGeMatrix::RkGeMatrix() { std::copy(kIdentityValues, kIdentityValues + 16, m_m); }

// The layout of values comes from the form argument and not from the global setting. Starting from
// the identity leaves the fourth row and column valid when n is 3.
RkGeMatrix::RkGeMatrix(const double* values, const int& n, const RkMatrixForm& form) : RkGeMatrix() {
    // Any n other than 3 reads sixteen values, so the array must hold that many.
    const int size = (n == 3) ? 3 : 4;
    for (int r = 0; r < size; ++r) {
        // With n 3 in column form, element (0, 1) is read from values[3]; in row form it is
        // values[1].
        for (int c = 0; c < size; ++c) {
            (*this)(r, c) = (form == kRowForm) ? values[size * r + c] : values[size * c + r];
        }
    }
}

RkGeMatrix::RkGeMatrix(const double* values, const int& n, const int*) : RkGeMatrix() {
    // The default is the reverse of the public constructor: any n other than 4 reads nine values.
    const int size = (n == 4) ? 4 : 3;
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) (*this)(r, c) = values[size * r + c];
    }
}

RkGeMatrix& RkGeMatrix::setToIdentity() {
    std::copy(kIdentityValues, kIdentityValues + 16, m_m);
    return *this;
}

// Collects the product in a separate matrix, so the operands stay intact until the end. The
// in-place methods below rely on this when this matrix is also a factor.
RkGeMatrix RkGeMatrix::operator*(const RkGeMatrix& b) const {
    RkGeMatrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += (*this)(r, k) * b(k, c);
            out(r, c) = sum;
        }
    }
    return out;
}

RkGeMatrix& RkGeMatrix::operator*=(const RkGeMatrix& b) { return *this = *this * b; }

RkGeMatrix& RkGeMatrix::postMultBy(const RkGeMatrix& b) { return *this = *this * b; }

RkGeMatrix& RkGeMatrix::preMultBy(const RkGeMatrix& b) { return *this = b * *this; }

RkGeMatrix& RkGeMatrix::setToProduct(const RkGeMatrix& a, const RkGeMatrix& b) { return *this = a * b; }

RkGeMatrix RkGeMatrix::operator-() const {
    RkGeMatrix out;
    for (int i = 0; i < 16; ++i) out.m_m[i] = -m_m[i];
    return out;
}

RkGeMatrix RkGeMatrix::transpose() const {
    RkGeMatrix out(*this);
    return out.transposeIt();
}

RkGeMatrix& RkGeMatrix::transposeIt() {
    for (int r = 0; r < 4; ++r) {
        // Only pairs above the diagonal are visited. Running c from 0 would swap each pair twice
        // and restore the original.
        for (int c = r + 1; c < 4; ++c) std::swap((*this)(r, c), (*this)(c, r));
    }
    return *this;
}

bool RkGeMatrix::operator==(const RkGeMatrix& b) const { return isEqualTo(b, RkGeContext::gTol); }

// Compares all sixteen elements by absolute difference, so large translations get no extra
// allowance over small rotation terms.
bool RkGeMatrix::isEqualTo(const RkGeMatrix& b, const RkGeTol& tol) const {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(m_m[i] - b.m_m[i]) > tol.equalPoint()) return false;
    }
    return true;
}

// Index i must be 0 to 2 for an axis. The fourth element of that row or column is left as it was.
RkGeMatrix& RkGeMatrix::setRotData(const double* v, const int& i) {
    for (int k = 0; k < 3; ++k) {
        if (rowForm()) (*this)(i, k) = v[k];
        else (*this)(k, i) = v[k];
    }
    return *this;
}

RkGeVector RkGeMatrix::getRotData(const int& i) const {
    if (rowForm()) return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2)};
    return {(*this)(0, i), (*this)(1, i), (*this)(2, i)};
}

RkGeMatrix& RkGeMatrix::setTranslation(const RkGeVector& t) {
    for (int k = 0; k < 3; ++k) {
        if (rowForm()) (*this)(3, k) = t[k];
        else (*this)(k, 3) = t[k];
    }
    return *this;
}

RkGeMatrix& RkGeMatrix::setOrigData(const double* t) { return setTranslation(RkGeVector(t)); }

RkGeVector RkGeMatrix::getOrigData() const {
    if (rowForm()) return {(*this)(3, 0), (*this)(3, 1), (*this)(3, 2)};
    return {(*this)(0, 3), (*this)(1, 3), (*this)(2, 3)};
}

RkGeMatrix& RkGeMatrix::setCoordSystem(const RkGePoint& origin, const RkGeVector& x, const RkGeVector& y,
                                       const RkGeVector& z) {
    // The reset clears anything left in the fourth row and column, which the axis and translation
    // setters do not touch.
    setToIdentity();
    setRotData(x, 0);
    setRotData(y, 1);
    setRotData(z, 2);
    return setTranslation(origin.asVector());
}

void RkGeMatrix::getCoordSystem(RkGePoint& origin, RkGeVector& x, RkGeVector& y, RkGeVector& z) const {
    const RkGeVector t = getOrigData();
    origin.set(t.x, t.y, t.z);
    origin.w = 1.0;
    x = getRotData(0);
    y = getRotData(1);
    z = getRotData(2);
}

// Expands along the first row. A transpose has the same determinant, so the result does not depend
// on the matrix form.
double RkGeMatrix::det() const {
    const RkGeMatrix& a = *this;
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) - a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
}

double RkGeMatrix::det4x4() const {
    const RkGeMatrix& a = *this;
    // Expansion by 2×2 minors of the first two and the last two rows.
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    // Each s is a minor of rows 0 and 1, each c a minor of rows 2 and 3. They pair so that
    // together they cover all four columns: s1 uses columns 0 and 2, so it is multiplied by c4,
    // which uses 1 and 3.
    const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

// Lengths are tested before directions, so the parallel tests only run on axes that are long
// enough to have a usable direction.
bool RkGeMatrix::isSingular(const RkGeTol& tol) const {
    const RkGeVector axes[3] = {getRotData(0), getRotData(1), getRotData(2)};
    for (const auto& axis : axes) {
        if (axis.length() < tol.equalVector()) return true;
    }
    return axes[0].isParallelTo(axes[1], tol) || axes[0].isParallelTo(axes[2], tol) ||
           axes[1].isParallelTo(axes[2], tol);
}

bool RkGeMatrix::isSingular4x4(const RkGeTol& tol) const { return std::fabs(det4x4()) < tol.equalVector(); }

bool RkGeMatrix::isScaledOrtho(const RkGeTol& tol) const {
    const RkGeVector a = getRotData(0);
    const RkGeVector b = getRotData(1);
    const RkGeVector c = getRotData(2);
    return a.isPerpendicularTo(b, tol) && a.isPerpendicularTo(c, tol) && b.isPerpendicularTo(c, tol);
}

bool RkGeMatrix::isUniScaledOrtho(const RkGeTol& tol) const {
    if (!isScaledOrtho(tol)) return false;
    for (int i = 0; i < 3; ++i) {
        // A deviation exactly equal to the tolerance fails here, whereas isEqualTo accepts it.
        if (std::fabs(getRotData(i).length() - 1.0) >= tol.equalPoint()) return false;
    }
    return true;
}

double RkGeMatrix::scale() const {
    double largest = std::sqrt(getRotData(0).length());
    for (int i = 1; i < 3; ++i) largest = std::max(largest, std::sqrt(getRotData(i).length()));
    return largest;
}

double RkGeMatrix::norm() const {
    double largest = 0.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs((*this)(r, c)));
    }
    return largest;
}

// Works in place: as each column is reduced, its storage is reused for a column of the inverse.
// Four steps each pick a pivot, bring it to the diagonal by a row swap, scale its row and clear
// its column elsewhere. The swaps are recorded, because they must be undone at the end.
RkGeMatrix& RkGeMatrix::invert() {
    RkGeMatrix& a = *this;
    int pivotRow[4] = {0, 0, 0, 0};
    int pivotColumn[4] = {0, 0, 0, 0};
    bool used[4] = {false, false, false, false};
    for (int step = 0; step < 4; ++step) {
        // The largest element among unused rows and columns; on a tie the
        // later element wins.
        double big = 0.0;
        int row = 0;
        int column = 0;
        for (int j = 0; j < 4; ++j) {
            if (used[j]) continue;
            for (int k = 0; k < 4; ++k) {
                if (used[k]) continue;
                // Because big starts at zero and the test includes equality, a block of zeros
                // still yields an unused row and column, and the step can go on with the
                // substitute pivot.
                if (std::fabs(a(j, k)) >= big) {
                    big = std::fabs(a(j, k));
                    row = j;
                    column = k;
                }
            }
        }
        used[column] = true;
        if (row != column) {
            // Only rows are exchanged, which moves the pivot to a(column, column). Marking the
            // column as used therefore retires the row of the same index as well.
            for (int l = 0; l < 4; ++l) std::swap(a(row, l), a(column, l));
        }
        pivotRow[step] = row;
        pivotColumn[step] = column;
        double pivot = a(column, column);
        if (pivot == 0.0) pivot = kZeroPivot;
        const double inverse = 1.0 / pivot;
        // The pivot's place is set to 1 before the row is scaled, so it ends up holding the
        // reciprocal. A pivot of 4 becomes 1 and then 0.25, the first entry of this inverse
        // column.
        a(column, column) = 1.0;
        for (int l = 0; l < 4; ++l) a(column, l) *= inverse;
        for (int other = 0; other < 4; ++other) {
            if (other == column) continue;
            const double factor = a(other, column);
            // The factor is saved first, then the element is cleared so that the subtraction
            // leaves -factor/pivot there, which belongs to the inverse.
            a(other, column) = 0.0;
            for (int l = 0; l < 4; ++l) a(other, l) -= a(column, l) * factor;
        }
    }
    // A row swap in the source matrix corresponds to a column swap in its inverse. They are undone
    // last to first, since later swaps were made on rows that had already moved.
    for (int step = 3; step >= 0; --step) {
        if (pivotRow[step] == pivotColumn[step]) continue;
        for (int k = 0; k < 4; ++k) std::swap(a(k, pivotRow[step]), a(k, pivotColumn[step]));
    }
    return *this;
}

RkGeMatrix RkGeMatrix::inverse() const {
    RkGeMatrix copy(*this);
    return copy.invert();
}

RkGeMatrix RkGeMatrix::translation(const RkGeVector& t) {
    RkGeMatrix m;
    return m.setTranslation(t);
}

RkGeMatrix& RkGeMatrix::setToTranslation(const RkGeVector& t) { return *this = translation(t); }

RkGeMatrix RkGeMatrix::rotation(double angle, const RkGeVector& axis, const RkGePoint& centre) {
    // Returns before the quaternion is built, as an axis this short gives no reliable direction.
    if (axis.length() < RkGeContext::gTol.equalPoint()) return RkGeMatrix();
    RkGeQuaternion q;
    q.setToRotateAboutAxis(axis, angle);
    const RkGeVector c = centre.asVector();
    // Moves centre to the origin, rotates there, then moves it back, so centre itself stays fixed.
    return composeMaps(composeMaps(translation(-c), q.ToMatrix()), translation(c));
}

RkGeMatrix& RkGeMatrix::setToRotation(double angle, const RkGeVector& axis, const RkGePoint& centre) {
    return *this = rotation(angle, axis, centre);
}

RkGeMatrix RkGeMatrix::scaling(double s, const RkGePoint& centre) {
    const double r[9] = {s, 0, 0, 0, s, 0, 0, 0, s};
    // The translation c·(1 - s) keeps the centre fixed. With s 2 and centre (1, 0, 0) it is (-1,
    // 0, 0): x = 1 stays at 1 and x = 3 goes to 5.
    return columnMapToMatrix(r, centre.asVector() * (1.0 - s));
}

RkGeMatrix& RkGeMatrix::setToScaling(double s, const RkGePoint& centre) { return *this = scaling(s, centre); }

RkGeMatrix RkGeMatrix::scaling(const RkGeVector& dir, double s) {
    const double len = dir.length();
    if (len < RkGeContext::gTol.equalPoint()) return RkGeMatrix();
    const RkGeVector n = dir / len;
    double r[9];
    for (int i = 0; i < 3; ++i) {
        // This is I + (s - 1)·n·nᵀ: the component along n is multiplied by s and the rest is
        // unchanged. The direction must be of unit length, hence the division above. For n along x
        // and s 3, r[0] is 3 and r[4] stays 1.
        for (int j = 0; j < 3; ++j) r[3 * i + j] = (i == j ? 1.0 : 0.0) + (s - 1.0) * n[i] * n[j];
    }
    return columnMapToMatrix(r, RkGeVector());
}

RkGeMatrix& RkGeMatrix::setToScaling(const RkGeVector& dir, double s) { return *this = scaling(dir, s); }

RkGeMatrix RkGeMatrix::mirroring(const RkGeVector& n) {
    double r[9];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[3 * i + j] = (i == j ? 1.0 : 0.0) - 2.0 * n[i] * n[j];
    }
    return columnMapToMatrix(r, RkGeVector());
}

RkGeMatrix& RkGeMatrix::setToMirroring(const RkGeVector& n) { return *this = mirroring(n); }

// Reflects about a point p0 of the plane that lies on a world axis. For the plane z = 3 with
// normal +z, d is -3 and p0 is (0, 0, 3), so z = 5 goes to 2, then -2, then 1.
RkGeMatrix RkGeMatrix::mirroring(const RkGePlane& plane) {
    RkGePoint origin;
    RkGeVector u;
    RkGeVector v;
    plane.getCoordSystem(origin, u, v);
    const RkGeVector n = u.crossProduct(v);
    const double d = -n.dotProduct(origin.asVector());
    RkGeVector p0;
    // An axis is usable only if the normal has a component along it, since that component is the
    // divisor. Z is tried first, then x, then y.
    if (std::fabs(n.z) >= 1e-10) p0.set(0.0, 0.0, -d / n.z);
    else if (std::fabs(n.x) >= 1e-10) p0.set(-d / n.x, 0.0, 0.0);
    else if (std::fabs(n.y) >= 1e-10) p0.set(0.0, -d / n.y, 0.0);
    // The vector overload does not normalise its argument, and any other length would scale
    // instead of reflecting.
    const RkGeMatrix reflect = mirroring(n / n.length());
    return composeMaps(composeMaps(translation(-p0), reflect), translation(p0));
}

RkGeMatrix& RkGeMatrix::setToMirroring(const RkGePlane& plane) { return *this = mirroring(plane); }

RkGeMatrix RkGeMatrix::mirroring(const RkGePoint& c) {
    const double r[9] = {-1, 0, 0, 0, -1, 0, 0, 0, -1};
    // A point p maps to 2c - p, so with c at x = 1, x = 3 goes to -1.
    return columnMapToMatrix(r, c.asVector() * 2.0);
}

RkGeMatrix& RkGeMatrix::setToMirroring(const RkGePoint& c) { return *this = mirroring(c); }

RkGeMatrix RkGeMatrix::mirroring(const RkGeLine& line) {
    const RkGePoint a = line.getStartPoint();
    const RkGeVector ab = line.getEndPoint() - a;
    // The two points of the line must differ, since their distance is the divisor.
    const RkGeVector d = ab / ab.length();
    const RkGeVector worldAxes[3] = {RkGeVector::kXAxis, RkGeVector::kYAxis, RkGeVector::kZAxis};
    double r[9];
    for (int i = 0; i < 3; ++i) {
        // A half turn keeps the part along d and negates the rest, which gives 2(e·d)d - e. For a
        // line along x, the x axis stays and the y axis becomes -y.
        const RkGeVector image = (d * (2.0 * worldAxes[i].dotProduct(d)) - worldAxes[i]).normal();
        // The image of world axis i is column i of the column-form matrix.
        for (int k = 0; k < 3; ++k) r[3 * k + i] = image[k];
    }
    // The point of the line nearest the origin. It is perpendicular to d, so the half turn negates
    // it, and adding twice the foot brings it back to itself.
    const RkGeVector foot = a.asVector() + d * (-a.asVector().dotProduct(d));
    return columnMapToMatrix(r, foot * 2.0);
}

RkGeMatrix& RkGeMatrix::setToMirroring(const RkGeLine& line) { return *this = mirroring(line); }

RkGeMatrix RkGeMatrix::projection(const RkGePlane& plane, const RkGeVector& dir) {
    const RkGeVector n = plane.normal();
    const RkGeVector origin = plane.pointOnPlane().asVector();
    double r[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    if (!n.isZeroLength()) {
        // The direction must not lie in the plane, because n·dir is the divisor below. For normal
        // (0, 0, 1) and dir (1, 0, 1), the z axis maps to (-1, 0, 0), which is in the plane.
        const double nd = n.dotProduct(dir);
        for (int i = 0; i < 3; ++i) {
            // World axis i becomes e_i − (n_i / (n·dir))·dir: column i.
            for (int k = 0; k < 3; ++k) r[3 * k + i] = (i == k ? 1.0 : 0.0) - (n[i] / nd) * dir[k];
        }
    }
    const RkGeMatrix part = columnMapToMatrix(r, RkGeVector());
    return composeMaps(composeMaps(translation(-origin), part), translation(origin));
}

RkGeMatrix& RkGeMatrix::setToProjection(const RkGePlane& plane, const RkGeVector& dir) {
    return *this = projection(plane, dir);
}

RkGeMatrix RkGeMatrix::alignCoordSys(const RkGePoint& o1, const RkGeVector& x1, const RkGeVector& y1,
                                     const RkGeVector& z1, const RkGePoint& o2, const RkGeVector& x2,
                                     const RkGeVector& y2, const RkGeVector& z2) {
    RkGeMatrix from;
    // Both frames are set up at the origin and the offsets are added separately. Inverting the
    // first turns a world vector into coordinates along x1, y1, z1, and a general inverse is used,
    // so the axes need not be perpendicular, only independent.
    from.setCoordSystem(RkGePoint::kOrigin, x1, y1, z1).invert();
    RkGeMatrix to;
    to.setCoordSystem(RkGePoint::kOrigin, x2, y2, z2);
    // Subtracts o1, takes coordinates in the first frame, rebuilds them in the second, then adds
    // o2. With equal axes, o1 (1, 0, 0) and o2 (0, 0, 5), the point (3, 0, 0) becomes (2, 0, 0)
    // and then (2, 0, 5).
    RkGeMatrix result = composeMaps(translation(-o1.asVector()), from);
    result = composeMaps(result, to);
    return composeMaps(result, translation(o2.asVector()));
}

RkGeMatrix& RkGeMatrix::setToAlignCoordSys(const RkGePoint& o1, const RkGeVector& x1, const RkGeVector& y1,
                                           const RkGeVector& z1, const RkGePoint& o2, const RkGeVector& x2,
                                           const RkGeVector& y2, const RkGeVector& z2) {
    return *this = alignCoordSys(o1, x1, y1, z1, o2, x2, y2, z2);
}

RkGeMatrix RkGeMatrix::worldToPlane(const RkGeVector& normal) {
    // The other two axes are derived from the unit normal, so the length of the argument has no
    // effect.
    const RkGeVector n = normal.normal();
    const RkGeVector u = n.perpVector();
    const RkGeVector v = n.crossProduct(u);
    // Rows u, v, n of the column-form matrix map them to the world axes.
    const double r[9] = {u.x, u.y, u.z, v.x, v.y, v.z, n.x, n.y, n.z};
    return columnMapToMatrix(r, RkGeVector());
}

RkGeMatrix& RkGeMatrix::setToWorldToPlane(const RkGeVector& normal) { return *this = worldToPlane(normal); }

RkGeMatrix RkGeMatrix::planeToWorld(const RkGeVector& normal) { return worldToPlane(normal).invert(); }

RkGeMatrix& RkGeMatrix::setToPlaneToWorld(const RkGeVector& normal) { return *this = planeToWorld(normal); }

namespace {

// The point of the plane nearest the world origin.
RkGeVector footFromOrigin(const RkGePlane& plane) {
    const RkGeVector n = plane.normal();
    // Reversing the normal changes both factors, so the same point results for either orientation.
    return n * n.dotProduct(plane.pointOnPlane().asVector());
}

}  // namespace

RkGeMatrix RkGeMatrix::worldToPlane(const RkGePlane& plane) {
    // The shift comes first, while the foot is still in world coordinates. For the plane z = 4,
    // the point (0, 0, 4) goes to the origin and the rotation leaves it there.
    return composeMaps(translation(-footFromOrigin(plane)), worldToPlane(plane.normal()));
}

RkGeMatrix& RkGeMatrix::setToWorldToPlane(const RkGePlane& plane) { return *this = worldToPlane(plane); }

RkGeMatrix RkGeMatrix::planeToWorld(const RkGePlane& plane) {
    // Applies the opposite steps in the opposite order: rotation back to world directions first,
    // then the shift out to the foot.
    return composeMaps(planeToWorld(plane.normal()), translation(footFromOrigin(plane)));
}

RkGeMatrix& RkGeMatrix::setToPlaneToWorld(const RkGePlane& plane) { return *this = planeToWorld(plane); }
