// The translate gizmo: its handles' geometry and which handle a pointer event
// reaches along the pick ray.

#include "graphics/handlers/TransAxisDragger.h"

#include <gtest/gtest.h>
#include <osg/Geometry>
#include <osg/Material>
#include <osgGA/GUIActionAdapter>

#include <vector>

namespace {

using osgGA::GUIEventAdapter;

// A dragger asks its action adapter for redraws while it handles events. There is no viewer in
// these tests, so the requests are dropped.
struct QuietActions : osgGA::GUIActionAdapter {
    void requestRedraw() override {}
    void requestContinuousUpdate(bool) override {}
    void requestWarpPointer(float, float) override {}
};

// The child draggers must exist before the geometry is set up, because setup attaches the shapes
// to them. In the other order only the shared geodes would be made and the handles would stay
// empty.
osg::ref_ptr<TransAxisDragger> fullDragger() {
    osg::ref_ptr<TransAxisDragger> dragger = new TransAxisDragger();
    dragger->createChildDraggers();
    dragger->setupDefaultGeometry();
    return dragger;
}

osg::ref_ptr<GUIEventAdapter> pushWith(unsigned int buttons) {
    osg::ref_ptr<GUIEventAdapter> event = new GUIEventAdapter();
    event->setEventType(GUIEventAdapter::PUSH);
    // The mask is the set of buttons held down, so a test can combine several buttons in one push.
    event->setButtonMask(buttons);
    return event;
}

// A pick ray along +y through (0.2, *, 0.3): it crosses every axis line and
// the xz plane, so the handle that takes a push shows its pick colour.
void aimAcrossTheHandles(osgManipulator::PointerInfo& pointer) {
    // The child draggers project a push from these near and far points, not from the recorded hit
    // point. A hit alone would therefore not be enough to turn a handle to its pick colour.
    pointer.setNearFarPoints(osg::Vec3d(0.2, -5.0, 0.3), osg::Vec3d(0.2, 5.0, 0.3));
}

// The diffuse colour a dragger's material shows (black without one).
osg::Vec4 draggerColour(osg::Node* node) {
    // Reads the state set without creating one, so looking at a colour does not change the node.
    // The value without a material is all zeros, alpha included.
    const osg::StateSet* state = node->getStateSet();
    const osg::Material* material =
        state ? dynamic_cast<const osg::Material*>(state->getAttribute(osg::StateAttribute::MATERIAL)) : nullptr;
    return material ? material->getDiffuse(osg::Material::FRONT_AND_BACK) : osg::Vec4();
}

// The vertices of the first drawable of a geode (none when it has no such geometry).
std::vector<osg::Vec3> firstVertices(osg::Node* node) {
    const osg::Geode* geode = node->asGeode();
    // A node that is not a geode gives an empty list, and so does a drawable that is not a
    // geometry. A geode passed in must have at least one drawable.
    const osg::Geometry* geometry = geode ? geode->getDrawable(0)->asGeometry() : nullptr;
    const auto* vertices = geometry ? dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray()) : nullptr;
    return vertices ? std::vector<osg::Vec3>(vertices->begin(), vertices->end()) : std::vector<osg::Vec3>();
}

}  // namespace

// A new dragger has no handles; they appear only with createChildDraggers, and until then the
// accessor returns null.
TEST(TransAxisDraggerTest, IdentityAndEmptyConstruction) {
    osg::ref_ptr<TransAxisDragger> dragger = new TransAxisDragger();
    EXPECT_STREQ(dragger->className(), "TransAxisDragger");
    EXPECT_STREQ(dragger->libraryName(), "osgManipulator");
    osg::ref_ptr<osg::Object> fresh = dragger->cloneType();
    EXPECT_TRUE(dragger->isSameKindAs(fresh.get()));
    EXPECT_EQ(dragger->getNumDraggers(), 0u);
    EXPECT_EQ(dragger->xDragger(), nullptr);
}

TEST(TransAxisDraggerTest, WithoutChildDraggersOnlyTheSharedGeodesAreBuilt) {
    osg::ref_ptr<TransAxisDragger> dragger = new TransAxisDragger();
    dragger->setupDefaultGeometry();
    ASSERT_NE(dragger->lineGeode(), nullptr);
    ASSERT_NE(dragger->cone(), nullptr);
    ASSERT_NE(dragger->pickCylinder(), nullptr);
    EXPECT_EQ(dragger->getNumChildren(), 0u);
    // The geodes are held by the dragger alone and hang under no node, since there are no handles
    // to attach them to.
    EXPECT_EQ(dragger->lineGeode()->getNumParents(), 0u);

    osgManipulator::PointerInfo pointer;
    // The path ends at the dragger itself, so the event reaches it, but there is no handle to pass
    // it to and it is reported as not handled.
    pointer.addIntersection(osg::NodePath{dragger.get()}, osg::Vec3d());
    QuietActions actions;
    EXPECT_FALSE(dragger->handle(pointer, *pushWith(GUIEventAdapter::LEFT_MOUSE_BUTTON), actions));
}

TEST(TransAxisDraggerTest, HandlesHaveTheirGeometryOrientationAndColour) {
    osg::ref_ptr<TransAxisDragger> dragger = fullDragger();
    // Three axis handles and three plane handles.
    ASSERT_EQ(dragger->getNumDraggers(), 6u);

    // Each axis: the shared line (0,0,0)-(0,0,1) and the arrow geode.
    for (osgManipulator::Translate1DDragger* axis : {dragger->xDragger(), dragger->yDragger(), dragger->zDragger()}) {
        ASSERT_EQ(axis->getNumChildren(), 2u);
        // The three axes hold the same line geode, not copies, so a change to it shows on all of
        // them.
        EXPECT_EQ(axis->getChild(0), dragger->lineGeode());
    }
    EXPECT_EQ(firstVertices(dragger->lineGeode()), (std::vector<osg::Vec3>{{0, 0, 0}, {0, 0, 1}}));
    // The arrow's cone sits at the end of the unit line, and the pick cylinder is centred halfway
    // along it at z = 0.5.
    EXPECT_EQ(dragger->cone()->getCenter(), osg::Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(dragger->cone()->getHeight(), 0.1f);
    EXPECT_FLOAT_EQ(dragger->cone()->getRadius(), 0.025f);
    EXPECT_EQ(dragger->pickCylinder()->getCenter(), osg::Vec3(0, 0, 0.5f));

    // The handles are modelled along +z and turned into place by their matrices; OSG multiplies
    // the row vector from the left. The rotated results are compared by distance because of
    // rounding, while z needs no rotation and its matrix is exactly the identity.
    EXPECT_LT((osg::Vec3d(0, 0, 1) * dragger->xDragger()->getMatrix() - osg::Vec3d(1, 0, 0)).length(), 1e-9);
    EXPECT_LT((osg::Vec3d(0, 0, 1) * dragger->yDragger()->getMatrix() - osg::Vec3d(0, 1, 0)).length(), 1e-9);
    EXPECT_TRUE(dragger->zDragger()->getMatrix().isIdentity());
    EXPECT_EQ(dragger->xDragger()->getColor(), osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(dragger->yDragger()->getColor(), osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(dragger->zDragger()->getColor(), osg::Vec4(0, 0, 1, 1));

    // Each plane handle is a square of side 0.5 with one corner at the origin. Its vertices
    // already lie in their own plane, and their order round the square is part of the check.
    const std::pair<osgManipulator::Translate2DDragger*, std::vector<osg::Vec3>> planes[3] = {
        {dragger->xzPlaneDragger(), {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0, 0.5f}, {0, 0, 0.5f}}},
        {dragger->xyPlaneDragger(), {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}}},
        {dragger->yzPlaneDragger(), {{0, 0, 0}, {0, 0.5f, 0}, {0, 0.5f, 0.5f}, {0, 0, 0.5f}}},
    };
    for (const auto& [plane, corners] : planes) {
        ASSERT_EQ(plane->getNumChildren(), 1u);
        EXPECT_EQ(firstVertices(plane->getChild(0)), corners);
    }
}

TEST(TransAxisDraggerTest, RightButtonIsRefused) {
    osg::ref_ptr<TransAxisDragger> dragger = fullDragger();
    osgManipulator::PointerInfo pointer;
    pointer.addIntersection(osg::NodePath{dragger.get(), dragger->xDragger(), dragger->lineGeode()}, osg::Vec3d());
    aimAcrossTheHandles(pointer);
    QuietActions actions;
    // Both buttons are in the mask, so this shows that the right one is enough for a refusal even
    // when the left one is down. The unchanged colour shows that no handle saw the push; the same
    // pointer with the left button alone is then accepted.
    EXPECT_FALSE(dragger->handle(
        pointer, *pushWith(GUIEventAdapter::RIGHT_MOUSE_BUTTON | GUIEventAdapter::LEFT_MOUSE_BUTTON), actions));
    EXPECT_EQ(draggerColour(dragger->xDragger()), dragger->xDragger()->getColor());
    EXPECT_TRUE(dragger->handle(pointer, *pushWith(GUIEventAdapter::LEFT_MOUSE_BUTTON), actions));
    EXPECT_EQ(draggerColour(dragger->xDragger()), dragger->xDragger()->getPickColor());
}

// An axis is thin and easily covered by a plane handle, so it takes precedence over a plane hit
// earlier on the ray. The plane's hit is added first here and the z axis second, and the axis
// still gets the push.
TEST(TransAxisDraggerTest, AxisBehindAPlanarHandleTakesTheEvent) {
    osg::ref_ptr<TransAxisDragger> dragger = fullDragger();
    osgManipulator::PointerInfo pointer;
    pointer.addIntersection(osg::NodePath{dragger.get(), dragger->xzPlaneDragger(), dragger->xzPlaneDragger()->getChild(0)},
                            osg::Vec3d(0.2, 0, 0.2));
    pointer.addIntersection(osg::NodePath{dragger.get(), dragger->zDragger(), dragger->lineGeode()},
                            osg::Vec3d(0, 0, 0.3));
    aimAcrossTheHandles(pointer);
    QuietActions actions;
    // The colour is read before the push so that the later comparison shows the plane was passed
    // over, not merely that it has some other colour.
    const osg::Vec4 planeColour = draggerColour(dragger->xzPlaneDragger());
    EXPECT_TRUE(dragger->handle(pointer, *pushWith(GUIEventAdapter::LEFT_MOUSE_BUTTON), actions));
    EXPECT_EQ(draggerColour(dragger->zDragger()), dragger->zDragger()->getPickColor());
    EXPECT_EQ(draggerColour(dragger->xzPlaneDragger()), planeColour);

    // With the planar handle alone on the ray, the planar handle takes it.
    osgManipulator::PointerInfo planeOnly;
    // A new pointer is used because the first one still holds the hit on the z axis, which would
    // win again.
    planeOnly.addIntersection(osg::NodePath{dragger.get(), dragger->xzPlaneDragger(), dragger->xzPlaneDragger()->getChild(0)},
                              osg::Vec3d(0.2, 0, 0.2));
    aimAcrossTheHandles(planeOnly);
    EXPECT_TRUE(dragger->handle(planeOnly, *pushWith(GUIEventAdapter::LEFT_MOUSE_BUTTON), actions));
    EXPECT_EQ(draggerColour(dragger->xzPlaneDragger()), dragger->xzPlaneDragger()->getPickColor());

    // A hit that does not lead through the dragger is not its business.
    osg::ref_ptr<osg::Group> elsewhere = new osg::Group();
    osgManipulator::PointerInfo away;
    // The hit's node path does not contain the dragger, so the event is refused although the
    // button is the right one for a push.
    away.addIntersection(osg::NodePath{elsewhere.get()}, osg::Vec3d());
    EXPECT_FALSE(dragger->handle(away, *pushWith(GUIEventAdapter::LEFT_MOUSE_BUTTON), actions));
}
