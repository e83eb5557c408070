#pragma once

#include "math/interp/ChaZhi.h"
#include "math/interp/FittingOperate.h"
#include "math/interp/InterpkitExport.h"

#include <vector>

// Kriging interpolation: at SetSamplePt the semivariances of all sample pairs
// are fitted with a one-parameter variogram model (FittingOperate) and the
// Kriging system of the chosen variant is built and factorised once; every
// evaluation then solves it for the weights of the asked position by
// substitution alone.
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
    // be factorised, false alone when the value is not a finite number.
    bool CalUnkonwnPt(double x, double y, double& z) const override;
    // Values at n positions; false for n = 0, or after a message when the
    // system cannot be factorised, or at the first position that fails.
    bool CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const override;

private:
    bool GenerateMatrix();
    bool GenerateOKriginMatrix();
    bool GenerateFKriginPMatrix();
    bool GenerateFKriginQMatrix();
    // Builds the system of the current variant again from the samples and the
    // variogram already fitted (no new fit) and factorises it.
    void CalMatrix();
    void ClearMatrix();
    int HSLUFactorization(long n, double* a, long* piv) const;
    int HSLUSystem(long n, double const* a, double* b, double* x, long const* piv) const;
    bool CalUnkonwnPt(double x, double y, double& z, long const* piv) const;

    // Builds the system of the current variant from the fitted pair values.
    void BuildVariantSystem();
    // Fills the system matrix from the fitted pair values with k constraints.
    bool GenerateSystem(long constraints);
    // Replaces the buffer by the fitted variogram values of all sample pairs.
    void StorePairValues();
    // Factorises the system matrix into the kept factors.
    void FactorSystem();
    void ShowLuFailure() const;

    InterPolationType m_nType = OKrigin;
    FittingOperate::FitType m_nFitType = FittingOperate::FitLine;
    FittingOperate m_fitter;
    bool m_bRowSwapped = false;
    // The fitted pair values, then the (n + k) x (n + k) system, row-major.
    std::vector<double> m_vecSystem;
    long m_nSystemDim = 0;
    // The LU factors of the system and their pivot rows; valid when m_bFactored.
    std::vector<double> m_vecFactor;
    std::vector<long> m_vecPivot;
    bool m_bFactored = false;
};
