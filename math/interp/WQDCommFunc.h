#pragma once

#include "math/interp/InterpkitExport.h"

// The two tolerance comparisons shared by the interpolation, mesh and geology
// libraries. Both answer 0 when a and b count as equal, 1 when a is the
// larger and -1 otherwise (also whenever an operand is not a number).
namespace WQDCommFunc {

// Absolute test |a - b| < tol; below magnitude one the difference must also
// be below tol relative to the larger magnitude, unless an operand is zero.
INTERPKIT_API int WqdCompDouble(double a, double b, double tol);

// Absolute test alone: equal when |a - b| < tol.
INTERPKIT_API int CompDouble2(double a, double b, double tol);

}  // namespace WQDCommFunc
