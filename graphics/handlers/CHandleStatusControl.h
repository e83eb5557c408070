#pragma once

#include "database/RkGsUtils.h"
#include "graphics/VistacoreExport.h"

// The one set of mode values that the scene handlers and the main camera
// manipulator read at every event: what a left-button gesture does, what
// Escape, Delete and a middle double click do, which camera manipulator the
// view uses, and the states of clipping, clip picking and path following.
// The graphics utilities own one; the view kernel hands it to each handler.
//
// Readers on the rendering thread read it without a lock, as the handlers
// always have; writers are the handlers themselves and the UI thread.
class VISTACORE_API CHandleStatusControl : public CStatusControl {
public:
    // Operation modes: what a left-button gesture does.
    static constexpr int kPan = 1;
    static constexpr int kIdle = 2;
    static constexpr int kPick = 3;
    static constexpr int kFrameSelect = 4;
    static constexpr int kZoomToRotatePoint = 5;
    static constexpr int kFreeRotate = 11;
    static constexpr int kFrameZoom = 13;
    static constexpr int kVerticalAxisRotate = 14;
    static constexpr int kDragEntity = 15;
    static constexpr int kSinglePick = 16;
    // Escape actions.
    static constexpr int kEscapeClears = 8;
    static constexpr int kEscapeDefaultPick = 9;
    static constexpr int kEscapeClearsOrDefaultPick = 12;
    // Delete action that erases the selected entities; middle double click that fits the model.
    static constexpr int kDeleteErases = 10;
    static constexpr int kMiddleDoubleClickFits = 7;

    // The construction values: pick style 3, then work mode 0.
    CHandleStatusControl();
    ~CHandleStatusControl() override;

    // The database library's question: whether the views render
    // continuously (the auxiliary flag).
    bool renderContinuously() override { return mAuxFlag; }

    // Applies the work mode's row of flags (type 0 takes the row of the pick
    // style). False, changing nothing, while the pick style is 0.
    virtual bool SetWorkMode(int type);
    virtual void SetOperationMode(int mode) { mOperationMode = mode; }
    virtual void SetAuxAction1(int value) { mAuxAction1 = value; }
    virtual void SetAuxAction2(int value) { mAuxAction2 = value; }
    virtual void SetAuxAction3(int value) { mAuxAction3 = value; }
    virtual void SetAuxAction4(int value) { mAuxAction4 = value; }
    virtual void SetMiddleDoubleClickAction(int value) { mMiddleDoubleClickAction = value; }
    virtual void SetEscapeAction(int value) { mEscapeAction = value; }
    virtual void SetDeleteAction(int value) { mDeleteAction = value; }
    virtual int* GetAuxAction5Ptr() { return &mAuxAction5; }
    virtual void SetAuxAction5(int value) { mAuxAction5 = value; }
    virtual void SetRotateVariant(bool value) { mRotateVariant = value; }
    virtual void SetFrameSelectOnEmpty(bool value) { mFrameSelectOnEmpty = value; }
    virtual void SetPickStyle(int style) { mPickStyle = style; }
    virtual void SetPickStyleFlag(bool value) { mPickStyleFlag = value; }
    // Pointer getters answer the flag itself: callers keep them and read later values.
    virtual int* GetSpareValuePtr() { return &mSpareValue; }
    virtual int* GetOperationModePtr() { return &mOperationMode; }
    virtual int* GetAuxAction1Ptr() { return &mAuxAction1; }
    virtual int* GetAuxAction2Ptr() { return &mAuxAction2; }
    virtual int* GetAuxAction3Ptr() { return &mAuxAction3; }
    virtual int* GetAuxAction4Ptr() { return &mAuxAction4; }
    virtual int* GetMiddleDoubleClickActionPtr() { return &mMiddleDoubleClickAction; }
    virtual int* GetEscapeActionPtr() { return &mEscapeAction; }
    virtual int* GetDeleteActionPtr() { return &mDeleteAction; }
    virtual bool* GetRotateVariantPtr() { return &mRotateVariant; }
    virtual bool GetFrameSelectOnEmpty() { return mFrameSelectOnEmpty; }
    virtual bool GetPickStyleFlag() { return mPickStyleFlag; }
    virtual int GetPickStyle() { return mPickStyle; }
    virtual void SetAuxMode(int mode) { mAuxMode = mode; }
    virtual int* GetAuxModePtr() { return &mAuxMode; }
    virtual bool GetAuxFlag() { return mAuxFlag; }
    virtual void SetAuxFlag(bool flag) { mAuxFlag = flag; }
    virtual int GetManipulatorMode() { return mManipulatorMode; }
    virtual void SetManipulatorMode(int mode) { mManipulatorMode = mode; }
    virtual int GetAuxValue() { return mAuxValue; }
    virtual void SetAuxValue(int value) { mAuxValue = value; }
    virtual int GetClipBoxState() { return mClipBoxState; }
    virtual void SetClipBoxState(int state) { mClipBoxState = state; }
    virtual int GetFollowState() { return mFollowState; }
    virtual void SetFollowState(int state) { mFollowState = state; }
    virtual int GetClipPickMode() { return mClipPickMode; }
    virtual void SetClipPickMode(int mode) { mClipPickMode = mode; }

private:
    bool mRotateVariant = false;
    bool mFrameSelectOnEmpty = true;
    bool mPickStyleFlag = true;
    int mPickStyle = 3;
    int mSpareValue = 0;
    int mOperationMode = kPick;
    int mAuxAction1 = 0;
    int mAuxAction2 = 6;
    int mAuxAction3 = 0;
    int mAuxAction4 = 1;
    int mMiddleDoubleClickAction = kMiddleDoubleClickFits;
    int mAuxAction5 = 2;
    int mEscapeAction = kEscapeClears;
    int mDeleteAction = 0;
    int mAuxMode = 2;
    bool mAuxFlag = false;
    int mManipulatorMode = 0;
    int mAuxValue = 0;
    int mClipPickMode = 0;
    int mClipBoxState = 0;
    int mFollowState = 0;
};
