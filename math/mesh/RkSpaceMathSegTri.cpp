// The segment-against-triangle test of CRkSpaceMath.

#include "math/mesh/RkSpaceMath.h"

#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// Finds where a segment meets a triangle: 0 for no contact, 1 for the single point I0, 2 for a
// piece from I0 to I1. A segment that leaves the triangle's plane is solved as one plane crossing
// followed by an inside test. A segment lying in the plane is first classified by its two ends,
// then crossed with the three edges, and the helpers here choose the answer from those crossings.
// The order of the cases matters, since later ones rely on earlier ones having returned.
bool held(int code) {
    return code >= -3 && code <= 0;
}

bool near(CRkPoint3d const& p, CRkPoint3d const& v) {
    // The limit is on the squared distance, so points closer than 1e-5 count as one.
    return p.Dist2(v) < 1e-10;
}

// Result of one edge against the segment: p is set for code 1, and p and q for code 2.
struct EdgeHit {
    int code = 0;
    CRkPoint3d p;
    CRkPoint3d q;
};

// An end strictly inside the triangle and the other end not held: true with
// the point where the segment leaves the triangle, false when there is none.
bool exitFromInside(CRkPoint3d const& inside, EdgeHit const hits[3], CRkPoint3d& exit) {
    for (int e = 0; e < 3; ++e) {
        // A crossing equal to the inside end is no exit, so the search goes on to the next edge.
        if (hits[e].code == 1 && hits[e].p != inside) {
            exit = hits[e].p;
            return true;
        }
        if (hits[e].code == 2) {
            exit = hits[e].p == inside ? hits[e].q : hits[e].p;
            return true;
        }
    }
    if (hits[0].code == 1 && hits[1].code == 1 && hits[2].code == 1) {
        int farthest = 0;
        for (int e = 1; e < 3; ++e) {
            if (hits[e].p.Dist2(inside) > hits[farthest].p.Dist2(inside))
                farthest = e;
        }
        exit = hits[farthest].p;
        return true;
    }
    return false;
}

// Two edge crossings that share the corner V; `first` and `second` are the
// crossings of the edges in the order of the shared-corner table.
// `secondLeads` says whether, when the second crossing is V, the answer runs
// from the first crossing to V (edges AB, BC) instead of from V.
int sharedCorner(CRkPoint3d const& V, CRkPoint3d const& first, CRkPoint3d const& second, bool firstEqualCountsNear,
                 bool secondEqualCountsNear, bool secondLeads, CRkPoint3d& I0, CRkPoint3d& I1) {
    const bool firstIsV = first == V;
    const bool secondIsV = second == V;
    // A line through a corner crosses both edges there, so two crossings at V are one contact
    // point.
    if (firstIsV && secondIsV) {
        I0 = V;
        return 1;
    }
    if (!firstIsV && !secondIsV) {
        I0 = first;
        I1 = second;
        return 2;
    }
    if (firstIsV) {
        // The other crossing (the second) decides.
        if ((secondEqualCountsNear && second == V) || near(second, V)) {
            I0 = V;
            return 1;
        }
        I0 = V;
        I1 = second;
        return 2;
    }
    if ((firstEqualCountsNear && first == V) || near(first, V)) {
        I0 = V;
        return 1;
    }
    if (secondLeads) {
        I0 = first;
        I1 = V;
    } else {
        I0 = V;
        I1 = first;
    }
    return 2;
}

}  // namespace

int CRkSpaceMath::Test_Intersect_Seg_And_Tri_3D(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& C,
                                                CRkPoint3d const& S0, CRkPoint3d const& S1, CRkPoint3d& I0,
                                                CRkPoint3d& I1) {
    CGeoVector N;
    double D = 0.0;
    // A degenerate triangle has no plane to meet.
    if (!PlaneFromPoints(CGeoVector(A), CGeoVector(B), CGeoVector(C), N, D))
        return 0;
    // Ends within 1e-6 of the plane count as lying in it, which decides between the crossing case
    // and the in-plane case.
    auto sideOf = [&](CRkPoint3d const& p) {
        const double s = N * CGeoVector(p) + D;
        return s < -1e-6 ? -1 : (s > 1e-6 ? 1 : 0);
    };
    const int s0 = sideOf(S0);
    const int s1 = sideOf(S1);
    if (s0 != 0 && s1 == s0)
        return 0;
    if (s0 != 0 || s1 != 0) {
        const CGeoVector dir(S1 - S0);
        const double b = N * dir;
        const double a = N * CGeoVector(S0) + D;
        if (std::fabs(b) < 1e-6)
            return 0;
        // a is the plane value at S0 and b its change along the segment: a = 2 and b = -8 give a
        // quarter of the way to S1.
        const CRkPoint3d P = S0 + dir * (-a / b);
        if (JH_TestPointIn_LineSection3D(P.x, P.y, P.z, S0.x, S0.y, S0.z, S1.x, S1.y, S1.z) == 0)
            return 0;
        if (IsPtInTri3D(A, B, C, P) <= 0) {
            I0 = P;
            return 1;
        }
        return 0;
    }

    const int r0 = IsPtInTri3D_SamePlane(A, B, C, S0);
    const int r1 = IsPtInTri3D_SamePlane(A, B, C, S1);
    // Codes from -3 to 0 count as in the triangle. A triangle is convex, so with both ends in it
    // the whole segment is the answer.
    if (held(r0) && held(r1)) {
        I0 = S0;
        I1 = S1;
        return 2;
    }
    EdgeHit hits[3];
    CRkPoint3d const* edge[3][2] = {{&A, &B}, {&B, &C}, {&C, &A}};
    for (int e = 0; e < 3; ++e)
        hits[e].code = Test_Intersect_Seg_And_Seg_OnSamePlane_3D(*edge[e][0], *edge[e][1], S0, S1, hits[e].p, hits[e].q);

    if (r0 == 0 && !held(r1)) {
        I0 = S0;
        return exitFromInside(S0, hits, I1) ? 2 : 1;
    }
    if (r1 == 0 && !held(r0)) {
        CRkPoint3d exit;
        if (!exitFromInside(S1, hits, exit)) {
            I0 = S1;
            return 1;
        }
        // The exit goes first, so the piece still runs in the direction from S0 to S1.
        I0 = exit;
        I1 = S1;
        return 2;
    }

    // The segment runs along an edge, so that overlap is the whole contact. Its order follows the
    // edge, not S0 to S1.
    for (int e = 0; e < 3; ++e) {
        if (hits[e].code == 2) {
            I0 = hits[e].p;
            I1 = hits[e].q;
            return 2;
        }
    }
    const bool ab = hits[0].code == 1, bc = hits[1].code == 1, ca = hits[2].code == 1;
    const CRkPoint3d &pAB = hits[0].p, &pBC = hits[1].p, &pCA = hits[2].p;
    const int count = ab + bc + ca;
    if (count == 3) {
        // Three crossings mean that two of them meet at a corner, so the pair farthest apart spans
        // the piece. Squared distances 0, 9 and 9 select pBC and pCA.
        const double dABBC = pAB.Dist2(pBC), dBCCA = pBC.Dist2(pCA), dCAAB = pCA.Dist2(pAB);
        if (dABBC >= dBCCA && dABBC >= dCAAB) {
            I0 = pAB;
            I1 = pBC;
        } else if (dBCCA >= dABBC && dBCCA >= dCAAB) {
            I0 = pBC;
            I1 = pCA;
        } else {
            I0 = pCA;
            I1 = pAB;
        }
        return 2;
    }
    if (count == 2) {
        // Any two edges share one corner: B for AB and BC, C for BC and CA, A for the pair left
        // over.
        if (ab && bc)
            return sharedCorner(B, pAB, pBC, false, true, true, I0, I1);
        if (bc && ca)
            return sharedCorner(C, pBC, pCA, true, false, false, I0, I1);
        return sharedCorner(A, pCA, pAB, true, false, false, I0, I1);
    }
    if (count == 1) {
        I0 = ab ? pAB : (bc ? pBC : pCA);
        return 1;
    }
    return 0;
}
