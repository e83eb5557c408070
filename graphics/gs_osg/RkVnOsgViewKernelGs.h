#pragma once

#include "database/RkGsView.h"
#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osgGA/CameraManipulator>
#include <osgViewer/Viewer>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHandleStatusControl;
class CameraPathHandler;
class CameraPathManipulator;
class CustomAnimationPathManipulator;
class TravelFollowHandler;
class HUDAxis;
class PagedPickHandler;
class RkDbExtents;
class RkVnOsgModelObject;
class UserDefineEventReference;
class UserDefineExtendsEventReference;
class ViewWindowGeometry;
class WindowCaptureCallback;

// The viewer behind one graphics view: the scene roots (its model object),
// the context it draws into (the device's window or an off-screen buffer),
// the main camera, the background block camera, the head-up axes, the sky
// box, the camera manipulators and the event handlers. Camera requests of
// the program reach the rendering side as user events on its event queue.
//
// The operations run on the user-interface thread while no frame is being
// drawn; frames are drawn one at a time through drawFrame, on the calling
// thread or on the view's rendering thread.
class VISTACORE_API RkVnOsgViewKernelGs : public osgViewer::Viewer {
public:
    // The numbers of the manipulator set.
    enum ManipulatorNumber : unsigned {
        kMainManipulator = 1,
        kFlightManipulator = 2,
        kDriveManipulator = 3,
        kKeySwitchManipulator = 4,
        kCameraPathManipulator = 5,
        kAnimationPathManipulator = 6,
        kOffscreenManipulator = 7,
        kOrthoManipulator = 8,
    };
    static constexpr double kFieldOfView = 30.0;
    static constexpr double kNear = 1.0;
    static constexpr double kFar = 10000.0;
    static constexpr int kOffscreenSide = 100;
    // The camera-path recorder's default file (in the user's temporary folder) and rate.
    static constexpr const char* kCameraPathFile = "saved_animation.path";
    static constexpr float kCameraPathFps = 25.0f;
    // The message boxes of a refused manipulator switch.
    static constexpr const wchar_t* kNoManipulators = L"manipulatorSet为空 ！";
    static constexpr const wchar_t* kNoSuchManipulator = L"指定的操作器不存在！";

    RkVnOsgViewKernelGs();

    // Every requested frame is drawn.
    bool checkNeedToDoFrame() override { return true; }
    // Realizes the contexts the cameras have; a kernel without any context
    // opens no window of its own (it only runs its traversals).
    void realize() override;

    // Draws one frame at the reference time, unless one is being drawn or the
    // viewer is done; holds the frame lock and marks the thread as drawing.
    void drawFrame();
    // The lock held while a frame of this kernel is drawn.
    std::mutex& frameMutex() { return mFrameMutex; }

    // Handlers, draggers and manipulators ask the view for a frame when they
    // changed what it shows (or for frames on end, for a throw or a drive).
    // The request is noted, so that the device can tell whether input that
    // only ends a press changed anything.
    void requestRedraw() override;
    void requestContinuousUpdate(bool needed = true) override;
    // Whether a frame was asked for since the last call; clears the note.
    bool takeRedrawRequest() { return mRedrawRequested.exchange(false); }

    // Contexts and window.
    void setUpWindowContext(unsigned long window);
    // The window's context; the kernel's own queue takes its events as that
    // context's, where the draggers' picks look for them.
    void setWindowContext(osg::GraphicsContext* context);
    osg::GraphicsContext* windowContext() const { return mWindowContext.get(); }
    osg::GraphicsContext* offscreenContext() const { return mOffscreenContext.get(); }
    void setWindowHandle(void* window) { mWindowHandle = window; }
    void* windowHandle() const { return mWindowHandle; }
    // Viewport := (x0, y0, x1 - x0, y1 - y0).
    void setViewArea(int x0, int y0, int x1, int y1);
    // The viewport the kernel keeps for its main camera: x, y, width, height.
    const int* viewport() const { return mViewport; }

    // Set-up steps; the view runs them in this order when it is set up.
    void setUpMainCamera();
    void setUpScene();
    void setUpBlockCamera();
    // Off-screen set-up: scene, manipulators, a 100 × 100 pixel buffer, the
    // capture callback, the view-operation handler, the off-screen
    // manipulator, one frame. Answers whether the viewer is done.
    int setUpOffscreen();
    void setUpOffscreenContext(const RkGsRect& rect);

    osg::Group* sceneGroup() const;
    osg::Group* rootGroup() const;
    RkVnOsgModelObject* modelObject() const { return mModelObject.get(); }
    osg::Camera* blockCamera() const { return mBlockCamera.get(); }
    HUDAxis* hudAxes() const { return mHudAxes.get(); }
    WindowCaptureCallback* captureCallback() const { return mCaptureCallback.get(); }
    const RkGePoint& pivotPoint() const { return mPivotPoint; }
    void setPivotPoint(const RkGePoint& point) { mPivotPoint = point; }

    // Camera requests: each queues a fresh record as a user event, which
    // the view-operation handler applies in the next event traversal.
    void postCameraEvent(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up, double first,
                         double second);
    void postFrustumEvent(double left, double right, double bottom, double top, double zNear, double zFar);
    // The records of the last requests (before any: empty records of kinds 1 and 0).
    UserDefineExtendsEventReference* cameraEvent() const { return mCameraEvent.get(); }
    UserDefineExtendsEventReference* frustumEvent() const { return mFrustumEvent.get(); }
    UserDefineEventReference* userEvent() const { return mUserEvent.get(); }

    // The main manipulator fits the whole model (the unit box without
    // entities), or the extents. zoomAll answers 1 when there is one to fit.
    int zoomAll();
    void zoomExtents(const RkDbExtents& extents);

    // Render state of the scene content.
    void setWireframe();
    void setFilled();
    void setFrontFaceCulling(bool on);
    void setBackFaceCulling(bool on);

    // Pictures: the view's next frame to a file, on a window as off screen;
    // one frame at the rectangle's size to a file. True when the file was
    // written; a failure is also logged.
    bool captureToFile(const std::wstring& path);
    bool captureToFileAtSize(const std::wstring& path, const RkGsRect& rect);

    // The background block.
    void applyBlockImage();
    void setBlockColor(const uint32_t* colour);

    // Manipulators, handlers and decorations.
    void fetchStatusControl();
    CHandleStatusControl* statusControl() const { return mStatusControl; }
    void setUpManipulators();
    // Makes manipulator n (1-8) the camera manipulator, keeping the camera;
    // a refused number shows its message box and answers false.
    bool selectManipulator(unsigned number);
    const std::vector<osg::ref_ptr<osgGA::CameraManipulator>>& manipulators() const { return mManipulators; }
    int currentManipulator() const { return mCurrentManipulator; }
    osgGA::CameraManipulator* mainManipulator() const { return mMainManipulator.get(); }
    // Whether the camera manipulator is the main (perspective or
    // orthographic) manipulator: the one that takes looks and frustums and
    // reports the camera.
    bool cameraManipulatorIsMain() const;
    void setUpPagedPickHandler();
    PagedPickHandler* pagedPickHandler() const { return mPagedPickHandler.get(); }
    void attachHandlers();
    // The handler that applies the camera requests (the off-screen view has only this one).
    void attachViewOperationHandler();
    // The head-up rectangles of the frame-selection and frame-zoom handlers.
    osg::Geometry* frameSelectRectangle() const { return mFrameSelectRectangle.get(); }
    osg::Geometry* frameZoomRectangle() const { return mFrameZoomRectangle.get(); }
    void setUpHudAxes();
    // The sky box from the six pictures under `folder` (a UTF-8 path ending
    // with a separator): its child index in the root. A sky box is made even
    // when pictures are missing (without pictures then). A second sky box
    // replaces the first.
    int setSkyBox(const std::string& folder);
    // Shows `skyBox` as the sky box ("skybox", added to the root, replacing
    // any other); its child index, 0 for null.
    int showSkyBox(osg::Node* skyBox);
    void removeSkyBox();
    int skyBoxIndex() const { return mSkyBoxIndex; }
    osg::Node* skyBox() const { return mSkyBox.get(); }
    // Camera-path recording: switches to the flight manipulator and starts a
    // new recording (false without a recorder); the recording file; the
    // recorded path as eye, look-at and up points.
    CameraPathHandler* cameraPathHandler() const { return mCameraPathHandler.get(); }
    bool startPathRecording();
    void setCameraPathFile(const std::string& file);
    bool cameraPathPoints(KtArray<RkGePoint>& points);
    // Path following: loads a path file; builds a path from a route-point
    // file and writes it to a path file.
    TravelFollowHandler* travelFollowHandler() const { return mTravelFollowHandler.get(); }
    void loadTravelPath(const std::string& file);
    void writeTravelPath(const std::string& routeFile, const std::string& pathFile);

protected:
    ~RkVnOsgViewKernelGs() override;

private:
    // Makes the manipulator the camera manipulator, bound to the scene
    // content; with `reset`, sends it home.
    void useManipulator(osgGA::CameraManipulator* manipulator, bool reset);
    // Draws into `context` with a viewport of its size: the main camera's
    // context, viewport and buffers.
    void drawInto(osg::GraphicsContext* context);
    void setPerspective(double aspect);
    // The capture callback, made and given the camera's final draw on first
    // use when the set-up made none; null when another callback holds the
    // final draw.
    WindowCaptureCallback* windowCaptureCallback();
    void queueRequest(UserDefineExtendsEventReference* record);
    osg::Geode* blockGeode() const;
    osg::ref_ptr<osg::Geometry> makeHudRectangle();

    std::mutex mFrameMutex;
    std::atomic<bool> mRedrawRequested{false};
    osg::ref_ptr<osg::GraphicsContext::Traits> mTraits;
    osg::ref_ptr<osg::GraphicsContext> mWindowContext;
    osg::ref_ptr<osg::GraphicsContext> mOffscreenContext;
    std::unique_ptr<RkVnOsgModelObject> mModelObject;
    RkGePoint mPivotPoint;
    osg::ref_ptr<PagedPickHandler> mPagedPickHandler;
    osg::ref_ptr<osgGA::GUIEventHandler> mViewOperationHandler;
    CHandleStatusControl* mStatusControl = nullptr;
    osg::ref_ptr<osgGA::CameraManipulator> mMainManipulator;
    osg::ref_ptr<CameraPathManipulator> mCameraPathManipulator;
    osg::ref_ptr<CameraPathHandler> mCameraPathHandler;
    osg::ref_ptr<CustomAnimationPathManipulator> mAnimationPathManipulator;
    osg::ref_ptr<TravelFollowHandler> mTravelFollowHandler;
    std::vector<osg::ref_ptr<osgGA::CameraManipulator>> mManipulators;
    osg::ref_ptr<WindowCaptureCallback> mCaptureCallback;
    int mSkyBoxIndex = -1;
    osg::ref_ptr<osg::Node> mSkyBox;
    int mViewport[4] = {0, 0, 0, 0};
    int mCurrentManipulator = -1;
    osg::ref_ptr<HUDAxis> mHudAxes;
    osg::ref_ptr<osg::Geode> mHudAxesContent;
    osg::ref_ptr<osg::Camera> mBlockCamera;
    osg::ref_ptr<osg::Geometry> mFrameSelectRectangle;
    osg::ref_ptr<osg::Geometry> mFrameZoomRectangle;
    osg::ref_ptr<UserDefineEventReference> mUserEvent;
    osg::ref_ptr<UserDefineExtendsEventReference> mCameraEvent;
    osg::ref_ptr<UserDefineExtendsEventReference> mFrustumEvent;
    void* mWindowHandle = nullptr;
    std::unique_ptr<ViewWindowGeometry> mWindowGeometry;
};
