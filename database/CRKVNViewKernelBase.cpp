/*
 * Supplies the neutral defaults of a 3-D view, together with the logic that derived views share:
 * work mode changes, the corner test and mouse tracking. This logic calls the virtual getters and
 * window hooks, so a derived view changes its results by overriding those. Mouse messages enter
 * through handleViewMessage, which unpacks them for OnMouseMove.
 */
#include "database/CRKVNViewKernelBase.h"

#include "database/HvWindowMessage.h"
#include "geometry/RkGeBox.h"
#include "geometry/RkGePoint.h"

#include <vector>

void CRKVNViewKernelBase::OnDraw(CDC*) {}

void CRKVNViewKernelBase::InitStateMgrAndOsgDevice(void*, void*) {}

void CRKVNViewKernelBase::setWorkMode(_RkWorkMode mode) {
    const _RkWorkMode previous = mWorkMode;
    // Stored before the report, so getWorkMode already answers the new mode inside
    // OnSwitchViewMode.
    mWorkMode = mode;
    if (previous != mode && previous != kRkWorkModeNone) OnSwitchViewMode(previous, mode);
}

void CRKVNViewKernelBase::OnSwitchViewMode(_RkWorkMode, _RkWorkMode) {}

_RkWorkMode CRKVNViewKernelBase::getWorkMode() const { return mWorkMode; }

void CRKVNViewKernelBase::SetViewName(const wchar_t* name) {
    // A null name is stored as an empty text.
    mViewName = name ? name : L"";
    setWindowText(mViewName.c_str());
}

void* CRKVNViewKernelBase::getOsgViewer() { return nullptr; }

void* CRKVNViewKernelBase::getOsgModel() { return nullptr; }

void* CRKVNViewKernelBase::getDataSubset() { return nullptr; }

void* CRKVNViewKernelBase::getStateManager() { return nullptr; }

void CRKVNViewKernelBase::setDataSubset(void*) {}

VIEW_STATE CRKVNViewKernelBase::GetViewState() { return kViewStateNone; }

CWnd* CRKVNViewKernelBase::GetMainFrameWnd() { return mMainFrameWnd; }

RkGeCoor* CRKVNViewKernelBase::GetCoordinate() { return nullptr; }

RkGeMatrix CRKVNViewKernelBase::GetViewMatrix() { return RkGeMatrix::kIdentity; }

RkGeMatrix CRKVNViewKernelBase::GetProjectionMatrix() { return RkGeMatrix::kIdentity; }

RkGeMatrix CRKVNViewKernelBase::GetWindowMatrix() { return RkGeMatrix::kIdentity; }

void CRKVNViewKernelBase::GetViewSpaceField(double& xMin, double& xMax, double& yMin, double& yMax) {
    xMin = 0.0;
    xMax = 0.0;
    yMin = 0.0;
    yMax = 0.0;
}

int CRKVNViewKernelBase::TestIntersectOrContain(const RkGeBox& box) {
    double xMin = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;
    double yMax = 0.0;
    GetViewSpaceField(xMin, xMax, yMin, yMax);
    const RkGeMatrix view = GetViewMatrix();

    std::vector<RkGePoint> corners;
    box.GetCornerPointArray(corners);
    for (RkGePoint& corner : corners) {
        corner.transformBy(view);
        // Compares x and y only; a corner exactly on the border counts as outside, and one corner
        // inside is enough.
        if (xMin < corner.x && corner.x < xMax && yMin < corner.y && corner.y < yMax) return 1;
    }
    return 0;
}

void CRKVNViewKernelBase::ZoomAll() {}

void CRKVNViewKernelBase::ShowRect(const CFRect*) {}

void CRKVNViewKernelBase::MoveTo(const CFPoint*) {}

void CRKVNViewKernelBase::ShowProgress(int) {}

void CRKVNViewKernelBase::SetPromptText(const wchar_t*) {}

void CRKVNViewKernelBase::AppendPromptText(const wchar_t*, unsigned long*, int) {}

void CRKVNViewKernelBase::AppendDebugPromptText(const wchar_t*, unsigned long*, int) {}

bool CRKVNViewKernelBase::handleViewMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != HvWm::kMouseMove) return false;
    // The position is packed as two signed 16-bit coordinates, x in the low half.
    const auto x = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFFu);
    const auto y = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFFu);
    OnMouseMove(static_cast<uint32_t>(wParam), x, y);
    return true;
}

void CRKVNViewKernelBase::OnMouseMove(uint32_t, int32_t, int32_t) {
    void* window = viewWindow();
    MouseTracking tracking = queryMouseTracking();
    // With the base hooks both windows are null and therefore equal, so no enter message is sent.
    if (tracking.window != window) {
        sendViewMessage(kMouseEnterMessage, 0, 0);
        tracking.window = window;
        // The flags belonged to another window; clearing them makes the check below ask for
        // tracking.
        tracking.flags = 0;
    }
    // Windows ends hover tracking once it has reported a hover, so a later move finds the flag
    // gone and asks again. While the flag is set, nothing is requested.
    if ((tracking.flags & kTrackHover) == 0) trackMouse(window, kTrackHover | kTrackLeave, kHoverDefault);
}

void* CRKVNViewKernelBase::viewWindow() const { return nullptr; }

void CRKVNViewKernelBase::setWindowText(const wchar_t*) {}

CRKVNViewKernelBase::MouseTracking CRKVNViewKernelBase::queryMouseTracking() const { return {}; }

void CRKVNViewKernelBase::sendViewMessage(uint32_t, uintptr_t, intptr_t) {}

void CRKVNViewKernelBase::trackMouse(void*, uint32_t, uint32_t) {}
