// The clip-box pick: the exact line and triangle tests, the ordering of the
// octree's candidates along the ray, and the handler on the view fixture's
// boxes with more boxes before and behind the middle one.
#include "ViewHandlerFixture.h"

#include "database/HvDbDatabase.h"
#include "graphics/handlers/ClipPickHandler.h"
#include "graphics/handlers/PickLine.h"
#include "shapes/HvSpTriMesh.h"
#include "spatial/HvOctfinder.h"
#include "spatial/HvOctreeNode.h"

#include <cmath>
#include <limits>

namespace {

TEST(PickTriangleTest, ContainsHasClosedBoundsWithoutTolerance) {
    const PickTriangle triangle(RkGePoint(0, 0, 0), RkGePoint(4, 0, 0), RkGePoint(0, 4, 0));
    struct Case {
        const char* what;
        RkGePoint q;
        bool inside;
    };
    const Case cases[] = {
        {"inside", RkGePoint(1, 1, 0), true},
        {"a corner", RkGePoint(4, 0, 0), true},
        {"the middle of the long edge", RkGePoint(2, 2, 0), true},
        {"on a short edge", RkGePoint(0, 3, 0), true},
        {"just past the long edge", RkGePoint(2, 2.000001, 0), false},
        {"just past a short edge", RkGePoint(-1e-9, 1, 0), false},
        {"beyond a corner along its edge", RkGePoint(5, 0, 0), false},
        // Taken in the plane: height above it plays no part.
        {"above the inside", RkGePoint(1, 1, 7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(triangle.contains(c.q), c.inside);
    }
    // A triangle without area holds nothing, not even its own corners.
    const PickTriangle flat(RkGePoint(0, 0, 0), RkGePoint(1, 1, 1), RkGePoint(2, 2, 2));
    EXPECT_FALSE(flat.contains(RkGePoint(1, 1, 1)));
    EXPECT_FALSE(flat.contains(RkGePoint(0, 0, 0)));
}

TEST(PickLineTest, LinesMeetLinesAndPlanes) {
    const PickLine xAxis(RkGePoint(0, 0, 0), RkGeVector(2, 0, 0));
    double t = -7;
    // The parameter is along the argument line: (3, -2, 0) + t (0, 1, 0) meets it at t = 2.
    EXPECT_TRUE(xAxis.intersectLine(PickLine(RkGePoint(3, -2, 0), RkGeVector(0, 1, 0)), t));
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_FALSE(xAxis.intersectSegmentLine(PickLine(RkGePoint(3, -2, 0), RkGeVector(0, 1, 0)), t));
    EXPECT_TRUE(xAxis.intersectSegmentLine(PickLine(RkGePoint(3, -2, 0), RkGeVector(0, 4, 0)), t));
    EXPECT_DOUBLE_EQ(t, 0.5);
    // Skew and parallel lines do not meet; a line through the origin along it meets at 0.
    EXPECT_FALSE(xAxis.intersectLine(PickLine(RkGePoint(3, -2, 1), RkGeVector(0, 1, 0)), t));
    EXPECT_FALSE(xAxis.commonPlane(PickLine(RkGePoint(3, -2, 1), RkGeVector(0, 1, 0))).has_value());
    EXPECT_FALSE(xAxis.intersectLine(PickLine(RkGePoint(0, 1, 0), RkGeVector(1, 0, 0)), t));
    EXPECT_TRUE(xAxis.intersectLine(PickLine(RkGePoint(5, 0, 0), RkGeVector(-1, 0, 0)), t));
    EXPECT_EQ(t, 0.0);
    // The common plane goes through this line's origin.
    const std::optional<PickLine> plane = xAxis.commonPlane(PickLine(RkGePoint(3, -2, 0), RkGeVector(0, 1, 0)));
    ASSERT_TRUE(plane.has_value());
    EXPECT_TRUE(plane->origin().isEqualTo(xAxis.origin()));

    const PickLine ground(RkGePoint(0, 0, 1), RkGeVector(0, 0, 1));
    EXPECT_TRUE(PickLine(RkGePoint(0, 0, 5), RkGeVector(0, 0, -2)).intersectPlane(ground, t));
    EXPECT_DOUBLE_EQ(t, 2.0);
    // Parallel in the plane: 0; parallel beside it: no meeting.
    t = -7;
    EXPECT_TRUE(PickLine(RkGePoint(4, 4, 1), RkGeVector(1, 0, 0)).intersectPlane(ground, t));
    EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(PickLine(RkGePoint(4, 4, 2), RkGeVector(1, 0, 0)).intersectPlane(ground, t));
    EXPECT_TRUE(PickLine(RkGePoint(1, 2, 3), RkGeVector(1, 1, 0)).containsPoint(RkGePoint(3, 4, 3)));
    EXPECT_FALSE(PickLine(RkGePoint(1, 2, 3), RkGeVector(1, 1, 0)).containsPoint(RkGePoint(3, 4, 4)));
    EXPECT_FALSE(PickLine(RkGePoint(1, 2, 3), RkGeVector(0, 0, 0)).containsPoint(RkGePoint(1, 2, 3)));
}

TEST(PickLineTest, RaysAgainstATriangle) {
    const PickTriangle triangle(RkGePoint(0, 0, 0), RkGePoint(4, 0, 0), RkGePoint(0, 4, 0));
    struct Case {
        const char* what;
        PickLine ray;
        bool hit;
        RkGePoint at;
    };
    const Case cases[] = {
        {"down through the inside", PickLine(RkGePoint(1, 1, 5), RkGeVector(0, 0, -10)), true, RkGePoint(1, 1, 0)},
        {"slanted through a corner", PickLine(RkGePoint(4, -1, 1), RkGeVector(0, 1, -1)), true, RkGePoint(4, 0, 0)},
        {"down beside it", PickLine(RkGePoint(3, 3, 5), RkGeVector(0, 0, -10)), false, RkGePoint()},
        {"parallel above it", PickLine(RkGePoint(1, 1, 5), RkGeVector(1, 0, 0)), false, RkGePoint()},
        // The whole line counts: a triangle behind the start is met too.
        {"away from it", PickLine(RkGePoint(1, 1, 5), RkGeVector(0, 0, 10)), true, RkGePoint(1, 1, 0)},
        // In the plane: where it crosses an edge's line within its first unit.
        {"in the plane across an edge", PickLine(RkGePoint(-1, 1, 0), RkGeVector(2, 0, 0)), true, RkGePoint(0, 1, 0)},
        {"in the plane, crossing too far on", PickLine(RkGePoint(-3, 1, 0), RkGeVector(2, 0, 0)), false, RkGePoint()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RkGePoint at(-9, -9, -9);
        EXPECT_EQ(c.ray.intersectTriangle(triangle, at), c.hit);
        if (c.hit) {
            EXPECT_TRUE(at.isEqualTo(c.at)) << at.x << " " << at.y << " " << at.z;
        }
    }
    RkGePoint at;
    const PickTriangle flat(RkGePoint(0, 0, 0), RkGePoint(1, 0, 0), RkGePoint(2, 0, 0));
    EXPECT_FALSE(PickLine(RkGePoint(1, 1, 0), RkGeVector(0, -2, 0)).intersectTriangle(flat, at));
    EXPECT_FALSE(PickLine(RkGePoint(1, 0, 5), RkGeVector(0, 0, -10)).intersectTriangle(flat, at));
}

// The clip pick on the fixture's boxes (2 units, at x = −6, 0, 6 and y = 0,
// standing on z = 0; the right one locked), seen from y = −50, with a box before
// the middle one (y = −10) and one behind it (y = 10). Clicks aim below the
// boxes' top faces, so the ray crosses every box along it.
const osg::Vec3d kAtMiddle(0, 0, 0.5);

class ClipPickTest : public ViewHandlerTest {
protected:
    void SetUp() override {
        ViewHandlerTest::SetUp();
        mFront = box(RkGePoint(0, -10, 0));
        mBack = box(RkGePoint(0, 10, 0));
        mControl.SetClipPickMode(1);
    }
    osg::ref_ptr<ClipPickHandler> clipPick() {
        osg::ref_ptr<ClipPickHandler> made = new ClipPickHandler(mKernel.get());
        made->setStatusControl(&mControl);
        made->setClipBox(&mClipBox);
        made->setEnabled(true);
        return made;
    }
    bool click(ClipPickHandler& handler, const osg::Vec3d& at, int modifiers = 0) {
        return feed(handler, *eventAt(osgGA::GUIEventAdapter::PUSH, at, osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON,
                                      modifiers));
    }

    // From just behind the front box to past the back one.
    osg::BoundingBox mClipBox{-20.0f, -5.0f, -20.0f, 20.0f, 20.0f, 20.0f};
    RkDbEntity* mFront = nullptr;
    RkDbEntity* mBack = nullptr;
};

TEST_F(ClipPickTest, TheNearestEntityInsideTheClipBoxIsSelected) {
    osg::ref_ptr<ClipPickHandler> handler = clipPick();
    EXPECT_FALSE(click(*handler, kAtMiddle));
    EXPECT_TRUE(selected(mMiddle));
    EXPECT_FALSE(mFront->isHighlight());
    EXPECT_FALSE(mBack->isHighlight());
    EXPECT_EQ(countSelected(), 1);
    // The octree is listed by name in the database's index manager.
    HvOctfinder* manager = nullptr;
    db()->getOctfinder(manager, KtDb::kForRead);
    ASSERT_NE(manager, nullptr);
    IndexBase* index = nullptr;
    EXPECT_TRUE(manager->FindIndex(index, ClipPickHandler::kIndexName));

    // A box that starts behind the middle one leaves only the back box.
    restoreNodeColor(groupOf(mMiddle));
    mClipBox.set(-20.0f, 5.0f, -20.0f, 20.0f, 20.0f, 20.0f);
    click(*handler, kAtMiddle);
    EXPECT_TRUE(selected(mBack));
    EXPECT_FALSE(mMiddle->isHighlight());
    // No text command follows the selection.
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(ClipPickTest, ClicksThatSelectNothing) {
    osg::ref_ptr<ClipPickHandler> handler = clipPick();
    struct Case {
        const char* what;
        int mode;
        int modifiers;
        osg::Vec3d at;
    };
    const Case cases[] = {
        {"clip-pick mode 0", 0, 0, kAtMiddle},
        {"clip-pick mode 3", 3, 0, kAtMiddle},
        {"left Ctrl alone", 1, osgGA::GUIEventAdapter::MODKEY_LEFT_CTRL, kAtMiddle},
        {"left Shift alone", 2, osgGA::GUIEventAdapter::MODKEY_LEFT_SHIFT, kAtMiddle},
        {"over empty space", 1, 0, kOnNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mControl.SetClipPickMode(c.mode);
        EXPECT_FALSE(click(*handler, c.at, c.modifiers));
        EXPECT_EQ(countSelected(), 0);
    }
    mControl.SetClipPickMode(2);
    const unsigned leftAndRight = osgGA::GUIEventAdapter::LEFT_MOUSE_BUTTON | osgGA::GUIEventAdapter::RIGHT_MOUSE_BUTTON;
    feed(*handler, *eventAt(osgGA::GUIEventAdapter::PUSH, kAtMiddle, leftAndRight));
    handler->setClipBox(nullptr);
    click(*handler, kAtMiddle);
    handler->setClipBox(&mClipBox);
    handler->setEnabled(false);
    click(*handler, kAtMiddle);
    EXPECT_EQ(countSelected(), 0);
    // A clip box that holds nothing on the ray selects nothing.
    handler->setEnabled(true);
    mClipBox.set(-20.0f, 15.0f, -20.0f, 20.0f, 20.0f, 20.0f);
    click(*handler, kAtMiddle);
    EXPECT_EQ(countSelected(), 0);
}

TEST_F(ClipPickTest, ErasedAndResetEntitiesAreNeverPicked) {
    osg::ref_ptr<ClipPickHandler> handler = clipPick();
    click(*handler, kAtMiddle);
    ASSERT_TRUE(selected(mMiddle));
    restoreNodeColor(groupOf(mMiddle));
    // The middle box erased: the octree is built again and the back box is next.
    RkDbEntity* opened = nullptr;
    ASSERT_EQ(hvdbOpenEntityById(opened, mMiddle->objectId(), 1), 0);
    opened->erase();
    opened->close();
    mSession->handOver();
    click(*handler, kAtMiddle);
    EXPECT_TRUE(selected(mBack));
    restoreNodeColor(groupOf(mBack));

    // A reset model frees every entity the octree was built over; the new
    // model's entities are picked (the sanitizer build catches any use of
    // the freed ones).
    db()->resetmodel();
    mSession->handOver();
    RkDbEntity* front = box(RkGePoint(0, -10, 0));
    RkDbEntity* middle = box(RkGePoint(0, 0, 0));
    click(*handler, kAtMiddle);
    EXPECT_TRUE(selected(middle));
    EXPECT_FALSE(front->isHighlight());
}

// A closed cube of triangles, edge 2, standing on z = 0 around the z axis,
// placed by its entity matrix: turned by 30 degrees about z and moved to
// (10, 2, 0). The pick's ray meets it only where the matrix put it.
TEST_F(ClipPickTest, AnEntityMovedAndTurnedByItsMatrixIsPickedWhereItStands) {
    auto* cube = new HvSpTriMesh();
    KtArray<RkGePoint> corners;
    for (int i = 0; i < 8; ++i) corners.append(RkGePoint(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 2 : 0));
    cube->PointArray(corners);
    KtArray<int> faces;
    for (int index : {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5})
        faces.append(index);
    cube->FaceIndexArray(faces);
    RkGeMatrix placement = RkGeMatrix::rotation(osg::PI / 6, RkGeVector(0, 0, 1)) *
                           RkGeMatrix::translation(RkGeVector(10, 2, 0));
    cube->SetHvDbEntityMartix(placement);
    addEntity(cube);
    mSession->handOver();
    // Where the scene shows it: its bounds in the scene are the turned cube's.
    const osg::BoundingSphere shown = groupOf(cube)->getBound();
    ASSERT_NEAR(shown.center().x(), 10.0, 1e-3);
    ASSERT_NEAR(shown.center().y(), 2.0, 1e-3);

    osg::ref_ptr<ClipPickHandler> handler = clipPick();
    click(*handler, osg::Vec3d(10, 2, 1));
    EXPECT_TRUE(selected(cube));
    EXPECT_EQ(countSelected(), 1);
}

// Candidates made by hand over the fixture's boxes: their extents are what
// the octree would answer, the triangles are the boxes' own.
class NearestClipHitTest : public ViewHandlerTest {
protected:
    HvNodeData* candidate(const RkDbEntity* entity, const RkGePoint& min, const RkGePoint& max) {
        mEntries.push_back(std::make_unique<HvIndexEntry>(entity));
        mItems.push_back(std::make_unique<HvNodeData>(mEntries.back().get(), RkDbExtents(min, max)));
        return mItems.back().get();
    }
    static HvNodeData* nearest(const RkGePoint& start, const RkGePoint& end, std::initializer_list<HvNodeData*> list) {
        KtArray<HvNodeData*> candidates;
        for (HvNodeData* item : list) candidates.append(item);
        return nearestClipHit(start, end, candidates);
    }

    std::vector<std::unique_ptr<HvIndexEntry>> mEntries;
    std::vector<std::unique_ptr<HvNodeData>> mItems;
};

TEST_F(NearestClipHitTest, CandidatesAreTriedByWhereTheRayEntersTheirBoxes) {
    // The ray runs along y at x = 0, z = 0.5 from y = −20 (through the middle box).
    const RkGePoint start(0, -20, 0.5), end(0, 20, 0.5);
    // Entered 2.0 from the start: the middle box's faces y = ±1 cross the ray's line.
    HvNodeData* nearMiddle = candidate(mMiddle, RkGePoint(-1, -18, -1), RkGePoint(1, 1, 1));
    // Entered 5.0 from the start, with the left box's triangles, off the ray.
    HvNodeData* farLeft = candidate(mLeft, RkGePoint(-1, -15, -1), RkGePoint(1, 1, 1));
    EXPECT_EQ(nearest(start, end, {farLeft, nearMiddle}), nearMiddle);
    // The nearer one's triangles missed: the farther is tried next.
    HvNodeData* nearLeft = candidate(mLeft, RkGePoint(-1, -18, -1), RkGePoint(1, 1, 1));
    HvNodeData* farMiddle = candidate(mMiddle, RkGePoint(-1, -15, -1), RkGePoint(1, 1, 1));
    EXPECT_EQ(nearest(start, end, {nearLeft, farMiddle}), farMiddle);
    EXPECT_EQ(nearest(start, end, {nearLeft, farLeft}), nullptr);

    // A box that holds the start is answered at once, its triangles untested.
    HvNodeData* holdsStart = candidate(mLeft, RkGePoint(-1, -21, 0), RkGePoint(1, -19, 1));
    EXPECT_EQ(nearest(start, end, {nearMiddle, holdsStart}), holdsStart);

    // A ray parallel to a box's faces outside its slab never enters it.
    HvNodeData* besideRay = candidate(mMiddle, RkGePoint(2, -18, -1), RkGePoint(3, 1, 1));
    EXPECT_EQ(nearest(start, end, {besideRay}), nullptr);
    // A box behind the start is never entered either.
    HvNodeData* behind = candidate(mMiddle, RkGePoint(-1, -30, -1), RkGePoint(1, -25, 1));
    EXPECT_EQ(nearest(start, end, {behind}), nullptr);
    // Candidates without an entity are passed over.
    HvNodeData* noEntity = candidate(nullptr, RkGePoint(-1, -21, 0), RkGePoint(1, -19, 1));
    EXPECT_EQ(nearest(start, end, {noEntity, farMiddle}), farMiddle);
}

}  // namespace
