// Resampling, thinning and local deformation of CRkPolyLine.

#include "math/mesh/RkPolyLine.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>

namespace {

int cmp(double a, double b, double tol = 1e-6) {
    return WQDCommFunc::WqdCompDouble(a, b, tol);
}

// The share of the pivot's move that a vertex at distance d receives within the radius r.
double fallOff(int nType, double d, double r) {
    if (!(r > 0.0))
        return 0.0;
    // At r = 10 and d = 5 the shares are 0.5, 0.75 and about 0.88. Types 1 and 2 reach zero at d =
    // r, while type 3 still gives about 0.61 there.
    switch (nType) {
    case 1:
        return (r - d) / r;
    case 2:
        return 1.0 - (d * d) / (r * r);
    case 3:
        return std::exp(-(d / r) * (d / r) / 2.0);
    default:
        return 0.0;
    }
}

}  // namespace

// Divides each segment on its own, so the original vertices stay in the result and the piece
// length varies: a segment of length 10 with dStep 4 becomes three pieces of about 3.33. plOut is
// written only on success.
bool CRkPolyLine::Average(double dStep, CRkPolyLine& plOut, bool b3D) const {
    const size_t n = vecVertex.size();
    if (n < 2 || !(dStep > 1e-6))
        return false;
    CRkPolyLine result;
    result.AddVertex(vecVertex[0]);
    for (unsigned int k = 0; k < SegmentCount(); ++k) {
        CRkPolyLine piece;
        if (!CRkSeg3d(vecVertex[k], vecVertex[(k + 1) % n]).Average(dStep, piece, b3D))
            return false;
        result.vecVertex.insert(result.vecVertex.end(), piece.vecVertex.begin() + 1, piece.vecVertex.end());
    }
    // The closing segment ends on vertex 0 again; a closed line does not store that point twice.
    if (bClosed) {
        result.vecVertex.pop_back();
        result.bClosed = true;
    }
    plOut = result;
    return true;
}

void CRkPolyLine::Sample2D(double dTol, CRkPolyLine& plOut, bool bByDist) const {
    if (vecVertex.size() < 3 || dTol < 1e-6) {
        plOut.SetVertex(vecVertex);
        return;
    }
    std::vector<CRkPoint3d> W(vecVertex);
    if (bByDist) {
        const double tol2 = dTol * dTol;
        size_t i = 0;
        while (W.size() >= 3 && i + 1 < W.size()) {
            // After an erase i stays, so the next vertex is measured from the same kept one: with
            // x at 0, 0.4, 0.8, 1.2 and dTol 1, both middle vertices go.
            if (!(W[i].Dist2d2(W[i + 1]) < tol2)) {
                ++i;
                continue;
            }
            if (i + 1 == W.size() - 1) {
                // The last vertex stays: its close neighbour goes instead.
                W.erase(W.begin() + static_cast<std::ptrdiff_t>(i));
                // The previous vertex now borders the last one, and that new pair has to be tested
                // too.
                if (i > 0)
                    --i;
            } else {
                W.erase(W.begin() + static_cast<std::ptrdiff_t>(i + 1));
            }
        }
    } else {
        size_t i = 1;
        while (W.size() >= 3 && i + 1 < W.size()) {
            const CRkPoint3d u = W[i] - W[i - 1];
            const CRkPoint3d v = W[i + 1] - W[i];
            double turn = RkWqdGeo::GetTwoSegAngle(u.x, u.y, 0.0, 0.0, v.x, v.y);
            if (turn > 3.141592653589793)
                turn = 6.28318530718 - turn;
            if (turn > dTol)
                W.erase(W.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }
    plOut.SetVertex(W);
}

// Thins vecPts in place from the back; on a false return points may already have been removed.
bool CRkPolyLine::Simply(std::vector<CRkPoint3d>& vecPts, double dTol, bool bClose, bool b3D) {
    if (vecPts.size() < 2 || dTol < 1e-6)
        return false;
    const double tol2 = dTol * dTol;
    auto dist2 = [b3D](CRkPoint3d const& a, CRkPoint3d const& b) { return b3D ? a.Dist2(b) : a.Dist2d2(b); };
    const size_t lastAtStart = vecPts.size() - 1;
    for (size_t k = lastAtStart; k >= 1; --k) {
        if (k >= vecPts.size())
            continue;
        if (WQDCommFunc::CompDouble2(dist2(vecPts[k], vecPts[k - 1]), tol2, 1e-6) < 1) {
            if (vecPts.size() < 3)
                return false;
            // The first comparison spares the last point; the later ones drop the point farther
            // from the front, so the first point survives.
            const size_t drop = k == lastAtStart ? k - 1 : k;
            vecPts.erase(vecPts.begin() + static_cast<std::ptrdiff_t>(drop));
        }
    }
    if (bClose && WQDCommFunc::CompDouble2(dist2(vecPts.front(), vecPts.back()), tol2, 1e-6) <= 0) {
        if (vecPts.size() < 4)
            return false;
        vecPts.pop_back();
    }
    return true;
}

bool CRkPolyLine::DiverseTypeMove(CRkPoint3d const& ptPivot, std::vector<double> vecMove, double dRadius1,
                                  double dRadius2, int nType, bool bProfile) {
    if (vecMove.size() != 3)
        return false;
    // A move or a radius that is not a finite number moves nothing (an
    // infinite radius would make the fall-off not a number).
    if (!std::isfinite(vecMove[0]) || !std::isfinite(vecMove[1]) || !std::isfinite(vecMove[2]))
        return false;
    if (nType != 0 && (!std::isfinite(dRadius1) || !std::isfinite(dRadius2)))
        return false;
    // Only a vertex of the line can be the pivot.
    if (GetIndex(ptPivot) < 0)
        return false;
    const double dx = vecMove[0], dy = vecMove[1], dz = vecMove[2];
    auto movePivot = [&]() {
        // Looked up again because Invert may have changed the index since the check above.
        const int index = GetIndex(ptPivot);
        if (index < 0)
            return;
        CRkPoint3d& p = vecVertex[static_cast<size_t>(index)];
        if (bProfile) {
            p.y += dy;
        } else {
            p.x += dx;
            p.y += dy;
            p.z += dz;
        }
    };
    if (nType == 0) {
        movePivot();
        return true;
    }
    if (cmp(dx, 0.0) == 0 && cmp(dy, 0.0) == 0 && cmp(dz, 0.0) == 0)
        return false;
    // Each side needs a radius to fall off over.
    if (cmp(dRadius1, 0.0) != 1 || cmp(dRadius2, 0.0) != 1)
        return false;
    // Running from low to high x makes dRadius1 the radius of the low-x side and dRadius2 that of
    // the high-x side. The line keeps this direction afterwards, since the two later Invert calls
    // cancel out.
    if (cmp(vecVertex.front().x, vecVertex.back().x) == 1)
        Invert();
    auto planProjection = [this, bProfile]() {
        CRkPolyLine reference;
        if (!bProfile) {
            for (CRkPoint3d const& p : vecVertex)
                reference.AddVertex(CRkPoint3d(p.x, p.y, 0.0));
        }
        return reference;
    };
    CRkPolyLine reference = planProjection();
    ComputeMovePos(ptPivot, vecMove, reference, dRadius1, nType, bProfile);
    // ComputeMovePos handles only the vertices before the pivot; reversing brings the other side
    // there, and the reference must follow the new order.
    Invert();
    reference = planProjection();
    ComputeMovePos(ptPivot, vecMove, reference, dRadius2, nType, bProfile);
    Invert();
    // Last, because both passes and the lookup find the pivot by its unmoved position.
    movePivot();
    return true;
}

void CRkPolyLine::ComputeMovePos(CRkPoint3d const& ptPivot, std::vector<double> vecMove, CRkPolyLine& plRef,
                                 double dRadius, int nType, bool bProfile) {
    if (vecMove.size() != 3)
        return;
    CRkPoint3d move(vecMove[0], vecMove[1], vecMove[2]);
    double t = 0.0;
    if (bProfile)
        move = CRkPoint3d(0.0, vecMove[1], 0.0);
    else
        t = plRef.GetLength(CRkPoint3d(ptPivot.x, ptPivot.y, 0.0));
    // In plan mode this is the length along the reference from v to the pivot, so it shrinks
    // vertex by vertex.
    auto distance = [&](CRkPoint3d const& v) {
        if (bProfile)
            return std::fabs(ptPivot.x - v.x);
        return t - plRef.GetLength(CRkPoint3d(v.x, v.y, 0.0));
    };
    double r = dRadius;
    const size_t n = vecVertex.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        const double d0 = distance(vecVertex[i]);
        double d1 = 0.0;
        if (bProfile || cmp(r, dRadius) == 0)
            d1 = distance(vecVertex[i + 1]);
        if (cmp(r, d0) == 1) {
            if (vecVertex[i] == ptPivot)
                return;
            // The first vertex is an anchor, and the loop bound keeps the last one out as well.
            if (i != 0)
                vecVertex[i] += move * fallOff(nType, d0, r);
        } else if (cmp(r, d1) == 1) {
            // The radius widens to the last vertex outside it, where the fall-off of types 1 and 2
            // then begins at zero: with distances 12, 8, 3 and radius 10, r becomes 12 and type 1
            // gives the next vertex a third of the move.
            r = d0;
        }
    }
}
