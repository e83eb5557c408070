/*
 * Runs the solidpanel module's commands as command line text and checks what they leave behind in
 * the model. Most results are read from two sides: from the entities' own state (highlight,
 * visibility, transparency, erased or not) and from the ids of entities that reached the scene.
 * The tests that look at the scene first redraw and empty its record, so that a later reading
 * shows only the work of the command under test. The first test looks at the registration itself,
 * before and after the module is unloaded.
 */
#include "PluginsTestSupport.h"

#include "database/RkDbEntity.h"
#include "runtime/HvEdCommand.h"
#include "runtime/HvEdCommandLine.h"
#include "runtime/HvEdCommandStack.h"
#include "runtime/HvRxDictionary.h"
#include "runtime/HvRxSystemRegistry.h"

#include <gtest/gtest.h>

namespace {

// The stack is fetched from the system registry at each call and not kept, so it can be asked
// again after the module is unloaded.
HvEdCommandStack* commandStack() {
    return HvEdCommandStack::cast(hvrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
}

int run(const wchar_t* line) { return hvedCommand(line); }

class SolidpanelSelectionTest : public PluginsTest {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs its commands
    // without the module.
    void SetUp() override {
        PluginsTest::SetUp();
        ASSERT_TRUE(loadSolidpanel());
    }

    // Three boxes on layer "0" reaching the scene; ids in model order.
    void buildModel() {
        // The redraw hands the new boxes to the scene; taking the record afterwards drops that
        // hand-over from later readings.
        mIds = {addBox({0, 0, 0}), addBox({20, 0, 0}), addBox({40, 0, 0})};
        run(L"redrawall");
        world().take();
    }
    int32_t intId(int i) const { return mIds[i].asIntId(); }
    std::vector<DbObjectId> mIds;
};

TEST_F(SolidpanelSelectionTest, TheModuleListLoadsTheGroupInTableOrderAndUnloadingRemovesIt) {
    struct Row {
        const wchar_t* global;
        const wchar_t* local;
        int flags;
    };
    // Rows are compared by position and with case, so a new command needs its row at the place
    // where the module registers it. The local name is not always the global one without its
    // prefix: HVSDK_EARSEALL goes with "earseall".
    const Row table[] = {
        {L"HVSDK_HELLO", L"HELLO", 5},
        {L"HVSDK_drawshape", L"drawshape", 5},
        {L"HVSDK_randshapes", L"randshapes", 5},
        {L"HVSDK_createIndexManager", L"createIndexManager", 5},
        {L"HVSDK_drawOctreeBox", L"drawOctreeBox", 5},
        {L"HVSDK_drawSolidpartsAll", L"drawSolidpartsAll", 5},
        {L"HVSDK_EDITLIGHT", L"EDITLIGHT", 5},
        {L"HVSDK_ADDTHREELIGHT", L"ADDTHREELIGHT", 1},
        {L"HVSDK_HighlightAll", L"HighlightAll", 5},
        {L"HVSDK_EARSEALL", L"earseall", 5},
        {L"HVSDK_UnHighlightAll", L"UnHighlightAll", 5},
        {L"HVSDK_PURLSELECT", L"purlselect", 5},
        {L"HVSDK_HideAll", L"HideAll", 5},
        {L"HVSDK_UnHideAll", L"UnHideAll", 5},
        {L"HVSDK_TransAll", L"TransAll", 5},
        {L"HVSDK_LOAD3DS", L"load3ds", 5},
        {L"HVSDK_LOADDXF", L"loaddxf", 5},
        {L"HVSDK_loadIve", L"loadIve", 5},
        {L"HVSDK_DELETESELECTED", L"deleteselected", 5},
        {L"HVSDK_CollisionCheck", L"CollisionCheck", 5},
        {L"HVSDK_OffScreen", L"OffScreen", 5},
        {L"HVSDK_FileClice", L"FileClice", 5},
    };
    HvRxDictionary* globals = nullptr;
    HvRxDictionary* locals = nullptr;
    // False means the group was already there, and the two dictionaries are then filled in for the
    // checks below.
    ASSERT_FALSE(commandStack()->findOrAddGroup(L"HVSDK_SOLIDPARTS", globals, locals)) << "the group exists";
    // The loop indexes the table by the dictionary's count, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(locals->count(), int32_t(std::size(table)));
    for (int32_t i = 0; i < locals->count(); ++i) {
        auto* command = HvEdCommand::cast(locals->valueAt(i));
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->globalName(), table[i].global);
        EXPECT_STREQ(command->localName(), table[i].local);
        EXPECT_EQ(command->flags(), table[i].flags) << i;
    }
    auto* services = HvRxDictionary::cast(hvrxSysRegistry()->at(L"ServiceDictionary"));
    ASSERT_NE(services, nullptr);
    // The entry is put in by the test but not deleted by it: unloading has to do that.
    services->atPut(L"Solidpanel", new PluginsServiceObject());

    unloadSolidpanel();
    // Both spellings are tried, with and without the underscore, since either one runs the command
    // while the module is loaded.
    EXPECT_EQ(run(L"HighlightAll"), kHvedCommandUnknown);
    EXPECT_EQ(run(L"_HighlightAll"), kHvedCommandUnknown);
    EXPECT_EQ(commandStack()->lookupLocal(L"purlselect"), nullptr);
    EXPECT_EQ(services->at(L"Solidpanel"), nullptr) << "the service entry is removed and deleted";
}

TEST_F(SolidpanelSelectionTest, SelectAllThenInvertLeavesNothingSelectedAndInvertingNothingSelectsTheVisible) {
    buildModel();
    EXPECT_EQ(run(L"_HighlightAll"), kHvedCommandRan);
    EXPECT_EQ(selectedIds(), (std::vector<int32_t>{intId(0), intId(1), intId(2)}));
    // The blank after the name does not keep the command from being found.
    EXPECT_EQ(run(L"_purlselect "), kHvedCommandRan);
    EXPECT_TRUE(selectedIds().empty());
    for (const DbObjectId& id : mIds) EXPECT_EQ(entityOf(id)->isHighlight(), 0);

    // A hidden entity keeps its state, selected or not; the visible ones flip.
    HvDbObjectIdArray third;
    third.append(mIds[2]);
    // Box 2 is selected before it is hidden. The first inversion flips only boxes 0 and 1, giving
    // 0, 1, 2 selected; the second flips them back and leaves 2 alone.
    hvedSSel(third);
    hvedSHide(third);
    // The hiding goes to the scene with this redraw, so that the take further down removes it and
    // the next hand-over holds the inversion alone.
    run(L"redrawall");
    ASSERT_EQ(hiddenIds(), std::vector<int32_t>{intId(2)});
    world().take();
    EXPECT_EQ(run(L"_purlselect "), kHvedCommandRan);
    EXPECT_EQ(selectedIds(), (std::vector<int32_t>{intId(0), intId(1), intId(2)}));
    EXPECT_EQ(takeHandedOver(), (std::vector<int32_t>{intId(0), intId(1)}))
        << "only the toggled entities reach the scene";
    EXPECT_EQ(run(L"_purlselect "), kHvedCommandRan);
    EXPECT_EQ(selectedIds(), std::vector<int32_t>{intId(2)});

    // Unlike the inversion, this command reaches the hidden box too and clears its highlight.
    EXPECT_EQ(run(L"_unHighlightAll"), kHvedCommandRan) << "names are matched without regard to case";
    EXPECT_TRUE(selectedIds().empty());
    EXPECT_EQ(entityOf(mIds[2])->isHighlight(), 0);
}

TEST_F(SolidpanelSelectionTest, HideAndShowAllMoveTheVisibleAndHiddenEntities) {
    buildModel();
    EXPECT_EQ(run(L"HideAll"), kHvedCommandRan);
    EXPECT_EQ(hiddenIds(), (std::vector<int32_t>{intId(0), intId(1), intId(2)}));
    for (const DbObjectId& id : mIds) EXPECT_EQ(entityOf(id)->visibility(), KtDb::kInvisible);
    EXPECT_EQ(run(L"_UnHideAll"), kHvedCommandRan);
    EXPECT_TRUE(hiddenIds().empty());
    for (const DbObjectId& id : mIds) EXPECT_EQ(entityOf(id)->visibility(), KtDb::kVisible);
}

TEST_F(SolidpanelSelectionTest, TransAllReportsOnlyChangesReachesLockedLayersAndNeedsANumber) {
    // The second box lies on a layer that is locked only after the box is in it; buildModel would
    // put all boxes on one layer.
    mIds = {addBox({0, 0, 0}), addBox({20, 0, 0}, L"locked")};
    lockLayer(L"locked", true);
    run(L"redrawall");
    world().take();

    EXPECT_EQ(run(L"TransAll 90"), kHvedCommandRan);
    for (const DbObjectId& id : mIds) EXPECT_EQ(entityOf(id)->transparency(), 90);
    // The id of the box on the locked layer is here too: the lock does not hold back a change of
    // transparency.
    EXPECT_EQ(takeHandedOver(), (std::vector<int32_t>{intId(0), intId(1)}));
    EXPECT_EQ(run(L"TransAll 90"), kHvedCommandRan);
    EXPECT_TRUE(takeHandedOver().empty()) << "a repeated value reports nothing";

    struct Unreadable {
        const wchar_t* line;
    };
    // A missing, negative or unreadable number still counts as a command that ran; what shows the
    // refusal is the value 90 staying in place.
    for (const Unreadable& c : {Unreadable{L"TransAll"}, Unreadable{L"TransAll -5"}, Unreadable{L"TransAll abc"}}) {
        EXPECT_EQ(run(c.line), kHvedCommandRan);
        for (const DbObjectId& id : mIds) EXPECT_EQ(entityOf(id)->transparency(), 90) << c.line;
    }
    // 65536 is 0x10000, whose low 16 bits are 0, so the transparency goes from 90 to 0.
    EXPECT_EQ(run(L"TransAll 65536"), kHvedCommandRan) << "the low 16 bits count";
    EXPECT_EQ(entityOf(mIds[0])->transparency(), 0);

    // Selecting and hiding skip the entity on the locked layer.
    EXPECT_EQ(run(L"HighlightAll"), kHvedCommandRan);
    EXPECT_EQ(selectedIds(), std::vector<int32_t>{intId(0)});
    EXPECT_EQ(run(L"HideAll"), kHvedCommandRan);
    EXPECT_EQ(hiddenIds(), std::vector<int32_t>{intId(0)});
}

TEST_F(SolidpanelSelectionTest, DeleteSelectedErasesOnlyTheSelectionAndEraseAllTheRest) {
    buildModel();
    EXPECT_EQ(run(L"deleteselected"), kHvedCommandRan);
    for (const DbObjectId& id : mIds) EXPECT_FALSE(entityOf(id)->isErase()) << "nothing selected, nothing erased";

    // Highlighting the entity directly is enough to make it part of the selection the command
    // erases.
    entityOf(mIds[1])->highlight();
    EXPECT_EQ(run(L"deleteselected"), kHvedCommandRan);
    // An erased entity can still be reached by its id and asked for its state, while hvedDbGet
    // below leaves it out.
    EXPECT_TRUE(entityOf(mIds[1])->isErase());
    EXPECT_FALSE(entityOf(mIds[0])->isErase());
    HvDbObjectIdArray all;
    hvedDbGet(all);
    EXPECT_EQ(intIds(all), (std::vector<int32_t>{intId(0), intId(2)}));

    EXPECT_EQ(run(L"_earseall"), kHvedCommandRan);
    // The array still holds two ids from the call above; it ends empty because the call replaces
    // its contents.
    hvedDbGet(all);
    EXPECT_TRUE(all.isEmpty());
    EXPECT_EQ(run(L"_earseall"), kHvedCommandRan) << "an empty model stays as it is";
}

}  // namespace
