/*
 * Runs one OSG viewer for a view, drawing either into a window or into an off-screen context. A
 * window view makes its context first, then sets up the main camera, which reads that context and
 * its traits; setUpScene creates the model object whose groups the styling and block methods
 * change. Camera and frustum changes travel as event records through the viewer's queue and are
 * picked up by a later frame. Frames are drawn under mFrameMutex, which is not recursive, so code
 * holding it must not call drawFrame or queueRequest. Captures raise a flag on a final-draw
 * callback, draw one frame and ask the callback whether the file was written.
 */
#include "graphics/gs_osg/RkVnOsgViewKernelGs.h"

#include "database/HvRxDocClient.h"
#include "database/KtLogger.h"
#include "graphics/gs_osg/GraphicsContexts.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/SceneCallbacks.h"
#include "graphics/gs_osg/ViewEventRecords.h"
#include "graphics/handlers/CameraPathHandler.h"
#include "graphics/handlers/TravelFollowHandler.h"
#include "graphics/handlers/ViewWindowGeometry.h"
#include "platform/os/SettingsStore.h"
#include "platform/os/TextCodec.h"

#include <osg/CullFace>
#include <osg/PolygonMode>
#include <osg/PolygonOffset>
#include <osg/Texture2D>
#include <osgDB/DatabasePager>

#include <cfloat>

namespace {

// Where a user may name the picture of the background block.
constexpr const wchar_t* kSettingsKey = L"Vistacore";
constexpr const wchar_t* kBlockImageSetting = L"BlockImage";

// Answers an empty string when the user has no such setting, which the model object takes as no
// capture image.
std::string blockImageSetting() {
    std::optional<std::wstring> path = platform::SettingsStore::user().getString(kSettingsKey, kBlockImageSetting);
    return path ? platform::wideToUtf8(*path) : std::string();
}

// A single-buffered context has no back buffer, so drawing and reading must name the front one. A
// missing context or missing traits also give GL_FRONT.
GLenum bufferFor(const osg::GraphicsContext* context) {
    const osg::GraphicsContext::Traits* traits = context ? context->getTraits() : nullptr;
    return traits && traits->doubleBuffer ? GL_BACK : GL_FRONT;
}

}  // namespace

RkVnOsgViewKernelGs::RkVnOsgViewKernelGs() {
    mUserEvent = new UserDefineEventReference();
    mCameraEvent = new UserDefineExtendsEventReference();
    mCameraEvent->setKind(UserDefineExtendsEventReference::kLookAt);
    mFrustumEvent = new UserDefineExtendsEventReference();
    mFrustumEvent->setKind(UserDefineExtendsEventReference::kFrustum);
    // Frames are drawn whole inside frame(), on the thread that asks: a stop
    // then waits for the frame in progress, and a context is current on one
    // thread at a time.
    setThreadingModel(SingleThreaded);
    gscontext::keepThreadAffinity(*this);
}

RkVnOsgViewKernelGs::~RkVnOsgViewKernelGs() {
    // Waits for a frame in progress to end before the viewer is marked done and its threads are
    // stopped.
    std::lock_guard<std::mutex> lock(mFrameMutex);
    setDone(true);
    stopThreading();
}

void RkVnOsgViewKernelGs::realize() {
    Contexts contexts;
    getContexts(contexts);
    // Without this test the base class would open windows of its own when no camera has a context.
    // The viewer stays unrealized instead, and the next drawFrame tries again.
    if (contexts.empty()) return;
    osgViewer::Viewer::realize();
}

// Draws one whole frame on the calling thread and returns when it is finished, so callers can read
// a capture's result straight afterwards. Once the viewer is done it draws nothing.
void RkVnOsgViewKernelGs::drawFrame() {
    std::lock_guard<std::mutex> lock(mFrameMutex);
    if (done()) return;
    HvFrameDrawingScope drawing;
    if (!isRealized()) realize();
    // DBL_MAX is OSG's marker for no given simulation time: the frame uses the viewer's own clock.
    frame(DBL_MAX);
}

void RkVnOsgViewKernelGs::requestRedraw() {
    mRedrawRequested = true;
    osgViewer::Viewer::requestRedraw();
}

void RkVnOsgViewKernelGs::requestContinuousUpdate(bool needed) {
    // Only a start of continuous updates raises the flag. Ending them leaves it as it is, so a
    // redraw asked for earlier is not lost.
    if (needed) mRedrawRequested = true;
    osgViewer::Viewer::requestContinuousUpdate(needed);
}

void RkVnOsgViewKernelGs::setUpWindowContext(unsigned long window) {
    // Key 0 switches off the viewer's default of ending on Escape. Otherwise that key would mark
    // the viewer done, and drawFrame would draw nothing from then on.
    setKeyEventSetsDone(0);
    osg::ref_ptr<osg::GraphicsContext> context = gscontext::createWindowContext(window);
    // Nothing has been stored yet, so a failed creation leaves the previous context, traits and
    // window handle in place.
    if (!context) return;
    mTraits = const_cast<osg::GraphicsContext::Traits*>(context->getTraits());
    setWindowContext(context.get());
    mWindowHandle = reinterpret_cast<void*>(window);
}

void RkVnOsgViewKernelGs::setWindowContext(osg::GraphicsContext* context) {
    mWindowContext = context;
    // The window's input reaches this kernel's own queue: its events belong
    // to the main camera's context, where the draggers' picks look for them.
    getEventQueue()->getCurrentEventState()->setGraphicsContext(context);
}

// Turns two corners into the origin and size that a viewport takes: (10, 20) and (810, 620) become
// 10, 20, 800, 600.
void RkVnOsgViewKernelGs::setViewArea(int x0, int y0, int x1, int y1) {
    mViewport[0] = x0;
    mViewport[1] = y0;
    mViewport[2] = x1 - x0;
    mViewport[3] = y1 - y0;
}

// The aspect is width over height. The field of view is the vertical one, in degrees, so a wider
// view shows more at the sides and the same height.
void RkVnOsgViewKernelGs::setPerspective(double aspect) {
    getCamera()->setProjectionMatrixAsPerspective(kFieldOfView, aspect, kNear, kFar);
}

void RkVnOsgViewKernelGs::setUpMainCamera() {
    setKeyEventSetsDone(0);
    if (osg::Light* light = getLight()) {
        light->setAmbient(osg::Vec4(0, 0, 0, 1));
        light->setDiffuse(osg::Vec4(0.8f, 0.8f, 0.8f, 1));
        light->setSpecular(osg::Vec4(1, 1, 1, 1));
    }
    osg::Camera* camera = getCamera();
    camera->setGraphicsContext(mWindowContext.get());
    // The context's traits, when there are any, replace an area set earlier through setViewArea;
    // without them that area is used.
    if (mTraits) setViewArea(mTraits->x, mTraits->y, mTraits->x + mTraits->width, mTraits->y + mTraits->height);
    camera->setViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    // Only depth is cleared. The block camera renders before this one, and a colour clear here
    // would wipe out its rectangle.
    camera->setClearMask(GL_DEPTH_BUFFER_BIT);
    // A height of 0 counts as 1 so that the aspect stays finite. The double also keeps the
    // division from being a whole-number one: 800 by 600 gives 1.333, not 1.
    const double height = mViewport[3] != 0 ? mViewport[3] : 1;
    setPerspective(mViewport[2] / height);
    camera->setName("MainCamera");
}

void RkVnOsgViewKernelGs::setUpScene() {
    // The model object is made once; later calls only hand its root to the viewer again. The block
    // image setting is therefore read just the first time.
    if (!mModelObject) mModelObject = std::make_unique<RkVnOsgModelObject>(nullptr, blockImageSetting());
    setSceneData(mModelObject->root());
}

osg::Group* RkVnOsgViewKernelGs::sceneGroup() const { return mModelObject ? mModelObject->sceneGroup() : nullptr; }

osg::Group* RkVnOsgViewKernelGs::rootGroup() const { return mModelObject ? mModelObject->root() : nullptr; }

// Builds the background rectangle and a camera that draws it before the main scene. setUpScene
// must have run first, since the camera is only hung into the scene when there is a root group.
void RkVnOsgViewKernelGs::setUpBlockCamera() {
    osg::ref_ptr<osg::Geometry> quad = new osg::Geometry();
    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array();
    corners->push_back(osg::Vec3(0, 0, -0.1f));
    corners->push_back(osg::Vec3(100, 0, -0.1f));
    corners->push_back(osg::Vec3(100, 100, -0.1f));
    corners->push_back(osg::Vec3(0, 100, -0.1f));
    quad->setVertexArray(corners);
    quad->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
    osg::ref_ptr<osg::Vec3Array> normal = new osg::Vec3Array();
    normal->push_back(osg::Vec3(0, 1, 0));
    quad->setNormalArray(normal, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->setName("BlkRect");
    // With lighting off the rectangle shows its own colours and picture, whatever the scene's
    // lights do.
    geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    geode->addDrawable(quad);

    mBlockCamera = new osg::Camera();
    mBlockCamera->setName("BlkCamera");
    mBlockCamera->setViewMatrix(osg::Matrixd::identity());
    mBlockCamera->setRenderOrder(osg::Camera::PRE_RENDER, 0);
    mBlockCamera->setClearMask(GL_DEPTH_BUFFER_BIT);
    mBlockCamera->setAllowEventFocus(false);
    // An absolute frame keeps the rectangle fixed while the main camera moves. The projection
    // spans 0 to 100 both ways, exactly the quad's corners, and the quad's z of -0.1 lies inside
    // the -1 to 1 depth range of an Ortho2D projection.
    mBlockCamera->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
    mBlockCamera->setProjectionMatrixAsOrtho2D(0, 100, 0, 100);
    mBlockCamera->setViewport(0, 0, 100, 100);
    // Its rectangle covers the whole view at a fixed depth: a press on the
    // clip box's far side would meet it first, and the box would not move.
    mBlockCamera->setNodeMask(~RkVnOsgModelObject::kDraggerPickMask);
    // The geode has to be the first child, because blockGeode looks for it there.
    mBlockCamera->addChild(geode);
    mBlockCamera->setUpdateCallback(new CameraNodeCallback(getCamera()));
    if (osg::Group* root = rootGroup()) root->addChild(mBlockCamera);
}

// Answers the geode only when it holds a drawable, so callers can take drawable 0 without a test
// of their own. Null before setUpBlockCamera.
osg::Geode* RkVnOsgViewKernelGs::blockGeode() const {
    if (!mBlockCamera || mBlockCamera->getNumChildren() == 0) return nullptr;
    osg::Geode* geode = mBlockCamera->getChild(0)->asGeode();
    return geode && geode->getNumDrawables() > 0 ? geode : nullptr;
}

void RkVnOsgViewKernelGs::setBlockColor(const uint32_t* colour) {
    osg::Geode* geode = blockGeode();
    osg::Geometry* quad = geode ? geode->getDrawable(0)->asGeometry() : nullptr;
    if (!quad || !colour) return;
    // Red sits in the lowest byte, then green, then blue; the top byte is ignored. 0x00FF8040
    // gives red 64/255 = 0.25, green 128/255 = 0.50 and blue 1.0. Alpha is fixed at 0.5.
    const float red = (*colour & 0xff) / 255.0f;
    const float green = ((*colour >> 8) & 0xff) / 255.0f;
    const float blue = ((*colour >> 16) & 0xff) / 255.0f;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array(4);
    for (osg::Vec4& corner : *colours) corner.set(red, green, blue, 0.5f);
    quad->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
}

void RkVnOsgViewKernelGs::applyBlockImage() {
    osg::Geode* geode = blockGeode();
    osg::Geometry* quad = geode ? geode->getDrawable(0)->asGeometry() : nullptr;
    if (!quad) return;
    osg::ref_ptr<osg::Vec2Array> coordinates = new osg::Vec2Array();
    // The coordinates follow the order in which setUpBlockCamera added the corners, so (0, 0)
    // falls on corner (0, 0) and (1, 1) on (100, 100). Changing one order without the other would
    // twist the picture.
    coordinates->push_back(osg::Vec2(0, 0));
    coordinates->push_back(osg::Vec2(1, 0));
    coordinates->push_back(osg::Vec2(1, 1));
    coordinates->push_back(osg::Vec2(0, 1));
    quad->setTexCoordArray(0, coordinates);
    osg::Image* image = mModelObject ? mModelObject->captureImage() : nullptr;
    osg::StateSet* state = quad->getOrCreateStateSet();
    // A texture from an earlier call is kept and only given the current image, so repeated calls
    // do not pile up textures.
    auto* texture = dynamic_cast<osg::Texture2D*>(state->getTextureAttribute(0, osg::StateAttribute::TEXTURE));
    if (texture)
        texture->setImage(image);
    else
        texture = new osg::Texture2D(image);
    state->setTextureAttributeAndModes(0, texture, osg::StateAttribute::ON);
}

void RkVnOsgViewKernelGs::queueRequest(UserDefineExtendsEventReference* record) {
    // Realizing a viewer empties its event queue and restarts the scene
    // library's clock: it happens before the request is queued, and the
    // request's time 0 lets the next event traversal take it whatever the
    // clock says.
    if (!isRealized()) {
        // The lock covers the realizing only and is released before the record is queued. The
        // caller must not already hold mFrameMutex.
        std::lock_guard<std::mutex> lock(mFrameMutex);
        realize();
    }
    getEventQueue()->userEvent(record, 0.0);
}

void RkVnOsgViewKernelGs::postCameraEvent(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up,
                                          double first, double second) {
    // Each request gets a record of its own, since an earlier one may still wait in the queue and
    // would change if it were reused. mCameraEvent keeps the newest. The current pivot point goes
    // into the record, so a later pivot change does not need to reach back into it.
    osg::ref_ptr<UserDefineExtendsEventReference> record = new UserDefineExtendsEventReference();
    record->setKind(UserDefineExtendsEventReference::kLookAt);
    record->setCamera(eye, target, up, mPivotPoint, first, second);
    mCameraEvent = record;
    queueRequest(record);
}

void RkVnOsgViewKernelGs::postFrustumEvent(double left, double right, double bottom, double top, double zNear,
                                           double zFar) {
    // A fresh record again, for the same reason as in postCameraEvent; mFrustumEvent keeps the
    // latest.
    osg::ref_ptr<UserDefineExtendsEventReference> record = new UserDefineExtendsEventReference();
    record->setKind(UserDefineExtendsEventReference::kFrustum);
    record->setFrustum(left, right, bottom, top, zNear, zFar);
    mFrustumEvent = record;
    queueRequest(record);
}

// Draws the scene content as lines. The state goes on the scene group alone, so the clip box
// dragger and the rotation icon, which hang elsewhere under the root, keep their look.
void RkVnOsgViewKernelGs::setWireframe() {
    osg::Group* scene = sceneGroup();
    if (!scene) return;
    osg::StateSet* state = scene->getOrCreateStateSet();
    auto* mode = dynamic_cast<osg::PolygonMode*>(state->getAttribute(osg::StateAttribute::POLYGONMODE));
    if (!mode) mode = new osg::PolygonMode();
    auto* offset = dynamic_cast<osg::PolygonOffset*>(state->getAttribute(osg::StateAttribute::POLYGONOFFSET));
    if (!offset) offset = new osg::PolygonOffset();
    offset->setFactor(1.0f);
    offset->setUnits(1.0f);
    mode->setMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE);
    // OVERRIDE makes these settings win over polygon modes set further down in the scene, which
    // would otherwise stay filled.
    state->setAttributeAndModes(mode, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
    state->setAttributeAndModes(offset, osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
}

void RkVnOsgViewKernelGs::setFilled() {
    osg::Group* scene = sceneGroup();
    osg::StateSet* state = scene ? scene->getStateSet() : nullptr;
    // No state set means wireframe was never switched on, so there is nothing to undo and none is
    // created.
    if (!state) return;
    if (auto* mode = dynamic_cast<osg::PolygonMode*>(state->getAttribute(osg::StateAttribute::POLYGONMODE))) {
        // PolygonMode has no OpenGL mode that OFF could disable, so the attribute itself must go
        // back to FILL. Storing it without OVERRIDE also lets nodes below use their own polygon
        // modes again.
        mode->setMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::FILL);
        state->setAttributeAndModes(mode, osg::StateAttribute::OFF);
    }
    if (osg::StateAttribute* offset = state->getAttribute(osg::StateAttribute::POLYGONOFFSET))
        state->setAttributeAndModes(offset, osg::StateAttribute::OFF);
}

namespace {

// The cull-face mode that culls what the two flags ask: front, back, both, or
// none (null).
void applyCulling(osg::StateSet* state, bool front, bool back) {
    auto* cull = dynamic_cast<osg::CullFace*>(state->getAttribute(osg::StateAttribute::CULLFACE));
    if (!cull) cull = new osg::CullFace();
    if (front && back)
        cull->setMode(osg::CullFace::FRONT_AND_BACK);
    else if (front)
        cull->setMode(osg::CullFace::FRONT);
    else if (back)
        cull->setMode(osg::CullFace::BACK);
    // With neither flag set, the attribute keeps its last face and only GL_CULL_FACE is turned
    // off. That is why cullsFace tests the mode as well as the attribute.
    state->setAttributeAndModes(cull, front || back ? osg::StateAttribute::ON : osg::StateAttribute::OFF);
}

bool cullsFace(const osg::StateSet* state, osg::CullFace::Mode face) {
    auto* cull = dynamic_cast<const osg::CullFace*>(state->getAttribute(osg::StateAttribute::CULLFACE));
    if (!cull || !(state->getMode(GL_CULL_FACE) & osg::StateAttribute::ON)) return false;
    return cull->getMode() == face || cull->getMode() == osg::CullFace::FRONT_AND_BACK;
}

}  // namespace

void RkVnOsgViewKernelGs::setFrontFaceCulling(bool on) {
    osg::Group* scene = sceneGroup();
    if (!scene) return;
    osg::StateSet* state = scene->getOrCreateStateSet();
    // The back-face choice is read from the state before applyCulling changes it, so the two
    // switches stay independent. With back faces culled, switching front on gives FRONT_AND_BACK,
    // and switching it off again returns to BACK.
    applyCulling(state, on, cullsFace(state, osg::CullFace::BACK));
}

void RkVnOsgViewKernelGs::setBackFaceCulling(bool on) {
    osg::Group* scene = sceneGroup();
    if (!scene) return;
    osg::StateSet* state = scene->getOrCreateStateSet();
    // The mirror of setFrontFaceCulling: here the front-face choice is read back and kept.
    applyCulling(state, cullsFace(state, osg::CullFace::FRONT), on);
}

// Points the main camera at the whole of the given context, which must not be null. The projection
// is left alone, so a caller that changes the picture's shape sets the perspective too.
void RkVnOsgViewKernelGs::drawInto(osg::GraphicsContext* context) {
    osg::Camera* camera = getCamera();
    camera->setGraphicsContext(context);
    const osg::GraphicsContext::Traits* traits = context->getTraits();
    camera->setViewport(0, 0, traits->width, traits->height);
    const GLenum buffer = bufferFor(context);
    camera->setDrawBuffer(buffer);
    camera->setReadBuffer(buffer);
    // An off-screen picture is often the context's first and only frame,
    // which no earlier swap has cleared: the camera clears it itself, to the
    // window's background colour.
    camera->setClearColor(gscontext::backgroundColour());
    camera->setClearMask(gscontext::kWindowClearMask);
}

int RkVnOsgViewKernelGs::setUpOffscreen() {
    // The scene comes first because the capture image is taken from the model object just below,
    // and the manipulators must exist before one is picked from mManipulators.
    setUpScene();
    setUpManipulators();
    osg::Image* image = mModelObject->captureImage();
    mCaptureCallback = new WindowCaptureCallback(image);
    setKeyEventSetsDone(0);
    mOffscreenContext = gscontext::createOffscreenContext(kOffscreenSide, kOffscreenSide);
    if (mOffscreenContext) {
        mTraits = const_cast<osg::GraphicsContext::Traits*>(mOffscreenContext->getTraits());
        drawInto(mOffscreenContext);
        // The context is square, kOffscreenSide both ways, hence an aspect of 1.
        setPerspective(1.0);
    }
    getCamera()->setFinalDrawCallback(mCaptureCallback);
    attachViewOperationHandler();
    // kOffscreenManipulator counts from 1, the array from 0.
    useManipulator(mManipulators[kOffscreenManipulator - 1], true);
    // Without precompiling, loaded tiles can be merged without first waiting for their OpenGL
    // objects to be compiled.
    getDatabasePager()->setDoPreCompile(false);
    if (mOffscreenContext) {
        drawFrame();
        // Taken only after drawFrame has returned, as that locks the same mutex. For the same
        // reason the loop calls the traversals directly: each round merges what the pager has
        // loaded and draws again, until nothing waits to be merged.
        std::lock_guard<std::mutex> lock(mFrameMutex);
        HvFrameDrawingScope drawing;
        while (!done() && getDatabasePager()->requiresUpdateSceneGraph()) {
            updateTraversal();
            renderingTraversals();
        }
    }
    return done() ? 1 : 0;
}

void RkVnOsgViewKernelGs::setUpOffscreenContext(const RkGsRect& rect) {
    osg::ref_ptr<osg::GraphicsContext> context =
        gscontext::createOffscreenContext(rect.right - rect.left, rect.bottom - rect.top);
    // On failure the camera keeps drawing where it did before.
    if (!context) return;
    std::lock_guard<std::mutex> lock(mFrameMutex);
    mOffscreenContext = context;
    drawInto(context);
}

bool RkVnOsgViewKernelGs::captureToFileAtSize(const std::wstring& path, const RkGsRect& rect) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    osg::ref_ptr<osg::GraphicsContext> context = gscontext::createOffscreenContext(width, height);
    if (context) {
        // This block ends before drawFrame, which takes the lock itself. A 1920 by 1080 rectangle
        // gives an aspect of 1.78. The camera stays on this context after the capture.
        std::lock_guard<std::mutex> lock(mFrameMutex);
        mOffscreenContext = context;
        drawInto(context);
        setPerspective(static_cast<double>(width) / height);
    }
    if (!mCaptureCallback || !context) return false;
    mCaptureCallback->setFileName(platform::wideToUtf8(path));
    mCaptureCallback->setCaptureFlag(true);
    drawFrame();
    // Lowered at once so that later frames do not write the file again.
    mCaptureCallback->setCaptureFlag(false);
    return mCaptureCallback->lastCaptureWritten();
}

WindowCaptureCallback* RkVnOsgViewKernelGs::windowCaptureCallback() {
    if (mCaptureCallback) return mCaptureCallback.get();
    // A window view has no capture callback until its first capture; it
    // takes the camera's final draw, unless something else holds that.
    osg::Camera* camera = getCamera();
    // A callback already in place is not replaced; the null answer makes captureToFile log an
    // error and give up.
    if (camera->getFinalDrawCallback()) return nullptr;
    mCaptureCallback = new WindowCaptureCallback(mModelObject ? mModelObject->captureImage() : nullptr);
    camera->setFinalDrawCallback(mCaptureCallback);
    return mCaptureCallback.get();
}

bool RkVnOsgViewKernelGs::captureToFile(const std::wstring& path) {
    const std::string file = platform::wideToUtf8(path);
    osg::GraphicsContext* context = getCamera()->getGraphicsContext();
    WindowCaptureCallback* capture = context ? windowCaptureCallback() : nullptr;
    if (!capture) {
        KtLogger::getSysLogger()->log(KtLog::kError, __FILE__, __LINE__, __func__,
                                      "the view has no picture to capture into %s", file.c_str());
        return false;
    }
    // The final draw callback runs before the buffers are swapped, so in a double-buffered window
    // the new frame is still in the back buffer.
    capture->setReadBuffer(bufferFor(context));
    capture->setFileName(file);
    capture->setCaptureFlag(true);
    drawFrame();
    capture->setCaptureFlag(false);
    if (capture->lastCaptureWritten()) return true;
    KtLogger::getSysLogger()->log(KtLog::kError, __FILE__, __LINE__, __func__, "the view's picture was not written to %s",
                                  file.c_str());
    return false;
}
