// Scene nodes: how an entity's or a layer's group follows it, the document's
// hide and wink sets, extents, model-file names, transforms and scene files.
#include "GraphicsTestSupport.h"

#include "database/HvApInterface.h"
#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGeVector.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/handlers/PickSelection.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "platform/os/TextCodec.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpLight.h"

#include <osg/BlendColor>
#include <osg/Depth>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

#include <filesystem>
#include <unistd.h>

namespace {

// Checks how RkGsOsgNode carries the look and state of an entity onto its osg group. The session
// tests put a box on a tinted layer with handedOverBox, change the entity, call updateOsgNode and
// read the outcome from state sets, node masks and the document's sets. Entities that look alike
// share one state set, so a change to one of them must not be written into the shared object. The
// tests at the end build small osg trees by hand and tie them to a bare node with setOsgNode, to
// cover file names, transforms, geometry lookup and writing without a session.
const HvDbCmColor kLayerColour(10, 20, 30);
const HvDbCmColor kOwnColour(200, 100, 50);
// Both are percentages of clearness: 25 becomes an alpha of 1 - 25/100 = 0.75. They differ, as the
// two colours do, so a value taken from the wrong source is noticed.
constexpr int kLayerTransparency = 40;
constexpr int kOwnTransparency = 25;

class SceneNodeTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mLayer = addLayer(L"Tinted", kLayerColour.red(), kLayerColour.green(), kLayerColour.blue(), &mLayerRecord);
        // Set before a test hands anything over, so the layer's groups get the transparency with
        // the first hand-over.
        mLayerRecord->setTrans(kLayerTransparency);
    }
    // Each call adds one more box to the same layer and hands it over at once. A value of 256
    // means by layer, for the colour index as well as for the transparency. Other colour indexes
    // are ignored and leave the box with kOwnColour.
    RkDbEntity* handedOverBox(uint16_t colourIndex = 0, uint16_t transparency = kOwnTransparency) {
        auto* box = new HvSpBox();
        box->LengthX(1);
        box->LengthY(1);
        box->LengthZ(1);
        box->setColor(kOwnColour);
        // Comes after setColor so that the by-layer index has the last word over the explicit
        // colour.
        if (colourIndex == 256) box->setColorIndex(256);
        box->setTransparency(transparency);
        addEntity(box, mLayer);
        mSession->handOver();
        return box;
    }
    static HvDbCmColor materialColour(osg::Node* node) {
        HvDbCmColor colour;
        // A node without a material fails the test here, and the comparison in the caller then
        // sees a default colour.
        EXPECT_TRUE(getNodeMaterialColor(node, colour));
        return colour;
    }
    static const osg::BlendColor* blendOf(osg::Node* node) {
        // Reads with getStateSet and not with getOrCreateStateSet, since looking at a node must
        // not give it a state set.
        const osg::StateSet* state = node->getStateSet();
        return state ? dynamic_cast<const osg::BlendColor*>(state->getAttribute(osg::StateAttribute::BLENDCOLOR))
                     : nullptr;
    }

    DbObjectId mLayer;
    HvDbLayerTableRecord* mLayerRecord = nullptr;
};

TEST_F(SceneNodeTest, ColourAndTransparencyAreEachTheLayersOnlyWhenTheirOwnValueSaysByLayer) {
    struct Case {
        const char* what;
        uint16_t colourIndex;
        uint16_t transparency;
        HvDbCmColor shown;
        int ownTransparency;  // -1: none set on the entity group
    };
    // The four rows pair each colour source with each transparency source, which shows that
    // neither setting drags the other along. Where the layer supplies the transparency, the entity
    // group must have no blend of its own, because that would hide the layer's.
    const Case cases[] = {
        {"own colour, own transparency", 0, kOwnTransparency, kOwnColour, kOwnTransparency},
        {"layer colour, own transparency", 256, kOwnTransparency, kLayerColour, kOwnTransparency},
        {"own colour, layer transparency", 0, 256, kOwnColour, -1},
        {"layer colour, layer transparency", 256, 256, kLayerColour, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RkDbEntity* box = handedOverBox(c.colourIndex, c.transparency);
        EXPECT_EQ(nodeOf(box)->color(), c.shown);
        EXPECT_EQ(materialColour(groupOf(box)), c.shown);
        const osg::BlendColor* blend = blendOf(groupOf(box));
        if (c.ownTransparency < 0) {
            EXPECT_EQ(blend, nullptr);
        } else {
            ASSERT_NE(blend, nullptr);
            EXPECT_FLOAT_EQ(blend->getConstantColor().a(), 1.0f - c.ownTransparency / 100.0f);
        }
    }
    // The layer's transparency stands on its entity group.
    EXPECT_NE(blendOf(groupOf(handedOverBox())->getParent(0)), nullptr);
}

TEST_F(SceneNodeTest, VisibilityAndWinkKeepTheDocumentSetsInStep) {
    RkDbEntity* box = handedOverBox();
    const DbObjectId id = box->objectId();
    // A visible group has mask 1, not osg's default with all bits set.
    EXPECT_EQ(groupOf(box)->getNodeMask(), 1u);
    EXPECT_EQ(GetCurrentUnHideSet()->count(id), 1u);
    EXPECT_EQ(GetCurrentHideSet()->count(id), 0u);
    EXPECT_EQ(GetCurrentUnWinkSet()->count(id), 1u);

    box->setVisibility(KtDb::kInvisible);
    box->wink();
    // Direct update of the node, with no write open and no hand-over. The id has to leave one set
    // of each pair as it enters the other, so that it does not stand in both.
    nodeOf(box)->updateOsgNode();
    EXPECT_EQ(groupOf(box)->getNodeMask(), 0u);
    EXPECT_EQ(GetCurrentHideSet()->count(id), 1u);
    EXPECT_EQ(GetCurrentUnHideSet()->count(id), 0u);
    EXPECT_EQ(GetCurrentWinkSet()->count(id), 1u);
    EXPECT_EQ(GetCurrentUnWinkSet()->count(id), 0u);
    // The sets map an object id to the database it belongs to.
    EXPECT_EQ(GetCurrentWinkSet()->at(id), db());
}

TEST_F(SceneNodeTest, BlinkingAlternatesBetweenTheColourAndTheWinkColour) {
    RkDbEntity* box = handedOverBox();
    RkGsOsgNode* node = nodeOf(box);
    // Each call flips the paint: the first shows the wink colour, the second the entity's own
    // again. A node without a group answers false.
    ASSERT_TRUE(node->blink());
    EXPECT_EQ(materialColour(groupOf(box)), HvDbCmColor(kWinkRed, kWinkGreen, kWinkBlue));
    ASSERT_TRUE(node->blink());
    EXPECT_EQ(materialColour(groupOf(box)), kOwnColour);
    RkGsOsgNode lonely;
    EXPECT_FALSE(lonely.blink());
}

TEST_F(SceneNodeTest, AnInvisibleLightHidesOnlyItsIcon) {
    auto* light = new HvSpLight();
    addEntity(light);
    mSession->handOver();
    osg::Group* group = groupOf(light);
    ASSERT_NE(group, nullptr);
    // The shape of a drawn light: draw group, placement, icon transform, icon.
    osg::ref_ptr<osg::MatrixTransform> placement = new osg::MatrixTransform();
    osg::ref_ptr<osg::MatrixTransform> iconTransform = new osg::MatrixTransform();
    osg::ref_ptr<osg::Geode> icon = new osg::Geode();
    // The empty group is a filler that puts the icon transform at index 1. The placement is then
    // inserted ahead of what the hand-over drew, so it is the first child of the draw group.
    placement->addChild(new osg::Group());
    placement->addChild(iconTransform);
    iconTransform->addChild(icon);
    group->getChild(0)->asGroup()->insertChild(0, placement);

    light->setVisibility(KtDb::kInvisible);
    nodeOf(light)->updateOsgNode();
    EXPECT_EQ(icon->getNodeMask(), 0u);
    // Mask 0 on the light's group would cut off everything below it, which is what happens to a
    // hidden box. For a light just the icon geode is switched off.
    EXPECT_NE(group->getNodeMask(), 0u);
}

TEST_F(SceneNodeTest, DrawOnTopFollowsTheEntity) {
    RkDbEntity* box = handedOverBox();
    osg::Group* draw = groupOf(box)->getChild(0)->asGroup();
    box->RenderPre();
    nodeOf(box)->updateOsgNode();
    // The depth state belongs to the draw group, one level below the entity group. ALWAYS lets
    // fragments pass whatever lies in front, and a far value of 0 in place of osg's default 1 maps
    // distant points to the front of the depth range.
    auto* depth = dynamic_cast<osg::Depth*>(draw->getStateSet()->getAttribute(osg::StateAttribute::DEPTH));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->getFunction(), osg::Depth::ALWAYS);
    EXPECT_EQ(depth->getZFar(), 0.0);
    box->UnRenderPre();
    nodeOf(box)->updateOsgNode();
    // The attribute is removed, not replaced by a default one, so the draw group inherits its
    // depth state again.
    EXPECT_EQ(draw->getStateSet()->getAttribute(osg::StateAttribute::DEPTH), nullptr);
}

TEST_F(SceneNodeTest, OutlinesShowOnlyWhenTheEntityAsksForThem) {
    auto* box = static_cast<HvDbEntity*>(handedOverBox());
    osg::Group* draw = groupOf(box)->getChild(0)->asGroup();
    osg::Group* outlines = draw->getChild(1)->asGroup();
    ASSERT_EQ(outlines->getName(), "OutLineGp");
    outlines->addChild(new osg::Geode());
    // Ends with true, which leaves the mask at 1. The last check below depends on that: an update
    // that wrongly reached the renamed group would turn the 1 into 0.
    for (bool show : {false, true}) {
        box->IsShowOutLine(show);
        nodeOf(box)->updateOsgNode();
        EXPECT_EQ(outlines->getNodeMask(), show ? 1u : 0u);
    }
    // A draw group whose only child is not the entity transform is left alone.
    draw->removeChild(0u);
    outlines->setName("Other");
    box->IsShowOutLine(false);
    nodeOf(box)->updateOsgNode();
    EXPECT_EQ(outlines->getNodeMask(), 1u);
}

TEST_F(SceneNodeTest, HighlightedEntitiesArePaintedWithTheBlend) {
    RkDbEntity* box = handedOverBox();
    box->highlight();
    nodeOf(box)->updateOsgNode();
    HvDbCmColor blend;
    // The expected colour comes from the same blend function as the scene uses, so this checks
    // which colours go in and not the formula.
    blendHighlightColor(blend, kOwnColour, HvDbCmColor(kWinkRed, kWinkGreen, kWinkBlue));
    EXPECT_EQ(materialColour(groupOf(box)), blend);
    EXPECT_EQ(GetCurrentSelectionSet()->count(box->objectId()), 1u);
    box->unhighlight();
    nodeOf(box)->updateOsgNode();
    EXPECT_EQ(materialColour(groupOf(box)), kOwnColour);
    EXPECT_EQ(GetCurrentSelectionSet()->count(box->objectId()), 0u);
    // Deselecting moves the id to the opposite set.
    EXPECT_EQ(GetCurrentUnSelectionSet()->count(box->objectId()), 1u);
}

// A selected entity whose look changes shows the change with the highlight,
// and deselected it looks as an entity drawn with that look from the start:
// it shares that entity's state set.
TEST_F(SceneNodeTest, WhileSelectedEveryChangeOfTheLookShowsAndDeselectingGivesTheOwnLookBack) {
    const HvDbCmColor otherColour(1, 2, 3);
    const HvDbCmColor wink(kWinkRed, kWinkGreen, kWinkBlue);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas cannot capture anything. That is why the colour
        // 1, 2, 3 is written out again in the table and has to match otherColour.
        void (*change)(RkDbEntity* entity);
        HvDbCmColor colour;
        int transparency;
    };
    // Colour and transparency are what the entity must show once the change is made. For the
    // clearer row that is 25 + 30 = 55 percent, an alpha of 0.45. The other rows after the first
    // two change the group or its visibility and must leave the look as it was.
    const Case cases[] = {
        {"nothing else", [](RkDbEntity*) {}, kOwnColour, kOwnTransparency},
        {"another colour", [](RkDbEntity* entity) { entity->setColor(HvDbCmColor(1, 2, 3)); }, otherColour,
         kOwnTransparency},
        {"clearer", [](RkDbEntity* entity) { entity->setTransparency(kOwnTransparency + 30); }, kOwnColour,
         kOwnTransparency + 30},
        {"picked meanwhile",
         [](RkDbEntity* entity) { highlightNode(groupOf(entity), kPickRed, kPickGreen, kPickBlue, false); },
         kOwnColour, kOwnTransparency},
        {"blinked meanwhile", [](RkDbEntity* entity) { nodeOf(entity)->blink(); }, kOwnColour, kOwnTransparency},
        {"hidden and shown again",
         [](RkDbEntity* entity) {
             entity->setVisibility(KtDb::kInvisible);
             // This update really hides the group while the box is selected. The one after the
             // change shows it again, and the highlight must still be there.
             nodeOf(entity)->updateOsgNode();
             entity->setVisibility(KtDb::kVisible);
         },
         kOwnColour, kOwnTransparency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Selected, deselected and selected again before the change: the
        // highlight alone changes those times.
        RkDbEntity* box = handedOverBox();
        for (bool selected : {true, false, true}) {
            if (selected) box->highlight();
            else box->unhighlight();
            nodeOf(box)->updateOsgNode();
        }
        c.change(box);
        // Picking and blinking paint the group directly, so this update has to put the highlight
        // back over their colour.
        nodeOf(box)->updateOsgNode();
        HvDbCmColor blend;
        // Blended from the colour after the change. A highlight that kept the colour from the time
        // of selection would fail in the row with another colour.
        blendHighlightColor(blend, c.colour, wink);
        EXPECT_EQ(materialColour(groupOf(box)), blend);
        // Highlighting changes the colour alone, and the transparency stays that of the entity.
        EXPECT_FLOAT_EQ(blendOf(groupOf(box))->getConstantColor().a(), 1.0f - c.transparency / 100.0f);
        EXPECT_EQ(GetCurrentSelectionSet()->count(box->objectId()), 1u);

        box->unhighlight();
        nodeOf(box)->updateOsgNode();
        EXPECT_EQ(materialColour(groupOf(box)), c.colour);
        EXPECT_EQ(GetCurrentSelectionSet()->count(box->objectId()), 0u);
        // The twin gets its transparency before its hand-over but its colour afterwards, hence the
        // extra update.
        RkDbEntity* alike = handedOverBox(0, uint16_t(c.transparency));
        alike->setColor(c.colour);
        nodeOf(alike)->updateOsgNode();
        // Compares pointers, not contents. Anything left over from the selection would make the
        // look differ and lead to another state set.
        EXPECT_EQ(groupOf(box)->getStateSet(), groupOf(alike)->getStateSet());
    }
}

TEST_F(SceneNodeTest, EntitiesOfOneLookShareAStateSetAndEachChangesAlone) {
    RkDbEntity* first = handedOverBox();
    RkDbEntity* second = handedOverBox();
    // One percent of difference is enough for a state set of its own.
    RkDbEntity* clearer = handedOverBox(0, kOwnTransparency + 1);
    EXPECT_EQ(groupOf(first)->getStateSet(), groupOf(second)->getStateSet());
    EXPECT_NE(groupOf(clearer)->getStateSet(), groupOf(first)->getStateSet());

    struct Case {
        const char* what;
        void (*change)(RkDbEntity* entity);
    };
    const Case cases[] = {
        {"highlighted",
         [](RkDbEntity* entity) {
             entity->highlight();
             nodeOf(entity)->updateOsgNode();
         }},
        {"blinking", [](RkDbEntity* entity) { nodeOf(entity)->blink(); }},
        {"picked", [](RkDbEntity* entity) { highlightNode(groupOf(entity), kWinkRed, kWinkGreen, kWinkBlue, false); }},
        {"another colour",
         [](RkDbEntity* entity) {
             entity->setColor(HvDbCmColor(1, 2, 3));
             nodeOf(entity)->updateOsgNode();
         }},
        {"on top",
         [](RkDbEntity* entity) {
             entity->RenderPre();
             nodeOf(entity)->updateOsgNode();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RkDbEntity* changed = handedOverBox();
        // Both boxes are made with the same look and so share a state set before the change. If
        // the change wrote into that object and did not switch to another, the kept box would show
        // it.
        RkDbEntity* kept = handedOverBox();
        c.change(changed);
        EXPECT_EQ(materialColour(groupOf(kept)), kOwnColour);
        EXPECT_FLOAT_EQ(blendOf(groupOf(kept))->getConstantColor().a(), 1.0f - kOwnTransparency / 100.0f);
        // The on-top row puts its depth on the draw group, so that level is checked too. A draw
        // group without a state set is fine.
        osg::StateSet* drawState = groupOf(kept)->getChild(0)->getStateSet();
        EXPECT_TRUE(!drawState || !drawState->getAttribute(osg::StateAttribute::DEPTH));
    }

    // Back to how it looked, the entity shares again.
    first->highlight();
    nodeOf(first)->updateOsgNode();
    // While highlighted, the first box has a state set apart from its twin. The shared one stays
    // as it was, so the box can return to it afterwards.
    EXPECT_NE(groupOf(first)->getStateSet(), groupOf(second)->getStateSet());
    first->unhighlight();
    nodeOf(first)->updateOsgNode();
    EXPECT_EQ(groupOf(first)->getStateSet(), groupOf(second)->getStateSet());
}

TEST_F(SceneNodeTest, ExtentsAreTheBoundsOfWhatTheGroupDraws) {
    RkDbEntity* box = handedOverBox();
    RkDbExtents extents;
    ASSERT_TRUE(nodeOf(box)->computeBounds(extents));
    // A length of 1 around x = 0 starts at -0.5. The top is at 1.0 and not at 0.5, so the box
    // rises its full height above z = 0.
    EXPECT_NEAR(extents.minPoint().x, -0.5, 1e-6);
    EXPECT_NEAR(extents.maxPoint().z, 1.0, 1e-6);

    // Only empty geodes: no bounds, extents untouched.
    osg::ref_ptr<osg::Group> empty = new osg::Group();
    empty->addChild(new osg::Geode());
    RkGsOsgNode node;
    node.setOsgNode(empty);
    RkDbExtents untouched(RkGePoint(1, 2, 3), RkGePoint(4, 5, 6));
    // A false answer leaves the extents as the caller passed them, so they must not be taken for a
    // result. A node without a group answers the same way.
    EXPECT_FALSE(node.computeBounds(untouched));
    EXPECT_EQ(untouched.minPoint().y, 2.0);
    RkGsOsgNode none;
    EXPECT_FALSE(none.computeBounds(untouched));
}

TEST(SceneNodeFilesTest, ModelFileNamesAndTheirKind) {
    struct Case {
        const char* name;
        int levels;
        bool is3ds;
        const wchar_t* expected;
    };
    // The levels count the groups in the chain, and the name goes on the deepest one. The name is
    // looked for on the third level, so with two it is not found and stays empty. The answer tells
    // whether it is a 3ds file, in upper or lower case: scene.ive gives false and still fills in
    // the name, so false does not mean that there is none.
    const Case cases[] = {
        {"C:/models/Bridge.3DS", 3, true, L"C:/models/Bridge.3DS"},
        {"site.3ds", 3, true, L"site.3ds"},
        {"scene.ive", 3, false, L"scene.ive"},
        {"short.3ds", 2, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osg::ref_ptr<osg::Group> top = new osg::Group();
        osg::Group* level = top.get();
        for (int i = 1; i < c.levels; ++i) {
            osg::ref_ptr<osg::Group> next = new osg::Group();
            level->addChild(next);
            // The raw pointer stays valid after next goes out of scope, since the parent group
            // holds the new one.
            level = next.get();
        }
        level->setName(c.name);
        RkGsOsgNode node;
        node.setOsgNode(top);
        std::wstring name;
        EXPECT_EQ(node.getModelFileName(name), c.is3ds);
        EXPECT_EQ(name, c.expected);
    }
}

TEST(SceneNodeFilesTest, TransformsGoToTheEntityTransformOnly) {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    osg::ref_ptr<osg::Group> draw = new osg::Group();
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform();
    group->addChild(draw);
    draw->addChild(transform);
    RkGsOsgNode node;
    node.setOsgNode(group);
    // The transform to change is the first child of the draw group, two levels below the node's
    // group. The other two groups have no matrix to set.
    node.setTransform(RkGeMatrix::translation(RkGeVector(1, 2, 3)));
    EXPECT_EQ(transform->getMatrix().getTrans(), osg::Vec3d(1, 2, 3));
    node.resetTransform();
    EXPECT_TRUE(transform->getMatrix().isIdentity());

    osg::Node* drawn = nullptr;
    osg::Geometry* geometry = nullptr;
    // At this point the draw group starts with a transform and not a geode, and the answer is 1
    // with the whole group as the drawn node.
    EXPECT_EQ(node.getDrawnGeometry(-1, drawn, geometry), 1);
    EXPECT_EQ(drawn, group.get());
    // The same place now holds a geode without drawables, which is the case that answers 0.
    draw->replaceChild(transform, new osg::Geode());
    EXPECT_EQ(node.getDrawnGeometry(0, drawn, geometry), 0) << "an empty geode";
    draw->getChild(0)->asGeode()->addDrawable(new osg::Geometry());
    EXPECT_EQ(node.getDrawnGeometry(0, drawn, geometry), 1);
    EXPECT_NE(geometry, nullptr);
    // An index past the end still answers 1 but sets the geometry to null, so callers must test
    // the pointer and not just the answer. It was not null before this call, which proves that the
    // call clears it.
    EXPECT_EQ(node.getDrawnGeometry(5, drawn, geometry), 1);
    EXPECT_EQ(geometry, nullptr);
}

TEST(SceneNodeFilesTest, SceneFilesTakeWindowsSeparatorsAndWideNames) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time apart, and the last folder has a name
    // outside ASCII, given to the file system as UTF-8.
    const fs::path folder = fs::temp_directory_path() / ("vistacore-scene-" + std::to_string(::getpid())) /
                            platform::wideToUtf8(L"场景");
    fs::create_directories(folder);
    osg::ref_ptr<osg::Group> group = new osg::Group();
    group->addChild(new osg::Geode());
    RkGsOsgNode node;
    node.setOsgNode(group);
    // Mixes the forward slashes of the real folder with backslashes in the rest. On a POSIX system
    // a backslash is an ordinary character in a name, so without conversion the file would not
    // land in the folder checked below.
    const std::wstring windowsPath = platform::utf8ToWide(folder.parent_path().string()) + L"\\场景\\模型.osgt";
    EXPECT_TRUE(node.writeToFile(windowsPath.c_str()));
    EXPECT_TRUE(fs::exists(folder / platform::wideToUtf8(L"模型.osgt")));
    // The ending selects the osg writer. An unknown one must answer false and leave no empty file
    // behind.
    EXPECT_FALSE(node.writeToFile((platform::utf8ToWide(folder.string()) + L"/scene.unknownformat").c_str()));
    EXPECT_FALSE(fs::exists(folder / "scene.unknownformat"));
    RkGsOsgNode none;
    EXPECT_FALSE(none.writeToFile(windowsPath.c_str()));
    // Removes the folder with the process id, one level above the one that was written to.
    fs::remove_all(folder.parent_path());
}

}  // namespace
