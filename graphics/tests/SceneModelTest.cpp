// The scene model on the hand-over road (onadd, DealEntArrRelation) and on
// the flat road (add, modi, erase), with the database's own lists.
#include "GraphicsTestSupport.h"

#include "database/HvApInterface.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/OsgNodeUserData.h"
#include "graphics/gs_osg/RkGsOsgMaterialTextureDraw.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVistacoreDraw.h"
#include "graphics/gs_osg/RkVistacoreGeometry.h"
#include "graphics/gs_osg/SceneGraphNames.h"
#include "shapes/HvSpBox.h"

#include <osg/Geode>
#include <osg/Material>

namespace {

// Builds scenes from database entities through RkGsOsgModel and checks the osg groups that come
// out. On the hand-over road a test adds boxes, calls handOver and walks the result by parent and
// child index: root, block group, layer group, one of its two subgroups, entity group, draw group.
// Changes made afterwards reach the next hand-over through touch, which closes the object after a
// write open. On the flat road the tests call add, modi and erase on the model themselves and find
// the entity group directly under the root. Both roads can replace a group, so tests hold the old
// one in a ref_ptr before they compare it.
class SceneModelTest : public SessionTest {
protected:
    RkGsOsgModel* model() const { return mSession->model(); }

    // Boxes with edge 1 at centres 0, 2 and 4 leave a gap of 1 between neighbours. The raw pointer
    // goes straight to addEntity, and no test deletes a box.
    static HvSpBox* newBox(double x = 0) {
        auto* box = new HvSpBox();
        box->Center(RkGePoint(x, 0, 0));
        box->LengthX(1);
        box->LengthY(1);
        box->LengthZ(1);
        return box;
    }
    // Opens the entity or record for writing and closes it: the database
    // queues it for the scene (entities and records have their own close).
    static void touch(RkDbEntity* entity) {
        entity->setOpenMode(KtDb::kForWrite);
        entity->close();
    }
    static void touch(RkDbObject* record) {
        record->setOpenMode(KtDb::kForWrite);
        record->close();
    }
    // The "layerRd" group of a layer record.
    static osg::Group* layerGroupOf(const DbObjectId& layer) {
        // The id must resolve to a record, since object() is used unchecked. A record without a
        // scene node gives null here, and so does a node that has no group yet.
        auto* node = dynamic_cast<RkGsOsgNode*>(layer.object()->gsNode());
        return node ? node->getOsgGroup() : nullptr;
    }
    static osg::Group* child(osg::Node* group, unsigned int index) { return scenegraph::childGroupAt(group, index); }
};

TEST_F(SceneModelTest, HandOverHangsEntitiesUnderTheirBlockAndLayerGroups) {
    const DbObjectId other = addLayer(L"Other", 0, 0, 255);
    RkDbEntity* first = addEntity(newBox(0));
    RkDbEntity* second = addEntity(newBox(2));
    RkDbEntity* third = addEntity(newBox(4), other);
    mSession->handOver();

    // childNames joins the names with a bar, so a name without a bar means exactly one child. The
    // ASSERT guards the index access that follows.
    ASSERT_EQ(childNames(root()), "BlockRd");
    osg::Group* block = child(root(), 0);
    // Two boxes were added without naming a layer and one on Other, so three entities make two
    // layer groups.
    EXPECT_EQ(childNames(block), "layerRd|layerRd");
    // Two steps up from the entity group: the first parent is layerSecondGroup, its parent is
    // layerRd.
    osg::Group* layer = groupOf(first)->getParent(0)->getParent(0);
    EXPECT_EQ(layer->getName(), "layerRd");
    EXPECT_EQ(childNames(layer), "layerRdscribe|layerSecondGroup");
    EXPECT_EQ(groupOf(first)->getParent(0)->getName(), "layerSecondGroup");
    EXPECT_EQ(groupOf(second)->getParent(0), groupOf(first)->getParent(0)) << "one layer, one layer group";
    EXPECT_NE(groupOf(third)->getParent(0), groupOf(first)->getParent(0));
    EXPECT_EQ(layerGroupOf(other), groupOf(third)->getParent(0)->getParent(0));

    osg::Group* entity = groupOf(first);
    // The user data leads from a group back to its node, and the node leads on to the entity. This
    // is how code that holds nothing but an osg group finds what it shows.
    auto* data = dynamic_cast<OsgNodeUserData*>(entity->getUserData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetRkGsOsgNode(), nodeOf(first));
    EXPECT_EQ(nodeOf(first)->getDrawable(), first);
    EXPECT_EQ(childNames(entity), "Entitydeletegate");
    osg::Group* draw = child(entity, 0);
    // The first child has no name, hence the leading bar. It is the geode with six drawables,
    // matching the box's six faces, and the outlines have their own group after it. Other tests
    // rely on this order when they take child 0 or 1.
    ASSERT_EQ(childNames(draw), "|OutLineGp");
    EXPECT_EQ(draw->getChild(0)->asGeode()->getNumDrawables(), 6u);
    EXPECT_EQ(first->IsChangeAttribute(), 0) << "the change flag is cleared after drawing";

    // The scribe group carries the selection material over everything below it.
    osg::StateSet* scribe = child(layer, 0)->getStateSet();
    ASSERT_NE(scribe, nullptr);
    auto* material = dynamic_cast<osg::Material*>(scribe->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "materialRkVistacore");
    // Colour bytes become floats by division by 255, so a blue of 71 is expected as about 0.278.
    EXPECT_FLOAT_EQ(material->getDiffuse(osg::Material::FRONT).b(), 71 / 255.0f);
    EXPECT_FLOAT_EQ(material->getShininess(osg::Material::BACK), 20.0f);
    // Entity groups carry materials of their own, and in osg the state nearer the leaf wins by
    // default. The OVERRIDE bit turns that round, so the selection material shows on the entities
    // hung below.
    EXPECT_TRUE(scribe->getAttributePair(osg::StateAttribute::MATERIAL)->second & osg::StateAttribute::OVERRIDE);
}

TEST_F(SceneModelTest, AnEntityMovedToAnotherLayerTakesItsGroupAlong) {
    const DbObjectId first = addLayer(L"First", 255, 0, 0);
    const DbObjectId second = addLayer(L"Second", 0, 255, 0);
    RkDbEntity* box = addEntity(newBox(), first);
    RkDbEntity* untouched = addEntity(newBox(2), first);
    mSession->handOver();
    // The move takes the group from its old parents, so this reference keeps it alive for the
    // checks below.
    osg::ref_ptr<osg::Group> group = groupOf(box);
    // A selection handler hung the group under the old layer's scribe group too.
    child(layerGroupOf(first), 0)->addChild(group);

    box->setLayer(second);
    touch(box);
    mSession->handOver();
    // Both links have to move: the drawing one under layerSecondGroup and the extra one under the
    // scribe group. The count stays 2 and both parents now belong to the second layer.
    ASSERT_EQ(group->getNumParents(), 2u);
    EXPECT_EQ(group->getParent(0)->getParent(0), layerGroupOf(second));
    EXPECT_EQ(group->getParent(1)->getParent(0), layerGroupOf(second));
    EXPECT_EQ(child(layerGroupOf(second), 1)->getNumChildren(), 1u);
    EXPECT_EQ(child(layerGroupOf(second), 0)->getNumChildren(), 1u);
    EXPECT_EQ(child(layerGroupOf(first), 0)->getNumChildren(), 0u);
    // The untouched box was child 1 of this group and slides to index 0 once the moved one has
    // gone.
    EXPECT_EQ(child(layerGroupOf(first), 1)->getChild(0), groupOf(untouched));
}

TEST_F(SceneModelTest, AnErasedEntityKeepsAnEmptyGroupItsNodeAndItsUserData) {
    RkDbEntity* box = addEntity(newBox());
    mSession->handOver();
    osg::ref_ptr<osg::Group> group = groupOf(box);
    // This is the layerSecondGroup of the layer, the entity group's direct parent, not the layerRd
    // group above it.
    osg::Group* layer = group->getParent(0);

    box->erase();
    touch(box);
    mSession->handOver();
    // On the hand-over road an erased entity loses its drawn content, while the group, its place
    // in the layer and the link to the node stay. The model's own erase goes further and removes
    // these as well.
    EXPECT_EQ(group->getNumChildren(), 0u);
    EXPECT_EQ(group->getParent(0), layer);
    EXPECT_EQ(groupOf(box), group.get());
    EXPECT_NE(group->getUserData(), nullptr);
}

TEST_F(SceneModelTest, AnEntityHandedInAgainKeepsOneGroup) {
    RkDbEntity* box = addEntity(newBox());
    mSession->handOver();
    // Without this reference the replaced group would be freed, the checks on it would read dead
    // memory, and a new group at the same address could pass for the old one.
    osg::ref_ptr<osg::Group> first = groupOf(box);
    // Calling onadd for an entity that already has a group builds a fresh one. The old group must
    // leave its parent and lose its user data, or the scene would show the box twice and two
    // groups would name one node.
    ASSERT_TRUE(model()->onadd(box));
    EXPECT_NE(groupOf(box), first.get());
    EXPECT_EQ(first->getNumParents(), 0u);
    EXPECT_EQ(first->getUserData(), nullptr);
    EXPECT_EQ(countNamed(root(), "Entitydeletegate"), 1);
}

TEST_F(SceneModelTest, AnEntityWithoutALayerToOpenGetsANodeWithoutGroup) {
    HvDbLayerTableRecord* gone = nullptr;
    const DbObjectId erased = addLayer(L"Gone", 1, 2, 3, &gone);
    // The record is erased before the box is put on it, so the box holds an id whose layer cannot
    // be opened. The second box has a default id instead.
    gone->erase();
    RkDbEntity* onErased = addEntity(newBox(), erased);
    RkDbEntity* withoutLayer = addEntity(newBox(2));
    withoutLayer->setLayer(DbObjectId());
    mSession->handOver();
    for (RkDbEntity* entity : {onErased, withoutLayer}) {
        ASSERT_NE(nodeOf(entity), nullptr);
        // A node alone does not prove that something is drawn, so code that uses the group has to
        // check getOsgNode as well.
        EXPECT_EQ(nodeOf(entity)->getOsgNode(), nullptr);
        // A later hand-over passes it over.
        touch(entity);
    }
    mSession->handOver();
    EXPECT_EQ(nodeOf(withoutLayer)->getOsgNode(), nullptr);
    EXPECT_EQ(countNamed(root(), "Entitydeletegate"), 0);
}

TEST_F(SceneModelTest, ObjectListsAreClosedAndEmptiedAlsoWithoutSceneGroups) {
    KtArray<RkDbObject*> empty;
    // An empty list answers false. The list further down answers true although one of its entries
    // is null.
    EXPECT_FALSE(model()->DealEntArrRelation(empty));

    HvDbLayerTableRecord* layer = nullptr;
    addLayer(L"Plain", 1, 2, 3, &layer);
    mSession->handOver();  // the layer gets a node but no group: no entity needed one
    ASSERT_NE(layer->gsNode(), nullptr);
    // A reference, so that records queued by the call under test show up in it. It is emptied
    // first because the length check must count that one close and nothing from the setup.
    KtArray<RkDbObject*>& closed = db()->ImpDatabase()->mClosedObjects;
    closed.removeAll();
    // The test opens the record but does not close it, since closing is the job of
    // DealEntArrRelation.
    layer->setOpenMode(KtDb::kForWrite);
    KtArray<RkDbObject*> objects;
    objects.append(layer);
    objects.append(nullptr);
    EXPECT_TRUE(model()->DealEntArrRelation(objects));
    EXPECT_TRUE(objects.isEmpty());
    ASSERT_EQ(closed.length(), 1) << "the record was closed (after a write open the close queues it)";
    EXPECT_EQ(closed[0], layer);
}

TEST_F(SceneModelTest, LayerRecordsBringTheirStateToTheirGroups) {
    HvDbLayerTableRecord* layer = nullptr;
    const DbObjectId id = addLayer(L"Shown", 10, 200, 30, &layer);
    addEntity(newBox(), id);
    mSession->handOver();
    // The groups exist by now and the box is not touched again, so whatever changes below was
    // brought by the layer record alone.
    layer->setTrans(40);
    layer->setIsOff(true);
    layer->setIsWink(true);
    touch(layer);
    mSession->handOver();

    osg::Group* group = layerGroupOf(id);
    // The state is spread over two levels. Visibility and winking go to the layerRd group, where
    // mask 0 cuts off the whole layer, while colour and render bin go to the group that holds the
    // entities.
    EXPECT_EQ(group->getNodeMask(), 0u);
    EXPECT_EQ(group->getStateSet()->getMode(GL_LIGHT0), osg::StateAttribute::OFF) << "a winking layer toggles light 0";
    osg::StateSet* entities = child(group, 1)->getStateSet();
    // Bin 10 is the one osg uses for its transparent rendering hint, drawn after the default bin
    // 0, so see-through surfaces blend over what is already there.
    EXPECT_EQ(entities->getBinNumber(), 10);
    auto* material = dynamic_cast<osg::Material*>(entities->getAttribute(osg::StateAttribute::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->getDiffuse(osg::Material::FRONT).g(), 200 / 255.0f);
}

TEST_F(SceneModelTest, EachEntityDrawsWithTheFrameAndLeavesItClear) {
    RkDbEntity* box = addEntity(newBox());
    mSession->handOver();
    RkVistacoreGeometry* frame = static_cast<RkVistacoreDraw*>(model()->GiWorldDraw())->geometryFrame();
    // During a draw the frame knows the current group, geode and entity. If one of them stayed
    // set, a later call could add shapes to the box that was drawn last.
    EXPECT_EQ(frame->entityGroup(), nullptr);
    EXPECT_EQ(frame->currentGeode(), nullptr);
    EXPECT_EQ(frame->materialTextureDraw()->boundEntity(), nullptr);
    // So a drawing call outside a draw touches no entity.
    EXPECT_EQ(frame->box(RkGePoint(), 1, 1, 1, 0), 0);
    // Still the geode and the outline group, so the stray box call above added nothing.
    EXPECT_EQ(child(groupOf(box), 0)->getNumChildren(), 2u);
}

TEST_F(SceneModelTest, SingleEntityUpdateRedrawsOnlyWhenItsNodeIsMarked) {
    RkDbEntity* box = addEntity(newBox());
    mSession->handOver();
    osg::Group* draw = child(groupOf(box), 0);
    // The draw group is emptied by hand, so a child found there later must come from a redraw.
    draw->removeChildren(0, draw->getNumChildren());

    nodeOf(box)->setAttributeChanged(0);
    model()->DealSingleEntRelation(box);
    EXPECT_EQ(draw->getNumChildren(), 0u) << "not marked: not redrawn";
    nodeOf(box)->setAttributeChanged(1);
    // A marked node is drawn again into the same draw group. The call answers with the new geode
    // and resets the mark, so the next call would not redraw.
    auto* geode = static_cast<osg::Geode*>(model()->DealSingleEntRelation(box));
    ASSERT_NE(geode, nullptr);
    EXPECT_EQ(geode->getNumDrawables(), 6u);
    EXPECT_EQ(draw->getChild(0), geode);
    EXPECT_EQ(nodeOf(box)->isAttributeChanged(), 0);
    // Erasing the entity is enough to get null here, with no touch or hand-over in between.
    box->erase();
    EXPECT_EQ(model()->DealSingleEntRelation(box), nullptr);
}

TEST_F(SceneModelTest, FlatRoadAddsModifiesAndErasesGroupsUnderTheRoot) {
    RkDbEntity* box = addEntity(newBox());
    ASSERT_TRUE(model()->add(box));
    ASSERT_EQ(root()->getNumChildren(), 1u);
    RkGsOsgNode* node = nodeOf(box);
    osg::ref_ptr<osg::Group> first = groupOf(box);
    EXPECT_EQ(root()->getChild(0), first.get());
    EXPECT_EQ(dynamic_cast<OsgNodeUserData*>(first->getUserData())->GetRkGsOsgNode(), node);
    // On this road the geode and the outlines hang directly in the entity group, without the
    // Entitydeletegate level.
    EXPECT_EQ(childNames(first), "|OutLineGp");

    // A second add reuses the node and replaces the group.
    ASSERT_TRUE(model()->add(box));
    EXPECT_EQ(nodeOf(box), node);
    EXPECT_EQ(root()->getNumChildren(), 1u);
    EXPECT_NE(groupOf(box), first.get());
    EXPECT_EQ(first->getUserData(), nullptr);

    ASSERT_TRUE(model()->modi(box));
    EXPECT_EQ(root()->getNumChildren(), 1u);
    // Fetched after modi, so the checks hold whether or not modi put a new group in place.
    osg::ref_ptr<osg::Group> last = groupOf(box);
    ASSERT_TRUE(model()->erase(box));
    EXPECT_EQ(root()->getNumChildren(), 0u);
    EXPECT_EQ(box->gsNode(), nullptr) << "the erased node is forgotten, not left dangling";
    EXPECT_EQ(last->getUserData(), nullptr);
    // The box has no node any more, and erasing it again still counts as success.
    EXPECT_TRUE(model()->erase(box));
}

TEST_F(SceneModelTest, AddOfADrawableThatDrawsNothingAnswersFalse) {
    auto* box = static_cast<HvSpBox*>(addEntity(newBox()));
    DbObjectId faces[6];
    box->ImagePath(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);  // it now draws nothing
    // A failed add leaves the box with a node but no group, and the root gets no empty child.
    EXPECT_FALSE(model()->add(box));
    ASSERT_NE(nodeOf(box), nullptr);
    EXPECT_EQ(nodeOf(box)->getOsgNode(), nullptr);
    EXPECT_EQ(root()->getNumChildren(), 0u);
}

TEST_F(SceneModelTest, ErasingAHandedOverEntityTakesItsGroupOutOfItsLayer) {
    RkDbEntity* box = addEntity(newBox());
    mSession->handOver();
    osg::ref_ptr<osg::Group> group = groupOf(box);
    osg::ref_ptr<osg::Group> layer = group->getParent(0);
    // The group hangs under a layer here, not under the root, so erase has to unlink it from the
    // parent it really has.
    ASSERT_TRUE(model()->erase(box));
    EXPECT_EQ(layer->getNumChildren(), 0u);
    EXPECT_EQ(group->getNumParents(), 0u);
    EXPECT_EQ(group->getUserData(), nullptr);
    EXPECT_EQ(box->gsNode(), nullptr);
}

TEST_F(SceneModelTest, RootOperations) {
    addEntity(newBox());
    mSession->handOver();
    // The cast selects the overload for drawables, because addSceneGraphRoot also accepts a group.
    EXPECT_FALSE(model()->addSceneGraphRoot(static_cast<RkGiDrawable*>(nullptr)));
    EXPECT_FALSE(model()->eraseSceneGraphRoot(static_cast<RkGiDrawable*>(nullptr)));
    EXPECT_EQ(root()->getNumChildren(), 1u);
    EXPECT_TRUE(model()->changeContextByGsModel(nullptr));

    // Another model's root replaces this one's under its parent, sharing its children.
    osg::ref_ptr<osg::Group> parent = new osg::Group();
    parent->addChild(root());
    RkGsOsgModel other;
    osg::ref_ptr<osg::Group> otherRoot = new osg::Group();
    osg::ref_ptr<osg::Group> shared = new osg::Group();
    otherRoot->addChild(shared);
    other.addSceneGraphRoot(otherRoot);
    EXPECT_TRUE(model()->changeContextByGsModel(&other));
    ASSERT_EQ(parent->getNumChildren(), 1u);
    EXPECT_EQ(parent->getChild(0), model()->GetGsModelRoot());
    // The model does not take over the other root itself. It gets a different group holding the
    // same child, so both models show one subtree while each keeps its own root.
    EXPECT_NE(model()->GetGsModelRoot(), otherRoot.get());
    EXPECT_EQ(model()->GetGsModelRoot()->getChild(0), shared.get());

    EXPECT_TRUE(model()->EndingMySelf());
    // The root can still be asked for afterwards and is merely empty. Erasing it then answers
    // false.
    EXPECT_EQ(model()->GetGsModelRoot()->getNumChildren(), 0u);
    EXPECT_FALSE(model()->eraseSceneGraphRoot());
}

// A node that goes away unlinks itself from its group.
TEST(SceneNodeLifetimeTest, ADeletedNodeLeavesNoUserDataNamingIt) {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    auto* node = new RkGsOsgNode();
    osg::ref_ptr<OsgNodeUserData> data = new OsgNodeUserData(node);
    // One call ties both directions: the group gets the data as its user data and the node learns
    // its group.
    data->setRelObj(group, nullptr);
    EXPECT_EQ(node->getOsgNode(), group.get());
    delete node;
    EXPECT_EQ(group->getUserData(), nullptr);
    // The data outlives the node through its ref_ptr, so its pointer to the node must be cleared
    // too, or it would dangle.
    EXPECT_EQ(data->GetRkGsOsgNode(), nullptr);

    // And a group that goes first leaves the node without one.
    RkGsOsgNode other;
    {
        osg::ref_ptr<osg::Group> gone = new osg::Group();
        // The node watches the group without owning it. If it held a reference, the group would
        // survive the block and getOsgNode would not be null.
        other.setOsgNode(gone);
    }
    EXPECT_EQ(other.getOsgNode(), nullptr);
}

}  // namespace
