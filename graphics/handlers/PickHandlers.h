#pragma once

#include "graphics/handlers/BaseHandler.h"

#include <osg/Geometry>
#include <osg/observer_ptr>

// The left-button handlers of the 3-D view, each acting in its operation
// mode of the status control and never consuming an event. A left press is
// a push with the left button alone.

// Picks the entity under the pointer on a left press over something, unless
// exactly left Ctrl or left Shift is held: mode 3 toggles it in the
// selection, mode 16 makes it the only selection. A left press over empty
// space (the background) clears the selection in both modes and announces
// it with "SelectedCmds"; with nothing selected it does nothing.
class VISTACORE_API CFPickHandler : public BaseHandler {
public:
    explicit CFPickHandler(osgViewer::Viewer* kernel) : BaseHandler(kernel) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~CFPickHandler() override;
};

// Mode 4: a left drag draws the rubber band from the press to the pointer
// and, on release, selects what lies wholly inside it.
class VISTACORE_API CFrameSawHandler : public BaseHandler {
public:
    explicit CFrameSawHandler(osgViewer::Viewer* kernel) : BaseHandler(kernel) {}

    // The rubber band's geometry (four vertices (x, 0, y) in normalized window
    // coordinates), observed, not owned.
    void setRubberBand(osg::Geometry* geometry) { mRubberBand = geometry; }
    bool dragging() const { return mDragging; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~CFrameSawHandler() override;

private:
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    bool mDragging = false;
    osg::observer_ptr<osg::Geometry> mRubberBand;
};

// Mode 13: a left drag draws the rubber band and, on release, zooms the view
// to the window rectangle it covers.
class VISTACORE_API CFrameScaleHandler : public BaseHandler {
public:
    explicit CFrameScaleHandler(osgViewer::Viewer* kernel) : BaseHandler(kernel) {}

    void setRubberBand(osg::Geometry* geometry) { mRubberBand = geometry; }
    bool dragging() const { return mDragging; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~CFrameScaleHandler() override;

private:
    float mPressX = 0.0f;
    float mPressY = 0.0f;
    float mReleaseX = 0.0f;
    float mReleaseY = 0.0f;
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    osg::observer_ptr<osg::Geometry> mRubberBand;
    bool mDragging = false;
};
