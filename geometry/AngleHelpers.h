#pragma once

// Internal angle constants and helpers shared by the plane-geometry classes.

#include <cmath>
#include <cstdint>
#include <limits>

namespace formkit_detail {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 1.5707963267948966;

// x brought into [0, 2π) by the floating remainder (plus 2π when negative).
inline double wrapAngle(double x) {
    double r = std::fmod(x, kTwoPi);
    if (r < 0.0) r += kTwoPi;
    return r;
}

// The value truncated toward zero as a 32-bit integer; values outside the
// range are clamped and NaN becomes 0.
inline int32_t truncToInt32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace formkit_detail
