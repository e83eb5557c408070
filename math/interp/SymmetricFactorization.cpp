#include "math/interp/SymmetricFactorization.h"

#include "math/interp/DenseLUImpl.h"
#include "platform/os/HugePageMemory.h"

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
}

namespace interpkit_detail {

namespace {

// Buffers from this size on are placed in huge pages.
constexpr std::size_t kSystemHugeFrom = 4 * platform::kHugePageSize;

}  // namespace

void* allocateSystemMemory(std::size_t bytes) {
    if (bytes < kSystemHugeFrom)
        return ::operator new(bytes);
    void* memory = platform::allocateHugePageMemory(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void releaseSystemMemory(void* memory, std::size_t bytes) {
    if (bytes < kSystemHugeFrom)
        ::operator delete(memory);
    else
        platform::freeHugePageMemory(memory);
}

bool SymmetricFactorization::factor(SystemBuffer matrix, int m) {
    clear();
    const std::size_t size = m > 0 ? static_cast<std::size_t>(m) : 0;
    if (size == 0 || matrix.size() != size * size || !allFinite(matrix))
        return false;
    std::vector<double> diagonal(size);
    for (std::size_t i = 0; i < size; ++i)
        diagonal[i] = matrix[i * size + i];
    std::vector<double> work(2 * size);
    const double norm = dlansy_("1", "L", &m, matrix.data(), &m, work.data(), 1, 1);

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

void SymmetricFactorization::clear() {
    m_vecFactor.clear();
    m_vecFactor.shrink_to_fit();
    m_vecDiagonal.clear();
    m_vecPivot.clear();
    m_nDim = 0;
    m_dReciprocalCondition = 0.0;
}

void SymmetricFactorization::solve(double* b) const {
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
