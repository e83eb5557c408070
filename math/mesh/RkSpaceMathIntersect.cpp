// The intersection tests of CRkSpaceMath: lines, rays, segments, planes,
// boxes and triangles against each other.

#include "math/mesh/RkSpaceMath.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkSeg3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// Decides whether two primitives meet and answers with a small int code, plus the meeting point or
// the two ends of the shared piece. Helpers in the unnamed namespace do the arithmetic, and many
// member functions are thin entries that choose a tolerance, a ray or line mode, or a set of
// codes. Triangle pairs go through a chain: each plane cuts the other triangle to a segment, then
// the two segments are overlapped on the common line. No state is kept between calls. The codes
// differ from test to test, and output points are written only on some paths, so callers must read
// the code first.
int cmp(double a, double b, double tol = 1e-6) {
    return WQDCommFunc::WqdCompDouble(a, b, tol);
}

// Takes the vector by value, so the caller's vector keeps its length while the copy is normalised.
CGeoVector normalised(CGeoVector v) {
    v.Normalize();
    return v;
}

double component(CRkPoint3d const& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The z component of the cross product, from x and y alone, so the 2D tests built on it judge
// direction in plan and ignore height.
double perp(CRkPoint3d const& a, CRkPoint3d const& b) {
    return a.x * b.y - a.y * b.x;
}

// The first axis whose component of K is not zero within 1e-6, or -1.
int firstNonZeroAxis(CGeoVector const& K) {
    // Callers divide by the chosen component, so an axis that is zero within the tolerance must
    // not be picked.
    for (int axis = 0; axis < 3; ++axis) {
        if (cmp(component(K, axis), 0.0) != 0)
            return axis;
    }
    return -1;
}

// True when the boxes of the two segments lie apart by more than 1e-6 on some axis.
bool boxesApart(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0, CRkPoint3d const& B1) {
    // Each axis is tested alone, and one gap is enough to reject. Boxes that touch, or lie within
    // 1e-6 of each other, go on to the exact test.
    for (int axis = 0; axis < 3; ++axis) {
        const double a0 = component(A0, axis), a1 = component(A1, axis);
        const double b0 = component(B0, axis), b1 = component(B1, axis);
        const double minA = std::min(a0, a1), maxA = std::max(a0, a1);
        const double minB = std::min(b0, b1), maxB = std::max(b0, b1);
        if (minA > maxB + 1e-6 || minB - 1e-6 > maxA)
            return true;
    }
    return false;
}

int lineAndLine(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0, CRkPoint3d const& B1,
                CRkPoint3d& I) {
    // Both directions are made unit length, so the parameter found below is a distance from A0,
    // and the length of K depends only on the angle between the lines.
    const CGeoVector u = normalised(CGeoVector(A1 - A0));
    const CGeoVector v = normalised(CGeoVector(B1 - B0));
    const CGeoVector K = u ^ v;
    const CGeoVector w(B0 - A0);
    const CGeoVector C = w ^ v;
    if (cmp(K.Length(), 0.0) != 0) {
        const int axis = firstNonZeroAxis(K);
        // K can be longer than 1e-6 while each component is below it: three components of 0.7e-6
        // give a length of about 1.2e-6. There is then no divisor to use, and the lines count as
        // not meeting.
        if (axis < 0)
            return 0;
        // From A0 + u*t = B0 + v*s, crossing both sides with v leaves t*K = C, so one usable axis
        // gives t. For A from (0,0,0) to (2,0,0) and B from (1,-1,0) to (1,1,0), K.z = 1 and C.z =
        // 1, so t = 1 and I = (1,0,0).
        const double t = component(C, axis) / component(K, axis);
        I = A0 + u * t;
        return 1;
    }
    return cmp(C.Length(), 0.0) == 0 ? 2 : 0;
}

// The segment-pair test on segments A0A1 and B0B1 already known to share a
// plane; `touching` enables the end-coincidence shortcut of the coplanar form
// (tested on the caller's ends a0Arg, a1Arg against b0Arg, b1Arg).
int segAndSegInPlane(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0, CRkPoint3d const& B1,
                     CRkPoint3d& I0, CRkPoint3d& I1, CRkPoint3d const* touchA0, CRkPoint3d const* touchA1,
                     CRkPoint3d const* touchB0, CRkPoint3d const* touchB1) {
    const CGeoVector u = normalised(CGeoVector(A1 - A0));
    const CGeoVector v = normalised(CGeoVector(B1 - B0));
    const CGeoVector K = u ^ v;
    const CGeoVector w(B0 - A0);
    const CGeoVector C = w ^ v;
    const double LA = A0.Distance(A1);
    const double LB = B0.Distance(B1);
    if (cmp(K.Length(), 0.0) != 0) {
        // The four pointers are given together or not at all, so testing the first is enough. A
        // shared end is returned exactly as the caller passed it, with no rounding from the
        // division below. This applies only to segments that are not parallel.
        if (touchA0) {
            if (*touchA0 == *touchB0 || *touchA0 == *touchB1) {
                I0 = *touchA0;
                return 1;
            }
            if (*touchA1 == *touchB0 || *touchA1 == *touchB1) {
                I0 = *touchA1;
                return 1;
            }
        }
        const int axis = firstNonZeroAxis(K);
        if (axis < 0)
            return 0;
        const double t = component(C, axis) / component(K, axis);
        // t is a distance along A, so it is compared with the length LA and not with 1. A crossing
        // within 1e-6 beyond an end still counts.
        if (cmp(t, 0.0) == -1 || cmp(t, LA) == 1)
            return 0;
        // Crossing the same equation with u instead of v leaves s*K = C2, which gives the distance
        // along B on the axis already chosen.
        const CGeoVector C2 = w ^ u;
        const double s = component(C2, axis) / component(K, axis);
        if (cmp(s, 0.0) == -1 || cmp(s, LB) == 1)
            return 0;
        I0 = A0 + u * t;
        return 1;
    }
    if (cmp(C.Length(), 0.0) != 0)
        return 0;
    // The segments are collinear here, so B is reduced to an interval of distances along A,
    // measured from A0. The callers' box test has already dropped pairs that lie clearly apart, so
    // no such check is made here.
    const double p1 = u * CGeoVector(B0 - A0);
    const double p2 = u * CGeoVector(B1 - A0);
    const double lo = std::min(p1, p2), hi = std::max(p1, p2);
    // B ends where A starts, so they share only A0. The test on lo below does the same for A1. I1
    // stays unwritten for these single points.
    if (cmp(hi, 0.0) == 0) {
        I0 = A0;
        return 1;
    }
    if (cmp(lo, LA) == 0) {
        I0 = A1;
        return 1;
    }
    // Clips B's interval to A's. With LA = 4 and projections 6 and 1, lo = 1 and hi = 6, so the
    // overlap runs from 1 to 4.
    const double t0 = lo > 0.0 ? lo : 0.0;
    const double t1 = LA <= hi ? LA : hi;
    I0 = A0 + u * t0;
    I1 = A0 + u * t1;
    return 2;
}

// Copies a segment's ends so that its dominant coordinate does not increase from the first to the second.
void reorient(CRkPoint3d const& s, CRkPoint3d const& e, CRkPoint3d& first, CRkPoint3d& second) {
    // The same segment given either way round yields the same first and second end, so later
    // arithmetic does not depend on the caller's direction. From (0,0,0) to (5,1,0) the dominant
    // difference is x = 5, so (5,1,0) becomes the first end.
    const CRkPoint3d d = e - s;
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    double dominant = d.z;
    if (ax >= ay && ax >= az)
        dominant = d.x;
    else if (ay >= ax && ay >= az)
        dominant = d.y;
    if (dominant > 0.0) {
        first = e;
        second = s;
    } else {
        first = s;
        second = e;
    }
}

// Ray or line against the plane of A B C; `ray` keeps r >= 0. -1 for a
// degenerate triangle, 2 when the line lies in the plane, 0 when it misses,
// 1 with I the crossing.
int rayOrLineAndPlane(CRkPoint3d const& O, CGeoVector const& dir, CRkPoint3d const& A, CRkPoint3d const& B,
                      CRkPoint3d const& C, CRkPoint3d& I, bool ray) {
    // K is not normalised: its length is twice the triangle's area. The limit on its square
    // therefore rejects triangles whose area is below 0.0005, and the limits on a and b scale with
    // triangle size too.
    const CGeoVector K = CGeoVector(B - A) ^ CGeoVector(C - A);
    if (K.Length2() < 1e-6)
        return -1;
    const CGeoVector w0(O - A);
    const double a = K * w0;
    const double b = K * dir;
    if (std::fabs(b) < 1e-6)
        return std::fabs(a) < 1e-6 ? 2 : 0;
    // r counts in lengths of dir, which need not be a unit vector. With K = (0,0,1), O five above
    // the plane and dir = (0,0,-2), a = 5 and b = -2, so r = 2.5.
    const double r = -a / b;
    if (ray && r < 0.0)
        return 0;
    I = O + dir * r;
    return 1;
}

// Ray or line against a triangle; `ray` keeps r >= 0, tol bounds the inside test.
int rayOrLineAndTriangle(CRkPoint3d const& O, CGeoVector const& dir, CRkPoint3d const& A, CRkPoint3d const& B,
                         CRkPoint3d const& C, CRkPoint3d& I, bool ray, double tol) {
    const int onPlane = rayOrLineAndPlane(O, dir, A, B, C, I, ray);
    if (onPlane != 1)
        return onPlane;
    const CGeoVector u(B - A);
    const CGeoVector v(C - A);
    const double uu = u * u, uv = u * v, vv = v * v;
    const CGeoVector w(I - A);
    const double wu = w * u, wv = w * v;
    const double D = uv * uv - uu * vv;
    const double s = (uv * wv - vv * wu) / D;
    if (s <= -1e-10)
        return 0;
    if (cmp(s, 1.0, tol) == 1)
        return 0;
    const double t = (uv * wu - uu * wv) / D;
    if (cmp(t, 0.0, tol) == -1)
        return 0;
    // s + t = 1 is the edge BC. Without this test the far half of the parallelogram would pass: s
    // = 0.75 and t = 0.75 are each in range but sum to 1.5.
    if (cmp(s + t, 1.0, tol) == 1)
        return 0;
    return 1;
}

// The row of the cut table for corner sides sa, sb, sc, with crossing(i, j)
// giving the point where the edge from corner i to corner j meets the plane.
template <typename Crossing>
int applyCutTable(int const side[3], CRkPoint3d const* corner[3], CRkPoint3d& I0, CRkPoint3d& I1,
                  Crossing crossing) {
    // The number of corners on the plane selects the row. Code 1 means the whole triangle lies in
    // the plane and writes no points; 0 means no contact; 2 means that I0 and I1 are both written.
    int zeros = 0;
    for (int k = 0; k < 3; ++k)
        zeros += side[k] == 0;
    if (zeros == 3)
        return 1;
    if (zeros == 2) {
        int x = -1, y = -1;
        for (int k = 0; k < 3; ++k) {
            if (side[k] != 0)
                continue;
            if (x < 0)
                x = k;
            else
                y = k;
        }
        I0 = *corner[x];
        I1 = *corner[y];
        return 2;
    }
    if (zeros == 1) {
        const int v = side[0] == 0 ? 0 : (side[1] == 0 ? 1 : 2);
        const int p = v == 0 ? 1 : 0;
        const int q = v == 2 ? 1 : 2;
        I0 = *corner[v];
        // With the other two corners on one side, the triangle only touches the plane at v. The
        // answer is still 2, with I0 equal to I1, so callers must accept a segment of zero length.
        if (side[p] == side[q])
            I1 = *corner[v];
        else
            crossing(p, q, I1);
        return 2;
    }
    if (side[0] == side[1] && side[1] == side[2])
        return 0;
    // The lone corner is the one whose side differs from the other two, and both edges that end in
    // it are cut. Sides {1, 1, -1} give lone = 2, p = 0 and q = 1, so the cuts are on edges 0-2
    // and 1-2.
    const int lone = side[0] == side[1] ? 2 : (side[0] == side[2] ? 1 : 0);
    const int p = lone == 0 ? 1 : 0;
    const int q = lone == 2 ? 1 : 2;
    crossing(p, lone, I0);
    crossing(q, lone, I1);
    return 2;
}

// The plane of a triangle by the rule of PlaneFromPointsEx: false when two corners coincide.
bool trianglePlane(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C, CGeoVector& N) {
    CRkPoint3d origin;
    return CRkSpaceMath::PlaneFromPointsEx(CGeoVector(A), CGeoVector(B), CGeoVector(C), N, origin) == 1;
}

// Replaces p by the first corner of T1 from which it differs by at most tol on every axis.
void snap(CRkPoint3d& p, CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C, double tol) {
    // Corners are tried in the order A, B, C and the first match wins, even if a later one is
    // closer. An absolute difference is never below zero, so a negative tol matches nothing.
    for (CRkPoint3d const* corner : {&A, &B, &C}) {
        if (std::fabs(p.x - corner->x) <= tol && std::fabs(p.y - corner->y) <= tol &&
            std::fabs(p.z - corner->z) <= tol) {
            p = *corner;
            return;
        }
    }
}

// The triangle pair test; tol1 cuts T2 by T1's plane, tol2 < 0 disables snapping.
// Answers the codes of IntersectTriAndTri3D when `snapping`, else those of
// Test_Intersect_Tri_And_Tri_3D.
int triAndTri(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1, CRkPoint3d const& A2,
              CRkPoint3d const& B2, CRkPoint3d const& C2, CRkPoint3d& I0, CRkPoint3d& I1, bool snapping, double tol1,
              double tol2) {
    CGeoVector N1, N2;
    if (!trianglePlane(A1, B1, C1, N1))
        return -1;
    if (!trianglePlane(A2, B2, C2, N2))
        return snapping ? -2 : -1;
    // The cross product of the normals is the direction of the line both planes share. When it
    // vanishes there is no such line: the planes are one (1) or apart (0), and in-plane overlap is
    // not examined.
    const CGeoVector U = N1 ^ N2;
    if (std::fabs(U.x) + std::fabs(U.y) + std::fabs(U.z) < 1e-6)
        return std::fabs(N1 * CGeoVector(A2 - A1)) < 1e-6 ? 1 : 0;
    CRkPoint3d a0, a1, b0, b1;
    // T1 is cut by T2's plane, always at 1e-6; only the second cut follows tol1. Both resulting
    // segments lie on the line common to the two planes, which the collinear overlap test below
    // requires. Any code other than 2 is passed straight on.
    const int r1 = CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(A1, B1, C1, A2, N2, a0, a1, 1e-6);
    if (r1 != 2)
        return r1;
    const int r2 = CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(A2, B2, C2, A1, N1, b0, b1, snapping ? tol1 : 1e-6);
    if (r2 != 2)
        return r2;
    const int k = CRkSpaceMath::Test_Insertsect_Seg_And_Seg_SamePL_3D(a0, a1, b0, b1, I0, I1);
    if (k == 0)
        return 0;
    if (!snapping) {
        // The overlap test leaves I1 unwritten for a single point, so it is copied here to make
        // both outputs usable under code 2.
        if (k == 1)
            I1 = I0;
        return 2;
    }
    if (k == 1) {
        snap(I0, A1, B1, C1, tol2);
        I1 = I0;
        return 3;
    }
    snap(I0, A1, B1, C1, tol2);
    snap(I1, A1, B1, C1, tol2);
    // Snapping can pull both ends onto the same corner, so the length is checked again afterwards
    // and a collapsed segment is reported as a point (3).
    return I0 == I1 || I0.Distance(I1) < 1e-6 ? 3 : 2;
}

}  // namespace

int CRkSpaceMath::IntersectPlaneAndLine(CGeoVector const& N, double const& d, CGeoVector const& P0,
                                        CGeoVector const& dir, CRkPoint3d& I) {
    // Solves N*(P0 + dir*t) + d = 0 for t. With N = (0,0,1), d = -3, P0.z = 1 and dir.z = 4, num =
    // 2 and den = 4, so t = 0.5 and the crossing is at z = 3. Here 2 is the crossing and 1 a line
    // in the plane, the reverse of the ray and segment tests.
    const double den = N * dir;
    const double num = -(N * P0 + d);
    if (std::fabs(den) < 1e-6)
        return std::fabs(num) < 1e-6 ? 1 : 0;
    I = P0 + dir * (num / den);
    return 2;
}

int CRkSpaceMath::Test_Intersect_Line_And_Line_3D(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0,
                                                  CRkPoint3d const& B1, CRkPoint3d& I) {
    // Lines in different planes get -1, apart from the 0 for parallel lines. The check must come
    // first, because the solver reads t from a single axis and would produce a point for skew
    // lines as well.
    if (!CRkSeg3d::IsSamePlane(CRkSeg3d(A0, A1), CRkSeg3d(B0, B1)))
        return -1;
    return lineAndLine(A0, A1, B0, B1, I);
}

int CRkSpaceMath::Test_Intersect_Line_And_Line_OnSamePlane_3D(CRkPoint3d const& A0, CRkPoint3d const& A1,
                                                              CRkPoint3d const& B0, CRkPoint3d const& B1,
                                                              CRkPoint3d& I) {
    return lineAndLine(A0, A1, B0, B1, I);
}

int CRkSpaceMath::Test_Insertsect_Seg_And_Line_2D(CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d const& L0,
                                                  CRkPoint3d const& L1, CRkPoint3d& I) {
    const CGeoVector u(S1 - S0);
    const CGeoVector v(L1 - L0);
    const CGeoVector w(S0 - L0);
    const double D = perp(u, v);
    // Parallel in plan, or one of the two has no length there. Code 2 means that the segment runs
    // along the line, and it writes no point.
    if (std::fabs(D) < 1e-6) {
        if (std::fabs(perp(u, w)) > 1e-6 || std::fabs(perp(v, w)) > 1e-6)
            return 0;
        const double du = u * u, dv = v * v;
        if (du > 1e-6)
            return dv <= 1e-6 ? 0 : 2;
        if (dv <= 1e-6) {
            if (S0 == L0) {
                I = S0;
                return 1;
            }
            return 0;
        }
        I = S0;
        return 1;
    }
    const double s = perp(v, w) / D;
    if (s < 0.0 || s > 1.0)
        return 0;
    I = S0 + u * s;
    return 1;
}

int CRkSpaceMath::Test_Insertsect_Seg_And_Seg_2D(CRkPoint3d const& P0, CRkPoint3d const& P1, CRkPoint3d const& Q0,
                                                 CRkPoint3d const& Q1, CRkPoint3d& I0, CRkPoint3d& I1) {
    const CGeoVector u(P1 - P0);
    const CGeoVector v(Q1 - Q0);
    const CGeoVector w(P0 - Q0);
    const double D = perp(u, v);
    if (std::fabs(D) < 1e-6) {
        if (std::fabs(perp(u, w)) > 1e-6 || std::fabs(perp(v, w)) > 1e-6)
            return 0;
        const double du = u * u, dv = v * v;
        if (du <= 1e-6 && dv <= 1e-6) {
            if (P0 == Q0) {
                I0 = P0;
                return 1;
            }
            return 0;
        }
        if (du <= 1e-6) {
            if (Is_Point_In_Seg_2D(P0, Q0, Q1)) {
                I0 = P0;
                return 1;
            }
            return 0;
        }
        // A second segment that rises only in z is a single point in plan.
        if (dv <= 1e-6 || (std::fabs(v.x) <= 1e-6 && v.y == 0.0)) {
            if (Is_Point_In_Seg_2D(Q0, P0, P1)) {
                I0 = Q0;
                return 1;
            }
            return 0;
        }
        const CGeoVector w2(P1 - Q0);
        double t0 = 0.0, t1 = 0.0;
        // Parameters of P0 and P1 along Q, taken from x unless Q is nearly vertical in plan. The
        // guard above has removed the case where v.y is zero as well, so the other branch can
        // divide by it.
        if (std::fabs(v.x) > 1e-6) {
            t0 = w.x / v.x;
            t1 = w2.x / v.x;
        } else {
            t0 = w.y / v.y;
            t1 = w2.y / v.y;
        }
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > 1.0 || t1 < 0.0)
            return 0;
        // Clips P's range to Q. For Q from x = 0 to 4 and P from 6 to 2, the parameters 1.5 and
        // 0.5 are swapped and clipped to 0.5 and 1, giving x = 2 and x = 4. Heights come from Q
        // here, but from P for a proper crossing.
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        I0 = Q0 + v * t0;
        if (std::fabs(t0 - t1) <= 1e-6)
            return 1;
        I1 = Q0 + v * t1;
        return 2;
    }
    const double s = perp(v, w) / D;
    const double t = perp(u, w) / D;
    if (s < 0.0 || s > 1.0 || t < 0.0 || t > 1.0)
        return 0;
    I0 = P0 + u * s;
    return 1;
}

int CRkSpaceMath::Test_Insertsect_Seg_And_Seg_SamePL_3D(CRkPoint3d const& A0, CRkPoint3d const& A1,
                                                        CRkPoint3d const& B0, CRkPoint3d const& B1, CRkPoint3d& I0,
                                                        CRkPoint3d& I1) {
    // Needed for correctness, not only for speed: the step below takes the two middle ends, and
    // for separate segments these would bound the gap. Ranges 0 to 2 and 5 to 7 would otherwise
    // answer 2 to 5.
    if (boxesApart(A0, A1, B0, B1))
        return 0;
    CRkPoint3d ends[4] = {A0, A1, B0, B1};
    const double ex = std::max(std::fabs(A0.x - A1.x), std::fabs(B0.x - B1.x));
    const double ey = std::max(std::fabs(A0.y - A1.y), std::fabs(B0.y - B1.y));
    const double ez = std::max(std::fabs(A0.z - A1.z), std::fabs(B0.z - B1.z));
    int axis = 2;
    if (ex >= ey && ex >= ez)
        axis = 0;
    else if (ey >= ex && ey >= ez)
        axis = 1;
    // For overlapping segments on one line, the second and third of the four sorted ends bound the
    // shared piece: 0 to 5 and 3 to 8 sort to 0, 3, 5, 8 and give 3 to 5. Sorting on the axis of
    // largest extent keeps the ends distinct. The results are input points, not computed ones.
    std::stable_sort(std::begin(ends), std::end(ends), [axis](CRkPoint3d const& a, CRkPoint3d const& b) {
        return component(a, axis) < component(b, axis);
    });
    I0 = ends[1];
    if (ends[1] == ends[2])
        return 1;
    I1 = ends[2];
    return 2;
}

int CRkSpaceMath::Test_Intersect_Seg_And_Seg_3D(CRkPoint3d const& A0, CRkPoint3d const& A1, CRkPoint3d const& B0,
                                                CRkPoint3d const& B1, CRkPoint3d& I0, CRkPoint3d& I1) {
    if (boxesApart(A0, A1, B0, B1))
        return 0;
    // Skew segments answer 0 here, whereas the line version reports them as -1.
    if (!CRkSeg3d::IsSamePlane(CRkSeg3d(A0, A1), CRkSeg3d(B0, B1)))
        return 0;
    return segAndSegInPlane(A0, A1, B0, B1, I0, I1, nullptr, nullptr, nullptr, nullptr);
}

int CRkSpaceMath::Test_Intersect_Seg_And_Seg_OnSamePlane_3D(CRkPoint3d const& A0, CRkPoint3d const& A1,
                                                            CRkPoint3d const& B0, CRkPoint3d const& B1,
                                                            CRkPoint3d& I0, CRkPoint3d& I1) {
    CRkPoint3d a0, a1, b0, b1;
    // Both segments are turned to a fixed direction before solving, so an overlap runs from high
    // to low along A's dominant axis whatever order the caller used. The original ends are still
    // passed on for the shared-end shortcut.
    reorient(A0, A1, a0, a1);
    reorient(B0, B1, b0, b1);
    if (boxesApart(a0, a1, b0, b1))
        return 0;
    return segAndSegInPlane(a0, a1, b0, b1, I0, I1, &A0, &A1, &B0, &B1);
}

int CRkSpaceMath::Test_Intersect_Seg_And_Plane_3D(CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d const& P0,
                                                  CGeoVector const& N, CRkPoint3d& I) {
    const CGeoVector u(S1 - S0);
    const CGeoVector w(S0 - P0);
    const double D = N * u;
    const double num = -(N * w);
    // D grows with the length of both N and the segment, so a short normal or a very short segment
    // can land here even when it crosses the plane. SegPlaneCrossing exists to cover that case.
    if (std::fabs(D) < 1e-6)
        return std::fabs(N * w) < 1e-6 ? 2 : 0;
    const double s = num / D;
    if (s < 0.0 || s > 1.0)
        return 0;
    I = S0 + u * s;
    return 1;
}

CRkPoint3d CRkSpaceMath::SegPlaneCrossing(CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d const& P0,
                                          CGeoVector const& N) {
    CRkPoint3d crossing;
    if (Test_Intersect_Seg_And_Plane_3D(S0, S1, P0, N, crossing) == 1)
        return crossing;
    // Reached when the segment test gave no single crossing. Signed distances along a unit normal
    // give the fraction: d0 = 3 and d1 = -1 give 3/4. The clamp keeps the point on the segment,
    // and equal distances take the middle, because the formula would divide by zero.
    CGeoVector n = N;
    n.Normalize();
    const double d0 = n * CGeoVector(S0 - P0);
    const double d1 = n * CGeoVector(S1 - P0);
    const double t = d0 == d1 ? 0.5 : std::clamp(d0 / (d0 - d1), 0.0, 1.0);
    return S0 + (S1 - S0) * t;
}

int CRkSpaceMath::Test_Intersect_Ray_And_Plane_3D(CRkPoint3d const& O, CGeoVector const& dir, CRkPoint3d const& A,
                                                  CRkPoint3d const& B, CRkPoint3d const& C, CRkPoint3d& I) {
    return rayOrLineAndPlane(O, dir, A, B, C, I, true);
}

int CRkSpaceMath::Test_Intersect_Ray_And_Plane_3D(CRkPoint3d const& O, CRkPoint3d const& P1, CRkPoint3d const& A,
                                                  CRkPoint3d const& B, CRkPoint3d const& C, CRkPoint3d& I) {
    // P1 only sets the direction; a crossing beyond it still counts.
    return Test_Intersect_Ray_And_Plane_3D(O, CGeoVector(P1 - O), A, B, C, I);
}

int CRkSpaceMath::Test_Intersect_Ray_And_Triangle_3D(CRkPoint3d const& O, CGeoVector const& dir,
                                                     CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                     CRkPoint3d& I) {
    return rayOrLineAndTriangle(O, dir, A, B, C, I, true, 1e-6);
}

int CRkSpaceMath::Test_Intersect_Ray_And_Triangle_3D(CRkPoint3d const& O, CRkPoint3d const& P1,
                                                     CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                     CRkPoint3d& I) {
    return rayOrLineAndTriangle(O, CGeoVector(P1 - O), A, B, C, I, true, 1e-6);
}

int CRkSpaceMath::Test_Intersect_Line_And_Triangle_3D(CRkPoint3d const& P0, CGeoVector const& dir,
                                                      CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                      CRkPoint3d& I, double tol) {
    // Runs in line mode, so a crossing behind P0 counts as well.
    return rayOrLineAndTriangle(P0, dir, A, B, C, I, false, tol);
}

bool CRkSpaceMath::Test_Intersect_Ray_And_BoxAABB(CRkPoint3d const& O, CGeoVector const& dir,
                                                  CRkPoint3d const& boxMin, CRkPoint3d const& boxMax) {
    // The range starts unbounded and each axis narrows it in place, so the order of the axes does
    // not matter. What survives all three is the part of the line inside the box.
    double tMin = -DBL_MAX;
    double tMax = DBL_MAX;
    for (int axis = 0; axis < 3; ++axis) {
        if (!Test_Intersect_Ray_And_BoxAABB_Core(tMin, tMax, component(O, axis), component(dir, axis),
                                                 component(boxMin, axis), component(boxMax, axis)))
            return false;
    }
    return true;
}

bool CRkSpaceMath::Test_Intersect_Ray_And_BoxAABB_Core(double& tMin, double& tMax, double o, double d, double lo,
                                                       double hi) {
    // The ray runs along this pair of faces, so dividing by d is avoided: the origin is either
    // between them or the box is missed.
    if (std::fabs(d) < 1e-6) {
        if (o < lo || o > hi)
            return false;
    } else {
        double t1 = (lo - o) / d;
        double t2 = (hi - o) / d;
        if (t1 > t2)
            std::swap(t1, t2);
        // Keeps the latest entry and the earliest exit. One axis with o = 0, d = 2, lo = 4 and hi
        // = 10 gives 2 to 5; another giving 6 to 8 leaves tMin = 6 above tMax = 5, a miss.
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
    }
    // A negative exit means that the box is behind the origin. A negative entry is allowed, since
    // that is a ray starting inside the box.
    return tMin <= tMax && tMax >= 0.0;
}

int CRkSpaceMath::Test_Insersect_Plane_And_Plane_3D(CRkPoint3d const& P1, CGeoVector const& N1,
                                                    CRkPoint3d const& P2, CGeoVector const& N2, CRkPoint3d& I0,
                                                    CRkPoint3d& I1) {
    const CGeoVector U = N1 ^ N2;
    const double ax = std::fabs(U.x), ay = std::fabs(U.y), az = std::fabs(U.z);
    if (ax + ay + az < 1e-6)
        return std::fabs(N1 * CGeoVector(P2 - P1)) < 1e-6 ? 1 : 0;
    const double d1 = Get_Plane_D(N1, P1);
    const double d2 = Get_Plane_D(N2, P2);
    CRkPoint3d point;
    // One coordinate is set to zero and N*P + d = 0 is solved for both planes in the other two.
    // Each branch divides by the component of U that is largest in size, which cannot be near zero
    // here. For planes x = 2 and y = 3, U.z = 1, d1 = -2 and d2 = -3 give the point (2,3,0).
    if (ax > ay && ax > az) {
        point = CRkPoint3d(0.0, (d2 * N1.z - d1 * N2.z) / U.x, (d1 * N2.y - d2 * N1.y) / U.x);
    } else if (ay >= ax && ay > az) {
        point = CRkPoint3d((d1 * N2.z - d2 * N1.z) / U.y, 0.0, (d2 * N1.x - d1 * N2.x) / U.y);
    } else {
        point = CRkPoint3d((d2 * N1.y - d1 * N2.y) / U.z, (d1 * N2.x - d2 * N1.x) / U.z, 0.0);
    }
    I0 = point;
    // I1 lies one U away from I0, so the pair gives the line's direction but not a unit step.
    I1 = point + U;
    return 2;
}

int CRkSpaceMath::Test_State_Plane_And_Plane_3D(CRkPoint3d const& P1, CGeoVector const& N1, CRkPoint3d const& P2,
                                                CGeoVector const& N2) {
    // Gives the same three answers as the plane pair test without computing the line.
    const CGeoVector U = N1 ^ N2;
    if (std::fabs(U.x) + std::fabs(U.y) + std::fabs(U.z) < 1e-6)
        return std::fabs(N1 * CGeoVector(P2 - P1)) < 1e-6 ? 1 : 0;
    return 2;
}

int CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                  CRkPoint3d const& P0, CGeoVector const& N, CRkPoint3d& I0,
                                                  CRkPoint3d& I1, double tol) {
    // tol decides how close a corner must be to count as on the plane, and so which row of the cut
    // table applies. The overload below takes sides the caller has already worked out.
    const int side[3] = {PointToPlane(A, P0, N, tol), PointToPlane(B, P0, N, tol), PointToPlane(C, P0, N, tol)};
    return Test_Intersect_Tri_And_Plane_3D(A, B, C, side, P0, N, I0, I1);
}

int CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                  int const side[3], CRkPoint3d const& P0, CGeoVector const& N,
                                                  CRkPoint3d& I0, CRkPoint3d& I1) {
    const CRkPoint3d* corner[3] = {&A, &B, &C};
    // The corners' sides say the edge is crossed: the crossing is found even where the segment test
    // refuses a short normal.
    return applyCutTable(side, corner, I0, I1, [&](int from, int to, CRkPoint3d& out) {
        out = SegPlaneCrossing(*corner[from], *corner[to], P0, N);
    });
}

int CRkSpaceMath::Test_SPIntersect_Tri_And_Plane_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                    double h, CRkPoint3d& I0, CRkPoint3d& I1) {
    const CRkPoint3d* corner[3] = {&A, &B, &C};
    int side[3];
    for (int k = 0; k < 3; ++k) {
        const double z = corner[k]->z;
        // The plane is horizontal at height h, so a corner's side follows from its z alone.
        side[k] = std::fabs(z - h) < 1e-6 ? 0 : (z > h ? 1 : -1);
    }
    return applyCutTable(side, corner, I0, I1, [&](int from, int to, CRkPoint3d& out) {
        // The edge is taken from the earlier of its two corners in the order A, B, C.
        const CRkPoint3d& p = *corner[std::min(from, to)];
        const CRkPoint3d& q = *corner[std::max(from, to)];
        const CRkPoint3d diff = p - q;
        // Moves from p towards q by the share of the height drop: p.z = 10, q.z = 0 and h = 4 give
        // 6/10 of the edge. The table asks for a cut only between corners on opposite sides, so
        // divisor is not zero.
        const double scale = p.z - h;
        const double divisor = p.z - q.z;
        const CRkPoint3d scaled(diff.x * scale / divisor, diff.y * scale / divisor, diff.z * scale / divisor);
        out = p - scaled;
    });
}

int CRkSpaceMath::Test_Intersect_Tri_And_Tri_3D(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1,
                                                CRkPoint3d const& A2, CRkPoint3d const& B2, CRkPoint3d const& C2,
                                                CRkPoint3d& I0, CRkPoint3d& I1) {
    return triAndTri(A1, B1, C1, A2, B2, C2, I0, I1, false, 1e-6, 0.0);
}

int CRkSpaceMath::IntersectTriAndTri3D(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1,
                                       CRkPoint3d const& A2, CRkPoint3d const& B2, CRkPoint3d const& C2,
                                       CRkPoint3d& I0, CRkPoint3d& I1, double tol1, double tol2) {
    // In this mode a degenerate second triangle gets its own code, -2, and contact in a single
    // point is reported as 3 instead of 2.
    return triAndTri(A1, B1, C1, A2, B2, C2, I0, I1, true, tol1, tol2);
}

bool CRkSpaceMath::Test_Dist_Tri_And_Tri_3D(CRkPoint3d const& A1, CRkPoint3d const& B1, CRkPoint3d const& C1,
                                            CRkPoint3d const& A2, CRkPoint3d const& B2, CRkPoint3d const& C2,
                                            double& d) {
    CRkPoint3d i0, i1;
    const int r = Test_Intersect_Tri_And_Tri_3D(A1, B1, C1, A2, B2, C2, i0, i1);
    if (r == -1)
        return false;
    if (r == 2) {
        d = 0.0;
        return true;
    }
    // Without a shared segment, d is the distance between the centroids, not the shortest gap.
    // Triangles in one plane (code 1) also come here, even when they overlap.
    const CRkPoint3d g1((A1.x + B1.x + C1.x) / 3.0, (A1.y + B1.y + C1.y) / 3.0, (A1.z + B1.z + C1.z) / 3.0);
    const CRkPoint3d g2((A2.x + B2.x + C2.x) / 3.0, (A2.y + B2.y + C2.y) / 3.0, (A2.z + B2.z + C2.z) / 3.0);
    d = g1.Distance(g2);
    return true;
}

bool CRkSpaceMath::Test_Intersect_MapSeg_And_Tri_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                    CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d& O0,
                                                    CRkPoint3d& O1) {
    // Builds a vertical wall through S0 and S1 that reaches past the triangle above and below, so
    // only the wall's two upright sides can trim the cut. The heights of S0 and S1 play no part.
    const double zTop = std::max({A.z, B.z, C.z}) + 100.0;
    const double zBot = std::min({A.z, B.z, C.z}) - 100.0;
    const CRkPoint3d s0Top(S0.x, S0.y, zTop), s1Top(S1.x, S1.y, zTop);
    const CRkPoint3d s0Bot(S0.x, S0.y, zBot), s1Bot(S1.x, S1.y, zBot);
    CRkPoint3d p0, p1, p2, p3;
    // The wall is split along the diagonal from s1Top to s0Bot, and each half is cut against the
    // triangle. Neither half yields a segment if the triangle lies in the wall's own plane, and
    // the answer is then false.
    const int r1 = Test_Intersect_Tri_And_Tri_3D(A, B, C, s0Top, s1Top, s0Bot, p0, p1);
    const int r2 = Test_Intersect_Tri_And_Tri_3D(A, B, C, s1Top, s1Bot, s0Bot, p2, p3);
    if (r1 != 2 && r2 != 2)
        return false;
    if (r1 != 2) {
        p0 = p2;
        p1 = p3;
    } else if (r2 == 2) {
        // Both halves were hit, so the two pieces should join at a point on the diagonal. That
        // shared point is dropped and the outer ends are kept; pieces with no common end give
        // false.
        if (p0 == p2)
            p0 = p3;
        else if (p0 == p3)
            p0 = p2;
        else if (p1 == p2)
            p1 = p3;
        else if (p1 == p3)
            p1 = p2;
        else
            return false;
    }
    // Orders the ends so that O0 is the one nearer S0 in plan. For a wall along y both x gaps are
    // equal, so cx = 0 and y decides: gaps of 5 and 2 give cy = 1 and the ends are swapped.
    const int cx = cmp(std::fabs(p0.x - S0.x), std::fabs(p1.x - S0.x));
    const int cy = cmp(std::fabs(p0.y - S0.y), std::fabs(p1.y - S0.y));
    if (cx == 1 || (cx < 1 && cy == 1)) {
        O0 = p1;
        O1 = p0;
    } else {
        O0 = p0;
        O1 = p1;
    }
    return true;
}
