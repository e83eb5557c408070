#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeDeviceTypes.h"
#include "geometry/RkGePoint.h"

class RkGeShape;

// A 2-D rectangle: minimum x, minimum y, maximum x, maximum y. Constructors
// and SetFRect normalise; copying, assignment and in-place operations do not.
class FORMKIT_API RkGeRect {
public:
    // All zero.
    RkGeRect() = default;
    // The rectangle spanned by (x1, y1) and (x2, y2), normalised.
    RkGeRect(double x1, double y1, double x2, double y2);
    // The rectangle spanned by the x and y of two points, normalised.
    RkGeRect(const RkGePoint& p1, const RkGePoint& p2);
    // The bounding rectangle of shape drawn with the given line width.
    RkGeRect(double width, RkGeShape& shape);
    RkGeRect(const RkGeRect&) = default;
    RkGeRect& operator=(const RkGeRect&) = default;
    virtual ~RkGeRect();

    // Sets and normalises; returns this rectangle.
    RkGeRect& SetFRect(const RkGePoint& p1, const RkGePoint& p2);
    RkGeRect& SetFRect(double x1, double y1, double x2, double y2);
    RkGeRect& Init(double x1, double y1, double x2, double y2) { return SetFRect(x1, y1, x2, y2); }

    // Maximum minus minimum.
    double Width() const { return m_maxX - m_minX; }
    double Height() const { return m_maxY - m_minY; }
    // |width| · |height|.
    double Area() const;
    // (min x, min y, 0) and (max x, max y, 0), w 1.
    RkGePoint Nearest() const { return {m_minX, m_minY, 0.0}; }
    RkGePoint Furthest() const { return {m_maxX, m_maxY, 0.0}; }
    // 1 when |width| < tol or |height| < tol.
    int IsFRectEmpty(double tol) const;
    // 1 when all four coordinates are below tol in magnitude.
    int IsFRectNull(double tol) const;
    // 1 when min − tol ≤ coordinate ≤ max + tol for x and y.
    int FpInFRect(const RkGePoint& p, double tol) const { return FpInFRect(p.x, p.y, tol); }
    int FpInFRect(double x, double y, double tol) const;
    // Moves by the point's x and y.
    RkGeRect& operator+=(const RkGePoint& p);
    RkGeRect& operator-=(const RkGePoint& p);
    // The intersection, or the all-zero rectangle when the two do not overlap
    // (decided in single precision; touching does not overlap).
    RkGeRect IntersectFRect(const RkGeRect& other) const;
    RkGeRect operator&(const RkGeRect& other) const { return IntersectFRect(other); }
    // The smallest rectangle holding both.
    RkGeRect UnionFRect(const RkGeRect& other) const;
    RkGeRect operator|(const RkGeRect& other) const { return UnionFRect(other); }
    // Grows each side by its own amount; returns this rectangle.
    RkGeRect& Inflect(double left, double bottom, double right, double top);
    // Grows x by s.cx and y by s.cy on both sides; returns this rectangle.
    RkGeRect& OffSet(const RkGeCSize& s);
    // 1 when a corner of either rectangle lies in the other, bounds included.
    int IntersectWith(RkGeRect& other);
    // 1 when all four corners of other lie in this rectangle, bounds included.
    int Contains(RkGeRect& other);
    // The integer rectangle: min x, min y, max x, max y truncated toward zero.
    operator RkGeCRect() const;
    // Turns the corners by angle about p and becomes their bounding rectangle.
    RkGeRect& Rotate(const RkGePoint& p, double angle);

    // Coordinates as stored.
    double minX() const { return m_minX; }
    double minY() const { return m_minY; }
    double maxX() const { return m_maxX; }
    double maxY() const { return m_maxY; }

private:
    void includePoint(double x, double y);

    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
};
