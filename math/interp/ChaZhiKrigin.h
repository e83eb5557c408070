#pragma once

#include "math/interp/ChaZhi.h"
#include "math/interp/FittingOperate.h"
#include "math/interp/InterpkitExport.h"
#include "math/interp/SymmetricFactorization.h"

#include <vector>

// Kriging interpolation: at SetSamplePt the semivariances of all sample pairs
// are fitted with a one-parameter variogram model (FittingOperate) and the
// Kriging system of the chosen variant is built, factorised once and solved
// once for the sample values (the dual form). The value at a position is then
// the dot product of that solution with the position's variogram and drift
// terms, which equals the weighted sum of the sample values with the
// position's Kriging weights; where cancellation in that dot product would
// cost digits, the weights of that position are solved for instead.
class INTERPKIT_API CChaZhiKrigin : public CChaZhi {
public:
    // The Kriging variant; any value above 1 builds the quadratic drift.
    enum InterPolationType : int {
        OKrigin = 0,   // ordinary Kriging
        FKriginP = 1,  // universal Kriging, linear drift 1, x, y
        FKriginQ = 2,  // universal Kriging, quadratic drift 1, x, y, x^2, xy, y^2
    };

    // No samples; variant OKrigin, model FitLine; no system.
    CChaZhiKrigin();
    ~CChaZhiKrigin() override;

    // Stores the variant and the variogram model for the next SetSamplePt.
    void SetType(InterPolationType variant, FittingOperate::FitType model);
    // Stores the samples, fits the variogram and builds and factorises the
    // system; problems surface as messages here (fit) or at evaluation (LU).
    void SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) override;
    // The Kriging value at (x, y); false after a message when the system cannot
    // be factorised (singular, or too badly conditioned to give any reliable
    // digit), false alone when the value is not a finite number.
    bool CalUnkonwnPt(double x, double y, double& z) const override;
    // Values at n positions; false for n = 0, or after a message when the
    // system cannot be factorised, or at the first position that fails.
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override;

private:
    bool GenerateMatrix();
    bool GenerateOKriginMatrix();
    bool GenerateFKriginPMatrix();
    bool GenerateFKriginQMatrix();
    // Builds the system of the current variant again from the pair distances
    // and the variogram already fitted (no new fit), then factorises and
    // solves it.
    void CalMatrix();
    void ClearMatrix();
    // Factorises the built system: 0, or -1 when it is singular or too badly
    // conditioned to give any reliable digit.
    int HSLUFactorization();
    // Overwrites b (system dimension entries) with the solution of the
    // factorised system; always 0.
    int HSLUSystem(double* b) const;
    // The value at (x, y) from the position's own Kriging weights; rhs is
    // scratch space of the system dimension.
    bool CalUnkonwnPt(double x, double y, double& z, std::vector<double>& rhs) const;

    // Builds the system of the current variant from the fitted variogram.
    void BuildVariantSystem();
    // Fills the system matrix from the fitted variogram with k constraints.
    bool GenerateSystem(long constraints);
    // Factorises the system and solves it once for the sample values.
    void FactorSystem();
    // Writes the right-hand side of the position (x, y): the variogram value
    // to every sample, then the drift terms.
    void PositionTerms(double x, double y, double* rhs) const;
    // The value at (x, y) by the dual form, or from the weights where the dual
    // form's cancellation is too large.
    bool Evaluate(double x, double y, double& z, std::vector<double>& rhs) const;
    void ShowLuFailure() const;

    InterPolationType m_nType = OKrigin;
    FittingOperate::FitType m_nFitType = FittingOperate::FitLine;
    FittingOperate m_fitter;
    // The (n + k) x (n + k) symmetric system between build and factorisation.
    interpkit_detail::SystemBuffer m_vecSystem;
    // Set while m_vecSystem starts with the fitted model curve of every
    // sample pair, in pair order (from the fit until the system is built).
    bool m_bPairCurve = false;
    long m_nSystemDim = 0;
    interpkit_detail::SymmetricFactorization m_factor;
    // The system solved for the sample values (then k zeros); set when factored.
    std::vector<double> m_vecDual;
    // The largest magnitude among the sample values: the scale that the dual
    // form's rounding is measured against.
    double m_dValueScale = 0.0;
    // The drift terms are polynomials in (x - origin) / scale rather than in
    // x and y themselves: they span the same linear or quadratic polynomials,
    // so the Kriging weights and values are the same, but projected
    // coordinates of millions of metres would otherwise make the drift
    // columns (x^2 near 10^13) so unlike the variogram entries that the
    // system loses every digit. Set from the samples at SetSamplePt.
    double m_dDriftOriginX = 0.0;
    double m_dDriftOriginY = 0.0;
    double m_dDriftScale = 1.0;
    // Writes the drift terms 1, u, v, u^2, u v, v^2 of (x, y).
    void DriftTerms(double x, double y, double* drift) const;
    // Places the drift frame at the centre of the samples' plan extents.
    void SetDriftFrame();
};
