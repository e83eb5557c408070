#include "math/interp/ChaZhiKrigin.h"

#include "math/interp/DenseLUImpl.h"
#include "platform/os/Prompt.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace {

constexpr wchar_t kLuFailure[] = L"数据存在问题，无法进行LU分解运算";
constexpr wchar_t kChooseModel[] = L"请选择拟合模型类型！";

double planDistance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

CChaZhiKrigin::CChaZhiKrigin() = default;

CChaZhiKrigin::~CChaZhiKrigin() = default;

void CChaZhiKrigin::SetType(InterPolationType variant, FittingOperate::FitType model) {
    m_nType = variant;
    m_nFitType = model;
}

void CChaZhiKrigin::SetSamplePt(unsigned long n, double const* x, double const* y, double const* z) {
    StoreSamples(n, x, y, z);
    ClearMatrix();
    // A sample count beyond what a dense system can hold fails like a
    // singular system: evaluations report the LU failure.
    if (n > interpkit_detail::kMaxSystemDimension)
        return;
    try {
        GenerateMatrix();
        BuildVariantSystem();
        FactorSystem();
    } catch (const std::bad_alloc&) {
        // A system too large for the memory fails like a singular one.
        ClearMatrix();
    }
}

bool CChaZhiKrigin::GenerateMatrix() {
    const std::size_t n = m_nSampleCount;
    if (n == 0)
        return false;
    std::vector<double> distances;
    std::vector<double> semivariances;
    distances.reserve(n * (n - 1) / 2);
    semivariances.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            distances.push_back(planDistance(m_pSampleX[i] - m_pSampleX[j], m_pSampleY[i] - m_pSampleY[j]));
            const double dz = m_pSampleZ[i] - m_pSampleZ[j];
            semivariances.push_back(0.5 * dz * dz);
        }
    }
    m_fitter.SetBase(std::move(distances), std::move(semivariances), m_nFitType);
    switch (m_fitter.Model()) {
    case FittingOperate::FitLine:
        m_fitter.LineFitting_LM();
        break;
    case FittingOperate::FitZs:
        m_fitter.ZsFitting_LM();
        break;
    case FittingOperate::FitQuad:
        m_fitter.QuadFitting_LM();
        break;
    case FittingOperate::FitGauss:
        m_fitter.GaussFitting_LM();
        break;
    default:
        platform::messageBox(kChooseModel, L"", platform::MB_OK);
        break;
    }
    StorePairValues();
    return true;
}

void CChaZhiKrigin::StorePairValues() {
    const std::size_t n = m_nSampleCount;
    m_vecSystem.clear();
    m_vecSystem.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j)
            m_vecSystem.push_back(
                m_fitter.Get_FitY(planDistance(m_pSampleX[i] - m_pSampleX[j], m_pSampleY[i] - m_pSampleY[j])));
    }
}

bool CChaZhiKrigin::GenerateOKriginMatrix() {
    return GenerateSystem(1);
}

bool CChaZhiKrigin::GenerateFKriginPMatrix() {
    return GenerateSystem(3);
}

bool CChaZhiKrigin::GenerateFKriginQMatrix() {
    return GenerateSystem(6);
}

bool CChaZhiKrigin::GenerateSystem(long constraints) {
    const std::size_t n = m_nSampleCount;
    const std::size_t m = n + static_cast<std::size_t>(constraints);
    std::vector<double> matrix(m * m, 0.0);
    std::size_t pair = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j, ++pair) {
            const double value = pair < m_vecSystem.size() ? m_vecSystem[pair] : 0.0;
            matrix[i * m + j] = value;
            matrix[j * m + i] = value;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double xi = m_pSampleX[i];
        const double yi = m_pSampleY[i];
        const double drift[6] = {1.0, xi, yi, xi * xi, xi * yi, yi * yi};
        for (std::size_t c = 0; c < static_cast<std::size_t>(constraints); ++c) {
            matrix[i * m + n + c] = drift[c];
            matrix[(n + c) * m + i] = drift[c];
        }
    }
    // M[0][0] is 0: exchange rows 0 and n so that the factorisation meets a
    // non-zero entry in the first column early. Right-hand sides follow.
    for (std::size_t k = 0; k < m; ++k)
        std::swap(matrix[k], matrix[n * m + k]);
    m_bRowSwapped = true;
    m_vecSystem = std::move(matrix);
    m_nSystemDim = static_cast<long>(m);
    return true;
}

void CChaZhiKrigin::CalMatrix() {
    StorePairValues();
    BuildVariantSystem();
    FactorSystem();
}

void CChaZhiKrigin::BuildVariantSystem() {
    switch (m_nType) {
    case OKrigin:
        GenerateOKriginMatrix();
        break;
    case FKriginP:
        GenerateFKriginPMatrix();
        break;
    default:
        GenerateFKriginQMatrix();
        break;
    }
}

void CChaZhiKrigin::FactorSystem() {
    // The factors replace the system in place; evaluations need only them.
    m_vecFactor = std::move(m_vecSystem);
    m_vecSystem.clear();
    m_vecPivot.assign(static_cast<std::size_t>(m_nSystemDim), 0);
    // Factors that are not finite numbers (a nearly singular system) count as
    // a failed factorisation.
    m_bFactored = HSLUFactorization(m_nSystemDim, m_vecFactor.data(), m_vecPivot.data()) == 0 &&
                  interpkit_detail::allFinite(m_vecFactor);
    if (!m_bFactored) {
        m_vecFactor.clear();
        m_vecPivot.clear();
    }
}

void CChaZhiKrigin::ClearMatrix() {
    m_vecSystem.clear();
    m_vecSystem.shrink_to_fit();
    m_vecFactor.clear();
    m_vecFactor.shrink_to_fit();
    m_vecPivot.clear();
    m_nSystemDim = 0;
    m_bFactored = false;
    m_bRowSwapped = false;
}

int CChaZhiKrigin::HSLUFactorization(long n, double* a, long* piv) const {
    return interpkit_detail::luFactor(n, a, piv);
}

int CChaZhiKrigin::HSLUSystem(long n, double const* a, double* b, double* x, long const* piv) const {
    interpkit_detail::luSubstitute(n, a, piv, b);
    for (long i = 0; i < n; ++i)
        x[i] = b[i];
    return 0;
}

void CChaZhiKrigin::ShowLuFailure() const {
    platform::messageBox(kLuFailure, L"", platform::MB_OK);
}

bool CChaZhiKrigin::CalUnkonwnPt(double x, double y, double& z) const {
    if (!m_bFactored) {
        ShowLuFailure();
        return false;
    }
    return CalUnkonwnPt(x, y, z, m_vecPivot.data());
}

bool CChaZhiKrigin::CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const {
    if (n == 0)
        return false;
    if (!m_bFactored) {
        ShowLuFailure();
        return false;
    }
    for (unsigned long i = 0; i < n; ++i) {
        if (!CalUnkonwnPt(x[i], y[i], z[i], m_vecPivot.data()))
            return false;
    }
    return true;
}

bool CChaZhiKrigin::CalUnkonwnPt(double x, double y, double& z, long const* piv) const {
    const std::size_t n = m_nSampleCount;
    if (n == 0)
        return false;
    const std::size_t m = static_cast<std::size_t>(m_nSystemDim);
    std::vector<double> b(m, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = m_fitter.Get_FitY(planDistance(x - m_pSampleX[i], y - m_pSampleY[i]));
    const double drift[6] = {1.0, x, y, x * x, x * y, y * y};
    for (std::size_t c = 0; n + c < m && c < 6; ++c)
        b[n + c] = drift[c];
    if (m_bRowSwapped)
        std::swap(b[0], b[n]);
    std::vector<double> lambda(m);
    HSLUSystem(m_nSystemDim, m_vecFactor.data(), b.data(), lambda.data(), piv);
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += lambda[i] * m_pSampleZ[i];
    // The data give no number here (values that are not finite).
    if (!std::isfinite(sum))
        return false;
    z = sum;
    return true;
}
