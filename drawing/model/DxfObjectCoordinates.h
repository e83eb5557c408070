#pragma once

// The object coordinate system (OCS) of a planar DXF entity. CIRCLE, ARC,
// TEXT, SOLID, INSERT, LWPOLYLINE and 2-D POLYLINE records give their points
// in the plane of their extrusion direction (groups 210, 220, 230; (0, 0, 1)
// when absent), whose axes DXF derives from that direction by its arbitrary
// axis algorithm. A mirrored entity of a CAD program carries (0, 0, -1): its
// x axis is the world's -x. The drawing holds world coordinates, so the
// readers bring such points, angles and turning directions into the world
// when the record is read.

#include "drawing/model/AcadEntities.h"

#include <cstdint>
#include <string_view>

namespace drawing {

// The extrusion direction groups of a record as they are read.
struct DxfExtrusion {
    double x = 0.0;  // 210
    double y = 0.0;  // 220
    double z = 1.0;  // 230

    // Stores a group 210, 220 or 230; false for any other code.
    bool ReadGroup(int32_t code, std::string_view value);
};

class DxfObjectCoordinates {
public:
    // The system of an extrusion direction; a direction too short to have a
    // plane (or not a number) gives the world's.
    static DxfObjectCoordinates FromExtrusion(const DxfExtrusion& extrusion);

    // True when the system is the world's: nothing to convert.
    bool IsWorld() const { return m_world; }
    // True when an angle measured counter-clockwise in the object's plane
    // turns clockwise seen from above the world (the plane's normal points
    // down): arcs, bulges and a reference's y axis turn the other way.
    bool Mirrors() const { return m_az[2] < 0.0; }
    // The world point of an object point.
    DxfPoint3 ToWorld(const DxfPoint3& point) const;
    // The object point of a world point (ToWorld undone).
    DxfPoint3 ToObject(const DxfPoint3& point) const;
    // The direction, in degrees counter-clockwise from the world's x axis
    // in plan, of the object direction at `degrees` from the object's x axis;
    // in [0, 360).
    double AngleToWorld(double degrees) const;

private:
    bool m_world = true;
    double m_ax[3] = {1.0, 0.0, 0.0};
    double m_ay[3] = {0.0, 1.0, 0.0};
    double m_az[3] = {0.0, 0.0, 1.0};
};

}  // namespace drawing
