/*
 * Interpolates by solving a dense system with one row and one weight per sample, then summing
 * weighted multiquadrics at the asked position. The weights and the stored sample pointers belong
 * together: evaluation reads both, so new samples need a new SetSamplePt.
 */
#include "math/interp/ChaZhiJingXiang.h"

#include "math/interp/DenseLUImpl.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {

double multiquadric(double dx, double dy) {
    // The added 1 makes the value 1 at zero distance, which fills the matrix diagonal; offsets (2,
    // 2) give sqrt(9) = 3.
    return std::sqrt(dx * dx + dy * dy + 1.0);
}

}  // namespace

CChaZhiJingXiang::CChaZhiJingXiang() = default;

CChaZhiJingXiang::~CChaZhiJingXiang() = default;

void CChaZhiJingXiang::SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) {
    StoreSamples(n, x, y, z);
    try {
        GenerateMatrix();
    } catch (const std::bad_alloc&) {
        // A system too large for the memory fails like a singular one.
        ClearMatrix();
    }
}

bool CChaZhiJingXiang::GenerateMatrix() {
    // Old weights go first, so an early return cannot leave them paired with new samples.
    ClearMatrix();
    const unsigned long n = m_nSampleCount;
    if (n == 0 || n > interpkit_detail::kMaxSystemDimension)
        return false;
    const std::size_t size = n;
    std::vector<double> a(size * size);
    std::vector<double> b(size);
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j)
            a[i * size + j] = multiquadric(m_pSampleX[i] - m_pSampleX[j], m_pSampleY[i] - m_pSampleY[j]);
        b[i] = m_pSampleZ[i];
    }
    return interpkit_detail::solveWeights(static_cast<int>(n), a, b, m_vecWeights);
}

void CChaZhiJingXiang::ClearMatrix() {
    m_vecWeights.clear();
    // clear alone keeps the capacity; this asks for the memory back.
    m_vecWeights.shrink_to_fit();
}

bool CChaZhiJingXiang::CalUnkonwnPt(double x, double y, double& z) const {
    if (m_vecWeights.empty() || m_nSampleCount == 0 || m_vecWeights.size() != m_nSampleCount)
        return false;
    double sum = 0.0;
    for (std::size_t i = 0; i < m_vecWeights.size(); ++i)
        sum += m_vecWeights[i] * multiquadric(x - m_pSampleX[i], y - m_pSampleY[i]);
    if (!std::isfinite(sum))
        return false;
    z = sum;
    return true;
}

bool CChaZhiJingXiang::CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const {
    return CalEachUntilFailure(n, x, y, z);
}
