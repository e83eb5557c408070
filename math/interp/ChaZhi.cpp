#include "math/interp/ChaZhi.h"

CChaZhi::CChaZhi() = default;

CChaZhi::~CChaZhi() = default;

void CChaZhi::StoreSamples(unsigned long n, double const* x, double const* y, double const* z) {
    m_pSampleX = x;
    m_pSampleY = y;
    m_pSampleZ = z;
    m_nSampleCount = n;
}
