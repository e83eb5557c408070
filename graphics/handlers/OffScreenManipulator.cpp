/*
 * Fixes the trackball's flags at construction; the unnamed argument is never read.
 */
#include "graphics/handlers/OffScreenManipulator.h"

OffScreenManipulator::OffScreenManipulator(int)
    : osgGA::TrackballManipulator(UPDATE_MODEL_SIZE | PROCESS_MOUSE_WHEEL) {}

OffScreenManipulator::~OffScreenManipulator() = default;
