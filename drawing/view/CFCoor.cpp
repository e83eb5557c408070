/*
 * Converts points, lengths and rectangles between world, view plane and pixels, and finds the
 * scale and origin that make a rectangle fill the client area. World points reach the view plane
 * through the two angles, then pixels through origin, scale and yUp; the way back undoes these
 * steps in reverse order. FitToRect writes scale and origin once its checks have passed, and it
 * needs client filled in beforehand.
 */
#include "drawing/view/CFCoor.h"

#include "drawing/PlaneSpaceUtils.h"

#include <cmath>
#include <limits>

namespace drawing {

CFCoor* DefaultCoor() {
    static CFCoor defaultCoor;
    return &defaultCoor;
}

int32_t PixelOf(float v) {
    // Limited to the range of int: far-off points must not overflow.
    const float twice = v + v + 1.0f;
    constexpr float kLimit = 2147483520.0f;  // largest float below 2^31
    // The negated comparison also catches NaN, which answers 0. In range, 2.5 gives 6 and then
    // pixel 3, while -1.4 gives -1.8, cut to -1, and then pixel 0.
    if (!(twice < kLimit)) return twice != twice ? 0 : std::numeric_limits<int32_t>::max() / 2;
    if (!(twice > -kLimit)) return std::numeric_limits<int32_t>::min() / 2;
    return int32_t(twice) / 2;
}

namespace {

float coorDivide(float value, float scale) { return scale == 0.0f ? 0.0f : value / scale; }

}  // namespace

CFCoor::RECT& CFCoor::ViewRectToScreen(const CFRect& r, RECT& out) const {
    const float p1[2] = {r.xMin, r.yMin};
    const float p2[2] = {r.xMax, r.yMax};
    POINT s1, s2;
    ViewToScreen(p1, s1);
    ViewToScreen(p2, s2);
    out = {s1.x, s2.y, s2.x, s1.y};
    return out;
}

CFCoor::POINT& CFCoor::WorldToScreen(const float* world, POINT& out) const {
    float view[2];
    ProjectToView(world[0], world[1], world[2], rotation, tilt, &view[0], &view[1]);
    return ViewToScreen(view, out);
}

double CFCoor::LenToScreen(double length) const { return length * double(scale); }

CFCoor::POINT& CFCoor::ViewToScreen(const float* view, POINT& out) const {
    out.x = PixelOf(scale * (view[0] - origin[0]));
    out.y = PixelOf(yUp ? scale * (origin[1] - view[1]) : scale * (view[1] - origin[1]));
    return out;
}

double CFCoor::LenToWorld(int32_t pixels) const { return double(coorDivide(float(pixels), scale)); }

CFRect& CFCoor::ScreenRectToView(const RECT& r, CFRect& out) const {
    float a[3], b[3];
    ScreenToView({r.left, r.bottom}, a);
    ScreenToView({r.right, r.top}, b);
    return out.Set(a, b);
}

float* CFCoor::ScreenToView(POINT p, float out[3]) const {
    out[0] = coorDivide(float(p.x), scale) + origin[0];
    const float dy = coorDivide(float(p.y), scale);
    out[1] = yUp ? -dy + origin[1] : dy + origin[1];
    out[2] = origin[2];
    return out;
}

float* CFCoor::ScreenToWorld(POINT p, float out[3]) const {
    float view[3];
    ScreenToView(p, view);
    UnprojectFromView(view[0], view[1], rotation, tilt, &out[0], &out[1], &out[2]);
    return out;
}

void CFCoor::ProjectToView(float x, float y, float z, float a, float b, float* vx, float* vy) const {
    // The qualifier picks the free function; without it this member would call itself without end.
    drawing::ProjectToView(x, y, z, a, b, vx, vy);
}

void CFCoor::UnprojectFromView(float vx, float vy, float a, float b, float* x, float* y, float* z) const {
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b);
    if (std::fabs(sb) > 1e-7f) {
        // Solves for the point on z = 0: vy / sb is the offset across the rotated x axis, and y
        // then follows from vx = x * ca + y * sa. With sa near 0 that division breaks down, so y
        // comes from vy instead.
        const float wx = vx * ca - (vy * sa) / sb;
        *x = wx;
        *y = std::fabs(sa) > 1e-7f ? (vx - wx * ca) / sa : vy / (ca * sb);
        *z = 0.0f;
        return;
    }
    *x = vx * ca;
    *y = vx * sa;
    *z = vy;
}

bool CFCoor::FitToRect(const CFRect& r, float margin) {
    if (!(r.Width() >= 1e-7f) || !(r.Height() >= 1e-7f)) return false;
    if (client.right - client.left < 2 || client.bottom - client.top < 2) return false;
    const float w = r.Width() * margin;
    const float h = r.Height() * margin;
    const float W = float(client.right - client.left);
    const float H = float(client.bottom - client.top);
    // The tighter side sets the scale: a 200 by 50 rectangle with margin 1 in a 100 by 100 client
    // gives 4 > 1, so s = 100 / 200 = 0.5.
    const float s = w / h > W / H ? W / w : H / h;
    const float cx = (r.xMin + r.xMax) / 2.0f;
    const float cy = (r.yMin + r.yMax) / 2.0f;
    // Puts the client's middle on the rectangle's centre: with cx = 100, left + right = 100 and s
    // = 0.5, ox is 100 - 100 = 0, and x = 100 lands on pixel 50.
    const float ox = cx - float(client.left + client.right) / s / 2.0f;
    const float oy = cy + float(client.top + client.bottom) / s / 2.0f;
    // Extents near the float range (a drawing with absurd coordinates) have
    // no fit in floats: the width overflows and the scale comes out 0, or the
    // origin overflows. Such a fit is refused, so that the view keeps a scale
    // and an origin the zoom and pan commands can still work from.
    if (!(s > 0.0f) || !std::isfinite(s) || !std::isfinite(ox) || !std::isfinite(oy)) return false;
    scale = s;
    origin[0] = ox;
    origin[1] = oy;
    return true;
}

}  // namespace drawing
