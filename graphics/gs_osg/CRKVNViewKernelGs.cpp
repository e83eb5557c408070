/*
 * Hosts an OpenSceneGraph kernel on a widget's native window. A Qt event passes through QWidget
 * first, then into the kernel's event queue, then as translated window messages to WindowProc,
 * which draws a frame for drawing messages and hands the rest to the base view. Timer ticks enter
 * WindowProc too. Until InitStateMgrAndOsgDevice has made the kernel, no input is queued and no
 * frame is drawn.
 */
#include "graphics/gs_osg/CRKVNViewKernelGs.h"

#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/QtOsgEvents.h"
#include "platform/ui/QtWindowMessages.h"
#include "platform/ui/WindowMessage.h"

#include <osgDB/Registry>

#include <cfloat>

namespace {

// The messages on which the hosted kernel draws a frame.
bool isDrawingMessage(uint32_t message) {
    using namespace platform::ui;
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return true;
    default:
        return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
    }
}

}  // namespace

CRKVNViewKernelGs::CRKVNViewKernelGs(QWidget* parent)
    : QWidget(parent), mTimers([this](uint32_t id) { WindowProc(kTimerMessage, id, 0); }) {
    // A window of its own that Qt never paints: the kernel does.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and plain hovering would not
    // reach the kernel.
    setMouseTracking(true);
}

CRKVNViewKernelGs::~CRKVNViewKernelGs() {
    mTimers.killAll();
    mKernel = nullptr;
}

CRKVNViewKernelBase* CRKVNViewKernelGs::CreateObject() { return new CRKVNViewKernelGs(); }

intptr_t CRKVNViewKernelGs::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // A tick's identifier arrives in wParam. Killing the timer first makes it fire once, and the
    // handling below may set it again.
    if (message == kTimerMessage) mTimers.kill(static_cast<uint32_t>(wParam));
    if (isDrawingMessage(message) && mKernel) {
        mKernel->frame(DBL_MAX);
        return 1;
    }
    return handleViewMessage(message, wParam, lParam) ? 1 : 0;
}

void CRKVNViewKernelGs::OnInitialUpdate() { mStyle |= kInitialStyleBit; }

void CRKVNViewKernelGs::InitStateMgrAndOsgDevice(void*, void*) {
    // The hint acts on models as they are loaded, so it is set before the scene is set up.
    osgDB::Registry::instance()->setBuildKdTreesHint(osgDB::Options::BUILD_KDTREES);
    // A later call keeps the kernel but runs the set-up steps below again.
    if (!mKernel) mKernel = new RkVnOsgViewKernelGs();
    mKernel->setUpWindowContext(static_cast<unsigned long>(winId()));
    mKernel->setUpMainCamera();
    mKernel->setUpScene();
    mKernel->setUpBlockCamera();
    mKernel->setUpHudAxes();
}

// The cast comes before the conversion to void*, so that a caller casting back to
// osgViewer::Viewer* gets the right address.
void* CRKVNViewKernelGs::getOsgViewer() { return mKernel ? static_cast<osgViewer::Viewer*>(mKernel.get()) : nullptr; }

void CRKVNViewKernelGs::getViewOffset(float& x, float& y) const {
    x = 0.0f;
    y = 0.0f;
}

void* CRKVNViewKernelGs::windowHandle() const { return reinterpret_cast<void*>(winId()); }

void CRKVNViewKernelGs::setWindowText(const wchar_t* text) {
    setWindowTitle(QString::fromStdWString(text ? std::wstring(text) : std::wstring()));
}

bool CRKVNViewKernelGs::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The input reaches the kernel's queue first, so that the frame the
    // window message draws handles it.
    // The kernel draws into the native window, in device pixels.
    if (mKernel) {
        // At scale 1.5 a widget 600 units high covers 900 device pixels.
        const double scale = devicePixelRatioF();
        platform::ui::feedOsgEvent(*event, *mKernel->getEventQueue(), platform::ui::devicePixels(height(), scale),
                                   scale);
    }
    for (const platform::ui::TranslatedMessage& message : platform::ui::windowMessagesOf(*event, *this))
        WindowProc(message.message, message.wParam, message.lParam);
    return handled;
}
