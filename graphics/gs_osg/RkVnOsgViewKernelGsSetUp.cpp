// What the view kernel attaches besides its scene roots and cameras: the
// camera manipulators, the event handlers with their head-up rectangles,
// the head-up axes and the sky box.
//
// The interaction classes are not all in this library yet. Until they are,
// OpenSceneGraph's own manipulators stand in for them in the set (a
// trackball for the main, orthographic and off-screen manipulators, its
// flight, drive and animation-path manipulators for the others), a small
// handler applies the view's camera requests to a stand-in manipulator, and
// no sky box can be built.
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"

#include "database/HvGsInterface.h"
#include "database/RkDbExtents.h"
#include "database/RkGsUtils.h"
#include "graphics/gs_osg/PagedPickHandler.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/ViewEventRecords.h"
#include "graphics/handlers/CHandleStatusControl.h"
#include "graphics/handlers/HUDAxis.h"
#include "graphics/handlers/ScenePicks.h"
#include "platform/os/Prompt.h"

#include <osgGA/AnimationPathManipulator>
#include <osgGA/DriveManipulator>
#include <osgGA/FlightManipulator>
#include <osgGA/KeySwitchMatrixManipulator>
#include <osgGA/TrackballManipulator>
#include <osgViewer/ViewerEventHandlers>

namespace {

// The flags of the main, trackball and off-screen manipulators: the model
// size follows the scene and the wheel zooms.
constexpr unsigned int kOrbitFlags =
    osgGA::StandardManipulator::UPDATE_MODEL_SIZE | osgGA::StandardManipulator::PROCESS_MOUSE_WHEEL;
constexpr unsigned int kFlightFlags =
    osgGA::StandardManipulator::UPDATE_MODEL_SIZE | osgGA::StandardManipulator::COMPUTE_HOME_USING_BBOX;

// The names by which the stand-ins say whose place they hold.
constexpr const char* kMainStandIn = "CustomManipulator";
constexpr const char* kOrthoStandIn = "CustomManipulatorOrtho3D";
constexpr const char* kOffscreenStandIn = "OffScreenManipulator";

osg::ref_ptr<osgGA::TrackballManipulator> orbitStandIn(const char* role) {
    osg::ref_ptr<osgGA::TrackballManipulator> manipulator = new osgGA::TrackballManipulator(kOrbitFlags);
    manipulator->setName(role);
    return manipulator;
}

// A stand-in of the main or orthographic manipulator: fits, looks and takes frustums.
bool isMainStandIn(const osgGA::CameraManipulator* manipulator) {
    return manipulator && (manipulator->getName() == kMainStandIn || manipulator->getName() == kOrthoStandIn);
}

bool isOffscreenStandIn(const osgGA::CameraManipulator* manipulator) {
    return manipulator && manipulator->getName() == kOffscreenStandIn;
}

// Applies the kernel's camera requests (user events carrying a view-event
// record) to the view's manipulator in the event traversal, then sends the
// view home: a look-at request becomes the home position of a main,
// orthographic or off-screen manipulator, a frustum the projection of a main
// or orthographic one. Other manipulators are left alone. Never consumes an event.
class KernelViewEventHandler : public osgGA::GUIEventHandler {
public:
    bool handle(const osgGA::GUIEventAdapter& event, osgGA::GUIActionAdapter& action) override {
        if (event.getEventType() != osgGA::GUIEventAdapter::USER) return false;
        auto* record = dynamic_cast<const UserDefineExtendsEventReference*>(event.getUserData());
        auto* view = dynamic_cast<osgViewer::View*>(&action);
        if (!record || !view || !view->getCamera()->getViewport()) return false;
        osgGA::CameraManipulator* manipulator = view->getCameraManipulator();
        if (record->kind() == UserDefineExtendsEventReference::kLookAt) {
            if (!isMainStandIn(manipulator) && !isOffscreenStandIn(manipulator)) return false;
            RkGePoint eye, target, pivot;
            RkGeVector up;
            double first = 0, second = 0;
            record->getCamera(eye, target, up, pivot, first, second);
            manipulator->setHomePosition(osg::Vec3d(eye.x, eye.y, eye.z), osg::Vec3d(target.x, target.y, target.z),
                                         osg::Vec3d(up.x, up.y, up.z), false);
            view->home();
            return false;
        }
        if (!isMainStandIn(manipulator)) return false;
        double left = 0, right = 0, bottom = 0, top = 0, zNear = 0, zFar = 0;
        record->getFrustum(left, right, bottom, top, zNear, zFar);
        view->getCamera()->setProjectionMatrixAsFrustum(left, right, bottom, top, zNear, zFar);
        view->home();
        return false;
    }
};

}  // namespace

bool RkVnOsgViewKernelGs::cameraManipulatorIsMain() const { return isMainStandIn(getCameraManipulator()); }

void RkVnOsgViewKernelGs::fetchStatusControl() {
    RkGsUtils* utils = hvgsGetGsUtils(nullptr);
    mStatusControl = utils ? dynamic_cast<CHandleStatusControl*>(utils->GetStatusHandlesControl()) : nullptr;
}

void RkVnOsgViewKernelGs::useManipulator(osgGA::CameraManipulator* manipulator, bool reset) {
    setCameraManipulator(manipulator, false);
    // The stand-ins frame the scene content, not the cameras and icons of the view.
    if (osg::Group* scene = sceneGroup()) manipulator->setNode(scene);
    if (reset) home();
}

void RkVnOsgViewKernelGs::setUpManipulators() {
    fetchStatusControl();
    mMainManipulator = orbitStandIn(kMainStandIn);
    osg::ref_ptr<osgGA::KeySwitchMatrixManipulator> keySwitch = new osgGA::KeySwitchMatrixManipulator();
    keySwitch->addMatrixManipulator('1', "Trackball", new osgGA::TrackballManipulator(kOrbitFlags));
    keySwitch->selectMatrixManipulator(0);
    mManipulators = {mMainManipulator,
                     new osgGA::FlightManipulator(kFlightFlags),
                     new osgGA::DriveManipulator(),
                     keySwitch,
                     new osgGA::AnimationPathManipulator(),
                     new osgGA::AnimationPathManipulator(),
                     orbitStandIn(kOffscreenStandIn),
                     orbitStandIn(kOrthoStandIn)};
    useManipulator(mManipulators[kOrthoManipulator - 1], true);
}

bool RkVnOsgViewKernelGs::selectManipulator(unsigned number) {
    if (mManipulators.empty()) {
        platform::messageBox(kNoManipulators, L"");
        return false;
    }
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

void RkVnOsgViewKernelGs::setUpPagedPickHandler() { mPagedPickHandler = new PagedPickHandler(); }

osg::ref_ptr<osg::Geometry> RkVnOsgViewKernelGs::makeHudRectangle() {
    osg::ref_ptr<osg::Geometry> rectangle = new osg::Geometry();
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
    camera->setViewMatrixAsLookAt(osg::Vec3d(0, -1, 0), osg::Vec3d(), osg::Vec3d(0, 0, 1));
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    camera->setRenderOrder(osg::Camera::POST_RENDER, 0);
    camera->setAllowEventFocus(false);
    camera->addChild(geode);
    if (osg::Group* root = rootGroup()) root->addChild(camera);
    return rectangle;
}

void RkVnOsgViewKernelGs::attachViewOperationHandler() {
    mViewOperationHandler = new KernelViewEventHandler();
    addEventHandler(mViewOperationHandler);
}

void RkVnOsgViewKernelGs::attachHandlers() {
    // The frame-selection, pick and operation handlers come with the
    // interaction classes; the frame-selection and frame-zoom rectangles are
    // made for them here, in their places of the order.
    mFrameSelectRectangle = makeHudRectangle();
    attachViewOperationHandler();
    mFrameZoomRectangle = makeHudRectangle();
    if (mPagedPickHandler) addEventHandler(mPagedPickHandler);
    addEventHandler(new osgViewer::StatsHandler());
}

void RkVnOsgViewKernelGs::setUpHudAxes() {
    if (!mHudAxesContent) mHudAxesContent = createAxes(1.0f);
    mHudAxes = new HUDAxis();
    mHudAxes->setName("hudAxes");
    mHudAxes->addChild(mHudAxesContent);
    mHudAxes->setMainCamera(getCamera());
    mHudAxes->setViewport(0, 0, 200, 200);
    mHudAxes->setProjectionMatrixAsPerspective(kFieldOfView, 1.0, 1.0, 100.0);
    mHudAxes->setRenderOrder(osg::Camera::POST_RENDER, 0);
    mHudAxes->setClearMask(GL_DEPTH_BUFFER_BIT);
    mHudAxes->setAllowEventFocus(false);
    mHudAxes->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    mHudAxes->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    if (osg::Group* root = rootGroup()) root->addChild(mHudAxes);
}

int RkVnOsgViewKernelGs::setSkyBox(const std::string&) {
    // The sky-box builder is one of the interaction classes still missing.
    return showSkyBox(nullptr);
}

int RkVnOsgViewKernelGs::showSkyBox(osg::Node* skyBox) {
    osg::Group* root = rootGroup();
    if (!skyBox || !root) return 0;
    removeSkyBox();
    skyBox->setName("skybox");
    root->addChild(skyBox);
    mSkyBox = skyBox;
    mSkyBoxIndex = static_cast<int>(root->getChildIndex(skyBox));
    return mSkyBoxIndex;
}

void RkVnOsgViewKernelGs::removeSkyBox() {
    if (mSkyBox) {
        osg::ref_ptr<osg::Node> keep = mSkyBox;
        while (keep->getNumParents() > 0) keep->getParent(0)->removeChild(keep);
    }
    mSkyBox = nullptr;
    mSkyBoxIndex = -1;
}

bool RkVnOsgViewKernelGs::startPathRecording() {
    if (mCurrentManipulator != kFlightManipulator) selectManipulator(kFlightManipulator);
    // No camera-path recorder yet: nothing is recorded.
    return false;
}

void RkVnOsgViewKernelGs::loadTravelPath(const std::string&) {}

void RkVnOsgViewKernelGs::setCameraPathFile(const std::string&) {}

void RkVnOsgViewKernelGs::writeTravelPath(const std::string&, const std::string&) {}

bool RkVnOsgViewKernelGs::cameraPathPoints(KtArray<RkGePoint>&) { return false; }

int RkVnOsgViewKernelGs::zoomAll() {
    RkDbExtents extents;
    getModelExtents(extents);
    zoomExtents(extents);
    return isMainStandIn(getCameraManipulator()) ? 1 : 0;
}

void RkVnOsgViewKernelGs::zoomExtents(const RkDbExtents& extents) {
    osgGA::CameraManipulator* manipulator = getCameraManipulator();
    if (!isMainStandIn(manipulator)) return;
    // The view keeps its direction; the eye stands 1.55 diameters from the
    // centre of the extents.
    const RkGePoint low = extents.minPoint();
    const RkGePoint high = extents.maxPoint();
    const osg::Vec3d lowPoint(low.x, low.y, low.z);
    const osg::Vec3d highPoint(high.x, high.y, high.z);
    const osg::Vec3d centre = (lowPoint + highPoint) * 0.5;
    const double diameter = std::max((highPoint - lowPoint).length(), 1e-6);
    osg::Vec3d eye, lookAt, up;
    manipulator->getInverseMatrix().getLookAt(eye, lookAt, up);
    osg::Vec3d direction = lookAt - eye;
    if (direction.normalize() == 0.0) direction.set(0, 1, 0);
    const double fitDistance = 1.55 * diameter;
    manipulator->setHomePosition(centre - direction * fitDistance, centre, up, false);
    home();
}
