#pragma once

#include "graphics/handlers/CustomManipulatorBase.h"
#include "runtime/KtArray.h"

#include <osg/MatrixTransform>
#include <osgViewer/Viewer>

class CHandleStatusControl;
class RkDbExtents;

// The perspective camera manipulator of the 3-D view. It keeps the orbit
// state of its base but moves by picking:
//
// - the wheel moves the eye 20 % of its distance towards (up) or away from
//   (down) the model point under the mouse; close to that point (within 5
//   units on every axis) the next step aims at the next surface along the
//   same mouse ray;
// - a middle drag (or left and right together) keeps the grabbed point under
//   the cursor, also over empty space (the host's current point, else the
//   rotate point, gives the depth);
// - a left drag does what the status control's operation mode says: 1 pan,
//   5 zoom towards the rotate point, 11 free rotation, 14 rotation with the
//   vertical axis fixed; other modes leave it to the next handler;
// - a right drag moves nothing but is handled;
// - rotations turn the camera about the rotate point, which the wheel and
//   the fits set;
// - two directional headlights in the bound light group follow the view.
//
// The fitting and camera-access operations put the camera on a box, a
// rectangle in view coordinates or the whole model.
class VISTACORE_API CustomManipulator : public CustomManipulatorBase {
public:
    // Trackball size 0.3, vertical axis fixed, no throw; the rotate point is
    // the orbit centre.
    explicit CustomManipulator(int flags = DEFAULT_SETTINGS);

    // The base's matrices; the view matrix also re-aims the headlights.
    osg::Matrixd getInverseMatrix() const override;

    // Bindings, each kept without ownership.
    void setViewKernel(osgViewer::Viewer* viewer) { mViewer = viewer; }
    osgViewer::Viewer* viewKernel() const { return mViewer; }
    void setLightGroup(osg::Group* group) { mLightGroup = group; }
    osg::Group* lightGroup() const { return mLightGroup; }
    // Stores the control and takes its operation mode (read live at every drag).
    void setStatusControl(CHandleStatusControl* control);
    // The node that marks the rotate point (none by default).
    void setMarkerNode(osg::MatrixTransform* marker) { mMarker = marker; }
    // Sets the marker's node mask to the low eight bits of `mask`.
    void setMarkerNodeMask(unsigned int mask);
    // Moves the orbit centre by −(dx, dy, dz), in world units.
    void moveCenterBy(float dx, float dy, float dz);

    // The operations of the base.
    void setRotatePoint(const osg::Vec3d& point) override { mRotatePoint = point; }
    osg::Vec3d getRotatePoint() const override { return mRotatePoint; }
    void setHomeByDirection(const osg::Vec3f& eye, const osg::Vec3f& direction, const osg::Vec3f& up) override;
    // Keeps the points as they are, so that a stored camera is shown as stored.
    void setHomeLookAt(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) override;
    // The base's orbit state from eye, centre and up; the look-at given is
    // kept with the state it gave, and read back as given until the camera
    // moves. Read back from the orbit state, a stored camera came out a few
    // steps of a double away from what was stored, and each open and save
    // moved it on.
    void setTransformation(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) override;
    void getTransformation(osg::Vec3d& eye, osg::Vec3d& centre, osg::Vec3d& up) const override;
    using osgGA::TrackballManipulator::getTransformation;
    using osgGA::TrackballManipulator::setTransformation;
    void setFrustum(double left, double right, double bottom, double top, double zNear, double zFar) override;
    void setPerspective(double fovy, double aspect, double zNear, double zFar) override;
    // Keeps the vertical field of view and the depth range, widens the
    // rectangle by tenths of its larger side until it fits the camera's
    // aspect, and puts the near plane through it. Nothing happens without a
    // symmetric perspective of positive aspect.
    void zoomToRectangle(const RkGePoint& min, const RkGePoint& max) override;
    // Fits the extents of the working database's entities (the unit box
    // without any).
    void zoomAll() override;
    void getEyeDirectionUp(osg::Vec3f& eye, osg::Vec3f& direction, osg::Vec3f& up) override;
    void getViewMatrix(osg::Matrixd& matrix) override;
    bool getPerspective(double& fovy, double& aspect, double& zNear, double& zFar) override;
    void getProjectionMatrix(osg::Matrixd& matrix) override;

    // The base's trackball projection, overridable.
    virtual void trackball(osg::Vec3d& axis, float& angle, float p1x, float p1y, float p2x, float p2y);
    // Puts the centre on the box's face nearest the eye and fits the box's
    // view-space rectangle; the rotate point becomes the box's centre. A
    // box flat across the view only moves the centre. The fit is computed in
    // double precision from the viewing direction and the box alone, and a
    // camera that is already fitted to the box stays exactly as it is, so
    // that fitting again (each open of a saved project does) moves nothing.
    virtual void zoomToExtents(const RkDbExtents& extents);
    // The camera's frustum; false when the projection is not one.
    virtual bool getFrustum(double& left, double& right, double& bottom, double& top, double& zNear, double& zFar);

    // The wheel's stepping state: the hits along the last mouse ray, nearest
    // first, and the one now used as rotate point.
    const KtArray<RkGePoint>& wheelHits() const { return mWheelHits; }
    int wheelHitIndex() const { return mWheelHitIndex; }

protected:
    ~CustomManipulator() override;

    bool handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;
    bool performMovement() override;
    bool performMovementRightMouseButton(double eventTimeDelta, double dx, double dy) override;
    void rotateTrackball(float px0, float py0, float px1, float py1, float scale) override;
    void rotateWithFixedVertical(float dx, float dy) override;
    using osgGA::TrackballManipulator::rotateWithFixedVertical;

private:
    // The world movement under the cursor between the last two events, at
    // the depth of what lies under the previous one; false without a viewer.
    bool dragMovement(osg::Vec3d& movement);
    // Moves eye and look-at point by `offset`, keeping the view direction.
    void shiftEye(const osg::Vec3d& offset);
    // Whether the camera's projection is a frustum centred on the view axis.
    bool hasSymmetricPerspective();
    // The frustum (left, right, bottom, top, near, far) and eye distance that
    // fit a w x h rectangle at the camera's field of view and aspect; false
    // when there is none to fit (see zoomToRectangle).
    bool fittedFrustum(double w, double h, double frustum[6], double& distance);
    void showMarkerAtRotatePoint();
    void updateHeadlights(const osg::Matrixd& view) const;

    osgViewer::Viewer* mViewer = nullptr;
    CHandleStatusControl* mStatusControl = nullptr;
    const int* mOperationMode = nullptr;
    osg::Vec3d mRotatePoint;
    osg::MatrixTransform* mMarker = nullptr;
    osg::Group* mLightGroup = nullptr;
    KtArray<RkGePoint> mWheelHits{1000, 1000};
    int mWheelHitIndex = 0;
    KtArray<RkGePoint> mDragHits;
    // The look-at last given to setTransformation and the orbit state it
    // gave; valid while the state is that one.
    struct GivenLookAt {
        bool valid = false;
        osg::Vec3d eye, centre, up;
        osg::Vec3d stateCentre;
        osg::Quat stateRotation;
        double stateDistance = 0.0;
    } mGivenLookAt;
};
