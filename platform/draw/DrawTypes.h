#pragma once

#include <algorithm>
#include <cstdint>

namespace platform::draw {

// A colour as the system stores it: 0x00BBGGRR.
using ColorRef = uint32_t;

// What a pixel query answers for a point outside the device or its clip.
inline constexpr ColorRef CLR_INVALID = 0xFFFFFFFF;

constexpr ColorRef rgb(int r, int g, int b) {
    return ColorRef(uint8_t(r)) | (ColorRef(uint8_t(g)) << 8) | (ColorRef(uint8_t(b)) << 16);
}
constexpr int redOf(ColorRef c) { return int(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return int((c >> 8) & 0xFF); }
constexpr int blueOf(ColorRef c) { return int((c >> 16) & 0xFF); }

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int32_t cx = 0;
    int32_t cy = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A rectangle with the drawing conventions of the system: the right and
// bottom edges lie outside it, so it covers right - left by bottom - top
// pixels.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr int32_t width() const { return right - left; }
    constexpr int32_t height() const { return bottom - top; }
    // True when the rectangle covers no pixel.
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    // True when the pixel at `p` lies inside (left and top included, right and bottom not).
    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // The rectangle moved by (dx, dy).
    constexpr Rect offsetBy(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // The rectangle grown by dx on the left and right and dy on the top and bottom (negative: shrunk).
    constexpr Rect inflatedBy(int32_t dx, int32_t dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    // The common part of two rectangles; an empty rectangle (all zero) when they do not meet.
    constexpr Rect intersectedWith(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.isEmpty() ? Rect{} : r;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform::draw
