#pragma once

#include "database/MurovantexExport.h"

// A 2-D point, used for texture coordinates.
class MUROVANTEX_API RkGePoint2d {
public:
    // (0, 0).
    RkGePoint2d() = default;
    RkGePoint2d(double px, double py) : x(px), y(py) {}

    // Stores both coordinates; answers the point.
    RkGePoint2d& set(double px, double py) {
        x = px;
        y = py;
        return *this;
    }
    // New points with both coordinates multiplied or divided (a zero divisor
    // gives the floating-point results).
    RkGePoint2d operator*(double s) const { return {x * s, y * s}; }
    RkGePoint2d operator/(double s) const { return {x / s, y / s}; }
    RkGePoint2d& operator*=(double s) { return set(x * s, y * s); }
    RkGePoint2d& operator/=(double s) { return set(x / s, y / s); }
    // Coordinate 0 (x) or 1 (y); other indexes are outside the point.
    double operator[](unsigned i) const { return i == 0 ? x : y; }
    double& operator[](unsigned i) { return i == 0 ? x : y; }

    double x = 0.0;
    double y = 0.0;
};
