// The handlers' status flags: construction values and the work-mode table.
#include "graphics/handlers/CHandleStatusControl.h"

#include <gtest/gtest.h>

namespace {

// Field order matters: flagsOf and the expected rows fill this struct by position. With three
// bools followed by three ints, a swapped pair would still compile and compare the wrong values.
struct Flags {
    bool rotateVariant;
    bool frameSelectOnEmpty;
    bool pickStyleFlag;
    int operationMode;
    int escapeAction;
    int deleteAction;
};

Flags flagsOf(CHandleStatusControl& control) {
    return {*control.GetRotateVariantPtr(), control.GetFrameSelectOnEmpty(), control.GetPickStyleFlag(),
            *control.GetOperationModePtr(), *control.GetEscapeActionPtr(), *control.GetDeleteActionPtr()};
}

void expectFlags(const Flags& actual, const Flags& expected) {
    EXPECT_EQ(actual.rotateVariant, expected.rotateVariant);
    EXPECT_EQ(actual.frameSelectOnEmpty, expected.frameSelectOnEmpty);
    EXPECT_EQ(actual.pickStyleFlag, expected.pickStyleFlag);
    EXPECT_EQ(actual.operationMode, expected.operationMode);
    EXPECT_EQ(actual.escapeAction, expected.escapeAction);
    EXPECT_EQ(actual.deleteAction, expected.deleteAction);
}

TEST(StatusControlTest, ANewControlPicksWithTheDefaultFlags) {
    CHandleStatusControl control;
    expectFlags(flagsOf(control), {false, true, true, 3, 8, 0});
    EXPECT_EQ(*control.GetMiddleDoubleClickActionPtr(), 7);
    EXPECT_EQ(*control.GetAuxModePtr(), 2);
    EXPECT_EQ(control.GetManipulatorMode(), 0);
    EXPECT_EQ(control.GetPickStyle(), 3);
    EXPECT_EQ(*control.GetAuxAction2Ptr(), 6);
    EXPECT_EQ(*control.GetAuxAction4Ptr(), 1);
    EXPECT_EQ(*control.GetAuxAction5Ptr(), 2);
    EXPECT_EQ(*control.GetSpareValuePtr(), 0);
    EXPECT_FALSE(control.renderContinuously());
    // The database's question reads the auxiliary flag.
    control.SetAuxFlag(true);
    EXPECT_TRUE(control.renderContinuously());
}

TEST(StatusControlTest, WorkModesSetTheirRowOfFlags) {
    // With type 0 the pick style decides: style 1 gives the flags of type 9, and style 2 those of
    // type 1. Types 7, 10 and -1 and style 5 keep operation 3 and escape 8 from construction, yet
    // frameSelectOnEmpty, true on a new control, reads false after them.
    struct Case {
        int pickStyle;
        int type;
        Flags expected;
    };
    // Each case starts from a control whose pick-style flag was cleared, to
    // show which rows set it.
    const Case cases[] = {
        {1, 0, {false, true, true, 3, 12, 10}},  {2, 0, {false, false, false, 11, 9, 0}},
        {3, 0, {false, true, true, 3, 8, 0}},    {3, 1, {false, false, false, 11, 9, 0}},
        {3, 2, {true, false, false, 11, 9, 0}},  {3, 3, {false, false, false, 1, 9, 0}},
        {3, 4, {false, false, false, 2, 9, 0}},  {3, 5, {false, false, false, 11, 9, 0}},
        {3, 6, {false, false, false, 5, 9, 0}},  {3, 9, {false, true, true, 3, 12, 10}},
        {3, 7, {false, false, false, 3, 8, 0}},  {3, 10, {false, false, false, 3, 8, 0}},
        {3, -1, {false, false, false, 3, 8, 0}}, {5, 0, {false, false, false, 3, 8, 0}},
    };
    for (const Case& c : cases) {
        // The checks sit in expectFlags, so without this trace a failure would not tell which row
        // it belongs to.
        SCOPED_TRACE("pick style " + std::to_string(c.pickStyle) + ", type " + std::to_string(c.type));
        CHandleStatusControl control;
        control.SetPickStyle(c.pickStyle);
        control.SetPickStyleFlag(false);
        // True comes back even for a style or type without a row; in these tests just pick style 0
        // is refused.
        EXPECT_TRUE(control.SetWorkMode(c.type));
        expectFlags(flagsOf(control), c.expected);
    }
}

TEST(StatusControlTest, PickStyleZeroFreezesTheFlagsAndPointersSeeLaterChanges) {
    CHandleStatusControl control;
    int* operation = control.GetOperationModePtr();
    control.SetPickStyle(0);
    // Under pick style 3, type 1 would set the operation to 11, so the 3 read below shows that it
    // was not written.
    EXPECT_FALSE(control.SetWorkMode(1));
    EXPECT_EQ(*operation, 3);
    EXPECT_TRUE(control.GetFrameSelectOnEmpty());
    control.SetPickStyle(3);
    EXPECT_TRUE(control.SetWorkMode(3));
    // The pointer was fetched before both calls and reads the new value, so it addresses the
    // control's live field and must not outlive the control.
    EXPECT_EQ(*operation, 1);
    // A type without a row leaves the other actions; a row resets them.
    control.SetMiddleDoubleClickAction(1);
    EXPECT_TRUE(control.SetWorkMode(7));
    EXPECT_EQ(*control.GetMiddleDoubleClickActionPtr(), 1);
    EXPECT_TRUE(control.SetWorkMode(4));
    EXPECT_EQ(*control.GetMiddleDoubleClickActionPtr(), 7);
    // Mode 2 after mode 9 keeps the pick-style flag and clears the delete action.
    EXPECT_TRUE(control.SetWorkMode(9));
    // Type 9 set the delete action to 10 and the pick-style flag to true; type 2 resets the first
    // and does not touch the second, which is why its table row shows false after a cleared flag.
    EXPECT_TRUE(control.SetWorkMode(2));
    EXPECT_TRUE(control.GetPickStyleFlag());
    EXPECT_EQ(*control.GetDeleteActionPtr(), 0);
}

}  // namespace
