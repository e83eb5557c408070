/*
 * Turns a work mode into the flags that the scene handlers read. SetWorkMode looks up a constant
 * row by type, and for type 0 by the stored pick style, so the style has to be set before that
 * call. The row is copied into the members in place, which lets pointers given out earlier see the
 * new values.
 */
#include "graphics/handlers/CHandleStatusControl.h"

namespace {

// One row of the work-mode table: the flags a work mode sets.
struct WorkModeRow {
    bool rotateVariant;
    bool frameSelectOnEmpty;
    // True raises the control's flag; false leaves it as it was rather than clearing it.
    bool setsPickStyleFlag;
    int operationMode;
    int escapeAction;
    int deleteAction;
};

// The row of a work mode (type 0: of the pick style), or null for a type
// that sets no further flags.
const WorkModeRow* workModeRow(int type, int pickStyle) {
    using Control = CHandleStatusControl;
    // The rows are filled by position, so their values must follow the member order of
    // WorkModeRow.
    static constexpr WorkModeRow kPickAndErase{false, true, true, Control::kPick, Control::kEscapeClearsOrDefaultPick,
                                               Control::kDeleteErases};
    static constexpr WorkModeRow kPickRow{false, true, true, Control::kPick, Control::kEscapeClears, 0};
    static constexpr WorkModeRow kFreeRotateRow{false, false, false, Control::kFreeRotate,
                                                Control::kEscapeDefaultPick, 0};
    static constexpr WorkModeRow kRotateVariantRow{true, false, false, Control::kFreeRotate,
                                                   Control::kEscapeDefaultPick, 0};
    static constexpr WorkModeRow kPanRow{false, false, false, Control::kPan,
                                         Control::kEscapeDefaultPick, 0};
    static constexpr WorkModeRow kIdleRow{false, false, false, Control::kIdle,
                                          Control::kEscapeDefaultPick, 0};
    static constexpr WorkModeRow kZoomRow{false, false, false, Control::kZoomToRotatePoint,
                                          Control::kEscapeDefaultPick, 0};
    switch (type) {
    case 0:
        // With type 0, style 3 gives plain picking and style 1 the same row as type 9; a style
        // other than 1 to 3 gives no row.
        if (pickStyle == 1) return &kPickAndErase;
        if (pickStyle == 2) return &kFreeRotateRow;
        if (pickStyle == 3) return &kPickRow;
        return nullptr;
    case 1:
    case 5:
        return &kFreeRotateRow;
    case 2:
        return &kRotateVariantRow;
    case 3:
        return &kPanRow;
    case 4:
        return &kIdleRow;
    case 6:
        return &kZoomRow;
    case 9:
        return &kPickAndErase;
    default:
        return nullptr;
    }
}

}  // namespace

CHandleStatusControl::CHandleStatusControl() {
    // The style must be in place first, since work mode 0 reads it; style 3 leads to kPickRow.
    // During construction the call runs this class's SetWorkMode, even for a derived object.
    mPickStyle = 3;
    SetWorkMode(0);
}

CHandleStatusControl::~CHandleStatusControl() = default;

bool CHandleStatusControl::SetWorkMode(int type) {
    if (mPickStyle == 0) return false;
    mRotateVariant = false;
    mFrameSelectOnEmpty = false;
    const WorkModeRow* row = workModeRow(type, mPickStyle);
    // Types without a row, such as 7, still count as applied: the two flags above are now off,
    // while the operation mode and the actions keep their values.
    if (!row) return true;
    mRotateVariant = row->rotateVariant;
    mFrameSelectOnEmpty = row->frameSelectOnEmpty;
    if (row->setsPickStyleFlag) mPickStyleFlag = true;
    mOperationMode = row->operationMode;
    mEscapeAction = row->escapeAction;
    mDeleteAction = row->deleteAction;
    // These do not depend on the row and equal the members' initial values, so anything set
    // through their setters lasts until the next work mode that has a row.
    mAuxAction1 = 0;
    mAuxAction2 = 6;
    mAuxAction3 = 0;
    mAuxAction4 = 1;
    mMiddleDoubleClickAction = kMiddleDoubleClickFits;
    mAuxAction5 = 2;
    return true;
}
