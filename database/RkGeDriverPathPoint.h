#pragma once

#include "database/MurovantexExport.h"

// A point of a driving path: eight values in a fixed order, filed as eight
// doubles. A default point is all zero.
class MUROVANTEX_API RkGeDriverPathPoint {
public:
    RkGeDriverPathPoint() = default;
    RkGeDriverPathPoint(double v0, double v1, double v2, double v3, double v4, double v5, double v6, double v7) {
        set(v0, v1, v2, v3, v4, v5, v6, v7);
    }

    // Stores the eight values in order; answers the point.
    RkGeDriverPathPoint& set(double v0, double v1, double v2, double v3, double v4, double v5, double v6,
                             double v7) {
        const double values[8] = {v0, v1, v2, v3, v4, v5, v6, v7};
        for (int i = 0; i < 8; ++i) mValues[i] = values[i];
        return *this;
    }
    // Value i (0-7).
    double value(int i) const { return mValues[i]; }
    // Sets value i (0-7).
    void setValue(int i, double v) { mValues[i] = v; }

private:
    double mValues[8] = {};
};
