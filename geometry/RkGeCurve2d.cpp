/*
 * Intersects lines, segments, circles and arcs in the plane, and tests whether a ray from a point
 * meets an edge. Segment routines measure the other shape in a frame that starts at the segment's
 * first point and runs along it, so a crossing becomes a distance to check against the length. Arc
 * routines solve the full circles first, then keep the hits whose angle lies on the arc. Results
 * are counts, except 2 for overlapping parallel segments and −1 for coincident circles. Output
 * pointers may be null when only the count matters.
 */
#include "geometry/RkGeCurve2d.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPiF = 6.2831854820251465;      // 2π in single precision
constexpr double kThreeHalfPiF = 4.71238899230957;  // 3π/2 in single precision
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kParallel = 9.999999747378752e-06;  // 1e-5 in single precision

void writePoint(double* x, double* y, double vx, double vy) {
    if (x) *x = vx;
    if (y) *y = vy;
}

// Stores a retained point in the first free output pair; returns the new count.
int keepPoint(int count, double px, double py, double* ox1, double* oy1, double* ox2, double* oy2) {
    if (count == 0) writePoint(ox1, oy1, px, py);
    else writePoint(ox2, oy2, px, py);
    return count + 1;
}

}  // namespace

// Angles run from 0 to about 2π. From (0, 0) to (−1, 1) the result is atan(−1) + π = 3π/4. Two
// equal points give 2π and not 0.
double directionAngle2d(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (dx != 0.0) {
        const double a = std::atan(dy / dx);
        if (dx < 0.0) return a + kPi;
        if (dy < 0.0) return a + kTwoPiF;
        return a;
    }
    if (dy < 0.0) return kThreeHalfPiF;
    if (dy > 0.0) return kHalfPi;
    return kTwoPiF;
}

void rotatePoint2d(double& x, double& y, double t) {
    const double c = std::cos(t);
    const double s = std::sin(t);
    const double nx = x * c + y * s;
    const double ny = y * c - x * s;
    x = nx;
    y = ny;
}

int angleOnArc(double a, double start, double end, double tol) {
    // Must come before the wrapping below: an angle just under start would be lifted by a whole
    // turn and miss the arc although it is within tol.
    if (std::fabs(start - a) < tol) return 1;
    if (!std::isfinite(a)) return 0;
    // Bring a into [0, 2π) by whole turns.
    a = std::fmod(a, kTwoPiF);
    if (a < 0.0) a += kTwoPiF;
    // An arc through zero is unrolled: from 350° to 10°, an angle of 5° becomes 365° and the end
    // 370°. Equal start and end stay a single angle, not a full circle.
    if (start > a) a += kTwoPiF;
    if (start > end) end += kTwoPiF;
    return (start - tol <= a && a <= end + tol) ? 1 : 0;
}

// The second pair of tests catches the first interval lying inside the second. Comparisons are
// strict, so with tol 0 intervals that share only an end do not touch.
int intervalsTouch(double lo1, double hi1, double lo2, double hi2, double tol) {
    const auto inside = [](double v, double lo, double hi) { return v > lo && v < hi; };
    if (inside(lo2, lo1 - tol, hi1 + tol) || inside(hi2, lo1 - tol, hi1 + tol)) return 1;
    if (inside(lo1, lo2 - tol, hi2 + tol) || inside(hi1, lo2 - tol, hi2 + tol)) return 1;
    return 0;
}

int solveLines2d(double a1, double b1, double c1, double a2, double b2, double c2, double* x, double* y, double tol) {
    // Cramer's rule on two equations A·y − B·x = C. For y = x and y = 2 − x, h is 2 and the point
    // (1, 1). Parallel and identical lines alike fall under tol and return 0 without writing.
    const double h = b1 * a2 - a1 * b2;
    if (std::fabs(h) < tol) return 0;
    writePoint(x, y, (a1 * c2 - c1 * a2) / h, (b1 * c2 - c1 * b2) / h);
    return 1;
}

namespace {

// The line through a segment as A·y − B·x = C.
void lineCoefficients(double x1, double y1, double x2, double y2, double& a, double& b, double& c) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Dividing by the larger difference keeps both factors within −1 to 1 and allows vertical
    // lines: x = 3 gives A = 0, B = 1, C = −3. The two points must differ.
    if (std::fabs(dy) <= std::fabs(dx)) {
        a = 1.0;
        b = dy / dx;
        c = y1 - b * x1;
    } else {
        a = dx / dy;
        b = 1.0;
        c = a * y1 - x1;
    }
}

}  // namespace

int intersectLines2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, double* x,
                     double* y, double tol) {
    double a1, b1, c1, a2, b2, c2;
    lineCoefficients(x1, y1, x2, y2, a1, b1, c1);
    lineCoefficients(x3, y3, x4, y4, a2, b2, c2);
    return solveLines2d(a1, b1, c1, a2, b2, c2, x, y, tol);
}

int intersectSegments2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        double* x, double* y, double tol) {
    if (!intervalsTouch(std::min(x1, x2), std::max(x1, x2), std::min(x3, x4), std::max(x3, x4), tol)) return 0;
    if (!intervalsTouch(std::min(y1, y2), std::max(y1, y2), std::min(y3, y4), std::max(y3, y4), tol)) return 0;
    const double length = std::hypot(x2 - x1, y2 - y1);
    const double theta = directionAngle2d(x1, y1, x2, y2);
    const double s = std::sin(theta);
    const double k = std::cos(theta);
    // Positions of the second segment's ends in the frame of the first. For (0, 0)–(4, 0) and (1,
    // −1)–(3, 1) the offsets across are −1 and 1 at 1 and 3 along, so d = 1, v = −2 and the
    // crossing lies at −v/d = 2.
    const double across1 = k * (y3 - y1) - s * (x3 - x1);
    const double along1 = s * (y3 - y1) + k * (x3 - x1);
    const double across2 = k * (y4 - y1) - s * (x4 - x1);
    const double along2 = s * (y4 - y1) + k * (x4 - x1);
    const double dAcross = across2 - across1;
    const double dAlong = along2 - along1;
    double d;
    double v;
    if (std::fabs(dAcross) <= std::fabs(dAlong)) {
        d = dAcross / dAlong;
        v = across1 - along1 * d;
    } else {
        d = 1.0;
        v = (dAlong / dAcross) * across1 - along1;
    }
    if ((across1 > tol && across2 > tol) || (across1 < -tol && across2 < -tol)) return 0;
    // A second segment this flat in the frame counts as parallel. It overlaps when its intercept
    // is within tol, because the interval tests above have already passed; no point is written.
    if (std::fabs(d) < kParallel) return (std::fabs(v) < tol) ? 2 : 0;
    v = -v / d;
    if (v < -tol || v > length + tol) return 0;
    writePoint(x, y, x1 + v * k, y1 + v * s);
    return 1;
}

int intersectSegmentCircle2d(double cx, double cy, double r, double x1, double y1, double x2, double y2, double* ox1,
                             double* oy1, double* ox2, double* oy2, double tol) {
    const double theta = directionAngle2d(x1, y1, x2, y2);
    const double s = std::sin(theta);
    const double k = std::cos(theta);
    const double o = k * (cy - y1) - s * (cx - x1);
    if (std::fabs(o) > r + tol) return 0;
    const double b = s * (cy - y1) + k * (cx - x1);
    const double hi = (x2 - x1) * k + (y2 - y1) * s + tol;
    const double lo = -tol;
    const auto inRange = [&](double t) { return t >= lo && t <= hi; };
    // Within tol of touching, the foot of the perpendicular is the single hit. Past this branch
    // |o| is at most r − tol, so the root below has no negative argument while tol is not
    // negative.
    if (std::fabs(o) > r - tol) {
        if (!inRange(b)) return 0;
        writePoint(ox1, oy1, x1 + b * k, y1 + b * s);
        return 1;
    }
    const double u = std::sqrt(r * r - o * o);
    int count = 0;
    // The hit farther along the segment is stored first: radius 5 at the origin with (−10, 3) to
    // (10, 3) gives (4, 3), then (−4, 3).
    for (const double t : {b + u, b - u}) {
        if (inRange(t)) count = keepPoint(count, x1 + t * k, y1 + t * s, ox1, oy1, ox2, oy2);
    }
    return count;
}

int intersectSegmentArc2d(double x1, double y1, double x2, double y2, double cx, double cy, double r, double start,
                          double end, double* ox1, double* oy1, double* ox2, double* oy2, double tol) {
    double px[2];
    double py[2];
    const int found = intersectSegmentCircle2d(cx, cy, r, x1, y1, x2, y2, &px[0], &py[0], &px[1], &py[1], tol);
    int count = 0;
    for (int i = 0; i < found; ++i) {
        if (angleOnArc(directionAngle2d(cx, cy, px[i], py[i]), start, end, tol / r))
            count = keepPoint(count, px[i], py[i], ox1, oy1, ox2, oy2);
    }
    return count;
}

int intersectCircles2d(double cx1, double cy1, double r1, double cx2, double cy2, double r2, double* ox1, double* oy1,
                       double* ox2, double* oy2, double tol) {
    const double l = std::hypot(cx2 - cx1, cy2 - cy1);
    const double m = r1 + r2;
    if (l > m + tol) return 0;
    if (l > m - tol) {
        writePoint(ox1, oy1, cx1 + (cx2 - cx1) * r1 / m, cy1 + (cy2 - cy1) * r1 / m);
        return 1;
    }
    const double o = std::fabs(r1 - r2);
    // The same circle; with a zero tolerance only an exact match counts.
    if ((tol > l && tol > o) || (l == 0.0 && o == 0.0)) return -1;
    if (l < o - tol) return 0;
    // Inner tangency: the point lies one small radius beyond the small centre, seen from the large
    // one. Radius 5 at (0, 0) and radius 2 at (3, 0) touch at (5, 0).
    if (l < o + tol) {
        const bool firstSmaller = !(r1 > r2);
        const double sx = firstSmaller ? cx1 : cx2;
        const double sy = firstSmaller ? cy1 : cy2;
        const double rs = firstSmaller ? r1 : r2;
        const double bx = firstSmaller ? cx2 : cx1;
        const double by = firstSmaller ? cy2 : cy1;
        const double t = directionAngle2d(bx, by, sx, sy);
        writePoint(ox1, oy1, sx + rs * std::cos(t), sy + rs * std::sin(t));
        return 1;
    }
    const double t = directionAngle2d(cx1, cy1, cx2, cy2);
    // x is the distance from the first centre to the common chord and y half the chord's length.
    // Radii 5 and 5 with centres 6 apart give 3 and 4.
    const double x = (l * l - r2 * r2 + r1 * r1) / (2.0 * l);
    const double y = std::sqrt(r1 * r1 - x * x);
    const double c = std::cos(t);
    const double s = std::sin(t);
    writePoint(ox1, oy1, cx1 + x * c - y * s, cy1 + x * s + y * c);
    writePoint(ox2, oy2, cx1 + x * c + y * s, cy1 + x * s - y * c);
    return 2;
}

int intersectArcs2d(double cx1, double cy1, double r1, double start1, double end1, double cx2, double cy2, double r2,
                    double start2, double end2, double* ox1, double* oy1, double* ox2, double* oy2, double tol) {
    double px[2];
    double py[2];
    const int found = intersectCircles2d(cx1, cy1, r1, cx2, cy2, r2, &px[0], &py[0], &px[1], &py[1], tol);
    if (found == -1) {
        // On a shared circle two arcs meet when an end of one lies on the other; both directions
        // are tested since either arc may contain the other.
        const bool overlap = angleOnArc(start1, start2, end2, tol / r2) || angleOnArc(end1, start2, end2, tol / r2) ||
                             angleOnArc(start2, start1, end1, tol / r1) || angleOnArc(end2, start1, end1, tol / r1);
        return overlap ? -1 : 0;
    }
    int count = 0;
    for (int i = 0; i < found; ++i) {
        if (angleOnArc(directionAngle2d(cx1, cy1, px[i], py[i]), start1, end1, tol / r1) &&
            angleOnArc(directionAngle2d(cx2, cy2, px[i], py[i]), start2, end2, tol / r2))
            count = keepPoint(count, px[i], py[i], ox1, oy1, ox2, oy2);
    }
    return count;
}

bool segmentsIntersect2d(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                         double tol) {
    const int n = intersectSegments2d(x1, y1, x2, y2, x3, y3, x4, y4, nullptr, nullptr, tol);
    return n == 1 || n == 2;
}

bool segmentArcIntersect2d(double x1, double y1, double x2, double y2, double cx, double cy, double r, double start,
                           double end, double tol) {
    const int n = intersectSegmentArc2d(x1, y1, x2, y2, cx, cy, r, start, end, nullptr, nullptr, nullptr, nullptr, tol);
    return n == 1 || n == 2;
}

bool arcsIntersect2d(double cx1, double cy1, double r1, double start1, double end1, double cx2, double cy2, double r2,
                     double start2, double end2, double tol) {
    const int n = intersectArcs2d(cx1, cy1, r1, start1, end1, cx2, cy2, r2, start2, end2, nullptr, nullptr, nullptr,
                                  nullptr, tol);
    return n == 1 || n == 2 || n == -1;
}

namespace {

int straightEdgeCrossesRay(double px, double py, double sx, double sy, double ex, double ey) {
    if (sy == ey) return 0;
    const bool startLower = sy < ey;
    const double yl = startLower ? sy : ey;
    const double xl = startLower ? sx : ex;
    const double yh = startLower ? ey : sy;
    const double xh = startLower ? ex : sx;
    // The range is half open, so where one edge ends at a height and the next continues upward
    // from it, a point at that height counts for the lower edge only.
    if (!(yl < py && py <= yh)) return 0;
    return (px - (xl + (py - yl) * (xh - xl) / (yh - yl)) <= 0.0) ? 1 : 0;
}

}  // namespace

// c is half the arc's sweep, positive for clockwise, since half the chord divided by sin(c) is the
// radius. From (0, 0) to (2, 0) with c = π/2 the centre is (1, 0) and the arc passes (1, 1). Below
// 0.001 the arc is treated as its chord.
int edgeCrossesRay(double px, double py, double sx, double sy, double ex, double ey, double c) {
    if (std::fabs(c) < 0.001) return straightEdgeCrossesRay(px, py, sx, sy, ex, ey);
    if (sx == ex && sy == ey) return 0;
    const double phi = std::atan2(ey - sy, ex - sx) + c;
    const double signedRadius = std::hypot(ex - sx, ey - sy) / 2.0 / std::sin(c);
    const double cx = sx + signedRadius * std::sin(phi);
    const double cy = sy - signedRadius * std::cos(phi);
    const double radius = std::fabs(signedRadius);
    if (py > cy + radius || py <= cy - radius) return 0;
    const double dist = std::hypot(px - cx, py - cy);
    if (px > cx && dist > radius) return 0;
    double r, t, d, xs;
    // Swapping the ends for negative c lets both cases run clockwise from (r, d) to (xs, t).
    if (c > 0.0) {
        r = sx, t = ey, d = sy, xs = ex;
    } else {
        r = ex, t = sy, d = ey, xs = sx;
    }
    // Here the point is inside the circle or to its left. From inside, the ray can meet only the
    // right half; from outside it can meet both, and the answer is still 1. The cases below split
    // by which half holds each end.
    const bool outside = dist > radius;
    if (cx <= xs && cx <= r) {
        if (t < d) return (t < py && py <= d) ? 1 : 0;
        return (outside || py > t || py <= d) ? 1 : 0;
    }
    if (cx <= xs) return (py > t || (outside && py > d)) ? 1 : 0;
    if (cx > r) {
        if (t > d) return (outside && d < py && py <= t) ? 1 : 0;
        return 1;
    }
    return (py <= d || (outside && py <= t)) ? 1 : 0;
}
