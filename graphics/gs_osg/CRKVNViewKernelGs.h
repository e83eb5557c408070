#pragma once

#include "database/CRKVNViewKernelBase.h"
#include "graphics/VistacoreExport.h"
#include "platform/ui/WindowTimers.h"

#include <QWidget>
#include <osg/ref_ptr>

#include <cstdint>

class RkVnOsgViewKernelGs;

// A view window that hosts a view kernel directly on its own native window.
// The window draws nothing through Qt: its Qt events go as input to the
// kernel's event queue and, as the window messages they stand for, to
// WindowProc, where drawing and input messages draw one frame of the kernel.
// Made through the class record that GetRunClassView answers. A window
// device on a document whose first view is such a window adopts its kernel
// instead of building a viewer of its own. User-interface thread only.
class VISTACORE_API CRKVNViewKernelGs : public QWidget, public CRKVNViewKernelBase {
public:
    // The window-style bit OnInitialUpdate adds.
    static constexpr uint32_t kInitialStyleBit = 0x20000;
    // WM_TIMER: kills the timer it names, then is handled like any other message.
    static constexpr uint32_t kTimerMessage = 0x0113;

    explicit CRKVNViewKernelGs(QWidget* parent = nullptr);
    ~CRKVNViewKernelGs() override;

    // A new window without parent (the caller owns it).
    static CRKVNViewKernelBase* CreateObject();

    // Drawing messages (move, size, paint, close, keys and every mouse
    // message) draw one frame of the kernel and answer 1; without a kernel,
    // and for every other message, the base view's handling answers (1 when
    // it took the message, else 0).
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Adds kInitialStyleBit to the window's plain style.
    void OnInitialUpdate();
    // Builds the kernel (once) on this window: window context, main camera,
    // scene, block camera and head-up axes; no manipulators or handlers (a
    // graphics view that adopts the kernel attaches them). The arguments are
    // not read.
    void InitStateMgrAndOsgDevice(void* first, void* second) override;
    // The kernel (an osgViewer::Viewer), null before InitStateMgrAndOsgDevice.
    void* getOsgViewer() override;
    RkVnOsgViewKernelGs* kernel() const { return mKernel.get(); }
    void* getDataSubset() override { return mDataSubset; }
    void setDataSubset(void* subset) override { mDataSubset = subset; }
    // Both 0.
    void getViewOffset(float& x, float& y) const;
    // The window's handle (an X11 window id).
    void* windowHandle() const;
    // The window's plain style bits.
    uint32_t windowStyle() const { return mStyle; }
    // The window's timers by identifier; each tick is a WM_TIMER message.
    platform::ui::WindowTimers& timers() { return mTimers; }

protected:
    bool event(QEvent* event) override;
    void* viewWindow() const override { return windowHandle(); }
    void setWindowText(const wchar_t* text) override;

private:
    osg::ref_ptr<RkVnOsgViewKernelGs> mKernel;
    void* mDataSubset = nullptr;
    uint32_t mStyle = 0;
    platform::ui::WindowTimers mTimers;
};
