#pragma once

// Numerical routines of the drawing library: polynomial interpolation,
// trapezoid and Romberg integration, bisection, Gauss-Jordan inversion,
// Gaussian elimination, table interpolation, extreme values and dense
// row-major matrix products. Problems are reported through ShowPrompt
// (code 0 or 30 a note, 202 a warning box, 301 an error box).

#include <functional>

namespace drawing {

// An integrand: one float in, one float out.
using Integrand = std::function<float(float)>;

// Neville interpolation at x of the n points xa[0..n-1], ya[0..n-1] (the
// routine counts them from 1): the value into y and an error estimate into
// dy. Two equal abscissas report "Error in polint" (301) and stop there.
void polint(const float* xa, const float* ya, int n, float x, float* y, float* dy);

// The trapezoid estimate of stage 1, 2, 3, ... of the integral of f over
// [a, b]; stage k refines the process-wide estimate of stage k - 1 (same f,
// a and b) and must follow it. Not for two threads at once.
float TrapezoidStage(const Integrand& f, float a, float b, int stage);

// The integral of f over [a, b] by Romberg extrapolation (relative accuracy
// 1e-3); after 20 stages reports a note (code 0) and answers the last estimate.
float Romberg(const Integrand& f, float a, float b);

// A root of f in [a, b] by bisection to 0.0001; 0 and a note (code 30) when
// f(a) and f(b) have the same sign.
float Two_divide_equ(const Integrand& f, float a, float b);

// Gauss-Jordan elimination with full pivoting: a (n × n) becomes its
// inverse and b (n × m) the solutions. A zero pivot is replaced by 1e-10
// with a note (code 0).
void gaussj(float* a, int n, float* b, int m);
void gaussj(double* a, int n, double* b, int m);

// Solves a·X = b in place with row pivoting (a is overwritten, b becomes X);
// 1, or 0 after the message box "求逆时发现奇异!" when a pivot is below eps.
int GaussSolve(double* a, double* b, int n, int m, double eps);

// Linear interpolation in the table xs, ys (ascending xs), extrapolating from
// the end intervals; 0 for n < 1, ys[0] for n = 1.
float LinearInterpolate(const float* xs, const float* ys, int n, float x);
double LinearInterpolate(const double* xs, const double* ys, int n, double x);

// Value at x of a piecewise linear function with jumps at the nodes (ys the
// value reached from the left, zs the value leaving to the right): at a
// node the left (or right) value; 0 outside the table.
float InterpolateLeft(int n, const float* xs, const float* ys, const float* zs, float x);
double InterpolateLeft(int n, const double* xs, const double* ys, const double* zs, double x);
float InterpolateRight(int n, const float* xs, const float* ys, const float* zs, float x);
double InterpolateRight(int n, const double* xs, const double* ys, const double* zs, double x);

// The extreme value of a[0..n-1] (by magnitude or by value) and in index the
// position of its first occurrence; 0 with index -1 for n < 1.
float MaxAbsValue(int n, const float* a, int* index);
float MinAbsValue(int n, const float* a, int* index);
float MaxValue(int n, const float* a, int* index);
float MinValue(int n, const float* a, int* index);

// C (m × p) = A (m × n) · B (n × p); C must not overlap A or B.
void MatMulF(float* c, const float* a, const float* b, int m, int n, int p);
void MatMulD(double* c, const double* a, const double* b, int m, int n, int p);

// C (m × p) = Aᵀ · B with A stored as n × m.
void MatMulTransposedF(float* c, const float* a, const float* b, int m, int n, int p);
void MatMulTransposedD(double* c, const double* a, const double* b, int m, int n, int p);

// D (m × q) = L (m × n) · M (n × p) · R (p × q).
void mut_matrix_lr(float* d, const float* l, const float* mm, const float* r, int m, int n, int p, int q);
void mut_matrix_lr(double* d, const double* l, const double* mm, const double* r, int m, int n, int p, int q);

// D = Lᵀ · M · R with L stored as n × m.
void mut_matrix_tlr(float* d, const float* l, const float* mm, const float* r, int m, int n, int p, int q);
void mut_matrix_tlr(double* d, const double* l, const double* mm, const double* r, int m, int n, int p, int q);

// big (N × N) := 0, then big[idx[i]][idx[j]] = small[i][j] for indexes inside
// 0..N-1; 1.
int ScatterMatrixF(const float* small, int k, const int* idx, float* big, int bigN);
int ScatterMatrixD(const double* small, int k, const int* idx, double* big, int bigN);

// out (n × n) := 0, then row i of in goes to row idx[i] when inside 0..n-1; 1.
int PermuteRowsF(const float* in, int n, const int* idx, float* out);
int PermuteRowsD(const double* in, int n, const int* idx, double* out);

}  // namespace drawing
