#pragma once

#include "math/interp/InterpkitExport.h"

#include <cstddef>
#include <vector>

class CChaZhiKrigin;

// Least-squares fit of a one-parameter curve y = p * m(x) to data points,
// by Levenberg-Marquardt, and evaluation of the fitted curve. Refusals are
// reported in a message box; the object then keeps its previous state.
class INTERPKIT_API FittingOperate {
public:
    // The curve models; each has its range fixed at 1 in the units of x.
    enum FitType : int {
        FitLine = 0,   // m(x) = x; fits p[0]
        FitZs = 1,     // exponential, m(x) = 1 - e^-x; fits p[2]
        FitQuad = 2,   // m(x) = 2x - x^2 below 1, 1 from 1 on; fits p[2]
        FitGauss = 3,  // m(x) = 1 - e^-(x^2); fits p[2]
    };

    // Empty data, model FitLine, all parameters 0.
    FittingOperate();
    FittingOperate(FittingOperate const& other);
    FittingOperate& operator=(FittingOperate const& other);
    ~FittingOperate();

    // Stores the data and the model and answers 1 when both vectors have the
    // same size of at least 3; otherwise shows why, answers 0 and keeps the
    // previous data and model.
    int SetBase(std::vector<double> x, std::vector<double> y, FitType model);
    // Fits the stored model's parameter; a model above 3 is refused with a message.
    void Fitting();
    // The fitted curve at x (a model above 3 evaluates the exponential form).
    double Get_FitY(double x) const;

private:
    friend class CChaZhiKrigin;

    // The stored model, as a plain number (it may hold any value).
    int Model() const { return static_cast<int>(m_nFitType); }
    // The value the fitted curve levels off at (its scale for every model but
    // the line, which has none: 0).
    double Sill() const { return Model() == FitLine ? 0.0 : m_dParam[2]; }
    int LineFitting_LM();
    int ZsFitting_LM();
    int QuadFitting_LM();
    int GaussFitting_LM();
    // Fits the variogram of n samples: the data are their pairs (i < j, in
    // order), x the plan distance and y half the squared value difference.
    // The model curve at every pair's distance is formed once, into work, and
    // the semivariances as the minimiser asks for them. work holds 4 doubles
    // per pair. Messages, refusals and the parameter are those
    // of SetBase with the pair lists followed by Fitting. Answers true when
    // the fit ran: the first n(n-1)/2 doubles of work then hold the fitted
    // model's curve at every pair's distance, in pair order, so that
    // CurveScale() times one of them is, to the bit, Get_FitY of that distance.
    bool FitSamplePairs(double const* x, double const* y, double const* z, std::size_t n, FitType model,
                        double* work);
    // The fitted parameter that scales the model curve.
    double CurveScale() const { return Model() == FitLine ? m_dParam[0] : m_dParam[2]; }
    // Runs the minimisation of one model and stores its parameter in slot.
    int FitOneParameter(int model, double sigma, double start, int slot);

    std::vector<double> m_vecX;
    std::vector<double> m_vecY;
    // The samples whose pairs are the data, during FitSamplePairs only.
    double const* m_pPairX = nullptr;
    double const* m_pPairY = nullptr;
    double const* m_pPairZ = nullptr;
    std::size_t m_nPairSamples = 0;
    double* m_pPairWork = nullptr;
    // Set by a fit of sample pairs that left the pairs' model curve in the
    // caller's work array; read and reset by FitSamplePairs.
    bool m_bPairCurve = false;
    // The pair count of the last accepted sample pairs (0 while the data are
    // the stored vectors): their fit is the stored parameter.
    std::size_t m_nFittedPairs = 0;
    FitType m_nFitType = FitLine;
    double m_dParam[4] = {0.0, 0.0, 0.0, 0.0};
};
