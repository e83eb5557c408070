/*
 * Both comparisons settle exact equality first, so equal infinities never reach the subtraction,
 * which would give NaN.
 */
#include "math/interp/WQDCommFunc.h"

#include <cmath>

namespace WQDCommFunc {

namespace {

int signOf(double a, double b) {
    return a > b ? 1 : -1;
}

}  // namespace

int WqdCompDouble(double a, double b, double tol) {
    if (a == b)
        return 0;
    const double d = a - b;
    // Negated so that a NaN difference also leaves here, as -1.
    if (!(std::fabs(d) < tol))
        return signOf(a, b);
    if (a == 0.0 || b == 0.0)
        return 0;
    const double m = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
    if (m >= 1.0)
        return 0;
    // With tol 1e-6, 1e-7 and 2e-7 differ by half the larger, so the answer is -1.
    if (std::fabs(d / m) < tol)
        return 0;
    return signOf(a, b);
}

int CompDouble2(double a, double b, double tol) {
    if (a == b)
        return 0;
    if (std::fabs(a - b) < tol)
        return 0;
    return signOf(a, b);
}

}  // namespace WQDCommFunc
