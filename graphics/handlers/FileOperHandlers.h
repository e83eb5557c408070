#pragma once

#include "graphics/handlers/BaseHandler.h"
#include "graphics/handlers/HandlerActions.h"

#include <osg/Node>

// Two further handlers of the 3-D view that combine clicks, a two-click
// frame selection and keys. A press on empty space starts the frame when
// the status control's frameSelectOnEmpty is set; pointer moves draw it and
// the next left press selects what it holds; a drag cancels it. Both are
// off until enabled and act only with a kernel and a status control.

// Left clicks pick, adding to the selection in operation mode 3; a middle
// double click fits the whole model when that action is 7; keys: Escape by
// the escape action (Escape never closes the viewer), Delete erases the
// selection when the delete action is 10, 'p' frames the model root, 'a'
// zooms to a fixed window rectangle at the origin's depth, 'c' looks at the
// model from the front, 'e' goes to the recomputed home position. The keys
// it handles are consumed; nothing else is.
class VISTACORE_API FCadHandles : public osgGA::GUIEventHandler {
public:
    explicit FCadHandles(osgViewer::Viewer* kernel, osg::Node* modelRoot = nullptr)
        : mModelRoot(modelRoot), mKernel(kernel) {}

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool enabled() const { return mEnabled; }
    void setStatusControl(CHandleStatusControl* control) { mStatusControl = control; }
    // The node whose bounds 'p' and 'c' frame, or null.
    void setModelRoot(osg::Node* root) { mModelRoot = root; }
    // The rubber band's geometry (observed, not owned), or null to draw none.
    void setRubberBand(osg::Geometry* band) { mFrame.setRubberBand(band); }
    bool dragging() const { return mFrame.dragging(); }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::GUIEventHandler::handle;

protected:
    ~FCadHandles() override;

private:
    void press(const osgGA::GUIEventAdapter& ea);
    bool key(int key);
    // The sphere around the model root's box (its own bound when the box is
    // not valid); false without a model root.
    bool modelBound(osg::BoundingSphere& bound) const;
    void frontView();

    osg::ref_ptr<osg::Node> mModelRoot;
    osgViewer::Viewer* mKernel = nullptr;
    CHandleStatusControl* mStatusControl = nullptr;
    bool mEnabled = false;
    FrameByTwoClicks mFrame;
};

// Left clicks pick by the usual conventions: a plain click replaces the
// selection in operation mode 3, with left Ctrl alone it toggles the entity,
// with left Shift alone it adds it. Never consumes an event.
class VISTACORE_API CFileOperHandler : public BaseHandler {
public:
    explicit CFileOperHandler(osgViewer::Viewer* kernel) : BaseHandler(kernel) {}

    void setRubberBand(osg::Geometry* band) { mFrame.setRubberBand(band); }
    bool dragging() const { return mFrame.dragging(); }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~CFileOperHandler() override;

private:
    FrameByTwoClicks mFrame;
};
