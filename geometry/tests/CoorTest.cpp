/*
 * Checks how RkGeCoor turns world points into integer device pixels and back, using an origin, a
 * scale, a y-reverse flag and a view direction. FP2toDP works on world x and y directly, while
 * FPtoDP projects along the view first, so they agree for the default view and can differ for
 * another. The projection and its inverse are also tested on their own.
 */
#include "GeometryTestSupport.h"

#include "geometry/RkGeCoor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(RkGeCoorTest, DefaultMappingRoundsAndTurnsYDown) {
    RkGeCoor coor;
    // Half is added after y changes sign, and the sum is cut toward zero: x = 10.4 gives 10.9 and
    // so 10, y = 3 gives -2.5 and so -2.
    EXPECT_EQ(coor.FP2toDP(RkGePoint(10.4, 3, 0)), RkGeCPoint(10, -2));
    EXPECT_EQ(coor.FP2toDP(RkGePoint(2.5, 0, 0)).x, 3);
    EXPECT_EQ(coor.FP2toDP(RkGePoint(-2.5, 0, 0)).x, -2);
    EXPECT_EQ(coor.FP2toDP(RkGePoint(-0.7, -1.2, 0)), RkGeCPoint(0, 1));
    // The default view looks down the z axis: projection keeps x and y.
    EXPECT_EQ(coor.FPtoDP(RkGePoint(10.4, 3, 7)), RkGeCPoint(10, -2));
    EXPECT_EQ(coor.FPtoDP(RkGeRect(0, 0, 10, 5)), RkGeCRect(0, -4, 10, 0));
    EXPECT_EQ(coor.FPtoDP(2.5), 2.5);
    EXPECT_EQ(coor.IsReverseY(), 1);
}

TEST(RkGeCoorTest, ConstructedMappingLooksAlongY) {
    RkGeCoor coor(RkGePoint(5, 6, 9), 2, 0);
    EXPECT_EQ(coor.GetOrigin().z, 0);
    // The second device axis comes from z here: (5 - 6) * 2 = -2 rounds to -1, and y = 3 plays no
    // part.
    EXPECT_EQ(coor.FPtoDP(RkGePoint(10, 3, 5)), RkGeCPoint(10, -1));
    EXPECT_EQ(coor.FP2toDP(RkGePoint(10, 3, 5)), RkGeCPoint(10, -5));  // R(-6) = -11 / 2
    EXPECT_DOUBLE_EQ(coor.DPtoFP(7), 3.5);
}

TEST(RkGeCoorTest, DeviceToWorld) {
    RkGeCoor coor;
    coor.Init(RkGePoint(1, 2, 0), 4, 1);
    // x is 1 + 8 / 4 = 3 and y is 2 - 4 / 4 = 1; with the reverse flag off, y becomes 2 + 1 = 3.
    EXPECT_POINT_NEAR(coor.DPtoFP(RkGeCPoint(8, 4)), 3, 1, 0, 0);
    coor.SetReverse(0);
    EXPECT_POINT_NEAR(coor.DPtoFP(RkGeCPoint(8, 4)), 3, 3, 0, 0);
    const RkGeRect world = coor.DPtoFP(RkGeCRect(0, 8, 4, 0));
    EXPECT_POINT_NEAR(world.Nearest(), 1, 2, 0, 0);
    EXPECT_POINT_NEAR(world.Furthest(), 2, 4, 0, 0);
    EXPECT_POINT_NEAR(coor.DPtoFP3(RkGeCPoint(8, 4)), 3, 3, 0, 1e-6);
    // The plain rectangle record is a placeholder.
    const RkGeRawRect raw{0, 8, 4, 0};
    EXPECT_EQ(coor.DPtoFP(raw).IsFRectNull(1e-12), 1);
}

TEST(RkGeCoorTest, ProjectionAndItsInverse) {
    const RkGeCoor coor;
    double u = 0, v = 0;
    coor.TouYing3Dto2D(1, 2, 3, 0, kPi / 2, u, v);
    EXPECT_NEAR(u, 1, 1e-12);
    EXPECT_NEAR(v, 2, 1e-12);
    coor.TouYing3Dto2D(1, 2, 3, 0, 0, u, v);
    EXPECT_NEAR(v, 3, 1e-12);
    const double views[][2] = {{0.3, 0.7}, {0, 1.2}, {kPi / 2, 0.4}, {-2, -1}};
    for (const auto& view : views) {
        coor.TouYing3Dto2D(4, -3, 0, view[0], view[1], u, v);
        double x = 0, y = 0, z = 0;
        // Two inputs cannot fix three unknowns, so the inverse takes the point to lie in z = 0.
        // The points projected above have z = 0 for that reason.
        coor.FanTouYing2Dto3D(u, v, view[0], view[1], x, y, z);
        EXPECT_NEAR(x, 4, 1e-9) << view[0];
        EXPECT_NEAR(y, -3, 1e-9) << view[0];
        EXPECT_EQ(z, 0);
    }
    double x = 0, y = 0, z = 0;
    // Here v carries nothing about x and y, so it comes back as z, and u is laid out along the
    // first angle.
    coor.FanTouYing2Dto3D(2, 5, 0.5, 0, x, y, z);  // edge-on
    EXPECT_NEAR(x, 2 * std::cos(0.5), 1e-12);
    EXPECT_NEAR(y, 2 * std::sin(0.5), 1e-12);
    EXPECT_EQ(z, 5);
    RkGeCoor copy(RkGePoint(0, 0, 0), 1, 0);
    EXPECT_POINT_NEAR(copy.PointTouYing(RkGePoint(1, 2, 3)), 1, 3, 0, 1e-12);
}

TEST(RkGeCoorTest, PlaceholdersAndNormalisedCoordinates) {
    RkGeCoor coor;
    EXPECT_EQ(coor.WPtoDP(RkGePoint(5, 5, 5)), RkGeCPoint(0, 0));
    EXPECT_POINT_NEAR(coor.WPtoFP(RkGePoint(5, 5, 5)), 0, 0, 0, 0);
    EXPECT_POINT_NEAR(coor.FPtoDPF(RkGePoint(5, 5, 5)), 0, 0, 0, 0);
    EXPECT_EQ(coor.FPtoDPF(RkGeRect(1, 1, 2, 2)).IsFRectNull(1e-12), 1);
    RkGeRegion region;
    RkGePoint out(1, 1, 1);
    // A return of 0 goes with an untouched output: out keeps the ones it was built with.
    EXPECT_EQ(coor.FPtoWP(RkGeRect(1, 1, 2, 2), RkGePlane(), region), 0);
    EXPECT_EQ(coor.FPtoWP(RkGePoint(), RkGePlane(), out), 0);
    EXPECT_POINT_NEAR(out, 1, 1, 1, 0);
    EXPECT_EQ(coor.getXnormalized(5), 0.0);  // the device rectangle is empty

    // A derived mapping supplies the device rectangle.
    struct Sized : RkGeCoor {
        Sized() { m_deviceRect = {0, 100, 200, 0}; }
    } sized;
    EXPECT_DOUBLE_EQ(sized.getXnormalized(0), -1);
    EXPECT_DOUBLE_EQ(sized.getXnormalized(200), 1);
    EXPECT_DOUBLE_EQ(sized.getYnormalized(0), -1);
    EXPECT_DOUBLE_EQ(sized.getYnormalized(100), 1);
}

}  // namespace
