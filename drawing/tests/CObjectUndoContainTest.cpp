// The object container: ids, layers made and removed with their components,
// undo steps, their limit, ownership of objects out of the list (the
// sanitizer build reports leaks and double deletes), extents and merging.

#include "drawing/construction/CObjectUndoContain.h"
#include "drawing/model/AcadEntities.h"
#include "drawing/tests/DxfTestSupport.h"
#include "drawing/tests/GouJianTestSupport.h"
#include "drawing/view/CFCoor.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiApplication.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using drawing::CGouJian;
using drawing::CGouJianLayer;
using drawing::CObjectUndoContain;

namespace {

constexpr uint8_t kBeamType = 5;

// A new component of the beam type on the layer, with a fresh id.
TestComponent* newBeam(CObjectUndoContain& contain, const std::string& layer = "0") {
    // The beam is a bare pointer until it is added; from then on the container owns it, so a
    // caller must not delete it.
    auto* beam = new TestComponent(contain.NewId(kBeamType));
    beam->m_strLayerName = layer;
    return beam;
}

// One user operation: a new step adding one beam.
TestComponent* addBeamStep(CObjectUndoContain& contain, const std::string& layer = "0") {
    // Zero makes the next change open a new undo step. Without it the change would join the step
    // before, and one Undo would take back both.
    contain.m_nGroupState = 0;
    TestComponent* beam = newBeam(contain, layer);
    contain.AddWithUndo(beam);
    return beam;
}

// Names come in the order ListLayers gives, which lets the tests check the order as well as the
// content.
std::vector<std::string> layerNames(const CObjectUndoContain& contain) {
    std::vector<CGouJianLayer*> layers;
    contain.ListLayers(layers);
    std::vector<std::string> names;
    for (const CGouJianLayer* layer : layers) names.push_back(layer->m_szName);
    return names;
}

}  // namespace

class CObjectUndoContainTest : public DxfTest {
protected:
    // GoogleTest builds a new fixture for each test, so id counters, layers and undo steps start
    // empty every time.
    CObjectUndoContain m_contain;
    drawing::CFCoor m_view;
};

TEST_F(CObjectUndoContainTest, IdsCountPerTypeAndFollowObjectsReadFromAFile) {
    EXPECT_EQ(m_contain.NewId(kBeamType), (5u << 24) | 1u);
    EXPECT_EQ(m_contain.NewId(kBeamType), (5u << 24) | 2u);
    EXPECT_EQ(m_contain.NewId(6), (6u << 24) | 1u);
    // An object arriving with its own id pushes the counter of its type forward: after 256 the
    // next id is 257, so new ids do not collide with loaded ones.
    m_contain.AddWithUndo(new TestComponent((5u << 24) | 256u));
    EXPECT_EQ(m_contain.NewId(kBeamType), (5u << 24) | 257u);
    m_contain.AddWithUndo(new TestComponent((5u << 24) | 3u));
    EXPECT_EQ(m_contain.NewId(kBeamType), (5u << 24) | 258u) << "a smaller counter leaves the type's counter";
}

TEST_F(CObjectUndoContainTest, PastTheCounterLimitTheWarningShowsAndAFreeIdIsGiven) {
    m_contain.AddWithUndo(new TestComponent((5u << 24) | 1u));
    // This puts the type's counter at its maximum, so NewId cannot simply count on and has to look
    // for a gap from the bottom.
    m_contain.AddWithUndo(new TestComponent((5u << 24) | CObjectUndoContain::kMaxCounter));
    const uint32_t id = m_contain.NewId(kBeamType);
    EXPECT_EQ(id, (5u << 24) | 2u) << "counter 1 is in use";
    ASSERT_FALSE(m_boxes->messageBoxes().empty());
    // The box text is wide and is turned into GBK to be compared byte by byte, so the literal has
    // to be stored in that encoding too.
    EXPECT_EQ(platform::wideToGbk(m_boxes->messageBoxes().back().text),
              "错误：同类构件累计数目已超过了设计极限，软件不能继续运行!");
    m_contain.AddWithUndo(new TestComponent(id));
    // Counter 2 is passed over only because the object holding it was added; the search goes by
    // the ids in use.
    EXPECT_EQ(m_contain.NewId(kBeamType), (5u << 24) | 3u);
}

TEST_F(CObjectUndoContainTest, AComponentOnANewLayerMakesItInTheSameStep) {
    TestComponent* beam = addBeamStep(m_contain, "梁");
    CGouJianLayer* layer = m_contain.FindLayer("梁");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetType(), CGouJian::kLayerType);
    // A layer is its own layer: the pointer that leads from a component to its layer leads from
    // the layer back to itself.
    EXPECT_EQ(layer->m_pLayer, layer);
    EXPECT_EQ(beam->m_pLayer, layer);
    EXPECT_EQ(layer->m_nColor, 0);
    EXPECT_STREQ(layer->m_szLineType, "CONTINUOUS");
    // The beam and the layer made for it are both counted as objects, but they form one step, so a
    // single Undo removes both.
    EXPECT_EQ(m_contain.GetCount(), 2u);
    EXPECT_EQ(m_contain.DoneSteps(), 1);
    EXPECT_EQ(m_contain.m_bModified, 1);

    // Qt needs an application object before any widget is created.
    ASSERT_TRUE(platform::ui::ensureApplication());
    QWidget view;  // the areas of the objects that go and come are repainted in it
    view.resize(200, 200);
    m_contain.Undo(&view, m_view);
    EXPECT_EQ(m_contain.GetCount(), 0u);
    // The beam is out of the index but not deleted: the undone step keeps it for Redo, which is
    // why its id can still be read here and the same pointer returns below.
    EXPECT_EQ(m_contain.FindById(beam->m_nId), nullptr);
    EXPECT_EQ(m_contain.CanUndo(), 0);
    m_contain.Redo(&view, m_view);
    EXPECT_EQ(m_contain.GetCount(), 2u);
    EXPECT_EQ(m_contain.FindById(beam->m_nId), beam);
}

TEST_F(CObjectUndoContainTest, DeletingTheLastComponentOfALayerDeletesTheLayerAndUndoBringsBoth) {
    TestComponent* first = addBeamStep(m_contain, "墙");
    TestComponent* second = addBeamStep(m_contain, "墙");
    // Each deletion gets a step of its own, so the Undo at the end restores the second beam and
    // not the first.
    m_contain.m_nGroupState = 0;
    ASSERT_EQ(m_contain.DeleteWithUndo(first->m_nId), 1);
    EXPECT_NE(m_contain.FindLayer("墙"), nullptr) << "still used by the second";
    m_contain.m_nGroupState = 0;
    ASSERT_EQ(m_contain.DeleteWithUndo(second->m_nId), 1);
    EXPECT_EQ(m_contain.FindLayer("墙"), nullptr);
    EXPECT_EQ(m_contain.GetCount(), 0u);

    // The layer went in the same step as its last component, so one Undo restores both. The view
    // may be null, in which case nothing is repainted.
    m_contain.Undo(nullptr, m_view);
    EXPECT_EQ(m_contain.FindById(second->m_nId), second);
    EXPECT_NE(m_contain.FindLayer("墙"), nullptr);
    EXPECT_EQ(m_contain.IsLayerUsed("墙"), 1);
}

TEST_F(CObjectUndoContainTest, UnknownIdsAreRefusedWithNothingChanged) {
    addBeamStep(m_contain);
    const std::size_t count = m_contain.GetCount();
    EXPECT_EQ(m_contain.DeleteWithUndo(0x05ABCDEF), 0);
    EXPECT_EQ(m_contain.RemoveById(0x05ABCDEF), 0);
    // This object lives on the stack and was not added. The container has to refuse it, since
    // accepting it would mean owning memory it cannot delete.
    TestComponent stranger;
    EXPECT_EQ(m_contain.DeleteObjectWithUndo(&stranger), 0);
    EXPECT_EQ(m_contain.GetCount(), count);
    EXPECT_EQ(m_contain.DoneSteps(), 1);
}

TEST_F(CObjectUndoContainTest, AnObjectTheCallerTookOutIsForgottenByTheUndoWalk) {
    TestComponent* beam = addBeamStep(m_contain, "0");
    // RemoveById hands the object out without deleting it, while the add step still has a record
    // of it. The beam is freed before the container, so that record must not lead to a second
    // delete.
    ASSERT_EQ(m_contain.RemoveById(beam->m_nId), 1);
    std::unique_ptr<TestComponent> owned(beam);  // the caller owns it now
    m_contain.Undo(nullptr, m_view);             // the record's object is no longer in the index
    m_contain.Redo(nullptr, m_view);
    EXPECT_EQ(m_contain.FindById(beam->m_nId), nullptr);
}

TEST_F(CObjectUndoContainTest, TheDefaultLimitKeepsFortyNineSteps) {
    for (int i = 0; i < 60; ++i) addBeamStep(m_contain);
    // One step fewer than the limit is held, as the limit of 2 with its single step shows in the
    // next test.
    EXPECT_EQ(m_contain.DoneSteps(), 49);
    int undone = 0;
    while (m_contain.CanUndo() != 0) {
        m_contain.Undo(nullptr, m_view);
        ++undone;
    }
    EXPECT_EQ(undone, 49);
    // The first step also made layer "0"; it and ten beams were added in steps no longer held.
    EXPECT_EQ(m_contain.GetCount(), 1u + 11u);
}

TEST_F(CObjectUndoContainTest, ALimitOfOneKeepsOneStep) {
    m_contain.SetUndoLimit(1);
    // A limit of 1 is raised to 2, because the number of steps held is one less and would
    // otherwise be none.
    EXPECT_EQ(m_contain.GetUndoLimit(), 2);
    addBeamStep(m_contain);
    addBeamStep(m_contain);
    addBeamStep(m_contain);
    EXPECT_EQ(m_contain.DoneSteps(), 1);
    m_contain.Undo(nullptr, m_view);
    EXPECT_EQ(m_contain.CanUndo(), 0);
    // Three beams and the layer make 4 objects; the one step still held takes back the last beam.
    EXPECT_EQ(m_contain.GetCount(), 3u) << "layer 0 and two beams stay";
    m_contain.SetUndoLimit(0);
    for (int i = 0; i < 60; ++i) addBeamStep(m_contain);
    EXPECT_EQ(m_contain.DoneSteps(), 60) << "a limit of 0 keeps every step";
}

TEST_F(CObjectUndoContainTest, ANewStepAfterUndoDropsTheRedoAndFreesItsObjects) {
    addBeamStep(m_contain);
    TestComponent* undone = addBeamStep(m_contain);
    // The id is copied now because the beam is freed when the next step is added, and reading it
    // through the pointer would then be invalid.
    const uint32_t undoneId = undone->m_nId;
    m_contain.Undo(nullptr, m_view);
    EXPECT_EQ(m_contain.CanRedo(), 1);
    addBeamStep(m_contain);  // the undone beam is deleted here (the leak check would see it otherwise)
    EXPECT_EQ(m_contain.CanRedo(), 0);
    m_contain.Redo(nullptr, m_view);
    // Undo does not wind the id counter back: the newest beam got a fresh id, so the old one finds
    // nothing.
    EXPECT_EQ(m_contain.FindById(undoneId), nullptr);
    EXPECT_EQ(m_contain.DoneSteps(), 2);
}

TEST_F(CObjectUndoContainTest, UndoAllRedoAllThenANewStepKeepsEveryStep) {
    for (int i = 0; i < 5; ++i) addBeamStep(m_contain);
    while (m_contain.CanUndo() != 0) m_contain.Undo(nullptr, m_view);
    EXPECT_EQ(m_contain.GetCount(), 0u);
    while (m_contain.CanRedo() != 0) m_contain.Redo(nullptr, m_view);
    // Five beams and layer "0", which was made again by redoing the first step.
    EXPECT_EQ(m_contain.GetCount(), 6u);
    addBeamStep(m_contain);
    EXPECT_EQ(m_contain.DoneSteps(), 6);
    int undone = 0;
    while (m_contain.CanUndo() != 0) {
        m_contain.Undo(nullptr, m_view);
        ++undone;
    }
    EXPECT_EQ(undone, 6);
    // The step added after the full redo sits on top of the other five, so undoing all six also
    // removes the layer.
    EXPECT_EQ(m_contain.GetCount(), 0u);
}

TEST_F(CObjectUndoContainTest, UndoAllThenNewStepsTrimAsUsual) {
    for (int i = 0; i < 3; ++i) addBeamStep(m_contain);
    while (m_contain.CanUndo() != 0) m_contain.Undo(nullptr, m_view);
    // The first of these steps drops the three undone ones and makes layer "0" anew, since undoing
    // everything had removed it. The fiftieth pushes out the oldest, leaving 49.
    for (int i = 0; i < 50; ++i) addBeamStep(m_contain);
    EXPECT_EQ(m_contain.DoneSteps(), 49);
    EXPECT_EQ(m_contain.GetCount(), 51u) << "layer 0 and fifty beams";
}

TEST_F(CObjectUndoContainTest, RemovalUndoneAndRedoneTwiceKeepsOneOwner) {
    TestComponent* beam = addBeamStep(m_contain, "柱");
    m_contain.m_nGroupState = 0;
    m_contain.DeleteWithUndo(beam->m_nId);
    // Ownership changes hands on each pass: Undo gives the beam back to the object list, Redo
    // returns it to the undo record. A second round would expose a beam left with two owners.
    for (int i = 0; i < 2; ++i) {
        m_contain.Undo(nullptr, m_view);
        EXPECT_EQ(m_contain.FindById(beam->m_nId), beam);
        m_contain.Redo(nullptr, m_view);
        EXPECT_EQ(m_contain.FindById(beam->m_nId), nullptr);
    }
    m_contain.ResetUndo();  // the done removal frees the beam and its layer
    EXPECT_EQ(m_contain.CanUndo(), 0);
    EXPECT_EQ(m_contain.GetCount(), 0u);
    // Clearing the undo steps does not mark the document as unchanged.
    EXPECT_EQ(m_contain.m_bModified, 1);
}

TEST_F(CObjectUndoContainTest, LayersAreListedWithLayerZeroFirstAndDeletedOnlyWhenUnused) {
    m_contain.AddLayer("A");
    // Layer "0" is added second on purpose, so its first place in the list cannot come from the
    // order of adding.
    m_contain.AddLayer("0");
    addBeamStep(m_contain, "B");
    EXPECT_EQ(layerNames(m_contain), (std::vector<std::string>{"0", "A", "B"}));
    // Adding a name that exists returns the layer already there instead of making a duplicate.
    EXPECT_EQ(m_contain.AddLayer("A"), m_contain.FindLayer("A"));
    EXPECT_EQ(m_contain.FindLayer("a"), nullptr) << "names compare with case";
    // B is refused because a beam lies on it, and an unknown name is refused with the same 0.
    EXPECT_EQ(m_contain.DeleteLayer("B"), 0);
    EXPECT_EQ(m_contain.DeleteLayer("nothing"), 0);
    EXPECT_EQ(m_contain.DeleteLayer("A"), 1);
    EXPECT_EQ(layerNames(m_contain), (std::vector<std::string>{"0", "B"}));
}

TEST_F(CObjectUndoContainTest, ALayerNameLongerThanItsFieldFindsTheSameLayer) {
    const std::string longName(40, 'L');
    // Lookups have to cut the 40-letter name as the layer's field does; otherwise the second beam
    // would not find the first one's layer and would make another.
    addBeamStep(m_contain, longName);
    addBeamStep(m_contain, longName);
    EXPECT_EQ(layerNames(m_contain).size(), 1u);
    EXPECT_EQ(m_contain.IsLayerUsed(longName), 1);
}

TEST_F(CObjectUndoContainTest, ExtentsUniteObjectsNotInStateTwo) {
    drawing::CFRect extents;
    // With nothing to measure, the result is the unit square, so the caller still gets a rectangle
    // of non-zero size.
    m_contain.GetViewExtents(extents, m_view);
    EXPECT_EQ(extents.xMax, 1.0f);
    EXPECT_EQ(extents.yMax, 1.0f);

    TestComponent* hidden = newBeam(m_contain);
    // Placed far into the negative range, so if it were counted by mistake xMin would be -500.
    hidden->build = [](drawing::CDXF_3D& d) { d.Line(-500, -500, 0, -400, -400, 0, 1); };
    hidden->SetState(2);
    m_contain.AddObject(hidden);
    m_contain.GetViewExtents(extents, m_view);
    EXPECT_EQ(extents.xMin, 0.0f) << "only objects in state 2: the unit square";

    TestComponent* beam = newBeam(m_contain);
    beam->build = [](drawing::CDXF_3D& d) { d.Line(10, 20, 0, 30, 50, 0, 1); };
    TestComponent* post = newBeam(m_contain);
    post->build = [](drawing::CDXF_3D& d) { d.Line(100, 5, 0, 100, 8, 0, 1); };
    m_contain.AddObject(beam);
    m_contain.AddObject(post);
    m_contain.GetViewExtents(extents, m_view);
    // Each line supplies two sides: the beam gives xMin 10 and yMax 50, the post yMin 5 and xMax
    // 100.
    EXPECT_FLOAT_EQ(extents.xMin, 10);
    EXPECT_FLOAT_EQ(extents.yMin, 5);
    EXPECT_FLOAT_EQ(extents.xMax, 100);
    EXPECT_FLOAT_EQ(extents.yMax, 50);
}

TEST_F(CObjectUndoContainTest, MergeIntoAppendsTheDrawingsOfShownObjects) {
    TestComponent* beam = addBeamStep(m_contain);
    // Setting the shape after the add still works because the drawing is built on first demand,
    // which here is the merge.
    beam->build = [](drawing::CDXF_3D& d) { d.Line(0, 0, 0, 10, 0, 0, 1); };
    TestComponent* hidden = addBeamStep(m_contain);
    hidden->build = [](drawing::CDXF_3D& d) { d.Line(0, 0, 0, 0, 10, 0, 1); };
    hidden->SetState(2);
    auto target = drawing::CreateDxf3D();
    EXPECT_EQ(m_contain.MergeInto(target.get()), 1);
    ASSERT_EQ(target->entities.size(), 1u);
    auto* line = dynamic_cast<drawing::ACAD_LINE*>(target->entities[0].get());
    ASSERT_NE(line, nullptr);
    // The end at x = 10 tells the beam's line from the hidden one, which ends at x = 0.
    EXPECT_EQ(line->end.x, 10.0);
}
