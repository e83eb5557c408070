#pragma once

#include "graphics/VistacoreExport.h"

#include <osgGA/FlightManipulator>

// A flying camera steered by the mouse: the pointer's offset from the window
// centre pitches and rolls it by 3 degrees per second per unit of
// normalised offset; the buttons speed it up, stop it or slow it down as the
// library's flight camera does. A banked camera yaws when the yaw mode says so.
class VISTACORE_API CustomFlightManipulator : public osgGA::FlightManipulator {
public:
    explicit CustomFlightManipulator(int flags = UPDATE_MODEL_SIZE | COMPUTE_HOME_USING_BBOX);

protected:
    ~CustomFlightManipulator() override;

    bool performMovement() override;
};
