#pragma once

#include "math/interp/InterpkitExport.h"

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
    int LineFitting_LM();
    int ZsFitting_LM();
    int QuadFitting_LM();
    int GaussFitting_LM();
    // Runs the minimisation of one model and stores its parameter in slot.
    int FitOneParameter(int model, double sigma, double start, int slot);

    std::vector<double> m_vecX;
    std::vector<double> m_vecY;
    FitType m_nFitType = FitLine;
    double m_dParam[4] = {0.0, 0.0, 0.0, 0.0};
};
