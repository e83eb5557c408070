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

// What the residual function reads: the data (stored points, or the pairs of
// samples when sampleCount is set), the uncertainty (the same for every point)
// and the model. For sample pairs, curve holds the model curve at every pair's
// distance, in pair order; it does not change while the parameter is fitted,
// so it is formed once instead of at every evaluation.
struct FitData {
    const double* x;
    const double* y;
    const double* z;
    std::size_t sampleCount;
    const double* curve;
    double sigma;
    int model;
};

// The model curve at the plan distance of every sample pair (i, j), i < j, in
// order: the same distances, to the bit, as the pair lists would hold. The
// distances of a row go first, in a loop without calls, then the curve
// replaces them while they are still in cache.
void pairCurve(int model, const double* x, const double* y, std::size_t n, double* curve) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double xi = x[i];
        const double yi = y[i];
        const double* __restrict xj = x + i + 1;
        const double* __restrict yj = y + i + 1;
        double* __restrict row = curve;
        const std::size_t count = n - i - 1;
        for (std::size_t j = 0; j < count; ++j) {
            const double dx = xi - xj[j];
            const double dy = yi - yj[j];
            row[j] = std::sqrt(dx * dx + dy * dy);
        }
        for (std::size_t j = 0; j < count; ++j)
            row[j] = modelValue(model, row[j]);
        curve += count;
    }
}

int residuals(void* p, int m, int /*n*/, const double* param, double* fvec, int /*iflag*/) {
    const FitData& data = *static_cast<const FitData*>(p);
    const double scale = param[0];
    const double sigma = data.sigma;
    if (data.sampleCount == 0) {
        for (int i = 0; i < m; ++i)
            fvec[i] = (data.y[i] - scale * modelValue(data.model, data.x[i])) / sigma;
        return 0;
    }
    // Pair (i, j), i < j, in order: the same semivariance and model value, to
    // the bit, as the pair lists the samples would give. The inner loop has
    // no branch and no call, so that it runs on vectors.
    double* __restrict out = fvec;
    const double* __restrict curve = data.curve;
    for (std::size_t i = 0; i + 1 < data.sampleCount; ++i) {
        const double zi = data.z[i];
        const double* __restrict zj = data.z + i + 1;
        const std::size_t count = data.sampleCount - i - 1;
        for (std::size_t j = 0; j < count; ++j) {
            const double dz = zi - zj[j];
            out[j] = (0.5 * dz * dz - scale * curve[j]) / sigma;
        }
        out += count;
        curve += count;
    }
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
    m_nFittedPairs = 0;
    return 1;
}

bool FittingOperate::FitSamplePairs(double const* x, double const* y, double const* z, std::size_t n, FitType model,
                                    double* work) {
    const std::size_t pairs = n < 2 ? 0 : n * (n - 1) / 2;
    if (pairs < 3) {
        showMessage(kTooFewData);
    } else {
        m_vecX.clear();
        m_vecX.shrink_to_fit();
        m_vecY.clear();
        m_vecY.shrink_to_fit();
        m_nFitType = model;
        m_nFittedPairs = pairs;
        m_pPairX = x;
        m_pPairY = y;
        m_pPairZ = z;
        m_nPairSamples = n;
        m_pPairWork = work;
    }
    m_bPairCurve = false;
    Fitting();
    m_pPairX = m_pPairY = m_pPairZ = nullptr;
    m_nPairSamples = 0;
    m_pPairWork = nullptr;
    const bool curveFormed = m_bPairCurve;
    m_bPairCurve = false;
    return curveFormed;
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
    const bool pairData = m_nPairSamples != 0;
    if (!pairData && m_nFittedPairs != 0)
        return 0;  // the stored parameter is already the fit of those pairs
    if (!pairData && m_vecX.empty()) {
        showMessage(kNoFitData);
        return 0;
    }
    const std::size_t size = pairData ? m_nFittedPairs : m_vecX.size();
    // The minimiser counts its points in an int; more cannot be fitted.
    if (size > static_cast<std::size_t>(INT_MAX) || (!pairData && m_vecY.size() != m_vecX.size()))
        return 0;
    const int count = static_cast<int>(size);

    // Work arrays the minimiser fills before it reads them: the caller's for
    // sample pairs, else our own. For sample pairs the model curve of every
    // pair comes first and stays there after the fit.
    std::unique_ptr<double[]> ownWork;
    double* work = m_pPairWork;
    if (!pairData || work == nullptr) {
        ownWork = std::make_unique_for_overwrite<double[]>((pairData ? 4 : 3) * size);
        work = ownWork.get();
    }
    const double* curve = nullptr;
    if (pairData) {
        pairCurve(model, m_pPairX, m_pPairY, m_nPairSamples, work);
        curve = work;
        work += size;
    }
    FitData data = pairData ? FitData{m_pPairX, m_pPairY, m_pPairZ, m_nPairSamples, curve, sigma, model}
                            : FitData{m_vecX.data(), m_vecY.data(), nullptr, 0, nullptr, sigma, model};

    // Tolerances and limits of the usual Levenberg-Marquardt defaults:
    // relative tolerances 1e-10, 200 iterations (two evaluations each for one
    // parameter), forward differences from the machine epsilon, step factor 100.
    double param = start;
    double* const fvec = work;
    double* const fjac = work + size;
    double* const wa4 = work + 2 * size;
    double diag = 0.0;
    double qtf = 0.0;
    double wa1 = 0.0;
    double wa2 = 0.0;
    double wa3 = 0.0;
    int ipvt = 0;
    int nfev = 0;
    lmdif(residuals, &data, count, 1, &param, fvec, 1e-10, 1e-10, 1e-10, 400, DBL_EPSILON, &diag, 1, 100.0, 0,
          &nfev, fjac, count, &ipvt, &qtf, &wa1, &wa2, &wa3, wa4);
    m_dParam[slot] = param;
    m_bPairCurve = pairData && ownWork == nullptr;
    return 0;
}
