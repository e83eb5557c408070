// The texture-coordinate operator: the coordinates of each face kind in each
// use and location mode, the mesh mappings and projections, and the corner
// table, as the texture unit receives them.
#include "GraphicsTestSupport.h"

#include "database/RkDbExtents.h"
#include "database/RkDbTextureUnit.h"
#include "graphics/gs_osg/RkGsMaterialTexOperator.h"

#include <gtest/gtest.h>
#include <osg/Geometry>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Uv = std::pair<double, double>;

// The operator writes its results into mUnit, and the tests read them back from there, so the
// hand-over to the unit is checked together with the arithmetic.
class TexOperatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mOperator.setTextureUnit(&mUnit)); }

    // The coordinates the unit holds.
    std::vector<Uv> unitCoordinates() const {
        // The coordinates are copied out by value, so a list taken here stays as it was when a
        // later build replaces what the unit holds.
        std::vector<Uv> uv;
        const KtArray<vec2d*>& coordinates = mUnit.TextureCoordArray();
        for (int32_t i = 0; i < coordinates.length(); ++i) uv.emplace_back(coordinates[i]->x, coordinates[i]->y);
        return uv;
    }
    void expectCoordinates(const std::vector<Uv>& expected) const {
        const std::vector<Uv> actual = unitCoordinates();
        // The sizes are compared first and a mismatch leaves this helper, which keeps the loop
        // below from reading past the shorter list. An ASSERT ends only the helper, so the calling
        // test goes on to its next step.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << "u of " << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << "v of " << i;
        }
    }
    void setTriangle(RkGePoint a, RkGePoint b, RkGePoint c) {
        // This array is gone when the call returns, so the operator has to take over the corners
        // within the call. The tests build from them later.
        const RkGePoint corners[3] = {a, b, c};
        mOperator.setTriangle(corners);
    }
    KtArray<RkGePoint*>& points(std::initializer_list<RkGePoint> list) { return mLists.points(list); }
    KtArray<RkGeTriangle*>& triangles(std::initializer_list<std::array<int32_t, 3>> list) {
        return mLists.triangles(list);
    }
    // The corners are passed on unsorted, which lets a test make invalid extents by giving a low
    // point above the high one.
    static RkDbExtents box(RkGePoint low, RkGePoint high) { return RkDbExtents(low, high); }

    // Declared before the operator and so destroyed after it: the operator works on this unit
    // through the pointer given in SetUp.
    RkDbTextureUnit mUnit;
    RkGsMaterialTexOperator mOperator;
    MeshLists mLists;
};

// Each case goes through three stages: build the plain coordinates, apply the use mode, then move
// them by the location mode. For a scaled triangle the legs 4 and 3 over the image's 100 and 50
// give 0.04 and 0.06. Centring puts the middle of that range at 0.5, so u runs from 0.5 - 0.02 =
// 0.48 to 0.52 and v from 0.5 - 0.03 = 0.47 to 0.53.
TEST_F(TexOperatorTest, FaceKindsInEachUseAndLocationMode) {
    struct Case {
        const char* what;
        enum Kind { kTriangle, kRect } kind;
        int useMode;
        int locationX, locationY;
        std::vector<Uv> expected;
    };
    // Triangle (0,0,0), (4,0,0), (0,3,0) and a rectangle 10 × 5, with a 100 × 50 image.
    const Case cases[] = {
        {"triangle as built", Case::kTriangle, 0, 0, 0, {{0, 0}, {1, 0}, {0, 1}}},
        {"triangle scaled", Case::kTriangle, 1, 0, 0, {{0, 0}, {0.04, 0}, {0, 0.06}}},
        {"triangle fitted", Case::kTriangle, 2, 0, 0, {{0, 0}, {1, 0}, {0, 1.5}}},
        {"triangle largest to 1", Case::kTriangle, 0, 1, 1, {{0, 0}, {1, 0}, {0, 1}}},
        {"triangle scaled, centred", Case::kTriangle, 1, 2, 2, {{0.48, 0.47}, {0.52, 0.47}, {0.48, 0.53}}},
        {"triangle of unknown mode", Case::kTriangle, 3, 1, 1, {{0, 0}, {1, 0}, {0, 1}}},
        {"rectangle fitted", Case::kRect, 2, 0, 0, {{0, 0.25}, {0, 0}, {1, 0}, {1, 0.25}}},
        {"rectangle scaled, largest to 1", Case::kRect, 1, 1, 1, {{0.9, 1}, {0.9, 0.9}, {1, 0.9}, {1, 1}}},
        {"rectangle of unknown mode", Case::kRect, 3, 2, 2, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    };
    setTriangle(RkGePoint(0, 0, 0), RkGePoint(4, 0, 0), RkGePoint(0, 3, 0));
    EXPECT_DOUBLE_EQ(mOperator.triangleArea(), 6.0);
    // Image and face size are set once and hold for all the cases; only the two modes change from
    // case to case.
    mOperator.setImageSize(100, 50, 1);
    mOperator.setFaceSize(10, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mOperator.setUseMode(c.useMode);
        mOperator.setLocationMode(c.locationX, c.locationY);
        if (c.kind == Case::kTriangle) {
            // The coordinates are built anew for each case because the modes change them in place;
            // without this a case would start from the result of the one before.
            mOperator.buildTriangleUv();
            mOperator.applyTriangleModes();
        } else {
            mOperator.buildRectUv();
            mOperator.applyRectModes();
        }
        expectCoordinates(c.expected);
    }
}

TEST_F(TexOperatorTest, DiscAndSideStrip) {
    mOperator.setImageSize(200, 100, 1);
    mOperator.setUseMode(RkGsMaterialTexOperator::kUseFit);
    mOperator.buildCircleUv(18);
    mOperator.applyCircleModes(18);
    std::vector<Uv> disc;
    for (int i = 0; i < 18; ++i) {
        // This is a rounded value of two pi, and it matters: with the full value the last points
        // would differ by more than the 1e-9 that expectCoordinates allows.
        const double angle = i * 6.2831852 / 18;
        disc.emplace_back((std::cos(angle) + 1) / 4, (std::sin(angle) + 1) / 2);
    }
    // The image is twice as wide as high, so u spans half the width; the
    // location then moves the smallest u and v to 0.
    double smallestU = disc[0].first, smallestV = disc[0].second;
    for (const Uv& uv : disc) {
        smallestU = std::min(smallestU, uv.first);
        smallestV = std::min(smallestV, uv.second);
    }
    for (Uv& uv : disc) uv = Uv(uv.first - smallestU, uv.second - smallestV);
    expectCoordinates(disc);

    mOperator.setUseMode(RkGsMaterialTexOperator::kUseNone);
    // The strip reaches the unit from the build alone, with no call that applies modes. Its 18
    // segments have 19 edges of two points each, hence 38: the even index has v = 1, the odd one
    // after it v = 0, and u runs from 0 to 1 along the pairs.
    mOperator.buildStripUv(18);
    const std::vector<Uv> strip = unitCoordinates();
    ASSERT_EQ(strip.size(), 38u);
    EXPECT_EQ(strip[0], Uv(0, 1));
    EXPECT_EQ(strip[1], Uv(0, 0));
    EXPECT_EQ(strip[36], Uv(1, 1));
    EXPECT_EQ(strip[37], Uv(1, 0));

    // No segments: no coordinates (the unit keeps the strip's).
    mOperator.buildCircleUv(0);
    mOperator.buildStripUv(-2);
    EXPECT_TRUE(mOperator.uvPoints().isEmpty());
    EXPECT_EQ(unitCoordinates().size(), 38u);
}

// Degenerate input must not divide by zero: an image side of 0 and a triangle with its corners on
// one line still have to give finite coordinates in both modes that use sizes.
TEST_F(TexOperatorTest, ZeroSizesAndFlatTrianglesGiveNumbers) {
    setTriangle(RkGePoint(0, 0, 0), RkGePoint(2, 0, 0), RkGePoint(5, 0, 0));
    EXPECT_EQ(mOperator.triangleArea(), 0.0);
    for (auto [width, height] : {std::pair(0, 0), std::pair(100, 0), std::pair(0, 50)}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        mOperator.setImageSize(width, height, 1);
        for (int mode : {RkGsMaterialTexOperator::kUseScale, RkGsMaterialTexOperator::kUseFit}) {
            mOperator.setUseMode(mode);
            mOperator.buildTriangleUv();
            mOperator.applyTriangleModes();
            mOperator.buildCircleUv(6);
            mOperator.applyCircleModes(6);
            for (const Uv& uv : unitCoordinates()) EXPECT_TRUE(std::isfinite(uv.first) && std::isfinite(uv.second));
        }
    }
    vec2d a, b, c;
    mOperator.setImageSize(0, 0, 0);
    // The three points lie on one line and the image has no size, so both the frame and the scale
    // are degenerate here.
    mOperator.triangleUvFromFrame(RkGePoint(1, 1, 0), RkGePoint(2, 2, 0), RkGePoint(3, 3, 0), a, b, c, 40);
    EXPECT_EQ(c.x, 0.0);
    // The first argument is the hypotenuse and the second the known leg: 5 and 3 give the root of
    // 25 - 9, which is 4. With 3 and 5 the difference is -16, and the result is 0 instead of NaN.
    EXPECT_EQ(RkGsMaterialTexOperator::legLength(3, 3), 0.0);
    EXPECT_EQ(RkGsMaterialTexOperator::legLength(3, 5), 0.0) << "never the root of a negative number";
    EXPECT_EQ(RkGsMaterialTexOperator::legLength(5, 3), 4.0);
}

TEST_F(TexOperatorTest, TriangleFrameProjectionTimesForty) {
    mOperator.setImageSize(80, 40, 1);
    // A level triangle along x stays as it is; an upright one whose first
    // edge runs up z has that edge along u.
    KtArray<RkGePoint*> vertices = points({{1, 1, 0}, {3, 1, 0}, {1, 2, 0}, {0, 5, 0}, {0, 5, 2}, {1, 5, 0}, {9, 9, 9}});
    KtArray<RkGeTriangle*> none;
    // The mark has to be set before the call, because this mapping computes only while the unit
    // asks for new coordinates. The call clears it again, as the check after it shows.
    mUnit.updateTexCoords(true);
    ASSERT_TRUE(mOperator.computeFrameTexCoords(vertices, none, 40));
    EXPECT_FALSE(mUnit.updateTexCoords());
    const std::vector<Uv> uv = unitCoordinates();
    ASSERT_EQ(uv.size(), 7u) << "one per vertex";
    EXPECT_NEAR(uv[0].first, 0.5, 1e-12);
    EXPECT_NEAR(uv[0].second, 1.0, 1e-12);
    EXPECT_NEAR(uv[1].first, 1.5, 1e-12);
    EXPECT_NEAR(uv[2].second, 2.0, 1e-12);
    // Differences are compared for the upright triangle, so the check covers lengths and
    // directions within its plane and leaves the position of its origin open.
    EXPECT_NEAR(uv[4].first - uv[3].first, 2 * 40.0 / 80, 1e-12) << "the first edge along u";
    EXPECT_NEAR(uv[4].second - uv[3].second, 0.0, 1e-12);
    EXPECT_NEAR(uv[5].second - uv[3].second, 1 * 40.0 / 40, 1e-12);
    EXPECT_EQ(uv[6], Uv(0, 0)) << "a vertex left over from the threes";

    // While the unit's coordinates are current nothing is computed.
    KtArray<RkGePoint*> other = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(mOperator.computeFrameTexCoords(other, none, 40));
    EXPECT_EQ(unitCoordinates().size(), 7u);

    // Triangles that name no vertex are skipped; an empty list hands over
    // nothing and still clears the mark.
    mUnit.updateTexCoords(true);
    // The list has three vertices, so indices 7 and -1 are out of range. The result still holds
    // one coordinate for each vertex, left at (0, 0).
    ASSERT_TRUE(mOperator.computeFrameTexCoords(other, triangles({{0, 1, 7}, {0, 1, -1}}), 40));
    expectCoordinates({{0, 0}, {0, 0}, {0, 0}});
    mUnit.updateTexCoords(true);
    ASSERT_TRUE(mOperator.computeFrameTexCoords(KtArray<RkGePoint*>(), none, 40));
    EXPECT_FALSE(mUnit.updateTexCoords());
    EXPECT_EQ(unitCoordinates().size(), 3u);
}

// The projection chooses its plane from the extents, measures from their low corner, and
// multiplies by the repeat counts over the divisor. For the level box, s at the far corner is 2 ×
// (5 - 1) / 2 = 4 and t is 3 × (3 - 1) / 2 = 3.
TEST_F(TexOperatorTest, PlanarProjectionOnTheFlatPlane) {
    mUnit.SetImageValve(2);
    mUnit.SetOrginImageST(1, 1);
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    vertices->push_back(osg::Vec3(1, 1, 0));
    vertices->push_back(osg::Vec3(5, 3, 0));
    geometry->setVertexArray(vertices);
    const RkDbExtents level = box(RkGePoint(1, 1, 0), RkGePoint(5, 3, 0));
    EXPECT_FALSE(mOperator.computePlanarTexCoords(geometry, level)) << "no repeat settings";
    RepeatStruct repeat;
    repeat.repeatS = 2;
    repeat.repeatT = 3;
    mUnit.SetRepeatStruct(repeat);
    EXPECT_FALSE(mOperator.computePlanarTexCoords(nullptr, level));
    // Extents with the low corner above the high one are refused, even though geometry and repeat
    // settings are now present.
    EXPECT_FALSE(mOperator.computePlanarTexCoords(geometry, box(RkGePoint(0, 0, 0), RkGePoint(-1, -1, -1))));

    // Level extents wider in x: s along x, t along y, each over the divisor.
    ASSERT_TRUE(mOperator.computePlanarTexCoords(geometry, level));
    expectCoordinates({{0, 0}, {2 * 4.0 / 2, 3 * 2.0 / 2}});
    EXPECT_FALSE(mUnit.updateTexCoords());
    // Upright in x (a y-z plane) and higher than deep: s along z.
    vertices->at(1) = osg::Vec3(1, 2, 5);
    ASSERT_TRUE(mOperator.computePlanarTexCoords(geometry, box(RkGePoint(1, 1, 0), RkGePoint(1, 2, 5))));
    expectCoordinates({{0, 3 * 0.0}, {2 * 5.0 / 2, 3 * 1.0 / 2}});
    // A divisor or base size of 0 gives 0.
    mUnit.SetImageValve(0);
    ASSERT_TRUE(mOperator.computePlanarTexCoords(geometry, level));
    expectCoordinates({{0, 0}, {0, 0}});
}

// Each triangle is projected along the axis its normal is closest to. The distance from the
// extents' low corner is divided by the larger of the two sides in that plane, then multiplied by
// the repeat count. At vertex 1 that makes s = 2 × 4 / 4 = 2.
TEST_F(TexOperatorTest, BoxProjectionByTheFacingSide) {
    const RkDbExtents extents = box(RkGePoint(0, 0, 0), RkGePoint(4, 2, 2));
    KtArray<RkGePoint*> vertices = points({
        {0, 0, 0}, {4, 0, 0}, {0, 2, 0},        // level: facing z
        {0, 0, 0}, {0, 0, 2}, {2, 0, 0},        // upright in the x-z plane: facing y
        {0, 0, 0}, {2, 2, 2}, {0, 2, 0},        // 45 degrees between z and x: z kept
        {1, 1, 1}, {2, 2, 2}, {3, 3, 3},        // degenerate
    });
    KtArray<RkGeTriangle*> none;
    mUnit.updateTexCoords(true);
    EXPECT_FALSE(mOperator.computeBoxTexCoords(vertices, none, extents)) << "no repeat settings";
    RepeatStruct repeat;
    repeat.repeatS = 2;
    repeat.repeatT = 1;
    mUnit.SetRepeatStruct(repeat);
    // The high x lies below the low x, so these extents are refused although the repeat settings
    // are there.
    EXPECT_FALSE(mOperator.computeBoxTexCoords(vertices, none, box(RkGePoint(0, 0, 0), RkGePoint(-1, 0, 0))));
    ASSERT_TRUE(mOperator.computeBoxTexCoords(vertices, none, extents));
    const std::vector<Uv> uv = unitCoordinates();
    ASSERT_EQ(uv.size(), 12u);
    EXPECT_EQ(uv[0], Uv(0, 0)) << "the extents' corner";
    EXPECT_EQ(uv[1], Uv(2 * 4.0 / 4, 0));
    EXPECT_EQ(uv[2], Uv(0, 2.0 / 4));
    EXPECT_EQ(uv[4], Uv(0, 2.0 / 4)) << "facing y: s along x, t along z over the larger of x and z";
    EXPECT_EQ(uv[5], Uv(2 * 2.0 / 4, 0));
    // The normal of the third triangle is (-4, 0, 4) before it is made unit length, so its x and z
    // parts are equally large, about 0.707 each. The coordinates are divided by that part, which
    // makes s at vertex 7 equal to 1 / 0.707, about 1.414.
    const double facing = std::sqrt(0.5);
    EXPECT_NEAR(uv[7].first, 2 * 2.0 / 4 / facing, 1e-6) << "z kept at 45 degrees";
    EXPECT_NEAR(uv[7].second, 2.0 / 4 / facing, 1e-6);
    for (int i = 9; i < 12; ++i) EXPECT_EQ(uv[i], Uv(0, 0)) << "degenerate " << i;
    EXPECT_FALSE(mUnit.updateTexCoords());
}

// The image extents start at (1, 1) and measure 4 × 2. A vertex's offset over the width gives u,
// and v is counted down from 1: (3, 2) gives u = 2 / 4 and v = 1 - 1 / 2. The height z plays no
// part, as the 7 shows, and the fourth vertex is left over from the threes.
TEST_F(TexOperatorTest, ImageExtentProjectionAndTriangleBoxes) {
    const RkGePoint2d origin(1, 1);
    mUnit.SetImagesExtendsPro(&origin, 4, 2);
    mUnit.SetOrginImageST(1, 1);
    KtArray<RkGePoint*> vertices = points({{1, 1, 0}, {5, 1, 0}, {3, 2, 7}, {9, 9, 9}});
    KtArray<RkGeTriangle*> none;
    EXPECT_FALSE(mOperator.computeImageExtentTexCoords(vertices, none, nullptr));
    ASSERT_TRUE(mOperator.computeImageExtentTexCoords(vertices, none, &mUnit));
    expectCoordinates({{0, 1}, {1, 1}, {0.5, 0.5}, {0, 0}});
    EXPECT_FALSE(mUnit.updateTexCoords());
    mUnit.SetImagesExtendsPro(&origin, 0, 0);
    ASSERT_TRUE(mOperator.computeImageExtentTexCoords(vertices, none, &mUnit));
    // With no width or height the quotients count as 0, and v is still turned round to 1. The
    // leftover vertex is not projected and stays at (0, 0).
    expectCoordinates({{0, 1}, {0, 1}, {0, 1}, {0, 0}});  // an extent of 0

    // Each triangle's own bounds in x and y; a flat one gives 0.
    mUnit.updateTexCoords(true);
    KtArray<RkGePoint*> mesh = points({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {2, 4, 0}, {7, 7, 0}});
    // The first triangle spans 2 × 4, so its corners become (1, 0), (1, 1) and (0, 1). The second
    // uses one vertex three times and has no extent; the third names vertex 9, which the list of
    // five does not have.
    ASSERT_TRUE(mOperator.mapMeshTriangleBoxes(mesh, triangles({{1, 3, 2}, {4, 4, 4}, {0, 1, 9}}), 40));
    expectCoordinates({{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}});
    EXPECT_FALSE(mUnit.updateTexCoords());
    EXPECT_TRUE(mOperator.mapMeshTriangleBoxes(vertices, none, 40)) << "current: nothing done";
    EXPECT_EQ(unitCoordinates().size(), 5u);
}

TEST_F(TexOperatorTest, PlanarMappingOverOneBasedIndices) {
    mOperator.setImageSize(40, 40, 1);
    KtArray<RkGePoint*> mesh = points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    KtArray<int32_t> indices;
    // Indices count from 1, so the 0 names no vertex and the second group of three gives only
    // zeros. The result has one coordinate per index, six here, not one per vertex. With the
    // factor 10 and an image of 40, a length of 1 becomes 10 / 40 = 0.25.
    for (int32_t i : {1, 2, 3, 0, 1, 2}) indices.append(i);
    ASSERT_TRUE(mOperator.mapMeshPlanar(mesh, indices, 10));
    expectCoordinates({{0, 0}, {0.25, 0}, {0, 0.25}, {0, 0}, {0, 0}, {0, 0}});
    EXPECT_TRUE(mOperator.mapMeshPlanar(points({{5, 5, 5}}), indices, 10)) << "the unit holds coordinates";
    EXPECT_EQ(unitCoordinates()[1], Uv(0.25, 0));
}

// The table is made by the first fill and reused by later ones. Corners run counter-clockwise from
// the lower left at half the width and height, so 2 × 4 gives (-1, -2) first.
TEST(CornerTableTest, FourCornersOfACentredRectangle) {
    double** table = nullptr;
    // The pointer is put into its starting state before the first fill, which decides from it
    // whether a table already exists.
    RkGsMaterialTexOperator::initCornerTable(table);
    ASSERT_EQ(RkGsMaterialTexOperator::rectangleCorners(table, 2, 4), table);
    const double expected[4][2] = {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[i][0], expected[i][0]);
        EXPECT_EQ(table[i][1], expected[i][1]);
    }
    double** same = table;
    RkGsMaterialTexOperator::rectangleCorners(table, 6, 6);
    EXPECT_EQ(table, same) << "filled again in place";
    EXPECT_EQ(table[2][1], 3.0);
    RkGsMaterialTexOperator::releaseRectangleCorners(table);
    EXPECT_EQ(table, nullptr);
    // A second release finds a null pointer and must do nothing.
    RkGsMaterialTexOperator::releaseRectangleCorners(table);
}

}  // namespace
