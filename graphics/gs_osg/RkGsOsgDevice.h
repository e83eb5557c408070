#pragma once

#include "database/RkGsDevice.h"
#include "graphics/VistacoreExport.h"
#include "runtime/KtArray.h"

#include <osg/GraphicsContext>
#include <osgViewer/CompositeViewer>

#include <atomic>
#include <cstdint>

class CRKVNViewKernelBase;
class RkGsOsgView;

// A drawing surface: the window of a document's view, or off screen. It
// keeps the views that draw on it (not owned), lays them out side by side
// when it owns the window, draws frames on request and stops and restarts
// the views' rendering threads around scene changes.
//
// On a window that is a view-kernel window of this library the device
// builds no viewer: its views take that window's kernel. On any other
// window it makes its own composite viewer and a graphics context on the
// window (an X11 window id), which the views' kernels draw into.
class VISTACORE_API RkGsOsgDevice : public RkGsDevice {
public:
    static constexpr int kDefaultDeviceType = 3;

    RkGsOsgDevice() = default;
    // Detaches every view, then lets go of viewer and context.
    ~RkGsOsgDevice() override;
    RkGsOsgDevice(const RkGsOsgDevice&) = delete;
    RkGsOsgDevice& operator=(const RkGsOsgDevice&) = delete;

    // One frame of the own viewer (redraw): the views' rendering threads are
    // stopped first and stay stopped. Nothing without an own viewer or a
    // current document. Asked while another thread draws a frame of the
    // device, it returns at once and that thread draws one more frame when
    // its own is done, so that input queued meanwhile is handled then and
    // not only at the next input.
    int update() override;
    // Attaches a view once (false for null or a view already attached), lays
    // the views out and sets the new one up for this device.
    bool addView(RkGsView* view) override;
    // Detaches the view; false for null or a view not attached. The view's
    // suspensions by this device end, and it no longer knows the device.
    bool eraseView(RkGsView* view) override;
    // The first view (getView), whatever the index; null without views.
    RkGsView* viewAt(int index) override;
    // Stops every view's rendering thread (stopRenderThreads).
    int stopRendering() override;
    // Restarts the threads that the last stop ended (restartRenderThreads).
    int resumeRendering() override;

    // Binds the device to the window (an X11 window id); run once by the factory.
    void attachWindow(void* window);
    void setOffscreen(bool offscreen) { mOffscreen = offscreen; }
    bool isOffscreen() const { return mOffscreen; }
    // False while update draws a frame or a frame asked meanwhile is still
    // owed (the drawing thread takes it after marking itself idle).
    bool isIdle() const { return mIdle && !mFrameOwed; }
    // A frame of the own viewer, if any; nothing else.
    void drawFrame(int, int);
    // Detaches every view; views are not deleted.
    void eraseAllViews();
    // The background colour is kept for callers; drawing does not use it.
    bool setBackgroundColor(const uint32_t& colour);
    uint32_t getBackgroundColor() const { return mBackgroundColor; }
    void setDeviceType(int type) { mDeviceType = type; }
    int deviceType() const { return mDeviceType; }
    // Makes `count` views through the current graphics manager, attaches
    // them and gives them the manager's model.
    void createViews(int count);

    void* window() const { return mWindow; }
    CRKVNViewKernelBase* hostView() const { return mHostView; }
    osgViewer::CompositeViewer* viewer() const { return mViewer.get(); }
    osg::GraphicsContext* graphicsContext() const { return mGraphicsContext.get(); }
    const osg::GraphicsContext::Traits* traits() const { return mTraits.get(); }
    int viewCount() const { return mViews.length(); }

private:
    // The views of this library, in attachment order.
    template <typename Visit>
    void forEachOsgView(Visit visit);
    void layOutViews();
    // One frame of the own viewer, with every view's kernel held. Input that
    // only lets go of buttons or keys is handled, and the frame is drawn
    // when a handler asked for it or a camera moved.
    void drawOwnFrame();
    // Whether input waits for the views and all of it lets go of a button or a key.
    bool queuedInputOnlyEndsPresses();
    // Whether a view's kernel was asked for a frame since the last call.
    bool takeRedrawRequests();

    void* mWindow = nullptr;
    int32_t mWindowRect[4] = {0, 0, 0, 0};
    KtArray<RkGsView*> mViews;
    uint32_t mBackgroundColor = 0;
    int mDeviceType = kDefaultDeviceType;
    osg::ref_ptr<osgViewer::CompositeViewer> mViewer;
    osg::ref_ptr<osg::GraphicsContext> mGraphicsContext;
    osg::ref_ptr<const osg::GraphicsContext::Traits> mTraits;
    std::atomic<bool> mIdle{true};
    // A frame asked for while another was being drawn.
    std::atomic<bool> mFrameOwed{false};
    bool mOffscreen = false;
    // The viewer has run its first frame, which sets it up.
    bool mFrameRun = false;
    CRKVNViewKernelBase* mHostView = nullptr;
};
