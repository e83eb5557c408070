// The head-up axes and the scene icons: their geometry tables and how the
// axes follow the main camera.
#include "graphics/handlers/HUDAxis.h"
#include "graphics/handlers/SceneIcons.h"

#include <gtest/gtest.h>
#include <osg/BlendColor>
#include <osg/Depth>
#include <osgUtil/CullVisitor>
#include <osgUtil/UpdateVisitor>

namespace {

// (first, count, mode) of each primitive set.
std::vector<std::tuple<int, int, GLenum>> primitiveTable(const osg::Geometry* geometry) {
    // A set that is no osg::DrawArrays, such as an indexed one, fails the cast below and gets no
    // row, so the table lists plain array ranges only, in the order the geometry holds them.
    std::vector<std::tuple<int, int, GLenum>> table;
    for (unsigned int i = 0; i < geometry->getNumPrimitiveSets(); ++i) {
        const auto* arrays = dynamic_cast<const osg::DrawArrays*>(geometry->getPrimitiveSet(i));
        if (arrays) table.emplace_back(arrays->getFirst(), arrays->getCount(), arrays->getMode());
    }
    return table;
}

TEST(HudAxesTest, TheAxesAreThreeColouredLinesInFrontOfTheirViewport) {
    osg::ref_ptr<osg::Geode> axes = createAxes(2.0f);
    // A fatal check, because drawable 0 is dereferenced on the next line.
    ASSERT_EQ(axes->getNumDrawables(), 1u);
    const osg::Geometry* lines = axes->getDrawable(0)->asGeometry();
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(lines->getVertexArray());
    const auto* colours = dynamic_cast<const osg::Vec4Array*>(lines->getColorArray());
    ASSERT_TRUE(vertices && colours);
    // Vertices come in pairs, one pair per axis: the origin, then the end at the length given to
    // createAxes. With 2.0 the ends are (2,0,0), (0,2,0) and (0,0,2). Both ends of a pair share a
    // colour, so a line shows no gradient.
    const osg::Vec3 expectedVertices[] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}, {0, 0, 2}};
    const osg::Vec4 expectedColours[] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},
                                         {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    ASSERT_EQ(vertices->size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ((*vertices)[i], expectedVertices[i]) << i;
        EXPECT_EQ((*colours)[i], expectedColours[i]) << i;
    }
    EXPECT_EQ(lines->getColorArray()->getBinding(), osg::Array::BIND_PER_VERTEX);
    EXPECT_EQ(primitiveTable(lines), (std::vector<std::tuple<int, int, GLenum>>{{0, 6, GL_LINES}}));
    const osg::StateSet* state = axes->getStateSet();
    EXPECT_EQ(state->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
    const auto* depth = dynamic_cast<const osg::Depth*>(state->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // The range 0 to 0.0001 squeezes the lines against the near plane: a fragment at depth 0.5 is
    // stored as 0.00005, nearer than almost all that uses the full range. LESS still sorts the
    // three axes among themselves.
    EXPECT_EQ(depth->getFunction(), osg::Depth::LESS);
    EXPECT_DOUBLE_EQ(depth->getZNear(), 0.0);
    EXPECT_DOUBLE_EQ(depth->getZFar(), 0.0001);
}

TEST(HudAxesTest, OnlyCullTraversalsCopyTheMainRotationAtTheEyeOffset) {
    osg::ref_ptr<osg::Camera> main = new osg::Camera();
    main->setViewMatrixAsLookAt(osg::Vec3d(10, -20, 5), osg::Vec3d(1, 2, 3), osg::Vec3d(0, 0, 1));
    osg::ref_ptr<HUDAxis> hud = new HUDAxis();
    hud->setMainCamera(main);
    const osg::Matrixd before = hud->getViewMatrix();

    // An update visitor must leave the view alone; the copy belongs to the cull traversal tested
    // next.
    osgUtil::UpdateVisitor update;
    hud->accept(update);
    EXPECT_EQ(hud->getViewMatrix(), before);

    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    // Calling traverse directly enters the axes' own override. With accept, the cull visitor's
    // camera handling would come first, and that needs a prepared render stage.
    hud->traverse(*cull);
    osg::Matrixd expected = main->getViewMatrix();
    // Only the translation is replaced, so the 3x3 rotation stays that of the main view and the
    // eye at (10,-20,5) has no influence. A view looks down its negative z, hence the axes stand 8
    // units ahead of the eye.
    expected.setTrans(0, 0, -8);
    EXPECT_EQ(hud->getViewMatrix(), expected);

    // Without its main camera the axes keep the last view.
    const osg::Matrixd last = hud->getViewMatrix();
    // This drops the last owning reference. The axes only observe the camera, so mainCamera()
    // turns null instead of dangling.
    main = nullptr;
    EXPECT_EQ(hud->mainCamera(), nullptr);
    hud->traverse(*cull);
    EXPECT_EQ(hud->getViewMatrix(), last);
    EXPECT_STREQ(hud->className(), "HUDAxis");
    EXPECT_STREQ(hud->libraryName(), "osg");
}

TEST(SceneIconsTest, LightIconsDrawTheirTablesOfLines) {
    using Table = std::vector<std::tuple<int, int, GLenum>>;
    osg::ref_ptr<osgCore::IconPointLight> point = new osgCore::IconPointLight();
    osg::ref_ptr<osgCore::IconSpotLight> spot = new osgCore::IconSpotLight();
    // The ranges follow each other without a gap: 0+72 is 72, 72+4 is 76 and 76+16 is 92, the
    // vertex count checked below. Sixteen vertices drawn as GL_LINES make eight rays.
    EXPECT_EQ(primitiveTable(point->geometry()), (Table{{0, 72, GL_LINE_LOOP}, {72, 4, GL_LINE_LOOP}, {76, 16, GL_LINES}}));
    // Here 5+72 is 77 and 77+8 is 85, again the whole vertex array; the last eight vertices make
    // four separate lines.
    EXPECT_EQ(primitiveTable(spot->geometry()), (Table{{0, 5, GL_LINE_STRIP}, {5, 72, GL_LINE_LOOP}, {77, 8, GL_LINES}}));
    const auto& pointVertices = *static_cast<const osg::Vec3Array*>(point->geometry()->getVertexArray());
    const auto& spotVertices = *static_cast<const osg::Vec3Array*>(spot->geometry()->getVertexArray());
    // The sizes are fatal checks because fixed indices up to 79 are read below.
    ASSERT_EQ(pointVertices.size(), 92u);
    ASSERT_EQ(spotVertices.size(), 85u);
    EXPECT_NEAR(pointVertices[0].x(), 9.0f, 1e-5);                      // circle of radius 9
    EXPECT_NEAR(pointVertices[72].x(), 7.2f, 1e-5);                     // square at 0.8 r
    // The rays start at 76 and take two vertices each, so 79 is the second end of the second ray.
    EXPECT_NEAR(pointVertices[79].length(), 15.0f, 1e-4);               // ray of length 15
    EXPECT_EQ(spotVertices[1], osg::Vec3(0, 0, -22.5f));               // the arrow's tip
    // Vertex 5 is the first of the rim's loop, right after the five vertices of the arrow.
    EXPECT_NEAR(spotVertices[5].x(), 7.5f, 1e-5);                       // the rim at r 7.5 ...
    EXPECT_FLOAT_EQ(spotVertices[5].z(), -15.0f);                       // ... 15 down
    const auto* colour = static_cast<const osg::Vec4Array*>(point->geometry()->getColorArray());
    EXPECT_EQ((*colour)[0], osg::Vec4(0.6f, 0.15f, 0.0f, 1.0f));
    EXPECT_EQ(point->autoTransform()->getAutoRotateMode(), osg::AutoTransform::ROTATE_TO_CAMERA);
    EXPECT_TRUE(spot->autoTransform()->getAutoScaleToScreen());
}

TEST(SceneIconsTest, TheRotationPointIsATransparentGreenSphereOnTop) {
    osg::ref_ptr<osgCore::IconRotatePoint> icon = new osgCore::IconRotatePoint();
    EXPECT_EQ(icon->getName(), "IconRotatePoint");
    EXPECT_EQ(icon->autoTransform()->getName(), "IconRotatePoint");
    EXPECT_EQ(icon->geode()->getName(), "IconRotatePoint");
    EXPECT_EQ(icon->geode()->getDrawable(0)->getName(), "IconRotatePoint");
    ASSERT_EQ(icon->getNumChildren(), 1u);
    // 85 % transparent: the depth-sorted bin with alpha 0.15; drawn over the model.
    const osg::StateSet* transform = icon->autoTransform()->getStateSet();
    ASSERT_NE(transform, nullptr);
    // Bin 10 is drawn after the opaque bin 0, so the model's colours are already there to blend
    // with.
    EXPECT_EQ(transform->getBinNumber(), 10);
    const auto* blend = dynamic_cast<const osg::BlendColor*>(transform->getAttribute(osg::StateAttribute::BLENDCOLOR));
    ASSERT_NE(blend, nullptr);
    // The constant alpha is the opacity: 1 - 0.85 = 0.15.
    EXPECT_NEAR(blend->getConstantColor().a(), 0.15f, 1e-6);
    const auto* depth = dynamic_cast<const osg::Depth*>(transform->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // ALWAYS ignores the stored depth, so the sphere shows even where the model lies in front of
    // it.
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
}

}  // namespace
