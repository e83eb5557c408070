// The view kernel without a graphics context: its first values, the scene
// roots, cameras and render-state switches, the manipulator set, the sky box
// and how camera requests reach the manipulator in the event traversal.
#include "database/RkDbExtents.h"
#include "graphics/gs_osg/PagedPickHandler.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneCallbacks.h"
#include "graphics/gs_osg/ViewEventRecords.h"
#include "graphics/handlers/BaseHandler.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/handlers/CustomDriveManipulator.h"
#include "graphics/handlers/CustomFlightManipulator.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/CustomManipulatorOrtho3D.h"
#include "graphics/handlers/DragHandlers.h"
#include "graphics/handlers/HUDAxis.h"
#include "graphics/handlers/OffScreenManipulator.h"
#include "graphics/handlers/PickHandlers.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "graphics/handlers/ViewOperHandles.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/Prompt.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include <osg/CullFace>
#include <osg/PolygonMode>
#include <osg/PolygonOffset>
#include <osg/ClearNode>
#include <osgGA/FlightManipulator>
#include <osgGA/KeySwitchMatrixManipulator>
#include <osgUtil/UpdateVisitor>
#include <osgViewer/ViewerEventHandlers>

namespace {

// Joins the names of the direct children with bars. A child without a name still takes its place,
// so "a||b" stands for three children, the second unnamed. A null group gives an empty text.
std::string childNamesOf(const osg::Group* group) {
    std::string names;
    for (unsigned int i = 0; group && i < group->getNumChildren(); ++i)
        names += (i ? "|" : "") + group->getChild(i)->getName();
    return names;
}

// A kernel set up as a window view's is, without a window: the main camera
// takes an 800 × 600 viewport. A viewer without any context ends at its
// first event traversal, so the frames that tests draw go to an off-screen
// buffer of that size (an X server is needed).
osg::ref_ptr<RkVnOsgViewKernelGs> windowKernel() {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setViewArea(0, 0, 800, 600);
    kernel->setUpMainCamera();
    // The scene comes before the cameras, whose nodes go under its root. The order of these calls
    // shows in the root's list of children, which the tests compare by position.
    kernel->setUpScene();
    kernel->setUpManipulators();
    kernel->setUpPagedPickHandler();
    kernel->attachHandlers();
    kernel->setUpBlockCamera();
    kernel->setUpHudAxes();
    RkGsRect window;
    window.right = 800;
    window.bottom = 600;
    kernel->setUpOffscreenContext(window);
    return kernel;
}

// Puts a scripted responder in place of the prompt sink for as long as the object lives, so that
// message boxes are recorded, and gives the earlier sink back at the end. Declare it before the
// kernel, so that it outlives the kernel's calls.
class PromptCapture {
public:
    PromptCapture() : mResponder(std::make_shared<platform::ScriptedPromptResponder>()) {
        mPrevious = platform::setPromptSink(mResponder);
    }
    ~PromptCapture() { platform::setPromptSink(mPrevious); }
    std::vector<platform::MessageBoxRequest> messageBoxes() const { return mResponder->messageBoxes(); }

private:
    // Held here as well as by the prompt system, so that the recorded boxes can be read through
    // its own type.
    std::shared_ptr<platform::ScriptedPromptResponder> mResponder;
    std::shared_ptr<platform::PromptSink> mPrevious;
};

// The index -1 stands for none, for the sky box, the manipulator and the user event alike. The two
// camera records exist from the start, so code may read them before any request was posted.
TEST(ViewKernelTest, ANewKernelHasNoSceneNoSkyBoxAndTwoCameraRecords) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    EXPECT_EQ(kernel->skyBoxIndex(), -1);
    EXPECT_EQ(kernel->currentManipulator(), -1);
    EXPECT_EQ(kernel->modelObject(), nullptr);
    ASSERT_NE(kernel->cameraEvent(), nullptr);
    ASSERT_NE(kernel->frustumEvent(), nullptr);
    EXPECT_EQ(kernel->cameraEvent()->kind(), UserDefineExtendsEventReference::kLookAt);
    EXPECT_EQ(kernel->frustumEvent()->kind(), UserDefineExtendsEventReference::kFrustum);
    EXPECT_EQ(kernel->userEvent()->index, -1);
    // A new kernel asks for a frame at once, without any change having been made.
    EXPECT_TRUE(kernel->checkNeedToDoFrame());
}

// Setting up a second time must keep the same model object and add no children. Pointers are
// compared for the first and the list of names for the second.
TEST(ViewKernelTest, TheSceneRootsAreMadeOnceInTheirOrder) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setUpScene();
    RkVnOsgModelObject* first = kernel->modelObject();
    kernel->setUpScene();
    EXPECT_EQ(kernel->modelObject(), first);
    EXPECT_EQ(kernel->getSceneData(), first->root());
    EXPECT_EQ(first->root()->getName(), "mRoot");
    // Five bars make six children: clipped_subgraph, two unnamed ones, axesballs and two more
    // unnamed ones. The unnamed ones are told apart below by comparing pointers at positions 1, 2,
    // 4 and 5.
    EXPECT_EQ(childNamesOf(first->root()), "clipped_subgraph|||axesballs||");
    EXPECT_EQ(childNamesOf(first->clippedGroup()), "secondroot");
    EXPECT_EQ(childNamesOf(first->sceneGroup()), "scribe");
    EXPECT_EQ(first->root()->getChild(1), first->dragger());
    EXPECT_EQ(first->root()->getChild(2), first->clipTransform());
    EXPECT_EQ(first->clipTransform()->getChild(0), first->clipNode());
    // Both nodes hold one and the same state set object, so a mode changed on the clip node also
    // holds for the clipped group.
    EXPECT_EQ(first->clippedGroup()->getStateSet(), first->clipNode()->getStateSet());
    // The dragger and the axes balls are in the graph from the start but switched off by a node
    // mask of 0; showing them takes a mask and no new child.
    EXPECT_EQ(first->dragger()->getNodeMask(), 0u);
    EXPECT_EQ(first->axesBalls()->getNodeMask(), 0u);
    EXPECT_EQ(first->axesBalls()->getChild(0)->getName(), "IconRotatePoint");
    EXPECT_EQ(first->root()->getChild(4), first->overlayTransform());
    EXPECT_EQ(first->root()->getChild(5), first->manipulatorGroup());
    const osg::StateSet* light = first->sceneGroup()->getStateSet();
    EXPECT_EQ(light->getMode(GL_LIGHTING), osg::StateAttribute::ON);
    EXPECT_EQ(light->getMode(GL_LIGHT7), osg::StateAttribute::ON);
}

TEST(ViewKernelTest, WindowSetUpAddsTheCamerasAndTheirNames) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    osg::Camera* camera = kernel->getCamera();
    EXPECT_EQ(camera->getName(), "MainCamera");
    double fovy = 0, aspect = 0, zNear = 0, zFar = 0;
    // The call fails for a projection that is not a perspective one, so the assertion also fixes
    // the kind of projection before the numbers are read.
    ASSERT_TRUE(camera->getProjectionMatrixAsPerspective(fovy, aspect, zNear, zFar));
    EXPECT_NEAR(fovy, 30.0, 1e-9);
    EXPECT_NEAR(aspect, 800.0 / 600.0, 1e-9);
    EXPECT_NEAR(zFar, 10000.0, 1e-6);
    // Two head-up rectangles, the block camera and the axes under the root.
    osg::Group* root = kernel->rootGroup();
    // Ten children: the six scene roots, of which the last two are unnamed, then the two unnamed
    // rectangles at positions 6 and 7, the block camera at 8 and the axes at 9.
    EXPECT_EQ(childNamesOf(root), "clipped_subgraph|||axesballs|||||BlkCamera|hudAxes");
    osg::Camera* block = kernel->blockCamera();
    // The block camera draws before the main view and so lies behind it; the axes camera below
    // draws after it and lies on top.
    EXPECT_EQ(block->getRenderOrder(), osg::Camera::PRE_RENDER);
    EXPECT_EQ(block->getChild(0)->getName(), "BlkRect");
    // The block camera shares the main camera's viewport at each update.
    osgUtil::UpdateVisitor update;
    // The viewport is handed over by an update callback. No frame is drawn here, so the test runs
    // the update traversal on the camera itself.
    block->accept(update);
    // Both cameras point to the same viewport object, so a later change of the main viewport
    // reaches the block camera without copying.
    EXPECT_EQ(block->getViewport(), camera->getViewport());
    HUDAxis* hud = kernel->hudAxes();
    EXPECT_EQ(hud->getName(), "hudAxes");
    EXPECT_EQ(hud->getViewport()->width(), 200);
    EXPECT_EQ(hud->mainCamera(), camera);
    EXPECT_EQ(hud->getRenderOrder(), osg::Camera::POST_RENDER);
    ASSERT_NE(kernel->frameSelectRectangle(), nullptr);
    // A line loop closes itself, so the rectangle's four corners are enough for its outline.
    EXPECT_EQ(kernel->frameSelectRectangle()->getPrimitiveSet(0)->getMode(), static_cast<GLenum>(GL_LINE_LOOP));
}

// The viewer offers an event to its handlers in the order of this list, so the order is part of
// the behaviour: a handler that takes an event can keep it from those behind it.
TEST(ViewKernelTest, TheHandlersSeeEventsInTheirOrder) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    using Test = bool (*)(osgGA::EventHandler*);
    // A row recognises its handler by a dynamic cast, which also accepts classes derived from the
    // one named.
    struct Entry {
        const char* what;
        Test is;
    };
    const Entry table[] = {
        {"frame selection", [](osgGA::EventHandler* h) { return dynamic_cast<CFrameSawHandler*>(h) != nullptr; }},
        {"pick", [](osgGA::EventHandler* h) { return dynamic_cast<CFPickHandler*>(h) != nullptr; }},
        {"operation", [](osgGA::EventHandler* h) { return dynamic_cast<BaseOperHandler*>(h) != nullptr; }},
        {"view operation", [](osgGA::EventHandler* h) { return dynamic_cast<ViewOperHandles*>(h) != nullptr; }},
        {"frame zoom", [](osgGA::EventHandler* h) { return dynamic_cast<CFrameScaleHandler*>(h) != nullptr; }},
        {"camera path", [](osgGA::EventHandler* h) { return dynamic_cast<CameraPathHandler*>(h) != nullptr; }},
        {"travel follow", [](osgGA::EventHandler* h) { return dynamic_cast<TravelFollowHandler*>(h) != nullptr; }},
        {"clip drag", [](osgGA::EventHandler* h) { return dynamic_cast<DragCliphandler*>(h) != nullptr; }},
        {"paged pick", [](osgGA::EventHandler* h) { return dynamic_cast<PagedPickHandler*>(h) != nullptr; }},
        {"statistics",
         [](osgGA::EventHandler* h) { return dynamic_cast<osgViewer::StatsHandler*>(h) != nullptr; }},
    };
    const osgViewer::View::EventHandlers& handlers = kernel->getEventHandlers();
    // The sizes have to agree before the walk starts, because the iterator moves once for each row
    // and would otherwise run past the end of the list.
    ASSERT_EQ(handlers.size(), std::size(table));
    auto handler = handlers.begin();
    for (const Entry& entry : table) {
        SCOPED_TRACE(entry.what);
        EXPECT_TRUE(entry.is(handler->get()));
        // The view-operation handler reads neither flag nor status control.
        auto* base = dynamic_cast<BaseHandler*>(handler->get());
        // Handlers that do not derive from BaseHandler, such as the statistics handler, give a
        // null pointer here and are checked by type only.
        if (base && !dynamic_cast<ViewOperHandles*>(base)) {
            EXPECT_TRUE(base->enabled());
            EXPECT_EQ(base->kernel(), kernel.get());
            EXPECT_EQ(base->statusControl(), kernel->statusControl());
        }
        ++handler;
    }
    // The frame handlers draw the kernel's two head-up rectangles.
    EXPECT_NE(kernel->frameSelectRectangle(), kernel->frameZoomRectangle());
}

TEST(ViewKernelTest, TheViewAreaBecomesTheViewport) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setViewArea(200, 0, 400, 300);
    const int* viewport = kernel->viewport();
    // The four arguments are edges, not a size: from 200 to 400 and from 0 to 300 gives the corner
    // (200, 0), a width of 200 and a height of 300.
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{200, 0, 200, 300}));
}

// Going back to filled does not remove the attributes: they stay in the state set with the value
// OFF, and the same PolygonMode object is set to FILL.
TEST(ViewKernelTest, WireframeThenFilledLeavesBothAttributesOff) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setUpScene();
    kernel->setWireframe();
    osg::StateSet* state = kernel->sceneGroup()->getStateSet();
    auto* mode = dynamic_cast<osg::PolygonMode*>(state->getAttribute(osg::StateAttribute::POLYGONMODE));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getMode(osg::PolygonMode::FRONT), osg::PolygonMode::LINE);
    // The override bit makes the line mode win over polygon modes set further down in the scene.
    EXPECT_TRUE(state->getAttributePair(osg::StateAttribute::POLYGONMODE)->second & osg::StateAttribute::OVERRIDE);
    EXPECT_NE(state->getAttribute(osg::StateAttribute::POLYGONOFFSET), nullptr);
    kernel->setFilled();
    // The pointer from before still serves, because the state set keeps that object. The mode is
    // read for the back faces here and for the front faces above.
    EXPECT_EQ(mode->getMode(osg::PolygonMode::BACK), osg::PolygonMode::FILL);
    // The value equals OFF exactly, so the override bit is gone too and nodes below can set their
    // own mode again.
    EXPECT_EQ(state->getAttributePair(osg::StateAttribute::POLYGONMODE)->second, osg::StateAttribute::OFF);
    EXPECT_EQ(state->getAttributePair(osg::StateAttribute::POLYGONOFFSET)->second, osg::StateAttribute::OFF);
}

// The steps run on one kernel and build on each other: back, then both, then front, then none.
// Each setter changes its own flag, and the cull mode follows from the two together.
TEST(ViewKernelTest, CullingFollowsBothFlags) {
    struct Step {
        bool front;  // which setter
        bool on;
        bool culling;
        osg::CullFace::Mode mode;
    };
    const Step steps[] = {
        {false, true, true, osg::CullFace::BACK},
        {true, true, true, osg::CullFace::FRONT_AND_BACK},
        {false, false, true, osg::CullFace::FRONT},
        {true, false, false, osg::CullFace::FRONT},
    };
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setUpScene();
    for (const Step& step : steps) {
        if (step.front)
            kernel->setFrontFaceCulling(step.on);
        else
            kernel->setBackFaceCulling(step.on);
        const osg::StateSet* state = kernel->sceneGroup()->getStateSet();
        // Only the ON bit is looked at, so that further bits in the mode's value, such as
        // override, do not disturb the comparison.
        EXPECT_EQ((state->getMode(GL_CULL_FACE) & osg::StateAttribute::ON) != 0, step.culling);
        // With culling off the face mode has no effect, so the mode in the last row is not read.
        if (!step.culling) continue;
        const auto* cull = dynamic_cast<const osg::CullFace*>(state->getAttribute(osg::StateAttribute::CULLFACE));
        ASSERT_NE(cull, nullptr);
        EXPECT_EQ(cull->getMode(), step.mode);
    }
}

TEST(ViewKernelTest, TheBlockColourGoesToTheBlockRectangle) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    // The second-lowest byte is 0xFF, which gives green 255 / 255 = 1, and the other bytes are 0.
    // The corner's alpha is 0.5 although the top byte is 0, so the alpha does not come from this
    // value.
    const uint32_t green = 0x0000FF00;
    kernel->setBlockColor(&green);
    const osg::Geometry* quad = kernel->blockCamera()->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
    const auto* colours = dynamic_cast<const osg::Vec4Array*>(quad->getColorArray());
    ASSERT_NE(colours, nullptr);
    // One colour for each corner of the rectangle; all four have to change for it to look even.
    ASSERT_EQ(colours->size(), 4u);
    for (const osg::Vec4& corner : *colours) EXPECT_EQ(corner, osg::Vec4(0, 1, 0, 0.5f));
    // Without a block camera nothing happens.
    osg::ref_ptr<RkVnOsgViewKernelGs> bare = new RkVnOsgViewKernelGs();
    // This kernel had no set-up call at all, so both functions have to do without the block camera
    // and simply return.
    bare->setBlockColor(&green);
    bare->applyBlockImage();
}

// Selecting goes by a number from 1 to 8. A number outside that range, or an empty set, shows a
// message, returns false and leaves the manipulator that is on.
TEST(ViewKernelTest, TheManipulatorSetAndItsSwitch) {
    PromptCapture prompts;
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    const auto& set = kernel->manipulators();
    ASSERT_EQ(set.size(), 8u);
    EXPECT_EQ(kernel->getCameraManipulator(), set[7].get());
    // The orthographic manipulator is already on the view, yet the current number is still -1,
    // because it was put on by the set-up and not selected by number.
    EXPECT_EQ(kernel->currentManipulator(), -1);
    auto* keySwitch = dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(set[3].get());
    ASSERT_NE(keySwitch, nullptr);
    ASSERT_EQ(keySwitch->getNumMatrixManipulators(), 1u);
    EXPECT_EQ(keySwitch->getKeyManipMap().begin()->first, '1');
    EXPECT_EQ(keySwitch->getKeyManipMap().begin()->second.first, "Trackball");

    // 9 lies just above the range and 0 just below it. A 0 that got through would become index -1
    // after the step from numbers to list positions.
    EXPECT_FALSE(kernel->selectManipulator(9));
    EXPECT_FALSE(kernel->selectManipulator(0));
    EXPECT_EQ(kernel->getCameraManipulator(), set[7].get());
    ASSERT_EQ(prompts.messageBoxes().size(), 2u);
    // The text says that the given manipulator does not exist. An empty set gets a message of its
    // own, checked at the end as the newest box.
    EXPECT_EQ(prompts.messageBoxes()[0].text, L"指定的操作器不存在！");

    EXPECT_TRUE(kernel->selectManipulator(2));
    EXPECT_NE(dynamic_cast<osgGA::FlightManipulator*>(kernel->getCameraManipulator()), nullptr);
    EXPECT_EQ(kernel->currentManipulator(), 2);

    osg::ref_ptr<RkVnOsgViewKernelGs> empty = new RkVnOsgViewKernelGs();
    EXPECT_FALSE(empty->selectManipulator(1));
    EXPECT_EQ(prompts.messageBoxes().back().text, L"manipulatorSet为空 ！");
}

// Callers turn a manipulator's number into a list position by subtracting 1, so each constant must
// match the place at which its manipulator was added.
TEST(ViewKernelTest, TheManipulatorSetHoldsItsManipulatorsInOrder) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    using Kernel = RkVnOsgViewKernelGs;
    using Test = bool (*)(osgGA::CameraManipulator*);
    struct Entry {
        unsigned int number;
        const char* what;
        Test is;
    };
    const Entry table[] = {
        {Kernel::kMainManipulator, "main",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<CustomManipulator*>(m) != nullptr; }},
        {Kernel::kFlightManipulator, "flight",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<CustomFlightManipulator*>(m) != nullptr; }},
        {Kernel::kDriveManipulator, "drive",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<CustomDriveManipulator*>(m) != nullptr; }},
        {Kernel::kKeySwitchManipulator, "key switch",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<osgGA::KeySwitchMatrixManipulator*>(m) != nullptr; }},
        {Kernel::kCameraPathManipulator, "camera path",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<CameraPathManipulator*>(m) != nullptr; }},
        {Kernel::kAnimationPathManipulator, "animation path",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<CustomAnimationPathManipulator*>(m) != nullptr; }},
        {Kernel::kOffscreenManipulator, "off-screen",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<OffScreenManipulator*>(m) != nullptr; }},
        {Kernel::kOrthoManipulator, "orthographic",
         [](osgGA::CameraManipulator* m) { return dynamic_cast<CustomManipulatorOrtho3D*>(m) != nullptr; }},
    };
    const auto& set = kernel->manipulators();
    ASSERT_EQ(set.size(), std::size(table));
    for (unsigned int i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].what);
        // The row index counts from 0: the main manipulator is number 1 at index 0, the
        // orthographic one number 8 at index 7.
        EXPECT_EQ(table[i].number, i + 1);
        EXPECT_TRUE(table[i].is(set[i].get()));
    }
    // Compares the pointers, so that one object cannot stand in both places: playing back a camera
    // path and an animation path must not share state.
    EXPECT_NE(set[Kernel::kCameraPathManipulator - 1], set[Kernel::kAnimationPathManipulator - 1]);
    // The main manipulator lights the view from the manipulator group, and
    // the orthographic one reads the kernel's 800 × 600 client area.
    auto* main = dynamic_cast<CustomManipulator*>(set[Kernel::kMainManipulator - 1].get());
    EXPECT_EQ(main->lightGroup(), kernel->modelObject()->manipulatorGroup());
    EXPECT_EQ(main->viewKernel(), kernel.get());
    auto* ortho = dynamic_cast<CustomManipulatorOrtho3D*>(set[Kernel::kOrthoManipulator - 1].get());
    EXPECT_EQ(ortho->clientRect().right, 800);
    EXPECT_EQ(ortho->clientRect().bottom, 600);

    // Switching to the drive camera hands it the scene.
    ASSERT_TRUE(kernel->selectManipulator(Kernel::kDriveManipulator));
    EXPECT_EQ(kernel->getCameraManipulator(), set[Kernel::kDriveManipulator - 1].get());
    // The node handed over is the scene group and not the root, so the cameras, the rectangles and
    // the dragger under the root are not part of it.
    EXPECT_EQ(kernel->getCameraManipulator()->getNode(), kernel->sceneGroup());
}

TEST(ViewKernelTest, TheOrthographicManipulatorZoomsAboutThePointerTheQueueLastSaw) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    auto* ortho = dynamic_cast<CustomManipulatorOrtho3D*>(
        kernel->manipulators()[RkVnOsgViewKernelGs::kOrthoManipulator - 1].get());
    ASSERT_NE(ortho, nullptr);
    // As the view's window feeds it: window pixels, y growing downwards.
    kernel->getEventQueue()->windowResize(0, 0, 800, 600);
    kernel->getEventQueue()->mouseMotion(200, 150);
    // The world point under the pointer is taken before the zoom and has to be under the same
    // pixel afterwards.
    const RkGePoint under = ortho->screenToWorld(200, 150);
    const double width = ortho->orthoBox().GetWidthX();
    // The wheel event carries no pointer position of its own, so the zoom has to take it from the
    // queue's last motion.
    osg::ref_ptr<osgGA::GUIEventAdapter> wheel = new osgGA::GUIEventAdapter();
    wheel->setEventType(osgGA::GUIEventAdapter::SCROLL);
    wheel->setScrollingMotion(osgGA::GUIEventAdapter::SCROLL_UP);
    EXPECT_TRUE(ortho->handle(*wheel, *kernel));
    EXPECT_NEAR(ortho->orthoBox().GetWidthX(), width * 0.9, 1e-6);
    const RkGePoint after = ortho->screenToWorld(200, 150);
    // Pixel 200 of 800 lies a quarter of the width left of the centre. A zoom by 0.9 about the
    // centre instead would leave the point at 0.225 of the old width from it, and the world
    // position under the pixel would shift by 0.025 of the width.
    EXPECT_NEAR(after.x, under.x, 1e-6);
    EXPECT_NEAR(after.y, under.y, 1e-6);
}

// The kernel keeps the sky box's place among the root's children and a hold on the node itself.
// Showing returns that place, and removing sets it back to -1.
TEST(ViewKernelTest, TheSkyBoxGoesByReference) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = new RkVnOsgViewKernelGs();
    kernel->setUpScene();
    osg::Group* root = kernel->rootGroup();
    const unsigned int children = root->getNumChildren();
    // A folder without pictures still gives a sky box (without pictures).
    EXPECT_EQ(kernel->setSkyBox("/nowhere/"), static_cast<int>(children));
    ASSERT_EQ(root->getNumChildren(), children + 1);
    EXPECT_NE(dynamic_cast<osg::ClearNode*>(root->getChild(children)), nullptr);
    EXPECT_EQ(root->getChild(children)->getName(), "skybox");
    kernel->removeSkyBox();
    EXPECT_EQ(root->getNumChildren(), children);
    EXPECT_EQ(kernel->skyBoxIndex(), -1);
    // Removing when there is no sky box does nothing, and in particular takes out no other child.
    kernel->removeSkyBox();
    EXPECT_EQ(root->getNumChildren(), children);

    osg::ref_ptr<osg::Group> first = new osg::Group();
    EXPECT_EQ(kernel->showSkyBox(first), static_cast<int>(children));
    EXPECT_EQ(first->getName(), "skybox");
    // A second sky box replaces the first.
    osg::ref_ptr<osg::Group> second = new osg::Group();
    // The old sky box goes out before the new one comes in, so the index is the same and the root
    // does not grow.
    EXPECT_EQ(kernel->showSkyBox(second), static_cast<int>(children));
    // Without a parent the first node is out of the scene. It can still be asked, because the test
    // holds a reference to it.
    EXPECT_EQ(first->getNumParents(), 0u);
    // Removal takes that node out even when the root's children moved.
    root->insertChild(0, new osg::Group());
    // The group put in front moved the sky box one place on, from index children to children + 1.
    // Removing by the remembered index would take out a different node.
    kernel->removeSkyBox();
    EXPECT_EQ(second->getNumParents(), 0u);
    // The group inserted at the front is still there, which accounts for the one extra child.
    EXPECT_EQ(root->getNumChildren(), children + 1);
    EXPECT_EQ(kernel->skyBoxIndex(), -1);
}

// Posting a request does not move the camera. The request is applied when the frame's event
// traversal runs, so every check on the camera comes after drawFrame.
TEST(ViewKernelTest, CameraRequestsReachTheManipulatorInTheNextFrame) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    ASSERT_TRUE(kernel->selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    // Held here, so that the allocator cannot hand its address to a later record.
    osg::ref_ptr<UserDefineExtendsEventReference> initial = kernel->cameraEvent();
    // Two requests go in before a single frame, with different eyes and directions, so the camera
    // shows which of them it ended with.
    kernel->postCameraEvent(RkGePoint(0, -50, 0), RkGePoint(0, 0, 0), RkGeVector(0, 0, 1), 0, 0);
    kernel->postCameraEvent(RkGePoint(10, -20, 5), RkGePoint(1, 2, 3), RkGeVector(0, 0, 1), 0, 0);
    // Each request is a record of its own.
    EXPECT_NE(kernel->cameraEvent(), initial.get());
    kernel->drawFrame();
    osg::Vec3d eye, centre, up;
    kernel->getCamera()->getViewMatrixAsLookAt(eye, centre, up);
    EXPECT_NEAR((eye - osg::Vec3d(10, -20, 5)).length(), 0.0, 1e-6);
    // The last request wins; its centre lies on the line of sight.
    osg::Vec3d sight = centre - eye;
    // A view matrix does not hold the distance to the centre, and reading it back gives a point at
    // unit distance from the eye. Only the directions can be compared, so both are brought to
    // length 1.
    sight.normalize();
    osg::Vec3d wanted = osg::Vec3d(1, 2, 3) - eye;
    wanted.normalize();
    EXPECT_NEAR((sight - wanted).length(), 0.0, 1e-6);

    // A camera asked for in double precision (as a model file stores it) is
    // the camera the manipulator keeps, not one rounded to single precision.
    const osg::Vec3d exactEye(500123.123456789, 3300456.987654321, 80.25), exactCentre(500200.123456, 3300500.654321, 10.1);
    // At 3300456 single-precision numbers lie 0.25 apart: the centre's y of 3300500.654321 would
    // become 3300500.75, off by almost 0.1 and far beyond the tolerance used for the eye.
    kernel->postCameraEvent(RkGePoint(exactEye.x(), exactEye.y(), exactEye.z()),
                            RkGePoint(exactCentre.x(), exactCentre.y(), exactCentre.z()), RkGeVector(0, 0, 1), 0, 0);
    kernel->drawFrame();
    auto* main = dynamic_cast<CustomManipulator*>(kernel->getCameraManipulator());
    ASSERT_NE(main, nullptr);
    main->getTransformation(eye, centre, up);
    // The centre has to come back bit for bit, while the eye is allowed a small rounding
    // difference.
    EXPECT_EQ(centre, exactCentre);
    EXPECT_NEAR((eye - exactEye).length(), 0.0, 1e-6);

    // The arguments are left, right, bottom, top, near and far. Reading back a right edge of 1 and
    // a far plane of 100 shows that they arrive in that order.
    kernel->postFrustumEvent(-1, 1, -1, 1, 1, 100);
    kernel->drawFrame();
    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(kernel->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar));
    EXPECT_NEAR(right, 1.0, 1e-9);
    EXPECT_NEAR(zFar, 100.0, 1e-6);

    // Another kind of manipulator is left alone.
    ASSERT_TRUE(kernel->selectManipulator(RkVnOsgViewKernelGs::kDriveManipulator));
    // Read after the switch, so that the comparison covers the effect of the request and not that
    // of changing the manipulator.
    const osg::Matrixd before = kernel->getCameraManipulator()->getMatrix();
    kernel->postCameraEvent(RkGePoint(0, -500, 0), RkGePoint(), RkGeVector(0, 0, 1), 0, 0);
    kernel->drawFrame();
    EXPECT_EQ(kernel->getCameraManipulator()->getMatrix(), before);
}

// Starting a recording switches to the flight manipulator by itself, and playing back uses the
// camera path manipulator, so the recorder depends on both being in the set.
TEST(ViewKernelTest, TheCameraPathRecorderRecordsFromTheFlightManipulator) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    CameraPathHandler* recorder = kernel->cameraPathHandler();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->playbackManipulator(), kernel->manipulators()[RkVnOsgViewKernelGs::kCameraPathManipulator - 1]);
    // The default file lies in the user's own temporary folder, never the current one.
    EXPECT_EQ(std::filesystem::path(recorder->fileName()),
              platform::privateTempFolder() / RkVnOsgViewKernelGs::kCameraPathFile);

    TestFolder folder;
    // Set before the recording starts, so that the output goes to the test's own folder and not to
    // the default file.
    kernel->setCameraPathFile((folder / "RoamDefault.path").string());
    ASSERT_TRUE(kernel->startPathRecording());
    EXPECT_EQ(kernel->currentManipulator(), static_cast<int>(RkVnOsgViewKernelGs::kFlightManipulator));
    EXPECT_TRUE(recorder->recording());
    EXPECT_EQ(recorder->outputFile(), (folder / "RoamDefault.path").string());
    // The recorder answers for the points (true: the array is not empty).
    KtArray<RkGePoint> points;
    points.append(RkGePoint(1, 2, 3));
    EXPECT_TRUE(kernel->cameraPathPoints(points));
}

// The kernel passes the work on to the handler: one call turns a text route into a path file, the
// other loads such a file. Both end with the handler's path filled.
TEST(ViewKernelTest, PathFollowingGoesThroughTheTravelFollowHandler) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    TravelFollowHandler* follow = kernel->travelFollowHandler();
    ASSERT_NE(follow, nullptr);
    TestFolder folder;
    // A line of the route holds the x, y and z of one point, and each point becomes one control
    // point of the path: two lines, two points.
    writeTestFile(folder / "route.txt", "0,0,0\n100,0,0\n");
    kernel->writeTravelPath((folder / "route.txt").string(), (folder / "route.path").string());
    EXPECT_EQ(follow->path()->getTimeControlPointMap().size(), 2u);
    // Emptied first, because two points left over from the conversion would otherwise look like a
    // successful load.
    follow->path()->clear();
    kernel->loadTravelPath((folder / "route.path").string());
    EXPECT_EQ(follow->path()->getTimeControlPointMap().size(), 2u);
}

// A path file the user made read-only keeps its bytes and mode: the path is
// built from the route, the file is not written and the conversion says so.
TEST(ViewKernelTest, AReadOnlyPathFileIsNotWritten) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    TravelFollowHandler* follow = kernel->travelFollowHandler();
    ASSERT_NE(follow, nullptr);
    TestFolder folder;
    // The route has three points and the kept file a single line, so three control points can only
    // come from the route.
    writeTestFile(folder / "route.txt", "0,0,0\n100,0,0\n100,100,0\n");
    const std::filesystem::path kept = folder / "kept.path";
    writeTestFile(kept, "0 1 2 3 0 0 0 1\n");
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read;
    std::filesystem::permissions(kept, readOnly);
    kernel->writeTravelPath((folder / "route.txt").string(), kept.string());
    // The path in memory is complete even though its file could not be written, so following the
    // route still works.
    EXPECT_EQ(follow->path()->getTimeControlPointMap().size(), 3u);
    // The same conversion is run on the handler directly, because its result tells whether the
    // file was written.
    EXPECT_FALSE(follow->convertPointsFile((folder / "route.txt").string(), kept.string()));
    EXPECT_EQ(readTestFile(kept), "0 1 2 3 0 0 0 1\n");
    // The mode is masked to the permission bits and has to be exactly the read-only one: making
    // the file writable for a moment and leaving it so would show here.
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all, readOnly);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // The order in which a directory is listed is not defined, so the names are sorted. The two
    // files are all there may be, so no half-written helper file is left beside them.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.path", "route.txt"}));
    // Writable again, the same file takes the path.
    std::filesystem::permissions(kept, readOnly | std::filesystem::perms::owner_write);
    EXPECT_TRUE(follow->convertPointsFile((folder / "route.txt").string(), kept.string()));
    follow->setPathFile(kept.string());
    EXPECT_EQ(follow->path()->getTimeControlPointMap().size(), 3u);
}

TEST(ViewKernelTest, ZoomingFitsTheExtentsAlongTheViewDirection) {
    osg::ref_ptr<RkVnOsgViewKernelGs> kernel = windowKernel();
    ASSERT_TRUE(kernel->selectManipulator(RkVnOsgViewKernelGs::kMainManipulator));
    kernel->postCameraEvent(RkGePoint(0, -10, 0), RkGePoint(), RkGeVector(0, 0, 1), 0, 0);
    // The view along +y has to be in effect before the zoom, since the zoom keeps the direction
    // and changes only the place and the window.
    kernel->drawFrame();
    kernel->zoomExtents(RkDbExtents(RkGePoint(10, 10, 10), RkGePoint(12, 12, 12)));
    kernel->drawFrame();
    // Looking along +y at the box's near face: the window grows from the
    // 2 × 2 face by tenths to 2.8 × 2.1 at the aspect 4:3, and the near plane
    // lies on the face.
    double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
    ASSERT_TRUE(kernel->getCamera()->getProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar));
    // The edges are half the window: 2.1 / 2 = 1.05 at the top and 2.8 / 2 = 1.4 at the right.
    EXPECT_NEAR(top, 1.05, 1e-9);
    EXPECT_NEAR(right, 1.4, 1e-9);
    // Half of the 30 degree opening is 15 degrees, so the eye stands 1.05 / tan 15° ≈ 3.92 in
    // front of the face.
    const double nearPlane = 1.05 / std::tan(osg::DegreesToRadians(15.0));
    EXPECT_NEAR(zNear, nearPlane, 1e-6);
    osg::Vec3d eye, centre, up;
    kernel->getCamera()->getViewMatrixAsLookAt(eye, centre, up);
    // The face lies at y = 10, which puts the eye at about (11, 6.08, 11), level with the middle
    // of the box in x and z.
    EXPECT_NEAR((eye - osg::Vec3d(11, 10 - nearPlane, 11)).length(), 0.0, 1e-5);
    auto* main = dynamic_cast<CustomManipulator*>(kernel->mainManipulator());
    // The view turns about the middle of the extents, (10 + 12) / 2 = 11 on each axis, and not
    // about a point on the near face.
    EXPECT_EQ(main->getRotatePoint(), osg::Vec3d(11, 11, 11));
}

// One callback serves several cameras and tells them apart by name. A camera called BlkCamera gets
// the main viewport, one called MainCamera gives its view to the main camera, and the axes camera
// is left alone.
TEST(SceneCallbacksTest, CamerasFollowTheMainCameraByTheirNames) {
    osg::ref_ptr<osg::Camera> main = new osg::Camera();
    main->setViewport(0, 0, 640, 480);
    osg::ref_ptr<CameraNodeCallback> callback = new CameraNodeCallback(main);
    osgUtil::UpdateVisitor update;
    struct Case {
        const char* name;
        bool sharesViewport;
        bool takesView;
    };
    const Case cases[] = {{"BlkCamera", true, false}, {"MainCamera", false, true}, {"hudAxes", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osg::ref_ptr<osg::Camera> camera = new osg::Camera();
        camera->setName(c.name);
        camera->setViewMatrixAsLookAt(osg::Vec3d(3, -9, 4), osg::Vec3d(), osg::Vec3d(0, 0, 1));
        // Puts the main view back, so that a view taken over in one case cannot pass for that of
        // the next.
        main->setViewMatrix(osg::Matrixd::identity());
        (*callback)(camera.get(), &update);
        // The viewports are compared as pointers. A new camera has none of its own, so they are
        // equal only when the callback shared the main one.
        EXPECT_EQ(camera->getViewport() == main->getViewport(), c.sharesViewport);
        osg::Vec3d eye, centre, up;
        main->getViewMatrixAsLookAt(eye, centre, up);
        // The identity view has its eye at the origin, about 10.3 units from (3, -9, 4), so the
        // small tolerance separates taking the view from not taking it.
        EXPECT_EQ((eye - osg::Vec3d(3, -9, 4)).length() < 1e-5, c.takesView);
    }
}

TEST(SceneCallbacksTest, PagedPicksWriteTheirTextAndCapturesAreArmedForOneDraw) {
    // Numbers appear without trailing zeros, so 2.0 is written as 2, and the text ends with a line
    // break.
    EXPECT_EQ(PagedPickHandler::hitText(osg::Vec3f(1.5f, 2.0f, 0.25f), 3.2),
              "X = 1.5; Y = 2; Z = 0.25; Delta time = 3.2ms\n");
    osg::ref_ptr<WindowCaptureCallback> capture = new WindowCaptureCallback();
    EXPECT_FALSE(capture->captureFlag());
    // The image object exists before anything was captured, so a caller can fetch it at any time
    // without a null check.
    EXPECT_NE(capture->image(), nullptr);
    // A draw without a context changes nothing.
    capture->setCaptureFlag(true);
    osg::RenderInfo info;
    (*capture)(info);
    // The flag stays set, so the request is not lost and waits for a draw that has a context.
    EXPECT_TRUE(capture->captureFlag());
}

}  // namespace
