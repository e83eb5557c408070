#pragma once

#include "math/interp/ChaZhi.h"
#include "math/interp/InterpkitExport.h"

#include <vector>

// Radial-basis interpolation with the multiquadric sqrt(r^2 + 1): the weights
// are solved once at SetSamplePt, so each evaluation is a sum over the samples
// and the interpolant reproduces every sample at its own position.
class INTERPKIT_API CChaZhiJingXiang : public CChaZhi {
public:
    // No samples, no weights.
    CChaZhiJingXiang();
    ~CChaZhiJingXiang() override;

    // Stores the samples and solves the weights; a singular (or too large)
    // system leaves no weights, which later evaluations report as false.
    void SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) override;
    // Each position in order through the one-position form; false (later z
    // unwritten) at the first position that fails, true otherwise and for n = 0.
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override;
    // The radial-basis value at (x, y); false (z untouched) when there are no weights, no
    // samples, or the value is not a finite number.
    bool CalUnkonwnPt(double x, double y, double& z) const override;

private:
    bool GenerateMatrix();
    void ClearMatrix();

    std::vector<double> m_vecWeights;  // empty means no weights
};
