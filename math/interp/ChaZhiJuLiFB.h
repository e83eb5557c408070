#pragma once

#include "math/interp/ChaZhi.h"
#include "math/interp/InterpkitExport.h"

// Inverse-distance interpolation with power 2 (weights 1 / squared plan
// distance). A position that coincides with a sample answers that sample's z.
class INTERPKIT_API CChaZhiJuLiFB : public CChaZhi {
public:
    // No samples.
    CChaZhiJuLiFB();
    ~CChaZhiJuLiFB() override;

    // Stores the samples and resets the settings to all samples (false, 6).
    void SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) override;
    // Each position in order through the one-position form; true whatever
    // the single results, except false when there are no samples at all.
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override;
    // The inverse-distance value at (x, y); false with z untouched when no
    // sample takes part or the value is not a finite number.
    bool CalUnkonwnPt(double x, double y, double& z) const override;

    // When set and there are more samples than nNearestCount, only the
    // nNearestCount nearest samples take part. Write after SetSamplePt.
    bool bNearestOnly = false;
    unsigned int nNearestCount = 6;
};
