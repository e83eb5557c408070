// Plan offsets and extensions of CRkPolyLine.

#include "math/mesh/RkPolyLine.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <cmath>

using RkWqdGeo::CGeoVector;

namespace {

// Computes polylines running beside a line in plan, and lengthens a line at its ends. The offset
// methods turn their arguments into one distance per vertex and pass these to GetTrimmedOffset,
// which places corner points by mitre and open ends squarely, then merges points that have
// crossed. The ramped form first adds the ramp ends to a working copy, leaving the source
// unchanged. The extension methods instead edit the polyline's own vertices.
CGeoVector unit(CGeoVector v) {
    v.Normalize();
    return v;
}

// The point dDist square to the direction `along` (x-y only) beside `base`, on the left or the right.
CRkPoint3d squareOffset(CRkPoint3d const& base, CRkPoint3d along, bool bLeft, double dDist) {
    along.z = 0.0;
    const CGeoVector t = unit(CGeoVector(along));
    const CRkPoint3d normal = bLeft ? CRkPoint3d(-t.y, t.x, 0.0) : CRkPoint3d(t.y, -t.x, 0.0);
    return base + normal * dDist;
}

}  // namespace

// Places the mitre point for vertex j on the bisector of the chosen side, dDist / sin(h) from the
// vertex, so that it lies dDist from both segments. For A (-1,0), B (0,0), C (0,1), a left offset
// of 1 and theta of pi/2, h is pi/4, the reach is 1.414 and the point is (-1,1).
void CRkPolyLine::CalPtByAnlge(bool bLeft, unsigned int i, unsigned int j, unsigned int k, double dDist,
                               CRkPoint3d& ptOut) const {
    const CRkPoint3d& A = vecVertex[i];
    const CRkPoint3d& B = vecVertex[j];
    const CRkPoint3d& C = vecVertex[k];
    const double theta = RkWqdGeo::GetTwoSegAngle(A.x, A.y, B.x, B.y, C.x, C.y);
    // The rotation below is counter-clockwise, so it starts from the outgoing segment for the left
    // side and from the incoming one for the right, where the remaining part of the full turn is
    // halved.
    const CRkPoint3d v = bLeft ? C - B : A - B;
    const double h = bLeft ? theta / 2.0 : (6.28318530718 - theta) / 2.0;
    const double sinH = std::sin(h);
    if (std::fabs(sinH) < 1e-9) {
        // The line doubles back on itself here: a miter has no finite length,
        // so the point is put square to the incoming segment (to the outgoing
        // one when the incoming has no plan length).
        CRkPoint3d along = B - A;
        if (along.x == 0.0 && along.y == 0.0)
            along = C - B;
        ptOut = squareOffset(B, along, bLeft, dDist);
        return;
    }
    const double c = std::cos(h);
    const CGeoVector u = unit(CGeoVector(v.x * c - v.y * sinH, v.x * sinH + v.y * c, 0.0));
    ptOut = B + u * (dDist / sinH);
}

// Needs two vertices. Both directions run forward along the line, so left means the same side at
// either end.
void CRkPolyLine::CalPtByMove(bool bLeft, bool bStart, double dDist, CRkPoint3d& ptOut) const {
    const size_t n = vecVertex.size();
    const CRkPoint3d t = bStart ? vecVertex[1] - vecVertex[0] : vecVertex[n - 1] - vecVertex[n - 2];
    ptOut = squareOffset(bStart ? vecVertex[0] : vecVertex[n - 1], t, bLeft, dDist);
}

void CRkPolyLine::GetTrimmedOffset(bool bLeft, std::vector<double> const& vecDist, CRkPolyLine& plOut) const {
    const size_t n = vecVertex.size();
    if (n < 2 || (bClosed && n < 3) || vecDist.size() != n)
        return;
    // A distance that is not a finite number gives no offset point.
    for (double d : vecDist) {
        if (!std::isfinite(d))
            return;
    }
    // Entry i stays paired with vertex i until the merge is finished; the crossing test relies on
    // that pairing.
    std::vector<CRkPoint3d> out(n);
    for (size_t j = 1; j + 1 < n; ++j)
        CalPtByAnlge(bLeft, static_cast<unsigned>(j - 1), static_cast<unsigned>(j), static_cast<unsigned>(j + 1),
                     vecDist[j], out[j]);
    if (bClosed) {
        CalPtByAnlge(bLeft, static_cast<unsigned>(n - 1), 0, 1, vecDist[0], out[0]);
        CalPtByAnlge(bLeft, static_cast<unsigned>(n - 2), static_cast<unsigned>(n - 1), 0, vecDist[n - 1],
                     out[n - 1]);
    } else {
        CalPtByMove(bLeft, true, vecDist[0], out[0]);
        CalPtByMove(bLeft, false, vecDist[n - 1], out[n - 1]);
    }
    // Offset points that have passed each other (their connectors to the
    // line cross) are merged.
    for (size_t i = 1; i < n; ++i) {
        const CRkPoint3d& a = vecVertex[i - 1];
        const CRkPoint3d& b = vecVertex[i];
        double x = 0.0, y = 0.0;
        if (RkWqdGeo::JH_GetInterPoint_LineSection(a.x, a.y, out[i - 1].x, out[i - 1].y, b.x, b.y, out[i].x,
                                                   out[i].y, &x, &y, 1e-6) != 1)
            continue;
        if (i >= 2)
            out[i] = out[i - 1];
        else
            out[0] = out[1];
    }
    std::vector<CRkPoint3d> merged;
    merged.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && out[i] == out[i - 1])
            continue;
        merged.push_back(out[i]);
    }
    // The output is written only after all reading is done, so plOut may be this polyline itself.
    plOut.vecVertex = merged;
    plOut.bClosed = bClosed;
}

bool CRkPolyLine::GetOffset2D(double dDist, CRkPolyLine& plOut, bool bLeft) const {
    if (vecVertex.size() < 2 || !std::isfinite(dDist))
        return false;
    GetTrimmedOffset(bLeft, std::vector<double>(vecVertex.size(), dDist), plOut);
    return true;
}

bool CRkPolyLine::GetOffset2D(double dLen, double dDist, CRkPolyLine& plOut, bool bLeft, bool bStart,
                              bool bEnd) const {
    if (!bStart && !bEnd)
        return GetOffset2D(dDist, plOut, bLeft);
    if (!std::isfinite(dLen) || !std::isfinite(dDist))
        return false;
    CRkPolyLine W(*this);
    if (W.vecVertex.size() < 2)
        return false;
    // Each ramp is limited to half the length, so that the two cannot overlap: on a length of 10,
    // a dLen of 8 becomes 5.
    const double L = W.GetLength();
    if (L < 2.0 * dLen)
        dLen = L / 2.0;
    size_t c = W.vecVertex.size();
    // A ramp holds at least its end vertex.
    size_t m1 = std::max<size_t>(W.PtNumInLen(dLen, true), 1);
    size_t m2 = std::max<size_t>(W.PtNumInLen(dLen, false), 1);
    // m1 and m2 count the vertices in the start and end ramps. Halving keeps them from sharing a
    // vertex.
    if (m1 + m2 > c)
        m1 = m2 = c / 2;
    CRkPoint3d A;
    bool haveA = false;
    // The ramp end becomes a vertex so that the full distance is reached exactly there. m1 and c
    // grow with the insertion, since the index c - m2 below depends on both.
    if (bStart && W.GetPoint(dLen, A)) {
        haveA = true;
        if (A != W.vecVertex[m1 - 1]) {
            W.InsertVertex(static_cast<unsigned>(m1), A);
            ++m1;
            ++c;
        }
    }
    CRkPoint3d B;
    if (bEnd && W.GetPoint(L - dLen, B)) {
        const size_t k = c - m2;
        // When the ramps meet at the middle, B equals A and is not inserted twice.
        if (B != W.vecVertex[k] && (!bStart || !haveA || B != A)) {
            W.InsertVertex(static_cast<unsigned>(k), B);
            ++m2;
            ++c;
        }
    }
    const double total = W.GetLength();
    // For a straight open line from 0 to 10 with dLen 2, dDist 1, both ramps on and both counts
    // starting at 1, the vertices become 0, 2, 8, 10 and the distances 0, 1, 1, 0. A ramp without
    // length gets 0, which avoids a division by zero.
    std::vector<double> D(c, dDist);
    if (bStart) {
        const double rampLength = W.GetLength(static_cast<unsigned>(m1 - 1));
        for (size_t v = 0; v < m1; ++v)
            D[v] = rampLength > 0.0 ? W.GetLength(static_cast<unsigned>(v)) / rampLength * dDist : 0.0;
    }
    if (bEnd) {
        const double rampLength = total - W.GetLength(static_cast<unsigned>(c - m2));
        for (size_t v = c - m2; v < c; ++v)
            D[v] = rampLength > 0.0 ? (total - W.GetLength(static_cast<unsigned>(v))) / rampLength * dDist : 0.0;
    }
    W.GetTrimmedOffset(bLeft, D, plOut);
    return true;
}

bool CRkPolyLine::ExtendS(double dLen, bool bBySeg) {
    const size_t n = vecVertex.size();
    if (WQDCommFunc::WqdCompDouble(dLen, 1e-6, 1e-6) == -1 || !std::isfinite(dLen) || n < 2)
        return false;
    // Subtracting towards vertex 0 makes the direction point outward, away from the neighbour or
    // the far end.
    const CGeoVector t = unit(CGeoVector(vecVertex[0] - (bBySeg ? vecVertex[1] : vecVertex[n - 1])));
    vecVertex.insert(vecVertex.begin(), vecVertex[0] + t * dLen);
    return true;
}

bool CRkPolyLine::ExtendE(double dLen, bool bBySeg) {
    const size_t n = vecVertex.size();
    if (WQDCommFunc::WqdCompDouble(dLen, 1e-6, 1e-6) == -1 || !std::isfinite(dLen) || n < 2)
        return false;
    const CGeoVector t = unit(CGeoVector(vecVertex[n - 1] - (bBySeg ? vecVertex[n - 2] : vecVertex[0])));
    vecVertex.push_back(vecVertex[n - 1] + t * dLen);
    return true;
}

bool CRkPolyLine::Extend(double dLen, bool bBySeg) {
    const size_t n = vecVertex.size();
    if (WQDCommFunc::WqdCompDouble(dLen, 1e-6, 1e-6) == -1 || !std::isfinite(dLen) || n < 2)
        return false;
    const CGeoVector start = unit(CGeoVector(vecVertex[0] - (bBySeg ? vecVertex[1] : vecVertex[n - 1])));
    vecVertex.insert(vecVertex.begin(), vecVertex[0] + start * dLen);
    const size_t m = vecVertex.size();
    // The insertion has shifted the indices, so the last segment is read with the new size m. The
    // chord direction is reused negated, as vertex 0 is now the added point. Extending
    // (0,0)-(10,0) by 2 gives x values -2, 0, 10, 12.
    const CGeoVector end = bBySeg ? unit(CGeoVector(vecVertex[m - 1] - vecVertex[m - 2])) : CGeoVector(-start);
    vecVertex.push_back(vecVertex[m - 1] + end * dLen);
    return true;
}
