/*
 * Answers geometric questions about points, segments, triangles and outlines, and builds centroids
 * and circles. Most side tests rest on one cross value, turned into a sign by IsPtLeftLine, which
 * the segment and triangle tests then combine. The two intersection-point functions share one
 * routine and differ just in the box test handed to it. The functions keep no state between calls,
 * so they can be called in any order; results go out through return codes and reference or pointer
 * arguments.
 */
#include "math/mesh/RkWqdGeoFunc.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkTransReferent.h"

#include <algorithm>
#include <cmath>

namespace RkWqdGeo {

namespace {

// 2 pi as the angle functions use it (rounded to eleven decimals).
constexpr double kTwoPi = 6.28318530718;

// Callers read the result as a sign: 1 for a greater, -1 for a smaller, 0 for equal within tol.
// IsPtInPolygon even multiplies two results, so the values matter and not just their signs of
// order.
int cmp(double a, double b, double tol = 1e-6) {
    return WQDCommFunc::WqdCompDouble(a, b, tol);
}

double cross(double x, double y, double x1, double y1, double x2, double y2) {
    return (x2 - x1) * (y - y1) - (y2 - y1) * (x - x1);
}

// True when the ranges [a0, a1] and [b0, b1] overlap by more than tol. Two
// identical ranges of more than tol overlap; ranges that only touch do not.
bool IsRangeOverlap(double a0, double a1, double b0, double b1, double tol) {
    // The first two tests look for an end of b inside a, the next two for an end of a inside b.
    // With tol 1, [0, 10] and [9.5, 20] share only 0.5 and fail all four.
    if (b0 > a0 && a1 - tol > b0)
        return true;
    if (b1 > a0 + tol && a1 > b1)
        return true;
    if (a0 > b0 && b1 - tol > a0)
        return true;
    if (a1 > b0 + tol && b1 > a1)
        return true;
    // Identical ranges fail every strict comparison above, so they need this exact test.
    return a0 == b0 && a1 == b1 && a1 - a0 > tol;
}

// True when the ranges, each grown by tol, overlap.
bool IsRangeOverlapEx(double a0, double a1, double b0, double b1, double tol) {
    auto inside = [tol](double v, double lo, double hi) { return v > lo - tol && v < hi + tol; };
    // Testing the ends both ways round also finds a range that lies wholly within the other.
    return inside(b0, a0, a1) || inside(b1, a0, a1) || inside(a0, b0, b1) || inside(a1, b0, b1);
}

using BoxTest = bool (*)(double, double, double, double, double, double, double, double, double);

// The tolerance applies to each axis on its own, so the accepted area is a square and not a
// circle.
bool near2d(double xa, double ya, double xb, double yb, double tol) {
    return std::fabs(xa - xb) < tol && std::fabs(ya - yb) < tol;
}

// Places the second segment in the frame of the first: a is the distance along it from P1 and h
// the signed distance off it. The crossing is where h reaches zero, at distance p along the first
// segment, and is then turned back into x-y. As a and h are true lengths, dTol acts as a distance
// here.
int interPointLineSection(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                          double* pX, double* pY, double dTol, BoxTest boxTest) {
    // Shared ends are settled before the box test, because the strict box test rejects segments
    // whose ranges merely touch.
    if (near2d(x1, y1, x3, y3, dTol) || near2d(x1, y1, x4, y4, dTol)) {
        *pX = x1;
        *pY = y1;
        return 2;
    }
    if (near2d(x2, y2, x4, y4, dTol) || near2d(x2, y2, x3, y3, dTol)) {
        *pX = x2;
        *pY = y2;
        return 2;
    }
    if (!boxTest(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), std::min(x3, x4),
                 std::min(y3, y4), std::max(x3, x4), std::max(y3, y4), dTol))
        return 0;
    const double length = get_dist(x1, y1, x2, y2);
    const double theta = GetLineAngle2D(x1, y1, x2, y2);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double a3 = c * (x3 - x1) + s * (y3 - y1);
    const double h3 = c * (y3 - y1) - s * (x3 - x1);
    const double a4 = c * (x4 - x1) + s * (y4 - y1);
    const double h4 = c * (y4 - y1) - s * (x4 - x1);
    // Both ends beyond dTol on the same side means the second segment does not reach the first
    // one's line.
    if (h3 > dTol && h4 > dTol)
        return 0;
    if (h3 < -dTol && h4 < -dTol)
        return 0;
    double p = 0.0;
    // Dividing by the larger difference keeps the quotient small. For (0, 0)-(10, 0) and (3,
    // -1)-(3, 1), a stays 3 while h runs from -1 to 1, so p = 3 - (-1) * 0 / 2 = 3.
    if (std::fabs(h4 - h3) > std::fabs(a4 - a3)) {
        p = a3 - h3 * (a4 - a3) / (h4 - h3);
    } else {
        // A second segment without length (both differences zero) has no
        // crossing to report; treat it as parallel.
        if (a4 == a3)
            return 0;
        const double k = (h4 - h3) / (a4 - a3);
        // A slope below 1e-6 counts as parallel, which also keeps h3 / k from dividing by zero.
        if (std::fabs(k) < 1e-6)
            return 0;
        p = a3 - h3 / k;
    }
    // Only the first segment's length is checked, since the side tests above have already bounded
    // the second one.
    if (p < -dTol || p > length + dTol)
        return 0;
    *pX = x1 + c * p;
    *pY = y1 + s * p;
    return 1;
}

// The z component of (q - s.pt1) x (s.pt2 - s.pt1) below 1e-6: q left of s or within the margin.
bool sideOf(CRkPoint3d const& q, _sLineSeg const& s) {
    const CGeoVector a(q - s.pt1);
    const CGeoVector b(s.pt2 - s.pt1);
    return (a ^ b).z < 1e-6;
}

}  // namespace

double get_dist(double x1, double y1, double x2, double y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

double get_dist(double x1, double y1, double z1, double x2, double y2, double z2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2));
}

double GetDistSqur(double x1, double y1, double x2, double y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

double GetDistPtToLine2D(double x, double y, double x1, double y1, double x2, double y2) {
    const double length = get_dist(x1, y1, x2, y2);
    if (length == 0.0)
        return get_dist(x, y, x1, y1);
    // The cross value is base times height, so dividing by the base leaves the height: P (1, 3)
    // against (0, 0)-(4, 0) gives 12 / 4 = 3.
    return std::fabs(cross(x, y, x1, y1, x2, y2)) / length;
}

double GetNearestPtToSeg2D(double x1, double y1, double x2, double y2, double x, double y, double& xOut,
                           double& yOut) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double wx = x - x1, wy = y - y1;
    // t is the projection of P on the segment scaled by its length, so it runs from 0 at the first
    // end to dd at the second. For P (1, 3) and (0, 0)-(4, 0), t is 4 and dd 16, which puts the
    // nearest point a quarter along, at (1, 0).
    const double t = wx * dx + wy * dy;
    // This also catches a segment without length, where t is 0, so the division by dd further down
    // never meets a zero.
    if (cmp(t, 0.0) != 1) {
        xOut = x1;
        yOut = y1;
        return get_dist(x, y, x1, y1);
    }
    const double dd = dx * dx + dy * dy;
    if (cmp(dd, t) != 1) {
        xOut = x2;
        yOut = y2;
        return get_dist(x, y, x2, y2);
    }
    const double r = t / dd;
    xOut = x1 + dx * r;
    yOut = y1 + dy * r;
    return get_dist(x, y, xOut, yOut);
}

double GetTwoSegAngle(double x1, double y1, double x0, double y0, double x2, double y2) {
    double a1 = std::atan2(y1 - y0, x1 - x0);
    if (a1 < 0.0)
        a1 += kTwoPi;
    double a2 = std::atan2(y2 - y0, x2 - x0);
    if (a2 < 0.0)
        a2 += kTwoPi;
    // Both angles are already in one turn, so a single added turn is enough. With P1 straight up
    // and P2 to the right the result is a quarter turn; with the two exchanged it is three
    // quarters.
    double r = a1 - a2;
    if (r < 0.0)
        r += kTwoPi;
    return r;
}

double GetLineAngle2D(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    // A vertical direction has no slope to divide by. Coincident points end up here too and get a
    // quarter turn.
    if (dx == 0.0)
        return dy >= 0.0 ? 1.570796326795 : 4.712388980385;
    // atan covers only the right half plane, so leftward directions gain half a turn and downward
    // right ones a full turn. Direction (-1, -1) gives 45 + 180 = 225 degrees, and (1, -1) gives
    // -45 + 360 = 315.
    double a = std::atan(dy / dx);
    if (dx < 0.0)
        a += 3.141592653589793;
    else if (dy < 0.0)
        a += kTwoPi;
    return a;
}

double GetVolumeTetrahedron(double (&a)[3], double (&b)[3], double (&c)[3]) {
    const double cx = b[1] * c[2] - b[2] * c[1];
    const double cy = b[2] * c[0] - b[0] * c[2];
    const double cz = b[0] * c[1] - b[1] * c[0];
    // Exchanging two of the vectors flips the sign. For a tetrahedron without a corner at the
    // origin, the arguments have to be the edge vectors from one of its corners.
    return a[0] * cx + a[1] * cy + a[2] * cz;
}

double GetPolygonArea2D(int n, double* x, double* y) {
    if (n < 1 || !x || !y)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // The modulo joins the last point to the first, so the outline must not need a repeated
        // start point. The unit square counter-clockwise sums to 2 and returns 1.
        const int j = (i + 1) % n;
        sum += x[i] * y[j] - x[j] * y[i];
    }
    return 0.5 * sum;
}

double GetTriAreaCW2D(double x1, double y1, double x2, double y2, double x3, double y3) {
    // The leading minus gives the opposite sign convention to GetPolygonArea2D: (0, 0), (0, 1),
    // (1, 0) runs clockwise and yields 0.5.
    return -0.5 * ((x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1));
}

int IsPtLeftLine(double x, double y, double x1, double y1, double x2, double y2, double dTol) {
    // The cross value grows with the length of the line, so dTol is an area and not a distance. On
    // a line of length 10, a dTol of 0.01 accepts points closer than 0.001.
    const double c = cross(x, y, x1, y1, x2, y2);
    if (c >= dTol)
        return 1;
    if (c <= -dTol)
        return -1;
    return 0;
}

bool IsPtInSeg2D(double x, double y, double x1, double y1, double x2, double y2) {
    if ((cmp(x, x1) == 0 && cmp(y, y1) == 0) || (cmp(x, x2) == 0 && cmp(y, y2) == 0))
        return true;
    // The range checks reject points on the line's extension, which the side test at the end would
    // accept.
    if (cmp(x, std::max(x1, x2)) > 0 || cmp(x, std::min(x1, x2)) < 0)
        return false;
    if (cmp(y, std::max(y1, y2)) > 0 || cmp(y, std::min(y1, y2)) < 0)
        return false;
    return IsPtLeftLine(x, y, x1, y1, x2, y2, 1e-6) == 0;
}

bool IsPtInSeg2DEx(double x, double y, double x1, double y1, double x2, double y2, double dTol) {
    // The ends are tried with dTol first because the range checks below have no margin.
    if (near2d(x, y, x1, y1, dTol) || near2d(x, y, x2, y2, dTol))
        return true;
    if (x > std::max(x1, x2) || x < std::min(x1, x2))
        return false;
    if (y > std::max(y1, y2) || y < std::min(y1, y2))
        return false;
    return IsPtLeftLine(x, y, x1, y1, x2, y2, dTol) == 0;
}

// Narrows down in steps: equal to an end, outside the box, projection before or past the ends, and
// last the true distance from the line. The order lets the projection code assume the point is not
// at an end.
int HitSeg3D(double x, double y, double z, double x1, double y1, double z1, double x2, double y2, double z2) {
    if (cmp(x, x1) == 0 && cmp(y, y1) == 0 && cmp(z, z1) == 0)
        return 0;
    if (cmp(x, x2) == 0 && cmp(y, y2) == 0 && cmp(z, z2) == 0)
        return 0;
    const double p[3] = {x, y, z}, a[3] = {x1, y1, z1}, b[3] = {x2, y2, z2};
    for (int i = 0; i < 3; ++i) {
        if (cmp(p[i], std::max(a[i], b[i])) > 0 || cmp(p[i], std::min(a[i], b[i])) < 0)
            return -1;
    }
    const CGeoVector d(x2 - x1, y2 - y1, z2 - z1);
    const CGeoVector w(x - x1, y - y1, z - z1);
    const double t = w * d;
    const int ct = cmp(t, 0.0);
    if (ct == -1)
        return -1;
    // The projection falls on the first end, or the segment has no length; returning here keeps dd
    // away from zero in the division below.
    if (ct == 0)
        return 0;
    const double dd = d * d;
    const int cd = cmp(dd, t);
    if (cd == -1)
        return -1;
    if (cd == 0)
        return 0;
    const CRkPoint3d q = CRkPoint3d(x1, y1, z1) + d * (t / dd);
    // Dist2 is compared with the square of the tolerance, so 1e-12 stands for a distance of 1e-6.
    return q.Dist2(CRkPoint3d(x, y, z)) < 1e-12 ? 1 : -1;
}

bool IsPtOnSeg3D(_sLineSeg const& seg, CRkPoint3d const& pt) {
    // Comparing with the ends first keeps a point at pt1 from producing a zero vector to
    // normalise.
    if (pt == seg.pt1 || pt == seg.pt2)
        return true;
    CGeoVector u(seg.pt2 - seg.pt1);
    CGeoVector w(pt - seg.pt1);
    u.Normalize();
    w.Normalize();
    // The cross product of two unit vectors measures the sine of the angle between them, so the
    // permitted offset grows with the distance from pt1: about 0.001 at a distance of 1000.
    const CGeoVector c = w ^ u;
    if (!(std::fabs(c.x) <= 1e-6 && std::fabs(c.y) <= 1e-6 && std::fabs(c.z) <= 1e-6))
        return false;
    const double p[3] = {pt.x, pt.y, pt.z}, a[3] = {seg.pt1.x, seg.pt1.y, seg.pt1.z},
                 b[3] = {seg.pt2.x, seg.pt2.y, seg.pt2.z};
    // Points behind pt1 or beyond pt2 on the same line also have a zero cross product; the box
    // removes them.
    for (int i = 0; i < 3; ++i) {
        if (p[i] < std::min(a[i], b[i]) - 1e-6 || p[i] > std::max(a[i], b[i]) + 1e-6)
            return false;
    }
    return true;
}

bool IsSegHorizontal2D(_sLineSeg const& seg) {
    return std::fabs(seg.pt1.y - seg.pt2.y) < 1e-6;
}

bool IsIntersectLineSeg(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        double dTol) {
    if (!IsBoxOverlap2D(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), std::min(x3, x4),
                        std::min(y3, y4), std::max(x3, x4), std::max(y3, y4), dTol))
        return false;
    auto sign = [](double c) { return c > 0.0 ? 1 : -1; };
    // The ends of each segment must lie on opposite sides of the other's line. Both directions are
    // needed, because a segment can cross the other's line outside the other segment.
    if (sign(cross(x3, y3, x1, y1, x2, y2)) * sign(cross(x4, y4, x1, y1, x2, y2)) >= 0)
        return false;
    return sign(cross(x1, y1, x3, y3, x4, y4)) * sign(cross(x2, y2, x3, y3, x4, y4)) < 0;
}

int JH_GetInterPoint_LineSection(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4, double* pX, double* pY, double dTol) {
    return interPointLineSection(x1, y1, x2, y2, x3, y3, x4, y4, pX, pY, dTol, &IsBoxOverlap2D);
}

// The wider box matters for a T contact: (0, 0)-(10, 0) and (5, 0)-(5, 5) have y ranges that only
// touch, so the plain version returns 0 while this one reaches the crossing (5, 0).
int JH_GetInterPoint_LineSection_Ex(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4, double* pX, double* pY, double dTol) {
    return interPointLineSection(x1, y1, x2, y2, x3, y3, x4, y4, pX, pY, dTol, &IsBoxOverlap2DEx);
}

bool IsBoxOverlap2D(double xMin1, double yMin1, double xMax1, double yMax1, double xMin2, double yMin2,
                    double xMax2, double yMax2, double dTol) {
    return IsRangeOverlap(xMin1, xMax1, xMin2, xMax2, dTol) && IsRangeOverlap(yMin1, yMax1, yMin2, yMax2, dTol);
}

bool IsBoxOverlap2DEx(double xMin1, double yMin1, double xMax1, double yMax1, double xMin2, double yMin2,
                      double xMax2, double yMax2, double dTol) {
    return IsRangeOverlapEx(xMin1, xMax1, xMin2, xMax2, dTol) && IsRangeOverlapEx(yMin1, yMax1, yMin2, yMax2, dTol);
}

bool IsSegIntersectSeg(_sLineSeg const& a, _sLineSeg const& b) {
    // When an end lies on the other segment's line, the margin in sideOf makes its side arbitrary.
    // Such pairs skip the side test and are decided by the on-segment tests, which is enough
    // because the lines can then meet only at that end or coincide.
    const bool anyCollinear = CRkPoint3d::IsConllinear(a.pt1, a.pt2, b.pt1) ||
                              CRkPoint3d::IsConllinear(a.pt1, a.pt2, b.pt2) ||
                              CRkPoint3d::IsConllinear(b.pt1, b.pt2, a.pt1) ||
                              CRkPoint3d::IsConllinear(b.pt1, b.pt2, a.pt2);
    if (!anyCollinear && sideOf(b.pt1, a) != sideOf(b.pt2, a) && sideOf(a.pt1, b) != sideOf(a.pt2, b))
        return true;
    return IsPtOnSeg3D(a, b.pt1) || IsPtOnSeg3D(a, b.pt2) || IsPtOnSeg3D(b, a.pt1) || IsPtOnSeg3D(b, a.pt2);
}

// Counts the edges that a ray from pt towards larger x crosses; an odd count means inside. An edge
// that passes within dTol of pt ends the search at once.
int IsPtInPolygon(std::vector<CRkPoint3d> const& pts, CRkPoint3d const& pt, double dTol) {
    const size_t n = pts.size();
    if (n < 3)
        return 0;
    bool inside = false;
    for (size_t i = 0; i < n; ++i) {
        const CRkPoint3d& a = pts[i];
        const CRkPoint3d& b = pts[(i + 1) % n];
        const int ca = cmp(a.y, pt.y, dTol);
        const int cb = cmp(b.y, pt.y, dTol);
        if (ca * cb > 0)
            continue;
        // A horizontal edge at the height of pt is never counted as a crossing: pt is either
        // between its ends, hence on the boundary, or the neighbouring edges decide.
        if (cmp(a.y, b.y, dTol) == 0) {
            if ((b.x - pt.x) * (a.x - pt.x) < 0.0)
                return -1;
            continue;
        }
        // This is the edge's x at the height of pt, less pt.x, so a negative value is a crossing
        // to the left and is ignored.
        const double offset = (a.x - pt.x) - (b.x - a.x) * (a.y - pt.y) / (b.y - a.y);
        if (std::fabs(offset) < dTol)
            return -1;
        if (offset < 0.0)
            continue;
        // An edge that meets the ray with one end counts only if its other end is below. A corner
        // where the outline passes through the ray thus counts once, a peak twice and a dip not at
        // all, which keeps the parity right.
        if ((ca == 0 && cb == 1) || (cb == 0 && ca == 1))
            continue;
        inside = !inside;
    }
    return inside ? 1 : 0;
}

int TestPtInTri2D(double x, double y, double x1, double y1, double x2, double y2, double x3, double y3,
                  bool bOrient, double dTol) {
    int s1 = IsPtLeftLine(x, y, x1, y1, x2, y2, dTol);
    int s2 = IsPtLeftLine(x, y, x2, y2, x3, y3, dTol);
    int s3 = IsPtLeftLine(x, y, x3, y3, x1, y1, dTol);
    // The third corner's side tells the triangle's orientation. Without bOrient a clockwise
    // triangle keeps its signs, and a point well inside it is reported as 1.
    if (bOrient && cross(x3, y3, x1, y1, x2, y2) <= 0.0) {
        s1 = -s1;
        s2 = -s2;
        s3 = -s3;
    }
    // A point beyond two edges gets the first one's code: for (0, 0), (4, 0), (0, 4) the point (6,
    // -1) is outside AB and BC and returns 1.
    if (s1 == -1)
        return 1;
    if (s2 == -1)
        return 2;
    if (s3 == -1)
        return 3;
    if (s1 == 1 && s2 == 1 && s3 == 1)
        return 0;
    if (s1 == 0 && s2 == 1 && s3 == 1)
        return -1;
    if (s1 == 1 && s2 == 0 && s3 == 1)
        return -2;
    if (s1 == 1 && s2 == 1 && s3 == 0)
        return -3;
    if (near2d(x, y, x1, y1, dTol) || near2d(x, y, x2, y2, dTol) || near2d(x, y, x3, y3, dTol))
        return -4;
    // The three cross values add up to twice the triangle's area, so all can be 0 only in a tiny
    // or sliver triangle. The edge line at the smallest non-zero distance is then chosen, the
    // first one on a tie.
    if (s1 == 0 && s2 == 0 && s3 == 0) {
        const double d[3] = {GetDistPtToLine2D(x, y, x1, y1, x2, y2), GetDistPtToLine2D(x, y, x2, y2, x3, y3),
                             GetDistPtToLine2D(x, y, x3, y3, x1, y1)};
        for (int i = 0; i < 3; ++i) {
            if (d[i] > 0.0 && d[i] <= d[(i + 1) % 3] && d[i] <= d[(i + 2) % 3])
                return -1 - i;
        }
    }
    return -4;
}

bool IsPLine2DClockwise(std::vector<CRkPoint3d> const& pts, bool& bClockwise) {
    const size_t n = pts.size();
    if (n < 3)
        return false;
    // An outline's leftmost vertex cannot be a reflex corner, so the turn there shows the
    // orientation of the whole outline.
    size_t k = 0;
    for (size_t i = 1; i < n; ++i) {
        if (pts[i].x < pts[k].x)
            k = i;
    }
    for (size_t tries = 0; tries <= n; ++tries) {
        const size_t prev = k == 0 ? n - 1 : k - 1;
        const size_t next = (k + 1) % n;
        const double ax = pts[k].x - pts[prev].x, ay = pts[k].y - pts[prev].y;
        const double bx = pts[next].x - pts[prev].x, by = pts[next].y - pts[prev].y;
        // A positive value is a left turn. In the square (0, 0), (4, 0), (4, 4), (0, 4), the
        // vertex (0, 0) has a = (0, -4) and b = (4, -4), giving 16, so it is counter-clockwise.
        const int c = cmp(ax * by - ay * bx, 0.0);
        if (c == 1) {
            bClockwise = false;
            return true;
        }
        if (c == -1) {
            bClockwise = true;
            return true;
        }
        // A repeated or straight vertex shows no turn, so the next one is tried; the limit on
        // tries ends the loop when all points lie on one line.
        k = next;
    }
    return false;
}

bool CalRegionCenter(std::vector<CRkPoint3d> const& pts, CRkPoint3d& center) {
    const size_t n = pts.size();
    if (n < 3)
        return false;
    double area = 0.0, sx = 0.0, sy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CRkPoint3d& p = pts[i];
        const CRkPoint3d& q = pts[(i + 1) % n];
        const double a = p.x * q.y - q.x * p.y;
        area += a;
        sx += (p.x + q.x) * a;
        sy += (p.y + q.y) * a;
    }
    // An outline without area has no centroid.
    if (area == 0.0)
        return false;
    // area holds twice the signed area, hence 3 and not 6. The sign cancels, so either orientation
    // works: the square from (0, 0) to (2, 2) has area 8 and sx 24, giving 24 / 24 = 1.
    const double cx = sx / (3.0 * area);
    const double cy = sy / (3.0 * area);
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return false;
    center = CRkPoint3d(cx, cy, 0.0);
    return true;
}

bool CalRoundOutLine(std::vector<CRkPoint3d>& pts, CRkPoint3d const& center, double dRadius,
                     CGeoVector const& vNormal, int nCount) {
    if (cmp(vNormal.x, 0.0) == 0 && cmp(vNormal.y, 0.0) == 0 && cmp(vNormal.z, 0.0) == 0)
        return false;
    if (nCount < 0)
        return false;
    // A count of zero succeeds but leaves pts as it was, and returns before the division for the
    // step.
    if (nCount == 0)
        return true;
    CRkTransReferent frame;
    if (!frame.SetData(vNormal, center))
        return false;
    std::vector<CRkPoint3d> planar;
    planar.reserve(static_cast<size_t>(nCount));
    const double step = 6.283185307179586 / nCount;
    // The points start on the frame's x axis and run counter-clockwise about the normal, without
    // repeating the first: radius 2 and count 4 give (2, 0), (0, 2), (-2, 0), (0, -2) up to
    // rounding.
    for (int i = 0; i < nCount; ++i)
        planar.emplace_back(dRadius * std::cos(i * step), dRadius * std::sin(i * step), 0.0);
    return frame.Trans2DTo3D(pts, planar);
}

}  // namespace RkWqdGeo
