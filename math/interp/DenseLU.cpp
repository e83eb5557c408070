/*
 * Wraps the LU templates for int indices: factoring records the row swaps that substitution
 * replays on b, and the vector form adds a finiteness check.
 */
#include "math/interp/DenseLU.h"

#include "math/interp/DenseLUImpl.h"

#include <utility>
#include <vector>

int LUFactorization(int n, double* a, int* piv) {
    return interpkit_detail::luFactor(n, a, piv);
}

int LUSolveSystem(int n, double* a, double* b, double* x) {
    if (n < 1)
        return 0;
    std::vector<int> piv(static_cast<std::size_t>(n));
    if (interpkit_detail::luFactor(n, a, piv.data()) != 0)
        return -1;
    interpkit_detail::luSubstitute(n, a, piv.data(), b);
    for (int i = 0; i < n; ++i)
        x[i] = b[i];
    return 0;
}

namespace interpkit_detail {

bool solveWeights(int m, std::vector<double>& a, std::vector<double>& b, std::vector<double>& weights) {
    std::vector<double> solution(static_cast<std::size_t>(m));
    // A tiny non-zero pivot passes the factorisation yet can overflow the solution, hence the
    // second test.
    if (LUSolveSystem(m, a.data(), b.data(), solution.data()) != 0 || !allFinite(solution))
        return false;
    weights = std::move(solution);
    return true;
}

}  // namespace interpkit_detail
