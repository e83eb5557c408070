/*
 * Builds pixel regions from shapes on top of QRegion, with right and bottom edges lying outside
 * the area. A polygon also keeps its vertices and fill mode beside the pixels, so that it can be
 * written out as a polygon again; offsetBy moves both together, while the set operations in
 * combine give pixels only.
 */
#include "platform/draw/Region.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace platform::draw {

Region Region::fromRect(const Rect& rect) {
    if (rect.isEmpty()) return {};
    return Region(QRegion(rect.left, rect.top, rect.width(), rect.height()));
}

Region Region::fromRoundRect(const Rect& rect, int ellipseWidth, int ellipseHeight, const std::optional<Rect>& visible) {
    if (rect.isEmpty()) return {};
    // Radii come from the whole rect, not the visible part, so clipping leaves the curve
    // unchanged.
    const double rx = std::clamp(ellipseWidth, 0, rect.width()) / 2.0;
    const double ry = std::clamp(ellipseHeight, 0, rect.height()) / 2.0;
    Rect rows = rect;
    if (visible) {
        rows = rect.intersectedWith(*visible);
        if (rows.isEmpty()) return {};
    }
    // Square corners need no row-by-row work, and a zero ry would be a divisor below.
    if (rx <= 0 || ry <= 0) return fromRect(rows);
    QRegion region;
    int bandTop = rows.top;
    int bandLeft = 0;
    int bandRight = 0;
    auto flush = [&](int bandBottom) {
        if (bandRight > bandLeft && bandBottom > bandTop) region += QRect(bandLeft, bandTop, bandRight - bandLeft, bandBottom - bandTop);
    };
    for (int y = rows.top; y < rows.bottom; ++y) {
        const double centre = y + 0.5;
        double dy = 0;
        if (centre < rect.top + ry) dy = rect.top + ry - centre;
        else if (centre > rect.bottom - ry) dy = centre - (rect.bottom - ry);
        const double dx = dy > 0 ? rx * std::sqrt(std::max(0.0, 1.0 - (dy / ry) * (dy / ry))) : rx;
        // Pixels whose centres lie inside the row's span, within the columns shown.
        const int left = int(std::max<double>(std::ceil(rect.left + rx - dx - 0.5), rows.left));
        const int right = int(std::min<double>(std::floor(rect.right - rx + dx - 0.5) + 1, rows.right));
        if (y == rows.top) {
            bandLeft = left;
            bandRight = right;
        } else if (left != bandLeft || right != bandRight) {
            // Rows with equal spans share one rectangle: in that circle rows 1 and 2 both run from
            // 1 to 9 and are added together once row 3 differs.
            flush(y);
            bandTop = y;
            bandLeft = left;
            bandRight = right;
        }
    }
    // The loop adds a band only when the span changes, so the last one is still pending.
    flush(rows.bottom);
    return Region(region);
}

Region Region::fromEllipse(const Rect& rect) { return fromRoundRect(rect, rect.width(), rect.height()); }

Region Region::fromPolygon(std::span<const Point> points, int fillMode) {
    if (points.size() < 3) return {};
    QPolygon shape;
    shape.reserve(qsizetype(points.size()));
    for (const Point& p : points) shape.append(QPoint(p.x, p.y));
    Region region(QRegion(shape, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
    region.m_outline.assign(points.begin(), points.end());
    region.m_outlineFillMode = fillMode == WINDING ? WINDING : ALTERNATE;
    return region;
}

Region Region::offsetBy(int dx, int dy) const {
    Region moved(m_region.translated(dx, dy));
    moved.m_outline = m_outline;
    for (Point& p : moved.m_outline) p = Point{p.x + dx, p.y + dy};
    moved.m_outlineFillMode = m_outlineFillMode;
    return moved;
}

bool Region::intersects(const Rect& rect) const {
    if (rect.isEmpty()) return false;
    return m_region.intersects(QRect(rect.left, rect.top, rect.width(), rect.height()));
}

Region Region::combine(const Region& a, const Region& b, int mode) {
    switch (mode) {
    case RGN_AND: return Region(a.m_region.intersected(b.m_region));
    case RGN_OR: return Region(a.m_region.united(b.m_region));
    case RGN_XOR: return Region(a.m_region.xored(b.m_region));
    case RGN_DIFF: return Region(a.m_region.subtracted(b.m_region));
    // Another mode gives a copy of the first region, outline included.
    default: return a;
    }
}

Rect Region::box() const {
    if (m_region.isEmpty()) return {};
    const QRect r = m_region.boundingRect();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace platform::draw
