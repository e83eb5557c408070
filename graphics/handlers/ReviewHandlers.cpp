/*
 * Turns keys and clicks in the view into selection commands, and passes mouse presses on to a
 * window. CReviewOperHandler::handle sorts events by type, giving keys to key and left presses to
 * press; only key's answer can consume an event.
 */
#include "graphics/handlers/ReviewHandlers.h"

#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/HandlerActions.h"
#include "graphics/handlers/ScenePicks.h"
#include "runtime/HvEdCommandLine.h"

namespace {

using Event = osgGA::GUIEventAdapter;

// Ctrl+A as the windowing layer delivers it.
constexpr int kReviewSelectAllKey = 1;

}  // namespace

CReviewOperHandler::~CReviewOperHandler() = default;

bool CReviewOperHandler::handle(const Event& ea, osgGA::GUIActionAdapter&) {
    // press and key use the kernel and status control without testing them again.
    if (!mEnabled || !mKernel || !mStatusControl) return false;
    switch (ea.getEventType()) {
    case Event::KEYDOWN:
        if (ea.getKey() == kReviewSelectAllKey) {
            hvedCommand(L"_HighlightAll");
            return false;
        }
        return key(ea.getKey());
    case Event::PUSH:
        if (ea.getButtonMask() == Event::LEFT_MOUSE_BUTTON) press(ea);
        return false;
    case Event::DOUBLECLICK:
        runMiddleDoubleClickAction(ea, *mStatusControl, mKernel);
        return false;
    default:
        return false;
    }
}

void CReviewOperHandler::press(const Event& ea) {
    const int modifiers = ea.getModKeyMask();
    // The whole mask is compared, so left Ctrl and left Shift together count as a plain click.
    // This branch works in any operation mode.
    if (modifiers == Event::MODKEY_LEFT_CTRL || modifiers == Event::MODKEY_LEFT_SHIFT) {
        pickSelectAtPointer(mKernel, ea, false);
        return;
    }
    if (*mStatusControl->GetOperationModePtr() != CHandleStatusControl::kPick) return;
    // Must come before the pick, or the newly picked entity would be cleared too.
    hvedCommand(L"_UnHighlightAll");
    pickSelectAtPointer(mKernel, ea, false);
}

bool CReviewOperHandler::key(int key) {
    if (key == Event::KEY_Escape) {
        redrawRubberBand(mRubberBand.get(), 0.0f, 0.0f, 0.0f, 0.0f);
        // osgViewer ends its run on this key, Escape by default; 0 switches that off for later
        // events too.
        mKernel->setKeyEventSetsDone(0);
        runEscapeAction(*mStatusControl);
        return true;
    }
    if (key == Event::KEY_Delete) {
        if (*mStatusControl->GetDeleteActionPtr() == CHandleStatusControl::kDeleteErases) hvedCommand(L"deleteselected");
        // Consumed even when the delete action is another one and no command runs.
        return true;
    }
    return false;
}

ShowToolTipsHandler::~ShowToolTipsHandler() = default;

bool ShowToolTipsHandler::handle(const Event& ea, osgGA::GUIActionAdapter&) {
    // Calling an empty std::function would throw, hence the test.
    if (mWindow && ea.getEventType() == Event::PUSH) mWindow(kPressNotice, 0, 0);
    return false;
}
