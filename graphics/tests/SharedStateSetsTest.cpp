// State sets shared by nodes that look alike, and the copy-on-write of every
// function that changes how one node is drawn.
#include "database/HvDbCmColor.h"
#include "graphics/handlers/SceneNodeUtils.h"
#include "graphics/handlers/SharedStateSets.h"
#include "graphics/handlers/TextureVisitor.h"
#include "graphics/handlers/ViewOperHandles.h"

#include <gtest/gtest.h>
#include <osg/Depth>
#include <osg/Group>
#include <osg/Material>

#include <functional>
#include <map>
#include <vector>

namespace {

// An entity-like group: a state set of its own colour and transparency, and
// a first child group with a material from a model file (as the texture
// visitor finds it), drawn on top when asked.
osg::ref_ptr<osg::Group> lookalikeGroup(int red, bool onTop = false) {
    osg::ref_ptr<osg::Group> group = new osg::Group();
    group->addChild(new osg::Group());
    setNodeMaterialColor(group, red, 150, 200, osg::StateAttribute::ON);
    setNodeTransparency(group, 0, osg::StateAttribute::ON);
    if (onTop) setDrawOnTop(group);
    auto* foreign = new osg::Material();
    foreign->setName("imported");
    group->getChild(0)->getOrCreateStateSet()->setAttribute(foreign);
    return group;
}

void shareGroupAndChild(osg::Group& group) {
    shareStateSet(group);
    shareStateSet(*group.getChild(0));
}

// A deep copy of the node's state set, to compare with later.
osg::ref_ptr<osg::StateSet> stateSnapshot(const osg::Node* node) {
    return new osg::StateSet(*node->getStateSet(), osg::CopyOp::DEEP_COPY_ALL);
}

bool sameState(const osg::Node* node, const osg::StateSet& snapshot) {
    return node->getStateSet() && node->getStateSet()->compare(snapshot, true) == 0;
}

TEST(SharedStateSetsTest, NodesThatLookAlikeShareOneStateSet) {
    osg::ref_ptr<osg::Group> first = lookalikeGroup(101);
    osg::ref_ptr<osg::Group> second = lookalikeGroup(101);
    osg::ref_ptr<osg::Group> otherColour = lookalikeGroup(102);
    for (osg::Group* group : {first.get(), second.get(), otherColour.get()}) shareStateSet(*group);
    EXPECT_EQ(first->getStateSet(), second->getStateSet());
    EXPECT_TRUE(isSharedStateSet(first->getStateSet()));
    EXPECT_NE(otherColour->getStateSet(), first->getStateSet());

    struct Case {
        const char* what;
        std::function<void(osg::Group&)> differ;
    };
    const Case cases[] = {
        {"a material of another name",
         [](osg::Group& group) {
             static_cast<osg::Material*>(group.getStateSet()->getAttribute(osg::StateAttribute::MATERIAL))
                 ->setName("imported");
         }},
        {"another render bin", [](osg::Group& group) { group.getStateSet()->setRenderBinDetails(3, "RenderBin"); }},
        {"a light switched", [](osg::Group& group) { group.getStateSet()->setMode(GL_LIGHT0, osg::StateAttribute::OFF); }},
    };
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Group> group = lookalikeGroup(101);
        c.differ(*group);
        shareStateSet(*group);
        EXPECT_NE(group->getStateSet(), first->getStateSet()) << c.what;
    }

    // State sets with callbacks or uniforms stay the node's own.
    for (bool uniform : {false, true}) {
        osg::ref_ptr<osg::Group> group = lookalikeGroup(101);
        osg::StateSet* own = group->getStateSet();
        if (uniform)
            own->addUniform(new osg::Uniform("shade", 1.0f));
        else
            own->setUpdateCallback(new osg::StateSet::Callback());
        shareStateSet(*group);
        EXPECT_EQ(group->getStateSet(), own);
        EXPECT_FALSE(isSharedStateSet(own));
    }
    osg::ref_ptr<osg::Group> bare = new osg::Group();
    shareStateSet(*bare);
    EXPECT_EQ(bare->getStateSet(), nullptr);
}

TEST(SharedStateSetsTest, AStateSetOfOneNodeChangesInPlaceAndAnyOtherIsCopiedFirst) {
    osg::ref_ptr<osg::Group> alone = new osg::Group();
    osg::StateSet* made = writableStateSet(*alone);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(alone->getStateSet(), made);
    EXPECT_EQ(writableStateSet(*alone), made) << "its own state set is changed where it is";

    // Two nodes of one state set (as a shallow clone leaves them): the one
    // written to gets a copy with copies of its attributes.
    osg::ref_ptr<osg::Group> twin = new osg::Group();
    setNodeMaterialColor(alone, 1, 2, 3, osg::StateAttribute::ON);
    twin->setStateSet(alone->getStateSet());
    const osg::StateAttribute* material = alone->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL);
    osg::StateSet* copy = writableStateSet(*twin);
    EXPECT_NE(copy, alone->getStateSet());
    EXPECT_EQ(copy->compare(*alone->getStateSet(), true), 0);
    EXPECT_NE(copy->getAttribute(osg::StateAttribute::MATERIAL), material);
}

TEST(SharedStateSetsTest, ChangingOneNodeNeverChangesAnotherOfTheSameLook) {
    struct Case {
        const char* what;
        bool onTop;
        std::function<void(osg::Group&)> change;
    };
    const Case cases[] = {
        {"material colour", false,
         [](osg::Group& g) { setNodeMaterialColor(&g, 1, 2, 3, osg::StateAttribute::OVERRIDE); }},
        {"transparency", false, [](osg::Group& g) { setNodeTransparency(&g, 60, osg::StateAttribute::ON); }},
        {"light 0", false, [](osg::Group& g) { switchNodeLight0(&g, true); }},
        {"blink", false, [](osg::Group& g) { applyWinkColor(&g, true, 103, 150, 200); }},
        {"blinking light", false,
         [](osg::Group& g) {
             double now = 0;
             osg::ref_ptr<BlinkCallback> blink = new BlinkCallback([&now] { return now; });
             osg::NodeVisitor visitor(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
             now = 10;
             (*blink)(&g, &visitor);
         }},
        {"on top", false, [](osg::Group& g) { setDrawOnTop(&g); }},
        {"off the top", true, [](osg::Group& g) { removeDrawOnTop(&g); }},
        {"foreign material taken off", false,
         [](osg::Group& g) {
             TextureVisitor visitor;
             g.accept(visitor);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        osg::ref_ptr<osg::Group> changed = lookalikeGroup(103, c.onTop);
        osg::ref_ptr<osg::Group> kept = lookalikeGroup(103, c.onTop);
        shareGroupAndChild(*changed);
        shareGroupAndChild(*kept);
        ASSERT_EQ(changed->getStateSet(), kept->getStateSet());
        ASSERT_EQ(changed->getChild(0)->getStateSet(), kept->getChild(0)->getStateSet());
        const osg::ref_ptr<osg::StateSet> group = stateSnapshot(kept);
        const osg::ref_ptr<osg::StateSet> child = stateSnapshot(kept->getChild(0));

        c.change(*changed);
        EXPECT_FALSE(sameState(changed, *group) && sameState(changed->getChild(0), *child)) << "the change is made";
        EXPECT_TRUE(sameState(kept, *group));
        EXPECT_TRUE(sameState(kept->getChild(0), *child));
        HvDbCmColor colour;
        ASSERT_TRUE(getNodeMaterialColor(kept, colour));
        EXPECT_EQ(colour, HvDbCmColor(103, 150, 200));
    }
}

// Each state set's users, counted over the nodes.
std::map<const osg::StateSet*, unsigned> usersOfStateSets(const std::vector<osg::ref_ptr<osg::Group>>& nodes) {
    std::map<const osg::StateSet*, unsigned> users;
    for (const auto& node : nodes) ++users[node->getStateSet()];
    return users;
}

// Tens of thousands of entities of one look (a large model of one colour)
// must not all hang on one state set: each user leaving it (selecting all of
// them recolours every one) searched and closed up a list of all of them.
// They share a few state sets of at most kStateSetSharersAtMost users each,
// filled one after another, also after every node was recoloured and back.
TEST(SharedStateSetsTest, AlikeNodesShareStateSetsOfBoundedUsers) {
    const unsigned count = 3 * kStateSetSharersAtMost + 7;
    std::vector<osg::ref_ptr<osg::Group>> nodes;
    for (unsigned i = 0; i < count; ++i) {
        osg::ref_ptr<osg::Group> node = new osg::Group();
        setNodeMaterialColor(node, 104, 150, 200, osg::StateAttribute::ON);
        shareStateSet(*node);
        nodes.push_back(node);
    }
    auto expectBoundedSharing = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::map<const osg::StateSet*, unsigned> users = usersOfStateSets(nodes);
        EXPECT_EQ(users.size(), 4u);
        for (const auto& [stateSet, used] : users) {
            EXPECT_TRUE(isSharedStateSet(stateSet));
            EXPECT_LE(used, kStateSetSharersAtMost);
            EXPECT_EQ(stateSet->getNumParents(), used);
        }
    };
    expectBoundedSharing("made");
    for (int red : {105, 104}) {
        for (const auto& node : nodes) {
            setNodeMaterialColor(node, red, 150, 200, osg::StateAttribute::ON);
            shareStateSet(*node);
        }
        HvDbCmColor colour;
        ASSERT_TRUE(getNodeMaterialColor(nodes.back(), colour));
        EXPECT_EQ(colour, HvDbCmColor(uint8_t(red), 150, 200));
        expectBoundedSharing(red == 105 ? "recoloured" : "recoloured back");
    }
}

TEST(SharedStateSetsTest, OnlyTransparentNodesBlend) {
    osg::ref_ptr<osg::Group> node = new osg::Group();
    struct Step {
        int percent;
        osg::StateAttribute::GLModeValue blend;
    };
    for (const Step& step : {Step{0, osg::StateAttribute::OFF}, Step{30, osg::StateAttribute::ON},
                             Step{0, osg::StateAttribute::OFF}, Step{100, osg::StateAttribute::ON}}) {
        setNodeTransparency(node, step.percent, osg::StateAttribute::ON);
        EXPECT_EQ(node->getStateSet()->getMode(GL_BLEND), step.blend) << step.percent << " %";
    }
}

}  // namespace
