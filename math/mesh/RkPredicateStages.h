#pragma once

// The floating-point stage of the plan predicates of RkExactPredicates.h, inline so that the
// triangulator's inner loops decide the common case without a call. When the rounded value cannot
// decide the sign, the exact stage answers (RkExactPredicates.cpp). The error bounds assume IEEE
// double rounding without fused multiply-add contraction, as Meshforge is built
// (-ffp-contract=off): include this only from the library's own sources.

#include <cmath>

#include <emmintrin.h>

namespace RkWqdGeo::predicate_stage {

constexpr double kEpsilon = 0x1p-53;
// Bounds on the rounding error of the plain evaluations below, relative to their permanents.
constexpr double kOrientErrorBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kCircleErrorBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

inline int SignOf(double v) {
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

// The exact signs, for when the floating-point stage cannot decide.
int Orient2DExact(double ax, double ay, double bx, double by, double cx, double cy);
int InCircle2DExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// As RkWqdGeo::Orient2D.
inline int Orient2D(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    double permanent;
    if (left > 0.0) {
        if (right <= 0.0)
            return SignOf(det);
        permanent = left + right;
    } else if (left < 0.0) {
        if (right >= 0.0)
            return SignOf(det);
        permanent = -left - right;
    } else {
        return SignOf(det);
    }
    const double bound = kOrientErrorBound * permanent;
    if (det >= bound || -det >= bound)
        return SignOf(det);
    return Orient2DExact(ax, ay, bx, by, cx, cy);
}

// As RkWqdGeo::InCircle2D.
inline int InCircle2D(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
    const double adx = ax - dx, ady = ay - dy;
    const double bdx = bx - dx, bdy = by - dy;
    const double cdx = cx - dx, cdy = cy - dy;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double aLift = adx * adx + ady * ady;
    const double bLift = bdx * bdx + bdy * bdy;
    const double cLift = cdx * cdx + cdy * cdy;
    const double det = aLift * (bdxcdy - cdxbdy) + bLift * (cdxady - adxcdy) + cLift * (adxbdy - bdxady);
    const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * aLift +
                             (std::abs(cdxady) + std::abs(adxcdy)) * bLift +
                             (std::abs(adxbdy) + std::abs(bdxady)) * cLift;
    const double bound = kCircleErrorBound * permanent;
    if (det > bound || -det > bound)
        return SignOf(det);
    // NaN input: no decision is possible; answer "on" rather than run the exact stage on it.
    if (det != det || permanent != permanent)
        return 0;
    return InCircle2DExact(ax, ay, bx, by, cx, cy, dx, dy);
}

// As InCircle2D, for corners given as (x, y) pairs in memory (a, b, c each pointing at two doubles). The
// floating-point stage works on the pairs two lanes at a time: every lane operation is one of InCircle2D's
// operations on the same operands, and the sums are taken in the same order, so the value, its bound and
// thus every answer are InCircle2D's.
[[gnu::always_inline]] inline int InCircle2DPairs(double const* a, double const* b, double const* c, double dx, double dy) {
    const __m128d d = _mm_set_pd(dy, dx);
    const __m128d ad = _mm_sub_pd(_mm_loadu_pd(a), d);  // (adx, ady)
    const __m128d bd = _mm_sub_pd(_mm_loadu_pd(b), d);  // (bdx, bdy)
    const __m128d cd = _mm_sub_pd(_mm_loadu_pd(c), d);  // (cdx, cdy)
    // (bdx cdy, bdy cdx), (cdx ady, cdy adx), (adx bdy, ady bdx): the six products of InCircle2D.
    const __m128d pa = _mm_mul_pd(bd, _mm_shuffle_pd(cd, cd, 1));
    const __m128d pb = _mm_mul_pd(cd, _mm_shuffle_pd(ad, ad, 1));
    const __m128d pc = _mm_mul_pd(ad, _mm_shuffle_pd(bd, bd, 1));
    const __m128d sa = _mm_mul_pd(ad, ad), sb = _mm_mul_pd(bd, bd), sc = _mm_mul_pd(cd, cd);
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    // Lanes (a, b): the lifts, the minors and the sums of the minors' absolute products.
    const __m128d lo = _mm_unpacklo_pd(pa, pb), hi = _mm_unpackhi_pd(pa, pb);
    const __m128d liftAB = _mm_add_pd(_mm_unpacklo_pd(sa, sb), _mm_unpackhi_pd(sa, sb));
    const __m128d minorAB = _mm_sub_pd(lo, hi);
    const __m128d absAB = _mm_add_pd(_mm_and_pd(lo, absMask), _mm_and_pd(hi, absMask));
    const __m128d termAB = _mm_mul_pd(liftAB, minorAB);
    const __m128d permAB = _mm_mul_pd(absAB, liftAB);
    // Lane c alone.
    const __m128d pcHi = _mm_unpackhi_pd(pc, pc);
    const __m128d liftC = _mm_add_sd(sc, _mm_unpackhi_pd(sc, sc));
    const __m128d minorC = _mm_sub_sd(pc, pcHi);
    const __m128d absC = _mm_add_sd(_mm_and_pd(pc, absMask), _mm_and_pd(pcHi, absMask));
    const double det = (_mm_cvtsd_f64(termAB) + _mm_cvtsd_f64(_mm_unpackhi_pd(termAB, termAB))) +
                       _mm_cvtsd_f64(_mm_mul_sd(liftC, minorC));
    const double permanent = (_mm_cvtsd_f64(permAB) + _mm_cvtsd_f64(_mm_unpackhi_pd(permAB, permAB))) +
                             _mm_cvtsd_f64(_mm_mul_sd(absC, liftC));
    const double bound = kCircleErrorBound * permanent;
    if (det > bound || -det > bound)
        return SignOf(det);
    if (det != det || permanent != permanent)
        return 0;
    return InCircle2DExact(a[0], a[1], b[0], b[1], c[0], c[1], dx, dy);
}

}  // namespace RkWqdGeo::predicate_stage
