#include "math/interp/ChaZhiKrigin.h"

#include "math/interp/DenseLUImpl.h"
#include "platform/os/Prompt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

namespace {

constexpr wchar_t kLuFailure[] = L"数据存在问题，无法进行LU分解运算";

// The dual form answers a position only while the magnitudes summed in its dot
// product stay below this many times the largest sample magnitude, so that the
// rounding of that sum stays near 1e-10 of the data's scale; beyond it the
// position's own weights are solved for instead, whose sum does not cancel.
constexpr double kDualCancellationLimit = 1e4;

double krigingPlanDistance(double dx, double dy) {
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
    SetDriftFrame();
    try {
        if (!GenerateMatrix())
            return;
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
    // One buffer serves the fit's work arrays (the model curve of every
    // sample pair and three more per pair) and then the system matrix, so
    // that a build touches fresh memory only once; the system is formed from
    // the pairs' model curve in place. The buffer starts unfilled: the fit
    // and the system write every element they read.
    const std::size_t pairs = n * (n - 1) / 2;
    const std::size_t dimension = n + 6;
    interpkit_detail::SystemBuffer buffer(std::max(4 * pairs, dimension * dimension));
    m_bPairCurve = m_fitter.FitSamplePairs(m_pSampleX, m_pSampleY, m_pSampleZ, n, m_nFitType, buffer.data());
    m_vecSystem = std::move(buffer);
    return true;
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
    const std::size_t k = static_cast<std::size_t>(constraints);
    const std::size_t m = n + k;
    // Symmetric, both triangles filled; the diagonal is 0 (the variogram at
    // distance 0 is not used, the constraint block is 0). The build's buffer
    // is reused where it is large enough.
    interpkit_detail::SystemBuffer matrix = std::move(m_vecSystem);
    const bool fromCurve = m_bPairCurve;
    m_bPairCurve = false;
    if (fromCurve) {
        // The buffer starts with the model curve of the pairs (i, j), i < j,
        // in order: row i's pairs from offset i n - i (i + 1) / 2 on, never
        // beyond its place in the matrix (from i m + i + 1 on). Rows are
        // spread from the last to the first, each from its end, so that no
        // curve value is overwritten before it has been read.
        matrix.resize(std::max(matrix.size(), m * m));
        const double scale = m_fitter.CurveScale();
        double* const data = matrix.data();
        for (std::size_t i = n; i-- > 0;) {
            const double* from = data + (i * n - i * (i + 1) / 2);
            double* row = data + i * m;
            for (std::size_t j = n - i - 1; j-- > 0;)
                row[i + 1 + j] = scale * from[j];
        }
    } else {
        matrix.resize(m * m);
        for (std::size_t i = 0; i < n; ++i) {
            const double xi = m_pSampleX[i];
            const double yi = m_pSampleY[i];
            double* row = matrix.data() + i * m;
            for (std::size_t j = i + 1; j < n; ++j)
                row[j] = m_fitter.Get_FitY(krigingPlanDistance(xi - m_pSampleX[j], yi - m_pSampleY[j]));
        }
    }
    matrix.resize(m * m);
    // The fit's work arrays beyond the matrix are not needed again.
    interpkit_detail::releaseSystemTail(matrix);
    for (std::size_t i = 0; i < n; ++i) {
        const double xi = m_pSampleX[i];
        const double yi = m_pSampleY[i];
        double* row = matrix.data() + i * m;
        row[i] = 0.0;
        double drift[6];
        DriftTerms(xi, yi, drift);
        for (std::size_t c = 0; c < k; ++c)
            row[n + c] = drift[c];
    }
    for (std::size_t i = n; i < m; ++i)
        std::fill(matrix.data() + i * m + i, matrix.data() + (i + 1) * m, 0.0);
    // Mirror the upper triangle in tiles, so that both sides stay in cache;
    // this fills the whole lower triangle.
    constexpr std::size_t kTile = 64;
    for (std::size_t ib = 0; ib < m; ib += kTile) {
        for (std::size_t jb = ib; jb < m; jb += kTile) {
            const std::size_t iEnd = std::min(ib + kTile, m);
            const std::size_t jEnd = std::min(jb + kTile, m);
            for (std::size_t i = ib; i < iEnd; ++i) {
                for (std::size_t j = std::max(jb, i + 1); j < jEnd; ++j)
                    matrix[j * m + i] = matrix[i * m + j];
            }
        }
    }
    m_vecSystem = std::move(matrix);
    m_nSystemDim = static_cast<long>(m);
    return true;
}

void CChaZhiKrigin::SetDriftFrame() {
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    bool any = false;
    for (std::size_t i = 0; i < m_nSampleCount; ++i) {
        const double x = m_pSampleX[i];
        const double y = m_pSampleY[i];
        // Samples without finite coordinates make the system refuse anyway;
        // they must not move the frame.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            continue;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    m_dDriftOriginX = any ? 0.5 * (minX + maxX) : 0.0;
    m_dDriftOriginY = any ? 0.5 * (minY + maxY) : 0.0;
    const double half = 0.5 * std::max(maxX - minX, maxY - minY);
    m_dDriftScale = half > 0.0 && std::isfinite(half) ? half : 1.0;
}

void CChaZhiKrigin::DriftTerms(double x, double y, double* drift) const {
    const double u = (x - m_dDriftOriginX) / m_dDriftScale;
    const double v = (y - m_dDriftOriginY) / m_dDriftScale;
    drift[0] = 1.0;
    drift[1] = u;
    drift[2] = v;
    drift[3] = u * u;
    drift[4] = u * v;
    drift[5] = v * v;
}

void CChaZhiKrigin::CalMatrix() {
    m_factor.clear();
    m_vecDual.clear();
    if (m_nSampleCount == 0)
        return;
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
    if (HSLUFactorization() != 0)
        return;
    const std::size_t n = m_nSampleCount;
    const std::size_t m = static_cast<std::size_t>(m_nSystemDim);
    std::vector<double> values(m, 0.0);
    m_dValueScale = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = m_pSampleZ[i];
        m_dValueScale = std::max(m_dValueScale, std::fabs(values[i]));
    }
    std::vector<double> dual = values;
    HSLUSystem(dual.data());
    // One step of refinement against the system as built takes the solution
    // to the accuracy that the factorisation's backward error allows.
    std::vector<double> correction(m);
    m_factor.residual(dual.data(), values.data(), correction.data());
    HSLUSystem(correction.data());
    for (std::size_t i = 0; i < m; ++i)
        dual[i] += correction[i];
    // Without a finite dual solution every position is solved for its weights.
    if (interpkit_detail::allFinite(dual))
        m_vecDual = std::move(dual);
}

void CChaZhiKrigin::ClearMatrix() {
    m_bPairCurve = false;
    m_vecSystem.clear();
    m_vecSystem.shrink_to_fit();
    m_factor.clear();
    m_vecDual.clear();
    m_vecDual.shrink_to_fit();
    m_nSystemDim = 0;
    m_dValueScale = 0.0;
}

int CChaZhiKrigin::HSLUFactorization() {
    interpkit_detail::SystemBuffer system = std::move(m_vecSystem);
    m_vecSystem.clear();
    const int dimension = static_cast<int>(m_nSystemDim);
    const int constraints = dimension - static_cast<int>(m_nSampleCount);
    return m_factor.factor(std::move(system), dimension, constraints, m_fitter.Sill()) ? 0 : -1;
}

int CChaZhiKrigin::HSLUSystem(double* b) const {
    m_factor.solve(b);
    return 0;
}

void CChaZhiKrigin::ShowLuFailure() const {
    platform::messageBox(kLuFailure, L"", platform::MB_OK);
}

bool CChaZhiKrigin::CalUnkonwnPt(double x, double y, double& z) const {
    if (!m_factor.factored()) {
        ShowLuFailure();
        return false;
    }
    std::vector<double> rhs(static_cast<std::size_t>(m_nSystemDim));
    return Evaluate(x, y, z, rhs);
}

bool CChaZhiKrigin::CalUnkonwnPt(unsigned long n, double const* x, double const* y, double* z) const {
    if (n == 0)
        return false;
    if (!m_factor.factored()) {
        ShowLuFailure();
        return false;
    }
    std::vector<double> rhs(static_cast<std::size_t>(m_nSystemDim));
    for (unsigned long i = 0; i < n; ++i) {
        if (!Evaluate(x[i], y[i], z[i], rhs))
            return false;
    }
    return true;
}

void CChaZhiKrigin::PositionTerms(double x, double y, double* rhs) const {
    const std::size_t n = m_nSampleCount;
    const std::size_t m = static_cast<std::size_t>(m_nSystemDim);
    for (std::size_t i = 0; i < n; ++i)
        rhs[i] = m_fitter.Get_FitY(krigingPlanDistance(x - m_pSampleX[i], y - m_pSampleY[i]));
    double drift[6];
    DriftTerms(x, y, drift);
    for (std::size_t c = 0; n + c < m && c < 6; ++c)
        rhs[n + c] = drift[c];
}

bool CChaZhiKrigin::Evaluate(double x, double y, double& z, std::vector<double>& rhs) const {
    if (m_vecDual.empty())
        return CalUnkonwnPt(x, y, z, rhs);
    PositionTerms(x, y, rhs.data());
    double sum = 0.0;
    double magnitude = 0.0;
    for (std::size_t i = 0; i < m_vecDual.size(); ++i) {
        const double term = m_vecDual[i] * rhs[i];
        sum += term;
        magnitude += std::fabs(term);
    }
    if (!(magnitude <= kDualCancellationLimit * m_dValueScale))
        return CalUnkonwnPt(x, y, z, rhs);
    z = sum;
    return true;
}

bool CChaZhiKrigin::CalUnkonwnPt(double x, double y, double& z, std::vector<double>& rhs) const {
    const std::size_t n = m_nSampleCount;
    if (n == 0)
        return false;
    PositionTerms(x, y, rhs.data());
    HSLUSystem(rhs.data());
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += rhs[i] * m_pSampleZ[i];
    // The data give no number here (values that are not finite).
    if (!std::isfinite(sum))
        return false;
    z = sum;
    return true;
}
