/*
 * Cuts segments and polygons to a box and lays out ellipses and rounded rectangles as point lists
 * whose length is bounded whatever their size. The work is done in doubles, and points are rounded
 * to integers only when they are output, so differences between far-apart 32-bit coordinates do
 * not overflow and errors do not build up from one cut to the next. A polygon passes through four
 * cuts, one per side of the box, each working on the result of the one before. The functions keep
 * no state between calls.
 */
#include "platform/draw/MetafileGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::draw {

namespace {

struct PointF {
    double x = 0;
    double y = 0;
};

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Point rounded(PointF p) { return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))}; }

// One side of the box for the polygon cut: which points are inside, and
// where an edge crosses it.
struct BoxSide {
    int axis;      // 0 x, 1 y
    double limit;  // the side's coordinate
    // True for the right and bottom sides, where smaller coordinates are inside; false for left
    // and top.
    bool keepBelow;

    bool inside(PointF p) const {
        const double v = axis == 0 ? p.x : p.y;
        return keepBelow ? v <= limit : v >= limit;
    }
    // Called only when a and b are on different sides of the limit, so bv - av is never 0. From x
    // = -10 to x = 30 with the limit at 0, t is 10 / 40 = 0.25. The coordinate on the axis is then
    // set to the limit itself, so that rounding error cannot leave the point just outside.
    PointF crossing(PointF a, PointF b) const {
        const double av = axis == 0 ? a.x : a.y;
        const double bv = axis == 0 ? b.x : b.y;
        const double t = (limit - av) / (bv - av);
        PointF p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        (axis == 0 ? p.x : p.y) = limit;
        return p;
    }
};

// One pass of the Sutherland-Hodgman cut: walks the edges, keeps the inside points and adds a
// crossing wherever an edge changes sides.
std::vector<PointF> cutBySide(const std::vector<PointF>& polygon, const BoxSide& side) {
    std::vector<PointF> out;
    if (polygon.empty()) return out;
    out.reserve(polygon.size() + 4);
    // Starting from the last point makes the first edge handled the closing one, so the polygon
    // need not repeat its first point.
    PointF previous = polygon.back();
    bool previousInside = side.inside(previous);
    for (const PointF& current : polygon) {
        const bool currentInside = side.inside(current);
        if (currentInside != previousInside) out.push_back(side.crossing(previous, current));
        if (currentInside) out.push_back(current);
        previous = current;
        previousInside = currentInside;
    }
    return out;
}

// Points of an elliptic quarter or whole turn, from angle a0 to a1 (radians).
void appendArc(std::vector<Point>& out, double cx, double cy, double rx, double ry, double a0, double a1, int steps) {
    // Both ends are included, so `steps` steps give steps + 1 points.
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        out.push_back(rounded({cx + rx * std::cos(a), cy + ry * std::sin(a)}));
    }
}

// Steps for an arc of radius r: about one per 8 device units, 16 to 1024.
int arcSteps(double r) { return int(std::clamp(r * std::numbers::pi / 2.0 / 8.0, 16.0, 1024.0)); }

}  // namespace

std::optional<std::pair<Point, Point>> clipSegmentToBox(Point a, Point b, const Rect& box) {
    // Liang-Barsky on the closed box.
    const double x0 = a.x, y0 = a.y;
    // Widened before subtracting, as the difference of two 32-bit coordinates may not fit in 32
    // bits.
    const double dx = double(b.x) - x0, dy = double(b.y) - y0;
    double t0 = 0.0, t1 = 1.0;
    // One entry per side: left, right, top, bottom. A negative p means the segment heads inward
    // across that side and may raise t0; a positive p means it heads outward and may lower t1.
    // From (-10, 5) to (30, 5) in a box 0..20 by 0..10, left gives t0 = -10 / -40 = 0.25 and right
    // gives t1 = 30 / 40 = 0.75, so the part kept runs from x = 0 to x = 20.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - box.left, double(box.right) - x0, y0 - box.top, double(box.bottom) - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: wholly outside it when q is negative, otherwise the side sets no
        // limit. A segment of a single point takes this path for all four sides.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return std::nullopt;
    }
    // An end that was not cut is returned exactly as given, without a trip through rounding.
    const Point from = t0 == 0.0 ? a : rounded({x0 + dx * t0, y0 + dy * t0});
    const Point to = t1 == 1.0 ? b : rounded({x0 + dx * t1, y0 + dy * t1});
    return std::make_pair(from, to);
}

std::vector<Point> clipPolygonToBox(const std::vector<Point>& polygon, const Rect& box) {
    std::vector<PointF> work;
    work.reserve(polygon.size());
    for (const Point& p : polygon) work.push_back({double(p.x), double(p.y)});
    const BoxSide sides[] = {{0, double(box.left), false},
                             {0, double(box.right), true},
                             {1, double(box.top), false},
                             {1, double(box.bottom), true}};
    // With the left side at 0, the triangle (-10, 0), (10, 0), (10, 20) becomes (0, 10), (0, 0),
    // (10, 0), (10, 20); the new edge along x = 0 closes the gap.
    for (const BoxSide& side : sides) work = cutBySide(work, side);
    std::vector<Point> out;
    out.reserve(work.size());
    for (const PointF& p : work) {
        const Point q = rounded(p);
        // Rounding can make neighbouring points equal; repeats are dropped, and fewer than 3
        // points left enclose no area.
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    if (out.size() < 3) out.clear();
    return out;
}

std::vector<Point> ellipseOutline(const Rect& box) {
    const double cx = (double(box.left) + box.right) / 2.0;
    const double cy = (double(box.top) + box.bottom) / 2.0;
    const double rx = std::abs(double(box.right) - box.left) / 2.0;
    const double ry = std::abs(double(box.bottom) - box.top) / 2.0;
    std::vector<Point> points;
    // arcSteps counts for a quarter turn, hence the factor 4: between 64 and 4096 points.
    appendArc(points, cx, cy, rx, ry, 0.0, 2.0 * std::numbers::pi, 4 * arcSteps(std::max(rx, ry)));
    points.pop_back();  // the closing point repeats the first
    return points;
}

std::vector<Point> roundRectOutline(const Rect& box, Size corner) {
    const double left = std::min(box.left, box.right), right = std::max(box.left, box.right);
    const double top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
    // `corner` gives the full width and height of the corner ellipse, so it is halved. In a box
    // 100 wide, a corner of 30 gives a radius of 15, and one of 400 is capped to 50, where the two
    // arcs meet.
    const double rx = std::min(std::abs(double(corner.cx)), right - left) / 2.0;
    const double ry = std::min(std::abs(double(corner.cy)), bottom - top) / 2.0;
    const int steps = arcSteps(std::max(rx, ry));
    constexpr double kPi = std::numbers::pi;
    std::vector<Point> points;
    // The arcs go round in one direction, starting at the top of the right-hand corner at `top`;
    // the straight sides come from joining the end of each arc to the start of the next.
    appendArc(points, right - rx, top + ry, rx, ry, -kPi / 2.0, 0.0, steps);
    appendArc(points, right - rx, bottom - ry, rx, ry, 0.0, kPi / 2.0, steps);
    appendArc(points, left + rx, bottom - ry, rx, ry, kPi / 2.0, kPi, steps);
    appendArc(points, left + rx, top + ry, rx, ry, kPi, 1.5 * kPi, steps);
    return points;
}

QRegion unionOfRects(const std::vector<QRect>& rects) {
    std::vector<QRegion> layer;
    layer.reserve(rects.size());
    for (const QRect& r : rects) {
        if (!r.isEmpty()) layer.emplace_back(r);
    }
    // Each round halves the number of regions and carries an odd last one over: 5, 3, 2, 1.
    while (layer.size() > 1) {
        std::vector<QRegion> next;
        next.reserve(layer.size() / 2 + 1);
        for (std::size_t i = 0; i + 1 < layer.size(); i += 2) next.push_back(layer[i].united(layer[i + 1]));
        if (layer.size() % 2 == 1) next.push_back(layer.back());
        layer = std::move(next);
    }
    return layer.empty() ? QRegion() : layer.front();
}

bool allInside(const std::vector<Point>& points, const Rect& box) {
    // An empty list counts as inside.
    return std::all_of(points.begin(), points.end(), [&box](const Point& p) {
        return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
    });
}

}  // namespace platform::draw
