#include "graphics/gs_osg/RkGsOsgDevice.h"

#include "database/CRKVNViewKernelBase.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApDocument.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkGsManager.h"
#include "graphics/gs_osg/GraphicsContexts.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"

#include <osgGA/EventQueue>
#include <osgViewer/GraphicsWindow>

#include <cfloat>
#include <mutex>
#include <vector>

namespace {

// The document manager's current document, or null.
HvApDocument* currentDocument() {
    HvApDocImpManager* documents = hvDocManagerPtr();
    return documents ? documents->curDocument() : nullptr;
}

// The view-kernel window that the current document's first view is, or null.
CRKVNViewKernelBase* currentHostView() {
    HvApDocImpManager* documents = hvDocManagerPtr();
    HvApDocument* document = documents ? documents->curDocument() : nullptr;
    HvApFrameworkApp* app = documents ? documents->application() : nullptr;
    CDocument* framework = document ? document->cDoc() : nullptr;
    CView* view = app && framework ? app->firstView(framework) : nullptr;
    return view ? app->viewKernel(view) : nullptr;
}

// Whether every event waiting in `queue` ends a press (a button or a key
// let go); `any` is set when one waits.
bool onlyEndsOfPresses(const osgGA::EventQueue& queue, bool& any) {
    osgGA::EventQueue::Events events;
    queue.copyEvents(events);
    for (const osg::ref_ptr<osgGA::Event>& event : events) {
        const osgGA::GUIEventAdapter* input = event ? event->asGUIEventAdapter() : nullptr;
        if (!input) return false;
        const osgGA::GUIEventAdapter::EventType type = input->getEventType();
        if (type != osgGA::GUIEventAdapter::RELEASE && type != osgGA::GUIEventAdapter::KEYUP) return false;
        any = true;
    }
    return true;
}

// What a frame shows of a view's camera: where it looks from, how it
// projects and where in the window it draws.
struct CameraState {
    osg::Matrixd view;
    osg::Matrixd projection;
    double viewport[4] = {0, 0, 0, 0};

    explicit CameraState(const osg::Camera& camera)
        : view(camera.getViewMatrix()), projection(camera.getProjectionMatrix()) {
        if (const osg::Viewport* area = camera.getViewport()) {
            viewport[0] = area->x();
            viewport[1] = area->y();
            viewport[2] = area->width();
            viewport[3] = area->height();
        }
    }
    bool operator==(const CameraState& other) const {
        return view == other.view && projection == other.projection && viewport[0] == other.viewport[0] &&
               viewport[1] == other.viewport[1] && viewport[2] == other.viewport[2] &&
               viewport[3] == other.viewport[3];
    }
};

std::vector<CameraState> cameraStates(osgViewer::CompositeViewer& viewer) {
    std::vector<CameraState> states;
    for (unsigned int i = 0; i < viewer.getNumViews(); ++i) {
        const osgViewer::View* view = viewer.getView(i);
        if (view && view->getCamera()) states.emplace_back(*view->getCamera());
    }
    return states;
}

}  // namespace

RkGsOsgDevice::~RkGsOsgDevice() {
    eraseAllViews();
    mTraits = nullptr;
    mGraphicsContext = nullptr;
    mViewer = nullptr;
}

template <typename Visit>
void RkGsOsgDevice::forEachOsgView(Visit visit) {
    for (int32_t i = 0; i < mViews.length(); ++i)
        if (auto* view = dynamic_cast<RkGsOsgView*>(mViews[i])) visit(view);
}

void RkGsOsgDevice::attachWindow(void* window) {
    mWindow = window;
    mHostView = currentHostView();
    if (mHostView) return;
    mViewer = new osgViewer::CompositeViewer();
    mViewer->setKeyEventSetsDone(0);
    // Frames are drawn whole inside frame() on the thread that asks.
    mViewer->setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    gscontext::keepThreadAffinity(*mViewer);
    mGraphicsContext = gscontext::createWindowContext(reinterpret_cast<unsigned long>(window));
    if (!mGraphicsContext) return;
    mTraits = mGraphicsContext->getTraits();
    mWindowRect[0] = 0;
    mWindowRect[1] = 0;
    mWindowRect[2] = mTraits->width;
    mWindowRect[3] = mTraits->height;
}

void RkGsOsgDevice::layOutViews() {
    const double w = mWindowRect[2] - mWindowRect[0];
    const double h = mWindowRect[3] - mWindowRect[1];
    struct Area {
        double x0, y0, x1, y1;
    };
    std::vector<Area> areas;
    switch (mViews.length()) {
    case 2:
        areas = {{0, 0, w / 2, h}, {w / 2, 0, w, h}};
        break;
    case 3:
        areas = {{0, 0, w / 2, h / 2}, {0, h / 2, w / 2, h}, {w / 2, 0, w, h}};
        break;
    case 4:
        areas = {{0, 0, w / 2, h / 2}, {0, h / 2, w / 2, h}, {w / 2, 0, w, h / 2}, {w / 2, h / 2, w, h}};
        break;
    default:
        return;
    }
    for (int32_t i = 0; i < mViews.length(); ++i) {
        auto* view = dynamic_cast<RkGsOsgView*>(mViews[i]);
        if (!view) continue;
        const Area& area = areas[i];
        view->setViewArea(area.x0, area.y0, area.x1, area.y1);
        view->applyViewArea();
        view->setViewOrigin(area.x0, area.y0);
    }
}

bool RkGsOsgDevice::addView(RkGsView* view) {
    if (!view || mViews.find(view) >= 0) return false;
    mViews.append(view);
    auto* osgView = dynamic_cast<RkGsOsgView*>(view);
    if (!osgView) return true;
    if (mHostView) {
        osgView->setDevice(this);
        osgView->adoptKernel(static_cast<osgViewer::Viewer*>(mHostView->getOsgViewer()));
        return true;
    }
    if (mTraits) {
        osgView->setViewArea(0, 0, mWindowRect[2] - mWindowRect[0], mWindowRect[3] - mWindowRect[1]);
        layOutViews();
    }
    osgView->setDevice(this);
    osgView->shareCompositeViewer();
    osgView->attachDeviceContext();
    if (mOffscreen)
        osgView->setUpOffscreenKernel();
    else
        osgView->setUpKernel();
    return true;
}

bool RkGsOsgDevice::eraseView(RkGsView* view) {
    const int32_t index = view ? mViews.find(view) : -1;
    if (index < 0) return false;
    if (auto* osgView = dynamic_cast<RkGsOsgView*>(view)) {
        osgView->detachFromCompositeViewer();
        // The device's resumes no longer reach the view: the suspensions it
        // began end here, or the view would stay suspended for good. Nor
        // does the view reach the device, which may go before it.
        osgView->endSuspensions();
        osgView->setDevice(nullptr);
    }
    mViews.removeAt(index);
    return true;
}

void RkGsOsgDevice::eraseAllViews() {
    if (mViewer) {
        while (mViewer->getNumViews() > 0) mViewer->removeView(mViewer->getView(0));
    }
    mViews.removeAll();
}

RkGsView* RkGsOsgDevice::viewAt(int) { return mViews.isEmpty() ? nullptr : mViews[0]; }

bool RkGsOsgDevice::setBackgroundColor(const uint32_t& colour) {
    mBackgroundColor = colour;
    return true;
}

void RkGsOsgDevice::drawOwnFrame() {
    // The views' kernels draw only in this frame meanwhile, and the thread
    // counts as drawing a frame.
    std::vector<std::unique_lock<std::mutex>> frames;
    forEachOsgView([&](RkGsOsgView* view) {
        if (RkVnOsgViewKernelGs* kernel = view->kernel()) frames.emplace_back(kernel->frameMutex());
    });
    HvFrameDrawingScope drawing;
    // Without its window's context the viewer would open windows of its own.
    if (!mGraphicsContext || mViewer->done()) return;
    if (!mViewer->isRealized()) mViewer->realize();
    if (!mViewer->isRealized()) return;
    if (!mFrameRun) {
        // The viewer's first frame sets it up.
        mViewer->frame(DBL_MAX);
        mFrameRun = true;
        takeRedrawRequests();
        return;
    }
    // A frame for input that only lets go of a button or a key is drawn
    // only when a handler changed the scene or the camera on it (a box
    // selection, a dragger, a throw, a drive): they ask the view for a frame
    // or move its camera. Otherwise the picture of the press stands.
    const bool onlyEnds = queuedInputOnlyEndsPresses();
    const std::vector<CameraState> before = onlyEnds ? cameraStates(*mViewer) : std::vector<CameraState>();
    mViewer->advance(DBL_MAX);
    mViewer->eventTraversal();
    const bool asked = takeRedrawRequests();
    mViewer->updateTraversal();
    if (onlyEnds && !asked && cameraStates(*mViewer) == before) return;
    mViewer->renderingTraversals();
}

bool RkGsOsgDevice::queuedInputOnlyEndsPresses() {
    bool any = false;
    osgViewer::ViewerBase::Contexts contexts;
    mViewer->getContexts(contexts);
    for (osg::GraphicsContext* context : contexts) {
        auto* window = dynamic_cast<osgViewer::GraphicsWindow*>(context);
        if (!window) continue;
        // What the window has for the next frame's event traversal.
        window->checkEvents();
        if (!onlyEndsOfPresses(*window->getEventQueue(), any)) return false;
    }
    for (unsigned int i = 0; i < mViewer->getNumViews(); ++i) {
        osgViewer::View* view = mViewer->getView(i);
        if (view && !onlyEndsOfPresses(*view->getEventQueue(), any)) return false;
    }
    return any;
}

bool RkGsOsgDevice::takeRedrawRequests() {
    bool asked = false;
    forEachOsgView([&](RkGsOsgView* view) {
        if (RkVnOsgViewKernelGs* kernel = view->kernel()) asked = kernel->takeRedrawRequest() || asked;
    });
    return asked;
}

int RkGsOsgDevice::update() {
    if (!mViewer || !currentDocument()) return 0;
    // Asked from within a frame that this thread draws: that frame is it.
    if (HvFrameDrawingScope::active()) return 0;
    mFrameOwed = true;
    bool idle = true;
    if (!mIdle.compare_exchange_strong(idle, false)) return 0;
    // The views' rendering threads end for the frame and stay ended; this is
    // no suspension, which a resume would end.
    forEachOsgView([](RkGsOsgView* view) { view->stopRenderingForFrame(); });
    // Draws while frames are owed; a request that comes after the last
    // frame but before the device counts as idle again is drawn here too.
    do {
        while (mFrameOwed.exchange(false)) drawOwnFrame();
        mIdle = true;
        idle = true;
    } while (mFrameOwed && mIdle.compare_exchange_strong(idle, false));
    forEachOsgView([](RkGsOsgView* view) { view->syncCameraState(); });
    return 0;
}

void RkGsOsgDevice::drawFrame(int, int) {
    if (!mViewer) return;
    bool idle = true;
    if (!mIdle.compare_exchange_strong(idle, false)) return;
    drawOwnFrame();
    mIdle = true;
}

int RkGsOsgDevice::stopRendering() {
    // A view's suspension handles the window messages that waited; one of
    // them may erase views or close the document, which deletes this device
    // and its views. Views erased meanwhile are passed over, and a device
    // deleted meanwhile is not touched again.
    const std::weak_ptr<const void> alive = lifetime();
    std::vector<RkGsView*> views;
    for (int32_t i = 0; i < mViews.length(); ++i) views.push_back(mViews[i]);
    for (RkGsView* view : views) {
        if (alive.expired()) break;
        if (mViews.find(view) < 0) continue;
        if (auto* osgView = dynamic_cast<RkGsOsgView*>(view)) osgView->suspendRendering();
    }
    return 0;
}

int RkGsOsgDevice::resumeRendering() {
    forEachOsgView([](RkGsOsgView* view) { view->resumeRendering(); });
    return 0;
}

void RkGsOsgDevice::createViews(int count) {
    RkGsManager* manager = hvgsGetGsManager(nullptr);
    RkGsModel* model = manager ? manager->model() : nullptr;
    if (!model) return;
    for (int i = 0; i < count; ++i) {
        RkGsView* view = manager->createView();
        if (!view) return;
        addView(view);
        view->attachModel(model);
    }
}
