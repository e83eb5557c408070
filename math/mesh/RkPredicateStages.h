#pragma once

// The floating-point stage of the plan predicates of RkExactPredicates.h, inline so that the
// triangulator's inner loops decide the common case without a call. When the rounded value cannot
// decide the sign, the exact stage answers (RkExactPredicates.cpp). The error bounds assume IEEE
// double rounding without fused multiply-add contraction, as Meshforge is built
// (-ffp-contract=off): include this only from the library's own sources.

#include <cmath>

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

}  // namespace RkWqdGeo::predicate_stage
