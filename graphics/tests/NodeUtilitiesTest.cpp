// The node utilities and the scene visitors.
#include "database/HvDbCmColor.h"
#include "graphics/handlers/GeometryNumsVisitor.h"
#include "graphics/handlers/NodeSmoothVisitor.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/TextureVisitor.h"

#include <gtest/gtest.h>
#include <osg/BlendColor>
#include <osg/BlendFunc>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/Texture2D>
#include <osgText/Text>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include <algorithm>
#include <vector>

namespace {

// Tests free functions that colour, fade, hide, light and reorder scene nodes, and visitors that
// count geometries, collect textures and add normal lines. The tests build a small scene by hand,
// run the helper or visitor on it, and read the outcome back from the node's mask, state set or
// children. One test goes further: it runs a real cull traversal without a window, sorts the bins
// and flattens them into a draw order. The helper below creates a state set when the node has
// none, so a node without a material gives null.
osg::Material* materialOf(osg::Node* node) {
    return dynamic_cast<osg::Material*>(node->getOrCreateStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
}

// Follows one node through three colourings. The first makes the material, the second must
// recolour that same object, and the third must also clear a material with another name from a
// child.
TEST(NodeUtilitiesTest, MaterialColourIsTheNamedMaterialReusedOnceMade) {
    osg::ref_ptr<osg::Group> node = new osg::Group();
    setNodeMaterialColor(node, 255, 0, 0, osg::StateAttribute::ON);
    osg::Material* material = materialOf(node);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), kDefaultMaterialName);
    // Byte colours arrive as fractions of 255, so 255, 0, 0 reads back as 1, 0, 0 with alpha 1.
    // Reading the back face for diffuse and the front face for ambient shows that neither is
    // limited to a single side.
    EXPECT_EQ(material->getDiffuse(osg::Material::BACK), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(material->getAmbient(osg::Material::FRONT), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(material->getSpecular(osg::Material::FRONT), osg::Vec4(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(material->getShininess(osg::Material::FRONT), 128.0f);
    EXPECT_EQ(node->getStateSet()->getMode(GL_RESCALE_NORMAL), osg::StateAttribute::ON);
    EXPECT_EQ(node->getDataVariance(), osg::Object::DYNAMIC);
    setNodeMaterialColor(node, 0, 255, 0, osg::StateAttribute::OVERRIDE);
    // Pointer equality, not equal values: a second colouring with another override flag must not
    // replace the attribute, or anyone holding the material would go on changing a detached one.
    EXPECT_EQ(materialOf(node), material);
    HvDbCmColor colour;
    ASSERT_TRUE(getNodeMaterialColor(node, colour));
    EXPECT_EQ(colour, HvDbCmColor(0, 255, 0));

    // A foreign material below the node goes; the node's own stays.
    osg::ref_ptr<osg::Group> child = new osg::Group();
    // The plain pointer is owned by the child's state set from setAttribute on. Once the colouring
    // below has taken the attribute out, this pointer must not be used again, so the check looks
    // at the state set instead.
    auto* foreign = new osg::Material();
    foreign->setName("imported");
    child->getOrCreateStateSet()->setAttribute(foreign);
    node->addChild(child);
    setNodeMaterialColor(node, 1, 2, 3, osg::StateAttribute::ON);
    EXPECT_EQ(child->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
    osg::ref_ptr<osg::Group> bare = new osg::Group();
    // Without a material the getter answers false, so callers have to test the result before they
    // use the colour.
    EXPECT_FALSE(getNodeMaterialColor(bare, colour));
    // A null node is accepted; reaching the end of the test is the check.
    setNodeMaterialColor(nullptr, 1, 2, 3, osg::StateAttribute::ON);
}

TEST(NodeUtilitiesTest, TransparencyUsesTheDepthSortedBinWithConstantAlpha) {
    osg::ref_ptr<osg::Group> node = new osg::Group();
    // The values lie just outside the range 0 to 100. Such a call must return before it creates a
    // state set, which is why the state set is still null after each.
    for (int outside : {101, -1}) {
        setNodeTransparency(node, outside, osg::StateAttribute::ON);
        EXPECT_EQ(node->getStateSet(), nullptr);
    }
    setNodeTransparency(node, 50, osg::StateAttribute::ON);
    // The pointer is kept across the second call, so the checks after that call show the same
    // state set being changed back in place.
    osg::StateSet* state = node->getStateSet();
    EXPECT_EQ(state->getBinNumber(), 10);
    EXPECT_EQ(state->getBinName(), "DepthSortedBin");
    EXPECT_EQ(state->getMode(GL_BLEND), osg::StateAttribute::ON);
    auto* function = dynamic_cast<osg::BlendFunc*>(state->getAttribute(osg::StateAttribute::BLENDFUNC));
    ASSERT_NE(function, nullptr);
    // With these factors the weight comes from the blend colour and not from the alpha of a
    // material or texture: the result is source × alpha + background × (1 − alpha).
    EXPECT_EQ(function->getSource(), static_cast<GLenum>(GL_CONSTANT_ALPHA));
    EXPECT_EQ(function->getDestination(), static_cast<GLenum>(GL_ONE_MINUS_CONSTANT_ALPHA));
    auto* blend = dynamic_cast<osg::BlendColor*>(state->getAttribute(osg::StateAttribute::BLENDCOLOR));
    // The value is a transparency in percent and alpha is its complement: 50 gives 1 − 50/100 =
    // 0.5, and 0 further down gives 1.0.
    EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 0.5f);
    setNodeTransparency(node, 0, osg::StateAttribute::ON);
    EXPECT_EQ(state->getBinNumber(), 0);
    EXPECT_EQ(state->getBinName(), "RenderBin");
    EXPECT_EQ(state->getAttribute(osg::StateAttribute::BLENDCOLOR), blend) << "the blend stays, opaque";
    EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 1.0f);
}

// The drawables of a culled bin in the order the bin draws them: its bins
// numbered below 0, its own leaves, then its bins numbered 0 and above.
void drawOrder(const osgUtil::RenderBin& bin, std::vector<const osg::Drawable*>& order) {
    // The bin list is a map ordered by number, so each of the two passes meets its child bins in
    // ascending order.
    for (const auto& [number, child] : bin.getRenderBinList())
        if (number < 0) drawOrder(*child, order);
    // Sorting by depth moves a bin's leaves into this list and empties its state graph list. A bin
    // sorted by state keeps its leaves in the graphs, so reading both lists gives each leaf once.
    for (const osgUtil::RenderLeaf* leaf : bin.getRenderLeafList()) order.push_back(leaf->getDrawable());
    for (const osgUtil::StateGraph* graph : bin.getStateGraphList())
        for (const auto& leaf : graph->_leaves) order.push_back(leaf->getDrawable());
    for (const auto& [number, child] : bin.getRenderBinList())
        if (number >= 0) drawOrder(*child, order);
}

// A transparent entity whose parts carry a transparency of their own (an
// imported multi-mesh) draws its parts among the other transparent
// drawables, back to front, and its opaque parts before all of them.
TEST(NodeUtilitiesTest, TransparentPartsOfATransparentNodeSortWithAllTransparentDrawables) {
    // Makes a 2 × 2 quad that faces along the y axis, centred on x = 0 and z = 0, so its depth
    // depends on y alone. Each quad has a geode of its own because the transparency is set on the
    // node.
    auto quadAt = [](float y) {
        osg::ref_ptr<osg::Geometry> quad = osg::createTexturedQuadGeometry(osg::Vec3(-1, y, -1), osg::Vec3(2, 0, 0),
                                                                           osg::Vec3(0, 0, 2));
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(quad);
        return geode;
    };
    // The eye is at y = -10 looking along +y: the larger y, the farther.
    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::ref_ptr<osg::Group> entity = new osg::Group();  // transparent, with parts of its own
    setNodeTransparency(entity, 30, osg::StateAttribute::ON);
    // Seen from y = -10 the distances are 18 for the far part, 15 for the middle quad, 14 for the
    // opaque part and 11 for the near part. The opaque part lies between transparent ones, so its
    // first place in the result cannot come from depth.
    osg::ref_ptr<osg::Geode> farPart = quadAt(8), nearPart = quadAt(1), opaquePart = quadAt(4);
    setNodeTransparency(farPart, 60, osg::StateAttribute::ON);
    setNodeTransparency(nearPart, 60, osg::StateAttribute::ON);
    setNodeTransparency(opaquePart, 0, osg::StateAttribute::ON);
    entity->addChild(farPart);
    entity->addChild(nearPart);
    entity->addChild(opaquePart);
    osg::ref_ptr<osg::Group> other = new osg::Group();  // transparent as a whole, between the parts
    // The cull traversal by default puts a bin inside the enclosing one, and a nested bin is drawn
    // as one block. The middle quad could then never come between the two parts of the other
    // entity, which is what this scene would reveal.
    setNodeTransparency(other, 30, osg::StateAttribute::ON);
    osg::ref_ptr<osg::Geode> middle = quadAt(5);
    other->addChild(middle);
    root->addChild(entity);
    root->addChild(other);

    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    // The bins refer to graphs and leaves by plain pointer, so this root has to stay alive until
    // the draw order has been read.
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph();
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage();
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 100, 100);
    stage->setViewport(viewport);
    cull->setStateGraph(graph);
    cull->setRenderStage(stage);
    // Keeps the projection's own range of 0.1 to 100, which holds the quads at distances 11 to 18,
    // instead of having it fitted to the scene.
    cull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // The order matters: pushing the model view matrix works out the culling volume from the
    // viewport and projection already on the stacks. The pops below run in reverse.
    cull->pushViewport(viewport);
    cull->pushProjectionMatrix(new osg::RefMatrix(osg::Matrix::perspective(45.0, 1.0, 0.1, 100.0)));
    cull->pushModelViewMatrix(new osg::RefMatrix(osg::Matrix::lookAt(osg::Vec3(0, -10, 0), osg::Vec3(), osg::Vec3(0, 0, 1))),
                              osg::Transform::ABSOLUTE_RF);
    root->accept(*cull);
    cull->popModelViewMatrix();
    cull->popProjectionMatrix();
    cull->popViewport();
    // Until this call the bins hold their leaves as the traversal met them; the back to front
    // order exists only afterwards.
    stage->sort();

    std::vector<const osg::Drawable*> order;
    drawOrder(*stage, order);
    const std::vector<const osg::Drawable*> expected = {opaquePart->getDrawable(0), farPart->getDrawable(0),
                                                        middle->getDrawable(0), nearPart->getDrawable(0)};
    EXPECT_EQ(order, expected);
}

TEST(NodeUtilitiesTest, HidingLightZeroAndDrawingOnTop) {
    osg::ref_ptr<osg::Group> node = new osg::Group();
    setNodeHidden(node, true);
    EXPECT_EQ(node->getNodeMask(), 0u);
    setNodeHidden(node, false);
    // A traversal enters a node when its mask and the node's mask share a bit, so a node shown
    // again is found only by traversals that have bit 0 set.
    EXPECT_EQ(node->getNodeMask(), 1u) << "shown is mask 1, not all bits";
    setNodeHidden(nullptr, true);

    // On a fresh node false gives ON. Each call with true then turns the current mode over, ON to
    // OFF and OFF to ON, so its result depends on what came before.
    switchNodeLight0(node, false);
    EXPECT_EQ(node->getStateSet()->getMode(GL_LIGHT0), osg::StateAttribute::ON);
    switchNodeLight0(node, true);
    EXPECT_EQ(node->getStateSet()->getMode(GL_LIGHT0), osg::StateAttribute::OFF);
    switchNodeLight0(node, true);
    EXPECT_EQ(node->getStateSet()->getMode(GL_LIGHT0), osg::StateAttribute::ON);

    setDrawOnTop(node);  // no first child: nothing
    removeDrawOnTop(node);
    osg::ref_ptr<osg::Group> child = new osg::Group();
    node->addChild(child);
    // Taking the depth state away from a child that never had it must not leave an empty state set
    // behind.
    removeDrawOnTop(node);
    EXPECT_EQ(child->getStateSet(), nullptr) << "never on top: unchanged";
    // The state goes on the first child and not on the node passed in, which is why the checks
    // read the child.
    setDrawOnTop(node);
    auto* depth = dynamic_cast<osg::Depth*>(child->getStateSet()->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    // ALWAYS lets each fragment pass whatever has been drawn before, and the range 0 to 0 writes
    // the nearest possible depth, so later geometry under the usual test stays behind it.
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    EXPECT_EQ(depth->getZNear(), 0.0);
    EXPECT_EQ(depth->getZFar(), 0.0);
    removeDrawOnTop(node);
    EXPECT_EQ(child->getStateSet()->getAttribute(osg::StateAttribute::DEPTH), nullptr);
    // INHERIT is the answer for a mode the state set does not hold: the depth test is handed back
    // to the parents, not switched off.
    EXPECT_EQ(child->getStateSet()->getMode(GL_DEPTH_TEST), osg::StateAttribute::INHERIT);
}

TEST(NodeUtilitiesTest, WinkColourAlternatesOnlyWhileWinking) {
    osg::ref_ptr<osg::Group> node = new osg::Group();
    // The wink reads and changes the node's material colour, so the test gives the node its base
    // colour first.
    setNodeMaterialColor(node, 100, 150, 200, osg::StateAttribute::ON);
    HvDbCmColor colour;
    // Each call with true swaps the colour: from the base 100, 150, 200 to the wink colour 15, 25,
    // 71, and back on the next call. The caller's timer thus sets the rhythm.
    applyWinkColor(node, true, 100, 150, 200);
    getNodeMaterialColor(node, colour);
    EXPECT_EQ(colour, HvDbCmColor(15, 25, 71));
    applyWinkColor(node, true, 100, 150, 200);
    getNodeMaterialColor(node, colour);
    EXPECT_EQ(colour, HvDbCmColor(100, 150, 200));
    applyWinkColor(node, true, 100, 150, 200);
    // The third call left the wink colour showing, and the call with false leaves it there instead
    // of restoring the colour passed in.
    applyWinkColor(node, false, 100, 150, 200);
    getNodeMaterialColor(node, colour);
    EXPECT_EQ(colour, HvDbCmColor(15, 25, 71)) << "ending the wink repaints only the wink colour itself";
}

// ---- Visitors ----

osg::ref_ptr<osg::Geometry> geometryOf(int vertices, int normals, bool withPrimitive = true) {
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> points = new osg::Vec3Array();
    // Vertex i lies at (i, 0, 0) and the normals point along z, so a test can tell from a
    // coordinate which vertex a result belongs to.
    for (int i = 0; i < vertices; ++i) points->push_back(osg::Vec3(i, 0, 0));
    geometry->setVertexArray(points);
    osg::ref_ptr<osg::Vec3Array> directions = new osg::Vec3Array();
    // The count is independent of the vertices, which lets a test build a geometry with too few
    // normals.
    for (int i = 0; i < normals; ++i) directions->push_back(osg::Vec3(0, 0, 1));
    geometry->setNormalArray(directions, osg::Array::BIND_PER_VERTEX);
    if (withPrimitive) geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, vertices));
    return geometry;
}

TEST(SceneVisitorsTest, GeometriesCountOnlyWhenTheyHaveSomethingToDraw) {
    struct Case {
        const char* what;
        std::vector<osg::ref_ptr<osg::Drawable>> drawables;
        int expected;
    };
    // A text is a drawable but no geometry, and a geometry without a primitive set draws nothing
    // despite its vertices; neither may count.
    const Case cases[] = {
        {"text drawables only", {new osgText::Text()}, 0},
        {"geometry without primitives", {geometryOf(3, 3, false)}, 0},
        {"two geometries", {geometryOf(3, 3), geometryOf(1, 1)}, 2},
    };
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Group> group = new osg::Group();
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        group->addChild(geode);
        for (const auto& drawable : c.drawables) geode->addDrawable(drawable);
        // A new counter for each case keeps one case's total out of the next.
        GeometryNumsVisitor counter;
        group->accept(counter);
        EXPECT_EQ(counter.count(), c.expected) << c.what;
    }
}

TEST(SceneVisitorsTest, TexturesAreListedByFileAndByTextureAndForeignMaterialsGo) {
    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    image->setFileName("stone.png");
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    for (int i = 0; i < 2; ++i) {
        osg::ref_ptr<osg::Geometry> geometry = geometryOf(3, 3);
        // Two texture objects share one image. That separates the two listings: one entry by file
        // name, two by texture.
        geometry->getOrCreateStateSet()->setTextureAttribute(0, new osg::Texture2D(image.get()));
        geode->addDrawable(geometry);
    }
    auto* own = new osg::Material();
    // The material name decides what survives the visit: the one with the default name stays on
    // the geode, the imported one on the group above is removed.
    own->setName(kDefaultMaterialName);
    geode->getOrCreateStateSet()->setAttribute(own);
    osg::ref_ptr<osg::Group> group = new osg::Group();
    auto* imported = new osg::Material();
    imported->setName("imported");
    group->getOrCreateStateSet()->setAttribute(imported);
    group->addChild(geode);

    TextureVisitor visitor;
    group->accept(visitor);
    EXPECT_TRUE(visitor.hasTexture());
    EXPECT_EQ(visitor.imageByFileName().size(), 1u);
    EXPECT_EQ(visitor.imageByFileName().at("stone.png"), image.get());
    EXPECT_EQ(visitor.imageByTexture().size(), 2u);
    EXPECT_EQ(group->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), nullptr);
    EXPECT_EQ(geode->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL), own);

    TextureVisitor plain;
    osg::ref_ptr<osg::Geode> untextured = new osg::Geode();
    untextured->accept(plain);
    EXPECT_FALSE(plain.hasTexture());
}

TEST(SceneVisitorsTest, NormalLinesOncePerVertexAndOnlyOnce) {
    struct Case {
        int normals;
        int lines;
    };
    // 100 normals for 100 vertices give a line each; 99 leave one vertex without a normal, and
    // then no line is made at all.
    for (const Case& c : {Case{100, 100}, Case{99, 0}}) {
        osg::ref_ptr<osg::Group> group = new osg::Group();
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(geometryOf(100, c.normals));
        group->addChild(geode);
        NodeSmoothVisitor smoother;
        group->accept(smoother);
        EXPECT_EQ(group->getName(), "IsCheck");
        // The group holds its geode and an added collector. The collector is there even when no
        // lines were made, only empty.
        ASSERT_EQ(group->getNumChildren(), 2u);
        osg::Group* collector = group->getChild(1)->asGroup();
        const unsigned int expectedGeodes = c.lines > 0 ? 1u : 0u;
        ASSERT_EQ(collector->getNumChildren(), expectedGeodes);
        if (c.lines == 0) continue;
        osg::Geode* lines = collector->getChild(0)->asGeode();
        ASSERT_EQ(lines->getNumDrawables(), 100u);
        // Lines follow the vertex order, so drawable 7 starts at (7, 0, 0) and ends one normal
        // further, at (7, 0, 1).
        osg::Geometry* line = lines->getDrawable(7)->asGeometry();
        EXPECT_EQ(line->getName(), "myTestSmooth");
        const auto& ends = *static_cast<const osg::Vec3Array*>(line->getVertexArray());
        EXPECT_EQ(ends[1], osg::Vec3(7, 0, 1));

        // A fresh visitor, so whatever stops the second run cannot be a member of the first one.
        NodeSmoothVisitor again;
        group->accept(again);
        EXPECT_EQ(group->getNumChildren(), 2u) << "a second run adds nothing";
    }
}

}  // namespace
