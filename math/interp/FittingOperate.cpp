#include "math/interp/FittingOperate.h"

#include "math/interp/WQDCommFunc.h"
#include "platform/os/Prompt.h"

#include <cminpack.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

namespace {

constexpr wchar_t kSizeMismatch[] = L"待拟合自变量与因变量数据个数不匹配，请重新输入!";
constexpr wchar_t kTooFewData[] = L"拟合数据长度不够!";
constexpr wchar_t kChooseModel[] = L"请选择拟合模型类型！";
constexpr wchar_t kNoFitData[] = L"拟合失败，没有拟合数据";

void showMessage(const wchar_t* text) {
    platform::messageBox(text, L"", platform::MB_OK);
}

// The model curve m(x) of each fit; p * m(x) is the fitted value.
double modelValue(int model, double x) {
    switch (model) {
    case FittingOperate::FitLine:
        return x;
    case FittingOperate::FitQuad:
        if (WQDCommFunc::WqdCompDouble(x, 1.0, 1e-6) >= 0)
            return 1.0;
        return 2.0 * x - x * x;
    case FittingOperate::FitGauss:
        return 1.0 - std::exp(-x * x);
    default:
        return 1.0 - std::exp(-x);
    }
}

// What the residual function reads: the data, the uncertainty (the same for
// every point) and the model.
struct FitData {
    const double* x;
    const double* y;
    double sigma;
    int model;
};

int residuals(void* p, int m, int /*n*/, const double* param, double* fvec, int /*iflag*/) {
    const FitData& data = *static_cast<const FitData*>(p);
    for (int i = 0; i < m; ++i)
        fvec[i] = (data.y[i] - param[0] * modelValue(data.model, data.x[i])) / data.sigma;
    return 0;
}

}  // namespace

FittingOperate::FittingOperate() = default;

FittingOperate::FittingOperate(FittingOperate const& other) = default;

FittingOperate& FittingOperate::operator=(FittingOperate const& other) = default;

FittingOperate::~FittingOperate() = default;

int FittingOperate::SetBase(std::vector<double> x, std::vector<double> y, FitType model) {
    if (x.size() != y.size()) {
        showMessage(kSizeMismatch);
        return 0;
    }
    if (x.size() < 3) {
        showMessage(kTooFewData);
        return 0;
    }
    m_vecX = std::move(x);
    m_vecY = std::move(y);
    m_nFitType = model;
    return 1;
}

void FittingOperate::Fitting() {
    switch (Model()) {
    case FitLine:
        LineFitting_LM();
        break;
    case FitZs:
        ZsFitting_LM();
        break;
    case FitQuad:
        QuadFitting_LM();
        break;
    case FitGauss:
        GaussFitting_LM();
        break;
    default:
        showMessage(kChooseModel);
        break;
    }
}

double FittingOperate::Get_FitY(double x) const {
    if (Model() == FitLine)
        return m_dParam[0] * x;
    const int model = Model() == FitQuad || Model() == FitGauss ? Model() : static_cast<int>(FitZs);
    return modelValue(model, x) * m_dParam[2];
}

int FittingOperate::LineFitting_LM() {
    return FitOneParameter(FitLine, 0.07, 1.0, 0);
}

int FittingOperate::ZsFitting_LM() {
    return FitOneParameter(FitZs, 0.2, 1.0, 2);
}

int FittingOperate::QuadFitting_LM() {
    return FitOneParameter(FitQuad, 0.2, 1.0, 2);
}

int FittingOperate::GaussFitting_LM() {
    return FitOneParameter(FitGauss, 0.5, 0.0, 2);
}

int FittingOperate::FitOneParameter(int model, double sigma, double start, int slot) {
    if (m_vecX.empty()) {
        showMessage(kNoFitData);
        return 0;
    }
    // The minimiser counts its points in an int; more cannot be fitted.
    if (m_vecX.size() > static_cast<std::size_t>(INT_MAX) || m_vecY.size() != m_vecX.size())
        return 0;
    const int count = static_cast<int>(m_vecX.size());
    const std::size_t size = m_vecX.size();
    FitData data{m_vecX.data(), m_vecY.data(), sigma, model};

    // Tolerances and limits of the usual Levenberg-Marquardt defaults:
    // relative tolerances 1e-10, 200 iterations (two evaluations each for one
    // parameter), forward differences from the machine epsilon, step factor 100.
    double param = start;
    // Work arrays the minimiser fills before it reads them.
    const auto fvec = std::make_unique_for_overwrite<double[]>(size);
    const auto fjac = std::make_unique_for_overwrite<double[]>(size);
    const auto wa4 = std::make_unique_for_overwrite<double[]>(size);
    double diag = 0.0;
    double qtf = 0.0;
    double wa1 = 0.0;
    double wa2 = 0.0;
    double wa3 = 0.0;
    int ipvt = 0;
    int nfev = 0;
    lmdif(residuals, &data, count, 1, &param, fvec.get(), 1e-10, 1e-10, 1e-10, 400, DBL_EPSILON, &diag, 1, 100.0, 0,
          &nfev, fjac.get(), count, &ipvt, &qtf, &wa1, &wa2, &wa3, wa4.get());
    m_dParam[slot] = param;
    return 0;
}
