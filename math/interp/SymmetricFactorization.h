#pragma once

// The factorisation of the Kriging system, with an estimate of the condition
// number, so that a system too close to singular to give any correct digit is
// refused like an exactly singular one. Internal to Interpkit.
//
// A variogram with a sill s turns the sample block G of the system
// [G F; F^T 0] into the covariances C = s - G, which are positive definite
// for a valid model; the system is then solved by the Cholesky factors of C
// and of the small Schur complement F^T C^-1 F (block elimination), about
// twice as fast as the symmetric indefinite LDL^T factorisation (Bunch-Kaufman
// pivoting) of the whole system. The first constraint column must be the
// constant 1 (the unbiasedness condition): it makes both forms give the same
// solution. Where either factor fails or is badly conditioned the whole
// system is factorised by LDL^T, which decides on refusal as before.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace interpkit_detail {

// Memory of the Kriging system and its fit: a build of thousands of samples
// fills hundreds of megabytes at once, and buffers of that size are large
// buffers of the platform layer (aligned, in whole units that can be given
// back; see platform/os/LargeBuffer.h). Smaller ones come from the heap.
void* allocateSystemMemory(std::size_t bytes);
void releaseSystemMemory(void* memory, std::size_t bytes);

template <typename T>
struct SystemAllocator {
    using value_type = T;
    SystemAllocator() = default;
    template <typename U>
    SystemAllocator(const SystemAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateSystemMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { releaseSystemMemory(p, n * sizeof(T)); }
    // Elements that are given no value are left as the memory holds them
    // (construction with a value, as by assign, is unchanged): the system and
    // the fit write their buffers in full before reading them, and zeroing
    // hundreds of megabytes first would only cost one more pass over them.
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const SystemAllocator<U>&) const { return true; }
};

using SystemBuffer = std::vector<double, SystemAllocator<double>>;

// Gives the memory of the buffer beyond its size back to the system where the
// buffer is a large buffer: a build's buffer, once the fit's larger work
// arrays are done, is held by the system and its factors with less.
void releaseSystemTail(SystemBuffer& buffer);

class SymmetricFactorization {
public:
    // Systems whose reciprocal condition number (1-norm estimate) is below
    // this are refused: their solutions have no reliable digit left.
    static constexpr double kMinReciprocalCondition = 1e-15;

    // Factorises the m x m symmetric matrix given with both triangles (row- and
    // column-major alike). Answers false, and keeps nothing, when m < 1, when
    // the matrix holds values that are not finite numbers, when a pivot block
    // is exactly singular, or when the condition estimate is hopeless. With
    // constraints k >= 1 (the last k rows, the first of them all ones) and a
    // positive sill, the covariance form is tried first (see above).
    bool factor(SystemBuffer matrix, int m, int constraints = 0, double sill = 0.0);
    // True when the last factor used the covariance form.
    bool definite() const { return m_nConstraints > 0; }
    // Forgets the factors.
    void clear();
    // True after a successful factor.
    bool factored() const { return m_nDim > 0; }
    // The system dimension m (0 when not factored).
    int dimension() const { return m_nDim; }
    // The reciprocal condition estimate of the last successful factor.
    double reciprocalCondition() const { return m_dReciprocalCondition; }
    // Overwrites b (m entries) with the solution of A x = b.
    void solve(double* b) const;
    // r = b - A x with the matrix as it was given (m entries each).
    void residual(const double* x, const double* b, double* r) const;

private:
    // The covariance form: Cholesky factors of C and of the Schur complement,
    // C^-1 F and the condition estimate; false (state untouched otherwise)
    // when any of them fails.
    bool factorDefinite(int m, int constraints, double sill, double norm);
    // Solves the given system through the covariance form's factors.
    void solveDefinite(double* b) const;
    // Puts the given matrix back into the lower triangle of the sample block.
    void restoreSampleBlock(int m, int samples);

    // The factors in the lower triangle (column-major); the strict upper
    // triangle still holds the given matrix, whose diagonal is kept apart.
    SystemBuffer m_vecFactor;
    // Covariance form only: the number of constraints k (0 for LDL^T), the
    // sill, C^-1 F (n x k, column-major) and the Cholesky factor of F^T C^-1 F.
    int m_nConstraints = 0;
    double m_dSill = 0.0;
    std::vector<double> m_vecCinvF;
    std::vector<double> m_vecSchur;
    std::vector<double> m_vecDiagonal;
    std::vector<int> m_vecPivot;
    int m_nDim = 0;
    double m_dReciprocalCondition = 0.0;
};

}  // namespace interpkit_detail
