/*
 * Draws a kernel's frames on a separate thread, which an atomic flag tells to end.
 */
#include "graphics/gs_osg/CRenderingThread.h"

#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"

CRenderingThread::~CRenderingThread() { stop(); }

int CRenderingThread::launch() {
    mStopRequested = false;
    const int result = start();
    mLaunched = result == 0;
    return result;
}

void CRenderingThread::run() {
    if (!mMayDraw || !mKernel) return;
    while (!mStopRequested && !mKernel->done()) {
        mKernel->drawFrame();
        if (mAfterFrame) mAfterFrame();
    }
}

void CRenderingThread::stop() {
    mStopRequested = true;
    // Joins only after a successful launch; a repeated stop, such as the destructor's, returns
    // here.
    if (!mLaunched) return;
    join();
    mLaunched = false;
}
