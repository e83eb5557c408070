/*
 * Holds the caller's sample arrays by pointer for the derived interpolators and runs their
 * one-position evaluation over many positions, stopping at the first failure.
 */
#include "math/interp/ChaZhi.h"

CChaZhi::CChaZhi() = default;

CChaZhi::~CChaZhi() = default;

void CChaZhi::StoreSamples(unsigned long n, double const* x, double const* y, double const* z) {
    m_pSampleX = x;
    m_pSampleY = y;
    m_pSampleZ = z;
    m_nSampleCount = n;
}

bool CChaZhi::CalEachUntilFailure(unsigned long n, double const* x, double const* y, double* z) const {
    for (unsigned long i = 0; i < n; ++i) {
        if (!CalUnkonwnPt(x[i], y[i], z[i]))
            return false;
    }
    return true;
}
