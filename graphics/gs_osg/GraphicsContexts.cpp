#include "graphics/gs_osg/GraphicsContexts.h"

#include <osg/DisplaySettings>
#include <osgViewer/ViewerBase>
#include <osgViewer/api/X11/GraphicsWindowX11>

#include <pthread.h>
#include <sched.h>

#include <mutex>

namespace gscontext {

namespace {

// The picture is drawn into the pixel buffer's back buffer and read back from
// there; the buffer is never shown, so its swap does nothing (some X servers
// refuse to show the front of a pixel buffer).
class KeepBackBuffer : public osg::GraphicsContext::SwapCallback {
public:
    void swapBuffersImplementation(osg::GraphicsContext*) override {}
};

void clearToBackground(osg::GraphicsContext* context) {
    context->setClearColor(backgroundColour());
    context->setClearMask(kWindowClearMask);
}

// Traits of an undecorated, double-buffered context of its own on the
// default screen, at the origin.
osg::ref_ptr<osg::GraphicsContext::Traits> contextTraits() {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits =
        new osg::GraphicsContext::Traits(osg::DisplaySettings::instance().get());
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    traits->x = 0;
    traits->y = 0;
    traits->windowDecoration = false;
    traits->doubleBuffer = true;
    traits->sharedContext = nullptr;
    return traits;
}

osg::ref_ptr<osg::GraphicsContext> pixelBuffer(int width, int height) {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = contextTraits();
    traits->width = width;
    traits->height = height;
    traits->red = traits->green = traits->blue = traits->alpha = 8;
    traits->depth = 24;
    traits->pbuffer = true;
    // Pixel buffers take no multisampling: the pictures are read back as drawn.
    traits->sampleBuffers = 0;
    traits->samples = 0;
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    if (!context || !context->valid()) return nullptr;
    context->setSwapCallback(new KeepBackBuffer());
    clearToBackground(context);
    return context;
}

// The pixel buffer that keeps the driver loaded: released never, it lives as
// long as the process (held here, so that it stays reachable whatever else
// the process tears down at exit).
osg::GraphicsContext* gDriverKeeper = nullptr;

void keepDriverLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        osg::ref_ptr<osg::GraphicsContext> keeper = pixelBuffer(1, 1);
        if (!keeper) return;
        keeper->realize();
        gDriverKeeper = keeper.release();
    });
}

}  // namespace

osg::Vec4 backgroundColour() { return osg::Vec4(0.50222224f, 0.5686275f, 0.7607843f, 1.0f); }

osg::ref_ptr<osg::GraphicsContext> createWindowContext(unsigned long window) {
    if (window == 0) return nullptr;
    osg::DisplaySettings::instance()->setNumMultiSamples(kMultisamples);
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = contextTraits();
    traits->inheritedWindowData = new osgViewer::GraphicsWindowX11::WindowData(static_cast<Window>(window));
    traits->setInheritedWindowPixelFormat = true;
    keepDriverLoaded();
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    if (!context || !context->valid()) return nullptr;
    clearToBackground(context);
    return context;
}

osg::ref_ptr<osg::GraphicsContext> createOffscreenContext(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    keepDriverLoaded();
    return pixelBuffer(width, height);
}

void keepThreadAffinity(osgViewer::ViewerBase& viewer) {
    viewer.setUseConfigureAffinity(false);
    // The processor this thread runs on now, when the thread may run there:
    // the viewer still draws on one processor, as it was made to, but
    // programs started side by side draw on different ones. When it cannot
    // be told, OSG lets the thread run on any.
    OpenThreads::Affinity affinity;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int current = sched_getcpu();
    if (current >= 0 && pthread_getaffinity_np(pthread_self(), sizeof allowed, &allowed) == 0 &&
        CPU_ISSET(current, &allowed))
        affinity.add(static_cast<unsigned int>(current));
    viewer.setProcessorAffinity(affinity);
}

}  // namespace gscontext
