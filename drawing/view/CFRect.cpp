/*
 * Keeps an axis-aligned float rectangle as minimum and maximum values, with small point helpers
 * beside it. Both constructors and the pointer form of Set end in the four-value Set, which orders
 * the corners. Offset and Inflate work on the fields as they stand, so a large negative inflation
 * can invert the rectangle. Methods that change a rectangle return it for chaining, while the
 * union and intersection operators build new ones.
 */
#include "drawing/view/CFRect.h"

#include "drawing/LineIntersections.h"

#include <algorithm>
#include <cmath>

namespace drawing {

CFRect::CFRect(float x1, float y1, float x2, float y2) { Set(x1, y1, x2, y2); }

CFRect::CFRect(const float* p1, const float* p2) { Set(p1, p2); }

CFRect& CFRect::Set(float x1, float y1, float x2, float y2) {
    xMin = std::min(x1, x2);
    yMin = std::min(y1, y2);
    xMax = std::max(x1, x2);
    yMax = std::max(y1, y2);
    return *this;
}

CFRect& CFRect::Set(const float* p1, const float* p2) { return Set(p1[0], p1[1], p2[0], p2[1]); }

float CFRect::Area() const { return std::fabs(Width()) * std::fabs(Height()); }

float* CFRect::MinCorner(float out[3]) const {
    out[0] = xMin;
    out[1] = yMin;
    out[2] = 0.0f;
    return out;
}

float* CFRect::MaxCorner(float out[3]) const {
    out[0] = xMax;
    out[1] = yMax;
    out[2] = 0.0f;
    return out;
}

bool CFRect::IsThin(float tol) const { return std::fabs(Width()) < tol || std::fabs(Height()) < tol; }

bool CFRect::IsNearOrigin(float tol) const {
    return std::fabs(xMin) < tol && std::fabs(yMin) < tol && std::fabs(xMax) < tol && std::fabs(yMax) < tol;
}

bool CFRect::PtInRect(float x, float y, float tol) const {
    return x - xMin >= -tol && x - xMax <= tol && y - yMin >= -tol && y - yMax <= tol;
}

CFRect& CFRect::Offset(const float* d) {
    xMin += d[0];
    xMax += d[0];
    yMin += d[1];
    yMax += d[1];
    return *this;
}

CFRect& CFRect::Unoffset(const float* d) {
    xMin -= d[0];
    xMax -= d[0];
    yMin -= d[1];
    yMax -= d[1];
    return *this;
}

CFRect& CFRect::Inflate(float dx0, float dy0, float dx1, float dy1) {
    xMin -= dx0;
    yMin -= dy0;
    xMax += dx1;
    yMax += dy1;
    return *this;
}

CFRect& CFRect::Inflate(int cx, int cy) {
    return Inflate(float(cx), float(cy), float(cx), float(cy));
}

platform::draw::Rect CFRect::ToRECT() const {
    // Casting a float outside the int32_t range is undefined in C++, so the values must fit; -1.7
    // becomes -1.
    return {int32_t(xMin), int32_t(yMin), int32_t(xMax), int32_t(yMax)};
}

bool CFRect::Contains(const CFRect& r) const {
    return PtInRect(r.xMin, r.yMin, 0) && PtInRect(r.xMax, r.yMin, 0) && PtInRect(r.xMax, r.yMax, 0) &&
           PtInRect(r.xMin, r.yMax, 0);
}

bool CFRect::CornersOverlap(const CFRect& r) const {
    // Two rectangles that cross like a plus sign hold none of each other's corners, so the answer
    // for them is false.
    const auto anyCornerIn = [](const CFRect& a, const CFRect& b) {
        return b.PtInRect(a.xMin, a.yMin, 0) || b.PtInRect(a.xMax, a.yMin, 0) || b.PtInRect(a.xMax, a.yMax, 0) ||
               b.PtInRect(a.xMin, a.yMax, 0);
    };
    return anyCornerIn(*this, r) || anyCornerIn(r, *this);
}

CFRect& CFRect::RotatedBounds(const float* centre, float angle) {
    // The corners are copied before the fields are overwritten. Turning a 2 by 2 square by 45
    // degrees gives a box about 2.83 wide, and turning that back gives 4, since each turn boxes
    // the previous box.
    float corners[4][3] = {{xMin, yMin, 0}, {xMax, yMin, 0}, {xMax, yMax, 0}, {xMin, yMax, 0}};
    for (auto& c : corners) RotateAbout(c, centre, angle);
    xMin = xMax = corners[0][0];
    yMin = yMax = corners[0][1];
    for (const auto& c : corners) {
        xMin = std::min(xMin, c[0]);
        xMax = std::max(xMax, c[0]);
        yMin = std::min(yMin, c[1]);
        yMax = std::max(yMax, c[1]);
    }
    return *this;
}

CFRect CFRect::operator|(const CFRect& r) const {
    // An all-zero rectangle takes part as the point (0, 0): joined with (5, 5, 10, 10) it gives
    // (0, 0, 10, 10), so a running union must start from a real rectangle.
    CFRect u;
    u.xMin = std::min(xMin, r.xMin);
    u.yMin = std::min(yMin, r.yMin);
    u.xMax = std::max(xMax, r.xMax);
    u.yMax = std::max(yMax, r.yMax);
    return u;
}

namespace {

// Strict overlap of two intervals (touching ones do not overlap), except that
// an interval always overlaps itself.
bool rectAxisOverlaps(float lo1, float hi1, float lo2, float hi2) {
    return IntervalsOverlap2f(lo1, hi1, lo2, hi2, 0.0f) != 0 || (lo1 == lo2 && hi1 == hi2);
}

}  // namespace

CFRect CFRect::operator&(const CFRect& r) const {
    // Both axes must overlap first, or the larger minimum could exceed the smaller maximum and
    // give an inverted result. (0, 0, 4, 4) and (2, 2, 6, 6) give (2, 2, 4, 4).
    if (!rectAxisOverlaps(xMin, xMax, r.xMin, r.xMax) || !rectAxisOverlaps(yMin, yMax, r.yMin, r.yMax)) return {};
    CFRect c;
    c.xMin = std::max(xMin, r.xMin);
    c.yMin = std::max(yMin, r.yMin);
    c.xMax = std::min(xMax, r.xMax);
    c.yMax = std::min(yMax, r.yMax);
    return c;
}

float Distance3f(const float* p, const float* q) {
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool PointsEqualTol(const float* p, const float* q, float tol) {
    // The comparison is strict, so with tol 0 even identical points differ.
    return std::fabs(p[0] - q[0]) < tol && std::fabs(p[1] - q[1]) < tol && std::fabs(p[2] - q[2]) < tol;
}

bool PointInBox(const float* p, const float* c1, const float* c2) {
    for (int i = 0; i < 3; ++i) {
        if (p[i] < std::min(c1[i], c2[i]) || p[i] > std::max(c1[i], c2[i])) return false;
    }
    return true;
}

void RotateXY(float& x, float& y, float angle) {
    // Goes through polar form, taking radius and angle before x is overwritten; the origin has
    // radius 0 and stays put.
    const float r = std::sqrt(x * x + y * y);
    const float a = std::atan2(y, x) + angle;
    x = r * std::cos(a);
    y = r * std::sin(a);
}

void RotateAbout(float* p, const float* centre, float angle) {
    float x = p[0] - centre[0];
    float y = p[1] - centre[1];
    RotateXY(x, y, angle);
    p[0] = x + centre[0];
    p[1] = y + centre[1];
}

}  // namespace drawing
