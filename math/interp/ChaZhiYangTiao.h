#pragma once

#include "math/interp/ChaZhi.h"
#include "math/interp/InterpkitExport.h"

#include <vector>

// Plan spline with the kernel U(r^2) = r^2 ln(r^2 + 0.001) and an affine
// part; the coefficients are solved once at SetSamplePt and the spline
// reproduces every sample at its own position.
class INTERPKIT_API CChaZhiYangTiao : public CChaZhi {
public:
    // No samples, no weights.
    CChaZhiYangTiao();
    ~CChaZhiYangTiao() override;

    // Stores the samples and solves the coefficients; a singular (or too
    // large) system leaves no weights. With n = 0 the old weights stay but
    // every evaluation answers false.
    void SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) override;
    // Each position in order through the one-position form; false (later z
    // unwritten) at the first position that fails, true otherwise and for n = 0.
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override;
    // The spline value at (x, y); false (z untouched) when there are no weights, no
    // samples, or the value is not a finite number.
    bool CalUnkonwnPt(double x, double y, double& z) const override;

private:
    bool GenerateMatrix();
    void ClearMatrix();

    // w_0 .. w_{n-1}, then a_0, a_x, a_y; empty means no weights.
    std::vector<double> m_vecWeights;
};
