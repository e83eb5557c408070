// The view-kernel window: a native Qt window hosting a kernel, made by the
// graphics library's class record. Needs an X server.
#include "graphics/gs_osg/CRKVNViewKernelGs.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/Vistacore.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "database/HvGsInterface.h"
#include "platform/ui/QtWindowMessages.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The one Qt application of the test process, made on first use.
QApplication& kernelWindowApplication() {
    // QApplication keeps references to argc and argv for its whole life, so these are static like
    // the application itself; as plain locals they would dangle once this function returned.
    static int argc = 1;
    static char name[] = "VistacoreTests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

class ViewKernelWindowTest : public ::testing::Test {
protected:
    // Builds the window the way the library does, through the function pointer in the class
    // record, and not with a direct constructor call. The application has to exist first, because
    // Qt allows no widget without one.
    void SetUp() override {
        kernelWindowApplication();
        auto* record = static_cast<RkVnViewClassRecord*>(GetRunClassView());
        ASSERT_NE(record->createObject, nullptr);
        mWindow.reset(dynamic_cast<CRKVNViewKernelGs*>(record->createObject()));
        ASSERT_NE(mWindow, nullptr);
        mWindow->resize(320, 240);
        mWindow->show();
    }
    // Reads 0 while no kernel exists, so a caller can compare counts without testing for a kernel
    // first.
    unsigned int framesDrawn() const {
        return mWindow->kernel() ? mWindow->kernel()->getFrameStamp()->getFrameNumber() : 0;
    }

    std::unique_ptr<CRKVNViewKernelGs> mWindow;
};

TEST_F(ViewKernelWindowTest, DrawingMessagesGoToTheBaseUntilTheKernelIsBuilt) {
    using namespace platform::ui;
    // Before InitStateMgrAndOsgDevice there is no viewer, yet the native handle already exists.
    EXPECT_EQ(mWindow->getOsgViewer(), nullptr);
    EXPECT_EQ(mWindow->WindowProc(WM_PAINT, 0, 0), 0) << "the base view takes no paint message";
    EXPECT_NE(mWindow->windowHandle(), nullptr);

    mWindow->InitStateMgrAndOsgDevice(nullptr, nullptr);
    RkVnOsgViewKernelGs* kernel = mWindow->kernel();
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(mWindow->getOsgViewer(), static_cast<osgViewer::Viewer*>(kernel));
    EXPECT_NE(kernel->windowContext(), nullptr);
    EXPECT_NE(kernel->sceneGroup(), nullptr);
    EXPECT_NE(kernel->hudAxes(), nullptr);
    EXPECT_EQ(kernel->getCameraManipulator(), nullptr) << "the adopting view attaches manipulators";
    // A repeated call has to keep the kernel it finds: pointers taken from the first call, such as
    // `kernel`, are still used below.
    mWindow->InitStateMgrAndOsgDevice(nullptr, nullptr);
    EXPECT_EQ(mWindow->kernel(), kernel) << "one kernel";

    struct Case {
        uint32_t message;
        intptr_t answer;
        bool draws;
    };
    // The first six messages are answered with 1 and advance the frame number. The last two get 0
    // and leave it alone, even though the kernel now exists.
    const Case cases[] = {
        {WM_PAINT, 1, true},     {WM_SIZE, 1, true},       {WM_MOUSEMOVE, 1, true}, {WM_MOUSEWHEEL, 1, true},
        {WM_KEYDOWN, 1, true},   {WM_SYSKEYUP, 1, true},   {WM_SETFOCUS, 0, false}, {0x0111, 0, false},
    };
    for (const Case& c : cases) {
        // The count is taken afresh for each message, so a frame drawn for an earlier case cannot
        // pass for one drawn by this case.
        const unsigned int before = framesDrawn();
        EXPECT_EQ(mWindow->WindowProc(c.message, 0, 0), c.answer) << std::hex << c.message;
        EXPECT_EQ(framesDrawn() > before, c.draws) << std::hex << c.message;
    }
}

TEST_F(ViewKernelWindowTest, TimersOffsetsStyleAndDataSubset) {
    ASSERT_TRUE(mWindow->timers().set(7, 100000));
    ASSERT_TRUE(mWindow->timers().set(8, 100000));
    // The second argument is the timer id: delivering 7 stops timer 7 and must leave timer 8
    // running.
    EXPECT_EQ(mWindow->WindowProc(CRKVNViewKernelGs::kTimerMessage, 7, 0), 0);
    EXPECT_FALSE(mWindow->timers().isRunning(7));
    EXPECT_TRUE(mWindow->timers().isRunning(8));

    // Starting from non-zero values shows that getViewOffset really writes both outputs.
    float x = 5.0f, y = 6.0f;
    mWindow->getViewOffset(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    mWindow->OnInitialUpdate();
    EXPECT_EQ(mWindow->windowStyle() & CRKVNViewKernelGs::kInitialStyleBit, CRKVNViewKernelGs::kInitialStyleBit);
    int subset = 0;
    mWindow->setDataSubset(&subset);
    EXPECT_EQ(mWindow->getDataSubset(), &subset);
}

TEST_F(ViewKernelWindowTest, ADocumentOnSuchAWindowAdoptsItsKernel) {
    // The kernel has to be built before the session opens, since the device is expected to take
    // over the one it finds in the host view. The session is a local, so it is destroyed before
    // the fixture releases the window.
    mWindow->InitStateMgrAndOsgDevice(nullptr, nullptr);
    ModelSession session(renderModelProgram(), mWindow->windowHandle(), mWindow.get());
    ASSERT_TRUE(session.ready()) << session.error();
    auto* device = dynamic_cast<RkGsOsgDevice*>(hvCurrentGsDevice());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hostView(), mWindow.get());
    EXPECT_EQ(device->viewer(), nullptr) << "no viewer of its own";
    auto* view = dynamic_cast<RkGsOsgView*>(device->viewAt(0));
    ASSERT_NE(view, nullptr);
    // Same pointer, so the document's view draws with the window's kernel and not with a second
    // one.
    EXPECT_EQ(view->kernel(), mWindow->kernel());
}

}  // namespace
