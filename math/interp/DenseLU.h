#pragma once

#include "math/interp/InterpkitExport.h"

// The dense linear solver of the radial-basis and spline interpolators:
// Crout's LU factorisation with partial pivoting (no row scaling) on an
// n x n row-major matrix.

// Factors a in place into L (unit diagonal, below) and U (on and above) of
// the row-permuted matrix; piv[j] receives the row swapped into row j.
// Answers 0 on success (and at once for n < 1), -1 when a column has no
// non-zero pivot (singular); a and piv are then partly overwritten.
INTERPKIT_API int LUFactorization(int n, double* a, int* piv);

// Solves a * x = b: factors a in place, then substitutes. Answers -1 and
// leaves x untouched when a is singular; otherwise writes x, overwrites b
// with intermediate values and answers 0. The caller owns every array.
INTERPKIT_API int LUSolveSystem(int n, double* a, double* b, double* x);
