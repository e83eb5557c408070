/*
 * Solves spline coefficients once per sample set and evaluates them at given positions.
 * SetSamplePt stores the samples, then GenerateMatrix solves a dense system of n + 3 equations for
 * the weights. A failure there is not reported at once but shows as false from CalUnkonwnPt, which
 * combines the weights with the stored sample positions.
 */
#include "math/interp/ChaZhiYangTiao.h"

#include "math/interp/DenseLUImpl.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {

// The spline kernel of a squared plan distance; 0 at distance 0.
double kernel(double dx, double dy) {
    const double r2 = dx * dx + dy * dy;
    // The 0.001 keeps the logarithm finite at r2 = 0, so the product is 0 and not NaN.
    return r2 * std::log(r2 + 0.001);
}

}  // namespace

CChaZhiYangTiao::CChaZhiYangTiao() = default;

CChaZhiYangTiao::~CChaZhiYangTiao() = default;

void CChaZhiYangTiao::SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) {
    StoreSamples(n, x, y, z);
    try {
        GenerateMatrix();
    } catch (const std::bad_alloc&) {
        // A system too large for the memory fails like a singular one.
        ClearMatrix();
    }
}

bool CChaZhiYangTiao::GenerateMatrix() {
    const unsigned long n = m_nSampleCount;
    if (n == 0)
        return false;
    // Old weights go first, so a refused or singular system cannot leave them beside new samples.
    ClearMatrix();
    if (n + 3 > interpkit_detail::kMaxSystemDimension)
        return false;
    const std::size_t count = n;
    const std::size_t m = count + 3;
    std::vector<double> a(m * m, 0.0);
    std::vector<double> b(m, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double xi = m_pSampleX[i];
        const double yi = m_pSampleY[i];
        for (std::size_t j = 0; j < count; ++j)
            a[i * m + j] = i == j ? 0.0 : kernel(xi - m_pSampleX[j], yi - m_pSampleY[j]);
        a[i * m + count] = 1.0;
        a[i * m + count + 1] = xi;
        a[i * m + count + 2] = yi;
        // With b left at 0 here, these rows make the kernel weights, alone and times x or y, sum
        // to 0. Two samples at one position give equal rows, hence a singular system.
        a[count * m + i] = 1.0;
        a[(count + 1) * m + i] = xi;
        a[(count + 2) * m + i] = yi;
        b[i] = m_pSampleZ[i];
    }
    return interpkit_detail::solveWeights(static_cast<int>(m), a, b, m_vecWeights);
}

void CChaZhiYangTiao::ClearMatrix() {
    m_vecWeights.clear();
    m_vecWeights.shrink_to_fit();
}

bool CChaZhiYangTiao::CalUnkonwnPt(double x, double y, double& z) const {
    const std::size_t n = m_nSampleCount;
    if (n == 0 || m_vecWeights.size() != n + 3)
        return false;
    double sum = m_vecWeights[n] + m_vecWeights[n + 1] * x + m_vecWeights[n + 2] * y;
    for (std::size_t i = 0; i < n; ++i)
        sum += m_vecWeights[i] * kernel(x - m_pSampleX[i], y - m_pSampleY[i]);
    if (!std::isfinite(sum))
        return false;
    z = sum;
    return true;
}

bool CChaZhiYangTiao::CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const {
    return CalEachUntilFailure(n, x, y, z);
}
