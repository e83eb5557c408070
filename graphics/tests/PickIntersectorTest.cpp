// The pointer pick's segment test and walk, on small hand-built geometries:
// a segment straight down the z axis from (0, 0, 10) to (0, 0, -10), so that
// the plane z = 0 lies at ratio 0.5.

#include "NotifyCapture.h"
#include "graphics/handlers/ChangeLineLineSegmentIntersector.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/MatrixTransform>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Small geometries are built by hand, wrapped in a geode and crossed by one segment, and the hits
// that come back are compared with counts, ratios and corner weights worked out on paper. The
// helpers chain: a geometry goes into a geode, the geode or a group above it into runPick, and the
// returned intersector is read for its hits. Ratios follow from the two end points below as (10 -
// z) / 20, so a surface at z = 5 gives 0.25 and one at z = -5 gives 0.75. The later tests cover
// masks, transforms, k-d trees, not-a-number corners and intersection limits.
const osg::Vec3d kPickStart(0.0, 0.0, 10.0);
const osg::Vec3d kPickEnd(0.0, 0.0, -10.0);

// The array type must be named by the caller, since it cannot be deduced from a nested type such
// as ElementDataType. That is what lets one helper make float, double, two- and four-component
// vertices. One DrawArrays spans the whole list, so an empty list gives a draw of 0 vertices.
template <class ArrayType>
osg::ref_ptr<osg::Geometry> pickGeometry(const std::vector<typename ArrayType::ElementDataType>& corners,
                                         GLenum mode = GL_TRIANGLES) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(new ArrayType(corners.begin(), corners.end()));
    geometry->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(corners.size())));
    return geometry;
}

// Fixes the array type so that callers can pass plain braced corners. The mode is free despite the
// name: the points and lines cases come through here too.
osg::ref_ptr<osg::Geometry> pickTriangles(const std::vector<osg::Vec3>& corners, GLenum mode = GL_TRIANGLES) {
    return pickGeometry<osg::Vec3Array>(corners, mode);
}

// Takes a raw pointer because addDrawable takes a reference of its own. A temporary ref_ptr passed
// in lives until the call is over, and by then the geode keeps the drawable alive.
osg::ref_ptr<osg::Geode> pickGeode(osg::Drawable* drawable) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(drawable);
    return geode;
}

// Runs a pick through the scene; the intersector holds the hits.
osg::ref_ptr<ChangeLineLineSegmentIntersector> runPick(osg::Node* scene, bool useKdTrees = true,
                                                    const osg::Vec3d& start = kPickStart,
                                                    const osg::Vec3d& end = kPickEnd) {
    // A new intersector for each run, so hits from an earlier pick cannot mix with these.
    osg::ref_ptr<ChangeLineLineSegmentIntersector> intersector = new ChangeLineLineSegmentIntersector(start, end);
    ChangeInterSectionVisitor visitor(intersector.get());
    // Has to be set before accept(), which does the whole walk.
    visitor.setUseKdTreeWhenAvailable(useKdTrees);
    scene->accept(visitor);
    return intersector;
}

// A drawable that is not a geometry: it hands its own triangle to the functor.
class LoneTriangleDrawable : public osg::Drawable {
public:
    LoneTriangleDrawable() {
        mCorners[0] = osg::Vec3(-1, -1, 0);
        mCorners[1] = osg::Vec3(1, -1, 0);
        mCorners[2] = osg::Vec3(0, 1, 0);
    }
    // Computed from the same corners that accept() hands out, so the bound and the triangle cannot
    // drift apart.
    osg::BoundingBox computeBoundingBox() const override {
        osg::BoundingBox box;
        for (const osg::Vec3& corner : mCorners) box.expandBy(corner);
        return box;
    }
    // The array goes first, because drawArrays only names a range in it. The functor gets a
    // pointer to the member, not a copy.
    void accept(osg::PrimitiveFunctor& functor) const override {
        functor.setVertexArray(3, mCorners);
        functor.drawArrays(GL_TRIANGLES, 0, 3);
    }
    // The base class answers false, and a caller that asks first would then pass this drawable
    // over.
    bool supports(const osg::PrimitiveFunctor&) const override { return true; }

private:
    osg::Vec3 mCorners[3];
};

struct SegmentCase {
    const char* name;
    osg::ref_ptr<osg::Drawable> drawable;
    size_t hits;
    // Looked at only for cases that expect a hit, as the check runs once per hit found.
    double ratio = 0.5;
};

}  // namespace

TEST(PickIntersectorTest, SegmentAgainstSmallGeometries) {
    // The quad lies at z = 2, hence (10 - 2) / 20 = 0.4. It reaches to x = 3 so that neither
    // diagonal passes through the origin: they cross x = 0 at y = -0.5 and y = 0.5, and a single
    // triangle is hit whichever way the quad is split. The strip is a square whose shared edge,
    // (1, -1) to (-1, 1), does pass through the origin, so it counts twice. The double, two- and
    // four-component cases use corners that surround the segment, so their 0 comes from the vertex
    // type and not from the shape.
    const std::vector<SegmentCase> cases = {
        {"a plain triangle", pickTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}), 1},
        {"a triangle beside the segment", pickTriangles({{1, 1, 0}, {2, 1, 0}, {1, 2, 0}}), 0},
        {"two triangles whose shared edge the segment crosses",
         pickTriangles({{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}), 2},
        {"a degenerate triangle", pickTriangles({{-1, -1, 0}, {-1, -1, 0}, {1, 1, 0}}), 0},
        {"a triangle parallel to the segment", pickTriangles({{-1, 0, -1}, {1, 0, -1}, {0, 0, 1}}), 0},
        {"points", pickTriangles({{0, 0, 0}, {0, 0, 1}, {0, 0, -1}}, GL_POINTS), 0},
        {"lines", pickTriangles({{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}}, GL_LINES), 0},
        {"a quad", pickTriangles({{-1, -1, 2}, {3, -1, 2}, {3, 1, 2}, {-1, 1, 2}}, GL_QUADS), 1, 0.4},
        {"a triangle strip", pickTriangles({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}, GL_TRIANGLE_STRIP), 2},
        {"double-precision vertices",
         pickGeometry<osg::Vec3dArray>({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}), 0},
        {"two-component vertices", pickGeometry<osg::Vec2Array>({{-1, -1}, {1, -1}, {0, 1}}), 0},
        {"four-component vertices",
         pickGeometry<osg::Vec4Array>({{-1, -1, 0, 1}, {1, -1, 0, 1}, {0, 1, 0, 1}}), 0},
        {"no vertices", pickTriangles({}), 0},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        osg::ref_ptr<osg::Geode> geode = pickGeode(c.drawable.get());
        // Declared outside the inner block so that the hits outlive the capture, which ends before
        // the checks report anything.
        osg::ref_ptr<ChangeLineLineSegmentIntersector> hits;
        {
            NotifyCapture quiet;  // the triangle functor's own warnings about vertex arrays
            hits = runPick(geode.get());
        }
        ASSERT_EQ(hits->getIntersections().size(), c.hits);
        for (const auto& hit : hits->getIntersections()) {
            EXPECT_NEAR(hit.ratio, c.ratio, 1e-6);
            EXPECT_EQ(hit.drawable.get(), c.drawable.get());
            // Must stop the test here, since back() on an empty path is undefined.
            ASSERT_FALSE(hit.nodePath.empty());
            // The path ends at the geode; the drawable is reported apart from it.
            EXPECT_EQ(hit.nodePath.back(), geode.get());
        }
    }
}

TEST(PickIntersectorTest, SharedEdgeGivesBothTrianglesAtOneRatio) {
    osg::ref_ptr<osg::Geometry> pair =
        pickTriangles({{-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}});
    osg::ref_ptr<osg::Geode> geode = pickGeode(pair.get());
    osg::ref_ptr<ChangeLineLineSegmentIntersector> hits = runPick(geode.get());
    ASSERT_EQ(hits->getIntersections().size(), 2u);
    auto first = hits->getIntersections().begin();
    auto second = std::next(first);
    // Compared exactly: a tiny difference would let the ratio decide the order, and not the
    // primitive index.
    EXPECT_EQ(first->ratio, second->ratio);
    EXPECT_EQ(first->primitiveIndex, 0u);
    EXPECT_EQ(second->primitiveIndex, 1u);
    // The triangle path lists every corner, the one opposite the edge with weight 0.
    EXPECT_EQ(first->indexList, (std::vector<unsigned int>{0, 1, 2}));
    // The origin is halfway between corner 0 (-1, -1) and corner 1 (1, 1), which gives 0.5 and 0.5
    // and leaves nothing for corner 2.
    EXPECT_EQ(first->ratioList, (std::vector<double>{0.5, 0.5, 0.0}));
    EXPECT_EQ(second->indexList, (std::vector<unsigned int>{3, 4, 5}));
    // The corners run counter-clockwise seen from the start point: the edges (2, 2) and (0, 2)
    // have a cross product of z = 4, so the normal points up at the start.
    EXPECT_NEAR(first->localIntersectionNormal.z(), 1.0f, 1e-6f);
    EXPECT_LT(first->localIntersectionPoint.length(), 1e-9);
    EXPECT_FALSE(first->matrix.valid());
}

TEST(PickIntersectorTest, DrawableThatIsNoGeometryHasNoIndexLists) {
    osg::ref_ptr<osg::Geode> geode = pickGeode(new LoneTriangleDrawable());
    osg::ref_ptr<ChangeLineLineSegmentIntersector> hits = runPick(geode.get());
    ASSERT_EQ(hits->getIntersections().size(), 1u);
    EXPECT_TRUE(hits->getIntersections().begin()->indexList.empty());
    EXPECT_TRUE(hits->getIntersections().begin()->ratioList.empty());
}

TEST(PickIntersectorTest, GeodeMaskIsHonouredDrawableMaskIsNot) {
    osg::ref_ptr<osg::Geometry> triangle = pickTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
    osg::ref_ptr<osg::Geode> geode = pickGeode(triangle.get());
    osg::ref_ptr<osg::Group> root = new osg::Group();
    root->addChild(geode.get());

    triangle->setNodeMask(0);
    EXPECT_EQ(runPick(root.get())->getIntersections().size(), 1u);

    // Put back first, so that only the geode's mask can explain the empty result below.
    triangle->setNodeMask(~0u);
    geode->setNodeMask(0);
    EXPECT_TRUE(runPick(root.get())->getIntersections().empty());
}

TEST(PickIntersectorTest, GeometryBelowATransformIsHitAndSortedWithTheRest) {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::ref_ptr<osg::Geode> plain = pickGeode(pickTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}));
    osg::ref_ptr<osg::Geode> moved = pickGeode(pickTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}}));
    // Lifts its triangle from z = 0 to z = 5. It is added second but has to come out first, which
    // shows that hits are ordered by ratio and not by the walk.
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(osg::Matrix::translate(0.0, 0.0, 5.0));
    transform->addChild(moved.get());
    osg::ref_ptr<osg::Geode> far = pickGeode(pickTriangles({{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}}));
    root->addChild(plain.get());
    root->addChild(transform.get());
    root->addChild(far.get());

    osg::ref_ptr<ChangeLineLineSegmentIntersector> hits = runPick(root.get());
    ASSERT_EQ(hits->getIntersections().size(), 3u);
    std::vector<double> ratios;
    std::vector<osg::Node*> ends;
    for (const auto& hit : hits->getIntersections()) {
        ratios.push_back(hit.ratio);
        ends.push_back(hit.nodePath.back());
    }
    EXPECT_NEAR(ratios[0], 0.25, 1e-6);
    EXPECT_NEAR(ratios[1], 0.5, 1e-6);
    EXPECT_NEAR(ratios[2], 0.75, 1e-6);
    EXPECT_EQ(ends, (std::vector<osg::Node*>{moved.get(), plain.get(), far.get()}));
    const auto& movedHit = *hits->getIntersections().begin();
    ASSERT_TRUE(movedHit.matrix.valid());
    // The local hit is at z = 0; the stored matrix carries it to 5.
    EXPECT_NEAR(movedHit.getWorldIntersectPoint().z(), 5.0, 1e-6);
}

TEST(PickIntersectorTest, KdTreeHitsMatchTheTrianglePath) {
    // A 10 x 10 grid of square cells (two triangles each) on z = 0, from -5 to 5.
    osg::ref_ptr<osg::Geometry> grid = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    for (int y = 0; y <= 10; ++y) {
        // The height grows by 0.2 a column, from 0 at x = -5 to 2 at x = 5, so the surface is
        // tilted and hit ratios vary with x.
        for (int x = 0; x <= 10; ++x) vertices->push_back(osg::Vec3(x - 5.0f, y - 5.0f, 0.2f * x));
    }
    osg::ref_ptr<osg::DrawElementsUInt> cells = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (unsigned y = 0; y < 10; ++y) {
        for (unsigned x = 0; x < 10; ++x) {
            // Rows hold 11 vertices. For x = 2, y = 1 the corner is 13 and the triangles are 13,
            // 14, 25 and 13, 25, 24, sharing the diagonal 13 to 25.
            const unsigned corner = y * 11 + x;
            for (unsigned index : {corner, corner + 1, corner + 12, corner, corner + 12, corner + 11}) {
                cells->push_back(index);
            }
        }
    }
    grid->setVertexArray(vertices.get());
    grid->addPrimitiveSet(cells.get());
    osg::ref_ptr<osg::Geode> geode = pickGeode(grid.get());

    osg::ref_ptr<osg::KdTreeBuilder> builder = new osg::KdTreeBuilder();
    builder->_buildOptions._targetNumTrianglesPerLeaf = 2;
    geode->accept(*builder);
    // Without a tree both runs would take the same path and the comparison would prove nothing.
    ASSERT_NE(dynamic_cast<osg::KdTree*>(grid->getShape()), nullptr);

    for (const osg::Vec2d& at : {osg::Vec2d(0.3, 0.1), osg::Vec2d(-4.6, 4.2), osg::Vec2d(2.71, -3.14),
                                 osg::Vec2d(4.9, 0.55)}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x() << ", " << at.y());
        const osg::Vec3d start(at.x(), at.y(), 10.0);
        // Slanted, yet still inside the grid: the segment from x = 4.9 meets the surface near x =
        // 4.94, short of the border at 5.
        const osg::Vec3d end(at.x() + 0.1, at.y() - 0.2, -10.0);
        osg::ref_ptr<ChangeLineLineSegmentIntersector> withTree = runPick(geode.get(), true, start, end);
        osg::ref_ptr<ChangeLineLineSegmentIntersector> without = runPick(geode.get(), false, start, end);
        ASSERT_EQ(withTree->getIntersections().size(), 1u);
        ASSERT_EQ(without->getIntersections().size(), 1u);
        const auto& a = *withTree->getIntersections().begin();
        const auto& b = *without->getIntersections().begin();
        EXPECT_EQ(a.ratio, b.ratio);
        EXPECT_EQ(a.primitiveIndex, b.primitiveIndex);
        EXPECT_EQ(a.indexList, b.indexList);
        EXPECT_EQ(a.ratioList, b.ratioList);
        EXPECT_EQ(a.localIntersectionNormal, b.localIntersectionNormal);
        EXPECT_EQ(a.nodePath, b.nodePath);
    }

    // On an edge the tree's hits leave out the corner of weight 0, the triangle path keeps it.
    osg::ref_ptr<ChangeLineLineSegmentIntersector> withTree = runPick(geode.get(), true, {0.5, 0.5, 10}, {0.5, 0.5, -10});
    osg::ref_ptr<ChangeLineLineSegmentIntersector> without = runPick(geode.get(), false, {0.5, 0.5, 10}, {0.5, 0.5, -10});
    // The point (0.5, 0.5) is the middle of a cell's diagonal, so both of its triangles are hit.
    ASSERT_EQ(withTree->getIntersections().size(), 2u);
    ASSERT_EQ(without->getIntersections().size(), 2u);
    EXPECT_EQ(withTree->getIntersections().begin()->indexList.size(), 2u);
    EXPECT_EQ(without->getIntersections().begin()->indexList.size(), 3u);
}

TEST(PickIntersectorTest, NotANumberWeightsWriteThreeWarningLines) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only one coordinate is not a number, yet all three weights are expected to come out as nan.
    osg::ref_ptr<osg::Geode> geode = pickGeode(pickTriangles({{nan, 0, 0}, {-1, -1, 0}, {1, 1, 0}}));
    NotifyCapture capture(osg::WARN);
    osg::ref_ptr<ChangeLineLineSegmentIntersector> hits = runPick(geode.get());
    EXPECT_TRUE(hits->getIntersections().empty());
    const std::vector<std::string> lines = capture.at(osg::WARN);
    ASSERT_EQ(capture.messages().size(), 3u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Warning:: Picked up error in TriangleIntersect\n");
    EXPECT_EQ(lines[1], "   (nan 0 0,\t-1 -1 0,\t1 1 0)\n");
    EXPECT_EQ(lines[2], "   (nan,\tnan,\tnan)\n");
}

TEST(PickIntersectorTest, LimitsOfTheLibraryHold) {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    // The far triangle is stored before the near one, so the first found (0.75) differs from the
    // nearest (0.25). That is what tells LIMIT_ONE from LIMIT_NEAREST, and why one per drawable
    // gives 0.75 here and 0.5 from the second geode.
    root->addChild(pickGeode(pickTriangles({{-1, -1, -5}, {1, -1, -5}, {0, 1, -5}, {-1, -1, 5}, {1, -1, 5}, {0, 1, 5}})));
    root->addChild(pickGeode(pickTriangles({{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}})));

    struct LimitCase {
        osgUtil::Intersector::IntersectionLimit limit;
        std::vector<double> ratios;
    };
    for (const LimitCase& c : {LimitCase{osgUtil::Intersector::NO_LIMIT, {0.25, 0.5, 0.75}},
                               LimitCase{osgUtil::Intersector::LIMIT_NEAREST, {0.25}},
                               LimitCase{osgUtil::Intersector::LIMIT_ONE_PER_DRAWABLE, {0.5, 0.75}},
                               LimitCase{osgUtil::Intersector::LIMIT_ONE, {0.75}}}) {
        SCOPED_TRACE(static_cast<int>(c.limit));
        osg::ref_ptr<ChangeLineLineSegmentIntersector> intersector =
            new ChangeLineLineSegmentIntersector(kPickStart, kPickEnd);
        // Set before the walk, which is why runPick, having no such parameter, is not used.
        intersector->setIntersectionLimit(c.limit);
        ChangeInterSectionVisitor visitor(intersector.get());
        root->accept(visitor);
        std::vector<double> ratios;
        // Rounded to two decimals so that whole lists can be compared exactly.
        for (const auto& hit : intersector->getIntersections()) ratios.push_back(std::round(hit.ratio * 100) / 100);
        EXPECT_EQ(ratios, c.ratios);
    }
}
