#include "math/interp/ChaZhiJuLiFB.h"

#include <algorithm>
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
    std::vector<double> dist2(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = x - m_pSampleX[i];
        const double dy = y - m_pSampleY[i];
        dist2[i] = dx * dx + dy * dy;
        if (dist2[i] < m_dCoincideTol) {
            z = m_pSampleZ[i];
            return true;
        }
    }
    std::vector<std::size_t> taken(n);
    for (std::size_t i = 0; i < n; ++i)
        taken[i] = i;
    if (bNearestOnly && n > nNearestCount) {
        std::partial_sort(taken.begin(), taken.begin() + nNearestCount, taken.end(),
                          [&](std::size_t a, std::size_t b) { return dist2[a] < dist2[b]; });
        taken.resize(nNearestCount);
    }
    if (taken.empty())
        return false;
    double weighted = 0.0;
    double weights = 0.0;
    for (std::size_t i : taken) {
        weighted += m_pSampleZ[i] / dist2[i];
        weights += 1.0 / dist2[i];
    }
    z = weighted / weights;
    return true;
}

bool CChaZhiJuLiFB::CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const {
    if (m_nSampleCount == 0)
        return false;
    for (unsigned long i = 0; i < n; ++i)
        CalUnkonwnPt(x[i], y[i], z[i]);
    return true;
}
