/*
 * Chooses at each press whether the box or the composite dragger gets the drag, and keeps the
 * choice in m_nBoxHit until the release. boxHitBehindSphere counts the steps along a copy of the
 * hit list to the box, and handle takes as many steps again for each event of the drag.
 */
#include "graphics/gs_osg/ClipBoxDragger.h"

#include <osgManipulator/RotateSphereDragger>

namespace {

// Whether the current hit's path runs through a sphere dragger below `trackball`.
bool hitsSphereOf(const osgManipulator::PointerInfo& pointer, const osg::Node* trackball) {
    if (pointer.completed() || !trackball || !pointer.contains(trackball)) return false;
    for (const osg::Node* node : pointer._hitIter->first)
        if (dynamic_cast<const osgManipulator::RotateSphereDragger*>(node)) return true;
    return false;
}

}  // namespace

int ClipBoxDragger::boxHitBehindSphere(const osgManipulator::PointerInfo& pointer) const {
    osgManipulator::PointerInfo hits(pointer);
    if (!hitsSphereOf(hits, _trackballDragger.get())) return -1;
    // Hit 0 is the sphere. With the sphere's far side as hit 1 and a box face as hit 2, the answer
    // is 2.
    for (int index = 1; !hits.completed(); ++index) {
        hits.next();
        if (!hits.completed() && hits.contains(_tabBoxDragger.get())) return index;
    }
    return -1;
}

bool ClipBoxDragger::handle(const osgManipulator::PointerInfo& pointer, const osgGA::GUIEventAdapter& event,
                            osgGA::GUIActionAdapter& actions) {
    if (event.getEventType() == osgGA::GUIEventAdapter::PUSH) m_nBoxHit = boxHitBehindSphere(pointer);
    if (m_nBoxHit < 0 || !_tabBoxDragger) return TabBoxTrackballDragger::handle(pointer, event, actions);
    // The dragger gives every event of a drag the hits of its press, from the first.
    osgManipulator::PointerInfo atBox(pointer);
    for (int index = 0; index < m_nBoxHit && !atBox.completed(); ++index) atBox.next();
    const bool handled = !atBox.completed() && _tabBoxDragger->handle(atBox, event, actions);
    // Reset only after the box has handled the release, so that it sees the drag end.
    if (event.getEventType() == osgGA::GUIEventAdapter::RELEASE) m_nBoxHit = -1;
    return handled;
}
