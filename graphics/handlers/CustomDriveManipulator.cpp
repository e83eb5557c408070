/*
 * Turns events into a drive over the ground: key events only switch flags and modes, while frames
 * and mouse events are stored as the latest of a pair and trigger one step. The step reads those
 * flags, updates pitch, velocity and rotation, then probes the scene below the next position and
 * lets the hit decide eye and rotation. Until two events are stored nothing moves, so flushing the
 * pair holds the drive back for one event.
 */
#include "graphics/handlers/CustomDriveManipulator.h"

#include <osg/Notify>

#include <cmath>

using osgGA::GUIEventAdapter;

namespace {

enum class DriveKeyGroup { kNone, kFaster, kSlower, kLeft, kRight };

DriveKeyGroup driveKeyGroup(int key) {
    switch (key) {
    case GUIEventAdapter::KEY_Up:
    case GUIEventAdapter::KEY_KP_Up:
    case '9':
        return DriveKeyGroup::kFaster;
    case GUIEventAdapter::KEY_Down:
    case GUIEventAdapter::KEY_KP_Down:
    case '6':
        return DriveKeyGroup::kSlower;
    case GUIEventAdapter::KEY_Left:
    case GUIEventAdapter::KEY_KP_Left:
        return DriveKeyGroup::kLeft;
    case GUIEventAdapter::KEY_Right:
    case GUIEventAdapter::KEY_KP_Right:
        return DriveKeyGroup::kRight;
    default:
        return DriveKeyGroup::kNone;
    }
}

}  // namespace

CustomDriveManipulator::CustomDriveManipulator() = default;

CustomDriveManipulator::~CustomDriveManipulator() = default;

bool CustomDriveManipulator::handle(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) {
    switch (ea.getEventType()) {
    case GUIEventAdapter::FRAME:
        if (recordAndMove(ea)) us.requestRedraw();
        return false;
    case GUIEventAdapter::RESIZE:
        // The library's start looks for the ground and needs a scene to look in.
        if (getNode()) {
            init(ea, us);
        } else {
            // Drops the stored pair, so the next step cannot span the time before the resize.
            flushMouseEventStack();
        }
        us.requestRedraw();
        return true;
    default:
        break;
    }
    // Tested only here, so the frames and resizes above are dealt with even when another handler
    // has taken them.
    if (ea.getHandled()) return false;

    switch (ea.getEventType()) {
    case GUIEventAdapter::PUSH:
    case GUIEventAdapter::RELEASE:
    case GUIEventAdapter::DRAG:
    case GUIEventAdapter::MOVE:
    case GUIEventAdapter::SCROLL:
        // Keeps frames coming, since they carry the camera on once the mouse rests.
        us.requestContinuousUpdate(true);
        if (recordAndMove(ea)) us.requestRedraw();
        return true;
    case GUIEventAdapter::KEYDOWN:
        return handleKey(ea, us, true);
    case GUIEventAdapter::KEYUP:
        return handleKey(ea, us, false);
    default:
        return false;
    }
}

bool CustomDriveManipulator::handleKey(const GUIEventAdapter& ea, osgGA::GUIActionAdapter& us, bool down) {
    const int key = ea.getKey();
    if (down && key == GUIEventAdapter::KEY_Space) {
        flushMouseEventStack();
        home(ea, us);
        return true;
    }
    if (down && key == 'q') {
        _speedMode = USE_MOUSE_Y_FOR_SPEED;
        return true;
    }
    if (down && key == 'a') {
        _speedMode = USE_MOUSE_BUTTONS_FOR_SPEED;
        return true;
    }
    switch (driveKeyGroup(key)) {
    case DriveKeyGroup::kFaster:
        // The flag follows the key, so repeated presses change nothing and the speeding up ends
        // with the release.
        mAccelerate = down;
        return true;
    case DriveKeyGroup::kSlower:
        mDecelerate = down;
        return true;
    case DriveKeyGroup::kLeft:
        mTurnLeft = down;
        return true;
    case DriveKeyGroup::kRight:
        mTurnRight = down;
        return true;
    case DriveKeyGroup::kNone:
        break;
    }
    return false;
}

bool CustomDriveManipulator::recordAndMove(const GUIEventAdapter& ea) {
    _ga_t1 = _ga_t0;
    _ga_t0 = &ea;
    return moveOneStep();
}

bool CustomDriveManipulator::moveOneStep() {
    if (!_ga_t0.valid() || !_ga_t1.valid()) return false;

    double dt = _ga_t0->getTime() - _ga_t1->getTime();
    if (dt < 0.0) {
        OSG_INFO << "warning dt = " << dt << std::endl;
        dt = 0.0;
    }

    // The older event's wheel motion counts, for the time until the next event: 0.02 s tilts by
    // 0.01 radians. The tilt is kept apart from _rotation and so does not bend the direction of
    // travel.
    if (_ga_t1->getScrollingMotion() == GUIEventAdapter::SCROLL_UP) {
        _pitch += 0.5 * dt;
    } else if (_ga_t1->getScrollingMotion() == GUIEventAdapter::SCROLL_DOWN) {
        _pitch -= 0.5 * dt;
    }

    const double acceleration = _height * 10.0;
    // In this mode each step sets the velocity anew, so a held key adds only that step's share;
    // otherwise it accumulates and outlasts the key. With a height of 2, a key held for 0.1 s adds
    // 2.
    if (_speedMode == USE_MOUSE_Y_FOR_SPEED) _velocity = _height * _ga_t0->getYnormalized();

    osg::Matrixd rotation;
    rotation.makeRotate(_rotation);
    const osg::Vec3d up = osg::Vec3d(0.0, 1.0, 0.0) * rotation;
    // Taken before the turn: this step still travels along the old heading.
    const osg::Vec3d look = osg::Vec3d(0.0, 0.0, -1.0) * rotation;

    double yaw = 0.0;
    // One degree per step whatever dt is; right wins when both keys are held.
    if (mTurnRight) {
        yaw = -osg::DegreesToRadians(1.0);
    } else if (mTurnLeft) {
        yaw = osg::DegreesToRadians(1.0);
    }
    if (mAccelerate) _velocity += dt * acceleration;
    if (mDecelerate) _velocity -= dt * acceleration;

    _rotation = _rotation * osg::Quat(yaw, up);
    rotation.makeRotate(_rotation);
    // Taken after the turn, so that settling on the ground faces the new heading.
    const osg::Vec3d side = osg::Vec3d(1.0, 0.0, 0.0) * rotation;

    const double distance = _velocity * dt;
    if (std::fabs(distance) > 1e-8) {
        // Look for the ground below the point ahead, then further down.
        const osg::Vec3d ahead = _eye + look * distance;
        // With a height of 2 this reaches 10 below the point ahead. If the deeper probe misses
        // too, the camera moves straight along its old heading.
        const osg::Vec3d below = ahead - up * (_height * 5.0);
        if (!settleOnGround(ahead, below, up, side)) {
            const osg::Vec3d deep = below - getUpVector(getCoordinateFrame(below)) * (2.0 * _modelScale);
            if (!settleOnGround(below, deep, up, side)) _eye += look * distance;
        }
    }
    return true;
}

bool CustomDriveManipulator::settleOnGround(const osg::Vec3d& from, const osg::Vec3d& to, osg::Vec3d up,
                                            const osg::Vec3d& side) {
    // Without a scene nothing lies below (the library's test needs one).
    if (!getNode()) return false;
    osg::Vec3d point;
    osg::Vec3d normal;
    if (!intersect(from, to, point, normal)) return false;
    // Flips a normal that points away from the camera's up, so the winding of the face hit does
    // not matter.
    up = up * normal > 0.0 ? normal : -normal;
    const osg::Vec3d eye = point + up * _height;
    // Up cross side gives forward: (0,1,0) ^ (1,0,0) is (0,0,-1), the view direction of an
    // unrotated camera.
    const osg::Vec3d look = up ^ side;
    computePosition(eye, eye + look, up);
    return true;
}
