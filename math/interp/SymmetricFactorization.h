#pragma once

// The factorisation of the Kriging system: LAPACK's symmetric indefinite
// LDL^T factorisation (Bunch-Kaufman pivoting) with an estimate of the
// condition number, so that a system too close to singular to give any
// correct digit is refused like an exactly singular one. Internal to
// Interpkit.

#include <cstddef>
#include <vector>

namespace interpkit_detail {

// Memory of the Kriging system and its fit: a build of thousands of samples
// fills hundreds of megabytes at once, and buffers of that size go into
// transparent huge pages where the system offers them, which costs a small
// fraction of the page faults of ordinary pages. Smaller ones come from the
// heap.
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
    template <typename U>
    bool operator==(const SystemAllocator<U>&) const { return true; }
};

using SystemBuffer = std::vector<double, SystemAllocator<double>>;

class SymmetricFactorization {
public:
    // Systems whose reciprocal condition number (1-norm estimate) is below
    // this are refused: their solutions have no reliable digit left.
    static constexpr double kMinReciprocalCondition = 1e-15;

    // Factorises the m x m symmetric matrix given with both triangles (row- and
    // column-major alike). Answers false, and keeps nothing, when m < 1, when
    // the matrix holds values that are not finite numbers, when a pivot block
    // is exactly singular, or when the condition estimate is hopeless.
    bool factor(SystemBuffer matrix, int m);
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
    // The factors in the lower triangle (column-major); the strict upper
    // triangle still holds the given matrix, whose diagonal is kept apart.
    SystemBuffer m_vecFactor;
    std::vector<double> m_vecDiagonal;
    std::vector<int> m_vecPivot;
    int m_nDim = 0;
    double m_dReciprocalCondition = 0.0;
};

}  // namespace interpkit_detail
