#pragma once

#include "database/DbObjectId.h"
#include "database/RkGsView.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "graphics/VistacoreExport.h"

#include <osgViewer/CompositeViewer>
#include <osgViewer/Viewer>

#include <memory>
#include <mutex>

class CRKVNViewKernelBase;
class CRenderingThread;
class RkGsDevice;
class RkGsOsgDevice;
class RkVnOsgViewKernelGs;

// The graphics view: one view kernel showing the scene of one graphics model
// on a device. It keeps a copy of the camera (eye, target, up, frustum and
// field size) refreshed whenever drawing stops or starts, and draws either
// one frame at a time on the calling thread or continuously on its own
// rendering thread. Made and deleted by the class factory; a device attaches
// it and so gives it its kernel.
class VISTACORE_API RkGsOsgView : public RkGsView {
public:
    RkGsOsgView();
    // Stops a running rendering thread first.
    ~RkGsOsgView() override;
    RkGsOsgView(const RkGsOsgView&) = delete;
    RkGsOsgView& operator=(const RkGsOsgView&) = delete;

    // Posts a camera request with the pivot point and draws one frame.
    int setView(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up, double width, double height,
                int projection) override;
    // The kernel's pivot point.
    RkGePoint* viewCentre(RkGePoint& centre) override;
    int setViewCentre(const RkGePoint& centre) override;
    // The camera as last read from the manipulator.
    RkGePoint* eye(RkGePoint& eye) override;
    RkGePoint* target(RkGePoint& target) override;
    RkGeVector* upVector(RkGeVector& up) override;
    // The field width and height.
    double getViewValue1() override;
    double getViewValue2() override;
    void setViewValue1(double value) override;
    void setViewValue2(double value) override;
    // Starts the rendering thread when there is none; refreshes the camera copy.
    int startRendering() override;
    // Fits the camera to the whole model (zoomAll).
    int home(double time) override;
    // Hands the kernel's scene group to the model (or the host window's model node).
    void attachModel(RkGsModel* model) override;

    int isPerspective() override { return mPerspective; }
    void zoomExtents(const RkGePoint& min, const RkGePoint& max) override;
    void centerOnPoint(double x, double y, double z) override;
    void setFrustum(double left, double right, double bottom, double top, double zNear, double zFar) override;
    void frustum(double& left, double& right, double& bottom, double& top, double& zNear, double& zFar) override;
    void applyFrustum() override;
    // Does nothing: the view moves through its manipulators.
    void moveCameraBy(const RkGeVector& offset) override;
    void setBlockColor(const uint32_t* colour) override;
    int setSkyBox(const wchar_t* folder) override;
    void removeSkyBox() override;
    void setCameraPathFile(const char* file) override;
    void startPathRecording() override;
    bool cameraPathPoints(KtArray<RkGePoint>& points) override;
    void loadTravelPath(const char* file) override;
    void writeTravelPath(const char* file, const char* text) override;
    bool addToScene(RkGiDrawable* drawable, RkGsModel* model) override;
    void setUpOffscreenContext(const RkGsRect& rect) override;
    bool captureToFile(const wchar_t* path) override;
    bool captureToFileAtSize(const wchar_t* path, int unused1, int unused2, const RkGsRect& rect) override;
    // Writes the kernel's scene group (no cameras, axes, sky box or clip
    // nodes), or the host window's model node.
    bool writeScene(const wchar_t* path) override;
    // Asks for a scene file (osg, ive) through the prompt sink; one that can
    // be read becomes the scene group's only child. Then, also when
    // cancelled, the camera manipulator goes home.
    void openSceneFile() override;
    // The paged level-of-detail files of exportPagedLevels (SceneFiles.h).
    void exportPagedLod(const wchar_t* folder, int levels) override;
    void checkSelectionInterference() override;

    // One frame on the calling thread: ends continuous rendering first.
    // Nothing without a current document or while it is locked for writing.
    void update();
    // The kernel's main-camera matrices, in the database's matrix form.
    RkGeMatrix viewMatrix();
    RkGeMatrix projectionMatrix();
    RkGeMatrix windowMatrix();
    // Culling of the scene content; the flags as last given.
    void setFrontFaceCulling(int on);
    int frontFaceCulling() const { return mFrontFaceCulling; }
    void setBackFaceCulling(int on);
    int backFaceCulling() const { return mBackFaceCulling; }
    // Work mode 2 draws the scene as wireframe, 8 filled; others only stored.
    void setWorkMode(int mode);
    int workMode() const { return mWorkMode; }
    RkGsDevice* device() const;
    // The device's host view window, or null.
    CRKVNViewKernelBase* kernelView() const;
    // Textures the background block with the kernel's capture image.
    void applyBlockImage(void* unused);
    // Sends "_earseall", which erases every entity of the working database.
    void eraseAll();
    // Only what a model shows is in the scene: nothing to take out (false).
    bool removeFromScene(RkGiDrawable*) { return false; }
    bool isValid() const { return true; }
    // Starts rendering continuously.
    void flush() { startRendering(); }

    // Values the view keeps for its callers; nothing else reads them.
    void setViewTag(int tag) { mViewTag = tag; }
    int viewTag() const { return mViewTag; }
    void setFrontClipDistance(double distance) { mFrontClipDistance = distance; }
    double frontClipDistance() const { return mFrontClipDistance; }
    void setBackClipDistance(double distance) { mBackClipDistance = distance; }
    double backClipDistance() const { return mBackClipDistance; }
    void beginInteraction(double) { mInteracting = 1; }
    void endInteraction() { mInteracting = 0; }
    int isInteracting() const { return mInteracting; }
    void setUpperLevel(int level) { mUpperLevel = level; }
    int upperLevel() const { return mUpperLevel; }
    void setLowerLevel(int level) { mLowerLevel = level; }
    int lowerLevel() const { return mLowerLevel; }
    void show() { mVisible = 1; }
    void hide() { mVisible = 0; }
    uint8_t isVisible() const { return mVisible; }
    void setAuxFlag(uint8_t flag) { mAuxFlag = flag; }
    uint8_t auxFlag() const { return mAuxFlag; }
    void setAuxParameters(double first, double second) {
        mAuxParameters[0] = first;
        mAuxParameters[1] = second;
    }
    void auxParameters(double& first, double& second) const {
        first = mAuxParameters[0];
        second = mAuxParameters[1];
    }
    void setStyleObject(const DbObjectId& id) { mStyleObject = id; }
    DbObjectId styleObject() const { return mStyleObject; }
    void setBackdropObject(const DbObjectId& id) { mBackdropObject = id; }
    DbObjectId backdropObject() const { return mBackdropObject; }
    void setLighting(int first, int second) {
        mLighting[0] = first;
        mLighting[1] = second;
    }
    // Matrices nothing sets: the identity.
    RkGeMatrix worldToDeviceMatrix() const { return mWorldToDeviceMatrix; }
    RkGeMatrix objectToDeviceMatrix() const { return mObjectToDeviceMatrix; }
    // Camera and item operations that the view leaves to its manipulators and model.
    void moveCamera(double, double, double) {}
    void rollCamera(double) {}
    void orbitCamera(double, double) {}
    void zoomToWindow(const RkGePoint&, const RkGePoint&) {}
    void suppressItem(const DbObjectId&) {}
    void restoreItem(const DbObjectId&) {}
    void restoreAllItems() {}
    void dropCachedGeometry() {}
    bool containsPoint(const RkGePoint&) const { return false; }
    bool containsExtents(const RkGePoint&, const RkGePoint&) const { return false; }
    RkGsView* duplicate(bool, bool) const { return nullptr; }
    bool isOutOfRange() const { return false; }

    // What the device does while attaching, laying out, drawing and detaching.
    void setDevice(RkGsDevice* device);
    // Takes the host window's viewer as kernel and sets it up for a window.
    void adoptKernel(osgViewer::Viewer* viewer);
    void setViewArea(double x0, double y0, double x1, double y1);
    // The kernel's camera takes the area as viewport, with a 30-degree
    // perspective of the area's aspect (near 1, far 1000).
    void applyViewArea();
    void setViewOrigin(double x, double y);
    void shareCompositeViewer();
    void attachDeviceContext();
    void setUpKernel();
    int setUpOffscreenKernel();
    void detachFromCompositeViewer();
    // Begins a suspension of continuous drawing: ends a running rendering
    // thread, then lets the window messages that waited be handled. Until
    // the matching resumeRendering no thread starts: a startRendering asked
    // for meanwhile (by those messages, or by any thread) is left to the end
    // of the last suspension. Suspensions nest, on one thread or several.
    // Answers whether this call ended a thread.
    int suspendRendering();
    // Ends a suspension. When it was the last one, starts a thread again if
    // one ran as the first began, or one ended or was asked for during them;
    // answers the start result (0 also when there was nothing to start).
    // Without a suspension, starts the thread that the last single frame of
    // the device ended (and nothing when one runs).
    int resumeRendering();
    // The view leaves its device (erased from it, perhaps during a scene
    // change that suspended it): the suspensions in force end with it, and
    // starting a thread is no longer owed to them, so that nothing the
    // device does later reaches the view and the view, taken again, draws
    // continuously when asked to. Ends a running thread too.
    void endSuspensions();
    // The device's single frame: ends a running rendering thread for the
    // frame and leaves it ended. Outside a suspension, the next resume starts
    // it again; inside one, what the suspensions will start stays as it is.
    void stopRenderingForFrame();
    // Refreshes field size, eye, target, up and frustum from the device and
    // the main manipulator; false without a device or manipulator. Waits for
    // a frame that another thread draws of the kernel, which moves them.
    bool syncCameraState();

    RkVnOsgViewKernelGs* kernel() const { return mKernel.get(); }
    bool hasRenderingThread() const;
    // Whether a resume is to start a thread again (see below).
    bool threadWasRunning() const;
    // The area: x0, y0, x1, y1.
    const int* area() const { return mArea; }

private:
    void createKernelWhenMissing();
    // Stops and deletes the thread; answers whether there was one.
    bool stopThread();
    // Starts a new thread on the kernel, mThreadMutex held; answers the
    // start result.
    int startThreadLocked();

    osg::ref_ptr<RkVnOsgViewKernelGs> mKernel;
    osg::ref_ptr<osgViewer::CompositeViewer> mCompositeViewer;
    RkGsOsgDevice* mDevice = nullptr;
    int mArea[4] = {0, 0, 0, 0};
    // Guards the thread and the suspension record below: the user's thread,
    // the redraw worker and other threads suspend, resume and start drawing.
    mutable std::mutex mThreadMutex;
    std::unique_ptr<CRenderingThread> mRenderingThread;
    // The suspensions in force; no thread starts while there is one.
    int mSuspensions = 0;
    // Whether a thread ran as the first of the suspensions began, or ended
    // or was asked for during them; outside suspensions, whether the last
    // single frame of the device ended one. A resume starts it again.
    bool mThreadWasRunning = false;
    // Guards the camera copy below (eye, target, up, field size, frustum):
    // the thread that drew the last frame writes it while the user-interface
    // thread reads it. Nothing else is locked while it is held.
    mutable std::mutex mCameraStateMutex;
    RkGePoint mEye;
    RkGePoint mTarget;
    RkGeVector mUp;
    int mPerspective = 1;
    double mFieldWidth = 0.0;
    double mFieldHeight = 0.0;
    int mFrontFaceCulling = 0;
    int mBackFaceCulling = 0;
    int mWorkMode = 0;
    int mCurrentManipulator = 1;
    double mFrustum[6] = {};
    int mViewTag = 0;
    double mFrontClipDistance = 0.0;
    double mBackClipDistance = 0.0;
    RkGeMatrix mWorldToDeviceMatrix;
    RkGeMatrix mObjectToDeviceMatrix;
    int mInteracting = 0;
    int mUpperLevel = 0;
    int mLowerLevel = 0;
    uint8_t mVisible = 0;
    uint8_t mAuxFlag = 0;
    double mAuxParameters[2] = {};
    DbObjectId mStyleObject;
    DbObjectId mBackdropObject;
    int mLighting[2] = {};
};
