/*
 * Checks a plane's own coordinate frame: how its axes are chosen, and how points pass between
 * world coordinates and flat coordinates in the plane. A frame has to be set, from a normal or
 * from two axes, before it converts anything; until then each conversion returns false and leaves
 * its output alone. Going to the plane drops the height above it, so a round trip returns the
 * projection and not the point itself.
 */
#include "math/mesh/RkTransReferent.h"

#include <gtest/gtest.h>

#include <vector>

using RkWqdGeo::CGeoVector;

namespace {

// Also used for axes and normals. The tolerance is absolute, which suits the small values here.
void expectPoint(CRkPoint3d const& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

// The x axis is world y cross normal when the normal is close to the z axis, and world z cross
// normal otherwise; y is then normal cross x. For the normal (0, 1, 0), z cross normal gives (-1,
// 0, 0). The lengths 5 and 0.01 show that the stored normal is brought to unit length.
TEST(TransReferentTest, AxesFromANormal) {
    struct Case {
        CGeoVector normal;
        CGeoVector x, y, n;
    } cases[] = {
        {CGeoVector(0.0, 0.0, 1.0), CGeoVector(1.0, 0.0, 0.0), CGeoVector(0.0, 1.0, 0.0), CGeoVector(0.0, 0.0, 1.0)},
        {CGeoVector(0.0, 0.0, 5.0), CGeoVector(1.0, 0.0, 0.0), CGeoVector(0.0, 1.0, 0.0), CGeoVector(0.0, 0.0, 1.0)},
        {CGeoVector(0.0, 0.0, -1.0), CGeoVector(-1.0, 0.0, 0.0), CGeoVector(0.0, 1.0, 0.0),
         CGeoVector(0.0, 0.0, -1.0)},
        {CGeoVector(1.0, 0.0, 0.0), CGeoVector(0.0, 1.0, 0.0), CGeoVector(0.0, 0.0, 1.0), CGeoVector(1.0, 0.0, 0.0)},
        {CGeoVector(0.0, 0.01, 0.0), CGeoVector(-1.0, 0.0, 0.0), CGeoVector(0.0, 0.0, 1.0),
         CGeoVector(0.0, 1.0, 0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal.x << "," << c.normal.y << "," << c.normal.z);
        CRkTransReferent frame;
        ASSERT_TRUE(frame.SetData(c.normal, CRkPoint3d(10.0, 20.0, 30.0)));
        expectPoint(frame.vAxisX, c.x.x, c.x.y, c.x.z);
        expectPoint(frame.vAxisY, c.y.x, c.y.y, c.y.z);
        expectPoint(frame.vNormal, c.n.x, c.n.y, c.n.z);
        // Right-handed: x cross y is the normal.
        const CGeoVector cross = frame.vAxisX ^ frame.vAxisY;
        expectPoint(cross, c.n.x, c.n.y, c.n.z);
    }
}

TEST(TransReferentTest, NearZNormalsUseTheWorldYAxisRule) {
    // |N.x| just below 1/64 takes the x axis from the world y axis, above it from z.
    CRkTransReferent below;
    // 1/64 is 0.015625, so 0.0156 falls just under it. Between this normal and the next the x axis
    // swings from world x to world y, a quarter turn, so flat coordinates from two nearly equal
    // normals need not be comparable.
    ASSERT_TRUE(below.SetData(CGeoVector(0.0156, 0.0, 1.0), CRkPoint3d()));
    EXPECT_NEAR(below.vAxisX.y, 0.0, 1e-12);
    EXPECT_GT(below.vAxisX.x, 0.99);
    CRkTransReferent far;
    ASSERT_TRUE(far.SetData(CGeoVector(0.02, 0.0, 1.0), CRkPoint3d()));
    EXPECT_NEAR(far.vAxisX.x, 0.0, 1e-12);
    EXPECT_GT(far.vAxisX.y, 0.99);
}

TEST(TransReferentTest, ConversionsBothWays) {
    CRkTransReferent frame;
    ASSERT_TRUE(frame.SetData(CGeoVector(0.0, 0.0, 1.0), CRkPoint3d(10.0, 20.0, 30.0)));
    CRkPoint3d out;
    // The z of a flat point is ignored: 99 has no effect and the result lies on the plane, at z =
    // 30.
    ASSERT_TRUE(frame.Trans2DTo3D(out, CRkPoint3d(2.0, 3.0, 99.0)));
    expectPoint(out, 12.0, 23.0, 30.0);
    // The height 77 is dropped in the same way, and the flat z comes back as 0.
    ASSERT_TRUE(frame.Trans3DTo2D(out, CRkPoint3d(12.0, 23.0, 77.0)));
    expectPoint(out, 2.0, 3.0, 0.0);

    // Round trip on a tilted plane gives the projection onto the plane.
    CRkTransReferent tilted;
    ASSERT_TRUE(tilted.SetData(CGeoVector(1.0, 1.0, 1.0), CRkPoint3d(1.0, 0.0, 0.0)));
    const CRkPoint3d p(3.0, -2.0, 5.0);
    CRkPoint3d flat, back;
    ASSERT_TRUE(tilted.Trans3DTo2D(flat, p));
    ASSERT_TRUE(tilted.Trans2DTo3D(back, flat));
    // p minus its height along the unit normal: (p - o) . n = (2 - 2 + 5) / sqrt 3.
    const double h = 5.0 / 3.0;
    // The height 5 / sqrt 3 times each component 1 / sqrt 3 of the unit normal gives h = 5/3, so
    // the result is (4/3, -11/3, 10/3).
    expectPoint(back, 3.0 - h, -2.0 - h, 5.0 - h);
}

TEST(TransReferentTest, VectorFormsResizeTheOutput) {
    CRkTransReferent frame;
    ASSERT_TRUE(frame.SetData(CGeoVector(0.0, 0.0, 1.0), CRkPoint3d(1.0, 1.0, 1.0)));
    std::vector<CRkPoint3d> in(5, CRkPoint3d(1.0, 2.0, 0.0));
    std::vector<CRkPoint3d> out(9);
    // The output shrinks from 9 to 5 here and grows from 2 to 5 below, so no old elements are left
    // behind.
    ASSERT_TRUE(frame.Trans2DTo3D(out, in));
    ASSERT_EQ(out.size(), 5u);
    expectPoint(out[4], 2.0, 3.0, 1.0);
    std::vector<CRkPoint3d> flat(2);
    ASSERT_TRUE(frame.Trans3DTo2D(flat, out));
    ASSERT_EQ(flat.size(), 5u);
    expectPoint(flat[0], 1.0, 2.0, 0.0);
    // Empty input is a success that empties the output, unlike the refusal of an unset frame.
    ASSERT_TRUE(frame.Trans3DTo2D(flat, std::vector<CRkPoint3d>()));
    EXPECT_TRUE(flat.empty());
}

TEST(TransReferentTest, UnsetFramesRefuseEveryConversion) {
    CRkTransReferent frame;
    CRkPoint3d out(7.0, 7.0, 7.0);
    std::vector<CRkPoint3d> outs(3, out);
    const std::vector<CRkPoint3d> in(5);
    EXPECT_FALSE(frame.Trans2DTo3D(out, CRkPoint3d(1.0, 1.0, 0.0)));
    EXPECT_FALSE(frame.Trans3DTo2D(out, CRkPoint3d(1.0, 1.0, 0.0)));
    EXPECT_FALSE(frame.Trans2DTo3D(outs, in));
    EXPECT_FALSE(frame.Trans3DTo2D(outs, in));
    expectPoint(out, 7.0, 7.0, 7.0);
    EXPECT_EQ(outs.size(), 3u);  // not even resized

    EXPECT_FALSE(frame.SetData(CGeoVector(), CRkPoint3d()));
    // A normal of length 5e-7 counts as zero, while the 0.01 used earlier is accepted.
    EXPECT_FALSE(frame.SetData(CGeoVector(5e-7, 0.0, 0.0), CRkPoint3d()));
    // The refused calls above leave the frame unset, so it still converts nothing.
    EXPECT_FALSE(frame.Trans2DTo3D(out, CRkPoint3d()));
}

TEST(TransReferentTest, FrameFromTwoAxes) {
    CRkTransReferent frame;
    // The second axis has length 2 and is stored with length 1; the normal is x cross y.
    ASSERT_TRUE(frame.SetData(CGeoVector(1.0, 0.0, 0.0), CGeoVector(0.0, 2.0, 0.0), CRkPoint3d(1.0, 2.0, 3.0)));
    expectPoint(frame.vAxisY, 0.0, 1.0, 0.0);
    expectPoint(frame.vNormal, 0.0, 0.0, 1.0);
    expectPoint(frame.ptOrigin, 1.0, 2.0, 3.0);

    // Not perpendicular within 1e-6 (dot 1e-3): refused, nothing changed.
    EXPECT_FALSE(frame.SetData(CGeoVector(1.0, 0.0, 0.0), CGeoVector(1e-3, 1.0, 0.0), CRkPoint3d()));
    expectPoint(frame.ptOrigin, 1.0, 2.0, 3.0);
    // Two zero axes are refused although their dot product of 0 would pass as perpendicular.
    EXPECT_FALSE(frame.SetData(CGeoVector(), CGeoVector(), CRkPoint3d()));

    // One zero axis passes the tests but leaves an unset frame.
    CRkTransReferent half;
    EXPECT_TRUE(half.SetData(CGeoVector(1.0, 0.0, 0.0), CGeoVector(), CRkPoint3d()));
    CRkPoint3d out;
    // A caller who may pass a zero axis learns of it only from the result of the conversion.
    EXPECT_FALSE(half.Trans2DTo3D(out, CRkPoint3d(1.0, 1.0, 0.0)));
}

}  // namespace
