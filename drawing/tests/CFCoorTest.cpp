/*
 * Checks the conversion between world, view and pixel coordinates, and the fitting of a rectangle
 * to a client area. World points are projected by rotation and tilt, shifted by the origin, scaled
 * and rounded to pixels; the inverse calls walk the same path back. These steps share the public
 * fields of one CFCoor, so each test sets the fields before it converts. Expected pixels carry the
 * bias of PixelOf, which is why some negative results look one pixel off.
 */
#include "drawing/view/CFCoor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using drawing::CFCoor;
using drawing::CFRect;
using drawing::PixelOf;
using POINT = CFCoor::POINT;
using RECT = CFCoor::RECT;

namespace {

struct PixelCase {
    float v;
    int32_t pixel;
};

}  // namespace

TEST(CFCoor, PixelRoundingTruncatesTwiceTowardZero) {
    // The rows agree with adding a half and cutting toward zero: 2.5 becomes 3.0 and gives 3, but
    // -4.0 becomes -3.5 and gives -3. Negative whole values therefore land one pixel nearer zero.
    const PixelCase cases[] = {{0.0f, 0},  {0.4f, 0},   {0.5f, 1},   {2.5f, 3},   {2.49f, 2},
                               {-0.4f, 0}, {-1.2f, 0},  {-1.7f, -1}, {-2.2f, -1}, {-4.0f, -3}};
    for (const auto& c : cases) EXPECT_EQ(PixelOf(c.v), c.pixel) << c.v;
}

TEST(CFCoor, PixelOfFarOffOrNonFiniteValuesStaysInRange) {
    // Converting a float outside the integer range is undefined in C++, so such values need
    // handling before the cast. Far points must stay far on their own side, and NaN becomes 0.
    EXPECT_GT(PixelOf(1e12f), 1000000000);
    EXPECT_LT(PixelOf(-1e12f), -1000000000);
    EXPECT_EQ(PixelOf(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_GT(PixelOf(std::numeric_limits<float>::infinity()), 1000000000);
}

TEST(CFCoor, DefaultsArePlanViewAtUnitScale) {
    const CFCoor c;
    EXPECT_FLOAT_EQ(c.scale, 1.0f);
    EXPECT_TRUE(c.yUp);
    EXPECT_FLOAT_EQ(c.rotation, 0.0f);
    EXPECT_FLOAT_EQ(c.tilt, 1.5707964f);
    EXPECT_EQ(c.client, RECT{});
}

TEST(CFCoor, WorldToScreenAndBack) {
    struct Case {
        const char* name;
        float originX, originY, scale;
        bool yUp;
        float world[3];
        POINT pixel;
    };
    const Case cases[] = {
        {"default", 0, 0, 1, true, {3, 4, 0}, {3, -3}},
        {"y down", 0, 0, 1, false, {3, 4, 0}, {3, 4}},
        {"origin pixel", 10, 20, 2, true, {10, 20, 0}, {0, 0}},
        {"scaled", 10, 20, 2, true, {12.3f, 19, 0}, {5, 2}},
    };
    // In the scaled row x is (12.3 - 10) * 2 = 4.6, rounded to 5, and y is (19 - 20) * 2 = -2,
    // negated by yUp to 2. The default row gives -3 for y = 4 because of the rounding of
    // negatives.
    for (const auto& c : cases) {
        CFCoor coor;
        coor.origin[0] = c.originX;
        coor.origin[1] = c.originY;
        coor.scale = c.scale;
        coor.yUp = c.yUp;
        POINT p;
        EXPECT_EQ(coor.WorldToScreen(c.world, p), c.pixel) << c.name;
    }
    CFCoor coor;
    float w[3];
    // Starts from pixel -4, not the -3 that projection gives for y = 4, since rounding cannot be
    // undone.
    coor.ScreenToWorld({3, -4}, w);
    EXPECT_NEAR(w[0], 3.0f, 1e-5f);
    EXPECT_NEAR(w[1], 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w[2], 0.0f);
}

TEST(CFCoor, RotatedViewProjectsAndUnprojects) {
    CFCoor coor;
    float vx, vy;
    // Turning the view by a quarter turn moves points the opposite way: (1, 0) appears at (0, -1).
    coor.ProjectToView(1, 0, 0, 1.5707964f, 1.5707964f, &vx, &vy);
    EXPECT_NEAR(vx, 0.0f, 1e-6f);
    EXPECT_NEAR(vy, -1.0f, 1e-6f);

    // Un-projection inverts projection on the plane z = 0, with and without a
    // rotation (the second takes the branch for sin a = 0).
    const float angles[][2] = {{0.7f, 1.0f}, {0.0f, 0.5f}, {3.1415927f, 1.5707964f}, {-2.0f, 0.3f}};
    // The float nearest pi has a tiny sine that is not zero, so the third pair also tries the
    // inverse where a division by that sine would magnify rounding errors.
    for (const auto& a : angles) {
        float x, y, z;
        coor.ProjectToView(12.5f, -7.25f, 0, a[0], a[1], &vx, &vy);
        coor.UnprojectFromView(vx, vy, a[0], a[1], &x, &y, &z);
        EXPECT_NEAR(x, 12.5f, 1e-3f) << a[0] << " " << a[1];
        EXPECT_NEAR(y, -7.25f, 1e-3f) << a[0] << " " << a[1];
        EXPECT_FLOAT_EQ(z, 0.0f);
    }
}

TEST(CFCoor, HorizontalViewUnprojectsOntoTheViewsVerticalPlane) {
    CFCoor coor;
    coor.tilt = 0.0f;
    coor.rotation = 0.5f;
    float w[3];
    // At tilt 0 the plane z = 0 is seen edge on and cannot fix a point, so view x runs along the
    // rotation direction and view y becomes height.
    coor.ScreenToWorld({20, -30}, w);
    EXPECT_FLOAT_EQ(w[2], 30.0f);  // z is the view y
    EXPECT_NEAR(w[0], 20.0f * std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(w[1], 20.0f * std::sin(0.5f), 1e-4f);
}

TEST(CFCoor, LengthsAndAZeroScale) {
    CFCoor coor;
    coor.scale = 4.0f;
    EXPECT_DOUBLE_EQ(coor.LenToWorld(0), 0.0);
    EXPECT_DOUBLE_EQ(coor.LenToWorld(10), 2.5);
    EXPECT_DOUBLE_EQ(coor.LenToScreen(-3.0), -12.0);

    // A zero scale would mean dividing by zero. Lengths come back as 0 instead, and each pixel
    // maps to the origin.
    coor.scale = 0.0f;
    coor.origin[0] = 5;
    coor.origin[1] = 6;
    EXPECT_DOUBLE_EQ(coor.LenToWorld(10), 0.0);
    float v[3];
    coor.ScreenToView({100, 100}, v);
    EXPECT_FLOAT_EQ(v[0], 5.0f);
    EXPECT_FLOAT_EQ(v[1], 6.0f);
}

TEST(CFCoor, RectanglesMapBothWays) {
    CFCoor coor;
    coor.origin[0] = 1000000.0f;
    coor.origin[1] = 2000000.0f;
    RECT r;
    // The y axis flips: the upper edge 1999990 lies 10 below the origin and becomes top 10, while
    // 1999980 becomes bottom 20. Converting back must swap them again.
    coor.ViewRectToScreen(CFRect(1000010.0f, 1999980.0f, 1000050.0f, 1999990.0f), r);
    EXPECT_EQ(r, (RECT{10, 10, 50, 20}));  // yUp: top above bottom

    CFRect back;
    coor.ScreenRectToView(r, back);
    EXPECT_FLOAT_EQ(back.xMin, 1000010.0f);
    EXPECT_FLOAT_EQ(back.yMin, 1999980.0f);
    EXPECT_FLOAT_EQ(back.xMax, 1000050.0f);
    EXPECT_FLOAT_EQ(back.yMax, 1999990.0f);
}

TEST(CFCoor, FittingFillsAndCentres) {
    CFCoor coor;
    coor.client = {0, 0, 400, 400};
    ASSERT_TRUE(coor.FitToRect(CFRect(0, 0, 100, 50), 1.02f));
    // The tighter side decides: 400 / (100 * 1.02) = 3.92 for the width against 400 / (50 * 1.02)
    // = 7.84 for the height.
    EXPECT_NEAR(coor.scale, 3.9215686f, 1e-6f);
    const float centre[3] = {50, 25, 0};
    POINT p;
    coor.WorldToScreen(centre, p);
    EXPECT_NEAR(p.x, 200, 1);
    EXPECT_NEAR(p.y, 200, 1);

    // A tall rectangle is fitted by its height; no margin fills exactly.
    ASSERT_TRUE(coor.FitToRect(CFRect(0, 0, 10, 200), 1.0f));
    EXPECT_FLOAT_EQ(coor.scale, 2.0f);
}

TEST(CFCoor, FittingLeavesTheViewAloneWhenNothingFits) {
    struct Case {
        const char* name;
        RECT client;
        CFRect rect;
    };
    const Case cases[] = {
        {"zero height", {0, 0, 400, 400}, CFRect(0, 5, 100, 5)},
        {"zero width", {0, 0, 400, 400}, CFRect(3, 0, 3, 100)},
        {"client one pixel wide", {0, 0, 1, 400}, CFRect(0, 0, 100, 50)},
        {"client one pixel high", {10, 10, 400, 11}, CFRect(0, 0, 100, 50)},
        {"extents over the float range", {0, 0, 400, 400}, CFRect(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX)},
        {"extents wider than the float range", {0, 0, 400, 400}, CFRect(-FLT_MAX, 0, FLT_MAX, 100)},
        {"origin beyond the float range", {0, 0, 400, 400}, CFRect(FLT_MAX / 2, 0, FLT_MAX, 100)},
        {"extents not numbers", {0, 0, 400, 400}, CFRect(0, 0, std::nanf(""), 100)},
    };
    for (const auto& c : cases) {
        CFCoor coor;
        coor.client = c.client;
        // Values unlike the defaults make a partial update visible: a refused fit must leave both
        // scale and origin as they were. Refusal covers empty or non-finite extents and a client
        // whose width or height is just one pixel.
        coor.scale = 7.0f;
        coor.origin[0] = 1.0f;
        EXPECT_FALSE(coor.FitToRect(c.rect, 1.02f)) << c.name;
        EXPECT_FLOAT_EQ(coor.scale, 7.0f) << c.name;
        EXPECT_FLOAT_EQ(coor.origin[0], 1.0f) << c.name;
    }
}
