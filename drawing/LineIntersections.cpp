#include "drawing/LineIntersections.h"

#include "drawing/PlaneGeometry.h"
#include "drawing/SpaceVectors.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace drawing {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

// 1 when the unit directions of (ax, ay) and (bx, by) point the same way;
// a zero vector points nowhere.
bool sameDirection(float ax, float ay, float bx, float by) {
    float la = std::sqrt(ax * ax + ay * ay), lb = std::sqrt(bx * bx + by * by);
    if (la == 0 || lb == 0) return false;
    const float a[3] = {ax / la, ay / la, 0}, b[3] = {bx / lb, by / lb, 0};
    return Dot3f(a, b) > 0;
}

// The box of a segment.
void segmentBox(float x1, float y1, float x2, float y2, float box[4]) {
    box[0] = box[2] = x1;
    box[1] = box[3] = y1;
    ExtendBox2f(&box[0], &box[1], &box[2], &box[3], x2, y2);
}

bool boxesOverlap(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float tol) {
    float a[4], b[4];
    segmentBox(x1, y1, x2, y2, a);
    segmentBox(x3, y3, x4, y4, b);
    return RectsOverlap2f(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], tol) == 1;
}

// Steps 2 to 6 of the segment intersection: 0, 1 (point written) or 2.
int frameIntersection(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                      float* y, float tol, bool parallelCounts) {
    float len = Distance2f(x1, y1, x2, y2);
    float angle = DirectionAngle2f(x1, y1, x2, y2);
    ToSegmentFrame2f(x1, y1, angle, &x3, &y3);
    ToSegmentFrame2f(x1, y1, angle, &x4, &y4);
    float a, b, c;
    LineCoefficients2f(x3, y3, x4, y4, &a, &b, &c);
    if ((y3 > tol && y4 > tol) || (y3 < -tol && y4 < -tol)) return 0;
    if (std::fabs(b) < 1e-5f) return parallelCounts && std::fabs(c) < tol ? 2 : 0;
    float u = -c / b;
    if (!std::isfinite(u)) return 0;  // a second segment of no length has no line
    if (u < -tol || u > len + tol) return 0;
    float v = 0;
    FromSegmentFrame2f(x1, y1, angle, &u, &v);
    *x = u;
    *y = v;
    return 1;
}

}  // namespace

void ToSegmentFrame2f(float x1, float y1, float angle, float* x, float* y) {
    SubtractOffset2f(x1, y1, x, y);
    RotatePoint2f(angle, x, y);
}

void FromSegmentFrame2f(float x1, float y1, float angle, float* x, float* y) {
    RotatePoint2f(-angle, x, y);
    SubtractOffset2f(-x1, -y1, x, y);
}

float NormalizeAngle2Pi(float a) {
    if (!std::isfinite(a)) return 0;
    float turns = a / kTwoPi;
    if (std::fabs(turns) < float(INT_MAX)) {
        a -= kTwoPi * float(static_cast<int>(turns));
    } else {
        a = std::fmod(a, kTwoPi);
    }
    while (a >= kTwoPi) a -= kTwoPi;
    while (a < 0) a += kTwoPi;
    return a;
}

float DirectionAngle2f(float x1, float y1, float x2, float y2) {
    float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) return dy < 0 ? 4.712389f : 1.5707964f;
    float t = std::atan(dy / dx);
    if (dx > 0) return dy >= 0 ? t : t + kTwoPi;
    return t + kPi;
}

int AngleInArcRange(float a, float start, float end, float angleTol) {
    if (std::fabs(start - a) < angleTol) return 1;
    float normal = NormalizeAngle2Pi(a);
    if (normal < start) normal += kTwoPi;
    float e = end < start ? end + kTwoPi : end;
    return normal >= start - angleTol && normal <= e + angleTol ? 1 : 0;
}

float ArcLength2f(float cx, float cy, float x1, float y1, float x2, float y2) {
    float sweep = DirectionAngle2f(cx, cy, x2, y2) - DirectionAngle2f(cx, cy, x1, y1);
    if (sweep < 0) sweep += kTwoPi;
    return Distance2f(cx, cy, x1, y1) * sweep;
}

float LineDistance2f(float px, float py, float x1, float y1, float x2, float y2) {
    ToSegmentFrame2f(x1, y1, DirectionAngle2f(x1, y1, x2, y2), &px, &py);
    return std::fabs(py);
}

float SegmentDistance2f(float px, float py, float x1, float y1, float x2, float y2) {
    float len = Distance2f(x1, y1, x2, y2);
    float u = px, v = py;
    ToSegmentFrame2f(x1, y1, DirectionAngle2f(x1, y1, x2, y2), &u, &v);
    if (u < 0) return Distance2f(px, py, x1, y1);
    if (u > len) return Distance2f(px, py, x2, y2);
    return std::fabs(v);
}

int PointOnSegmentTol2f(float px, float py, float x1, float y1, float x2, float y2, float tol) {
    float gap = Distance2f(px, py, x1, y1) + Distance2f(px, py, x2, y2) - Distance2f(x1, y1, x2, y2);
    return tol > std::fabs(gap) ? 1 : 0;
}

void ExtendBox2f(float* minx, float* miny, float* maxx, float* maxy, float x, float y) {
    *minx = std::min(*minx, x);
    *miny = std::min(*miny, y);
    *maxx = std::max(*maxx, x);
    *maxy = std::max(*maxy, y);
}

int PointInBox2f(float minx, float miny, float maxx, float maxy, float x, float y, float tol) {
    return (x < minx - tol || x > maxx + tol || y < miny - tol || y > maxy + tol) ? 0 : 1;
}

int IntervalsOverlap2f(float lo1, float hi1, float lo2, float hi2, float tol) {
    auto within = [tol](float v, float lo, float hi) { return lo - tol < v && v < hi + tol; };
    return within(lo2, lo1, hi1) || within(hi2, lo1, hi1) || within(lo1, lo2, hi2) || within(hi1, lo2, hi2) ? 1 : 0;
}

int RectsOverlap2f(float ax1, float ay1, float ax2, float ay2, float bx1, float by1, float bx2, float by2, float tol) {
    return IntervalsOverlap2f(ax1, ax2, bx1, bx2, tol) && IntervalsOverlap2f(ay1, ay2, by1, by2, tol) ? 1 : 0;
}

int IntersectLineCoefficientsTol2f(float a1, float b1, float c1, float a2, float b2, float c2, float* x, float* y,
                                   float tol) {
    float det = a2 * b1 - a1 * b2;
    if (tol > std::fabs(det)) return 0;
    *x = (a1 * c2 - a2 * c1) / det;
    *y = (b1 * c2 - b2 * c1) / det;
    return 1;
}

int IntersectLinesTol2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                        float* y, float tol) {
    float a1, b1, c1, a2, b2, c2;
    LineCoefficients2f(x1, y1, x2, y2, &a1, &b1, &c1);
    LineCoefficients2f(x3, y3, x4, y4, &a2, &b2, &c2);
    return IntersectLineCoefficientsTol2f(a1, b1, c1, a2, b2, c2, x, y, tol);
}

int IntersectSegments2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                        float* y, float tol) {
    if (!boxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4, tol)) return 0;
    return frameIntersection(x1, y1, x2, y2, x3, y3, x4, y4, x, y, tol, true);
}

int IntersectSegmentsPoint2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                             float* x, float* y, float tol) {
    if (!boxesOverlap(x1, y1, x2, y2, x3, y3, x4, y4, tol)) return 0;
    float t = std::fabs(tol);
    auto pointOn = [t](float px, float py, float ax, float ay, float bx, float by) {
        return std::fabs(Distance2f(ax, ay, px, py) + Distance2f(px, py, bx, by) - Distance2f(ax, ay, bx, by)) <= t;
    };
    if (std::fabs(x3 - x4) < t && std::fabs(y3 - y4) < t) {
        if (!pointOn(x3, y3, x1, y1, x2, y2)) return 0;
        *x = x3;
        *y = y3;
        return 1;
    }
    if (std::fabs(x1 - x2) < t && std::fabs(y1 - y2) < t) {
        if (!pointOn(x1, y1, x3, y3, x4, y4)) return 0;
        *x = x1;
        *y = y1;
        return 1;
    }
    return frameIntersection(x1, y1, x2, y2, x3, y3, x4, y4, x, y, tol, false);
}

int IntersectSegmentsByLines2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                               float* x, float* y, float tol) {
    float px, py;
    if (!IntersectLinesTol2f(x1, y1, x2, y2, x3, y3, x4, y4, &px, &py, tol)) return 0;
    auto inRange = [](float v, float a, float b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    auto onSegment = [&](float ax, float ay, float bx, float by) {
        return std::fabs(bx - ax) > std::fabs(by - ay) ? inRange(px, ax, bx) : inRange(py, ay, by);
    };
    if (!onSegment(x1, y1, x2, y2) || !onSegment(x3, y3, x4, y4)) return 0;
    *x = px;
    *y = py;
    return 1;
}

void ProjectPointOnLine2f(float px, float py, float x1, float y1, float x2, float y2, float* x, float* y) {
    float angle = DirectionAngle2f(x1, y1, x2, y2);
    ToSegmentFrame2f(x1, y1, angle, &px, &py);
    py = 0;
    FromSegmentFrame2f(x1, y1, angle, &px, &py);
    *x = px;
    *y = py;
}

int ProjectPointOnSegment2f(float px, float py, float x1, float y1, float x2, float y2, float* x, float* y,
                            float tol) {
    *x = 0;
    *y = 0;
    float angle = DirectionAngle2f(x1, y1, x2, y2);
    float len = Distance2f(x1, y1, x2, y2);
    float u = px, v = py;
    ToSegmentFrame2f(x1, y1, angle, &u, &v);
    ProjectPointOnLine2f(px, py, x1, y1, x2, y2, x, y);
    return u >= -tol && u <= len + tol ? 1 : 0;
}

int ProjectPointOnArc2f(float px, float py, float cx, float cy, float r, float start, float end, float* x, float* y,
                        float tol) {
    float a = DirectionAngle2f(cx, cy, px, py);
    if (!AngleInArcRange(a, start, end, tol / r)) return 0;
    *x = cx + r * std::cos(a);
    *y = cy + r * std::sin(a);
    return 1;
}

int RayLineIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                       float* y, float tol) {
    float px, py;
    if (!IntersectLinesTol2f(x1, y1, x2, y2, x3, y3, x4, y4, &px, &py, tol)) return 0;
    if (!sameDirection(px - x1, py - y1, x2 - x1, y2 - y1)) return 0;
    *x = px;
    *y = py;
    return 1;
}

int RaySegmentIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                          float* y, float tol) {
    float px, py;
    if (!IntersectLinesTol2f(x1, y1, x2, y2, x3, y3, x4, y4, &px, &py, tol)) return 0;
    if (!sameDirection(px - x1, py - y1, x2 - x1, y2 - y1)) return 0;
    if (!PointOnSegmentTol2f(px, py, x3, y3, x4, y4, tol)) return 0;
    *x = px;
    *y = py;
    return 1;
}

int RaysIntersect2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float* x,
                    float* y, float tol) {
    float px, py;
    if (!IntersectLinesTol2f(x1, y1, x2, y2, x3, y3, x4, y4, &px, &py, tol)) return 0;
    if (!sameDirection(px - x1, py - y1, x2 - x1, y2 - y1)) return 0;
    if (!sameDirection(px - x3, py - y3, x4 - x3, y4 - y3)) return 0;
    *x = px;
    *y = py;
    return 1;
}

}  // namespace drawing
