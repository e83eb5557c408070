#pragma once

#include "graphics/VistacoreExport.h"

#include <osgGA/DriveManipulator>

// A walking camera that follows the ground, steered by the keyboard: the
// arrow keys (or the keypad's, or '9' and '6' for faster and slower) turn it
// by one degree per event while held and speed it up or slow it down, the
// wheel tilts it, and every frame moves it on at its velocity, set down at
// the manipulator's height above what lies below. Mouse buttons do not steer
// it. Events carry their own times; a step back in time counts as none.
class VISTACORE_API CustomDriveManipulator : public osgGA::DriveManipulator {
public:
    CustomDriveManipulator();

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us) override;

    bool accelerating() const { return mAccelerate; }
    bool decelerating() const { return mDecelerate; }
    bool turningLeft() const { return mTurnLeft; }
    bool turningRight() const { return mTurnRight; }
    double pitch() const { return _pitch; }

protected:
    ~CustomDriveManipulator() override;

private:
    // Records the event as the latest and moves the camera; true when it moved.
    bool recordAndMove(const osgGA::GUIEventAdapter& ea);
    // One movement step from the last two events; true when it moved.
    bool moveOneStep();
    // Sets the camera down on the first scene hit of the segment from `from`
    // to `to` (the height above it, upright on its normal); false when the
    // segment hits nothing.
    bool settleOnGround(const osg::Vec3d& from, const osg::Vec3d& to, osg::Vec3d up, const osg::Vec3d& side);
    bool handleKey(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& us, bool down);

    bool mAccelerate = false;
    bool mDecelerate = false;
    bool mTurnLeft = false;
    bool mTurnRight = false;
};
