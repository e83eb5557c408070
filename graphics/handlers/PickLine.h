#pragma once

#include "geometry/RkGePoint.h"
#include "geometry/RkGeVector.h"
#include "graphics/VistacoreExport.h"

#include <optional>

class PickTriangle;

// A line, ray or segment through `origin` along `direction` (not
// normalized): parameter t gives origin + t × direction, so for a segment
// from a to b (direction b − a) t = 0 is a and t = 1 is b. The same record
// serves as a plane: the origin is a point of the plane, the direction its
// normal. Comparisons with zero are exact; point equality is the geometry
// kernel's, with its tolerance.
class VISTACORE_API PickLine {
public:
    PickLine() = default;
    PickLine(const RkGePoint& origin, const RkGeVector& direction) : mOrigin(origin), mDirection(direction) {}

    const RkGePoint& origin() const { return mOrigin; }
    const RkGeVector& direction() const { return mDirection; }

    // origin + direction × t.
    RkGePoint pointAt(double t) const;
    // Whether `p` lies on the line; false for a zero direction.
    bool containsPoint(const RkGePoint& p) const;

    // This record as a plane: whether `p` lies in it.
    bool isOnPlane(const RkGePoint& p) const;
    // This record as a plane: whether the whole of `line` lies in it.
    bool liesInPlane(const PickLine& line) const;

    // The parameter on this line where it meets `plane`; a line lying in the
    // plane meets it at 0. False when the line runs parallel beside it.
    bool intersectPlane(const PickLine& plane, double& t) const;
    // The plane (through this line's origin) that holds both lines; none for
    // skew lines. Lines that touch or run together give a zero normal.
    std::optional<PickLine> commonPlane(const PickLine& line) const;
    // The parameter along `line` where it meets this line; a line through
    // this line's origin that runs along it meets it at 0. False for skew or
    // parallel lines.
    bool intersectLine(const PickLine& line, double& t) const;
    // As intersectLine, and the parameter lies in [0, 1] (within the first
    // unit of `line`).
    bool intersectSegmentLine(const PickLine& line, double& t) const;
    // Whether this line meets the triangle, with the meeting point. A line
    // in the triangle's plane meets it where it crosses one of the edges'
    // lines within its own first unit; any other line where it passes
    // through the plane inside the triangle (ends included, either side of
    // the origin).
    bool intersectTriangle(const PickTriangle& triangle, RkGePoint& point) const;

private:
    RkGePoint mOrigin;
    RkGeVector mDirection;
};

// A triangle with what the ray test needs: its plane (first corner and unit
// normal) and the two vectors whose products with q − p1 give the
// barycentric weights of p3 and p2. A degenerate triangle (no area) contains
// no point.
class VISTACORE_API PickTriangle {
public:
    PickTriangle() = default;
    PickTriangle(const RkGePoint& p1, const RkGePoint& p2, const RkGePoint& p3) { set(p1, p2, p3); }

    void set(const RkGePoint& p1, const RkGePoint& p2, const RkGePoint& p3);
    // Whether `q`, taken in the triangle's plane, lies inside it; the edges
    // and corners count (closed bounds, no tolerance).
    bool contains(const RkGePoint& q) const;

    const RkGePoint& p1() const { return mP1; }
    const RkGePoint& p2() const { return mP2; }
    const RkGePoint& p3() const { return mP3; }
    // The plane as a line record: first corner and unit normal.
    const PickLine& plane() const { return mPlane; }

private:
    RkGePoint mP1, mP2, mP3;
    PickLine mPlane;
    RkGeVector mU;
    RkGeVector mV;
};
