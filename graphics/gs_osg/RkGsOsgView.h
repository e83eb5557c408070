#pragma once

#include "database/RkGsView.h"
#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "graphics/VistacoreExport.h"

#include <osgViewer/CompositeViewer>
#include <osgViewer/Viewer>

#include <atomic>
#include <memory>
#include <mutex>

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
    double getViewValue1() override { return mFieldWidth; }
    double getViewValue2() override { return mFieldHeight; }
    void setViewValue1(double value) override { mFieldWidth = value; }
    void setViewValue2(double value) override { mFieldHeight = value; }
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
    void captureToFile(const wchar_t* path) override;
    bool captureToFileAtSize(const wchar_t* path, int unused1, int unused2, const RkGsRect& rect) override;
    // Writes the kernel's scene group (no cameras, axes, sky box or clip
    // nodes), or the host window's model node.
    bool writeScene(const wchar_t* path) override;
    void openSceneFile() override;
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
    // Ends a running rendering thread (remembering that it ran), then lets
    // the window messages that waited be handled. Answers whether one ran.
    int suspendRendering();
    // Starts a thread again when the last suspension ended one; answers the
    // start result (0 also when there was nothing to resume).
    int resumeRendering();
    // Refreshes field size, eye, target, up and frustum from the device and
    // the main manipulator; false without a device or manipulator.
    bool syncCameraState();

    RkVnOsgViewKernelGs* kernel() const { return mKernel.get(); }
    bool hasRenderingThread() const;
    bool threadWasRunning() const { return mThreadWasRunning; }
    // The area: x0, y0, x1, y1.
    const int* area() const { return mArea; }

private:
    void createKernelWhenMissing();
    // Stops and deletes the thread; answers whether there was one.
    bool stopThread();
    // Starts a new thread on the kernel; answers the start result.
    int startThread();

    osg::ref_ptr<RkVnOsgViewKernelGs> mKernel;
    osg::ref_ptr<osgViewer::CompositeViewer> mCompositeViewer;
    RkGsOsgDevice* mDevice = nullptr;
    int mArea[4] = {0, 0, 0, 0};
    mutable std::mutex mThreadMutex;
    std::unique_ptr<CRenderingThread> mRenderingThread;
    // Written by whichever thread suspends (the redraw worker too).
    std::atomic<bool> mThreadWasRunning{false};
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
};
