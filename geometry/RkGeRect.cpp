/*
 * Keeps a 2-D rectangle as minimum and maximum coordinates and builds one around a shape drawn
 * with a line width. SetFRect orders the values and includePoint then widens them; the shape
 * constructor and Rotate must call them in that order, because a default rectangle is all zero and
 * would pull in the origin. Shifts and Inflect change the sides without reordering, so a minimum
 * can pass its maximum. Containment is decided in double precision with bounds included, while
 * IntersectFRect decides overlap in single precision.
 */
#include "geometry/RkGeRect.h"

#include "geometry/AngleHelpers.h"
#include "geometry/RkGeShape.h"

#include <algorithm>
#include <cmath>

using formkit_detail::kHalfPi;
using formkit_detail::kPi;

namespace {

// Interval overlap decided in single precision; touching intervals do not overlap.
bool overlapsF(double a1d, double a2d, double b1d, double b2d) {
    // Differences finer than a float are lost: 16777216 and 16777217 become the same value. The
    // tests below look for an end of either interval inside the other, which also covers one
    // containing the other. [0, 1] and [1, 2] fail all four.
    const float a1 = static_cast<float>(a1d);
    const float a2 = static_cast<float>(a2d);
    const float b1 = static_cast<float>(b1d);
    const float b2 = static_cast<float>(b2d);
    return (b1 >= a1 && b1 < a2) || (b2 > a1 && b2 <= a2) || (a1 >= b1 && a1 < b2) || (a2 > b1 && a2 <= b2);
}

// Whether the arc's counter-clockwise range [s, e] passes the angle theta,
// decided in single precision with a slack of 1e-8.
bool arcPassesAngle(float s, float e, float theta) {
    constexpr float kTwoPiF = 6.2831855f;
    constexpr float kSlack = 1e-8f;
    if (std::fabs(s - theta) < kSlack) return true;
    theta = std::fmod(theta, kTwoPiF);
    if (theta < 0.0f) theta += kTwoPiF;
    // s must already lie in [0, 2π), while e may exceed 2π. Lifting theta by a turn handles arcs
    // that cross zero: for s = 5.5, e = 7 and theta = 0, theta becomes about 6.283 and is found.
    if (theta < s) theta += kTwoPiF;
    return s - kSlack <= theta && theta <= e + kSlack;
}

}  // namespace

RkGeRect::RkGeRect(double x1, double y1, double x2, double y2) { SetFRect(x1, y1, x2, y2); }

RkGeRect::RkGeRect(const RkGePoint& p1, const RkGePoint& p2) { SetFRect(p1, p2); }

RkGeRect::RkGeRect(double width, RkGeShape& shape) {
    const double h = width / 2.0;
    const RkGePoint& p = shape.GetP();
    const double r = shape.GetSignedR();
    const double a = shape.GetRawA();
    const double b = shape.GetB();
    if (shape.IsPoint()) {
        // A point yields a rectangle of zero size; the line width is not applied.
        SetFRect(p.x, p.y, p.x, p.y);
        return;
    }
    if (shape.IsLine()) {
        SetFRect(p.x, p.y, p.x + r * std::cos(a), p.y + r * std::sin(a));
        const double theta = (r < 0.0) ? a + kPi : a;
        // The stroke extends h at right angles to the line, and these are the x and y parts of
        // that reach. A horizontal line of length 10 and width 2 grows by 0 in x and 1 in y.
        const double gx = std::fabs(std::sin(theta) * h);
        const double gy = std::fabs(std::cos(theta) * h);
        Inflect(gx, gy, gx, gy);
        return;
    }
    const double radius = std::fabs(r);
    const double outer = radius + h;
    if (shape.IsCircle()) {
        SetFRect(p.x - outer, p.y - outer, p.x + outer, p.y + outer);
        return;
    }
    // A negative radius puts the start on the opposite side of the centre, half a turn on.
    const double start = (r < 0.0) ? a + kPi : a;
    const double end = start + b;
    const double inner = radius - h;
    // The inner and outer corners at the start seed the rectangle, and those at the end widen it.
    SetFRect(p.x + inner * std::cos(start), p.y + inner * std::sin(start), p.x + outer * std::cos(start),
             p.y + outer * std::sin(start));
    includePoint(p.x + inner * std::cos(end), p.y + inner * std::sin(end));
    includePoint(p.x + outer * std::cos(end), p.y + outer * std::sin(end));
    // The range must run counter-clockwise, so for a negative sweep it begins at the arc's end.
    // fmod keeps the sign, hence the added turn for negative values.
    float s = static_cast<float>((b > 0.0) ? start : start + b);
    s = std::fmod(s, 6.2831855f);
    if (s < 0.0f) s += 6.2831855f;
    const float e = s + static_cast<float>(std::fabs(b));
    // An arc can bulge past its ends where it crosses an axis direction. With outer radius 11, a
    // quarter turn starting at 45° has its ends at y ≈ 7.78 above the centre, but its top is at
    // 11.
    if (arcPassesAngle(s, e, 0.0f)) includePoint(p.x + outer, p.y);
    if (arcPassesAngle(s, e, static_cast<float>(kHalfPi))) includePoint(p.x, p.y + outer);
    if (arcPassesAngle(s, e, static_cast<float>(kPi))) includePoint(p.x - outer, p.y);
    if (arcPassesAngle(s, e, static_cast<float>(3.0 * kHalfPi))) includePoint(p.x, p.y - outer);
}

RkGeRect::~RkGeRect() = default;

RkGeRect& RkGeRect::SetFRect(const RkGePoint& p1, const RkGePoint& p2) { return SetFRect(p1.x, p1.y, p2.x, p2.y); }

RkGeRect& RkGeRect::SetFRect(double x1, double y1, double x2, double y2) {
    m_minX = std::min(x1, x2);
    m_minY = std::min(y1, y2);
    m_maxX = std::max(x1, x2);
    m_maxY = std::max(y1, y2);
    return *this;
}

void RkGeRect::includePoint(double x, double y) {
    m_minX = std::min(m_minX, x);
    m_minY = std::min(m_minY, y);
    m_maxX = std::max(m_maxX, x);
    m_maxY = std::max(m_maxY, y);
}

// Magnitudes are used because a side can be negative: Inflect(−2, 0, −2, 0) on a width of 2 leaves
// −2.
double RkGeRect::Area() const { return std::fabs(Width()) * std::fabs(Height()); }

int RkGeRect::IsFRectEmpty(double tol) const {
    // The comparison is strict, so with tol 0 even a zero-width rectangle is not reported as
    // empty.
    return (std::fabs(Width()) < tol || std::fabs(Height()) < tol) ? 1 : 0;
}

int RkGeRect::IsFRectNull(double tol) const {
    return (std::fabs(m_minX) < tol && std::fabs(m_minY) < tol && std::fabs(m_maxX) < tol && std::fabs(m_maxY) < tol)
               ? 1
               : 0;
}

int RkGeRect::FpInFRect(double x, double y, double tol) const {
    // A positive tol widens the rectangle on every side and a negative one shrinks it. When a
    // minimum exceeds its maximum, no point passes with tol 0.
    return (m_minX - tol <= x && x <= m_maxX + tol && m_minY - tol <= y && y <= m_maxY + tol) ? 1 : 0;
}

RkGeRect& RkGeRect::operator+=(const RkGePoint& p) {
    m_minX += p.x;
    m_maxX += p.x;
    m_minY += p.y;
    m_maxY += p.y;
    return *this;
}

RkGeRect& RkGeRect::operator-=(const RkGePoint& p) {
    m_minX -= p.x;
    m_maxX -= p.x;
    m_minY -= p.y;
    m_maxY -= p.y;
    return *this;
}

RkGeRect RkGeRect::IntersectFRect(const RkGeRect& o) const {
    RkGeRect result;
    if (!overlapsF(m_minX, m_maxX, o.m_minX, o.m_maxX) || !overlapsF(m_minY, m_maxY, o.m_minY, o.m_maxY))
        return result;
    // The result keeps double precision; only the overlap decision above is rounded. (0, 0, 4, 4)
    // and (2, 1, 6, 3) give (2, 1, 4, 3).
    result.m_minX = std::max(m_minX, o.m_minX);
    result.m_minY = std::max(m_minY, o.m_minY);
    result.m_maxX = std::min(m_maxX, o.m_maxX);
    result.m_maxY = std::min(m_maxY, o.m_maxY);
    return result;
}

RkGeRect RkGeRect::UnionFRect(const RkGeRect& o) const {
    RkGeRect result;
    // An all-zero rectangle is not treated as empty: joined with (5, 5, 6, 6) it gives (0, 0, 6,
    // 6).
    result.m_minX = std::min(m_minX, o.m_minX);
    result.m_minY = std::min(m_minY, o.m_minY);
    result.m_maxX = std::max(m_maxX, o.m_maxX);
    result.m_maxY = std::max(m_maxY, o.m_maxY);
    return result;
}

// Negative amounts shrink the rectangle, and nothing is reordered afterwards.
RkGeRect& RkGeRect::Inflect(double left, double bottom, double right, double top) {
    m_minX -= left;
    m_minY -= bottom;
    m_maxX += right;
    m_maxY += top;
    return *this;
}

// This grows the rectangle about its centre; use operator+= to move it.
RkGeRect& RkGeRect::OffSet(const RkGeCSize& s) { return Inflect(s.cx, s.cy, s.cx, s.cy); }

int RkGeRect::IntersectWith(RkGeRect& other) {
    const auto anyCornerIn = [](const RkGeRect& corners, const RkGeRect& target) {
        return target.FpInFRect(corners.m_minX, corners.m_minY, 0.0) ||
               target.FpInFRect(corners.m_maxX, corners.m_minY, 0.0) ||
               target.FpInFRect(corners.m_maxX, corners.m_maxY, 0.0) ||
               target.FpInFRect(corners.m_minX, corners.m_maxY, 0.0);
    };
    // Both directions are needed: when one rectangle encloses the other, only the inner one's
    // corners lie inside. Touching counts here, unlike in IntersectFRect.
    return (anyCornerIn(*this, other) || anyCornerIn(other, *this)) ? 1 : 0;
}

int RkGeRect::Contains(RkGeRect& o) {
    return (FpInFRect(o.m_minX, o.m_minY, 0.0) && FpInFRect(o.m_maxX, o.m_minY, 0.0) &&
            FpInFRect(o.m_maxX, o.m_maxY, 0.0) && FpInFRect(o.m_minX, o.m_maxY, 0.0))
               ? 1
               : 0;
}

RkGeRect::operator RkGeCRect() const {
    using formkit_detail::truncToInt32;
    // Truncation moves values toward zero, so 1.5 becomes 1 and −1.5 becomes −1, and the integer
    // rectangle may not cover the original.
    return {truncToInt32(m_minX), truncToInt32(m_minY), truncToInt32(m_maxX), truncToInt32(m_maxY)};
}

RkGeRect& RkGeRect::Rotate(const RkGePoint& p, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The corners are copied first because SetFRect overwrites the members on the first pass.
    const double xs[4] = {m_minX, m_maxX, m_maxX, m_minX};
    const double ys[4] = {m_minY, m_minY, m_maxY, m_maxY};
    for (int i = 0; i < 4; ++i) {
        const double dx = xs[i] - p.x;
        const double dy = ys[i] - p.y;
        const double x = p.x + dx * c - dy * s;
        const double y = p.y + dx * s + dy * c;
        // The first turned corner replaces the old bounds and the others widen them. Turning back
        // does not restore the rectangle: a unit square turned by 45° is about 1.414 wide, and
        // turned back it is 2 wide.
        if (i == 0) SetFRect(x, y, x, y);
        else includePoint(x, y);
    }
    return *this;
}
