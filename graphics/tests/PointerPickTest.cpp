// Picking through the view kernel's camera: a click selects the entity under
// the pointer and toggles back, locked layers are passed over, a box selects
// what lies wholly inside it, and window and world points convert both ways.
#include "ViewHandlerFixture.h"

#include "database/HvApInterface.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbExtents.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/handlers/ScenePicks.h"
#include "shapes/HvSpBox.h"

namespace {

class PointerPickTest : public FrontViewKernelTest {
protected:
    // A left-button event at the window position of the world point.
    osg::ref_ptr<osgGA::GUIEventAdapter> clickAt(const osg::Vec3d& world) const {
        const osg::Vec3d window = worldToWindow(*mKernel->getCamera(), world);
        osg::ref_ptr<osgGA::GUIEventAdapter> event = new osgGA::GUIEventAdapter();
        event->setInputRange(0, 0, 800, 600);
        event->setX(window.x());
        event->setY(window.y());
        return event;
    }
};

TEST_F(PointerPickTest, WindowAndWorldPointsConvertBothWays) {
    const osg::Camera& camera = *mKernel->getCamera();
    for (const osg::Vec3d& point : {osg::Vec3d(0, 0, 1), osg::Vec3d(3.25, 10, -2), osg::Vec3d(-7, -20, 4)}) {
        const osg::Vec3d back = windowToWorld(camera, worldToWindow(camera, point));
        EXPECT_NEAR((back - point).length(), 0.0, 1e-9);
    }
    // The look-at point stands in the middle of the window.
    const osg::Vec3d middle = worldToWindow(camera, osg::Vec3d(0, 0, 1));
    EXPECT_NEAR(middle.x(), 400, 1e-9);
    EXPECT_NEAR(middle.y(), 300, 1e-9);
}

TEST_F(PointerPickTest, AClickSelectsTheNearestEntityAndAToggleClickDeselectsIt) {
    RkDbEntity* front = box(RkGePoint(0, 0, 0), 2);
    RkDbEntity* behind = box(RkGePoint(0, 10, -2), 6);
    RkDbEntity* entity = nullptr;
    osg::Node* node = nullptr;
    ASSERT_TRUE(pickEntityAtPointer(mKernel, *clickAt(osg::Vec3d(0, 0, 1)), entity, node));
    EXPECT_EQ(entity, front);
    EXPECT_EQ(node, groupOf(front));

    EXPECT_TRUE(pickSelectAtPointer(mKernel, *clickAt(osg::Vec3d(0, 0, 1)), true));
    EXPECT_TRUE(selected(front));
    EXPECT_FALSE(selected(behind));
    EXPECT_EQ(countSelected(), 1);
    EXPECT_TRUE(pickSelectAtPointer(mKernel, *clickAt(osg::Vec3d(0, 0, 1)), true));
    EXPECT_FALSE(selected(front));
    EXPECT_EQ(GetCurrentUnSelectionSet()->count(front->objectId()), 1u);
    // Beside the front box the ray meets the one behind.
    EXPECT_TRUE(pickSelectAtPointer(mKernel, *clickAt(osg::Vec3d(2, 0, 3)), true));
    EXPECT_TRUE(selected(behind));
    // Nothing under the pointer: no pick.
    EXPECT_FALSE(pickSelectAtPointer(mKernel, *clickAt(osg::Vec3d(40, 0, 30)), true));
    EXPECT_FALSE(pickSelectAtPointer(nullptr, *clickAt(osg::Vec3d(0, 0, 1)), true));
}

TEST_F(PointerPickTest, EntitiesOnLockedLayersArePassedOver) {
    HvDbLayerTableRecord* layer = nullptr;
    const DbObjectId locked = addLayer(L"Locked", 255, 0, 0, &layer);
    RkDbEntity* front = box(RkGePoint(0, 0, 0), 2, locked);
    RkDbEntity* behind = box(RkGePoint(0, 10, -2), 6);
    layer->setIsLocked(true);
    EXPECT_TRUE(pickSelectAtPointer(mKernel, *clickAt(osg::Vec3d(0, 0, 1)), true));
    EXPECT_FALSE(selected(front));
    EXPECT_TRUE(selected(behind));
}

TEST_F(PointerPickTest, ABoxSelectsWhatItCovers) {
    RkDbEntity* left = box(RkGePoint(-6, 0, 0), 2);
    RkDbEntity* right = box(RkGePoint(6, 0, 0), 2);
    // From above-left of the left box to below-right of it, in normalized window coordinates.
    osg::ref_ptr<osgGA::GUIEventAdapter> start = clickAt(osg::Vec3d(-8, 0, 3));
    osg::ref_ptr<osgGA::GUIEventAdapter> end = clickAt(osg::Vec3d(-4, 0, -1));
    boxSelect(start->getXnormalized(), start->getYnormalized(), mKernel, *end);
    EXPECT_TRUE(selected(left));
    EXPECT_FALSE(selected(right));
    // A box over empty space selects nothing.
    osg::ref_ptr<osgGA::GUIEventAdapter> emptyEnd = clickAt(osg::Vec3d(-1, 0, 2));
    osg::ref_ptr<osgGA::GUIEventAdapter> emptyStart = clickAt(osg::Vec3d(1, 0, 3));
    boxSelect(emptyStart->getXnormalized(), emptyStart->getYnormalized(), mKernel, *emptyEnd);
    EXPECT_FALSE(selected(right));
    // A box that covers no face of an entity wholly (the upper right quarter) leaves it alone.
    osg::ref_ptr<osgGA::GUIEventAdapter> partStart = clickAt(osg::Vec3d(6, 0, 3));
    osg::ref_ptr<osgGA::GUIEventAdapter> partEnd = clickAt(osg::Vec3d(8, 0, 1));
    boxSelect(partStart->getXnormalized(), partStart->getYnormalized(), mKernel, *partEnd);
    EXPECT_FALSE(selected(right));
    EXPECT_EQ(countSelected(), 1);
}

TEST_F(PointerPickTest, TheSmallQueriesUnderThePointer) {
    box(RkGePoint(0, 0, 0), 2);
    KtArray<RkGePoint> points;
    // In and out through the box: front face first.
    EXPECT_FALSE(collectPointerHits(*clickAt(osg::Vec3d(0.3, 0, 1.2)), mKernel, points));
    ASSERT_EQ(points.length(), 2);
    EXPECT_NEAR(points[0].y, -1.0, 1e-5);
    EXPECT_NEAR(points[1].y, 1.0, 1e-5);
    EXPECT_TRUE(collectPointerHits(*clickAt(osg::Vec3d(30, 0, 20)), mKernel, points));
    EXPECT_EQ(points.length(), 0);
    EXPECT_TRUE(isPointerOverEmpty(*clickAt(osg::Vec3d(30, 0, 20)), mKernel));
    osg::Vec3f point(7, 7, 7);
    EXPECT_TRUE(pointUnderPointer(*clickAt(osg::Vec3d(30, 0, 20)), mKernel, point));
    EXPECT_EQ(point, osg::Vec3f(7, 7, 7));
    EXPECT_TRUE(pointUnderPointer(*clickAt(osg::Vec3d(0.5, 0, 1)), mKernel, point));
    EXPECT_NEAR(point.y(), -1.0f, 1e-4);
    RkDbExtents extents;
    EXPECT_TRUE(getModelExtents(extents));
    EXPECT_NEAR(extents.maxPoint().z, 2.0, 1e-9);
}

}  // namespace
