#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeContext.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"

class RkGePlane;
class RkGeLine;

// A 4×4 transformation matrix: sixteen doubles m[r][c] stored row by row.
// Every operation that writes or reads translation or axes obeys
// RkGeContext::gMatrixForm; products are always the ordinary matrix product.
class FORMKIT_API RkGeMatrix {
public:
    // The identity.
    RkGeMatrix();
    // From an outside array: nine numbers of a 3×3 part (n == 3, placed in an
    // identity) or sixteen numbers, read row by row in kRowForm and column by
    // column in kColumnForm.
    RkGeMatrix(const double* values, const int& n, const RkMatrixForm& form);

    static const RkGeMatrix kIdentity;

    // Sets the identity; returns this matrix.
    RkGeMatrix& setToIdentity();
    // The address of m[0][0].
    operator double*() { return m_m; }
    operator const double*() const { return m_m; }
    // Element m[r][c] (r and c in 0..3, unchecked).
    double& operator()(unsigned r, unsigned c) { return m_m[4 * r + c]; }
    double operator()(unsigned r, unsigned c) const { return m_m[4 * r + c]; }

    // this·b.
    RkGeMatrix operator*(const RkGeMatrix& b) const;
    // this becomes this·b.
    RkGeMatrix& operator*=(const RkGeMatrix& b);
    RkGeMatrix& postMultBy(const RkGeMatrix& b);
    // this becomes b·this.
    RkGeMatrix& preMultBy(const RkGeMatrix& b);
    // this becomes a·b.
    RkGeMatrix& setToProduct(const RkGeMatrix& a, const RkGeMatrix& b);
    // All sixteen elements negated.
    RkGeMatrix operator-() const;
    // The transpose.
    RkGeMatrix transpose() const;
    // Transposes in place.
    RkGeMatrix& transposeIt();
    // True when no element differs by more than the global equal point (bound included).
    bool operator==(const RkGeMatrix& b) const;
    bool operator!=(const RkGeMatrix& b) const { return !(*this == b); }
    // As operator== with tol's equal point.
    bool isEqualTo(const RkGeMatrix& b, const RkGeTol& tol = RkGeContext::gTol) const;

    // Writes v[0..2] into axis i (row i in kRowForm, column i in kColumnForm).
    RkGeMatrix& setRotData(const double* v, const int& i);
    // Axis i as a vector.
    RkGeVector getRotData(const int& i) const;
    // Writes the translation; everything else unchanged.
    RkGeMatrix& setTranslation(const RkGeVector& t);
    RkGeMatrix& setOrigData(const double* t);
    // The translation as a vector.
    RkGeVector getOrigData() const;
    RkGeVector translation() const { return getOrigData(); }
    // Identity, then axes x, y, z and translation origin.
    RkGeMatrix& setCoordSystem(const RkGePoint& origin, const RkGeVector& x, const RkGeVector& y,
                               const RkGeVector& z);
    // Reads the axes and translation back (origin w 1).
    void getCoordSystem(RkGePoint& origin, RkGeVector& x, RkGeVector& y, RkGeVector& z) const;

    // Determinant of the upper-left 3×3.
    double det() const;
    // Determinant of the full matrix.
    double det4x4() const;
    // True when an axis is shorter than tol.equalVector() or two axes are parallel.
    bool isSingular(const RkGeTol& tol = RkGeContext::gTol) const;
    // True when |det4x4()| < tol.equalVector().
    bool isSingular4x4(const RkGeTol& tol = RkGeContext::gTol) const;
    // True when the three axes are pairwise perpendicular.
    bool isScaledOrtho(const RkGeTol& tol = RkGeContext::gTol) const;
    // isScaledOrtho and every axis of unit length within tol's equal point.
    bool isUniScaledOrtho(const RkGeTol& tol = RkGeContext::gTol) const;
    // The largest square root of an axis length.
    double scale() const;
    // The largest absolute value of the upper-left 3×3.
    double norm() const;

    // Replaces the matrix by its inverse (Gauss-Jordan with full pivoting; a
    // zero pivot is taken as 1e-10, so a singular matrix gives huge elements).
    RkGeMatrix& invert();
    // The inverse of a copy.
    RkGeMatrix inverse() const;

    // Identity with translation t.
    static RkGeMatrix translation(const RkGeVector& t);
    RkGeMatrix& setToTranslation(const RkGeVector& t);
    // Rotation by angle about the axis through centre (identity for a zero axis).
    static RkGeMatrix rotation(double angle, const RkGeVector& axis, const RkGePoint& centre = RkGePoint::kOrigin);
    RkGeMatrix& setToRotation(double angle, const RkGeVector& axis, const RkGePoint& centre = RkGePoint::kOrigin);
    // Uniform scaling by s about centre.
    static RkGeMatrix scaling(double s, const RkGePoint& centre = RkGePoint::kOrigin);
    RkGeMatrix& setToScaling(double s, const RkGePoint& centre = RkGePoint::kOrigin);
    // Scaling by s along dir only (identity for a zero dir).
    static RkGeMatrix scaling(const RkGeVector& dir, double s);
    RkGeMatrix& setToScaling(const RkGeVector& dir, double s);
    // 3×3 part I − 2·n·nᵀ (n not normalised).
    static RkGeMatrix mirroring(const RkGeVector& n);
    RkGeMatrix& setToMirroring(const RkGeVector& n);
    // Reflection in the plane.
    static RkGeMatrix mirroring(const RkGePlane& plane);
    RkGeMatrix& setToMirroring(const RkGePlane& plane);
    // Reflection in the point c.
    static RkGeMatrix mirroring(const RkGePoint& c);
    RkGeMatrix& setToMirroring(const RkGePoint& c);
    // Half turn about the line.
    static RkGeMatrix mirroring(const RkGeLine& line);
    RkGeMatrix& setToMirroring(const RkGeLine& line);
    // Parallel projection onto the plane along dir.
    static RkGeMatrix projection(const RkGePlane& plane, const RkGeVector& dir);
    RkGeMatrix& setToProjection(const RkGePlane& plane, const RkGeVector& dir);
    // The map taking o1 + a·x1 + b·y1 + c·z1 to o2 + a·x2 + b·y2 + c·z2.
    static RkGeMatrix alignCoordSys(const RkGePoint& o1, const RkGeVector& x1, const RkGeVector& y1,
                                    const RkGeVector& z1, const RkGePoint& o2, const RkGeVector& x2,
                                    const RkGeVector& y2, const RkGeVector& z2);
    RkGeMatrix& setToAlignCoordSys(const RkGePoint& o1, const RkGeVector& x1, const RkGeVector& y1,
                                   const RkGeVector& z1, const RkGePoint& o2, const RkGeVector& x2,
                                   const RkGeVector& y2, const RkGeVector& z2);
    // Rotation taking the plane axes of normal (perpVector, normal × it,
    // normal) to the world axes.
    static RkGeMatrix worldToPlane(const RkGeVector& normal);
    RkGeMatrix& setToWorldToPlane(const RkGeVector& normal);
    // The inverse of worldToPlane(normal).
    static RkGeMatrix planeToWorld(const RkGeVector& normal);
    RkGeMatrix& setToPlaneToWorld(const RkGeVector& normal);
    // Moves the plane's point nearest the world origin to the origin, then worldToPlane(normal).
    static RkGeMatrix worldToPlane(const RkGePlane& plane);
    RkGeMatrix& setToWorldToPlane(const RkGePlane& plane);
    // planeToWorld(normal), then translation to the plane's point nearest the origin.
    static RkGeMatrix planeToWorld(const RkGePlane& plane);
    RkGeMatrix& setToPlaneToWorld(const RkGePlane& plane);

protected:
    // Sixteen numbers row by row when n is 4, else nine numbers row by row
    // into the upper-left 3×3 of an identity; the third argument is not used.
    RkGeMatrix(const double* values, const int& n, const int*);

private:
    double m_m[16];
};
