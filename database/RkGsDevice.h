#pragma once

#include "database/MurovantexExport.h"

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
    virtual ~RkGsDevice() = default;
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
};
