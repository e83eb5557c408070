#pragma once

#include "graphics/VistacoreExport.h"

#include <osgGA/TrackballManipulator>

// The camera manipulator of the view's off-screen rendering: a trackball
// that updates the model size and takes the wheel, whatever flags it is
// given; it is placed by its home position and the view's home().
class VISTACORE_API OffScreenManipulator : public osgGA::TrackballManipulator {
public:
    explicit OffScreenManipulator(int flags = DEFAULT_SETTINGS);

protected:
    ~OffScreenManipulator() override;
};
