/*
 * Provides interpolation, numerical integration, root finding, linear equation solving, searches
 * for extremes and matrix products. Templates in the unnamed namespace do much of the work, with
 * float and double functions forwarding to them. Romberg drives the integration: it asks
 * TrapezoidStage for ever finer estimates and lets polint extrapolate them. Matrices are flat
 * arrays stored row by row and owned by the caller. Numerical trouble and lack of memory are
 * reported to the user through prompts.
 */
#include "drawing/NumericalRoutines.h"

#include "drawing/DlgPrompt.h"

#include "platform/os/Prompt.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace drawing {

namespace {

const char kSingularWarning[] = "警告：求逆时发现矩阵有奇异性，计算结果可能有一定误差 !";

// Carries the estimate from one TrapezoidStage call to the next, so the stages of one integral
// must run in order from 1 and finish before another integral begins.
float g_trapezoidEstimate = 0.0f;

template <class T>
std::unique_ptr<T[]> allocate(std::size_t count, const char* failure) {
    // The nothrow form gives null on failure, which is announced here, so callers only have to
    // return. The trailing parentheses zero the block, and gaussJordan relies on that for its
    // pivot marks.
    std::unique_ptr<T[]> block(new (std::nothrow) T[count]());
    if (!block) ShowPrompt(301, failure);
    return block;
}

// Gauss-Jordan elimination with full pivoting, done in place: a becomes its inverse, and b, with n
// rows and m columns, becomes the solutions. For a = [2] and b = [6] the results are [0.5] and
// [3].
template <class T>
void gaussJordan(T* a, int n, T* b, int m) {
    if (a == nullptr || n < 1) return;
    // Without a right-hand side only the inverse is computed.
    if (b == nullptr) m = 0;
    std::size_t count = static_cast<std::size_t>(n);
    auto indxc = allocate<int>(count, "Out of memery in gaussj");
    if (!indxc) return;
    auto indxr = allocate<int>(count, "Out of memery in gaussj");
    if (!indxr) return;
    auto ipiv = allocate<int>(count, "Out of memery in gaussj");
    if (!ipiv) return;
    auto at = [&](int row, int col) -> T& { return a[std::size_t(row) * count + std::size_t(col)]; };
    auto bt = [&](int row, int col) -> T& { return b[std::size_t(row) * std::size_t(m) + std::size_t(col)]; };
    for (int i = 0; i < n; ++i) {
        T big = 0;
        int irow = 0, icol = 0;
        for (int j = 0; j < n; ++j) {
            if (ipiv[j] == 1) continue;
            for (int k = 0; k < n; ++k) {
                if (ipiv[k] == 0) {
                    // Accepting equality with the starting value 0 means that a remainder of zeros
                    // still yields an unused row and column as the pivot.
                    if (std::fabs(at(j, k)) >= big) {
                        big = std::fabs(at(j, k));
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    ShowPrompt(0, kSingularWarning);
                }
            }
        }
        ++ipiv[icol];
        // Swapping rows brings the pivot onto the diagonal. The columns are not moved; the pair of
        // indices is noted so that the inverse can be put in order at the end.
        if (irow != icol) {
            for (int l = 0; l < n; ++l) std::swap(at(irow, l), at(icol, l));
            for (int l = 0; l < m; ++l) std::swap(bt(irow, l), bt(icol, l));
        }
        indxr[i] = irow;
        indxc[i] = icol;
        // A zero pivot is replaced by a tiny one and elimination goes on, so after the warning the
        // results are only approximate and may be huge.
        if (at(icol, icol) == 0) {
            at(icol, icol) = T(1e-10);
            ShowPrompt(0, kSingularWarning);
        }
        T pivinv = T(1) / at(icol, icol);
        // The 1 stands for the identity matrix's entry, so the scaling below leaves the inverse's
        // value in this place and no second matrix is needed.
        at(icol, icol) = 1;
        for (int l = 0; l < n; ++l) at(icol, l) *= pivinv;
        for (int l = 0; l < m; ++l) bt(icol, l) *= pivinv;
        for (int ll = 0; ll < n; ++ll) {
            if (ll == icol) continue;
            // The factor must be saved before its place is cleared to take the inverse's entry.
            T dum = at(ll, icol);
            at(ll, icol) = 0;
            for (int l = 0; l < n; ++l) at(ll, l) -= at(icol, l) * dum;
            for (int l = 0; l < m; ++l) bt(ll, l) -= bt(icol, l) * dum;
        }
    }
    // Row swaps in the matrix appear as column swaps in its inverse, so they are undone here, last
    // one first.
    for (int l = n - 1; l >= 0; --l) {
        if (indxr[l] == indxc[l]) continue;
        for (int k = 0; k < n; ++k) std::swap(at(k, indxr[l]), at(k, indxc[l]));
    }
}

template <class T>
T linearInterpolate(const T* xs, const T* ys, int n, T x) {
    if (n < 1 || xs == nullptr || ys == nullptr) return 0;
    if (n == 1) return ys[0];
    // The last interval is the default, so x beyond the table is extrapolated from it, just as x
    // before the table uses the first one. With xs {0,1,3}, ys {0,10,20} and x = 5 the result is
    // 10 + 10/2·4 = 30. The xs must ascend.
    int i = n - 2;
    if (x <= xs[0]) {
        i = 0;
    } else {
        for (int k = 0; k <= n - 2; ++k) {
            if (xs[k] <= x && x <= xs[k + 1]) {
                i = k;
                break;
            }
        }
    }
    T dx = xs[i + 1] - xs[i];
    // Coinciding abscissas would divide by zero, so after the prompt a tiny distance is used
    // instead.
    if (std::fabs(dx) < T(1e-20)) {
        ShowPrompt(202, "线性插值函数发现错误,两点距离太近 !");
        dx = T(1e-20);
    }
    return ys[i] + (ys[i + 1] - ys[i]) / dx * (x - xs[i]);
}

// Interpolates a curve that may jump at its nodes: ys holds the value on arriving from the left,
// zs the value on leaving to the right. With xs {0,1,2}, ys {0,5,9} and zs {0,7,9}, x = 1 gives 5
// or 7 depending on fromLeft, and x = 1.5 gives 8, halfway from 7 to 9.
template <class T>
T interpolateWithJumps(int n, const T* xs, const T* ys, const T* zs, T x, bool fromLeft) {
    if (n < 1 || xs == nullptr || ys == nullptr || zs == nullptr) return 0;
    // Unlike linearInterpolate, this does not extrapolate: outside the table the result is 0.
    if (x < xs[0] || x > xs[n - 1]) return 0;
    for (int i = 0; i < n; ++i)
        if (std::fabs(double(xs[i]) - double(x)) < 1e-5) return fromLeft ? ys[i] : zs[i];
    for (int i = 0; i + 1 < n; ++i) {
        if (xs[i] < x && x < xs[i + 1]) {
            const T px[2] = {xs[i], xs[i + 1]};
            const T py[2] = {zs[i], ys[i + 1]};
            return linearInterpolate(px, py, 2, x);
        }
    }
    return 0;
}

template <class Better>
float extremeValue(int n, const float* a, int* index, Better better) {
    if (n < 1 || a == nullptr) {
        if (index) *index = -1;
        return 0.0f;
    }
    int best = 0;
    // With the strict comparisons passed in, the first of several equal elements wins.
    for (int i = 0; i < n; ++i)
        if (better(a[i], a[best])) best = i;
    if (index) *index = best;
    return a[best];
}

// Multiplies a (m×n) by b (n×p) into c (m×p). With transposed set, a is stored as n×m and its
// transpose is used. c must not overlap a or b, because it is written while they are still being
// read.
template <class T>
void matMul(T* c, const T* a, const T* b, int m, int n, int p, bool transposed) {
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < p; ++j) {
            T sum = 0;
            for (int k = 0; k < n; ++k) {
                T aik = transposed ? a[std::size_t(k) * m + i] : a[std::size_t(i) * n + k];
                sum += aik * b[std::size_t(k) * p + j];
            }
            c[std::size_t(i) * p + j] = sum;
        }
    }
}

// Computes l·mm·r into d (m×q) through a temporary m×p product; transposed applies to l alone. If
// m or p is below 1, or memory runs out, d stays untouched.
template <class T>
void tripleProduct(T* d, const T* l, const T* mm, const T* r, int m, int n, int p, int q, bool transposed) {
    if (m < 1 || p < 1) return;
    auto t = allocate<T>(std::size_t(m) * std::size_t(p), "Out of memery in mut_matrix_lr");
    if (!t) return;
    matMul(t.get(), l, mm, m, n, p, transposed);
    matMul(d, t.get(), r, m, p, q, false);
}

// Places entry (i, j) of the small k×k matrix at (idx[i], idx[j]) of the big one and leaves zeros
// elsewhere. With idx {2,0} and bigN 3, entry (0,1) lands at (2,0), element 6. Indices out of
// range are skipped, and a repeated index overwrites instead of adding.
template <class T>
int scatterMatrix(const T* small, int k, const int* idx, T* big, int bigN) {
    // The counter is 64 bits wide because the square can exceed an int: 50000² is 2.5 billion.
    for (long long i = 0; i < (long long)bigN * bigN; ++i) big[i] = 0;
    for (int i = 0; i < k; ++i) {
        if (idx[i] < 0 || idx[i] >= bigN) continue;
        for (int j = 0; j < k; ++j) {
            if (idx[j] < 0 || idx[j] >= bigN) continue;
            big[std::size_t(idx[i]) * bigN + idx[j]] = small[std::size_t(i) * k + j];
        }
    }
    return 1;
}

// Copies row i of in to row idx[i] of out. Rows that no index names stay zero, and as out is
// cleared first, the two must be separate arrays.
template <class T>
int permuteRows(const T* in, int n, const int* idx, T* out) {
    for (long long i = 0; i < (long long)n * n; ++i) out[i] = 0;
    for (int i = 0; i < n; ++i) {
        if (idx[i] < 0 || idx[i] >= n) continue;
        for (int j = 0; j < n; ++j) out[std::size_t(idx[i]) * n + j] = in[std::size_t(i) * n + j];
    }
    return 1;
}

}  // namespace

// Evaluates the polynomial through n points at x by Neville's scheme: it starts from the ordinate
// nearest x and adds one correction per further point. Points (1,10) and (2,20) with x = 1.4 start
// at 10 and add 4. dy returns the last correction, which serves as an error estimate.
void polint(const float* xa, const float* ya, int n, float x, float* y, float* dy) {
    if (xa == nullptr || ya == nullptr || y == nullptr || dy == nullptr || n < 1) return;
    std::size_t count = static_cast<std::size_t>(n) + 1;
    auto c = allocate<float>(count, "Out of memery in polint");
    if (!c) return;
    auto d = allocate<float>(count, "Out of memery in polint");
    if (!d) return;
    // Element i of the routine is xa[i - 1].
    auto X = [&](int i) { return xa[i - 1]; };
    int ns = 1;
    float dif = std::fabs(x - X(1));
    for (int i = 1; i <= n; ++i) {
        float dift = std::fabs(x - X(i));
        if (dift < dif) {
            ns = i;
            dif = dift;
        }
        c[i] = ya[i - 1];
        d[i] = ya[i - 1];
    }
    *y = ya[ns - 1];
    *dy = 0;
    // From here ns marks the position in the shrinking table of corrections. Each round takes the
    // c or the d entry, whichever keeps the path centred on x, and taking d moves ns down.
    --ns;
    for (int m = 1; m < n; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            float ho = X(i) - x, hp = X(i + m) - x;
            float w = c[i + 1] - d[i];
            float den = ho - hp;
            // Two equal abscissas end the work early, leaving y and dy at the values reached so
            // far, so the xa must be distinct.
            if (den == 0.0f) {
                ShowPrompt(301, "Error in polint");
                return;
            }
            den = w / den;
            d[i] = hp * den;
            c[i] = ho * den;
        }
        *dy = (2 * ns < n - m) ? c[ns + 1] : d[ns--];
        *y += *dy;
    }
}

// Refines the trapezoid rule: stage 1 uses the two ends, and each later stage adds the midpoints
// of the existing intervals. For x² on [0,1] stage 1 gives 0.5, and stage 2 averages that with the
// midpoint value 0.25 to give 0.375.
float TrapezoidStage(const Integrand& f, float a, float b, int stage) {
    if (stage <= 1) {
        g_trapezoidEstimate = 0.5f * (b - a) * (f(a) + f(b));
        return g_trapezoidEstimate;
    }
    if (stage > 40) return g_trapezoidEstimate;  // more points than a float interval holds
    // Stage 2 adds one point, and the number doubles with each stage after that.
    long long it = 1LL << (stage - 2);
    float tnm = float(it);
    float del = (b - a) / tnm;
    float x = a + 0.5f * del;
    float sum = 0.0f;
    for (long long j = 0; j < it; ++j, x += del) sum += f(x);
    g_trapezoidEstimate = 0.5f * (g_trapezoidEstimate + (b - a) * sum / tnm);
    return g_trapezoidEstimate;
}

float Romberg(const Integrand& f, float a, float b) {
    const int kMaxStages = 20, kPoints = 5;
    float s[kMaxStages + 2] = {}, h[kMaxStages + 2] = {};
    float ss = 0.0f, dss = 0.0f;
    h[1] = 1.0f;
    for (int j = 1; j <= kMaxStages; ++j) {
        s[j] = TrapezoidStage(f, a, b, j);
        if (j >= kPoints) {
            // Extrapolates the latest five estimates to step size zero. Both arrays are filled
            // from index 1, so the first use, at stage 5, starts there.
            polint(&h[j - kPoints + 1], &s[j - kPoints + 1], kPoints, 0.0f, &ss, &dss);
            // Stops once the error estimate is within 0.1 percent of the result, or as soon as the
            // result itself is below 0.001 in size.
            if (std::fabs(dss) <= 0.001f * std::fabs(ss) || std::fabs(ss) < 0.001f) return ss;
        }
        s[j + 1] = s[j];
        // h stands for the square of the step: halving the step quarters it, which fits the
        // trapezoid rule's error being a series in even powers of the step.
        h[j + 1] = 0.25f * h[j];
    }
    ShowPrompt(0, "龙贝格积分函数中跌代次数大于20");
    return ss;
}

float Two_divide_equ(const Integrand& f, float a, float b) {
    float fa = f(a), fb = f(b);
    // The product is formed in double so that two very small or very large floats cannot underflow
    // or overflow and hide their signs. Ends of equal sign bracket no root, which gives a prompt
    // and 0.
    if (double(fa) * double(fb) > 0) {
        ShowPrompt(30, "No result in Two_divide_equ !");
        return 0.0f;
    }
    int count = 0;
    for (;;) {
        ++count;
        // The limit on rounds is needed for large values: near 10000 neighbouring floats are about
        // 0.001 apart, so the width may never drop below 0.0001.
        if (std::fabs(a - b) < 0.0001f || count > 1000) break;
        float m = (a + b) / 2, fm = f(m);
        // The half where the sign changes is kept. If f(m) is exactly 0, b moves to m and the root
        // stays in the interval.
        if (double(fa) * double(fm) > 0) {
            a = m;
            fa = fm;
        } else {
            b = m;
            fb = fm;
        }
    }
    (void)fb;
    return (a + b) / 2;
}

void gaussj(float* a, int n, float* b, int m) { gaussJordan(a, n, b, m); }
void gaussj(double* a, int n, double* b, int m) { gaussJordan(a, n, b, m); }

// Solves a·x = b by elimination with row pivoting, leaving the solutions in b (n rows, m columns)
// and destroying a. For a = {0,2; 4,0} and b = {2; 8} the rows are swapped first and b ends as {2;
// 1}. Returns 1 on success and 0 on failure.
int GaussSolve(double* a, double* b, int n, int m, double eps) {
    if (a == nullptr || n < 1) return 0;
    if (b == nullptr) m = 0;
    auto at = [&](int row, int col) -> double& { return a[std::size_t(row) * n + col]; };
    auto bt = [&](int row, int col) -> double& { return b[std::size_t(row) * m + col]; };
    for (int k = 0; k < n; ++k) {
        double best = 0;
        int bestRow = k;
        for (int i = k; i < n; ++i) {
            if (std::fabs(at(i, k)) >= std::fabs(best + 1e-15)) {
                bestRow = i;
                best = at(i, k);
            }
        }
        // A column without a pivot of at least eps ends the work, and by then a and b may already
        // have been changed.
        if (std::fabs(best) < eps) {
            platform::messageBoxGbk("求逆时发现奇异!", PromptCaption(), platform::MB_OK);
            return 0;
        }
        if (bestRow != k) {
            // Columns left of k are not read again, so swapping starts at k.
            for (int j = k; j < n; ++j) std::swap(at(k, j), at(bestRow, j));
            for (int c = 0; c < m; ++c) std::swap(bt(k, c), bt(bestRow, c));
        }
        double r = 1.0 / best;
        if (k != n - 1) {
            // Scales row k to the right of the diagonal and subtracts it from the rows below in
            // one pass. Column k keeps its old values, because they are the multipliers here and
            // again for b further down.
            for (int j = k; j <= n - 2; ++j) {
                at(k, j + 1) *= r;
                for (int i = k; i <= n - 2; ++i) at(i + 1, j + 1) -= at(i + 1, k) * at(k, j + 1);
            }
        }
        for (int c = 0; c < m; ++c) bt(k, c) *= r;
        if (k == n - 1) break;
        for (int i = k + 1; i < n; ++i)
            for (int c = 0; c < m; ++c) bt(i, c) -= bt(k, c) * at(i, k);
    }
    // Back substitution from the second-last row upward. The diagonal counts as 1 after the
    // scaling, so no division is needed, and the last row is already solved.
    for (int t = 1; t <= n - 1; ++t) {
        int i = n - 1 - t;
        for (int j = i; j <= n - 2; ++j)
            for (int c = 0; c < m; ++c) bt(i, c) -= at(i, j + 1) * bt(j + 1, c);
    }
    return 1;
}

float LinearInterpolate(const float* xs, const float* ys, int n, float x) { return linearInterpolate(xs, ys, n, x); }
double LinearInterpolate(const double* xs, const double* ys, int n, double x) {
    return linearInterpolate(xs, ys, n, x);
}

float InterpolateLeft(int n, const float* xs, const float* ys, const float* zs, float x) {
    return interpolateWithJumps(n, xs, ys, zs, x, true);
}
double InterpolateLeft(int n, const double* xs, const double* ys, const double* zs, double x) {
    return interpolateWithJumps(n, xs, ys, zs, x, true);
}
float InterpolateRight(int n, const float* xs, const float* ys, const float* zs, float x) {
    return interpolateWithJumps(n, xs, ys, zs, x, false);
}
double InterpolateRight(int n, const double* xs, const double* ys, const double* zs, double x) {
    return interpolateWithJumps(n, xs, ys, zs, x, false);
}

// The element is returned with its sign: {1, -4} gives -4 and index 1.
float MaxAbsValue(int n, const float* a, int* index) {
    return extremeValue(n, a, index, [](float v, float best) { return std::fabs(v) > std::fabs(best); });
}
float MinAbsValue(int n, const float* a, int* index) {
    return extremeValue(n, a, index, [](float v, float best) { return std::fabs(v) < std::fabs(best); });
}
float MaxValue(int n, const float* a, int* index) {
    return extremeValue(n, a, index, [](float v, float best) { return v > best; });
}
float MinValue(int n, const float* a, int* index) {
    return extremeValue(n, a, index, [](float v, float best) { return v < best; });
}

void MatMulF(float* c, const float* a, const float* b, int m, int n, int p) { matMul(c, a, b, m, n, p, false); }
void MatMulD(double* c, const double* a, const double* b, int m, int n, int p) { matMul(c, a, b, m, n, p, false); }
void MatMulTransposedF(float* c, const float* a, const float* b, int m, int n, int p) {
    matMul(c, a, b, m, n, p, true);
}
void MatMulTransposedD(double* c, const double* a, const double* b, int m, int n, int p) {
    matMul(c, a, b, m, n, p, true);
}

void mut_matrix_lr(float* d, const float* l, const float* mm, const float* r, int m, int n, int p, int q) {
    tripleProduct(d, l, mm, r, m, n, p, q, false);
}
void mut_matrix_lr(double* d, const double* l, const double* mm, const double* r, int m, int n, int p, int q) {
    tripleProduct(d, l, mm, r, m, n, p, q, false);
}
void mut_matrix_tlr(float* d, const float* l, const float* mm, const float* r, int m, int n, int p, int q) {
    tripleProduct(d, l, mm, r, m, n, p, q, true);
}
void mut_matrix_tlr(double* d, const double* l, const double* mm, const double* r, int m, int n, int p, int q) {
    tripleProduct(d, l, mm, r, m, n, p, q, true);
}

int ScatterMatrixF(const float* small, int k, const int* idx, float* big, int bigN) {
    return scatterMatrix(small, k, idx, big, bigN);
}
int ScatterMatrixD(const double* small, int k, const int* idx, double* big, int bigN) {
    return scatterMatrix(small, k, idx, big, bigN);
}
int PermuteRowsF(const float* in, int n, const int* idx, float* out) { return permuteRows(in, n, idx, out); }
int PermuteRowsD(const double* in, int n, const int* idx, double* out) { return permuteRows(in, n, idx, out); }

}  // namespace drawing
