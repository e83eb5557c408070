#pragma once

#include "database/MurovantexExport.h"

#include <memory>

class RkGsView;

// A drawing surface (a window or off screen) with up to four views side by
// side. Implemented by the graphics library; deleted through its class factory.
//
// Other parts of the system know some operations by other names:
//   add (view)              addView
//   view (index)            viewAt
//   redraw                  update
//   stopRenderThreads       stopRendering
//   restartRenderThreads    resumeRendering
class MUROVANTEX_API RkGsDevice {
public:
    RkGsDevice() = default;
    virtual ~RkGsDevice() = default;
    RkGsDevice(const RkGsDevice&) = delete;
    RkGsDevice& operator=(const RkGsDevice&) = delete;
    // Expires when the device is deleted: a caller that began a suspension
    // and may outlive the device (its document closed meanwhile) ends it only
    // while the device is still there.
    std::weak_ptr<const void> lifetime() const { return mLifetime; }
    // Draws one frame of all views; a view's rendering thread is stopped
    // first and stays stopped (resumeRendering, or the view's own
    // startRendering, starts it again).
    virtual int update() = 0;
    // Adds the view once (false when present or null) and lays the views out.
    virtual bool addView(RkGsView* view) = 0;
    // Removes the view; false when absent.
    virtual bool eraseView(RkGsView* view) = 0;
    // The device's first view, or null without one (the index is not read).
    virtual RkGsView* viewAt(int index) = 0;
    // Stops the rendering thread of every view: a suspension, which the
    // matching resumeRendering ends. Suspensions nest.
    virtual int stopRendering() = 0;
    // Ends a suspension; when it was the last, restarts the rendering
    // threads of the views that had one as the first began.
    virtual int resumeRendering() = 0;

private:
    std::shared_ptr<const int> mLifetime = std::make_shared<const int>(0);
};
