// Selecting and deselecting entity nodes: the node's colour, the entity's
// highlight flag and the document's selection sets change together.
#include "GraphicsTestSupport.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "graphics/gs_osg/OsgNodeUserData.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "shapes/HvSpBox.h"

#include <osg/Material>

namespace {

// Equals the literal 15, 25, 71 that the tests pass to highlightNode, so a colour set through
// either one can be compared with the other.
const HvDbCmColor kHighlight(kWinkRed, kWinkGreen, kWinkBlue);

// A failed blend is recorded, yet the function still returns, with whatever colour the call left
// in out.
HvDbCmColor blended(const HvDbCmColor& colour) {
    HvDbCmColor out;
    EXPECT_TRUE(blendHighlightColor(out, colour, kHighlight));
    return out;
}

HvDbCmColor shownColour(osg::Node* node) {
    HvDbCmColor colour;
    EXPECT_TRUE(getNodeMaterialColor(node, colour));
    return colour;
}

// Black gives the highlight itself and white lifts each of its channels by 25, as in 15 to 40. The
// third case blends the highlight with itself and still gets a new colour, (16, 27, 77), so a
// repeated blend is visible.
TEST(HighlightBlendTest, BlendsTowardsTheHighlightColour) {
    struct Case {
        HvDbCmColor node;
        HvDbCmColor expected;
    };
    const Case cases[] = {
        {HvDbCmColor(0, 0, 0), HvDbCmColor(15, 25, 71)},
        {HvDbCmColor(255, 255, 255), HvDbCmColor(40, 50, 96)},
        {HvDbCmColor(15, 25, 71), HvDbCmColor(16, 27, 77)},
        {HvDbCmColor(10, 200, 51), HvDbCmColor(14, 44, 66)},
    };
    for (const Case& c : cases) EXPECT_EQ(blended(c.node), c.expected);
}

// Without user data there is no blending: the white group ends at exactly (15, 25, 71), where a
// blend would give (40, 50, 96).
TEST(HighlightWithoutEntityTest, NodesWithoutUserDataTakeThePlainColour) {
    EXPECT_FALSE(highlightNode(nullptr, 15, 25, 71, true));
    osg::ref_ptr<osg::Group> plain = new osg::Group();
    setNodeMaterialColor(plain, 255, 255, 255, osg::StateAttribute::ON);
    EXPECT_TRUE(highlightNode(plain, 15, 25, 71, true));
    EXPECT_EQ(shownColour(plain), kHighlight);
    // User data that leads to no entity: nothing happens.
    osg::ref_ptr<osg::Group> orphan = new osg::Group();
    orphan->setUserData(new OsgNodeUserData(nullptr));
    EXPECT_FALSE(highlightNode(orphan, 15, 25, 71, true));
    EXPECT_FALSE(restoreNodeColor(orphan));
    // Still null, so neither refused call created a state set on its way out.
    EXPECT_EQ(orphan->getStateSet(), nullptr);
}

class SelectionTest : public SessionTest {
protected:
    RkDbEntity* handedOverBox(const HvDbCmColor& colour, const DbObjectId& layer = DbObjectId()) {
        auto* box = new HvSpBox();
        box->LengthX(1);
        box->LengthY(1);
        box->LengthZ(1);
        box->setColor(colour);
        addEntity(box, layer);
        mSession->handOver();
        return box;
    }
    // An entity that stands in neither selection set satisfies neither this helper nor
    // deselected(); a test of a refused pick must therefore check the flag and the set by
    // themselves.
    bool selected(const RkDbEntity* entity) const {
        return entity->isHighlight() && GetCurrentSelectionSet()->count(entity->objectId()) == 1 &&
               GetCurrentUnSelectionSet()->count(entity->objectId()) == 0;
    }
    bool deselected(const RkDbEntity* entity) const {
        return !entity->isHighlight() && GetCurrentSelectionSet()->count(entity->objectId()) == 0 &&
               GetCurrentUnSelectionSet()->count(entity->objectId()) == 1;
    }
};

TEST_F(SelectionTest, AToggledSecondPickDeselects) {
    const HvDbCmColor white(255, 255, 255);
    RkDbEntity* box = handedOverBox(white);
    osg::Group* group = groupOf(box);
    ASSERT_TRUE(highlightNode(group, 15, 25, 71, true));
    EXPECT_TRUE(selected(box));
    EXPECT_EQ(shownColour(group), HvDbCmColor(40, 50, 96));
    // OVERRIDE lets the group's material win over materials set further down in its subgraph,
    // which would otherwise hide the highlight.
    EXPECT_TRUE(group->getStateSet()->getAttributePair(osg::StateAttribute::MATERIAL)->second &
                osg::StateAttribute::OVERRIDE);

    ASSERT_TRUE(highlightNode(group, 15, 25, 71, true));
    EXPECT_TRUE(deselected(box));
    // The entity's exact white has to come back, not a second blend on top of (40, 50, 96).
    EXPECT_EQ(shownColour(group), white);
}

// With the toggle argument false, a second pick goes on from the colour already shown, (15, 25,
// 71) to (16, 27, 77), while the entity stays in the selection set.
TEST_F(SelectionTest, AnUntoggledPickOfASelectedNodeBlendsAgainAndKeepsTheSets) {
    RkDbEntity* box = handedOverBox(HvDbCmColor(0, 0, 0));
    osg::Group* group = groupOf(box);
    ASSERT_TRUE(highlightNode(group, 15, 25, 71, false));
    EXPECT_EQ(shownColour(group), kHighlight);
    ASSERT_TRUE(highlightNode(group, 15, 25, 71, false));
    EXPECT_EQ(shownColour(group), blended(kHighlight));
    EXPECT_TRUE(selected(box));
}

TEST_F(SelectionTest, EntitiesOnLockedLayersAreNeverSelected) {
    HvDbLayerTableRecord* layer = nullptr;
    const DbObjectId locked = addLayer(L"Locked", 255, 0, 0, &layer);
    RkDbEntity* box = handedOverBox(HvDbCmColor(0, 255, 0), locked);
    // Locked only after the box has been added and handed over, so there is a drawn node for the
    // pick to refuse.
    layer->setIsLocked(true);
    osg::Group* group = groupOf(box);
    const HvDbCmColor before = shownColour(group);
    EXPECT_FALSE(highlightNode(group, 15, 25, 71, true));
    EXPECT_EQ(shownColour(group), before);
    EXPECT_FALSE(box->isHighlight());
    EXPECT_EQ(GetCurrentSelectionSet()->count(box->objectId()), 0u);

    // A status other than eOk does not mean a null pointer here: the entity arrives open along
    // with eOnLockedLayer, so the caller still has to close it.
    RkDbEntity* opened = nullptr;
    EXPECT_EQ(hvdbOpenEntityById(opened, box->objectId(), 0), Vand::eOnLockedLayer);
    EXPECT_EQ(opened, box) << "the entity is handed out all the same";
    opened->close();
}

TEST_F(SelectionTest, RestoringAByLayerEntityPaintsTheLayerColour) {
    const DbObjectId layer = addLayer(L"Blue", 0, 0, 255);
    auto* box = new HvSpBox();
    // Index 256 means "by layer": the box has no colour of its own, and the restored colour must
    // be looked up in the layer record, here (0, 0, 255).
    box->setColorIndex(256);
    addEntity(box, layer);
    mSession->handOver();
    osg::Group* group = groupOf(box);
    ASSERT_TRUE(highlightNode(group, 15, 25, 71, false));
    // Restoring also clears the highlight flag and moves the entity to the unselection set, as a
    // toggled second pick does.
    ASSERT_TRUE(restoreNodeColor(group));
    EXPECT_EQ(shownColour(group), HvDbCmColor(0, 0, 255));
    EXPECT_TRUE(deselected(box));

    RkDbObject* record = nullptr;
    EXPECT_EQ(hvdbOpenObjectById(record, layer, 0), 0);
    EXPECT_NE(HvDbLayerTableRecord::cast(record), nullptr);
    record->close();
}

}  // namespace
