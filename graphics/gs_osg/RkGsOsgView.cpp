#include "graphics/gs_osg/RkGsOsgView.h"

#include "database/CRKVNViewKernelBase.h"
#include "database/DbHostApplicationServices.h"
#include "database/HvApDocImpManager.h"
#include "database/HvApInterface.h"
#include "database/HvRxDocClient.h"
#include "database/RkDbEntity.h"
#include "database/RkDbExtents.h"
#include "geometry/RkGeContext.h"
#include "graphics/gs_osg/CRenderingThread.h"
#include "graphics/gs_osg/RkGsOsgDevice.h"
#include "graphics/gs_osg/RkGsOsgModel.h"
#include "graphics/gs_osg/RkGsOsgNode.h"
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"
#include "graphics/gs_osg/SceneFiles.h"
#include "platform/os/MessagePump.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"
#include "runtime/HvEdCommandLine.h"

#include <osg/Viewport>
#include <osgDB/Registry>
#include <osgGA/EventQueue>
#include <osgGA/OrbitManipulator>

#include <cmath>
#include <limits>

namespace {

// The current document's lock mode that allows no drawing.
bool currentDocumentAllowsDrawing() {
    HvApDocImpManager* documents = hvDocManagerPtr();
    HvApDocument* current = documents ? documents->curDocument() : nullptr;
    return current && current->myLockMode() != HvAp::kWrite;
}

RkGeMatrix toDatabaseMatrix(const osg::Matrixd& matrix) {
    const int size = 4;
    return RkGeMatrix(matrix.ptr(), size, RkGeContext::gMatrixForm);
}

constexpr double kAreaFar = 1000.0;

// Drops the wheel notches still waiting in a view's event queue for its next
// frame. A fit asked for after them (the user wheels, then at once clicks a
// zoom button) is the camera the user wants; the frame after the fit would
// otherwise zoom it in or out again. The other events stay, in their order.
// Called while no frame runs (the drawing hold), on the thread that feeds the
// queue.
void dropWaitingWheelNotches(osgGA::EventQueue& queue) {
    osgGA::EventQueue::Events events;
    if (!queue.takeEvents(events)) return;
    events.remove_if([](const osg::ref_ptr<osgGA::Event>& event) {
        const osgGA::GUIEventAdapter* adapter = event ? event->asGUIEventAdapter() : nullptr;
        return adapter && adapter->getEventType() == osgGA::GUIEventAdapter::SCROLL;
    });
    queue.appendEvents(events);
}

}  // namespace

RkGsOsgView::RkGsOsgView() = default;

RkGsOsgView::~RkGsOsgView() {
    stopThread();
    detachFromCompositeViewer();
}

RkGsDevice* RkGsOsgView::device() const { return mDevice; }

CRKVNViewKernelBase* RkGsOsgView::kernelView() const { return mDevice ? mDevice->hostView() : nullptr; }

void RkGsOsgView::applyBlockImage(void*) {
    if (mKernel) mKernel->applyBlockImage();
}

void RkGsOsgView::eraseAll() { hvedCommand(L"_earseall"); }

void RkGsOsgView::createKernelWhenMissing() {
    if (!mKernel) mKernel = new RkVnOsgViewKernelGs();
}

bool RkGsOsgView::hasRenderingThread() const {
    std::lock_guard<std::mutex> lock(mThreadMutex);
    return mRenderingThread != nullptr;
}

bool RkGsOsgView::stopThread() {
    std::unique_ptr<CRenderingThread> thread;
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        thread = std::move(mRenderingThread);
    }
    // Deleting the thread waits for the frame in progress.
    return thread != nullptr;
}

int RkGsOsgView::startThreadLocked() {
    // The thread's frames move the camera: it refreshes the camera copy after
    // each of them, as no other thread may read the manipulator meanwhile.
    auto thread = std::make_unique<CRenderingThread>(mKernel.get(), mKernel && currentDocumentAllowsDrawing(),
                                                     [this] { syncCameraState(); });
    const int result = thread->launch();
    mRenderingThread = std::move(thread);
    return result;
}

bool RkGsOsgView::threadWasRunning() const {
    std::lock_guard<std::mutex> lock(mThreadMutex);
    return mThreadWasRunning;
}

namespace {

// The point as a single-precision vector holds it, in `held`; false for a
// coordinate that is no number or beyond the single-precision range.
bool heldInSinglePrecision(double x, double y, double z, osg::Vec3d& held) {
    const double largest = std::numeric_limits<float>::max();
    if (!(std::fabs(x) <= largest && std::fabs(y) <= largest && std::fabs(z) <= largest)) return false;
    held.set(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return true;
}

}  // namespace

int RkGsOsgView::setView(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up, double width,
                         double height, int) {
    // Eye, target and up that give no camera (a coordinate infinite or no
    // number, the eye on the target, an up vector of no length or along the
    // line of sight, as a damaged file may hold them) leave the camera as it
    // is: the view would show nothing, and every later fit, which starts
    // from the camera there is, would keep it so. The camera manipulator
    // holds the points in single precision, so they are judged as it will
    // hold them: a coordinate beyond that range is infinite there, and
    // points that differ by less than its precision are one point.
    osg::Vec3d from, to, upward;
    if (!heldInSinglePrecision(eye.x, eye.y, eye.z, from) || !heldInSinglePrecision(target.x, target.y, target.z, to) ||
        !heldInSinglePrecision(up.x, up.y, up.z, upward))
        return -1;
    const osg::Vec3d sight = to - from;
    const osg::Vec3d side = sight ^ upward;
    if (!std::isfinite(sight.length()) || !(sight.length() > 0.0) || !std::isfinite(side.length()) ||
        !(side.length() > 0.0))
        return -1;
    if (mKernel) mKernel->postCameraEvent(eye, target, up, width, height);
    update();
    return 0;
}

RkGePoint* RkGsOsgView::viewCentre(RkGePoint& centre) {
    if (mKernel) centre = mKernel->pivotPoint();
    return &centre;
}

int RkGsOsgView::setViewCentre(const RkGePoint& centre) {
    // A centre at no finite point is no point to turn about.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(centre.z)) return -1;
    if (mKernel) mKernel->setPivotPoint(centre);
    return 0;
}

RkGePoint* RkGsOsgView::eye(RkGePoint& eye) {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    eye = mEye;
    return &eye;
}

RkGePoint* RkGsOsgView::target(RkGePoint& target) {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    target = mTarget;
    return &target;
}

RkGeVector* RkGsOsgView::upVector(RkGeVector& up) {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    up = mUp;
    return &up;
}

double RkGsOsgView::getViewValue1() {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    return mFieldWidth;
}

double RkGsOsgView::getViewValue2() {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    return mFieldHeight;
}

void RkGsOsgView::setViewValue1(double value) {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    mFieldWidth = value;
}

void RkGsOsgView::setViewValue2(double value) {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    mFieldHeight = value;
}

int RkGsOsgView::startRendering() {
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        // Asked for during a suspension (a mouse move among the messages that
        // the suspension handles, while the view draws continuously): the
        // suspending thread is changing what frames read, under a hold that a
        // thread started now would defeat. The last resume starts the thread.
        if (mSuspensions > 0) {
            mThreadWasRunning = true;
            return 0;
        }
        // A running thread refreshes the camera copy after each frame it
        // draws; read here, the manipulator would be read while a frame moves it.
        if (mRenderingThread || !mKernel) return 0;
    }
    // The copy is taken before the thread starts moving the camera.
    syncCameraState();
    std::lock_guard<std::mutex> lock(mThreadMutex);
    if (mSuspensions > 0) {
        mThreadWasRunning = true;
        return 0;
    }
    if (!mRenderingThread) startThreadLocked();
    return 0;
}

void RkGsOsgView::update() {
    if (!currentDocumentAllowsDrawing()) return;
    // The single frame ends continuous drawing; the thread is stopped first,
    // so that the hold below finds none to start again when it ends.
    stopThread();
    // The frame drawn here and the camera it leaves are not to meet a frame
    // of the redraw worker, which reads and reports the same camera.
    HvSceneChangeScope drawingHeld;
    if (mKernel) mKernel->drawFrame();
    syncCameraState();
}

// The camera changes below are made on the user's thread: each waits for the
// frame in progress and holds the next one back, so that no frame is drawn
// from a camera half changed, and the frame asked for afterwards draws it.
int RkGsOsgView::home(double) {
    if (!mKernel) return 0;
    HvSceneChangeScope drawingHeld;
    if (osgGA::EventQueue* queue = mKernel->getEventQueue()) dropWaitingWheelNotches(*queue);
    return mKernel->zoomAll();
}

void RkGsOsgView::attachModel(RkGsModel* model) {
    auto* osgModel = dynamic_cast<RkGsOsgModel*>(model);
    if (!osgModel) return;
    if (mKernel) {
        osg::Group* scene = mKernel->sceneGroup();
        osg::Group* present = osgModel->GetGsModelRoot();
        // A model that already shows in another view (the document's window)
        // keeps its root there: this view shows that root below its own scene
        // group. Handing this view's group over instead would empty the first
        // view and leave this one without the nodes made so far.
        if (present && scene && present != scene && present->getNumParents() > 0) {
            if (!scene->containsNode(present)) scene->addChild(present);
            return;
        }
        osgModel->addSceneGraphRoot(scene);
        return;
    }
    CRKVNViewKernelBase* host = mDevice ? mDevice->hostView() : nullptr;
    if (host) osgModel->addSceneGraphRoot(static_cast<osg::Group*>(host->getOsgModel()));
}

void RkGsOsgView::zoomExtents(const RkGePoint& min, const RkGePoint& max) {
    if (!mKernel) return;
    {
        // The manipulator moves: not while a frame reads or moves it.
        HvSceneChangeScope drawingHeld;
        if (osgGA::EventQueue* queue = mKernel->getEventQueue()) dropWaitingWheelNotches(*queue);
        mKernel->zoomExtents(RkDbExtents(min, max));
    }
    update();
}

void RkGsOsgView::centerOnPoint(double x, double y, double z) {
    if (!mKernel || !mDevice || !mKernel->cameraManipulatorIsMain()) return;
    // A point the scene, whose vertices are floats, cannot hold (infinite,
    // no number, or beyond a float's magnitude: a model moved that far)
    // gives no place to turn to: the camera stays, rather than taking an
    // orbit centre at no finite point that every later view would keep.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (!(std::fabs(x) <= kLargest && std::fabs(y) <= kLargest && std::fabs(z) <= kLargest)) return;
    // The camera is read and the manipulator moved: not while a frame moves them.
    HvSceneChangeScope drawingHeld;
    auto* orbit = dynamic_cast<osgGA::OrbitManipulator*>(mKernel->getCameraManipulator());
    const osg::Camera* camera = mKernel->getCamera();
    if (!orbit || !camera->getViewport()) return;
    const osg::Matrixd toWindow =
        camera->getViewMatrix() * camera->getProjectionMatrix() * camera->getViewport()->computeWindowMatrix();
    const osg::Vec3d point(x, y, z);
    const osg::Vec3d window = point * toWindow;
    // The middle of the camera's own viewport: a view on a host window takes
    // the window's area and never gets a view area of its own.
    const osg::Viewport& viewport = *camera->getViewport();
    const osg::Vec3d windowMiddle(viewport.x() + viewport.width() / 2, viewport.y() + viewport.height() / 2, window.z());
    const osg::Vec3d middle = windowMiddle * osg::Matrixd::inverse(toWindow);
    // The orbit centre moves by the point's offset from the middle of the view.
    const osg::Vec3f offset = middle - point;
    const osg::Vec3d centre = orbit->getCenter() - osg::Vec3d(offset);
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(centre.z())) return;
    orbit->setCenter(centre);
}

void RkGsOsgView::setFrustum(double left, double right, double bottom, double top, double zNear, double zFar) {
    const double values[6] = {left, right, bottom, top, zNear, zFar};
    {
        std::lock_guard<std::mutex> lock(mCameraStateMutex);
        for (int i = 0; i < 6; ++i) mFrustum[i] = values[i];
    }
    applyFrustum();
}

void RkGsOsgView::frustum(double& left, double& right, double& bottom, double& top, double& zNear, double& zFar) {
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    left = mFrustum[0];
    right = mFrustum[1];
    bottom = mFrustum[2];
    top = mFrustum[3];
    zNear = mFrustum[4];
    zFar = mFrustum[5];
}

void RkGsOsgView::applyFrustum() {
    double values[6];
    frustum(values[0], values[1], values[2], values[3], values[4], values[5]);
    if (mKernel) mKernel->postFrustumEvent(values[0], values[1], values[2], values[3], values[4], values[5]);
    update();
}

void RkGsOsgView::moveCameraBy(const RkGeVector&) {}

void RkGsOsgView::setBlockColor(const uint32_t* colour) {
    if (!mKernel) return;
    // The block's colours are replaced: not while a frame draws them.
    HvSceneChangeScope drawingHeld;
    mKernel->setBlockColor(colour);
}

int RkGsOsgView::setSkyBox(const wchar_t* folder) {
    if (!mKernel) return 0;
    HvSceneChangeScope drawingHeld;
    return mKernel->setSkyBox(platform::wideToUtf8(folder ? folder : L""));
}

void RkGsOsgView::removeSkyBox() {
    if (!mKernel) return;
    HvSceneChangeScope drawingHeld;
    mKernel->removeSkyBox();
}

// The recorder's file and the follower's path are read by the frames that
// record and play them.
void RkGsOsgView::setCameraPathFile(const char* file) {
    if (!mKernel) return;
    // The recorder's file name changes: not while a frame records into it.
    HvSceneChangeScope drawingHeld;
    mKernel->setCameraPathFile(file ? file : "");
}

void RkGsOsgView::startPathRecording() {
    if (!mKernel) return;
    // Another manipulator takes the camera, and the recorder starts afresh.
    HvSceneChangeScope drawingHeld;
    if (mCurrentManipulator != RkVnOsgViewKernelGs::kFlightManipulator) {
        mKernel->selectManipulator(RkVnOsgViewKernelGs::kFlightManipulator);
        mCurrentManipulator = RkVnOsgViewKernelGs::kFlightManipulator;
    }
    mKernel->startPathRecording();
}

bool RkGsOsgView::cameraPathPoints(KtArray<RkGePoint>& points) {
    return mKernel && mKernel->cameraPathPoints(points);
}

void RkGsOsgView::loadTravelPath(const char* file) {
    if (!mKernel) return;
    // The follow handler's path is replaced: not while a frame follows it.
    HvSceneChangeScope drawingHeld;
    mKernel->loadTravelPath(file ? file : "");
}

void RkGsOsgView::writeTravelPath(const char* file, const char* text) {
    if (!mKernel) return;
    HvSceneChangeScope drawingHeld;
    mKernel->writeTravelPath(file ? file : "", text ? text : "");
}

bool RkGsOsgView::addToScene(RkGiDrawable* drawable, RkGsModel* model) {
    if (model && dynamic_cast<RkGsOsgModel*>(model)) return true;
    auto* node = drawable ? dynamic_cast<RkGsOsgNode*>(drawable->gsNode()) : nullptr;
    osg::Group* scene = mKernel ? mKernel->sceneGroup() : nullptr;
    if (!node || !node->getOsgNode() || !scene) return false;
    HvSceneChangeScope drawingHeld;
    scene->addChild(node->getOsgNode());
    return false;
}

void RkGsOsgView::setUpOffscreenContext(const RkGsRect& rect) {
    if (mKernel) mKernel->setUpOffscreenContext(rect);
}

// A picture is a frame drawn on request, as update's.
bool RkGsOsgView::captureToFile(const wchar_t* path) {
    if (!mKernel) return false;
    HvSceneChangeScope drawingHeld;
    return mKernel->captureToFile(path ? path : L"");
}

bool RkGsOsgView::captureToFileAtSize(const wchar_t* path, int, int, const RkGsRect& rect) {
    if (!mKernel) return false;
    HvSceneChangeScope drawingHeld;
    return mKernel->captureToFileAtSize(path ? path : L"", rect);
}

bool RkGsOsgView::writeScene(const wchar_t* path) {
    osg::Node* scene = mKernel ? mKernel->sceneGroup() : nullptr;
    CRKVNViewKernelBase* host = mDevice ? mDevice->hostView() : nullptr;
    if (!scene && host) scene = static_cast<osg::Node*>(host->getOsgModel());
    return scene && writeSceneFile(*scene, path);
}

void RkGsOsgView::openSceneFile() {
    if (!mKernel) return;
    platform::FileDialogRequest request;
    request.filter = L"osg 图形 (*.osg)|*.osg|ive 图形 (*.ive)|*.ive|所有文件 (*.*)|*.*||";
    request.defaultExtension = L"osg";
    if (const std::optional<std::wstring> chosen = platform::askFileName(request)) {
        osg::ref_ptr<osg::Node> node = readSceneFile(sceneFilePath(chosen->c_str()));
        osg::Group* scene = mKernel->sceneGroup();
        if (node && scene) {
            // The scene that goes may be in the middle of a frame.
            HvSceneChangeScope drawingHeld;
            scene->removeChildren(0, scene->getNumChildren());
            scene->addChild(node);
        }
    }
    // Confirmed or not, the camera goes home over what the scene now holds.
    HvSceneChangeScope drawingHeld;
    if (osgGA::CameraManipulator* manipulator = mKernel->getCameraManipulator()) {
        manipulator->computeHomePosition(nullptr, false);
        manipulator->home(0.0);
    }
}

void RkGsOsgView::exportPagedLod(const wchar_t* folder, int levels) { exportPagedLevels(folder, levels); }

void RkGsOsgView::checkSelectionInterference() {
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    if (!database) return;
    HvDbObjectIdArray ids;
    hvedDbGet(ids);
    if (ids.length() < 2) return;
    // Opens each entity for reading, tests its box against every later
    // visible entity's and closes both again: the pair test itself keeps
    // nothing, so the pass changes neither the database nor the scene.
    auto openVisible = [](const DbObjectId& id) -> RkDbEntity* {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, id, 0, false) != 0) {
            if (object) object->close();
            return nullptr;
        }
        RkDbEntity* entity = RkDbEntity::cast(object);
        if (entity && !entity->isErase() && entity->visibility() != 1) return entity;
        if (object) object->close();
        return nullptr;
    };
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbEntity* first = openVisible(ids[i]);
        if (!first) continue;
        for (int32_t j = i + 1; j < ids.length(); ++j) {
            RkDbEntity* second = openVisible(ids[j]);
            if (!second) continue;
            KtArray<RkGePoint> points;
            first->boundingBoxIntersectWith(second, KtDb::kExtendBoth, points);
            second->close();
        }
        first->close();
    }
}

RkGeMatrix RkGsOsgView::viewMatrix() {
    return mKernel ? toDatabaseMatrix(mKernel->getCamera()->getViewMatrix()) : RkGeMatrix();
}

RkGeMatrix RkGsOsgView::projectionMatrix() {
    return mKernel ? toDatabaseMatrix(mKernel->getCamera()->getProjectionMatrix()) : RkGeMatrix();
}

RkGeMatrix RkGsOsgView::windowMatrix() {
    const osg::Viewport* viewport = mKernel ? mKernel->getCamera()->getViewport() : nullptr;
    return viewport ? toDatabaseMatrix(viewport->computeWindowMatrix()) : RkGeMatrix();
}

// Culling and the wireframe change the scene's render state, which a frame
// in progress reads: they wait for it and hold the next one back.
void RkGsOsgView::setFrontFaceCulling(int on) {
    mFrontFaceCulling = on;
    if (!mKernel) return;
    HvSceneChangeScope drawingHeld;
    mKernel->setFrontFaceCulling(on != 0);
}

void RkGsOsgView::setBackFaceCulling(int on) {
    mBackFaceCulling = on;
    if (!mKernel) return;
    HvSceneChangeScope drawingHeld;
    mKernel->setBackFaceCulling(on != 0);
}

void RkGsOsgView::setWorkMode(int mode) {
    mWorkMode = mode;
    if (!mKernel || (mode != 2 && mode != 8)) return;
    HvSceneChangeScope drawingHeld;
    if (mode == 2) mKernel->setWireframe();
    if (mode == 8) mKernel->setFilled();
}

void RkGsOsgView::setDevice(RkGsDevice* device) { mDevice = dynamic_cast<RkGsOsgDevice*>(device); }

void RkGsOsgView::adoptKernel(osgViewer::Viewer* viewer) {
    auto* kernel = dynamic_cast<RkVnOsgViewKernelGs*>(viewer);
    if (!kernel) return;
    mKernel = kernel;
    mKernel->fetchStatusControl();
    mKernel->setUpManipulators();
    mKernel->setUpPagedPickHandler();
    mKernel->attachHandlers();
}

void RkGsOsgView::setViewArea(double x0, double y0, double x1, double y1) {
    mArea[0] = static_cast<int>(x0);
    mArea[1] = static_cast<int>(y0);
    mArea[2] = static_cast<int>(x1);
    mArea[3] = static_cast<int>(y1);
    {
        std::lock_guard<std::mutex> lock(mCameraStateMutex);
        mFieldWidth = mArea[2] - mArea[0];
        mFieldHeight = mArea[3] - mArea[1];
    }
    createKernelWhenMissing();
    mKernel->setViewArea(mArea[0], mArea[1], mArea[2], mArea[3]);
}

void RkGsOsgView::applyViewArea() {
    if (!mKernel) return;
    const int width = mArea[2] - mArea[0];
    const int height = mArea[3] - mArea[1];
    HvSceneChangeScope drawingHeld;
    osg::Camera* camera = mKernel->getCamera();
    camera->setViewport(mArea[0], mArea[1], width, height);
    camera->setProjectionMatrixAsPerspective(RkVnOsgViewKernelGs::kFieldOfView,
                                             height != 0 ? static_cast<double>(width) / height : 1.0,
                                             RkVnOsgViewKernelGs::kNear, kAreaFar);
}

void RkGsOsgView::setViewOrigin(double, double) {}

void RkGsOsgView::shareCompositeViewer() {
    if (mDevice) mCompositeViewer = mDevice->viewer();
}

void RkGsOsgView::attachDeviceContext() {
    if (!mDevice) return;
    createKernelWhenMissing();
    mKernel->setWindowContext(mDevice->graphicsContext());
    mKernel->setWindowHandle(mDevice->window());
}

void RkGsOsgView::setUpKernel() {
    osgDB::Registry::instance()->setBuildKdTreesHint(osgDB::ReaderWriter::Options::BUILD_KDTREES);
    createKernelWhenMissing();
    mKernel->setUpMainCamera();
    mKernel->setUpScene();
    mKernel->setUpManipulators();
    mKernel->setUpPagedPickHandler();
    mKernel->attachHandlers();
    mKernel->setUpBlockCamera();
    mKernel->setUpHudAxes();
    if (mCompositeViewer) mCompositeViewer->addView(mKernel.get());
}

int RkGsOsgView::setUpOffscreenKernel() {
    createKernelWhenMissing();
    return mKernel->setUpOffscreen();
}

void RkGsOsgView::detachFromCompositeViewer() {
    // The viewer releases the view's cameras' GL objects as it lets the view
    // go: no frame of the rendering thread may be drawn meanwhile.
    stopThread();
    if (mCompositeViewer && mKernel) mCompositeViewer->removeView(mKernel.get());
    mCompositeViewer = nullptr;
}

int RkGsOsgView::suspendRendering() {
    {
        std::lock_guard<std::mutex> lock(mThreadMutex);
        // What the suspensions are to start again is what ran as the first
        // of them began; a thread that a single frame ended before is not.
        if (mSuspensions++ == 0) mThreadWasRunning = false;
    }
    const bool ran = stopThread();
    if (ran) {
        {
            std::lock_guard<std::mutex> lock(mThreadMutex);
            mThreadWasRunning = true;
        }
        // Messages that came while the thread drew are handled before the
        // scene changes; one that asks for continuous drawing again leaves
        // the thread to the resume. One may close the document and delete
        // this view: nothing of it is touched after.
        platform::pumpMessages();
    }
    return ran ? 1 : 0;
}

int RkGsOsgView::resumeRendering() {
    std::lock_guard<std::mutex> lock(mThreadMutex);
    if (mSuspensions > 0 && --mSuspensions > 0) return 0;
    if (!mThreadWasRunning || !mKernel || mRenderingThread) return 0;
    return startThreadLocked();
}

void RkGsOsgView::endSuspensions() {
    stopThread();
    std::lock_guard<std::mutex> lock(mThreadMutex);
    mSuspensions = 0;
    mThreadWasRunning = false;
}

void RkGsOsgView::stopRenderingForFrame() {
    const bool ran = stopThread();
    std::lock_guard<std::mutex> lock(mThreadMutex);
    // Inside a suspension the thread it ended is already noted, and a frame
    // drawn meanwhile does not take back the restart of the suspensions.
    if (mSuspensions == 0) mThreadWasRunning = ran;
}

bool RkGsOsgView::syncCameraState() {
    if (!mDevice || !mKernel) return false;
    // The manipulator and the camera are read between frames: a frame that
    // another thread draws (the redraw worker's, the rendering thread's)
    // moves them. A frame that this thread draws is the one reading.
    std::unique_lock<std::mutex> frame;
    if (!HvFrameDrawingScope::active()) frame = std::unique_lock<std::mutex>(mKernel->frameMutex());
    if (const osg::GraphicsContext::Traits* traits = mDevice->traits()) {
        std::lock_guard<std::mutex> lock(mCameraStateMutex);
        mFieldWidth = traits->width;
        mFieldHeight = traits->height;
    }
    auto* manipulator = dynamic_cast<osgGA::StandardManipulator*>(mKernel->getCameraManipulator());
    if (!manipulator || !mKernel->cameraManipulatorIsMain()) return false;
    osg::Vec3d eye, centre, up;
    manipulator->getTransformation(eye, centre, up);
    double frustum[6];
    mKernel->getCamera()->getProjectionMatrixAsFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4],
                                                       frustum[5]);
    frame = {};
    // Eye, target, up and frustum change together: a reader that holds the
    // scene-change hold sees those of one moment.
    std::lock_guard<std::mutex> lock(mCameraStateMutex);
    mEye.set(eye.x(), eye.y(), eye.z());
    mTarget.set(centre.x(), centre.y(), centre.z());
    mUp.set(up.x(), up.y(), up.z());
    for (int i = 0; i < 6; ++i) mFrustum[i] = frustum[i];
    return true;
}
