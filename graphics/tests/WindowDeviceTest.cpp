// Devices and views that draw: on an X11 window made here (as the viewer's
// native widget hands its window over) and off screen. Needs an X server.
#include "GraphicsTestSupport.h"
#include "X11TestWindow.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvGsInterface.h"
#include "database/HvRxDocClient.h"
#include "database/HvWindowEntry.h"
#include "database/RkGsUtils.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkGsOsgView.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneCallbacks.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "shapes/HvSpBox.h"
#include "platform/os/TextCodec.h"
#include "platform/os/tests/TestFolder.h"

#include <osg/Camera>
#include <osgDB/ReadFile>
#include <osgGA/EventQueue>
#include <osgViewer/View>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using WindowDeviceTest = SessionTest;

TEST_F(WindowDeviceTest, ThreeViewsShareTheWindow) {
    TestWindow window(640, 480);
    ASSERT_TRUE(window.valid());
    RkGsOsgDevice device;
    device.attachWindow(window.handle());
    ASSERT_NE(device.traits(), nullptr);
    EXPECT_EQ(device.traits()->width, 640);
    RkGsOsgView views[3];
    for (RkGsOsgView& view : views) ASSERT_TRUE(device.addView(&view));
    const std::vector<std::vector<int>> expected{{0, 0, 320, 240}, {0, 240, 320, 480}, {320, 0, 640, 480}};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::vector<int>(views[i].area(), views[i].area() + 4), expected[i]) << i;
    // Each view's kernel draws into the device's window through its viewer.
    EXPECT_EQ(views[2].kernel()->getCamera()->getGraphicsContext(), device.graphicsContext());
    EXPECT_EQ(device.viewer()->getNumViews(), 3u);
    device.eraseAllViews();
    EXPECT_EQ(device.viewer()->getNumViews(), 0u);
}

// A window of 320 × 240 pixels with a device on it and one view that shows
// the model; the view leaves the device again at the end.
struct ViewOnWindow {
    explicit ViewOnWindow(RkGsModel* model) {
        device.attachWindow(window.handle());
        added = device.addView(&view);
        view.attachModel(model);
    }
    ~ViewOnWindow() { device.eraseView(&view); }

    TestWindow window{320, 240};
    RkGsOsgDevice device;
    RkGsOsgView view;
    bool added = false;
};

TEST_F(WindowDeviceTest, TheBlockColourIsTheBackgroundOfTheWindow) {
    ViewOnWindow shown(mSession->model());
    ASSERT_TRUE(shown.window.valid() && shown.added);
    TestWindow& window = shown.window;
    RkGsOsgDevice& device = shown.device;
    RkGsOsgView& view = shown.view;
    const uint32_t green = 0x0000FF00;
    view.setBlockColor(&green);
    // The window's first frame has no cleared background yet; the second shows it.
    device.update();
    device.update();
    EXPECT_TRUE(device.isIdle());
    const osg::Vec3i green3(0, 255, 0);
    EXPECT_EQ(window.pixelOnceShown(
                  300, 20, [&] { device.update(); }, [&](const osg::Vec3i& p) { return p == green3; }),
              green3);
}

TEST_F(WindowDeviceTest, ACaptureWritesOnePictureOfTheSizeAsked) {
    ASSERT_TRUE(mSession->openOffscreenView());
    RkGsOsgView* view = mSession->view();
    const fs::path folder = fs::temp_directory_path() / ("vistacore-capture-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path picture = folder / "view.png";
    RkGsRect rect;
    rect.right = 800;
    rect.bottom = 600;
    ASSERT_TRUE(view->captureToFileAtSize(platform::utf8ToWide(picture.string()).c_str(), 0, 0, rect));
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(picture.string());
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image->s(), 800);
    EXPECT_EQ(image->t(), 600);
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(view->kernel()->getCamera()->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar));
    EXPECT_NEAR(aspect, 800.0 / 600.0, 1e-9);
    // The capture is spent: later frames write nothing.
    fs::remove(picture);
    view->update();
    EXPECT_FALSE(fs::exists(picture));
    EXPECT_FALSE(view->kernel()->captureCallback()->captureFlag());
    // A picture that cannot be written is reported.
    EXPECT_FALSE(view->captureToFileAtSize(platform::utf8ToWide((folder / "none" / "x.png").string()).c_str(), 0, 0,
                                           rect));
    fs::remove_all(folder);
}

// A window view's capture writes what the window shows: the same size and,
// pixel by pixel, the same colours.
TEST_F(WindowDeviceTest, AWindowViewsCaptureWritesThePictureTheWindowShows) {
    ViewOnWindow shown(mSession->model());
    ASSERT_TRUE(shown.window.valid() && shown.added);
    TestWindow& window = shown.window;
    RkGsOsgDevice& device = shown.device;
    RkGsOsgView& view = shown.view;
    auto* box = new HvSpBox();
    box->LengthX(2);
    box->LengthY(2);
    box->LengthZ(2);
    box->setColor(HvDbCmColor(255, 0, 0));
    addEntity(box);
    mSession->handOver();
    view.setView(RkGePoint(1, -1, 20), RkGePoint(0, 0, 1), RkGeVector(0, 1, 0), 0, 0, 0);
    device.update();
    device.update();
    window.raise();
    const osg::Vec3i middle = window.pixelOnceShown(
        160, 120, [&] { device.update(); }, [](const osg::Vec3i& p) { return p.x() > p.y() + 60; });
    ASSERT_GT(middle.x(), middle.y() + 60);

    TestFolder folder;
    const fs::path picture = folder / "window.png";
    ASSERT_TRUE(view.captureToFile(platform::utf8ToWide(picture.string()).c_str()));
    osg::ref_ptr<osg::Image> image = osgDB::readImageFile(picture.string());
    ASSERT_TRUE(image.valid());
    ASSERT_EQ(image->s(), 320);
    ASSERT_EQ(image->t(), 240);
    int differing = 0;
    for (int y = 10; y < 240; y += 20) {
        for (int x = 10; x < 320; x += 20) {
            const osg::Vec4 stored = image->getColor(static_cast<unsigned>(x), static_cast<unsigned>(239 - y));
            const osg::Vec3i shown = window.pixel(x, y);
            const osg::Vec3i written(std::lround(stored.r() * 255), std::lround(stored.g() * 255),
                                     std::lround(stored.b() * 255));
            const osg::Vec3i step = written - shown;
            if (std::abs(step.x()) > 2 || std::abs(step.y()) > 2 || std::abs(step.z()) > 2) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);

    // A picture that cannot be written is answered as a failure.
    EXPECT_FALSE(view.captureToFile(platform::utf8ToWide((folder / "none" / "x.png").string()).c_str()));
}

// A view without a window or an off-screen buffer has nothing to capture.
TEST_F(WindowDeviceTest, AViewWithoutAContextCapturesNothing) {
    TestFolder folder;
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setUpMainCamera();
    kernel->setUpScene();
    EXPECT_FALSE(kernel->captureToFile(platform::utf8ToWide((folder / "x.png").string())));
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

// Leaving the device releases the view's cameras' GL objects in the viewer:
// a view that draws continuously stops its rendering thread first, as the
// program's view does at exit after a walk along a path.
TEST_F(WindowDeviceTest, AViewThatDrawsContinuouslyStopsDrawingBeforeItLeavesItsDevice) {
    ViewOnWindow shown(mSession->model());
    ASSERT_TRUE(shown.window.valid() && shown.added);
    RkGsOsgDevice& device = shown.device;
    RkGsOsgView& view = shown.view;
    view.startRendering();
    ASSERT_TRUE(view.hasRenderingThread());
    EXPECT_TRUE(device.eraseView(&view));
    EXPECT_FALSE(view.hasRenderingThread());
    EXPECT_EQ(device.viewer()->getNumViews(), 0u);
}

// The viewer's road: a document whose view window is a native window gets
// a device with a view on it; continuous rendering pauses around a hand-over
// of entities and resumes; the entities then show in the window.
TEST(DocumentWindowTest, EntitiesHandedOverShowInTheWindowWhileRenderingPausesAroundTheHandOver) {
    TestWindow window(320, 240);
    ASSERT_TRUE(window.valid());
    ModelSession session(renderModelProgram(), window.handle());
    ASSERT_TRUE(session.ready()) << session.error();
    auto* view = dynamic_cast<RkGsOsgView*>(hvgsGetGsView(0, 0));
    ASSERT_NE(view, nullptr);
    RkGsDevice* device = hvCurrentGsDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(session.root(), view->kernel()->sceneGroup());

    // The handlers' status control asks for continuous rendering: a window
    // message starts the first view's rendering thread.
    auto* status = dynamic_cast<CHandleStatusControl*>(hvgsGetGsUtils(nullptr)->GetStatusHandlesControl());
    ASSERT_NE(status, nullptr);
    status->SetAuxFlag(true);
    EXPECT_TRUE(handleWindowingProc(window.handle(), HvWm::kPaint));
    EXPECT_TRUE(view->hasRenderingThread());

    auto* box = new HvSpBox();
    box->LengthX(2);
    box->LengthY(2);
    box->LengthZ(2);
    box->setColor(HvDbCmColor(255, 0, 0));
    box->ChangeAttribute(1);
    ASSERT_EQ(session.database()->addKtDbEntity(box), Vand::eOk);
    HvUpdateElementEffect(session.database());
    EXPECT_TRUE(view->threadWasRunning());
    EXPECT_TRUE(view->hasRenderingThread());
    auto* node = dynamic_cast<RkGsOsgNode*>(box->gsNode());
    ASSERT_TRUE(node && node->getOsgGroup());
    EXPECT_EQ(countNamed(view->kernel()->sceneGroup(), "layerSecondGroup"), 1);

    // A single frame ends continuous rendering; the box fills the middle.
    status->SetAuxFlag(false);
    view->setView(RkGePoint(1, -1, 20), RkGePoint(0, 0, 1), RkGeVector(0, 1, 0), 0, 0, 0);
    EXPECT_FALSE(view->hasRenderingThread());
    device->update();
    device->update();
    const osg::Vec3i middle = window.pixelOnceShown(
        160, 120, [&] { device->update(); },
        [](const osg::Vec3i& p) { return p.x() > p.y() + 60 && p.x() > p.z() + 60; });
    EXPECT_GT(middle.x(), middle.y() + 60) << middle.x() << "," << middle.y() << "," << middle.z();
    EXPECT_GT(middle.x(), middle.z() + 60);
}

// Counts the frames of a view; at the first one it asks the device for a
// frame as another thread would (the redraw worker while the user interface
// draws, or the other way round) and from within the frame itself.
class FrameCounter : public osgGA::GUIEventHandler {
public:
    explicit FrameCounter(RkGsOsgDevice& device) : mDevice(device) {}
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter&) override {
        if (ea.getEventType() != osgGA::GUIEventAdapter::FRAME) return false;
        if (++frames == 1) {
            if (fromOtherThread) std::thread([this] { mDevice.update(); }).join();
            else mDevice.update();
        }
        return false;
    }
    bool fromOtherThread = true;
    int frames = 0;

private:
    RkGsOsgDevice& mDevice;
};

TEST_F(WindowDeviceTest, AFrameAskedForWhileAnotherThreadDrawsIsDrawnRightAfter) {
    ViewOnWindow shown(mSession->model());
    ASSERT_TRUE(shown.window.valid() && shown.added);
    RkGsOsgDevice& device = shown.device;
    RkGsOsgView& view = shown.view;
    osg::ref_ptr<FrameCounter> counter = new FrameCounter(device);
    view.kernel()->addEventHandler(counter);
    // Asked by another thread: that thread returns at once, the drawing
    // thread draws one frame more.
    device.update();
    EXPECT_EQ(counter->frames, 2);
    EXPECT_TRUE(device.isIdle());
    // Asked from within the frame on the drawing thread: that frame is it.
    counter->frames = 0;
    counter->fromOtherThread = false;
    device.update();
    EXPECT_EQ(counter->frames, 1);
    EXPECT_TRUE(device.isIdle());
    view.kernel()->removeEventHandler(counter);
}

// Counts the frames a camera draws.
class DrawCounter : public osg::Camera::DrawCallback {
public:
    void operator()(osg::RenderInfo&) const override { ++frames; }
    mutable int frames = 0;
};

// On a button or key let go, as told: asks the view for a frame, or turns
// the camera through its manipulator.
class ReleaseAction : public osgGA::GUIEventHandler {
public:
    enum Kind { kNothing, kAskForFrame, kTurnCamera };
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override {
        const auto type = ea.getEventType();
        if (type != osgGA::GUIEventAdapter::RELEASE && type != osgGA::GUIEventAdapter::KEYUP) return false;
        auto* view = dynamic_cast<osgViewer::View*>(&aa);
        if (kind == kAskForFrame) aa.requestRedraw();
        if (kind == kTurnCamera && view && view->getCameraManipulator()) {
            osgGA::CameraManipulator* manipulator = view->getCameraManipulator();
            manipulator->setByMatrix(manipulator->getMatrix() * osg::Matrixd::rotate(0.3, osg::Vec3d(0, 0, 1)));
        }
        return false;
    }
    Kind kind = kNothing;
};

TEST_F(WindowDeviceTest, InputThatOnlyLetsGoIsDrawnWhenAHandlerAskedOrTheCameraTurned) {
    ViewOnWindow shown(mSession->model());
    ASSERT_TRUE(shown.window.valid() && shown.added);
    RkGsOsgDevice& device = shown.device;
    RkVnOsgViewKernelGs& kernel = *shown.view.kernel();
    osg::ref_ptr<DrawCounter> counter = new DrawCounter();
    kernel.getCamera()->addFinalDrawCallback(counter);
    osg::ref_ptr<ReleaseAction> action = new ReleaseAction();
    kernel.addEventHandler(action);
    // The orbiting manipulator, which takes any matrix.
    ASSERT_TRUE(kernel.selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    device.update();
    osgGA::EventQueue& queue = *kernel.getEventQueue();
    using Queue = std::function<void()>;
    const Queue press = [&] { queue.mouseButtonPress(100, 100, 1); };
    const Queue release = [&] { queue.mouseButtonRelease(100, 100, 1); };
    // A key that no handler of the view acts on.
    const Queue keyUp = [&] { queue.keyRelease('k'); };
    const Queue keyDown = [&] { queue.keyPress('k'); };
    const Queue nothing = [] {};
    struct Case {
        const char* what;
        std::vector<Queue> input;
        ReleaseAction::Kind kind;
        int frames;
    };
    const Case cases[] = {
        {"no input: a frame asked for", {nothing}, ReleaseAction::kNothing, 1},
        {"a press", {press}, ReleaseAction::kNothing, 1},
        {"a key pressed", {keyDown}, ReleaseAction::kNothing, 1},
        {"a release that changes nothing", {release}, ReleaseAction::kNothing, 0},
        {"a key let go that changes nothing", {keyUp}, ReleaseAction::kNothing, 0},
        {"a release a handler asks a frame for", {release}, ReleaseAction::kAskForFrame, 1},
        {"a key let go a handler asks a frame for", {keyUp}, ReleaseAction::kAskForFrame, 1},
        {"a release that turns the camera", {release}, ReleaseAction::kTurnCamera, 1},
        {"a press and its release together", {press, release}, ReleaseAction::kNothing, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        action->kind = c.kind;
        for (const Queue& queued : c.input) queued();
        const osg::Matrixd before = kernel.getCamera()->getViewMatrix();
        counter->frames = 0;
        device.update();
        EXPECT_EQ(counter->frames, c.frames);
        EXPECT_TRUE(queue.empty()) << "the input was handled";
        EXPECT_EQ(kernel.getCamera()->getViewMatrix() != before, c.kind == ReleaseAction::kTurnCamera);
        EXPECT_TRUE(device.isIdle());
    }
    kernel.removeEventHandler(action);
    kernel.getCamera()->removeFinalDrawCallback(counter);
}

}  // namespace
