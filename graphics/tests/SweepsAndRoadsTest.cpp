// Section sweeps and roads of the world geometry, checked by the geometry
// and transforms they build.
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "graphics/tests/TextureTestSupport.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <osg/ComputeBoundsVisitor>
#include <osg/CullFace>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>
#include <osg/Texture2D>

#include <cmath>

namespace {

// Sweeps put their drawables into mGeode, while a road becomes a node of its own under mGroup,
// reached through modelNode(). The tests read both back and check vertices, counts and transforms.
class SweepsAndRoadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }
    // The casts here and in modeOf are unchecked: they hold for geometry with Vec3 vertices and a
    // DrawArrays as first primitive set, and other kinds would be misread.
    static const osg::Vec3Array& verticesOf(const osg::Drawable* drawable) {
        return *static_cast<const osg::Vec3Array*>(drawable->asGeometry()->getVertexArray());
    }
    static GLenum modeOf(const osg::Drawable* drawable) {
        return static_cast<const osg::DrawArrays*>(drawable->asGeometry()->getPrimitiveSet(0))->getMode();
    }
    // Returns the one shared mPath, refilled on each call, so a reference from an earlier call
    // sees the new points. Use one path at a time.
    KtArray<RkGePoint>& path(std::initializer_list<RkGePoint> points) {
        mPath.removeAll();
        for (const RkGePoint& p : points) mPath.append(p);
        return mPath;
    }
    // The world corners of a road's tiles: per tile transform, its tile's
    // first-to-third vertex box as placed.
    struct PlacedTile {
        osg::Vec3d position;
        osg::BoundingBox bounds;
    };
    static std::vector<PlacedTile> tilesOf(const osg::Group* tileGroup) {
        std::vector<PlacedTile> tiles;
        for (unsigned int i = 0; i < tileGroup->getNumChildren(); ++i) {
            auto* placement = dynamic_cast<const osg::PositionAttitudeTransform*>(tileGroup->getChild(i));
            if (!placement) continue;
            // Child 0 is the tile itself; railings follow as children 1 and 2 and stay out of the
            // box.
            const osg::Drawable* tile = placement->getChild(0)->asGeode()->getDrawable(0);
            // Starts as the identity; the call multiplies the placement in. Parent transforms are
            // not included, so the result is a world position as long as the groups above carry
            // none.
            osg::Matrixd local;
            placement->computeLocalToWorldMatrix(local, nullptr);
            osg::BoundingBox box;
            for (const osg::Vec3& v : verticesOf(tile)) box.expandBy(v * local);
            tiles.push_back({placement->getPosition(), box});
        }
        return tiles;
    }

    // mDraw must be declared before mFrame, whose initialiser asks it for the frame; members are
    // initialised in declaration order.
    RkVistacoreDraw mDraw;
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    osg::ref_ptr<osg::Geode> mGeode = new osg::Geode();
    MeshLists mLists;
    KtArray<RkGePoint> mPath;
};

TEST_F(SweepsAndRoadsTest, StraightSweepGivesPrismsOfTheSection) {
    // The section lies in its y-z plane with x along the path, so a path along the x axis leaves
    // it unturned.
    KtArray<RkGePoint*>& square =
        mLists.points({RkGePoint(0, -1, -1), RkGePoint(0, 1, -1), RkGePoint(0, 1, 1), RkGePoint(0, -1, 1)});
    ASSERT_EQ(mFrame->sweepSection(square, path({RkGePoint(0, 0, 0), RkGePoint(5, 0, 0), RkGePoint(10, 0, 0)})), 1);
    // Four points: per segment two polygons and four quads.
    ASSERT_EQ(mGeode->getNumDrawables(), 12u);
    for (unsigned int segment = 0; segment < 2; ++segment) {
        // Drawables come in blocks of six: two caps, the far one second, then the four sides.
        // Segment 1 starts at 6 and must span x from 5 to 10.
        const unsigned int first = segment * 6;
        EXPECT_EQ(modeOf(mGeode->getDrawable(first)), GLenum(GL_POLYGON));
        EXPECT_EQ(modeOf(mGeode->getDrawable(first + 1)), GLenum(GL_POLYGON));
        for (unsigned int i = 2; i < 6; ++i) EXPECT_EQ(modeOf(mGeode->getDrawable(first + i)), GLenum(GL_QUADS));
        osg::BoundingBox box;
        for (unsigned int i = first; i < first + 6; ++i) box.expandBy(mGeode->getDrawable(i)->getBoundingBox());
        EXPECT_NEAR((box._min - osg::Vec3(5.0f * segment, -1, -1)).length(), 0.0, 1e-5) << segment;
        EXPECT_NEAR((box._max - osg::Vec3(5.0f * segment + 5, 1, 1)).length(), 0.0, 1e-5) << segment;
    }
    // The middle section is only moved: it equals the section at x = 5.
    const osg::Vec3Array& middle = verticesOf(mGeode->getDrawable(1));
    for (const osg::Vec3& v : middle) EXPECT_NEAR(v.x(), 5.0, 1e-6);
}

TEST_F(SweepsAndRoadsTest, CornerSectionIsTurnedHalfWayAndStretched) {
    KtArray<RkGePoint*>& square =
        mLists.points({RkGePoint(0, -1, -1), RkGePoint(0, 1, -1), RkGePoint(0, 1, 1), RkGePoint(0, -1, 1)});
    ASSERT_EQ(mFrame->sweepSection(square, path({RkGePoint(0, 0, 0), RkGePoint(10, 0, 0), RkGePoint(10, 10, 0)})), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 12u);
    // The far cap of the first prism is the corner section: the right-hand
    // points at (11, -1), the left-hand ones at (9, 1), a width of 2·√2.
    const osg::Vec3Array& corner = verticesOf(mGeode->getDrawable(1));
    ASSERT_EQ(corner.size(), 4u);
    // The corner plane halves the 90-degree turn. A half width of 1 grows by 1 / cos 45 = 1.414
    // along the diagonal, which is one unit in x and one in y from (10, 0); the height stays 1.
    // Without the stretch both legs would be narrower than the section.
    for (const osg::Vec3& v : corner) {
        const bool right = v.y() < 0;
        EXPECT_NEAR(v.x(), right ? 11.0 : 9.0, 1e-6);
        EXPECT_NEAR(v.y(), right ? -1.0 : 1.0, 1e-6);
        EXPECT_NEAR(std::fabs(v.z()), 1.0, 1e-6);
    }
    // The second prism ends across the y axis at (10, 10), full width.
    osg::BoundingBox end;
    // 7 = 6 + 1, the far cap of the second block.
    end.expandBy(mGeode->getDrawable(7)->getBoundingBox());
    EXPECT_NEAR(end._min.x(), 9.0, 1e-6);
    EXPECT_NEAR(end._max.x(), 11.0, 1e-6);
    EXPECT_NEAR(end._min.y(), 10.0, 1e-6);
}

TEST_F(SweepsAndRoadsTest, SectionSizeAndPathLengthDecideWhatIsDrawn) {
    const std::vector<RkGePoint> hexagon = {RkGePoint(0, 2, 0),  RkGePoint(0, 1, 1.7),  RkGePoint(0, -1, 1.7),
                                            RkGePoint(0, -2, 0), RkGePoint(0, -1, -1.7), RkGePoint(0, 1, -1.7)};
    ASSERT_EQ(mFrame->sweepSection(mLists.points(hexagon), path({RkGePoint(0, 0, 0), RkGePoint(0, 0, 4)})), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 3u) << "two polygons and one strip";
    EXPECT_EQ(modeOf(mGeode->getDrawable(2)), GLenum(GL_QUAD_STRIP));
    // A strip takes two vertices per section point, with the first pair repeated to close the
    // tube: (6 + 1) * 2 = 14.
    EXPECT_EQ(verticesOf(mGeode->getDrawable(2)).size(), 14u);
    // A vertical path turns the section's y onto the world x axis.
    EXPECT_NEAR(verticesOf(mGeode->getDrawable(1))[0].x(), 2.0, 1e-6);

    struct Case {
        const char* name;
        std::vector<RkGePoint> section;
        std::vector<RkGePoint> path;
        // A result of 1 does not mean that something was drawn: just the empty path gives 0, while
        // the other degenerate inputs return 1 and add no drawable.
        int result;
    };
    const std::vector<RkGePoint> square = {RkGePoint(0, -1, -1), RkGePoint(0, 1, -1), RkGePoint(0, 1, 1)};
    const Case cases[] = {
        {"empty path", square, {}, 0},
        {"single vertex", square, {RkGePoint(1, 1, 1)}, 1},
        {"two-point section", {RkGePoint(0, 0, 0), RkGePoint(0, 1, 0)}, {RkGePoint(), RkGePoint(1, 0, 0)}, 1},
        {"empty section", {}, {RkGePoint(), RkGePoint(1, 0, 0)}, 1},
        {"repeated vertices only", square, {RkGePoint(1, 0, 0), RkGePoint(1, 0, 0)}, 1},
    };
    for (const Case& c : cases) {
        // The geode is shared and sweeps append to it, so leftovers would spoil the zero count.
        mGeode->removeDrawables(0, mGeode->getNumDrawables());
        KtArray<RkGePoint> pathPoints;
        for (const RkGePoint& p : c.path) pathPoints.append(p);
        EXPECT_EQ(mFrame->sweepSection(mLists.points(c.section), pathPoints), c.result) << c.name;
        EXPECT_EQ(mGeode->getNumDrawables(), 0u) << c.name;
    }
    // A repeated vertex inside a path is passed over.
    ASSERT_EQ(mFrame->sweepSection(mLists.points(square), path({RkGePoint(), RkGePoint(4, 0, 0), RkGePoint(4, 0, 0),
                                                                  RkGePoint(8, 0, 0)})),
              1);
    // Steps 0 to 4 and 4 to 8 remain, each with two caps and three sides, 2 * 5 = 10. The last
    // case above left the geode empty, so nothing older is counted.
    EXPECT_EQ(mGeode->getNumDrawables(), 10u) << "two prisms of a three-point section";
}

TEST_F(SweepsAndRoadsTest, RoadLaysHalfWidthTilesAndEndPatches) {
    KtArray<RkGePoint*>& line = mLists.points({RkGePoint(0, 0, 0), RkGePoint(10, 0, 0)});
    ASSERT_EQ(mFrame->road(line, 4.0, "road.png", "side.png", "main.png", "patch.png"), 1);
    auto* road = dynamic_cast<osg::Group*>(mFrame->modelNode());
    ASSERT_NE(road, nullptr);
    EXPECT_TRUE(mGroup->containsNode(road));
    EXPECT_EQ(mGeode->getNumDrawables(), 0u) << "roads stay out of the current geode";
    ASSERT_EQ(road->getNumChildren(), 2u) << "the segment's tiles and the end patch";

    // Tiles are half the road's width long: 10 / (4 / 2) = 5. Each is placed by its right-hand
    // corner at y = -2 and reaches across to y = 2, its surface width / 100 = 0.04 above the path.
    const std::vector<PlacedTile> tiles = tilesOf(road->getChild(0)->asGroup());
    ASSERT_EQ(tiles.size(), 5u);
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_NEAR((tiles[i].position - osg::Vec3d(2.0 * i, -2, 0)).length(), 0.0, 1e-9) << i;
        EXPECT_NEAR(tiles[i].bounds._min.x(), 2.0 * i, 1e-5);
        EXPECT_NEAR(tiles[i].bounds._max.x(), 2.0 * i + 2, 1e-5);
        EXPECT_NEAR(tiles[i].bounds._min.y(), -2.0, 1e-5);
        EXPECT_NEAR(tiles[i].bounds._max.y(), 2.0, 1e-5);
        EXPECT_NEAR(tiles[i].bounds._max.z(), 0.04, 1e-6);
    }
    // The end patch straddles the road's end at x = 10: one tile before it and one past it, up to
    // 12. Its origin is lifted 0.1 so that it lies above the road surface at 0.04.
    const std::vector<PlacedTile> patch = tilesOf(road->getChild(1)->asGroup());
    ASSERT_EQ(patch.size(), 2u);
    EXPECT_NEAR((patch[0].position - osg::Vec3d(8, -2, 0.1)).length(), 0.0, 1e-9);
    EXPECT_NEAR((patch[1].position - osg::Vec3d(10, -2, 0.1)).length(), 0.0, 1e-9);
    EXPECT_NEAR(patch[1].bounds._max.x(), 12.0, 1e-5);
    EXPECT_NEAR(patch[1].bounds._max.z(), 0.12, 1e-6);

    // Seen from above only: front faces (clockwise from above) culled.
    const osg::Drawable* tile =
        road->getChild(0)->asGroup()->getChild(0)->asGroup()->getChild(0)->asGeode()->getDrawable(0);
    auto* cull = dynamic_cast<const osg::CullFace*>(tile->getStateSet()->getAttribute(osg::StateAttribute::CULLFACE));
    ASSERT_NE(cull, nullptr);
    EXPECT_EQ(cull->getMode(), osg::CullFace::FRONT);
}

TEST_F(SweepsAndRoadsTest, EveryRoadTileCarriesARailingAlongEachEdge) {
    TestFolder folder;
    const std::filesystem::path side = folder / "side.png";
    const std::filesystem::path main = folder / "main.png";
    // One picture is mostly red, the other mostly blue, so the parts can be told apart by colour
    // later: 200 / 255 is 0.78, above the 0.7 tested, and 30 / 255 is 0.12.
    ASSERT_TRUE(writePlainPicture(side, 4, 200, 30, 30));
    ASSERT_TRUE(writePlainPicture(main, 4, 30, 30, 200));
    for (double width : {4.0, 10.0}) {
        SCOPED_TRACE(width);
        // Length grows with the width, so both widths give 5 * width / (width / 2) = 10 tiles and
        // the same checks serve at two scales.
        KtArray<RkGePoint*>& line = mLists.points({RkGePoint(0, 0, 0), RkGePoint(5 * width, 0, 0)});
        ASSERT_EQ(mFrame->road(line, width, "", side.string().c_str(), main.string().c_str(), ""), 1);
        osg::Group* road = mFrame->modelNode()->asGroup();
        osg::Group* tiles = road->getChild(0)->asGroup();
        ASSERT_EQ(tiles->getNumChildren(), 10u);
        for (unsigned int i = 0; i < tiles->getNumChildren(); ++i) {
            osg::Group* tile = tiles->getChild(i)->asGroup();
            ASSERT_EQ(tile->getNumChildren(), 3u) << "the tile and its two railings";
            // In world coordinates: one railing stands on each edge of the
            // road, along the tile, 0.15 × width high above the tile.
            std::vector<osg::BoundingBox> railings;
            for (unsigned int k = 1; k < 3; ++k) {
                // Visiting the railing alone gives bounds in the tile's frame, without the tile's
                // own transform; that is why the placement is applied by hand.
                osg::ComputeBoundsVisitor bounds;
                tile->getChild(k)->accept(bounds);
                osg::BoundingBox box = bounds.getBoundingBox();
                osg::Matrixd placement;
                static_cast<osg::Transform*>(tile)->computeLocalToWorldMatrix(placement, nullptr);
                // Moving just the two extreme corners is enough because this road runs along +x
                // and its tiles are not rotated; a slanted road would need all eight corners.
                railings.push_back(osg::BoundingBox(box._min * placement, box._max * placement));
            }
            const double x0 = i * width / 2;
            // For width 4 this is 0.04: a railing runs from 0.04 before the tile's start to its
            // far end, its centre 0.04 inside the edge, at y = 1.96 or -1.96, and its height goes
            // from 0.04 to 0.64.
            const double inset = width * 0.01;
            for (const osg::BoundingBox& box : railings) {
                EXPECT_NEAR(box.xMin(), x0 - inset, 1e-4);
                EXPECT_NEAR(box.xMax(), x0 + width / 2, 1e-4);
                EXPECT_NEAR(box.zMin(), width / 100, 1e-5);
                EXPECT_NEAR(box.zMax(), width / 100 + 0.15 * width, 1e-4);
                EXPECT_LE(box.yMax() - box.yMin(), 2 * inset + 1e-5);
            }
            EXPECT_NEAR(std::min(railings[0].center().y(), railings[1].center().y()), -width / 2 + inset, 1e-4);
            EXPECT_NEAR(std::max(railings[0].center().y(), railings[1].center().y()), width / 2 - inset, 1e-4);
        }
        // The posts wear the main-railing picture, the panels the side-railing one.
        osg::Group* railing = tiles->getChild(0)->asGroup()->getChild(1)->asGroup();
        ASSERT_EQ(railing->getNumChildren(), 3u);
        auto pictureOf = [&](unsigned int part) {
            const osg::Drawable* drawable = railing->getChild(part)->asGroup()->getChild(0)->asGeode()->getDrawable(0);
            auto* texture = dynamic_cast<const osg::Texture2D*>(
                drawable->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
            // A missing texture or image yields zeros, so the colour comparisons below fail
            // instead of reading through a null pointer.
            return texture && texture->getImage() ? texture->getImage()->getColor(0, 0) : osg::Vec4();
        };
        EXPECT_GT(pictureOf(0).b(), 0.7f);
        EXPECT_GT(pictureOf(1).b(), 0.7f);
        EXPECT_GT(pictureOf(2).r(), 0.7f);
        // The end patches carry none.
        EXPECT_EQ(road->getChild(1)->asGroup()->getChild(0)->asGroup()->getNumChildren(), 1u);
    }
    // Without pictures the railings stand all the same, plain.
    ASSERT_EQ(mFrame->roadSegment(RkGePoint(0, 0, 0), RkGePoint(10, 0, 0), 4.0, "", "", ""), 1);
    osg::Group* tile = mFrame->modelNode()->asGroup()->getChild(0)->asGroup()->getChild(0)->asGroup();
    ASSERT_EQ(tile->getNumChildren(), 3u);
    osg::ComputeBoundsVisitor bounds;
    tile->getChild(2)->accept(bounds);
    EXPECT_NEAR(bounds.getBoundingBox().zMax(), 0.04 + 0.6, 1e-5) << "the railing's top above the tile's frame";
}

TEST_F(SweepsAndRoadsTest, RoadDirectionsLengthsAndDegenerateInput) {
    struct Case {
        const char* name;
        RkGePoint from, to;
        double width;
        size_t tiles;
        osg::Vec3d lastEnd;  // the far corner of the last tile along the road
    };
    // Tile counts round down: 9 / 2 = 4.5 lays 4 and ends at x = 8. The slope is 5 long with tiles
    // of 1, giving 5.
    const Case cases[] = {
        {"backwards along x", RkGePoint(10, 0, 0), RkGePoint(0, 0, 0), 4.0, 5, osg::Vec3d(0, 0, 0)},
        {"3-4-5 slope", RkGePoint(0, 0, 0), RkGePoint(3, 4, 0), 2.0, 5, osg::Vec3d(3, 4, 0)},
        {"remainder left uncovered", RkGePoint(0, 0, 0), RkGePoint(9, 0, 0), 4.0, 4, osg::Vec3d(8, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KtArray<RkGePoint*>& line = mLists.points({c.from, c.to});
        ASSERT_EQ(mFrame->road(line, c.width, "", "", "", ""), 1);
        const std::vector<PlacedTile> tiles = tilesOf(mFrame->modelNode()->asGroup()->getChild(0)->asGroup());
        ASSERT_EQ(tiles.size(), c.tiles);
        // The centre of the last tile's far edge lies on the centre line.
        const osg::BoundingBox& last = tiles.back().bounds;
        const osg::Vec3d direction = osg::Vec3d(c.to.x - c.from.x, c.to.y - c.from.y, 0) /
                                     std::hypot(c.to.x - c.from.x, c.to.y - c.from.y);
        // A tile's position is its right-hand near corner. Half a width to the left reaches the
        // centre line and half a width forward the far edge. On the slope: (3.2, 2.6) + (-0.8,
        // 0.6) + (0.6, 0.8) = (3, 4).
        const osg::Vec3d farCentre = osg::Vec3d(tiles.back().position) +
                                     osg::Vec3d(-direction.y(), direction.x(), 0) * (c.width / 2) +
                                     direction * (c.width / 2);
        EXPECT_NEAR(farCentre.x(), c.lastEnd.x(), 1e-6);
        EXPECT_NEAR(farCentre.y(), c.lastEnd.y(), 1e-6);
        EXPECT_NEAR(last.center().z(), c.width / 100.0, 1e-6);
    }

    // Vertical steps and a width that is not positive lay nothing.
    KtArray<RkGePoint*>& vertical = mLists.points({RkGePoint(1, 1, 0), RkGePoint(1, 1, 5)});
    // road skips the step and still returns 1 with an empty model, whereas roadSegment returns 0
    // for the same two points.
    ASSERT_EQ(mFrame->road(vertical, 4.0, "", "", "", ""), 1);
    EXPECT_EQ(mFrame->modelNode()->asGroup()->getNumChildren(), 0u);
    EXPECT_EQ(mFrame->roadSegment(RkGePoint(1, 1, 0), RkGePoint(1, 1, 5), 4.0, "", "", ""), 0);
    // NaN compares false with every number, so a guard written as width <= 0 would let it through;
    // it needs a case of its own beside 0 and -3.
    for (double width : {0.0, -3.0, std::nan("")}) {
        KtArray<RkGePoint*>& line = mLists.points({RkGePoint(0, 0, 0), RkGePoint(10, 0, 0)});
        ASSERT_EQ(mFrame->road(line, width, "", "", "", ""), 1) << width;
        EXPECT_EQ(mFrame->modelNode()->asGroup()->getNumChildren(), 0u) << width;
        // Here roadSegment returns 1, and even its centre line is left out.
        ASSERT_EQ(mFrame->roadSegment(RkGePoint(0, 0, 0), RkGePoint(10, 0, 0), width, "", "", ""), 1) << width;
        EXPECT_EQ(mFrame->modelNode()->asGroup()->getNumChildren(), 0u) << width;
    }
    // A road whose tiles would pass the cap stops at it.
    KtArray<RkGePoint*>& long_ = mLists.points({RkGePoint(0, 0, 0), RkGePoint(1e9, 0, 0)});
    ASSERT_EQ(mFrame->road(long_, 1.0, "", "", "", ""), 1);
    EXPECT_EQ(mFrame->modelNode()->asGroup()->getNumChildren(), 0u);
}

TEST_F(SweepsAndRoadsTest, RoadSegmentHasARedCentreLine) {
    ASSERT_EQ(mFrame->roadSegment(RkGePoint(0, 0, 0), RkGePoint(10, 0, 0), 4.0, "", "", ""), 1);
    osg::Group* road = mFrame->modelNode()->asGroup();
    // Child 0 holds the tiles and child 1 the centre line; a single segment gets no end patch.
    ASSERT_EQ(road->getNumChildren(), 2u);
    EXPECT_EQ(tilesOf(road->getChild(0)->asGroup()).size(), 5u);
    const osg::Geometry* line = road->getChild(1)->asGeode()->getDrawable(0)->asGeometry();
    EXPECT_EQ(modeOf(line), GLenum(GL_LINE_STRIP));
    // Raised 0.1, the line clears the road surface at 0.04. Index 1 is its end point.
    EXPECT_EQ(verticesOf(line)[1], osg::Vec3(10, 0, 0.1f));
    EXPECT_EQ((*static_cast<const osg::Vec4Array*>(line->getColorArray()))[0], osg::Vec4(1, 0, 0, 0.5f));
}

}  // namespace
