#pragma once

// The factorisation and substitution behind LUFactorization/LUSolveSystem,
// and the checks and limits the interpolators share. Internal to Interpkit.

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace interpkit_detail {

// Crout's method column by column. Each column is copied out first so that
// the inner products run over contiguous memory; the operations and their
// order are those of the plain column-by-column form.
template <typename Index>
int luFactor(Index n, double* a, Index* piv) {
    if (n < 1)
        return 0;
    const std::size_t size = static_cast<std::size_t>(n);
    std::vector<double> column(size);
    for (std::size_t j = 0; j < size; ++j) {
        for (std::size_t i = 0; i < size; ++i)
            column[i] = a[i * size + j];
        for (std::size_t i = 0; i < j; ++i) {
            const double* row = a + i * size;
            double s = column[i];
            for (std::size_t k = 0; k < i; ++k)
                s -= row[k] * column[k];
            column[i] = s;
        }
        double largest = 0.0;
        std::size_t pivotRow = j;
        for (std::size_t i = j; i < size; ++i) {
            const double* row = a + i * size;
            double s = column[i];
            for (std::size_t k = 0; k < j; ++k)
                s -= row[k] * column[k];
            column[i] = s;
            if (std::fabs(s) > largest) {
                largest = std::fabs(s);
                pivotRow = i;
            }
        }
        for (std::size_t i = 0; i < size; ++i)
            a[i * size + j] = column[i];
        if (largest == 0.0)
            return -1;
        piv[j] = static_cast<Index>(pivotRow);
        if (pivotRow != j) {
            double* r1 = a + j * size;
            double* r2 = a + pivotRow * size;
            for (std::size_t k = 0; k < size; ++k)
                std::swap(r1[k], r2[k]);
        }
        const double inverse = 1.0 / a[j * size + j];
        for (std::size_t i = j + 1; i < size; ++i)
            a[i * size + j] *= inverse;
    }
    return 0;
}

// Forward and back substitution on a factorised a; b becomes the solution.
template <typename Index>
void luSubstitute(Index n, const double* a, const Index* piv, double* b) {
    if (n < 1)
        return;
    const std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t p = static_cast<std::size_t>(piv[i]);
        double s = b[p];
        b[p] = b[i];
        const double* row = a + i * size;
        for (std::size_t k = 0; k < i; ++k)
            s -= row[k] * b[k];
        b[i] = s;
    }
    for (std::size_t i = size; i-- > 0;) {
        const double* row = a + i * size;
        double s = b[i];
        for (std::size_t k = i + 1; k < size; ++k)
            s -= row[k] * b[k];
        b[i] = s / row[i];
    }
}

// True when every value of the range is a finite number.
template <typename Values>
inline bool allFinite(const Values& values) {
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Solves the m x m system a * w = b (both overwritten) into weights; false
// when it is singular or its solution holds values that are not finite
// numbers (a nearly singular system), weights then untouched.
bool solveWeights(int m, std::vector<double>& a, std::vector<double>& b, std::vector<double>& weights);

// The largest system dimension the interpolators build: an n x n system of
// doubles of this size already takes over 3 GB. Larger requests fail like a
// singular system instead of attempting an allocation that cannot succeed.
inline constexpr unsigned long kMaxSystemDimension = 20000;

}  // namespace interpkit_detail
