#pragma once

#include <osg/Array>
#include <osg/Geometry>
#include <osg/observer_ptr>

class CHandleStatusControl;

namespace osgGA {
class GUIEventAdapter;
}
namespace osgViewer {
class Viewer;
}

// Small actions that several of the view's handlers share.

// The rubber band's four corners from (sx, sy) to (x, y) in normalized
// window coordinates, in the plane y = 0: (sx, 0, sy), (sx, 0, y), (x, 0, y),
// (x, 0, sy).
osg::ref_ptr<osg::Vec3Array> rubberBandCorners(float sx, float sy, float x, float y);
// Gives the band a new array of those corners and marks its display list
// dirty; nothing for a null band.
void redrawRubberBand(osg::Geometry* band, float sx, float sy, float x, float y);

// What Escape does by the status control's escape action: 8 clears the
// highlight ("_UnHighlightAll"); 9 goes back to the default pick (pick style
// 3, work mode 0); 12 does as 9 when nothing is highlighted and as 8
// otherwise; other actions nothing.
void runEscapeAction(CHandleStatusControl& control);

// A double click of the middle button fits the whole model when the status
// control's middle-double-click action is 7; anything else does nothing.
void runMiddleDoubleClickAction(const osgGA::GUIEventAdapter& event, CHandleStatusControl& control,
                                osgViewer::Viewer* kernel);

// The two-click frame selection: a press on empty space starts it, pointer
// moves without a button draw the rubber band from the press to the
// pointer, and the next left press selects what lies inside and collapses
// the band. A drag (a move with a button held) cancels it, leaving the band
// as last drawn.
class FrameByTwoClicks {
public:
    // The band's geometry, observed, not owned.
    void setRubberBand(osg::Geometry* band) { mRubberBand = band; }
    bool dragging() const { return mDragging; }

    // Keeps the press's normalized position.
    void recordPress(const osgGA::GUIEventAdapter& press);
    // Starts the rectangle at the recorded press.
    void begin() { mDragging = true; }
    // While dragging: a move redraws the band, a drag cancels.
    void follow(const osgGA::GUIEventAdapter& event);
    // Ends the rectangle at the event: selects what lies inside from the
    // recorded press and collapses the band.
    void finish(osgViewer::Viewer* kernel, const osgGA::GUIEventAdapter& event);

private:
    float mStartX = 0.0f;
    float mStartY = 0.0f;
    bool mDragging = false;
    osg::observer_ptr<osg::Geometry> mRubberBand;
};
