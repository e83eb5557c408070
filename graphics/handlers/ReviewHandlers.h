#pragma once

#include "graphics/handlers/BaseHandler.h"

#include <osg/Geometry>

#include <cstdint>
#include <functional>

// The selection keys and clicks of a model-review tool: Ctrl+A (key value
// 1) highlights everything ("_HighlightAll"); a left click (left button
// alone) with left Ctrl alone or left Shift alone adds the entity under the
// pointer to the highlight, any other click in operation mode 3 clears the
// highlight ("_UnHighlightAll") and then picks; a middle double click fits
// the whole model when that action is 7; Escape collapses the selection
// rectangle, never closes the viewer and acts by the escape action; Delete
// runs "deleteselected" when the delete action is 10. Escape and Delete are
// consumed, nothing else is. Off until enabled; acts only with a kernel and
// a status control.
class VISTACORE_API CReviewOperHandler : public BaseHandler {
public:
    explicit CReviewOperHandler(osgViewer::Viewer* kernel) : BaseHandler(kernel) {}

    // The selection rectangle's geometry that Escape collapses, or null.
    void setRubberBand(osg::Geometry* band) { mRubberBand = band; }

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using BaseHandler::handle;

protected:
    ~CReviewOperHandler() override;

private:
    void press(const osgGA::GUIEventAdapter& ea);
    bool key(int key);

    osg::ref_ptr<osg::Geometry> mRubberBand;
};

// Tells a window that the user pressed a mouse button in the view (any
// button), so that it can hide or refresh its tool tip: the message
// WM_USER + 1 with both parameters 0. The message is posted, never waited
// for: the view's events may be handled on its rendering thread while the
// window's thread waits for that thread to stop. Never consumes an event.
class VISTACORE_API ShowToolTipsHandler : public osgGA::GUIEventHandler {
public:
    // WM_USER + 1.
    static constexpr uint32_t kPressNotice = 0x0400 + 1;
    // Queues a message for the window's own thread and returns at once (for
    // a window of the UI layer: platform::ui::postWindowMessage).
    using PostToWindow = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

    // `window` may be empty: then nothing is told.
    explicit ShowToolTipsHandler(PostToWindow window = {}) : mWindow(std::move(window)) {}

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    using osgGA::GUIEventHandler::handle;

protected:
    ~ShowToolTipsHandler() override;

private:
    PostToWindow mWindow;
};
