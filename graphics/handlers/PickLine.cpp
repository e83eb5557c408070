/*
 * Finds where pick lines meet planes, other lines and triangles, using dot and cross products.
 * intersectTriangle first asks the triangle's stored plane: a line crossing it is tested with
 * contains at the meeting point, while a line lying in it is tried against the three edges through
 * intersectSegmentLine, intersectLine and commonPlane. An output parameter may be written even
 * when the answer is false, so read it only after true.
 */
#include "graphics/handlers/PickLine.h"

#include <limits>

RkGePoint PickLine::pointAt(double t) const { return mOrigin + mDirection * t; }

bool PickLine::containsPoint(const RkGePoint& p) const {
    for (int axis = 0; axis < 3; ++axis) {
        // The first axis with a non-zero direction fixes t, and the point there must match on all
        // three axes. Direction (0, 2, 0) from the origin with p = (1, 4, 0) gives t = 2 and (0,
        // 4, 0), so false.
        if (mDirection[axis] == 0.0) continue;
        const double t = (p[axis] - mOrigin[axis]) / mDirection[axis];
        return pointAt(t).isEqualTo(p);
    }
    return false;
}

bool PickLine::isOnPlane(const RkGePoint& p) const {
    return p.isEqualTo(mOrigin) || mDirection.dotProduct(p - mOrigin) == 0.0;
}

bool PickLine::liesInPlane(const PickLine& line) const {
    return line.mDirection.dotProduct(mDirection) == 0.0 && isOnPlane(line.mOrigin);
}

bool PickLine::intersectPlane(const PickLine& plane, double& t) const {
    const double n = mDirection.dotProduct(plane.mDirection);
    if (n != 0.0) {
        t = (plane.mOrigin - mOrigin).dotProduct(plane.mDirection) / n;
        return true;
    }
    if (!plane.liesInPlane(*this)) return false;
    t = 0.0;
    return true;
}

std::optional<PickLine> PickLine::commonPlane(const PickLine& line) const {
    const RkGeVector normal = mDirection.crossProduct(line.mOrigin - mOrigin);
    if (normal.dotProduct(line.mDirection) != 0.0) return std::nullopt;
    return PickLine(mOrigin, normal);
}

bool PickLine::intersectLine(const PickLine& line, double& t) const {
    const std::optional<PickLine> plane = commonPlane(line);
    if (!plane) return false;
    // m lies in the common plane across this line: the points X of this line
    // are those with m · (X − origin) = 0.
    const RkGeVector m = plane->mDirection.crossProduct(mDirection);
    const double n = m.dotProduct(line.mDirection);
    if (n != 0.0) {
        // This line along x from (0, 0, 0), the other from (2, -1, 0) along (0, 2, 0): m = (0, -1,
        // 0), n = -2, t = -1 / -2 = 0.5, which is (2, 0, 0).
        t = m.dotProduct(mOrigin - line.mOrigin) / n;
        return true;
    }
    if (!line.containsPoint(mOrigin)) return false;
    t = 0.0;
    return true;
}

bool PickLine::intersectSegmentLine(const PickLine& line, double& t) const {
    return intersectLine(line, t) && t >= 0.0 && t <= 1.0;
}

bool PickLine::intersectTriangle(const PickTriangle& triangle, RkGePoint& point) const {
    double t = 0.0;
    if (!triangle.plane().liesInPlane(*this)) {
        // A degenerate triangle also comes this way: its NaN normal passes the n != 0 test, and
        // contains then rejects the NaN point.
        if (!intersectPlane(triangle.plane(), t)) return false;
        const RkGePoint q = pointAt(t);
        if (!triangle.contains(q)) return false;
        point = q;
        return true;
    }
    const PickLine edges[] = {
        PickLine(triangle.p1(), triangle.p2() - triangle.p1()),
        PickLine(triangle.p1(), triangle.p3() - triangle.p1()),
        PickLine(triangle.p2(), triangle.p3() - triangle.p2()),
    };
    for (const PickLine& edge : edges) {
        // The roles are swapped so that t is measured along this line, as pointAt needs. The first
        // edge that answers wins, not the nearest.
        if (edge.intersectSegmentLine(*this, t)) {
            point = pointAt(t);
            return true;
        }
    }
    return false;
}

void PickTriangle::set(const RkGePoint& p1, const RkGePoint& p2, const RkGePoint& p3) {
    mP1 = p1;
    mP2 = p2;
    mP3 = p3;
    const RkGeVector side2 = p2 - p1;
    const RkGeVector side3 = p3 - p1;
    const RkGeVector cross = side2.crossProduct(side3);
    const double area = cross.length();
    // Written as a negation so that a NaN area is caught as well as zero.
    if (!(area > 0.0)) {
        // No area: NaNs everywhere, which no comparison passes, so the
        // triangle neither holds a point nor has a plane a line lies in.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        mPlane = PickLine(p1, RkGeVector(nan, nan, nan));
        mU = mV = RkGeVector(nan, nan, nan);
        return;
    }
    const RkGeVector normal = cross / area;
    mPlane = PickLine(p1, normal);
    // u · side2 = 0 and u · side3 = 1, and v the other way round; the
    // divisors are the area and its negative.
    mU = normal.crossProduct(side2);
    mU = mU / mU.dotProduct(side3);
    mV = normal.crossProduct(side3);
    mV = mV / mV.dotProduct(side2);
}

bool PickTriangle::contains(const RkGePoint& q) const {
    const RkGeVector e = q - mP1;
    // a weighs p3, b weighs p2 and c weighs p1. With corners (0, 0, 0), (4, 0, 0), (0, 2, 0), the
    // point (1, 1, 0) gives 0.5, 0.25, 0.25 and is inside; (4, 1, 0) gives c = -0.5 and is
    // outside.
    const double a = mU.dotProduct(e);
    const double b = mV.dotProduct(e);
    const double c = 1.0 - a - b;
    return a >= 0.0 && a <= 1.0 && b >= 0.0 && b <= 1.0 && c >= 0.0 && c <= 1.0;
}
