// Graphics views and devices without a window: attaching and laying out,
// the camera copy, and the rendering-thread protocol on a kernel that only
// counts its frames.
#include "GraphicsTestSupport.h"

#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvRxDocClient.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "platform/os/MessagePump.h"
#include "shapes/HvSpBox.h"

#include <osg/Viewport>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <set>
#include <thread>

namespace {

// A kernel whose frames draw nothing: it counts them and notes the threads
// that drew them.
class CountingKernel : public RkVnOsgViewKernelGs {
public:
    void frame(double) override {
        std::lock_guard<std::mutex> lock(mMutex);
        ++mFrames;
        mThreads.insert(std::this_thread::get_id());
        mLastThread = std::this_thread::get_id();
        mChanged.notify_all();
    }
    int frames() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mFrames;
    }
    std::set<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mThreads;
    }
    std::thread::id lastThread() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLastThread;
    }
    // Waits until more than `count` frames were drawn; false after 10 s.
    bool waitForFramesBeyond(int count) {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(10), [&] { return mFrames > count; });
    }
    void forget() {
        std::lock_guard<std::mutex> lock(mMutex);
        mFrames = 0;
        mThreads.clear();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mFrames = 0;
    std::set<std::thread::id> mThreads;
    std::thread::id mLastThread;
};

class ViewDeviceTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mKernel = new CountingKernel();
        mKernel->setUpScene();
        mDevice = std::make_unique<RkGsOsgDevice>();
        mDevice->setOffscreen(true);
        mView = std::make_unique<RkGsOsgView>();
        mView->setDevice(mDevice.get());
        mView->adoptKernel(mKernel.get());
    }
    void TearDown() override {
        mView.reset();
        mDevice.reset();
        mKernel = nullptr;
        SessionTest::TearDown();
    }
    void setLockMode(HvAp::DocLockMode mode) {
        HvApImpDocument::cast(hvDocManagerPtr()->curDocument())->SetLockMode(mode);
    }

    osg::ref_ptr<CountingKernel> mKernel;
    std::unique_ptr<RkGsOsgDevice> mDevice;
    std::unique_ptr<RkGsOsgView> mView;
};

TEST_F(ViewDeviceTest, RenderingStartedTwiceRunsOneThread) {
    mView->startRendering();
    ASSERT_TRUE(mKernel->waitForFramesBeyond(2));
    mView->startRendering();
    ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames() + 2));
    EXPECT_EQ(mKernel->threads().size(), 1u);
    EXPECT_EQ(mKernel->threads().count(std::this_thread::get_id()), 0u);
}

TEST_F(ViewDeviceTest, ASingleFrameEndsContinuousRendering) {
    mView->startRendering();
    ASSERT_TRUE(mKernel->waitForFramesBeyond(0));
    mView->update();
    EXPECT_FALSE(mView->hasRenderingThread());
    EXPECT_EQ(mKernel->lastThread(), std::this_thread::get_id());
    const int frames = mKernel->frames();
    mView->update();
    EXPECT_EQ(mKernel->frames(), frames + 1);
}

TEST_F(ViewDeviceTest, SuspendAndResumeGiveOneNewThread) {
    EXPECT_EQ(mView->suspendRendering(), 0);
    EXPECT_EQ(mView->resumeRendering(), 0);
    EXPECT_FALSE(mView->hasRenderingThread());

    // The device stops and restarts the threads of its views. It takes the
    // view before the view draws: adding sets up the view's kernel, which a
    // running thread's frames read.
    mDevice->addView(mView.get());
    mView->startRendering();
    ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
    EXPECT_EQ(mDevice->stopRendering(), 0);
    EXPECT_FALSE(mView->hasRenderingThread());
    EXPECT_TRUE(mView->threadWasRunning());
    mDevice->resumeRendering();
    EXPECT_TRUE(mView->hasRenderingThread());
    ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
    EXPECT_NE(mKernel->lastThread(), std::this_thread::get_id());
    // Resuming again starts no second thread.
    EXPECT_EQ(mView->resumeRendering(), 0);
    mDevice->eraseView(mView.get());
}

// Suspensions nest, begun on one thread or several: the thread that ran as
// the first began starts again when the last ends, and not before; a start
// asked for meanwhile waits for that end too. A single frame inside them
// does not take their restart back; one before them is not undone by them.
TEST_F(ViewDeviceTest, SuspensionsNestAndTheLastEndStartsTheThreadAgain) {
    struct Case {
        const char* what;
        bool runningFirst;                 // a thread runs as the first suspension begins
        std::function<void(RkGsOsgView&)> inside;  // between the two suspensions' beginnings
        bool startsAtTheEnd;
    };
    const auto startFromAnotherThread = [](RkGsOsgView& view) {
        std::thread other([&view] { view.startRendering(); });
        other.join();
    };
    const Case cases[] = {
        {"a nested suspension", true, [](RkGsOsgView&) {}, true},
        {"a single frame between them", true, [](RkGsOsgView& view) { view.stopRenderingForFrame(); }, true},
        {"a start asked for by another thread", false, startFromAnotherThread, true},
        {"a start asked for on this thread", false, [](RkGsOsgView& view) { view.startRendering(); }, true},
        {"nothing running, nothing asked for", false, [](RkGsOsgView&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.runningFirst) {
            mView->startRendering();
            ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
        }
        EXPECT_EQ(mView->suspendRendering(), c.runningFirst ? 1 : 0);
        c.inside(*mView);
        EXPECT_EQ(mView->suspendRendering(), 0);
        EXPECT_FALSE(mView->hasRenderingThread()) << "a thread started inside the suspensions";
        EXPECT_EQ(mView->resumeRendering(), 0);
        EXPECT_FALSE(mView->hasRenderingThread()) << "the inner end started the thread";
        mView->resumeRendering();
        EXPECT_EQ(mView->hasRenderingThread(), c.startsAtTheEnd);
        if (c.startsAtTheEnd) EXPECT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
        // The single frame ends the thread and leaves it ended.
        mView->update();
        EXPECT_FALSE(mView->hasRenderingThread());
    }
}

// A view erased from its device while the device's rendering is suspended
// (its document or window closed during a scene change) leaves the
// suspension behind: the device's resume does not start its thread, and the
// view, taken again (during the suspension or after it), draws continuously
// when asked to instead of staying suspended for good.
TEST_F(ViewDeviceTest, AViewErasedDuringASuspensionLeavesItBehind) {
    for (bool takenBackInside : {false, true}) {
        SCOPED_TRACE(takenBackInside ? "taken again during the suspension" : "taken again after it");
        ASSERT_TRUE(mDevice->addView(mView.get()));
        mView->startRendering();
        ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
        EXPECT_EQ(mDevice->stopRendering(), 0);
        EXPECT_FALSE(mView->hasRenderingThread());
        ASSERT_TRUE(mDevice->eraseView(mView.get()));
        EXPECT_FALSE(mView->threadWasRunning()) << "the erased view still owes its suspension a restart";
        if (takenBackInside) ASSERT_TRUE(mDevice->addView(mView.get()));
        mDevice->resumeRendering();
        EXPECT_FALSE(mView->hasRenderingThread()) << "the resume started a thread the view no longer owed";
        if (!takenBackInside) ASSERT_TRUE(mDevice->addView(mView.get()));
        mView->startRendering();
        EXPECT_TRUE(mView->hasRenderingThread()) << "the view stayed suspended";
        EXPECT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
        mView->update();
        ASSERT_TRUE(mDevice->eraseView(mView.get()));
    }
}

// A suspension handles the window messages that waited, and one of them may
// close the document: the device and its views go while the device is
// suspending them. The device stops there, and its later views are not
// reached through it.
TEST_F(ViewDeviceTest, ADeviceDeletedByAMessageItsSuspensionHandlesIsNotTouchedAgain) {
    osg::ref_ptr<CountingKernel> secondKernel = new CountingKernel();
    secondKernel->setUpScene();
    RkGsOsgView second;
    second.setDevice(mDevice.get());
    second.adoptKernel(secondKernel.get());
    ASSERT_TRUE(mDevice->addView(mView.get()));
    ASSERT_TRUE(mDevice->addView(&second));
    mView->startRendering();
    ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
    int pumped = 0;
    std::function<void()> replaced = platform::setMessagePump([&] {
        if (pumped++ > 0 || !mDevice) return;
        // The document closes: its views leave the device, which goes.
        mDevice->eraseView(mView.get());
        mDevice->eraseView(&second);
        mDevice.reset();
    });
    RkGsOsgDevice* device = mDevice.get();
    device->stopRendering();
    platform::setMessagePump(std::move(replaced));
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(mDevice, nullptr);
    EXPECT_FALSE(mView->hasRenderingThread());
    EXPECT_FALSE(second.threadWasRunning());
    // Neither view stays suspended.
    for (RkGsOsgView* view : {mView.get(), &second}) {
        view->startRendering();
        EXPECT_TRUE(view->hasRenderingThread());
        view->update();
    }
}

// A single frame ends continuous drawing, and a suspension begun after it
// does not start the thread again when it ends.
TEST_F(ViewDeviceTest, ASuspensionAfterASingleFrameLeavesTheThreadEnded) {
    mView->startRendering();
    ASSERT_TRUE(mKernel->waitForFramesBeyond(mKernel->frames()));
    mView->stopRenderingForFrame();
    EXPECT_FALSE(mView->hasRenderingThread());
    EXPECT_EQ(mView->suspendRendering(), 0);
    mView->resumeRendering();
    EXPECT_FALSE(mView->hasRenderingThread());
}

TEST_F(ViewDeviceTest, ADocumentLockedForWritingGetsNoFrame) {
    setLockMode(HvAp::kWrite);
    mView->update();
    mView->startRendering();
    // The thread ends at once: deleting it does not wait for frames.
    mView->update();
    EXPECT_EQ(mKernel->frames(), 0);
    setLockMode(HvAp::kNotLocked);
    mView->update();
    EXPECT_EQ(mKernel->frames(), 1);
}

// A scene update asked for while a frame is drawn (by a handler of that
// frame) hands over at once under the lock: it neither waits for the redraw
// worker nor stops rendering threads, which could be its own thread.
TEST_F(ViewDeviceTest, AnUpdateInsideAFrameOnlyHandsOver) {
    auto* box = new HvSpBox();
    addEntity(box);
    {
        HvFrameDrawingScope drawing;
        EXPECT_TRUE(HvFrameDrawingScope::active());
        HvUpdateElementEffect(db());
    }
    EXPECT_FALSE(HvFrameDrawingScope::active());
    EXPECT_NE(groupOf(box), nullptr);
}

TEST_F(ViewDeviceTest, DevicesAttachEachViewOnceAndAnswerTheFirst) {
    RkGsOsgDevice device;
    EXPECT_EQ(device.deviceType(), 3);
    EXPECT_EQ(device.viewAt(5), nullptr);
    EXPECT_FALSE(device.addView(nullptr));
    RkGsOsgView second;
    EXPECT_TRUE(device.addView(mView.get()));
    EXPECT_FALSE(device.addView(mView.get()));
    EXPECT_TRUE(device.addView(&second));
    EXPECT_EQ(device.viewCount(), 2);
    EXPECT_EQ(device.viewAt(5), mView.get());
    RkGsOsgView stranger;
    EXPECT_FALSE(device.eraseView(&stranger));
    EXPECT_TRUE(device.eraseView(mView.get()));
    EXPECT_EQ(device.viewAt(0), &second);
    device.eraseAllViews();
    EXPECT_EQ(device.viewAt(0), nullptr);
    EXPECT_TRUE(device.setBackgroundColor(0x00123456));
    EXPECT_EQ(device.getBackgroundColor(), 0x00123456u);
    device.setDeviceType(1);
    EXPECT_EQ(device.deviceType(), 1);
    // A device without its own viewer draws nothing.
    EXPECT_EQ(device.update(), 0);
    EXPECT_TRUE(device.isIdle());
}

TEST_F(ViewDeviceTest, TheViewAreaGivesFieldAndViewport) {
    RkGsOsgView view;
    view.setViewArea(100, 0, 300, 200);
    EXPECT_EQ(view.getViewValue1(), 200.0);
    EXPECT_EQ(view.getViewValue2(), 200.0);
    view.applyViewArea();
    const osg::Viewport* viewport = view.kernel()->getCamera()->getViewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->x(), 100);
    EXPECT_EQ(viewport->width(), 200);
    EXPECT_EQ(viewport->height(), 200);
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(view.kernel()->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar));
    EXPECT_NEAR(aspect, 1.0, 1e-12);
    EXPECT_NEAR(zFar, 1000.0, 1e-6);
    // Matrices come in the database's row form; new views keep defaults elsewhere.
    EXPECT_EQ(view.viewMatrix(), RkGeMatrix());
    EXPECT_EQ(view.isPerspective(), 1);
}

TEST_F(ViewDeviceTest, TheFrustumIsKeptUntilTheCameraIsReadAgain) {
    // A view on no device never reads its camera back.
    RkGsOsgView view;
    view.setFrustum(-1, 1, -1, 1, 1, 100);
    double values[6] = {};
    view.frustum(values[0], values[1], values[2], values[3], values[4], values[5]);
    EXPECT_EQ(std::vector<double>(values, values + 6), (std::vector<double>{-1, 1, -1, 1, 1, 100}));
}

TEST_F(ViewDeviceTest, TheSceneTakesNodesOfDrawablesButNotModels) {
    mView->attachModel(mSession->model());
    EXPECT_EQ(mSession->model()->GetGsModelRoot(), mKernel->sceneGroup());
    const unsigned int children = mKernel->sceneGroup()->getNumChildren();
    EXPECT_TRUE(mView->addToScene(nullptr, mSession->model()));
    auto* box = new HvSpBox();
    addEntity(box);
    EXPECT_FALSE(mView->addToScene(box, nullptr));
    EXPECT_EQ(mKernel->sceneGroup()->getNumChildren(), children);
    mSession->handOver();
    // Handed over, the box hangs under the view's scene through its block group.
    EXPECT_EQ(mKernel->sceneGroup()->getNumChildren(), children + 1);
    mView->checkSelectionInterference();
    EXPECT_FALSE(box->isErase());
}

}  // namespace
