#pragma once

#include <osgGA/TrackballManipulator>

#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"

// The base of the view's perspective and orthographic camera manipulators:
// the operations through which the view kernel and the handlers reach the
// camera without knowing which of the two the view uses. Each does nothing
// here; the getters leave their outputs alone, getRotatePoint answers the
// origin and getPerspective false. The class keeps the trackball's identity.
class VISTACORE_API CustomManipulatorBase : public osgGA::TrackballManipulator {
public:
    explicit CustomManipulatorBase(int flags = DEFAULT_SETTINGS) : osgGA::TrackballManipulator(flags) {}

    // The point rotations turn about and the wheel moves towards.
    virtual void setRotatePoint(const osg::Vec3d& /*point*/) {}
    virtual osg::Vec3d getRotatePoint() const { return osg::Vec3d(); }
    // Home position from an eye, a direction (centre = eye + direction) and an up.
    virtual void setHomeByDirection(const osg::Vec3f& /*eye*/, const osg::Vec3f& /*direction*/,
                                    const osg::Vec3f& /*up*/) {}
    // Stores the home position; the camera moves at the next home(). The
    // points come in double precision, as a model file or a viewpoint holds
    // them; a manipulator keeps them at the precision it holds its camera in.
    virtual void setHomeLookAt(const osg::Vec3d& /*eye*/, const osg::Vec3d& /*centre*/, const osg::Vec3d& /*up*/) {}
    // Projections of the bound viewer's camera.
    virtual void setFrustum(double /*left*/, double /*right*/, double /*bottom*/, double /*top*/, double /*zNear*/,
                            double /*zFar*/) {}
    virtual void setPerspective(double /*fovy*/, double /*aspect*/, double /*zNear*/, double /*zFar*/) {}
    // Fits a rectangle given in view coordinates; fits the whole model.
    virtual void zoomToRectangle(const RkGePoint& /*min*/, const RkGePoint& /*max*/) {}
    virtual void zoomAll() {}
    // Eye, unit viewing direction and up of the camera.
    virtual void getEyeDirectionUp(osg::Vec3f& /*eye*/, osg::Vec3f& /*direction*/, osg::Vec3f& /*up*/) {}
    virtual void getViewMatrix(osg::Matrixd& /*matrix*/) {}
    // The camera's symmetric perspective; false when it has none.
    virtual bool getPerspective(double& /*fovy*/, double& /*aspect*/, double& /*zNear*/, double& /*zFar*/) {
        return false;
    }
    virtual void getProjectionMatrix(osg::Matrixd& /*matrix*/) {}

protected:
    ~CustomManipulatorBase() override = default;

    // A release ends the drag where the last drag event left the camera. The
    // trackball base, when the pointer was still moving at the release,
    // applies the last movement once more to start a throw, even with
    // throw off: a quick release after a pan left the grabbed point a step
    // beyond the pointer, and a rotation turned one step too far.
    bool handleMouseRelease(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override {
        if (getAllowThrow()) return osgGA::TrackballManipulator::handleMouseRelease(ea, us);
        flushMouseEventStack();
        addMouseEvent(ea);
        us.requestContinuousUpdate(false);
        _thrown = false;
        return true;
    }
};
