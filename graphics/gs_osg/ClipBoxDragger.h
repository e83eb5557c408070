#pragma once

#include "graphics/VistacoreExport.h"

#include <osgManipulator/TabBoxTrackballDragger>

// The section box's dragger: the box with its face and tab handles and the
// trackball that turns it. The trackball keeps its size on the screen, and
// its sphere is invisible: on a small view the sphere stands out of the box
// and lies in front of the faces the user sees. A press whose first hit is
// that sphere and that meets the box behind it therefore goes to the box, as
// the faces under the pointer say; a press on a ring, or on the sphere where
// no face lies behind it, still turns the box.
class VISTACORE_API ClipBoxDragger : public osgManipulator::TabBoxTrackballDragger {
public:
    ClipBoxDragger() = default;

    META_OSGMANIPULATOR_Object(osgCore, ClipBoxDragger)

    // Passes the event to the box's handles when the press went to them past
    // the trackball's sphere, else as the composite dragger does.
    bool handle(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& event,
                osgGA::GUIActionAdapter& actions) override;

protected:
    ~ClipBoxDragger() override = default;

private:
    // The index of the hit that meets the box when the first hit is the
    // trackball's sphere; -1 otherwise.
    int boxHitBehindSphere(const osgManipulator::PointerInfo& pointer) const;

    // The box's hit for the press being dragged, or -1.
    int m_nBoxHit = -1;
};
