#pragma once

#include "math/interp/ChaZhi.h"

#include <vector>

// Sample arrays in the form the interpolators take; they outlive the
// interpolator they are handed to.
struct Samples {
    std::vector<double> x, y, z;
    unsigned long size() const { return static_cast<unsigned long>(x.size()); }
    void add(double px, double py, double pz) {
        x.push_back(px);
        y.push_back(py);
        z.push_back(pz);
    }
    void handTo(CChaZhi& interpolator) const { interpolator.SetSamplePt(size(), x.data(), y.data(), z.data()); }
};
