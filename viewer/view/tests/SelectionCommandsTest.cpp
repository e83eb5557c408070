// The view's selection commands: pick modes and select-all texts through
// their split buttons, and selecting the entities that share a type code or
// the component list's name.
#include "viewer/view/tests/ViewCommandTestSupport.h"

#include "platform/ui/RibbonBar.h"

namespace {

using Set = RecordingReceiver::Set;
using Lines = std::vector<std::wstring>;

class SelectionCommands : public ViewCommandTest {
protected:
    // Id of the menu entry a split button now repeats, read from its first element. A missing
    // button adds a non-fatal failure and yields 0, since a fatal assertion cannot be used in a
    // function that returns a value.
    intptr_t splitData(int splitId) {
        auto elements = ribbon().findElementsById(splitId);
        EXPECT_FALSE(elements.empty()) << splitId;
        return elements.empty() ? 0 : elements.front()->data;
    }
};

// Relies on a fresh view: before any menu choice the two split buttons send their defaults. Each
// case then runs twice, from its own id and from the split button, so the second run shows that
// the button took the choice over.
TEST_F(SelectionCommands, PickModesAndSelectAllSendTheirTextsExactlyAndTheSplitButtonsRepeatThem) {
    run(33104);
    EXPECT_EQ(takeLines(), Lines{L"ModePick"});
    run(33108);
    EXPECT_EQ(takeLines(), (Lines{L"_HighlightAll", L"SelectedCmds"}));
    struct Case {
        int id;
        int split;
        Lines lines;
        std::wstring text;
    };
    // 40018 and 33151 send the same lines but belong to different split buttons, so the lines
    // alone would not tell which button changed. The blank at the end of "_purlselect " counts,
    // since lines are compared whole.
    const Case cases[] = {
        {40021, 33104, {L"ModeRaidoPick"}, L"单选"},
        {32781, 33104, {L"ModeFrameSaw"}, L"框选"},
        {40018, 33104, {L"_UnHighlightAll", L"ModeEngageRotate", L"SelectedCmds"}, L"取消"},
        {32779, 33104, {L"ModePick"}, L"选择"},
        {32783, 33108, {L"_UnHighlightAll", L"SelectedCmds"}, L"取消选定"},
        {32784, 33108, {L"_purlselect ", L"SelectedCmds"}, L"反向选择"},
        {33151, 33108, {L"_UnHighlightAll", L"ModeEngageRotate", L"SelectedCmds"}, L"退出选择"},
        {32782, 33108, {L"_HighlightAll", L"SelectedCmds"}, L"全部选择"},
    };
    for (const Case& c : cases) {
        run(c.id);
        EXPECT_EQ(takeLines(), c.lines) << c.id;
        EXPECT_EQ(splitData(c.split), c.id);
        EXPECT_EQ(ribbon().findElementsById(c.split).front()->text, c.text);
        run(c.split);
        EXPECT_EQ(takeLines(), c.lines) << c.split;
    }
}

// SetUp has already taken out the program's own groups, so once the recording group goes nothing
// serves these texts. SelectedCmds still starts, except for 40021, whose only text is
// ModeRaidoPick.
TEST_F(SelectionCommands, WithoutTheShapeEditingModuleTheTextsChangeNothing) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1);
    addBox(RkGePoint(3, 0, 0), 1);
    select({a});
    removeRecordingGroup();
    for (int id : {32782, 32783, 32784, 40018, 40021}) {
        run(id);
        // Only the kernel's announcement of the (unchanged) selection runs.
        EXPECT_EQ(takeLines(), id == 40021 ? Lines{} : Lines{L"SelectedCmds"}) << id;
        EXPECT_EQ(selected(), std::vector<DbObjectId>{a}) << id;
    }
    // The button takes over the last id run even though its text had no effect.
    EXPECT_EQ(splitData(33104), 40021);
}

TEST_F(SelectionCommands, SelectSameTypeFindsEqualCodesCaseSensitivelyAndReadsTheCodeTheViewerWrites) {
    const DbObjectId a = addBox(RkGePoint(0, 0, 0), 1, {{L"EntTypeCode", L"W1"}});
    const DbObjectId b = addBox(RkGePoint(2, 0, 0), 1, {{L"EntTypeCode", L"W1"}});
    const DbObjectId lower = addBox(RkGePoint(4, 0, 0), 1, {{L"EntTypeCode", L"w1"}});
    const DbObjectId typed = addBox(RkGePoint(6, 0, 0), 1, {{L"类型代码", L"W1"}});
    // Carries both codes: EntTypeCode decides, so this box matches X and stays out of the W1
    // results.
    const DbObjectId other = addBox(RkGePoint(8, 0, 0), 1, {{L"EntTypeCode", L"X"}, {L"类型代码", L"W1"}});
    const DbObjectId none = addBox(RkGePoint(10, 0, 0), 1);
    struct Case {
        std::vector<DbObjectId> selection;
        std::vector<DbObjectId> found;
    };
    // Selecting `other` and `lower` searches for X and w1 together; the result is read in database
    // order, hence `lower` first.
    const Case cases[] = {
        {{a}, {a, b, typed}},
        {{a, b}, {a, b, typed}},
        {{lower}, {lower}},
        {{typed}, {a, b, typed}},
        {{other}, {other}},
        {{other, lower}, {lower, other}},
    };
    for (const Case& c : cases) {
        select(c.selection);
        takeLines();
        run(32788);
        EXPECT_EQ(selected(), c.found);
        EXPECT_EQ(takeLines(), Lines{L"_unHighlightAll"});
    }
    // Without codes the selection is released and nothing is selected.
    select({none});
    run(32788);
    // The release runs no command line here, unlike the cases above, which send _unHighlightAll.
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(takeLines().empty());
}

TEST_F(SelectionCommands, SelectSameNameUsesTheComponentListsNameWithoutRegardToLetterCase) {
    const DbObjectId wall = addBox(RkGePoint(0, 0, 0), 1, {{L"名称", L"Wall墙"}});
    const DbObjectId upper = addBox(RkGePoint(2, 0, 0), 1, {{L"名称", L"x"}, {L"名称", L"WALL墙"}});
    // One letter short of the searched name, to tell a full comparison from a loose one.
    const DbObjectId shorter = addBox(RkGePoint(4, 0, 0), 1, {{L"名称", L"Wal墙"}});
    addBox(RkGePoint(6, 0, 0), 1);
    select({shorter});
    // No row selected in the component list: nothing changes.
    run(32787);
    EXPECT_EQ(selected(), std::vector<DbObjectId>{shorter});
    EXPECT_TRUE(takeLines().empty());
    EXPECT_TRUE(panes.classes.sets.empty());

    panes.componentName = L"wall墙";
    run(32787);
    EXPECT_EQ(selected(), (std::vector<DbObjectId>{wall, upper}));
    // The frame centres on the found set and hands it to the panes.
    EXPECT_EQ(takeLines(), (Lines{L"_unHighlightAll", L"redrawall"}));
    // The first number is the count of entities found, here `wall` and `upper`.
    EXPECT_EQ(panes.classes.sets, (std::vector<Set>{{2, ES_SELECT, 1}}));
    EXPECT_EQ(panes.properties.sets, (std::vector<Set>{{2, ES_PROPERTIES, 1}}));
    EXPECT_EQ(panes.components.sets, (std::vector<Set>{{2, ES_SELECT, 1}}));

    // A name nobody has changes nothing.
    panes.componentName = L"door";
    // The earlier selection survives and _unHighlightAll is not sent, so a search must find
    // something before the old selection is released.
    run(32787);
    EXPECT_EQ(selected(), (std::vector<DbObjectId>{wall, upper}));
    EXPECT_TRUE(takeLines().empty());
}

}  // namespace
