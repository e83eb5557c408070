// Box selection through a camera that looks from (0, 0, 10) at the origin
// (60-degree field of view, near 1, far 100); the rectangle is the middle of
// the window, -0.5 to 0.5 in both normalised coordinates.

#include "graphics/handlers/ChangeLineLineSegmentIntersector.h"
#include "graphics/handlers/ChangePolytopeIntersector.h"

#include <gtest/gtest.h>
#include <osg/Camera>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <vector>

namespace {

using osgUtil::ChangePolytopeIntersector;

// Puts all corners into one primitive set of the given mode, so four corners make one quad by
// default. An empty list gives a draw of zero vertices, which the "no vertices" case relies on.
osg::ref_ptr<osg::Geometry> boxGeometry(const std::vector<osg::Vec3>& corners, GLenum mode = GL_QUADS) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    geometry->setVertexArray(new osg::Vec3Array(corners.begin(), corners.end()));
    geometry->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(corners.size())));
    return geometry;
}

// A square of the half size around (x, y) at depth z.
osg::ref_ptr<osg::Geometry> boxSquare(float x, float y, float z, float half) {
    return boxGeometry({{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z}, {x - half, y + half, z}});
}

// The numbers in the cases below depend on this camera. At z = 0, ten units from the eye, half the
// view's height is 10 * tan(30°), about 5.77, and half its width 4/3 of that, about 7.70. The
// middle rectangle takes half of each, so it covers x to about ±3.85 and y to about ±2.89.
osg::ref_ptr<osg::Camera> selectionCamera(osg::Node* scene) {
    osg::ref_ptr<osg::Camera> camera = new osg::Camera();
    camera->setViewport(0, 0, 800, 600);
    camera->setProjectionMatrixAsPerspective(60.0, 800.0 / 600.0, 1.0, 100.0);
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, 0, 10), osg::Vec3d(0, 0, 0), osg::Vec3d(0, 1, 0));
    camera->addChild(scene);
    return camera;
}

// Selects with the middle rectangle through the camera, with the library's walk.
osg::ref_ptr<ChangePolytopeIntersector> boxSelect(osg::Node* scene) {
    osg::ref_ptr<ChangePolytopeIntersector> intersector =
        new ChangePolytopeIntersector(osgUtil::Intersector::PROJECTION, -0.5, -0.5, 0.5, 0.5);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    // The camera is a temporary that lives until accept returns. An osg::NodePath holds plain
    // pointers, so the camera's entry in a hit's path must not be dereferenced afterwards; the
    // tests only compare path entries.
    selectionCamera(scene)->accept(visitor);
    return intersector;
}

// One drawable, the name given to its geode and the number of hits expected from the middle
// rectangle.
struct BoxCase {
    const char* name;
    osg::ref_ptr<osg::Geometry> drawable;
    const char* geodeName;
    size_t hits;
};

}  // namespace

// A plane (a, b, c, d) keeps the points with ax + by + cz + d >= 0. The four sides therefore read
// straight from the rectangle: the minimum x of -0.25 gives (1, 0, 0, 0.25) and the maximum x of
// 0.75 gives (-1, 0, 0, 0.75). The fifth plane bounds the near side, and there is none for the far
// side.
TEST(BoxSelectionTest, ConstructionGivesFivePlanes) {
    osg::ref_ptr<ChangePolytopeIntersector> projection =
        new ChangePolytopeIntersector(osgUtil::Intersector::PROJECTION, -0.25, -0.5, 0.75, 0.5);
    const osg::Polytope::PlaneList& planes = projection->getPolytope().getPlaneList();
    ASSERT_EQ(planes.size(), 5u);
    EXPECT_EQ(planes[0], osg::Plane(1, 0, 0, 0.25));
    EXPECT_EQ(planes[1], osg::Plane(-1, 0, 0, 0.75));
    EXPECT_EQ(planes[2], osg::Plane(0, 1, 0, 0.5));
    EXPECT_EQ(planes[3], osg::Plane(0, -1, 0, 0.5));
    EXPECT_EQ(planes[4], osg::Plane(0, 0, 1, 1));
    // The rectangle is uneven in x, so swapped minimum and maximum values would show up in the
    // planes above.
    EXPECT_EQ(projection->getReferencePlane(), planes[4]);
    EXPECT_EQ(projection->getDimensionMask(), 7u);

    osg::ref_ptr<ChangePolytopeIntersector> window =
        new ChangePolytopeIntersector(osgUtil::Intersector::WINDOW, 0, 0, 10, 10);
    // Window depth starts at 0 on the near plane where normalised depth starts at -1, so the fifth
    // plane's constant is 0 here and 1 above.
    EXPECT_EQ(window->getPolytope().getPlaneList()[4], osg::Plane(0, 0, 1, 0));
}

// The partly inside square spans x from 0 to 4 and so passes the rectangle's edge at about 3.85.
// The square at z = -500 still counts, although the camera's far plane is at 100, because the
// selection has no far plane. Points and lines give no hit even when they lie wholly inside.
TEST(BoxSelectionTest, OnlyDrawablesWhollyInsideAreSelected) {
    const std::vector<BoxCase> cases = {
        {"a square wholly inside", boxSquare(0, 0, 0, 1), "", 1},
        {"a square partly inside", boxSquare(2, 0, 0, 2), "", 0},
        {"a large square around the rectangle", boxSquare(0, 0, 0, 50), "", 0},
        {"points inside", boxGeometry({{0, 0, 0}, {0.5f, 0, 0}}, GL_POINTS), "", 0},
        {"lines inside", boxGeometry({{0, 0, 0}, {0.5f, 0.5f, 0}}, GL_LINES), "", 0},
        {"no vertices", boxGeometry({}, GL_TRIANGLES), "", 0},
        {"the selection rectangle itself", boxSquare(0, 0, 0, 1), "BlkRect", 0},
        {"a square beyond the far plane", boxSquare(0, 0, -500, 10), "", 1},
        {"a square behind the eye", boxSquare(0, 0, 20, 1), "", 0},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        // The "BlkRect" case uses the same square as the first case, so the geode's name alone
        // makes the difference between one hit and none.
        geode->setName(c.geodeName);
        geode->addDrawable(c.drawable.get());
        osg::ref_ptr<ChangePolytopeIntersector> selection = boxSelect(geode.get());
        // A wrong count ends the whole test here, so the remaining cases are not run.
        ASSERT_EQ(selection->getIntersections().size(), c.hits);
        EXPECT_EQ(selection->containsIntersections(), c.hits > 0);
        for (const auto& hit : selection->getIntersections()) {
            // A bare hit: only the node path.
            EXPECT_EQ(hit.distance, 0.0);
            EXPECT_EQ(hit.maxDistance, 0.0);
            EXPECT_FALSE(hit.drawable.valid());
            EXPECT_FALSE(hit.matrix.valid());
            EXPECT_EQ(hit.numIntersectionPoints, 0u);
            EXPECT_EQ(hit.primitiveIndex, 0u);
            ASSERT_FALSE(hit.nodePath.empty());
            // The geode is searched for along the path, not expected at its end, because the
            // library's visitor goes on to the drawable as a node of its own.
            EXPECT_NE(std::find(hit.nodePath.begin(), hit.nodePath.end(), geode.get()), hit.nodePath.end());
        }
    }
}

// A shape whose corners all lie on one plane gives no hit, even if it is within the other planes.
// A single corner on a plane does no harm: in the third case (-1, -1, 0) lies on x = -1, y = -1
// and z = 0 at once, but the other three corners are strictly inside and the shape is selected.
TEST(BoxSelectionTest, CornersOnAPlaneAreNotInside) {
    // In model coordinates: the rectangle -1..1 with the plane z >= 0.
    for (const auto& [corners, hits] :
         std::vector<std::pair<std::vector<osg::Vec3>, size_t>>{
             {{{-1, -1, 0}, {-1, 1, 0}, {-1, 1, 1}, {-1, -1, 1}}, 0},   // all on x = -1
             {{{-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}}, 0},     // all on z = 0
             {{{-1, -1, 0}, {0.5f, -0.5f, 1}, {0.5f, 0.5f, 1}, {-0.5f, 0.5f, 1}}, 1},  // one corner on planes
         }) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(boxGeometry(corners));
        osg::ref_ptr<ChangePolytopeIntersector> selection =
            new ChangePolytopeIntersector(osgUtil::Intersector::MODEL, -1, -1, 1, 1);
        osgUtil::IntersectionVisitor visitor(selection.get());
        // The geode takes the visitor directly, with no camera or transform above it, so the
        // corners are tested in the same coordinates as the planes.
        geode->accept(visitor);
        EXPECT_EQ(selection->getIntersections().size(), hits);
    }
}

TEST(BoxSelectionTest, TwoDrawablesOnOnePathGiveTwoHits) {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(boxSquare(-1, 0, 0, 0.5f));
    // The squares span x from -1.5 to -0.5 and from 0.5 to 1.5, both well within the rectangle's
    // ±3.85.
    geode->addDrawable(boxSquare(1, 0, 0, 0.5f));

    // The library's walk reaches each drawable as a node of its own path.
    EXPECT_EQ(boxSelect(geode.get())->getIntersections().size(), 2u);

    // The pick's walk ends both paths at the geode: one path, two hits.
    osg::ref_ptr<ChangePolytopeIntersector> selection =
        new ChangePolytopeIntersector(osgUtil::Intersector::PROJECTION, -0.5, -0.5, 0.5, 0.5);
    ChangeInterSectionVisitor visitor(selection.get());
    selectionCamera(geode.get())->accept(visitor);
    // Both hits must be kept although their paths are equal. The assertion also guards the lines
    // below, which dereference the first and second hits.
    ASSERT_EQ(selection->getIntersections().size(), 2u);
    EXPECT_EQ(selection->getIntersections().begin()->nodePath, std::next(selection->getIntersections().begin())->nodePath);
    EXPECT_EQ(selection->getIntersections().begin()->nodePath.back(), geode.get());
}

// One geode hangs below two transforms. Moved by (1, 0.5) its square spans x from 0.5 to 1.5 and
// is selected; moved by 30 it starts at x = 29.5, far outside. The hit found below a transform
// must also arrive in the intersector that was handed to the visitor.
TEST(BoxSelectionTest, DrawablesBelowTransformsAreFoundThroughClones) {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::ref_ptr<osg::MatrixTransform> inside = new osg::MatrixTransform(osg::Matrix::translate(1.0, 0.5, 0.0));
    osg::ref_ptr<osg::Geode> insideGeode = new osg::Geode();
    insideGeode->addDrawable(boxSquare(0, 0, 0, 0.5f));
    inside->addChild(insideGeode.get());
    osg::ref_ptr<osg::MatrixTransform> outside = new osg::MatrixTransform(osg::Matrix::translate(30.0, 0.0, 0.0));
    outside->addChild(insideGeode.get());
    root->addChild(inside.get());
    root->addChild(outside.get());

    osg::ref_ptr<ChangePolytopeIntersector> selection = boxSelect(root.get());
    ASSERT_EQ(selection->getIntersections().size(), 1u);
    const osg::NodePath& path = selection->getIntersections().begin()->nodePath;
    // The geode is on both paths, so only the transform in the path tells which of its two places
    // was hit.
    EXPECT_NE(std::find(path.begin(), path.end(), inside.get()), path.end());

    selection->reset();
    EXPECT_FALSE(selection->containsIntersections());
}
