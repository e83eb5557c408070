#pragma once

#include "geometry/RkGeBox.h"
#include "graphics/handlers/CustomManipulatorBase.h"
#include "graphics/handlers/ViewWindowGeometry.h"

#include <osgViewer/Viewer>

// A rectangle in view coordinates: two corners (x1, y1) and (x2, y2).
struct OrthoViewRect {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
};

// The orthographic camera manipulator of the 3-D view: a fixed look-at
// (eye, centre, up) and an orthographic box that its operations change. A
// middle drag pans, the wheel zooms about the cursor (to 90 % up, 110 %
// down), a resize keeps the scale, and rectangles in the window or in view
// coordinates can be shown to fill the window. It never rotates.
//
// Window pixels are the window's client coordinates, y growing downwards.
// While the window's client area is empty (a minimised window, or one not
// sized yet) resizes, fits and conversions change nothing and convert to 0.
class VISTACORE_API CustomManipulatorOrtho3D : public CustomManipulatorBase {
public:
    // Eye (0, 0, 50000) looking at the origin with up +y; the box ±50000,
    // not yet applied to the camera; no throw.
    CustomManipulatorOrtho3D();

    // The camera's position (the inverse look-at) and the view matrix.
    osg::Matrixd getMatrix() const override;
    osg::Matrixd getInverseMatrix() const override;

    void setHomeByDirection(const osg::Vec3f& eye, const osg::Vec3f& direction, const osg::Vec3f& up) override;
    // Stores the fixed look-at; the view follows at the next camera update.
    void setHomeLookAt(const osg::Vec3d& eye, const osg::Vec3d& centre, const osg::Vec3d& up) override;

    // Projection (−width/2, width/2, −height/2, height/2, 1, 1000) when both
    // are positive, else nothing; answers 0.
    virtual int setOrthoSize(double width, double height);
    virtual RkGsRect worldRectToScreen(const OrthoViewRect& rect);
    // No effect; answers 0.
    virtual int worldLengthToPixels(double length);
    // A view point's window pixel (truncated), and a window pixel's view point (z 0).
    virtual void worldToScreen(const RkGePoint& point, int32_t& x, int32_t& y);
    virtual OrthoViewRect screenRectToWorld(const RkGsRect& rect);
    // The view length that n pixels cover, with the sign of n.
    virtual double pixelsToWorldLength(int n);
    virtual RkGePoint screenToWorld(int32_t x, int32_t y);
    // Shows the rectangle (fitted to the window's aspect) in the window.
    virtual void showWorldRect(const OrthoViewRect& rect);
    virtual void showScreenRect(const RkGsRect& rect);
    // Grows the rectangle about its centre to the window's aspect: its width
    // stays in a tall or square window, its height in a wide one.
    virtual void fitRectToWindow(OrthoViewRect& rect);

    void setViewKernel(osgViewer::Viewer* viewer) { mViewer = viewer; }
    // Binds the window and reads its client rectangle and that rectangle's screen form.
    void setWindow(ViewWindowGeometry* window);

    const RkGeBox& orthoBox() const { return mOrthoBox; }
    const RkGsRect& clientRect() const { return mClientRect; }

protected:
    ~CustomManipulatorOrtho3D() override;

    bool handleResize(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;
    bool handleMouseWheel(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;
    bool performMovement() override;

private:
    // Sets the orthographic projection on the camera and stores it in the box.
    void applyOrtho(double left, double right, double bottom, double top, double zNear, double zFar);
    bool hasClientArea() const;
    // Reads the window's client rectangle and its screen form.
    void readWindowRects();

    osg::Vec3f mEye{0.0f, 0.0f, 50000.0f};
    osg::Vec3f mCentre{0.0f, 0.0f, 0.0f};
    osg::Vec3f mUp{0.0f, 1.0f, 0.0f};
    RkGeBox mOrthoBox{-50000.0, -50000.0, -50000.0, 50000.0, 50000.0, 50000.0};
    RkGsRect mClientRect;
    RkGsRect mScreenRect;
    osgViewer::Viewer* mViewer = nullptr;
    ViewWindowGeometry* mWindow = nullptr;
};
