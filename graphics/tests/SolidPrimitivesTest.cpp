// The solids of the world geometry, checked by their vertex tables.
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"

#include <gtest/gtest.h>
#include <osg/AutoTransform>
#include <osg/Geometry>
#include <osg/PositionAttitudeTransform>
#include <osg/ShapeDrawable>

#include <cfloat>

namespace {

// Draws boxes, cylinders, cones, spheres and sign markers through the geometry frame of a draw
// object, then checks the scene graph that results. SetUp gives the frame a group and a current
// geode, and each test reads back what its calls added to them. Boxes and cylinders land as
// drawables in the current geode, while cones and spheres get a geode of their own under a
// positioned transform in the group. The tests address drawables and vertices by index, so the
// order in which faces, caps and rows are emitted is part of what they fix.
class SolidPrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFrame->setEntityGroup(mGroup);
        mFrame->setCurrentGeode(mGeode);
    }
    // The cast is unchecked, so the drawable must be a geometry whose vertex array is a Vec3Array.
    static const osg::Vec3Array& verticesOf(osg::Drawable* drawable) {
        return *static_cast<const osg::Vec3Array*>(drawable->asGeometry()->getVertexArray());
    }
    // Looks at the first primitive set only, and gives null when that is not a DrawArrays.
    static const osg::DrawArrays* primitiveOf(osg::Drawable* drawable) {
        return dynamic_cast<const osg::DrawArrays*>(drawable->asGeometry()->getPrimitiveSet(0));
    }
    // The geode of a cone or sphere, under its positioned transform.
    osg::Geode* roundGeode(const osg::Vec3d& position) {
        // The transform is expected at index 2, behind two children that the group already holds
        // by then.
        auto* placement = dynamic_cast<osg::PositionAttitudeTransform*>(mGroup->getChild(2));
        EXPECT_NE(placement, nullptr);
        // gtest's ASSERT macros need a void function, so a failed lookup returns null here and the
        // caller asserts on it.
        if (!placement) return nullptr;
        EXPECT_EQ(placement->getPosition(), position);
        EXPECT_EQ(placement->getPivotPoint(), osg::Vec3d(0, 0, 0));
        return placement->getChild(0)->asGeode();
    }

    RkVistacoreDraw mDraw;
    // Taken from mDraw, which must stay declared above it because members are initialised in
    // declaration order.
    RkVistacoreGeometry* mFrame = mDraw.geometryFrame();
    osg::ref_ptr<osg::Group> mGroup = new osg::Group();
    osg::ref_ptr<osg::Geode> mGeode = new osg::Geode();
};

TEST_F(SolidPrimitivesTest, BoxIsSixSmoothedQuadsInFaceOrder) {
    ASSERT_EQ(mFrame->box(RkGePoint(0, 0, 0), 2, 4, 1, 0), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 6u);
    osg::BoundingBox bounds;
    for (unsigned int i = 0; i < 6; ++i) {
        EXPECT_EQ(primitiveOf(mGeode->getDrawable(i))->getMode(), static_cast<GLenum>(GL_QUADS));
        EXPECT_EQ(verticesOf(mGeode->getDrawable(i)).size(), 4u);
        EXPECT_NE(mGeode->getDrawable(i)->asGeometry()->getNormalArray(), nullptr);
        bounds.expandBy(mGeode->getDrawable(i)->getBoundingBox());
    }
    // The point given is the centre of the base: 2 wide and 4 deep give x from -1 to 1 and y from
    // -2 to 2, and the height of 1 rises from z 0.
    EXPECT_EQ(bounds._min, osg::Vec3(-1, -2, 0));
    EXPECT_EQ(bounds._max, osg::Vec3(1, 2, 1));
    // Drawable 0 is the face at y = -2, 4 the bottom and 5 the top; the normal checked below
    // points outwards, to -y.
    const osg::Vec3Array& front = verticesOf(mGeode->getDrawable(0));
    EXPECT_EQ(front[0], osg::Vec3(1, -2, 0));
    EXPECT_EQ(front[1], osg::Vec3(1, -2, 1));
    EXPECT_EQ(front[2], osg::Vec3(-1, -2, 1));
    const osg::Vec3Array& bottom = verticesOf(mGeode->getDrawable(4));
    EXPECT_EQ(bottom[0], osg::Vec3(-1, 2, 0));
    EXPECT_EQ(verticesOf(mGeode->getDrawable(5))[0], osg::Vec3(-1, -2, 1));
    EXPECT_NEAR((*static_cast<const osg::Vec3Array*>(mGeode->getDrawable(0)->asGeometry()->getNormalArray()))[0].y(),
                -1.0, 1e-6);

    // A flat box still has six faces; without a geode nothing is drawn.
    ASSERT_EQ(mFrame->box(RkGePoint(), 1, 1, 0, 0), 1);
    EXPECT_EQ(mGeode->getNumDrawables(), 12u);
    // Clearing the entity state drops the current geode, so both calls below return 0 instead of
    // 1.
    mFrame->clearEntityState();
    EXPECT_EQ(mFrame->box(RkGePoint(), 1, 1, 1, 0), 0);
    EXPECT_EQ(mFrame->cylinder(RkGePoint(), 1, 1), 0);
}

TEST_F(SolidPrimitivesTest, UprightBoxRisesFromTheBaseToTheTop) {
    ASSERT_EQ(mFrame->drawUprightBox(RkGePoint(1, 1, 2), RkGePoint(1, 1, 5), 2, 2, 0), 1);
    // The top point is shifted sideways to (3, 4), yet the same bounds are expected as for the
    // first box: only its z counts.
    ASSERT_EQ(mFrame->drawUprightBox(RkGePoint(1, 1, 2), RkGePoint(3, 4, 5), 2, 2, 0), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 12u);
    // Each box adds six faces, so the second one starts at drawable 6.
    for (unsigned int first : {0u, 6u}) {
        osg::BoundingBox bounds;
        for (unsigned int i = first; i < first + 6; ++i) bounds.expandBy(mGeode->getDrawable(i)->getBoundingBox());
        EXPECT_EQ(bounds._min, osg::Vec3(0, 0, 2));
        EXPECT_EQ(bounds._max, osg::Vec3(2, 2, 5));
    }
}

TEST_F(SolidPrimitivesTest, CylinderIsTwoCapsAndASideStrip) {
    ASSERT_EQ(mFrame->cylinder(RkGePoint(1, 2, 3), 2, 5), 1);
    ASSERT_EQ(mGeode->getNumDrawables(), 3u);
    const osg::Vec3Array& top = verticesOf(mGeode->getDrawable(0));
    const osg::Vec3Array& bottom = verticesOf(mGeode->getDrawable(1));
    const osg::Vec3Array& side = verticesOf(mGeode->getDrawable(2));
    EXPECT_EQ(primitiveOf(mGeode->getDrawable(0))->getMode(), static_cast<GLenum>(GL_POLYGON));
    EXPECT_EQ(primitiveOf(mGeode->getDrawable(2))->getMode(), static_cast<GLenum>(GL_QUAD_STRIP));
    // 18 points stand 20 degrees apart, starting at centre x 1 plus radius 2, on z 3 + 5 = 8. The
    // side strip has 18 top and bottom pairs plus the first pair repeated to close it, hence 38.
    ASSERT_EQ(top.size(), 18u);
    ASSERT_EQ(bottom.size(), 18u);
    ASSERT_EQ(side.size(), 38u);
    EXPECT_EQ(top[0], osg::Vec3(3, 2, 8));
    EXPECT_NEAR(top[9].x(), -1.0, 1e-5) << "point 9 lies half a turn round";
    EXPECT_EQ(bottom[0], osg::Vec3(top[17].x(), top[17].y(), 3)) << "the bottom runs backwards";
    EXPECT_EQ(side[0], top[0]);
    // Because the bottom cap runs backwards, its last point, 17, is the one below top point 0.
    EXPECT_EQ(side[1], bottom[17]);
    EXPECT_EQ(side[36], top[0]);
    EXPECT_EQ(side[37], bottom[17]);
}

TEST_F(SolidPrimitivesTest, ConeStandsAQuarterOfItsHeightAboveItsPoint) {
    ASSERT_EQ(mFrame->cone(RkGePoint(1, 1, 1), 2, 4), 1);
    osg::Geode* geode = roundGeode(osg::Vec3d(1, 1, 1));
    ASSERT_NE(geode, nullptr);
    // 20 rows of the slope and, last, the base disc. The 82 vertices of a row are 41 pairs, which
    // make 40 quads.
    ASSERT_EQ(geode->getNumDrawables(), 21u);
    for (unsigned int row = 0; row < 20; ++row) {
        ASSERT_EQ(verticesOf(geode->getDrawable(row)).size(), 82u);
        EXPECT_EQ(primitiveOf(geode->getDrawable(row))->getMode(), static_cast<GLenum>(GL_QUAD_STRIP));
    }
    const osg::Vec3Array& first = verticesOf(geode->getDrawable(0));
    // Vertices are local to the transform, so the position (1, 1, 1) does not show in them. With
    // height 4 the base lies at z 1 and the apex at 5; 20 rows of 0.2 put the first lower edge at
    // 4.8.
    EXPECT_EQ(first[0], osg::Vec3(0, 0, 5)) << "apex at 1.25 times the height";
    EXPECT_NEAR(first[1].z(), 4.8, 1e-5);
    EXPECT_NEAR(verticesOf(geode->getDrawable(19))[1].x(), 2.0, 1e-5);
    const osg::Vec3Array& base = verticesOf(geode->getDrawable(20));
    // The centre of the disc followed by 41 rim points.
    ASSERT_EQ(base.size(), 42u);
    EXPECT_EQ(base[0], osg::Vec3(0, 0, 1));
    EXPECT_EQ(base[41], osg::Vec3(2, 0, 1));
    EXPECT_EQ(primitiveOf(geode->getDrawable(20))->getMode(), static_cast<GLenum>(GL_TRIANGLE_FAN));
    const auto* down = static_cast<const osg::Vec3Array*>(geode->getDrawable(20)->asGeometry()->getNormalArray());
    EXPECT_EQ((*down)[0], osg::Vec3(0, 0, -1));
    EXPECT_EQ(mGeode->getNumDrawables(), 0u) << "the cone has its own geode";
}

TEST_F(SolidPrimitivesTest, SphereIsTwentyRowsFromPoleToPole) {
    ASSERT_EQ(mFrame->sphere(RkGePoint(0, 0, 2), 3), 1);
    osg::Geode* geode = roundGeode(osg::Vec3d(0, 0, 2));
    ASSERT_NE(geode, nullptr);
    ASSERT_EQ(geode->getNumDrawables(), 20u);
    for (unsigned int row = 0; row < 20; ++row) ASSERT_EQ(verticesOf(geode->getDrawable(row)).size(), 82u);
    // Even indices hold a row's upper edge and odd ones its lower edge. The rows climb from z -3
    // to 3, whereas the cone's run down from its apex.
    EXPECT_EQ(verticesOf(geode->getDrawable(0))[1], osg::Vec3(0, 0, -3)) << "the first lower edge is the south pole";
    EXPECT_NEAR(verticesOf(geode->getDrawable(19))[0].z(), 3.0, 1e-5);
    const auto* normals = static_cast<const osg::Vec3Array*>(geode->getDrawable(10)->asGeometry()->getNormalArray());
    EXPECT_NEAR((*normals)[0].length(), 1.0, 1e-5);
}

TEST_F(SolidPrimitivesTest, SignBaseFacesTheScreenWithWhatWasDrawnOrAFiftyUnitBox) {
    ASSERT_EQ(mFrame->signBase(RkGePoint(4, 5, 6)), 1);
    auto* marker = dynamic_cast<osg::AutoTransform*>(mGroup->getChild(2));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_SCREEN);
    EXPECT_TRUE(marker->getAutoScaleToScreen());
    EXPECT_EQ(marker->getMinimumScale(), 0.0);
    EXPECT_EQ(marker->getMaximumScale(), FLT_MAX);
    EXPECT_EQ(marker->getPosition(), osg::Vec3d(4, 5, 6));
    auto* cube = dynamic_cast<osg::ShapeDrawable*>(marker->getChild(0)->asGeode()->getDrawable(0));
    ASSERT_NE(cube, nullptr);
    // Nothing has been drawn yet, so the marker gets the default box, whose half length of 25
    // makes the fifty units.
    EXPECT_FLOAT_EQ(static_cast<const osg::Box*>(cube->getShape())->getHalfLengths().x(), 25.0f);

    // What the entity drew moves under the marker.
    ASSERT_EQ(mFrame->box(RkGePoint(), 1, 1, 1, 0), 1);
    ASSERT_EQ(mFrame->signBase(RkGePoint()), 1);
    // The newest marker is the group's last child; index 2 still holds the first one.
    auto* second = dynamic_cast<osg::AutoTransform*>(mGroup->getChild(mGroup->getNumChildren() - 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getChild(0), mGeode.get());
    // The geode has been moved, not shared: it now hangs under the marker and has left the group.
    EXPECT_FALSE(mGroup->containsNode(mGeode));
}

}  // namespace
