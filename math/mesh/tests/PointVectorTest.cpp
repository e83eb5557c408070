/*
 * Fixes the behaviour of the point and vector types that the geometry code builds on: conversions,
 * equality, arithmetic, circles through points, products and rotation. The tolerances matter most,
 * because equality, division, collinearity and normalizing treat small values differently from one
 * another. Inputs are therefore placed just inside and just outside the limits, and outputs are
 * preloaded where a refused call must leave them alone.
 */
#include "math/mesh/GeDataPoint3D.h"
#include "math/mesh/GeoVector.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/TriID.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using RkWqdGeo::CGeoVector;

namespace {

// A tolerance of 0 demands exact equality, which the tests use where values are merely stored or
// must stay untouched.
void expectPoint(CRkPoint3d const& p, double x, double y, double z, double tol = 1e-12) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

TEST(PointTest, ConstructionAndAccess) {
    expectPoint(CRkPoint3d(), 0.0, 0.0, 0.0, 0.0);
    CRkPoint3d f(0.1f, 2.5f, -3.0f);
    EXPECT_EQ(f.x, static_cast<double>(0.1f));  // widened exactly
    CRkPoint3d p;
    p.Set(1.0, 2.0, 3.0);
    float fx, fy, fz;
    CRkPoint3d(0.1, 0.2, 0.3).Get(fx, fy, fz);
    // Narrowing rounds to the nearest float, so the double 0.1 gives exactly 0.1f.
    EXPECT_EQ(fx, 0.1f);
    EXPECT_EQ(fz, 0.3f);
    double dx, dy, dz;
    p.Get(dx, dy, dz);
    EXPECT_EQ(dy, 2.0);
    CGeDataPoint3D record{4.0, 5.0, 6.0};
    p = record;
    expectPoint(p, 4.0, 5.0, 6.0, 0.0);
    p = p;  // self-assignment changes nothing
    expectPoint(p, 4.0, 5.0, 6.0, 0.0);
}

TEST(PointTest, EqualityIsAPerAxisBoxAndIsEqualToIsTight) {
    const CRkPoint3d origin;
    struct Case {
        CRkPoint3d other;
        // The operators answer 0 or 1 as integers, which is why the expected inequality can be
        // written as 1 - equal. For NaN this gives 0 and 1: unequal to everything.
        int equal;
        bool isEqualTo;
    } cases[] = {
        {CRkPoint3d(1e-6, 0.0, 0.0), 0, false},           // exactly 1e-6 apart: unequal
        {CRkPoint3d(0.0, 0.0, -1e-6), 0, false},
        {CRkPoint3d(1e-7, 1e-7, 1e-7), 1, false},         // squared distance 3e-14
        {CRkPoint3d(9.9e-7, -9.9e-7, 9.9e-7), 1, false},
        {CRkPoint3d(5e-11, 0.0, 0.0), 1, true},           // squared distance 2.5e-21
        {CRkPoint3d(std::nan(""), 0.0, 0.0), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.x << "," << c.other.y << "," << c.other.z);
        EXPECT_EQ(origin == c.other, c.equal);
        EXPECT_EQ(origin != c.other, 1 - c.equal);
        // This works on the squared distance with a far tighter limit, so points 1e-7 apart are
        // equal to the operator but not here.
        EXPECT_EQ(origin.IsEqualTo(c.other), c.isEqualTo);
    }
}

TEST(PointTest, Arithmetic) {
    const CRkPoint3d a(1.0, 2.0, 3.0), b(0.5, -1.0, 2.0);
    expectPoint(-a, -1.0, -2.0, -3.0);
    expectPoint(a + b, 1.5, 1.0, 5.0);
    expectPoint(a - b, 0.5, 3.0, 1.0);
    expectPoint(a * 2.0, 2.0, 4.0, 6.0);
    expectPoint(a / 4.0, 0.25, 0.5, 0.75);

    // A divisor below 1e-6 in magnitude becomes the double just below 1e-5.
    const double small = std::nextafter(1e-5, 0.0);
    EXPECT_EQ(small, 9.999999999999999e-6);
    // All three divisors are replaced by the same positive value, -1e-9 included, so the quotients
    // stay finite and keep the sign of the dividend.
    for (double d : {0.0, -1e-9, 9.99e-7}) {
        SCOPED_TRACE(d);
        const CRkPoint3d q = a / d;
        EXPECT_EQ(q.x, 1.0 / small);
        EXPECT_EQ(q.z, 3.0 / small);
        CRkPoint3d r = a;
        r /= d;
        EXPECT_EQ(r.y, 2.0 / small);
    }
    expectPoint(a / -1e-6, -1e6, -2e6, -3e6, 1e-6);  // exactly 1e-6 is used as given

    // Compound operators return copies: the second += acts on the copy.
    CRkPoint3d c = a;
    (c += b) += CRkPoint3d(100.0, 100.0, 100.0);
    expectPoint(c, 1.5, 1.0, 5.0);
    CRkPoint3d d = a;
    expectPoint(d -= b, 0.5, 3.0, 1.0);
    // Starts from (0.5, 3, 1), which shows that the -= before it also changed d itself and did not
    // just return the result.
    expectPoint(d *= 2.0, 1.0, 6.0, 2.0);
}

TEST(PointTest, Distances) {
    const CRkPoint3d a(1.0, 2.0, 3.0), b(4.0, 6.0, 15.0);
    EXPECT_DOUBLE_EQ(a.Dist2(b), 9.0 + 16.0 + 144.0);
    EXPECT_DOUBLE_EQ(a.Distance(b), 13.0);
    // The 2d variants leave out the z difference of 12: 9 + 16 = 25.
    EXPECT_DOUBLE_EQ(a.Dist2d2(b), 25.0);
    EXPECT_DOUBLE_EQ(a.Distance2d(b), 5.0);
}

TEST(PointTest, Collinearity) {
    const CRkPoint3d o;
    struct Case {
        CRkPoint3d p1, p2;
        // The limit applies to twice the triangle's area, not to an angle. With a base of 1000, an
        // offset of 1e-10 gives 1e-7 and passes, while 1e-8 gives 1e-5 and fails.
        int expected;
    } cases[] = {
        {CRkPoint3d(1000.0, 0.0, 0.0), CRkPoint3d(500.0, 1e-10, 0.0), 1},
        {CRkPoint3d(1000.0, 0.0, 0.0), CRkPoint3d(500.0, 1e-8, 0.0), 0},   // twice the area 1e-5
        {CRkPoint3d(5e-7, 0.0, 0.0), CRkPoint3d(0.0, 5.0, 0.0), 1},        // p1 within 1e-6 of p0
        {CRkPoint3d(0.0, 5.0, 0.0), CRkPoint3d(0.0, 0.0, 9e-7), 1},        // p2 within 1e-6 of p0
        {CRkPoint3d(1.0, 1.0, 1.0), CRkPoint3d(2.0, 2.0, 2.0), 1},         // 3-D line
        {CRkPoint3d(1.0, 0.0, 0.0), CRkPoint3d(0.0, 0.0, 1.0), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRkPoint3d::IsConllinear(o, c.p1, c.p2), c.expected) << c.p2.y;
}

TEST(PointTest, CircleThroughThreePoints) {
    double r = -1.0, cx = -1.0, cy = -1.0;
    // The angle at (0,0) is right, so the centre is the middle of the opposite side, (1, 1).
    ASSERT_EQ(CRkPoint3d::Get_3P_Circle(0, 0, 2, 0, 0, 2, r, cx, cy), 1);
    EXPECT_NEAR(r, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(cx, 1.0, 1e-12);
    EXPECT_NEAR(cy, 1.0, 1e-12);

    // Neither three points on a line nor a repeated point define a circle; the marks show that
    // radius and centre are then not written.
    r = cx = cy = -7.0;
    EXPECT_EQ(CRkPoint3d::Get_3P_Circle(0, 0, 1, 1, 2, 2, r, cx, cy), 0);
    EXPECT_EQ(CRkPoint3d::Get_3P_Circle(0, 0, 0, 0, 2, 2, r, cx, cy), 0);
    EXPECT_EQ(r, -7.0);
    EXPECT_EQ(cx, -7.0);
    EXPECT_EQ(cy, -7.0);
}

TEST(PointTest, PointInCircleOfThreePoints) {
    // Circle through (0,0), (2,0), (0,2): centre (1,1), radius sqrt 2.
    struct Case {
        double x, y;
        // 1 inside, 0 on the circle, -1 outside. The point (-0.4, 1) is 1.4 from the centre, just
        // less than the radius of 1.414.
        int expected;
    } cases[] = {{1.0, 1.0, 1}, {0.0, 0.0, 0}, {2.0, 2.0, 0}, {3.0, 3.0, -1}, {-0.4, 1.0, 1}, {-1.0, 1.0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(CRkPoint3d::IsPtIn3PCircle(c.x, c.y, 0, 0, 2, 0, 0, 2), c.expected);  // counter-clockwise
        EXPECT_EQ(CRkPoint3d::IsPtIn3PCircle(c.x, c.y, 0, 0, 0, 2, 2, 0), c.expected);  // clockwise
    }
    // Without a circle the answer is the same -1 as for outside, even for a point that is one of
    // the three, as in the next case.
    EXPECT_EQ(CRkPoint3d::IsPtIn3PCircle(0.5, 0.5, 0, 0, 1, 1, 2, 2), -1);  // collinear circle points
    EXPECT_EQ(CRkPoint3d::IsPtIn3PCircle(1.0, 1.0, 0, 0, 1, 1, 2, 2), -1);
}

TEST(PointTest, PointInCircleCountsTheToleranceAsInside) {
    EXPECT_EQ(CRkPoint3d::IsPtInCircle(2.0 + 5e-7, 0.0, 0.0, 0.0, 2.0), 1);
    // Outside is 0 here, not -1 as in the three-point test, and there is no separate code for on
    // the circle.
    EXPECT_EQ(CRkPoint3d::IsPtInCircle(2.0 + 2e-6, 0.0, 0.0, 0.0, 2.0), 0);
    EXPECT_EQ(CRkPoint3d::IsPtInCircle(0.0, 0.0, 0.0, 0.0, 2.0), 1);
}

TEST(VectorTest, ProductsLengthAndNormalize) {
    const CGeoVector x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0);
    const CGeoVector z = x ^ y;
    EXPECT_EQ(z.x, 0.0);
    EXPECT_EQ(z.y, 0.0);
    EXPECT_EQ(z.z, 1.0);
    // Between two vectors * is the dot product, 4 - 10 + 18 = 12; with a number it scales, as
    // further below.
    EXPECT_EQ(CGeoVector(1.0, 2.0, 3.0) * CGeoVector(4.0, -5.0, 6.0), 12.0);
    EXPECT_EQ(CGeoVector(3.0, 0.0, 4.0).Length2(), 25.0);
    EXPECT_EQ(CGeoVector(3.0, 0.0, 4.0).Length(), 5.0);

    CGeoVector v(3.0, 0.0, 4.0);
    v.Normalize();
    expectPoint(v, 0.6, 0.0, 0.8);
    CGeoVector tiny(0.0, 0.0, 5e-7);
    // Vectors this short are left as they are instead of being divided by a length near zero, so
    // callers cannot count on unit length afterwards.
    tiny.Normalize();
    EXPECT_EQ(tiny.z, 5e-7);
    CGeoVector zero;
    zero.Normalize();
    EXPECT_EQ(zero.Length(), 0.0);

    // Point operations apply to vectors: scaling and differences.
    const CGeoVector scaled = CGeoVector(1.0, 2.0, 3.0) * 2.0;
    expectPoint(scaled, 2.0, 4.0, 6.0);
    const CGeoVector diff(CRkPoint3d(5.0, 5.0, 5.0) - CRkPoint3d(1.0, 2.0, 3.0));
    expectPoint(diff, 4.0, 3.0, 2.0);
}

TEST(VectorTest, EqualityMatchesThePointBox) {
    const CGeoVector a(1.0, 2.0, 3.0);
    EXPECT_EQ(a == CGeoVector(1.0 + 9e-7, 2.0, 3.0 - 9e-7), 1);
    EXPECT_EQ(a == CGeoVector(1.0, 2.0 + 1e-6, 3.0), 0);
    EXPECT_EQ(a != CGeoVector(1.0, 2.0 + 1e-6, 3.0), 1);
    const CGeoVector small(1e-9, 0.0, 0.0);
    EXPECT_EQ(small == CGeoVector(), 1);  // within the absolute tolerance of zero
}

TEST(VectorTest, RoundRotatesByTheRightHandRule) {
    const CGeoVector axis(0.0, 0.0, 1.0);
    const double quarter = std::acos(-1.0) / 2.0;
    CGeoVector out;
    ASSERT_TRUE(CGeoVector(1.0, 0.0, 0.0).Round(out, axis, quarter));
    expectPoint(out, 0.0, 1.0, 0.0);
    ASSERT_TRUE(CGeoVector(0.0, 1.0, 0.0).Round(out, axis, quarter));
    expectPoint(out, -1.0, 0.0, 0.0);
    // The part along the axis stays, and a quarter turn about +x takes +z to -y.
    ASSERT_TRUE(CGeoVector(1.0, 0.0, 1.0).Round(out, CGeoVector(1.0, 0.0, 0.0), quarter));
    expectPoint(out, 1.0, -1.0, 0.0);

    out = CGeoVector(7.0, 7.0, 7.0);
    EXPECT_FALSE(CGeoVector().Round(out, axis, quarter));
    // Every component is within 1e-6 of zero, so this counts as a zero vector and is refused,
    // leaving the output alone.
    EXPECT_FALSE(CGeoVector(5e-7, 0.0, -5e-7).Round(out, axis, quarter));
    expectPoint(out, 7.0, 7.0, 7.0, 0.0);
}

TEST(TriIdTest, DefaultsToNoVertex) {
    RkWqdGeo::_sTri_ID id;
    EXPECT_EQ(id.nV1, -1);
    EXPECT_EQ(id.nV2, -1);
    EXPECT_EQ(id.nV3, -1);
    RkWqdGeo::_sTri_ID other;
    other.nV1 = 3;
    other.nV2 = 4;
    other.nV3 = 5;
    id = other;
    EXPECT_EQ(id.nV3, 5);
}

}  // namespace
