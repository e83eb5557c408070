#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

class CChaZhi;

// One interpolator of z(x, y) chosen by a type code: 0 Kriging, 1 radial
// basis, 2 spline, 3 inverse distance. Parameters are set beforehand and read
// when SetSamplePt runs. The wrapper owns its interpolator and the three
// sample arrays the interpolator reads; a copy owns its own (it is rebuilt
// from copied samples with the settings the source was built with).
class STRATABUILD_API CChaZhiWrap {
public:
    // No interpolator, no samples, parameters at (0, 0) and (false, 6).
    CChaZhiWrap();
    CChaZhiWrap(CChaZhiWrap const& other);
    ~CChaZhiWrap();
    // Replaces everything with an independent copy of other.
    CChaZhiWrap& operator=(CChaZhiWrap const& other);

    // Kriging variant and variogram model for the next SetSamplePt of type 0.
    void SetParam_Krigin(int nInterpolationType, int nFitType);
    // Nearest-samples flag and count for the next SetSamplePt of type 3.
    void SetParam_JiLiFB(bool bNearestOnly, unsigned int nNearestCount);
    // Drops the previous interpolator, cleans vecSample in place (UniquePtArr)
    // and builds the interpolator of nType from it; any other code leaves no
    // interpolator.
    void SetSamplePt(std::vector<CRkPoint3d>& vecSample, int nType);
    // False with z untouched when there is no interpolator; otherwise the
    // interpolator's own answer at (x, y).
    bool CalUnkonwnPt(double x, double y, double& z) const;

private:
    // Releases the arrays and destroys the interpolator.
    void Clear();
    // Makes the interpolator of m_nBuiltType from the kept arrays and the
    // settings recorded for it; nothing for a code outside the table.
    void Build();

    CChaZhi* m_pInterpolator = nullptr;
    std::vector<double> m_vecSampleX;
    std::vector<double> m_vecSampleY;
    std::vector<double> m_vecSampleZ;
    int m_nInterpolationType = 0;
    int m_nFitType = 0;
    bool m_bNearestOnly = false;
    unsigned int m_nNearestCount = 6;

    // What the present interpolator was built with; -1: none.
    int m_nBuiltType = -1;
    int m_nBuiltInterpolationType = 0;
    int m_nBuiltFitType = 0;
    bool m_bBuiltNearestOnly = false;
    unsigned int m_nBuiltNearestCount = 6;
};
