/*
 * Advances a free-flying camera over the time between the last two events: held buttons first
 * alter the velocity, then the pointer's offset gives small turns about the camera's own axes.
 * Both the move and the turns start from the rotation before the step.
 */
#include "graphics/handlers/CustomFlightManipulator.h"

#include <osg/Notify>

#include <cmath>

using osgGA::GUIEventAdapter;

CustomFlightManipulator::CustomFlightManipulator(int flags) : osgGA::FlightManipulator(flags) {}

CustomFlightManipulator::~CustomFlightManipulator() = default;

bool CustomFlightManipulator::performMovement() {
    if (!_ga_t0.valid() || !_ga_t1.valid()) return false;

    double dt = _ga_t0->getTime() - _ga_t1->getTime();
    if (dt < 0.0) {
        OSG_WARN << "Manipulator warning: eventTimeDelta = " << dt << std::endl;
        dt = 0.0;
    }

    // The older event tells what was held during the interval. Masks are compared whole, so other
    // combinations leave the velocity alone.
    const unsigned int buttons = _ga_t1->getButtonMask();
    if (buttons == GUIEventAdapter::LEFT_MOUSE_BUTTON) {
        performMovementLeftMouseButton(dt, 0.0, 0.0);
    } else if (buttons == GUIEventAdapter::MIDDLE_MOUSE_BUTTON ||
               buttons == (GUIEventAdapter::LEFT_MOUSE_BUTTON | GUIEventAdapter::RIGHT_MOUSE_BUTTON)) {
        performMovementMiddleMouseButton(dt, 0.0, 0.0);
    } else if (buttons == GUIEventAdapter::RIGHT_MOUSE_BUTTON) {
        performMovementRightMouseButton(dt, 0.0, 0.0);
    }

    // The pointer's position in the window, not its motion, steers.
    const float dx = _ga_t0->getXnormalized();
    const float dy = _ga_t0->getYnormalized();

    osg::Matrixd rotation;
    rotation.makeRotate(_rotation);
    const osg::Vec3d up = osg::Vec3d(0.0, 1.0, 0.0) * rotation;
    const osg::Vec3d look = osg::Vec3d(0.0, 0.0, -1.0) * rotation;
    osg::Vec3d side = look ^ up;
    side.normalize();

    // The minus lowers the nose while the pointer is above the centre: at the top edge, 0.5 s
    // gives 1.5 degrees.
    const double pitch = osg::DegreesToRadians(-(dy * 3.0 * dt));
    const double roll = osg::DegreesToRadians(dx * 3.0 * dt);
    osg::Quat delta = osg::Quat(pitch, side) * osg::Quat(roll, look);

    if (_yawMode == YAW_AUTOMATICALLY_WHEN_BANKED) {
        const osg::Vec3d worldUp = getUpVector(getCoordinateFrame(_eye));
        // Negative when banked right, which yaws the camera right: 0.2 radians of bank over 0.1 s
        // turn it by 0.02.
        const float bank = std::asin(static_cast<float>(side * worldUp));
        delta = delta * osg::Quat(bank * dt, worldUp);
    }

    _eye += look * (_velocity * dt);
    // The turn axes are in world coordinates, so the delta is applied after the current rotation.
    _rotation = _rotation * delta;
    return true;
}
