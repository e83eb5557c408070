#include "math/interp/ChaZhiJuLiFB.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

CChaZhiJuLiFB::CChaZhiJuLiFB() = default;

CChaZhiJuLiFB::~CChaZhiJuLiFB() = default;

void CChaZhiJuLiFB::SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) {
    StoreSamples(n, x, y, z);
    bNearestOnly = false;
    nNearestCount = 6;
}

bool CChaZhiJuLiFB::CalUnkonwnPt(double x, double y, double& z) const {
    const std::size_t n = m_nSampleCount;
    const bool nearestOnly = bNearestOnly && n > nNearestCount;
    // Squared plan distances are kept only when the nearest samples must be chosen.
    std::vector<double> dist2(nearestOnly ? n : 0);
    double weighted = 0.0;
    double weights = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x - m_pSampleX[i];
        const double dy = y - m_pSampleY[i];
        const double d2 = dx * dx + dy * dy;
        if (d2 < m_dCoincideTol) {
            // The coincident sample's value is the answer; one that is not a
            // finite number gives no value, as it would in the weighted sum.
            if (!std::isfinite(m_pSampleZ[i]))
                return false;
            z = m_pSampleZ[i];
            return true;
        }
        if (nearestOnly) {
            dist2[i] = d2;
        } else {
            weighted += m_pSampleZ[i] / d2;
            weights += 1.0 / d2;
        }
    }
    if (nearestOnly) {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::partial_sort(order.begin(), order.begin() + nNearestCount, order.end(),
                          [&](std::size_t a, std::size_t b) { return dist2[a] < dist2[b]; });
        for (std::size_t k = 0; k < nNearestCount; ++k) {
            weighted += m_pSampleZ[order[k]] / dist2[order[k]];
            weights += 1.0 / dist2[order[k]];
        }
    }
    // No sample took part (none at all, or a neighbour count of 0), or the
    // samples hold values that give no number: no value.
    if (!(weights > 0.0))
        return false;
    const double value = weighted / weights;
    if (!std::isfinite(value))
        return false;
    z = value;
    return true;
}

bool CChaZhiJuLiFB::CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const {
    if (m_nSampleCount == 0)
        return false;
    for (unsigned long i = 0; i < n; ++i)
        CalUnkonwnPt(x[i], y[i], z[i]);
    return true;
}
