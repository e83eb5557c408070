/*
 * Tests the 4x4 matrix and the quaternion, and the conversions between them. The matrix tests run
 * once in column form and once in row form, and most state their expectation through mapped
 * points, since the result of a transform must be the same in both even though the entries sit in
 * different places. Matrix equality carries a small tolerance per entry, so comparisons made with
 * it are not exact. The quaternion tests at the end do not depend on the form.
 */
#include "GeometryTestSupport.h"

#include "geometry/RkGeLine.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePlane.h"
#include "geometry/RkGeQuaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// transformBy() changes the point it is called on, so the point is taken by value and the caller's
// stays as it was.
RkGePoint mapped(const RkGeMatrix& m, RkGePoint p) { return p.transformBy(m); }

// Starts from the identity that a default matrix holds, so entries off the diagonal stay 0.
RkGeMatrix diagonal(double a, double b, double c, double d) {
    RkGeMatrix m;
    m(0, 0) = a;
    m(1, 1) = b;
    m(2, 2) = c;
    m(3, 3) = d;
    return m;
}

// A fixture type of its own gives these tests a separate suite name, which the instantiation below
// refers to.
class MatrixForms : public BothForms {};

TEST_P(MatrixForms, TranslationSitsWhereTheFormPutsIt) {
    const RkGeMatrix m = RkGeMatrix::translation(RkGeVector(1, 2, 3));
    for (int i = 0; i < 3; ++i) {
        // Element access is by plain row and column in both forms. Code that indexes the
        // translation directly must therefore ask for the form, while translation() does so
        // itself.
        if (GetParam() == kRowForm) EXPECT_EQ(m(3, i), i + 1.0);
        else EXPECT_EQ(m(i, 3), i + 1.0);
    }
    EXPECT_VECTOR_NEAR(m.translation(), 1, 2, 3, 0);
}

TEST_P(MatrixForms, ArraysAreReadInTheGivenForm) {
    const double values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The form argument, not the global setting, decides how the array is read: entry (0, 1) is
    // the second value in row form and the fifth in column form.
    const RkGeMatrix row(values, 4, kRowForm);
    const RkGeMatrix column(values, 4, kColumnForm);
    EXPECT_EQ(row(0, 1), 2);
    EXPECT_EQ(column(0, 1), 5);
    // A size of 3 reads nine packed values, so (1, 0) is the fourth, and the remaining row and
    // column are filled from the identity.
    const RkGeMatrix small(values, 3, kRowForm);
    EXPECT_EQ(small(1, 0), 4);
    EXPECT_EQ(small(3, 3), 1);
    EXPECT_EQ(small(0, 3), 0);
}

TEST_P(MatrixForms, RotationAboutAnOffsetAxis) {
    const RkGeMatrix m = RkGeMatrix::rotation(kPi / 2, RkGeVector(0, 0, 1), RkGePoint(1, 0, 0));
    // (2, 0, 0) lies one unit from the centre along x, and a quarter turn puts it one unit along
    // y, at (1, 1, 0).
    EXPECT_POINT_NEAR(mapped(m, RkGePoint(2, 0, 0)), 1, 1, 0, 1e-12);
    EXPECT_POINT_NEAR(mapped(m, RkGePoint(1, 0, 0)), 1, 0, 0, 1e-12);
    // A zero axis defines no rotation and yields the identity, even with a centre away from the
    // origin.
    EXPECT_TRUE(RkGeMatrix::rotation(1.0, RkGeVector(), RkGePoint(3, 3, 3)) == RkGeMatrix());
}

TEST_P(MatrixForms, ProductsAreTheOrdinaryProduct) {
    RkGeMatrix a = RkGeMatrix::rotation(0.3, RkGeVector(1, 2, 3));
    // This entry makes the matrix more than a rotation with a zero border, so a product that
    // skipped the fourth row or column would fail.
    a(3, 0) = 4;
    const RkGeMatrix b = RkGeMatrix::translation(RkGeVector(1, 2, 3));
    RkGeMatrix post = a;
    post.postMultBy(b);
    RkGeMatrix product;
    product.setToProduct(a, b);
    RkGeMatrix pre = a;
    pre.preMultBy(b);
    // postMultBy() puts the argument on the right and preMultBy() on the left, in both forms. The
    // form changes how points are applied, not the order of a product.
    EXPECT_TRUE(post == a * b);
    EXPECT_TRUE(product == a * b);
    EXPECT_TRUE(pre == b * a);
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += a(1, k) * b(k, 2);
    EXPECT_DOUBLE_EQ((a * b)(1, 2), sum);
}

TEST_P(MatrixForms, EqualityIncludesTheBound) {
    RkGeMatrix a;
    RkGeMatrix b;
    // Entries that differ by exactly 1e-10 still compare equal; 1.1e-10 is already too much.
    b(1, 2) = 1e-10;
    EXPECT_TRUE(a == b);
    b(1, 2) = 1.1e-10;
    EXPECT_TRUE(a != b);
}

TEST_P(MatrixForms, InversionUsesFullPivotingAndTheZeroPivotRule) {
    RkGeMatrix zero;
    for (int r = 0; r < 4; ++r) zero(r, r) = 0;
    // A zero pivot is treated as if it were 1e-10, so inverting the zero matrix neither fails nor
    // yields infinities but gives 1e10 on the diagonal. Callers that need to know about
    // singularity must test for it beforehand.
    zero.invert();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(zero(r, c), r == c ? 1e10 : 0.0);
    }

    RkGeMatrix flat;
    flat(2, 2) = 0;
    const RkGeMatrix flatInverse = flat.inverse();
    EXPECT_EQ(flatInverse(2, 2), 1e10);
    EXPECT_EQ(flatInverse(0, 0), 1);
    EXPECT_EQ(flat(2, 2), 0);  // inverse() leaves the original alone

    RkGeMatrix scaled = diagonal(2, 4, 8, 1);
    scaled.setTranslation(RkGeVector(1, 2, 3));
    const RkGeMatrix inverse = scaled.inverse();
    EXPECT_NEAR(inverse(0, 0), 0.5, 1e-15);
    EXPECT_NEAR(inverse(1, 1), 0.25, 1e-15);
    EXPECT_NEAR(inverse(2, 2), 0.125, 1e-15);
    // The inverse undoes the translation after scaling it down: -1 / 2, -2 / 4 and -3 / 8.
    EXPECT_VECTOR_NEAR(inverse.translation(), -0.5, -0.5, -0.375, 1e-15);
    EXPECT_TRUE(inverse * scaled == RkGeMatrix());

    // The first entry is 0, so elimination without exchanging rows or columns would stop at once.
    const double values[16] = {0, 2, 0, 1, 3, 0, 1, 0, 0, 1, 4, 0, 1, 0, 0, 2};
    const RkGeMatrix general(values, 4, kRowForm);
    EXPECT_TRUE(general * general.inverse() == RkGeMatrix());
}

TEST_P(MatrixForms, MeasuresOfTheAxes) {
    EXPECT_TRUE(RkGeMatrix::rotation(0.7, RkGeVector(1, 1, 0)).isUniScaledOrtho());
    // Uniform scaling is not enough for isUniScaledOrtho(): the axes must have unit length, so a
    // factor of 2 fails. isScaledOrtho() accepts unequal lengths.
    EXPECT_FALSE(RkGeMatrix::scaling(2.0).isUniScaledOrtho());
    EXPECT_TRUE(diagonal(2, 3, 2, 1).isScaledOrtho());
    EXPECT_DOUBLE_EQ(diagonal(4, 9, 16, 1).scale(), 4);
    // norm() returns the greatest axis length, and the sign of an entry does not matter.
    EXPECT_DOUBLE_EQ(diagonal(4, -9, 16, 1).norm(), 16);
    // det() leaves out the fourth row and column, 2 * 3 * 4 = 24; det4x4() includes them, giving
    // 120. The two singularity tests split in the same way.
    EXPECT_DOUBLE_EQ(diagonal(2, 3, 4, 5).det(), 24);
    EXPECT_DOUBLE_EQ(diagonal(2, 3, 4, 5).det4x4(), 120);
    EXPECT_TRUE(diagonal(1, 1, 0, 1).isSingular());
    EXPECT_TRUE(diagonal(1, 1, 1, 0).isSingular4x4());
    EXPECT_FALSE(RkGeMatrix().isSingular());

    // A zero last column with fine rows: singular only where axes are columns.
    RkGeMatrix m;
    m(0, 2) = 0;
    m(1, 2) = 0;
    m(2, 2) = 0;
    // The rows now read (1, 0, 0), (0, 1, 0) and (1, 1, 0), none of zero length, while the third
    // column is zero.
    m(2, 0) = 1;
    m(2, 1) = 1;
    EXPECT_EQ(m.isSingular(), GetParam() == kColumnForm);
}

TEST_P(MatrixForms, Builders) {
    // This overload uses the vector as given, without making it unit: 3 - 2 * (2 * 3) * 2 = -21.
    // Pass a unit normal for a plain reflection.
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::mirroring(RkGeVector(0, 0, 2)), RkGePoint(1, 2, 3)), 1, 2, -21, 1e-12);
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::scaling(2, RkGePoint(1, 1, 1)), RkGePoint(2, 3, 4)), 3, 5, 7, 1e-12);
    // Here the axis is made unit first, so its length of 5 has no effect and z = 3 becomes 9.
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::scaling(RkGeVector(0, 0, 5), 3), RkGePoint(1, 2, 3)), 1, 2, 9, 1e-12);
    EXPECT_TRUE(RkGeMatrix::scaling(RkGeVector(), 3) == RkGeMatrix());
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::mirroring(RkGePoint(1, 1, 1)), RkGePoint(2, 3, 4)), 0, -1, -2, 1e-12);

    const RkGePlane zIs2(RkGePoint(5, 5, 2), RkGeVector(0, 0, 1));
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::mirroring(zIs2), RkGePoint(1, 2, 3)), 1, 2, 1, 1e-12);
    const RkGePlane slanted(RkGePoint(1, 0, 0), RkGeVector(1, 1, 0));
    // The point is √2 from the plane along (1, 1, 0) / √2. Moving back twice that distance takes
    // off (2, 2, 0).
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::mirroring(slanted), RkGePoint(2, 1, 7)), 0, -1, 7, 1e-12);

    const RkGeLine axisLine(RkGePoint(0, 1, 0), RkGePoint(5, 1, 0));
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::mirroring(axisLine), RkGePoint(3, 2, 1)), 3, 0, -1, 1e-12);

    // The point slides along (1, 0, 1) until z = 2. Going from 5 to 2 takes -3 steps, which also
    // moves x to -3.
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::projection(zIs2, RkGeVector(1, 0, 1)), RkGePoint(0, 0, 5)), -3, 0, 2, 1e-12);

    const RkGeMatrix align = RkGeMatrix::alignCoordSys(RkGePoint(1, 0, 0), RkGeVector::kXAxis, RkGeVector::kYAxis,
                                                       RkGeVector::kZAxis, RkGePoint(0, 5, 0), RkGeVector(0, 1, 0),
                                                       RkGeVector(-1, 0, 0), RkGeVector(0, 0, 1));
    // The point is one unit along the old x axis, which becomes one unit along y from the new
    // origin: 5 + 1 = 6.
    EXPECT_POINT_NEAR(mapped(align, RkGePoint(2, 0, 0)), 0, 6, 0, 1e-12);
    EXPECT_POINT_NEAR(mapped(align, RkGePoint(1, 1, 0)), -1, 5, 0, 1e-12);

    EXPECT_TRUE(RkGeMatrix::worldToPlane(RkGeVector(0, 0, 1)) == RkGeMatrix());
    // The normal becomes the plane's z axis, and for a normal along x the world y axis becomes its
    // x axis.
    const RkGeMatrix sideways = RkGeMatrix::worldToPlane(RkGeVector(1, 0, 0));
    RkGeVector x(1, 0, 0);
    x.transformBy(sideways);
    EXPECT_VECTOR_NEAR(x, 0, 0, 1, 1e-12);
    RkGeVector y(0, 1, 0);
    y.transformBy(sideways);
    EXPECT_VECTOR_NEAR(y, 1, 0, 0, 1e-12);
    EXPECT_TRUE(RkGeMatrix::planeToWorld(RkGeVector(1, 0, 0)) * sideways == RkGeMatrix());

    // The plane's own origin (5, 5, 2) is not the zero of these coordinates. The point of the
    // plane nearest the world origin is, so (5, 5, 2) maps to (5, 5, 0).
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::worldToPlane(zIs2), RkGePoint(0, 0, 2)), 0, 0, 0, 1e-12);
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::worldToPlane(zIs2), RkGePoint(5, 5, 2)), 5, 5, 0, 1e-12);
    EXPECT_POINT_NEAR(mapped(RkGeMatrix::planeToWorld(zIs2), RkGePoint(5, 5, 0)), 5, 5, 2, 1e-12);
}

TEST_P(MatrixForms, CoordinateSystemRoundTrip) {
    RkGeMatrix m;
    m.setCoordSystem(RkGePoint(1, 2, 3), RkGeVector(0, 1, 0), RkGeVector(-1, 0, 0), RkGeVector(0, 0, 1));
    RkGePoint o;
    RkGeVector x, y, z;
    m.getCoordSystem(o, x, y, z);
    EXPECT_POINT_NEAR(o, 1, 2, 3, 0);
    EXPECT_VECTOR_NEAR(x, 0, 1, 0, 0);
    EXPECT_VECTOR_NEAR(y, -1, 0, 0, 0);
    if (GetParam() == kRowForm) EXPECT_EQ(m(0, 1), 1);
    else EXPECT_EQ(m(1, 0), 1);
    // A local point goes to the origin plus its coordinates along the axes: (1, 2, 3) + (0, 1, 0).
    EXPECT_POINT_NEAR(mapped(m, RkGePoint(1, 0, 0)), 1, 3, 3, 0);
}

TEST_P(MatrixForms, QuaternionOfARotationMatrix) {
    const RkGeQuaternion q(RkGeMatrix::rotation(2.0, RkGeVector(1, 2, 3)));
    // The half angle is 1 and the axis (1, 2, 3) has length √14, so each component is sin(1) times
    // the axis component over √14.
    const double s = std::sin(1.0) / std::sqrt(14.0);
    EXPECT_NEAR(q.w, std::cos(1.0), 1e-12);
    EXPECT_NEAR(q.x, s, 1e-12);
    EXPECT_NEAR(q.y, 2 * s, 1e-12);
    EXPECT_NEAR(q.z, 3 * s, 1e-12);
    // A half turn takes another branch of the extraction.
    const RkGeQuaternion half(RkGeMatrix::rotation(kPi, RkGeVector(0, 1, 0)));
    // At a half turn w is about 0, so the other components cannot be found by dividing by it. Both
    // signs of y describe the same rotation, hence the absolute value.
    EXPECT_NEAR(std::fabs(half.y), 1.0, 1e-12);
    RkGePoint p(1, 0, 0);
    p.transformBy(half.ToMatrix());
    EXPECT_POINT_NEAR(p, -1, 0, 0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Forms, MatrixForms, ::testing::Values(kColumnForm, kRowForm), formName);

TEST(RkGeQuaternionTest, ProductAndConstruction) {
    const RkGeQuaternion a(1, 2, 3, 4);
    const RkGeQuaternion b(5, 6, 7, 8);
    // The operands combine in the reverse of the usual Hamilton order, so a * b here is b times a.
    // For x this gives 6 + 10 - 24 + 28 = 20, where the usual order gives 12. Chained rotations
    // depend on this order.
    const RkGeQuaternion p = a * b;
    EXPECT_EQ(p.w, -60);
    EXPECT_EQ(p.x, 20);
    EXPECT_EQ(p.y, 14);
    EXPECT_EQ(p.z, 32);
    RkGeQuaternion c = a;
    c *= b;
    EXPECT_EQ(c.z, 32);

    // The constructor multiplies the axis as given by sin(π/4), so length 2 leaves z at 1.41421
    // and the quaternion is not unit. setToRotateAboutAxis() makes the axis unit first.
    const RkGeQuaternion raw(RkGeVector(0, 0, 2), kPi / 2);
    EXPECT_NEAR(raw.w, 0.70711, 1e-5);
    EXPECT_NEAR(raw.z, 1.41421, 1e-5);
    RkGeQuaternion unit;
    unit.setToRotateAboutAxis(RkGeVector(0, 0, 2), kPi / 2);
    EXPECT_NEAR(unit.z, 0.70711, 1e-5);
    unit.setToRotateAboutAxis(RkGeVector(), 1.0);
    EXPECT_NEAR(unit.w, std::cos(0.5), 1e-15);
    EXPECT_EQ(unit.x, 0.0);

    RkGeQuaternion zero(0, 0, 0, 0);
    // Zero has no direction to keep, so normalize() turns it into the identity.
    zero.normalize();
    EXPECT_EQ(zero.w, 1.0);
    // The angle is twice the arc cosine of w and so runs from 0 to 2π; w = -1 reports a full turn,
    // not 0.
    EXPECT_EQ(RkGeQuaternion(-1, 0, 0, 0).getRotationAngle(), 2 * kPi);
    EXPECT_EQ(RkGeQuaternion().getRotationAngle(), 0.0);
    // Without a rotation the axis is undefined, and x is returned as a default.
    EXPECT_VECTOR_NEAR(RkGeQuaternion().getRotationAxis(), 1, 0, 0, 0);
    EXPECT_EQ(conjugate(a).y, -3);
    EXPECT_EQ(dotProduct(a, b), 70);
}

TEST(RkGeQuaternionTest, SlerpAndPower) {
    RkGeQuaternion quarter;
    quarter.setToRotateAboutZ(kPi / 2);
    const RkGeQuaternion half = slerp(RkGeQuaternion(), quarter, 0.5);
    EXPECT_NEAR(half.w, 0.92388, 1e-5);
    EXPECT_NEAR(half.z, 0.38268, 1e-5);
    const RkGeQuaternion end = slerp(RkGeQuaternion(), quarter, 1.0);
    // The comparison is exact because t = 1 hands back the target itself. A t below 0 is held at
    // the start.
    EXPECT_EQ(end.w, quarter.w);
    EXPECT_EQ(end.z, quarter.z);
    EXPECT_EQ(slerp(RkGeQuaternion(), quarter, -1.0).w, 1.0);
    // The shorter arc: the negated target gives the same result.
    const RkGeQuaternion negated(-quarter.w, 0, 0, -quarter.z);
    EXPECT_NEAR(slerp(RkGeQuaternion(), negated, 0.5).z, 0.38268, 1e-5);
    // Nearly equal quaternions blend linearly.
    const RkGeQuaternion close(0.99999, 0, 0, 0.0044721);
    // The tight bound tells a plain linear blend apart from both a spherical one and a
    // renormalised one, which would differ by about 6e-9 here.
    EXPECT_NEAR(slerp(RkGeQuaternion(), close, 0.5).z, 0.0044721 / 2, 1e-12);

    // A power multiplies the rotation angle, so 0.5 takes the half angle from π/4 to π/8.
    const RkGeQuaternion root = pow(quarter, 0.5);
    EXPECT_NEAR(root.w, std::cos(kPi / 8), 1e-12);
    EXPECT_NEAR(root.z, std::sin(kPi / 8), 1e-12);
    // The identity has no axis to scale, so it comes back unchanged.
    EXPECT_EQ(pow(RkGeQuaternion(), 3.0).w, 1.0);
}

}  // namespace
