#pragma once

#include "database/MurovantexExport.h"
#include "runtime/KtArray.h"

#include <cstdint>

class RkGePoint;
class RkGeVector;
class RkGiDrawable;
class RkGsModel;

// A window rectangle in pixels: left, top, right, bottom.
struct RkGsRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One view of a graphics device: a camera over the model's scene.
// Implemented by the graphics library; deleted through its class factory.
//
// The operations other libraries call, under the graphics library's names.
// Other parts of the system know some of them by other names:
//
//   name used elsewhere                      operation here
//   setView / SetCamera                      setView (the camera from eye, target, up)
//   viewCentre / setViewCentre               viewCentre / setViewCentre (the pivot point)
//   eye, target, up / GetEyePoint,
//     GetTargetPoint, GetUpVector            eye, target, upVector
//   IsPerspective                            isPerspective
//   getViewValue1/2, setViewValue1/2         the field width and height in pixels
//   home / zoom to everything (1.0)          home (the main manipulator fits the whole model)
//   zoomExtents                              zoomExtents (min, max)
//   centre on a point                        centerOnPoint
//   SetProjection / GetProjection            setFrustum / frustum
//   set the background colour               setBlockColor
//   show / remove the sky box                setSkyBox / removeSkyBox
//   set the camera-path recording file       setCameraPathFile
//   start a camera-path recording            startPathRecording
//   getPathPoints                            cameraPathPoints
//   SetWalkPathFile / setPathFile            loadTravelPath
//   convertPointsFile                        writeTravelPath
//   moveCenterBy                             moveCameraBy
//   add / attach (entity, model)             addToScene
//   set the off-screen size                  setUpOffscreenContext
//   write the view's image                   captureToFile
//   writeImage (path, 0, 0, rectangle)       captureToFileAtSize
//   insertSceneFile                          openSceneFile
//   collisionCheck                           checkSelectionInterference
class MUROVANTEX_API RkGsView {
public:
    virtual ~RkGsView() = default;
    // Sets the camera from eye, target and up (the view's centre stays) and
    // draws one frame unless the current document is locked for writing.
    virtual int setView(const RkGePoint& eye, const RkGePoint& target, const RkGeVector& up, double width,
                        double height, int projection) = 0;
    // Fills `centre` with the view's centre point and answers it.
    virtual RkGePoint* viewCentre(RkGePoint& centre) = 0;
    // Sets the view's centre point.
    virtual int setViewCentre(const RkGePoint& centre) = 0;
    // Fill the out point or vector with the camera's eye, target or up vector and answer it.
    virtual RkGePoint* eye(RkGePoint& eye) = 0;
    virtual RkGePoint* target(RkGePoint& target) = 0;
    virtual RkGeVector* upVector(RkGeVector& up) = 0;
    // Two numbers that the view stores: the width and height of its field.
    virtual double getViewValue1() = 0;
    virtual double getViewValue2() = 0;
    virtual void setViewValue1(double value) = 0;
    virtual void setViewValue2(double value) = 0;
    // Starts the view's rendering thread when it has none.
    virtual int startRendering() = 0;
    // Fits the camera to the whole model.
    virtual int home(double time) = 0;
    // Hands the view's scene root to the model, so that its nodes appear in the view.
    virtual void attachModel(RkGsModel* model) = 0;

    // Non-zero for a perspective projection.
    virtual int isPerspective() = 0;
    // Frames the box from `min` to `max` and draws one frame.
    virtual void zoomExtents(const RkGePoint& min, const RkGePoint& max) = 0;
    // Brings the point to the middle of the view.
    virtual void centerOnPoint(double x, double y, double z) = 0;
    // Stores the frustum and applies it to the camera, drawing one frame.
    virtual void setFrustum(double left, double right, double bottom, double top, double zNear, double zFar) = 0;
    // The frustum last stored or read back from the camera.
    virtual void frustum(double& left, double& right, double& bottom, double& top, double& zNear,
                         double& zFar) = 0;
    // Applies the stored frustum to the camera and draws one frame.
    virtual void applyFrustum() = 0;
    // Moves the view by a world vector.
    virtual void moveCameraBy(const RkGeVector& offset) = 0;
    // The background colour, 0x00BBGGRR.
    virtual void setBlockColor(const uint32_t* colour) = 0;
    // Shows the sky box made from the six pictures under `folder`; answers its
    // child index in the scene root, 0 when none could be made.
    virtual int setSkyBox(const wchar_t* folder) = 0;
    virtual void removeSkyBox() = 0;
    // Camera paths: the file a recording goes to, starting a recording, the
    // recorded eye, centre and up points (false when there are none).
    virtual void setCameraPathFile(const char* file) = 0;
    virtual void startPathRecording() = 0;
    virtual bool cameraPathPoints(KtArray<RkGePoint>& points) = 0;
    // Path following: loads a path file; writes a path text to a path file.
    virtual void loadTravelPath(const char* file) = 0;
    virtual void writeTravelPath(const char* file, const char* text) = 0;
    // Adds the drawable's scene node to the view's scene (true, adding
    // nothing, for a model whose scene the view already shows).
    virtual bool addToScene(RkGiDrawable* drawable, RkGsModel* model) = 0;
    // Off-screen pictures: renders into an off-screen buffer of the
    // rectangle's size from now on; draws one frame and writes the picture to
    // the file (format by extension), true when it was written; the same at
    // the rectangle's size.
    virtual void setUpOffscreenContext(const RkGsRect& rect) = 0;
    virtual bool captureToFile(const wchar_t* path) = 0;
    virtual bool captureToFileAtSize(const wchar_t* path, int unused1, int unused2, const RkGsRect& rect) = 0;
    // Scene files: writes the scene; asks for a scene file and shows it;
    // writes a paged level-of-detail set of `levels` levels into `folder`.
    virtual bool writeScene(const wchar_t* path) = 0;
    virtual void openSceneFile() = 0;
    virtual void exportPagedLod(const wchar_t* folder, int levels) = 0;
    // Tests the visible entities whose boxes overlap, pair by pair.
    virtual void checkSelectionInterference() = 0;
};
