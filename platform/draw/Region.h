#pragma once

#include "platform/draw/DrawTypes.h"
#include "platform/draw/PlatformDrawExport.h"

#include <QRegion>

#include <optional>
#include <span>
#include <vector>

namespace platform::draw {

// Combination modes with the values the system passes.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// A set of pixels. Shapes follow the system's conventions: a rectangle
// region covers left..right-1 by top..bottom-1, and rounded shapes are laid
// out row by row from their pixel centres, so they are symmetric.
class PLATFORM_DRAW_API Region {
public:
    Region() = default;
    explicit Region(const QRegion& region) : m_region(region) {}
    static Region fromRect(const Rect& rect);
    // The rectangle with corners rounded by ellipses of ellipseWidth x
    // ellipseHeight (clamped to the rectangle's size). With `visible`, only
    // the part inside it is laid out (a shape far larger than the device
    // costs no more than the device).
    static Region fromRoundRect(const Rect& rect, int ellipseWidth, int ellipseHeight,
                                const std::optional<Rect>& visible = std::nullopt);
    // The ellipse inscribed in the rectangle.
    static Region fromEllipse(const Rect& rect);
    // The polygon through the points (closed), filled by the ALTERNATE or
    // WINDING rule; empty for fewer than three points.
    static Region fromPolygon(std::span<const Point> points, int fillMode);
    // The result of combining a and b by one of the RGN_* modes (RGN_COPY: a).
    static Region combine(const Region& a, const Region& b, int mode);

    bool isEmpty() const { return m_region.isEmpty(); }
    bool contains(Point p) const { return m_region.contains(QPoint(p.x, p.y)); }
    // True when some pixel of the rectangle lies in the region.
    bool intersects(const Rect& rect) const;
    // The smallest rectangle holding the region (all zero when empty).
    Rect box() const;
    Region offsetBy(int dx, int dy) const;
    // The polygon a region made by fromPolygon came from (moved with it)
    // and its fill mode; empty for regions made any other way. Metafiles
    // keep such a region as the polygon rather than as its pixel rows.
    const std::vector<Point>& outline() const { return m_outline; }
    int outlineFillMode() const { return m_outlineFillMode; }
    const QRegion& qregion() const { return m_region; }
    friend bool operator==(const Region& a, const Region& b) { return a.m_region == b.m_region; }

private:
    QRegion m_region;
    std::vector<Point> m_outline;
    int m_outlineFillMode = ALTERNATE;
};

}  // namespace platform::draw
