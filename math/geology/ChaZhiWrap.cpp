/*
 * Wraps one interpolator picked by a type code, together with the sample arrays it reads. The
 * SetParam methods only store settings; SetSamplePt cleans the samples, splits them into three
 * arrays, records the settings in the m_nBuilt and m_bBuilt fields and calls Build. Assignment
 * repeats that build from copied arrays, and CalUnkonwnPt passes queries on to the result.
 */
#include "math/geology/ChaZhiWrap.h"

#include "math/geology/PtArrFunc.h"
#include "math/interp/ChaZhiJingXiang.h"
#include "math/interp/ChaZhiJuLiFB.h"
#include "math/interp/ChaZhiKrigin.h"
#include "math/interp/ChaZhiYangTiao.h"

#include <cstddef>

namespace {

CChaZhi* makeInterpolator(int nType, int nInterpolationType, int nFitType) {
    switch (nType) {
    case 0: {
        auto* krigin = new CChaZhiKrigin();
        krigin->SetType(static_cast<CChaZhiKrigin::InterPolationType>(nInterpolationType),
                        static_cast<FittingOperate::FitType>(nFitType));
        return krigin;
    }
    case 1:
        return new CChaZhiJingXiang();
    case 2:
        return new CChaZhiYangTiao();
    case 3:
        return new CChaZhiJuLiFB();
    default:
        return nullptr;
    }
}

}  // namespace

CChaZhiWrap::CChaZhiWrap() = default;

// The default member initialisers have already set m_pInterpolator to null, so the Clear inside
// the assignment has nothing to delete.
CChaZhiWrap::CChaZhiWrap(CChaZhiWrap const& other) { *this = other; }

CChaZhiWrap::~CChaZhiWrap() { Clear(); }

CChaZhiWrap& CChaZhiWrap::operator=(CChaZhiWrap const& other) {
    // Without this test Clear would wipe the very samples that are to be copied.
    if (this == &other) {
        return *this;
    }
    Clear();
    m_nInterpolationType = other.m_nInterpolationType;
    m_nFitType = other.m_nFitType;
    m_bNearestOnly = other.m_bNearestOnly;
    m_nNearestCount = other.m_nNearestCount;
    m_nBuiltType = other.m_nBuiltType;
    m_nBuiltInterpolationType = other.m_nBuiltInterpolationType;
    m_nBuiltFitType = other.m_nBuiltFitType;
    m_bBuiltNearestOnly = other.m_bBuiltNearestOnly;
    m_nBuiltNearestCount = other.m_nBuiltNearestCount;
    if (other.m_pInterpolator != nullptr) {
        // The arrays are copied before Build, so the new interpolator points into this object's
        // arrays and not into those of other.
        m_vecSampleX = other.m_vecSampleX;
        m_vecSampleY = other.m_vecSampleY;
        m_vecSampleZ = other.m_vecSampleZ;
        Build();
    } else {
        m_nBuiltType = -1;
    }
    return *this;
}

void CChaZhiWrap::SetParam_Krigin(int nInterpolationType, int nFitType) {
    m_nInterpolationType = nInterpolationType;
    m_nFitType = nFitType;
}

void CChaZhiWrap::SetParam_JiLiFB(bool bNearestOnly, unsigned int nNearestCount) {
    m_bNearestOnly = bNearestOnly;
    m_nNearestCount = nNearestCount;
}

void CChaZhiWrap::SetSamplePt(std::vector<CRkPoint3d>& vecSample, int nType) {
    Clear();
    // The caller's vector is cleaned even when nType is then refused.
    UniquePtArr(vecSample);
    if (nType < 0 || nType > 3) {
        return;
    }
    m_vecSampleX.reserve(vecSample.size());
    m_vecSampleY.reserve(vecSample.size());
    m_vecSampleZ.reserve(vecSample.size());
    for (CRkPoint3d const& pt : vecSample) {
        m_vecSampleX.push_back(pt.x);
        m_vecSampleY.push_back(pt.y);
        m_vecSampleZ.push_back(pt.z);
    }
    // The settings are recorded here, so later SetParam calls leave the present interpolator and
    // its copies alone. After a type 3 build with count 4, setting 8 changes nothing until the
    // next SetSamplePt, and a copy made in between is also built with 4.
    m_nBuiltType = nType;
    m_nBuiltInterpolationType = m_nInterpolationType;
    m_nBuiltFitType = m_nFitType;
    m_bBuiltNearestOnly = m_bNearestOnly;
    m_nBuiltNearestCount = m_nNearestCount;
    Build();
}

bool CChaZhiWrap::CalUnkonwnPt(double x, double y, double& z) const {
    if (m_pInterpolator == nullptr) {
        return false;
    }
    return m_pInterpolator->CalUnkonwnPt(x, y, z);
}

void CChaZhiWrap::Clear() {
    // The interpolator goes first because it holds pointers into the arrays released below.
    delete m_pInterpolator;
    m_pInterpolator = nullptr;
    m_vecSampleX.clear();
    m_vecSampleY.clear();
    m_vecSampleZ.clear();
    m_vecSampleX.shrink_to_fit();
    m_vecSampleY.shrink_to_fit();
    m_vecSampleZ.shrink_to_fit();
    m_nBuiltType = -1;
}

void CChaZhiWrap::Build() {
    CChaZhi* pInterpolator = makeInterpolator(m_nBuiltType, m_nBuiltInterpolationType, m_nBuiltFitType);
    if (pInterpolator == nullptr) {
        Clear();
        return;
    }
    // The interpolator keeps pointers to these arrays: they stay untouched
    // until Clear destroys it.
    pInterpolator->SetSamplePt(static_cast<unsigned long>(m_vecSampleX.size()), m_vecSampleX.data(),
                               m_vecSampleY.data(), m_vecSampleZ.data());
    // Code 3 makes a CChaZhiJuLiFB in makeInterpolator, which is what makes this static_cast
    // valid; the two must change together.
    if (m_nBuiltType == 3) {
        auto* pJuLiFB = static_cast<CChaZhiJuLiFB*>(pInterpolator);
        pJuLiFB->bNearestOnly = m_bBuiltNearestOnly;
        pJuLiFB->nNearestCount = m_nBuiltNearestCount;
    }
    m_pInterpolator = pInterpolator;
}
