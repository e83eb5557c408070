// What the view kernel attaches besides its scene roots and cameras: the
// camera manipulators, the event handlers with their head-up rectangles,
// the head-up axes and the sky box.
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"

#include "database/HvGsInterface.h"
#include "database/RkDbExtents.h"
#include "database/RkGsUtils.h"
#include "graphics/gs_osg/PagedPickHandler.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/ViewEventRecords.h"
#include "graphics/handlers/BaseHandler.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/handlers/CustomDriveManipulator.h"
#include "graphics/handlers/CustomFlightManipulator.h"
#include "graphics/handlers/CustomManipulator.h"
#include "graphics/handlers/CustomManipulatorOrtho3D.h"
#include "graphics/handlers/DragHandlers.h"
#include "graphics/handlers/HUDAxis.h"
#include "graphics/handlers/OffScreenManipulator.h"
#include "graphics/handlers/PickHandlers.h"
#include "graphics/handlers/ScenePicks.h"
#include "graphics/handlers/SkyBox.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "graphics/handlers/ViewOperHandles.h"
#include "platform/os/PrivateTempFolder.h"
#include "platform/os/Prompt.h"

#include <osgGA/KeySwitchMatrixManipulator>
#include <osgGA/TrackballManipulator>
#include <osgViewer/ViewerEventHandlers>

namespace {

// The flags of the main, trackball and off-screen manipulators: the model
// size follows the scene and the wheel zooms.
constexpr unsigned int kOrbitFlags =
    osgGA::StandardManipulator::UPDATE_MODEL_SIZE | osgGA::StandardManipulator::PROCESS_MOUSE_WHEEL;
// Differs from kOrbitFlags in two bits: the wheel flag is left out, and the home position is
// computed from the bounding box of the scene instead of its bounding sphere.
constexpr unsigned int kFlightFlags =
    osgGA::StandardManipulator::UPDATE_MODEL_SIZE | osgGA::StandardManipulator::COMPUTE_HOME_USING_BBOX;

// The kernel's window as the orthographic manipulator reads it: the main
// camera's viewport as client area, placed on the screen where the window
// context's traits put it; the cursor is the pointer's last position that
// the kernel's event queue saw.
class KernelWindowGeometry : public ViewWindowGeometry {
public:
    explicit KernelWindowGeometry(RkVnOsgViewKernelGs& kernel) : mKernel(kernel) {}

    // Read from the camera at each call, so a resized viewport shows at once. Only right and
    // bottom are written, as whole pixels with fractions cut off; without a viewport the rectangle
    // stays as constructed.
    RkGsRect clientRect() const override {
        RkGsRect rect;
        if (const osg::Viewport* viewport = mKernel.getCamera()->getViewport()) {
            rect.right = static_cast<int32_t>(viewport->width());
            rect.bottom = static_cast<int32_t>(viewport->height());
        }
        return rect;
    }
    // Shifts the point by the window's position in the context's traits: with traits at (100, 50),
    // client point (200, 150) becomes (300, 200). Without a window context or traits the point
    // stays unchanged.
    void clientToScreen(int32_t& x, int32_t& y) const override {
        if (const osg::GraphicsContext* context = mKernel.windowContext()) {
            if (const osg::GraphicsContext::Traits* traits = context->getTraits()) {
                x += traits->x;
                y += traits->y;
            }
        }
    }
    // Both values are pure outputs; what the caller passes in is overwritten.
    void cursorPos(int32_t& x, int32_t& y) const override {
        const osgGA::GUIEventAdapter* state = mKernel.getEventQueue()->getCurrentEventState();
        x = static_cast<int32_t>(state->getX() - state->getXmin());
        // The result must count from the top edge, while the event state may count y either way.
        // With y increasing upwards, a range of 0 to 600 and y = 450, the pointer is 600 - 450 =
        // 150 below the top; with y increasing downwards only the minimum is taken off.
        const float fromTop = state->getMouseYOrientation() == osgGA::GUIEventAdapter::Y_INCREASING_DOWNWARDS
                                  ? state->getY() - state->getYmin()
                                  : state->getYmax() - state->getY();
        y = static_cast<int32_t>(fromTop);
        clientToScreen(x, y);
    }

private:
    // A plain reference: the kernel owns this object through mWindowGeometry, so the object must
    // not be handed to anything that outlives the kernel.
    RkVnOsgViewKernelGs& mKernel;
};

}  // namespace

// The test is on the common base class, so it holds for each manipulator derived from it. Without
// a camera manipulator the cast yields null and the answer is false.
bool RkVnOsgViewKernelGs::cameraManipulatorIsMain() const {
    return dynamic_cast<const CustomManipulatorBase*>(getCameraManipulator()) != nullptr;
}

// Ends with null when there is no utility object or when its control is of another type. The
// handlers get the pointer as it stands when they are attached, so this has to run before
// attachHandlers; setUpManipulators sees to that.
void RkVnOsgViewKernelGs::fetchStatusControl() {
    RkGsUtils* utils = hvgsGetGsUtils(nullptr);
    mStatusControl = utils ? dynamic_cast<CHandleStatusControl*>(utils->GetStatusHandlesControl()) : nullptr;
}

// The order matters: setCameraManipulator binds the manipulator to the viewer's whole scene data,
// so the narrower node has to be set after it. The manipulator must not be null.
void RkVnOsgViewKernelGs::useManipulator(osgGA::CameraManipulator* manipulator, bool reset) {
    setCameraManipulator(manipulator, false);
    // The manipulators frame the scene content, not the cameras and icons of the view.
    if (osg::Group* scene = sceneGroup()) manipulator->setNode(scene);
    // Comes last because the home position is computed from the node set above. The false passed
    // to setCameraManipulator keeps it from homing earlier on the wrong node.
    if (reset) home();
}

// Must run before attachHandlers, which passes on the status control, the two path manipulators
// and the manipulator list filled here.
void RkVnOsgViewKernelGs::setUpManipulators() {
    fetchStatusControl();
    osg::ref_ptr<CustomManipulator> main = new CustomManipulator(kOrbitFlags);
    osg::ref_ptr<osgGA::KeySwitchMatrixManipulator> keySwitch = new osgGA::KeySwitchMatrixManipulator();
    keySwitch->addMatrixManipulator('1', "Trackball", new osgGA::TrackballManipulator(kOrbitFlags));
    keySwitch->selectMatrixManipulator(0);
    osg::ref_ptr<osgGA::CameraManipulator> flight = new CustomFlightManipulator(kFlightFlags);
    mCameraPathManipulator = new CameraPathManipulator();
    osg::ref_ptr<osgGA::CameraManipulator> cameraPath = mCameraPathManipulator;
    osg::ref_ptr<osgGA::CameraManipulator> drive = new CustomDriveManipulator();
    mAnimationPathManipulator = new CustomAnimationPathManipulator();
    osg::ref_ptr<osgGA::CameraManipulator> animationPath = mAnimationPathManipulator;
    osg::ref_ptr<osgGA::CameraManipulator> offscreen = new OffScreenManipulator(kOrbitFlags);
    osg::ref_ptr<CustomManipulatorOrtho3D> ortho = new CustomManipulatorOrtho3D();
    mMainManipulator = main;
    // The order is that of ManipulatorNumber: number n lies at index n - 1, so kFlightManipulator
    // (2) is element 1 and kOrthoManipulator (8) is element 7. A change here needs the same change
    // in the enum.
    mManipulators = {main, flight, drive, keySwitch, cameraPath, animationPath, offscreen, ortho};
    main->setLightGroup(mModelObject ? mModelObject->manipulatorGroup() : nullptr);
    main->setViewKernel(this);
    main->setStatusControl(mStatusControl);
    // Made once and kept when the set-up runs again. The orthographic manipulator receives only a
    // raw pointer; ownership stays with the kernel.
    if (!mWindowGeometry) mWindowGeometry = std::make_unique<KernelWindowGeometry>(*this);
    ortho->setViewKernel(this);
    ortho->setWindow(mWindowGeometry.get());
    // The view starts with the orthographic manipulator, yet mCurrentManipulator is not written
    // here: it stays -1 until selectManipulator succeeds for the first time.
    useManipulator(ortho, true);
}

bool RkVnOsgViewKernelGs::selectManipulator(unsigned number) {
    if (mManipulators.empty()) {
        platform::messageBox(kNoManipulators, L"");
        return false;
    }
    // Zero is tested on its own because the number is unsigned and number - 1 would wrap round to
    // a huge index. With the eight manipulators of the set-up, 8 is accepted and 9 refused; a
    // refusal leaves camera and current number as they were.
    if (number == 0 || number > mManipulators.size()) {
        platform::messageBox(kNoSuchManipulator, L"");
        return false;
    }
    osgGA::CameraManipulator* next = mManipulators[number - 1];
    if (osgGA::CameraManipulator* current = getCameraManipulator()) next->setByMatrix(current->getMatrix());
    useManipulator(next, true);
    mCurrentManipulator = static_cast<int>(number);
    return true;
}

// Has to run before attachHandlers, which adds this handler only if it exists by then.
void RkVnOsgViewKernelGs::setUpPagedPickHandler() { mPagedPickHandler = new PagedPickHandler(); }

// Each call adds a further camera to the root, so every rectangle has its own. The caller moves
// the rectangle by writing its four vertices, which all start at the origin. Without a root group
// the rectangle is still returned but hangs in no scene.
osg::ref_ptr<osg::Geometry> RkVnOsgViewKernelGs::makeHudRectangle() {
    osg::ref_ptr<osg::Geometry> rectangle = new osg::Geometry();
    // The vertices change while the view is running. The dynamic mark makes a threaded viewer
    // finish drawing the geometry before the next update, and without a display list the new
    // corners are not hidden behind a compiled copy.
    rectangle->setDataVariance(osg::Object::DYNAMIC);
    rectangle->setUseDisplayList(false);
    rectangle->setVertexArray(new osg::Vec3Array(4));
    osg::ref_ptr<osg::Vec4Array> colour = new osg::Vec4Array();
    colour->push_back(osg::Vec4(1, 1, 0, 1));
    rectangle->setColorArray(colour, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array();
    normal->push_back(osg::Vec3(0, -1, 0));
    rectangle->setNormalArray(normal, osg::Array::BIND_OVERALL);
    rectangle->addPrimitiveSet(new osg::DrawArrays(GL_LINE_LOOP, 0, 4));
    rectangle->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(rectangle);
    osg::ref_ptr<osg::Camera> camera = new osg::Camera();
    camera->setProjectionMatrixAsOrtho2D(-1, 1, -1, 1);
    camera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    // Looking along +y with z up puts x to the right and z upwards, so corners are given as (x, 0,
    // z) from -1 to 1: (0, 0, 0) is the centre of the view and (1, 0, 1) its upper right corner.
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, -1, 0), osg::Vec3d(), osg::Vec3d(0, 0, 1));
    // Only depth is cleared: the finished picture stays, and nothing in the scene can cover the
    // rectangle.
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setRenderOrder(osg::Camera::POST_RENDER, 0);
    camera->setAllowEventFocus(false);
    camera->addChild(geode);
    if (osg::Group* root = rootGroup()) root->addChild(camera);
    return rectangle;
}

void RkVnOsgViewKernelGs::attachViewOperationHandler() {
    mViewOperationHandler = new ViewOperHandles(sceneGroup(), this);
    addEventHandler(mViewOperationHandler);
}

// Call once per kernel, after the manipulators and the paged pick handler are set up: each call
// adds a full set of handlers and two more rectangle cameras.
void RkVnOsgViewKernelGs::attachHandlers() {
    // In the order the handlers see each event.
    osg::ref_ptr<CFrameSawHandler> frameSelect = new CFrameSawHandler(this);
    frameSelect->setStatusControl(mStatusControl);
    frameSelect->setEnabled(true);
    mFrameSelectRectangle = makeHudRectangle();
    frameSelect->setRubberBand(mFrameSelectRectangle.get());
    addEventHandler(frameSelect);

    osg::ref_ptr<CFPickHandler> pick = new CFPickHandler(this);
    pick->setStatusControl(mStatusControl);
    pick->setEnabled(true);
    addEventHandler(pick);

    osg::ref_ptr<BaseOperHandler> operation = new BaseOperHandler(this);
    operation->setStatusControl(mStatusControl);
    operation->setEnabled(true);
    // The handler gets the address of the member, not a list of its own, so the vector must stay
    // in place as long as the handler is in use.
    operation->setManipulatorList(&mManipulators);
    addEventHandler(operation);

    attachViewOperationHandler();

    osg::ref_ptr<CFrameScaleHandler> frameZoom = new CFrameScaleHandler(this);
    frameZoom->setStatusControl(mStatusControl);
    frameZoom->setEnabled(true);
    mFrameZoomRectangle = makeHudRectangle();
    frameZoom->setRubberBand(mFrameZoomRectangle.get());
    addEventHandler(frameZoom);

    // The default recording file lies in the user's own temporary folder;
    // the roaming commands name their own.
    const std::filesystem::path temporary = platform::privateTempFolder();
    // Without a temporary folder the name is left empty rather than falling back to the working
    // directory.
    mCameraPathHandler =
        new CameraPathHandler(temporary.empty() ? std::string() : (temporary / kCameraPathFile).string(), kCameraPathFps);
    mCameraPathHandler->setPlaybackManipulator(mCameraPathManipulator.get());
    mCameraPathHandler->setEnabled(true);
    mCameraPathHandler->setView(this);
    mCameraPathHandler->setStatusControl(mStatusControl);
    addEventHandler(mCameraPathHandler);

    mTravelFollowHandler = new TravelFollowHandler(this, mAnimationPathManipulator.get());
    mTravelFollowHandler->setStatusControl(mStatusControl);
    mTravelFollowHandler->setEnabled(true);
    addEventHandler(mTravelFollowHandler);

    // The clip dragger works on nodes of the model object, so a kernel without one goes without
    // this handler.
    if (mModelObject) {
        osg::ref_ptr<DragCliphandler> clipDrag = new DragCliphandler(
            this, mModelObject->sceneGroup(), mModelObject->dragger(), mModelObject->clipNode());
        clipDrag->setStatusControl(mStatusControl);
        clipDrag->setEnabled(true);
        addEventHandler(clipDrag);
    }

    if (mPagedPickHandler) addEventHandler(mPagedPickHandler);
    addEventHandler(new osgViewer::StatsHandler());
}

void RkVnOsgViewKernelGs::setUpHudAxes() {
    // The axes geometry is built once and reused, whereas the camera around it is new on each call
    // and is added to the root as a further child.
    if (!mHudAxesContent) mHudAxesContent = createAxes(1.0f);
    mHudAxes = new HUDAxis();
    mHudAxes->setName("hudAxes");
    mHudAxes->addChild(mHudAxesContent);
    mHudAxes->setMainCamera(getCamera());
    // A square of 200 pixels in the lower left corner; the aspect ratio of 1.0 in the projection
    // below matches it and must change with it.
    mHudAxes->setViewport(0, 0, 200, 200);
    mHudAxes->setProjectionMatrixAsPerspective(kFieldOfView, 1.0, 1.0, 100.0);
    mHudAxes->setRenderOrder(osg::Camera::POST_RENDER, 0);
    mHudAxes->setClearMask(GL_DEPTH_BUFFER_BIT);
    mHudAxes->setAllowEventFocus(false);
    mHudAxes->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    mHudAxes->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    if (osg::Group* root = rootGroup()) root->addChild(mHudAxes);
}

// The temporary reference lives until the end of the full expression, which keeps the new node
// alive until showSkyBox has stored it.
int RkVnOsgViewKernelGs::setSkyBox(const std::string& folder) { return showSkyBox(createSkyBoxNode(folder).get()); }

int RkVnOsgViewKernelGs::showSkyBox(osg::Node* skyBox) {
    osg::Group* root = rootGroup();
    // Tested before the old sky box is removed, so a refused call leaves the present one showing.
    if (!skyBox || !root) return 0;
    removeSkyBox();
    skyBox->setName("skybox");
    root->addChild(skyBox);
    mSkyBox = skyBox;
    // The index is taken after the old box is gone and the new one appended: with three other
    // children in the root it is 3. It describes the root as of this call and is not updated when
    // other children are removed later.
    mSkyBoxIndex = static_cast<int>(root->getChildIndex(skyBox));
    return mSkyBoxIndex;
}

void RkVnOsgViewKernelGs::removeSkyBox() {
    if (mSkyBox) {
        // Detaches the node from each of its parents, not just the root. Every pass drops one
        // parent, which ends the loop, and the extra reference keeps the node alive meanwhile.
        osg::ref_ptr<osg::Node> keep = mSkyBox;
        while (keep->getNumParents() > 0) keep->getParent(0)->removeChild(keep);
    }
    mSkyBox = nullptr;
    mSkyBoxIndex = -1;
}

bool RkVnOsgViewKernelGs::startPathRecording() {
    // Skipped when flight is already current, since selecting it again would send the camera home.
    // The switch comes before the recorder test, so it takes place even when the answer is false.
    if (mCurrentManipulator != kFlightManipulator) selectManipulator(kFlightManipulator);
    if (!mCameraPathHandler) return false;
    mCameraPathHandler->restartRecording();
    return true;
}

// Does nothing before attachHandlers has made the handler; the same goes for the two setters
// below.
void RkVnOsgViewKernelGs::loadTravelPath(const std::string& file) {
    if (mTravelFollowHandler) mTravelFollowHandler->setPathFile(file);
}

void RkVnOsgViewKernelGs::setCameraPathFile(const std::string& file) {
    if (mCameraPathHandler) mCameraPathHandler->setFileName(file);
}

void RkVnOsgViewKernelGs::writeTravelPath(const std::string& routeFile, const std::string& pathFile) {
    if (mTravelFollowHandler) mTravelFollowHandler->convertPointsFile(routeFile, pathFile);
}

// Without a recorder the answer is false and the array is left untouched.
bool RkVnOsgViewKernelGs::cameraPathPoints(KtArray<RkGePoint>& points) {
    return mCameraPathHandler && mCameraPathHandler->getPathPoints(points);
}

// Addresses the stored main manipulator, whichever one currently drives the camera. Before
// setUpManipulators it is null, the cast gives null and the answer is 0.
int RkVnOsgViewKernelGs::zoomAll() {
    auto* main = dynamic_cast<CustomManipulator*>(mMainManipulator.get());
    if (!main) return 0;
    main->zoomAll();
    return 1;
}

void RkVnOsgViewKernelGs::zoomExtents(const RkDbExtents& extents) {
    if (auto* main = dynamic_cast<CustomManipulator*>(mMainManipulator.get())) main->zoomToExtents(extents);
}
