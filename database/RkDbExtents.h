#pragma once

#include "database/MurovantexExport.h"
#include "geometry/RkGePoint.h"
#include "runtime/VandErrorStatus.h"

class RkGeMatrix;
class RkGeVector;

// Axis-aligned extents: minimum, maximum and centre point. A default extents
// is the unit box; there is no empty state.
class MUROVANTEX_API RkDbExtents {
public:
    // Minimum (0, 0, 0), maximum (1, 1, 1), centre (0.5, 0.5, 0.5).
    RkDbExtents();
    // The two points and their centre.
    RkDbExtents(const RkGePoint& minPoint, const RkGePoint& maxPoint);
    // The other's minimum and maximum, with the centre computed again.
    RkDbExtents(const RkDbExtents& other);
    // Copies all three points.
    RkDbExtents& operator=(const RkDbExtents& other);

    RkGePoint minPoint() const { return mMin; }
    RkGePoint maxPoint() const { return mMax; }
    RkGePoint mcenter() const { return mCenter; }

    // Stores both points; answers eOk with the centre renewed when the box is
    // valid, otherwise eInvalidInput with the old centre kept.
    Vand::ErrorStatus set(const RkGePoint& minPoint, const RkGePoint& maxPoint);
    // Per axis: a coordinate below the minimum moves the minimum, otherwise one
    // above the maximum moves the maximum. The centre is not renewed.
    void addPoint(const RkGePoint& point);
    // Adds the other's minimum and maximum, then renews the centre.
    void addExt(const RkDbExtents& other);
    // eBoxesMeet when the boxes overlap or touch on all three axes, else
    // eBoxesApart (a coordinate that is not a number never meets).
    Vand::ErrorStatus compare(const RkDbExtents& other) const;
    // True when the maximum is at least the minimum on every axis (a flat or
    // one-point box is valid; a not-a-number coordinate is not).
    bool isValidExtends() const;
    // Leave the extents unchanged.
    void transformBy(const RkGeMatrix&) {}
    void expandBy(const RkGeVector&) {}

private:
    void renewCenter();

    RkGePoint mMin;
    RkGePoint mMax;
    RkGePoint mCenter;
};
