#pragma once

#include "graphics/VistacoreExport.h"

#include <OpenThreads/Thread>

#include <atomic>
#include <functional>

class RkVnOsgViewKernelGs;

// The thread that draws a view's frames continuously: frame after frame of
// its kernel until it is asked to stop or the kernel is done. Whether it may
// draw at all is decided when it is made (the current document's lock mode
// read once): a thread that may not ends at once. `afterFrame`, when given,
// runs on the thread after each frame. Deleting it stops it and waits for
// the frame in progress.
class VISTACORE_API CRenderingThread : public OpenThreads::Thread {
public:
    CRenderingThread(RkVnOsgViewKernelGs* kernel, bool mayDraw, std::function<void()> afterFrame = {})
        : mKernel(kernel), mMayDraw(mayDraw), mAfterFrame(std::move(afterFrame)) {}
    // Stops the thread and waits for it.
    ~CRenderingThread() override;
    CRenderingThread(const CRenderingThread&) = delete;
    CRenderingThread& operator=(const CRenderingThread&) = delete;

    // Starts the thread; answers the start result (0 when it runs).
    int launch();
    void run() override;
    // Asks the thread to end after the frame in progress and waits for it.
    void stop();
    bool stopRequested() const { return mStopRequested; }

private:
    RkVnOsgViewKernelGs* mKernel;
    bool mMayDraw;
    std::function<void()> mAfterFrame;
    bool mLaunched = false;
    std::atomic<bool> mStopRequested{false};
};
