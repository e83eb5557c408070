#pragma once

// Plane and text helpers shared by the construction-drawing writer's sources.

#include <array>
#include <cmath>
#include <cstring>

namespace drawing::sgt {

inline constexpr double kPi = 3.14159265358979323846;

// (x, y) turned counter-clockwise by `radians` about the origin, then moved
// by (ox, oy).
inline std::array<float, 2> turnAndMove(double x, double y, double radians, double ox = 0, double oy = 0) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {float(x * c - y * s + ox), float(x * s + y * c + oy)};
}

inline double toRadians(double degrees) { return degrees * kPi / 180.0; }
inline double toDegrees(double radians) { return radians * 180.0 / kPi; }

// The number of characters (bytes) of a text; 0 for none.
inline float textChars(const char* text) { return text != nullptr ? float(std::strlen(text)) : 0.0f; }

}  // namespace drawing::sgt
