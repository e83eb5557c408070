/*
 * Measures distances between points, lines, segments, planes and triangles, builds planes from
 * three points, and tells where a point lies against a plane, a triangle or a segment. The
 * functions share no state; each result depends on the arguments alone. The triangle queries are
 * layered: CalDistPtToTri drops a perpendicular and has IsPtInTri3D judge its foot, which
 * PointInTriangle does with PointToPlane for the plane and edgeSign for the three edges. Line and
 * segment distances instead solve for the parameters s and t of the closest points and measure the
 * vector between them.
 */
#include "math/mesh/RkSpaceMath.h"

#include <cfloat>
#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// Takes its argument by value because Normalize works in place. Callers still test the length of a
// normalised cross product, since one too short to give a direction does not come back as a unit
// vector.
CGeoVector normalised(CGeoVector v) {
    v.Normalize();
    return v;
}

double pointToSegment(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b) {
    return CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(p.x, p.y, p.z, a.x, a.y, a.z, b.x, b.y, b.z);
}

// The side of p against edge xy, seen along the normal n: 0 when p lies on
// the edge strictly between its ends, -1 on the right, +1 on the left.
int edgeSign(CRkPoint3d const& from, CRkPoint3d const& to, CRkPoint3d const& p, CGeoVector const& n) {
    // The directions are compared from both ends because each test alone accepts points past the
    // other end: e == f puts p ahead of from, g == h puts it behind to, and p is between them only
    // when both hold.
    const CGeoVector e = normalised(CGeoVector(to - from));
    const CGeoVector f = normalised(CGeoVector(p - from));
    const CGeoVector g = normalised(CGeoVector(from - to));
    const CGeoVector h = normalised(CGeoVector(p - to));
    if (e == f && g == h)
        return 0;
    // A zero cross product, as for p on the edge's line but past its ends, counts as left, so
    // another edge has to reject p. For (0,0,0), (1,0,0), (0,1,0) and p = (2,0,0), edge ab gives
    // +1 and edge bc gives -1.
    const CGeoVector k = normalised(e ^ f);
    return k * n < 0.0 ? -1 : 1;
}

}  // namespace

CRkSpaceMath::CRkSpaceMath() = default;

CRkSpaceMath::CRkSpaceMath(CRkSpaceMath const&) {}

CRkSpaceMath::~CRkSpaceMath() = default;

CRkSpaceMath& CRkSpaceMath::operator=(CRkSpaceMath const&) {
    return *this;
}

double CRkSpaceMath::CalDistPtToTri(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b,
                                    CRkPoint3d const& c) {
    const CGeoVector u(b - a);
    const CGeoVector v(c - a);
    if (u.Length() < 1e-6 || v.Length() < 1e-6)
        return -1.0;
    const CGeoVector n = normalised(u ^ v);
    if (n.Length() < 1e-6)
        return -1.0;
    // The squared distance is split by Pythagoras into the part along the normal and, when the
    // foot falls outside, the part in the plane to the nearest edge. For (0,0,0), (1,0,0), (0,1,0)
    // and p = (0,-3,4) the foot is (0,-3,0) and the result is 16 + 9 = 25.
    const double t = -(n * CGeoVector(p - a)) / (n * n);
    const CRkPoint3d foot = p + n * t;
    double d = p.Dist2(foot);
    if (IsPtInTri3D(a, b, c, foot) > 0) {
        double m = pointToSegment(foot, a, b);
        const double bc = pointToSegment(foot, b, c);
        const double ca = pointToSegment(foot, c, a);
        if (bc < m)
            m = bc;
        if (ca < m)
            m = ca;
        d += m * m;
    }
    return d;
}

double CRkSpaceMath::Get_Dist_Line_To_Line_3D(CRkPoint3d const& p1, CRkPoint3d const& p2, CRkPoint3d const& q1,
                                              CRkPoint3d const& q2) {
    const CGeoVector u(p2 - p1);
    const CGeoVector v(q2 - q1);
    const CGeoVector w(p1 - q1);
    const double a = u * u, b = u * v, c = v * v, d = u * w, e = v * w;
    // A second line without direction is a point: its distance to the first line.
    if (c == 0.0)
        return Get_Dist_Point_To_Line3D_Adv(q1.x, q1.y, q1.z, p1.x, p1.y, p1.z, p2.x, p2.y, p2.z);
    const double D = a * c - b * b;
    double s = 0.0;
    double t = 0.0;
    if (D < 1e-6) {
        // For parallel lines s stays 0 and t places p1's foot on the second line. Both quotients
        // give that foot, and the larger divisor is used; when the first line has no direction b
        // is 0, so e / c is taken and c is known not to be zero.
        t = b > c ? d / b : e / c;
    } else {
        s = (b * e - c * d) / D;
        t = (a * e - b * d) / D;
    }
    return CGeoVector(w + u * s - v * t).Length();
}

double CRkSpaceMath::Get_Dist_Seg_To_Seg_3D(CRkPoint3d const& p1, CRkPoint3d const& p2, CRkPoint3d const& q1,
                                            CRkPoint3d const& q2) {
    const CGeoVector u(p2 - p1);
    const CGeoVector v(q2 - q1);
    const CGeoVector w(p1 - q1);
    const double a = u * u, b = u * v, c = v * v, d = u * w, e = v * w;
    const double D = a * c - b * b;
    // Numerators and denominators stay apart so that clamping s and t to 0..1 needs only
    // comparisons with 0 and the denominator. Whenever s is clamped, t is derived again for that
    // fixed end, over c instead of D.
    double sN = 0.0, sD = D, tN = 0.0, tD = D;
    if (D < 1e-6) {
        sN = 0.0;
        sD = 1.0;
        tN = e;
        tD = c;
    } else {
        sN = b * e - c * d;
        tN = a * e - b * d;
        if (sN < 0.0) {
            sN = 0.0;
            tN = e;
            tD = c;
        } else if (sN > sD) {
            sN = sD;
            tN = e + b;
            tD = c;
        }
    }
    // Clamping t moves the closest point on the first segment, so s is solved again: -d / a for t
    // = 0, (b - d) / a for t = 1, each held to 0..1. With p = (0,0,0)-(1,0,0) and q =
    // (2,1,0)-(2,3,0), t becomes 0, -d = 2 exceeds a = 1, so s = 1 and the distance is the square
    // root of 2.
    if (tN < 0.0) {
        tN = 0.0;
        if (-d < 0.0) {
            sN = 0.0;
        } else if (-d > a) {
            sN = sD;
        } else {
            sN = -d;
            sD = a;
        }
    } else if (tN > tD) {
        tN = tD;
        if (b - d < 0.0) {
            sN = 0.0;
        } else if (b - d > a) {
            sN = sD;
        } else {
            sN = b - d;
            sD = a;
        }
    }
    // Testing the numerator first also avoids 0 / 0 when a segment is a single point, where
    // numerator and denominator are both zero.
    const double s = std::fabs(sN) < 1e-6 ? 0.0 : sN / sD;
    const double t = std::fabs(tN) < 1e-6 ? 0.0 : tN / tD;
    return CGeoVector(w + u * s - v * t).Length();
}

double CRkSpaceMath::Get_Dist_Point_To_Line3D_Adv(double px, double py, double pz, double ax, double ay, double az,
                                                  double bx, double by, double bz) {
    const CGeoVector v(bx - ax, by - ay, bz - az);
    const CGeoVector w(px - ax, py - ay, pz - az);
    const double vv = v * v;
    if (vv == 0.0)
        return w.Length();
    const double t = (w * v) / vv;
    return CGeoVector(v * t - w).Length();
}

double CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(double px, double py, double pz, double ax, double ay,
                                                         double az, double bx, double by, double bz) {
    const CGeoVector v(bx - ax, by - ay, bz - az);
    const CGeoVector w(px - ax, py - ay, pz - az);
    // c1 / c2 is the foot's parameter along the segment. A zero-length segment gives c1 = 0 and
    // returns here, before the division.
    const double c1 = w * v;
    if (c1 <= 0.0)
        return w.Length();
    const double c2 = v * v;
    if (c2 <= c1)
        return CGeoVector(px - bx, py - by, pz - bz).Length();
    return CGeoVector(v * (c1 / c2) - w).Length();
}

double CRkSpaceMath::Get_Dist_Point_To_Plane_3D(CRkPoint3d const& p, CRkPoint3d const& p0, CGeoVector const& N,
                                                CRkPoint3d& foot) {
    const double nn = N * N;
    if (nn == 0.0) {
        foot = p0;
        return p.Distance(p0);
    }
    // Dividing by N * N makes the length of N irrelevant: for N = (0,0,2), p0 at the origin and p
    // = (0,0,3), t is -6 / 4 = -1.5 and the foot is the origin.
    const double t = -(N * CGeoVector(p - p0)) / nn;
    foot = p + N * t;
    return foot.Distance(p);
}

double CRkSpaceMath::Get_Plane_D(CGeoVector const& N, CRkPoint3d const& p) {
    return -(N * CGeoVector(p));
}

namespace {

// The unit normal of the plane through a, b, c into N; false when degenerate
// (N then holds the short cross product, or is untouched for a short edge).
bool unitNormal(CGeoVector const& a, CGeoVector const& b, CGeoVector const& c, CGeoVector& N) {
    const CGeoVector u(b - a);
    const CGeoVector v(c - a);
    if (u.Length() < 1e-6 || v.Length() < 1e-6)
        return false;
    N = u ^ v;
    N.Normalize();
    return N.Length() >= 1e-6;
}

}  // namespace

int CRkSpaceMath::PlaneFromPoints(CGeoVector const& a, CGeoVector const& b, CGeoVector const& c, CGeoVector& N,
                                  double& d) {
    if (!unitNormal(a, b, c, N))
        return 0;
    // N has already been written when a is read again, so the caller must not pass one object as
    // both.
    d = -(N * a);
    return 1;
}

int CRkSpaceMath::PlaneFromPoints(CGeoVector const& a, CGeoVector const& b, CGeoVector const& c, CGeoVector& N,
                                  CRkPoint3d& p) {
    if (!unitNormal(a, b, c, N))
        return 0;
    p = a;
    return 1;
}

int CRkSpaceMath::PlaneFromPointsEx(CGeoVector const& a, CGeoVector const& b, CGeoVector const& c, CGeoVector& N,
                                    CRkPoint3d& p) {
    const CGeoVector u(b - a);
    const CGeoVector v(c - a);
    const CGeoVector w(c - b);
    // The third edge is tested as well because the length of N is not checked here: with b and c
    // equal, the first two edges could pass and N would be zero.
    if (u.Length() < 1e-6 || v.Length() < 1e-6 || w.Length() < 1e-6)
        return 0;
    N = u ^ v;
    p = a;
    return 1;
}

int CRkSpaceMath::PointToPlane(CRkPoint3d const& p, CRkPoint3d const& p0, CGeoVector const& N, double tol) {
    // Normalising makes tol a distance, whatever the length of N.
    const CGeoVector m = normalised(N);
    return PointToUnitPlane(p, m, m * CGeoVector(p0), tol);
}

int CRkSpaceMath::IsPtInTri3D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d p) {
    return PointInTriangle(a, b, c, p, true);
}

int CRkSpaceMath::IsPtInTri3D_SamePlane(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c,
                                        CRkPoint3d p) {
    return PointInTriangle(a, b, c, p, false);
}

int CRkSpaceMath::PointInTriangle(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c,
                                  CRkPoint3d const& p, bool testPlane) {
    // Corners are matched first, so p at a corner gets its code even on a degenerate triangle, and
    // edgeSign is not asked for a direction from a corner to itself.
    if (p == a)
        return -4;
    if (p == b)
        return -5;
    if (p == c)
        return -6;
    const CGeoVector u(b - a);
    const CGeoVector v(c - a);
    if (u.Length() < 1e-6 || v.Length() < 1e-6)
        return 4;
    const CGeoVector n = normalised(u ^ v);
    if (n.Length() < 1e-6)
        return 4;
    if (testPlane && PointToPlane(p, a, n, 1e-6) != 0)
        return 4;

    const int sAB = edgeSign(a, b, p, n);
    const int sBC = edgeSign(b, c, p, n);
    const int sCA = edgeSign(c, a, p, n);
    // Outside is decided before the edge codes, as p may lie along one edge's direction yet beyond
    // another. When p is beyond two edges, the first in the order ab, bc, ca is reported.
    if (sAB == -1)
        return 1;
    if (sBC == -1)
        return 2;
    if (sCA == -1)
        return 3;
    const int zeros = (sAB == 0) + (sBC == 0) + (sCA == 0);
    if (zeros == 0)
        return 0;
    if (zeros == 1)
        return sAB == 0 ? -1 : (sBC == 0 ? -2 : -3);
    // On two or three edges at once (within the direction tolerance): the
    // nearest of those edges; exact ties fall to ca.
    const double dAB = sAB == 0 ? pointToSegment(p, a, b) : DBL_MAX;
    const double dBC = sBC == 0 ? pointToSegment(p, b, c) : DBL_MAX;
    const double dCA = sCA == 0 ? pointToSegment(p, c, a) : DBL_MAX;
    if (dAB < dBC && dAB < dCA)
        return -1;
    if (dBC < dAB && dBC < dCA)
        return -2;
    return -3;
}

bool CRkSpaceMath::IsTriDegenerate(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    // The limit applies to the squared length, so the cross product must be shorter than 0.001, an
    // area below 0.0005. Legs of 0.03 at a right angle give 0.0009 and count as degenerate.
    return (CGeoVector(b - a) ^ CGeoVector(c - a)).Length2() < 1e-6;
}

int CRkSpaceMath::Is_Point_In_Seg_2D(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b) {
    auto within = [](double v, double e1, double e2) {
        const double low = e1 < e2 ? e1 : e2;
        const double high = e1 < e2 ? e2 : e1;
        return v >= low && v <= high ? 1 : 0;
    };
    // One coordinate is enough for a point on the line, provided the segment has extent in it; an
    // upright segment has almost no x range, so y decides.
    if (std::fabs(a.x - b.x) > 1e-6)
        return within(p.x, a.x, b.x);
    return within(p.y, a.y, b.y);
}

int CRkSpaceMath::JH_TestPointIn_LineSection3D(double px, double py, double pz, double ax, double ay, double az,
                                               double bx, double by, double bz) {
    const CRkPoint3d P(px, py, pz), A(ax, ay, az), B(bx, by, bz);
    if (P == A || P == B)
        return 1;
    const CGeoVector U = normalised(CGeoVector(B - A));
    const CGeoVector W = normalised(CGeoVector(P - A));
    const CGeoVector C = W ^ U;
    // The cross product of unit vectors measures the sine of the angle at A, so the sideways
    // offset allowed grows with the distance from A: about 0.001 at 1000 units.
    if (std::fabs(C.x) > 1e-6 || std::fabs(C.y) > 1e-6 || std::fabs(C.z) > 1e-6)
        return 0;
    const double p[3] = {px, py, pz};
    const double lo[3] = {std::fmin(ax, bx), std::fmin(ay, by), std::fmin(az, bz)};
    const double hi[3] = {std::fmax(ax, bx), std::fmax(ay, by), std::fmax(az, bz)};
    // Points on the line beyond either end also pass the angle test, including those behind A, so
    // the segment's bounding box, widened by 1e-6, rules them out.
    for (int i = 0; i < 3; ++i) {
        if (p[i] > hi[i] + 1e-6 || p[i] < lo[i] - 1e-6)
            return 0;
    }
    return 1;
}
