#include "math/interp/SymmetricFactorization.h"

#include "math/interp/DenseLUImpl.h"
#include "platform/os/LargeBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <cstddef>
#include <utility>

// LAPACK (Fortran calling convention: every argument by address, the length
// of each character argument appended).
extern "C" {
double dlansy_(const char* norm, const char* uplo, const int* n, const double* a, const int* lda, double* work,
               std::size_t normLength, std::size_t uploLength);
void dsytrf_(const char* uplo, const int* n, double* a, const int* lda, int* ipiv, double* work, const int* lwork,
             int* info, std::size_t uploLength);
void dsycon_(const char* uplo, const int* n, const double* a, const int* lda, const int* ipiv, const double* anorm,
             double* rcond, double* work, int* iwork, int* info, std::size_t uploLength);
void dsytrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t uploLength);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t uploLength);
void dpotrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda, double* b,
             const int* ldb, int* info, std::size_t uploLength);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t uploLength, std::size_t transLength, std::size_t diagLength);
void dlacn2_(const int* n, double* v, double* x, int* isgn, double* est, int* kase, int* isave);
}

namespace interpkit_detail {

namespace {

// Buffers from this size on are large buffers of the platform layer.
constexpr std::size_t kSystemLargeFrom = std::size_t(8) << 20;
// The covariance form serves systems of up to this many constraints (the
// Kriging variants have 1, 3 or 6).
constexpr int kMostDefiniteConstraints = 8;

// Solves L L^T X = B for the nrhs columns of b (n x nrhs, column-major) with
// the Cholesky factor L in the lower triangle of a. One column goes through
// the two triangular solves directly, which read the factor once each; the
// blocked solve for several columns first copies the factor, which costs
// about as much as two columns solved directly.
void choleskySolve(int n, const double* a, int lda, double* b, int nrhs) {
    if (nrhs == 1) {
        const int one = 1;
        dtrsv_("L", "N", "N", &n, a, &lda, b, &one, 1, 1, 1);
        dtrsv_("L", "T", "N", &n, a, &lda, b, &one, 1, 1, 1);
        return;
    }
    int info = 0;
    dpotrs_("L", &n, &nrhs, a, &lda, b, &n, &info, 1);
}

}  // namespace

void* allocateSystemMemory(std::size_t bytes) {
    if (bytes < kSystemLargeFrom)
        return ::operator new(bytes);
    void* memory = platform::allocateLargeBuffer(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void releaseSystemMemory(void* memory, std::size_t bytes) {
    if (bytes < kSystemLargeFrom)
        ::operator delete(memory);
    else
        platform::freeLargeBuffer(memory);
}

void releaseSystemTail(SystemBuffer& buffer) {
    const std::size_t bytes = buffer.capacity() * sizeof(double);
    if (bytes >= kSystemLargeFrom)
        platform::releaseLargeBufferTail(buffer.data(), buffer.size() * sizeof(double), bytes);
}

bool SymmetricFactorization::factor(SystemBuffer matrix, int m, int constraints, double sill) {
    clear();
    const std::size_t size = m > 0 ? static_cast<std::size_t>(m) : 0;
    if (size == 0 || matrix.size() != size * size || !allFinite(matrix))
        return false;
    std::vector<double> diagonal(size);
    for (std::size_t i = 0; i < size; ++i)
        diagonal[i] = matrix[i * size + i];
    std::vector<double> work(2 * size);
    const double norm = dlansy_("1", "L", &m, matrix.data(), &m, work.data(), 1, 1);

    if (constraints >= 1 && constraints <= kMostDefiniteConstraints && constraints < m && sill > 0.0 && std::isfinite(sill)) {
        m_vecFactor = std::move(matrix);
        m_vecDiagonal = std::move(diagonal);
        if (factorDefinite(m, constraints, sill, norm))
            return true;
        restoreSampleBlock(m, m - constraints);
        matrix = std::move(m_vecFactor);
        diagonal = std::move(m_vecDiagonal);
        clear();
    }

    std::vector<int> pivot(size);
    int info = 0;
    int lwork = -1;
    double optimal = 0.0;
    dsytrf_("L", &m, matrix.data(), &m, pivot.data(), &optimal, &lwork, &info, 1);
    lwork = std::max(1, static_cast<int>(optimal));
    work.resize(std::max<std::size_t>(work.size(), static_cast<std::size_t>(lwork)));
    dsytrf_("L", &m, matrix.data(), &m, pivot.data(), work.data(), &lwork, &info, 1);
    if (info != 0)
        return false;

    double reciprocal = 0.0;
    std::vector<int> iwork(size);
    dsycon_("L", &m, matrix.data(), &m, pivot.data(), &norm, &reciprocal, work.data(), iwork.data(), &info, 1);
    // A NaN estimate fails the comparison and is refused too.
    if (info != 0 || !(reciprocal >= kMinReciprocalCondition))
        return false;

    m_vecFactor = std::move(matrix);
    m_vecDiagonal = std::move(diagonal);
    m_vecPivot = std::move(pivot);
    m_nDim = m;
    m_dReciprocalCondition = reciprocal;
    return true;
}

bool SymmetricFactorization::factorDefinite(int m, int constraints, double sill, double norm) {
    const int n = m - constraints;
    const std::size_t size = static_cast<std::size_t>(m);
    const std::size_t samples = static_cast<std::size_t>(n);
    const std::size_t k = static_cast<std::size_t>(constraints);
    double* a = m_vecFactor.data();
    // The covariances into the lower triangle of the sample block; the upper
    // triangle keeps the variogram values.
    for (std::size_t j = 0; j < samples; ++j) {
        double* column = a + j * size;
        column[j] = sill - m_vecDiagonal[j];
        for (std::size_t i = j + 1; i < samples; ++i)
            column[i] = sill - column[i];
    }
    int info = 0;
    dpotrf_("L", &n, a, &m, &info, 1);
    if (info != 0)
        return false;
    // The constraint columns F lie above the diagonal, column n + c holding
    // F's column c in its first n entries.
    std::vector<double> cinvF(samples * k);
    for (std::size_t c = 0; c < k; ++c) {
        const double* column = a + (samples + c) * size;
        std::copy(column, column + samples, cinvF.begin() + static_cast<std::ptrdiff_t>(c * samples));
    }
    choleskySolve(n, a, m, cinvF.data(), constraints);
    std::vector<double> schur(k * k);
    for (std::size_t c = 0; c < k; ++c) {
        for (std::size_t d = 0; d < k; ++d) {
            const double* f = a + (samples + c) * size;
            const double* x = cinvF.data() + d * samples;
            double sum = 0.0;
            for (std::size_t i = 0; i < samples; ++i)
                sum += f[i] * x[i];
            schur[d * k + c] = sum;
        }
    }
    dpotrf_("L", &constraints, schur.data(), &constraints, &info, 1);
    if (info != 0)
        return false;
    m_nConstraints = constraints;
    m_dSill = sill;
    m_vecCinvF = std::move(cinvF);
    m_vecSchur = std::move(schur);
    m_nDim = m;

    // The 1-norm of the inverse of the whole system, estimated as LAPACK's
    // condition estimators do (the system is symmetric: its transpose solves
    // alike).
    std::vector<double> v(size);
    std::vector<double> x(size);
    std::vector<int> sign(size);
    double estimate = 0.0;
    int kase = 0;
    int isave[3] = {0, 0, 0};
    for (;;) {
        dlacn2_(&m, v.data(), x.data(), sign.data(), &estimate, &kase, isave);
        if (kase == 0)
            break;
        solveDefinite(x.data());
    }
    const double reciprocal = norm > 0.0 && estimate > 0.0 ? (1.0 / estimate) / norm : 0.0;
    if (!(reciprocal >= kMinReciprocalCondition)) {
        m_nConstraints = 0;
        m_nDim = 0;
        return false;
    }
    m_dReciprocalCondition = reciprocal;
    return true;
}

void SymmetricFactorization::restoreSampleBlock(int m, int samples) {
    const std::size_t size = static_cast<std::size_t>(m);
    const std::size_t n = static_cast<std::size_t>(samples);
    double* a = m_vecFactor.data();
    for (std::size_t j = 0; j < n; ++j) {
        a[j * size + j] = m_vecDiagonal[j];
        for (std::size_t i = j + 1; i < n; ++i)
            a[j * size + i] = a[i * size + j];
    }
}

void SymmetricFactorization::solveDefinite(double* b) const {
    // The given system [G F; F^T 0] (w, u) = (r, q) with G = s 1 1^T - C and
    // 1^T w = q0 is C w + F u' = s q0 1 - r, F^T w = q with u = -u'. By block
    // elimination: y = C^-1 (s q0 1 - r), S u' = F^T y - q, w = y - C^-1 F u'.
    const int n = m_nDim - m_nConstraints;
    const std::size_t samples = static_cast<std::size_t>(n);
    const std::size_t size = static_cast<std::size_t>(m_nDim);
    const std::size_t k = static_cast<std::size_t>(m_nConstraints);
    const double shift = m_dSill * b[samples];
    for (std::size_t i = 0; i < samples; ++i)
        b[i] = shift - b[i];
    const int one = 1;
    int info = 0;
    choleskySolve(n, m_vecFactor.data(), m_nDim, b, 1);
    double u[kMostDefiniteConstraints];
    for (std::size_t c = 0; c < k; ++c) {
        const double* f = m_vecFactor.data() + (samples + c) * size;
        double sum = 0.0;
        for (std::size_t i = 0; i < samples; ++i)
            sum += f[i] * b[i];
        u[c] = sum - b[samples + c];
    }
    dpotrs_("L", &m_nConstraints, &one, m_vecSchur.data(), &m_nConstraints, u, &m_nConstraints, &info, 1);
    for (std::size_t c = 0; c < k; ++c) {
        const double* x = m_vecCinvF.data() + c * samples;
        for (std::size_t i = 0; i < samples; ++i)
            b[i] -= x[i] * u[c];
        b[samples + c] = -u[c];
    }
}

void SymmetricFactorization::clear() {
    m_vecFactor.clear();
    m_vecFactor.shrink_to_fit();
    m_vecDiagonal.clear();
    m_vecPivot.clear();
    m_nConstraints = 0;
    m_dSill = 0.0;
    m_vecCinvF.clear();
    m_vecSchur.clear();
    m_nDim = 0;
    m_dReciprocalCondition = 0.0;
}

void SymmetricFactorization::solve(double* b) const {
    if (m_nConstraints > 0) {
        solveDefinite(b);
        return;
    }
    const int one = 1;
    int info = 0;
    dsytrs_("L", &m_nDim, &one, m_vecFactor.data(), &m_nDim, m_vecPivot.data(), b, &m_nDim, &info, 1);
}

void SymmetricFactorization::residual(const double* x, const double* b, double* r) const {
    const std::size_t size = static_cast<std::size_t>(m_nDim);
    for (std::size_t i = 0; i < size; ++i)
        r[i] = b[i] - m_vecDiagonal[i] * x[i];
    // Column j of the strict upper triangle (column-major) is row j of the
    // matrix left of the diagonal, and by symmetry its column above it.
    for (std::size_t j = 1; j < size; ++j) {
        const double* column = m_vecFactor.data() + j * size;
        double sum = 0.0;
        for (std::size_t i = 0; i < j; ++i) {
            sum += column[i] * x[i];
            r[i] -= column[i] * x[j];
        }
        r[j] -= sum;
    }
}

}  // namespace interpkit_detail
