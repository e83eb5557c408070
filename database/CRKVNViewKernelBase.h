#pragma once

#include "database/MurovantexExport.h"
#include "geometry/RkGeMatrix.h"

#include <cstdint>
#include <string>

class CDC;
class CFPoint;
class CFRect;
class CWnd;
class RkGeBox;
class RkGeCoor;

// The work mode of a 3-D view; 0 means no mode has been set yet.
enum _RkWorkMode : int32_t { kRkWorkModeNone = 0 };

// The state a 3-D view reports; the base view reports 0.
enum VIEW_STATE : int32_t { kViewStateNone = 0 };

// The base of the graphics library's 3-D view: the operations through which
// the rest of the system asks a view for its matrices, its visible field, its
// work mode and its prompt texts, all with neutral answers here. The view
// draws nothing itself (the graphics device draws into its window).
//
// The window system is reached through the protected window hooks below,
// which do nothing in the base; the derived view that owns a real window
// supplies them.
class MUROVANTEX_API CRKVNViewKernelBase {
public:
    // Private message sent to the view when the mouse moves over it while the
    // window system is not tracking it yet (both parameters 0).
    static constexpr uint32_t kMouseEnterMessage = 0x0702;
    // Mouse-tracking flags: hover and leave notifications.
    static constexpr uint32_t kTrackHover = 0x00000001;
    static constexpr uint32_t kTrackLeave = 0x00000002;
    // The window system's default hover time.
    static constexpr uint32_t kHoverDefault = 0xFFFFFFFF;

    CRKVNViewKernelBase() = default;
    virtual ~CRKVNViewKernelBase() = default;
    CRKVNViewKernelBase(const CRKVNViewKernelBase&) = delete;
    CRKVNViewKernelBase& operator=(const CRKVNViewKernelBase&) = delete;

    // Draws nothing: the graphics device draws into the window.
    virtual void OnDraw(CDC* dc);

    // Prepares the view's state manager and graphics device; nothing here.
    virtual void InitStateMgrAndOsgDevice(void* first, void* second);
    // Stores the mode; a change away from an earlier mode other than 0 is
    // reported to OnSwitchViewMode(previous, mode).
    virtual void setWorkMode(_RkWorkMode mode);
    // Hears a change of work mode; nothing here.
    virtual void OnSwitchViewMode(_RkWorkMode from, _RkWorkMode to);
    // The work mode (0 until one is set).
    virtual _RkWorkMode getWorkMode() const;
    // Stores the name and makes it the window's text.
    virtual void SetViewName(const wchar_t* name);
    // The viewer, model, data subset and state manager of the view; null here.
    virtual void* getOsgViewer();
    virtual void* getOsgModel();
    virtual void* getDataSubset();
    virtual void* getStateManager();
    // Sets the data subset; nothing here.
    virtual void setDataSubset(void* subset);
    // The view's state; 0 here.
    virtual VIEW_STATE GetViewState();
    // The main frame window set by a derived view (null until then).
    virtual CWnd* GetMainFrameWnd();
    // The view's coordinate system; null here.
    virtual RkGeCoor* GetCoordinate();
    // The view's matrices; the identity here.
    virtual RkGeMatrix GetViewMatrix();
    virtual RkGeMatrix GetProjectionMatrix();
    virtual RkGeMatrix GetWindowMatrix();
    // The visible field in view space; all four 0 here.
    virtual void GetViewSpaceField(double& xMin, double& xMax, double& yMin, double& yMax);
    // 1 when a corner of `box`, taken through the view matrix, lies strictly
    // inside the visible field; else 0 (always 0 with the neutral answers).
    virtual int TestIntersectOrContain(const RkGeBox& box);
    // View and prompt operations; nothing here.
    virtual void ZoomAll();
    virtual void ShowRect(const CFRect* rect);
    virtual void MoveTo(const CFPoint* point);
    virtual void ShowProgress(int percent);
    virtual void SetPromptText(const wchar_t* text);
    virtual void AppendPromptText(const wchar_t* text, unsigned long* colour, int flag);
    virtual void AppendDebugPromptText(const wchar_t* text, unsigned long* colour, int flag);

    // The view's own messages: mouse movement goes to OnMouseMove and answers
    // true; every other message answers false and is left to the window system.
    bool handleViewMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Makes sure the window system tracks the mouse leaving and hovering over
    // the view's window; the first move over an untracked view also sends it
    // kMouseEnterMessage.
    void OnMouseMove(uint32_t flags, int32_t x, int32_t y);

    // The view name (empty at start).
    const std::wstring& viewName() const { return mViewName; }

protected:
    // What the window system answers when asked which window it tracks the
    // mouse for.
    struct MouseTracking {
        void* window = nullptr;
        uint32_t flags = 0;
    };

    // Window hooks: the view's own window (null here); set the window's text;
    // ask which window the mouse is tracked for; send the view a message; ask
    // for mouse notifications (kTrack* flags) on a window. All do nothing here.
    virtual void* viewWindow() const;
    virtual void setWindowText(const wchar_t* text);
    virtual MouseTracking queryMouseTracking() const;
    virtual void sendViewMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    virtual void trackMouse(void* window, uint32_t flags, uint32_t hoverTime);

    std::wstring mViewName;
    _RkWorkMode mWorkMode = kRkWorkModeNone;
    // Set by a derived view.
    CWnd* mMainFrameWnd = nullptr;
};
