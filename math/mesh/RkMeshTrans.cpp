/*
 * Cuts a triangle by a plane and collects the new vertices that the cut puts on its edges. Corners
 * are first classified by side, then the pattern of zeros and signs alone picks which corners and
 * edges give the piece's two ends. Crossings go into a small array first and become heap records
 * in the caller's set in a separate step, so a cut can be computed without allocating anything.
 */
#include "math/mesh/RkMeshTrans.h"

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkSpaceMath.h"

#include <algorithm>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

CRkMeshTrans::CRkMeshTrans(CRkMeshData& mesh) : pMesh(&mesh) {}

CRkMeshTrans::~CRkMeshTrans() {
    pMesh = nullptr;
}

int CRkMeshTrans::Test_Intersect_Tri_And_Plane_3D(_sTri const* pTri, CRkPoint3d const& ptPlane,
                                                  CGeoVector const& vNormal, CRkPoint3d& ptA, CRkPoint3d& ptB,
                                                  std::set<_sEdgeConVer*, CompEdgeConVer>& cons, double dTol) {
    int side[3];
    for (int k = 0; k < 3; ++k)
        side[k] = CRkSpaceMath::PointToPlane(*pTri->pVer[k], ptPlane, vNormal, dTol);
    EdgeCrossing crossed[2];
    int nCrossed = 0;
    const int cut = CutTriByPlane(pTri, side, ptPlane, vNormal, ptA, ptB, crossed, nCrossed);
    // For results 0 and 1 nCrossed is still 0, so cons stays as it was.
    RecordCrossings(crossed, nCrossed, cons);
    return cut;
}

int CRkMeshTrans::CutTriByPlane(_sTri const* pTri, int const side[3], CRkPoint3d const& ptPlane,
                                CGeoVector const& vNormal, CRkPoint3d& ptA, CRkPoint3d& ptB, EdgeCrossing crossed[2],
                                int& nCrossed) {
    nCrossed = 0;
    // The crossing on edge e (joining corners e and e + 1). It is measured from the edge's first end so
    // that both triangles on an edge find the very same point.
    auto crossing = [&](int e) {
        _sEdge* edge = pTri->pEdge[e];
        CRkPoint3d const* from = pTri->pVer[e];
        CRkPoint3d const* to = pTri->pVer[(e + 1) % 3];
        // An edge without both ends falls back to this triangle's corner order. A null edge still
        // yields its point, but leaves no entry in crossed.
        if (edge && edge->pVer1 && edge->pVer2) {
            from = edge->pVer1;
            to = edge->pVer2;
        }
        const CRkPoint3d point = CRkSpaceMath::SegPlaneCrossing(*from, *to, ptPlane, vNormal);
        if (edge) {
            crossed[nCrossed].pEdge = edge;
            crossed[nCrossed].pt = point;
            ++nCrossed;
        }
        return point;
    };

    const int zeros = (side[0] == 0) + (side[1] == 0) + (side[2] == 0);
    if (zeros == 3)
        return 1;
    // Sides (1, 0, 0) give corners 1 and 2; (0, 1, 0) give 0 and 2. The piece is a whole side, so
    // no edge is split.
    if (zeros == 2) {
        const int first = side[0] == 0 ? 0 : 1;
        const int second = side[2] == 0 ? 2 : 1;
        ptA = *pTri->pVer[first];
        ptB = *pTri->pVer[second];
        return 2;
    }
    // With sides (1, 0, -1), v is 1, p is 0 and q is 2: the piece runs from corner 1 to the
    // crossing on edge 2.
    if (zeros == 1) {
        const int v = side[0] == 0 ? 0 : (side[1] == 0 ? 1 : 2);
        const int p = v == 0 ? 1 : 0;
        const int q = v == 2 ? 1 : 2;
        ptA = *pTri->pVer[v];
        if (side[p] == side[q]) {
            ptB = ptA;
        } else {
            // The edge joining the other two corners: (1, 2) is edge 1, (0, 2) edge 2, (0, 1) edge 0.
            const int e = v == 0 ? 1 : (v == 1 ? 2 : 0);
            ptB = crossing(e);
        }
        return 2;
    }
    if (side[0] == side[1] && side[1] == side[2])
        return 0;
    // No corner is on the plane here, so one stands alone and its two edges are crossed. Sides (1,
    // -1, -1) isolate corner 0, which edges 0 and 2 meet.
    if (side[1] == side[2]) {
        ptA = crossing(0);
        ptB = crossing(2);
    } else if (side[0] == side[2]) {
        ptA = crossing(0);
        ptB = crossing(1);
    } else {
        ptA = crossing(2);
        ptB = crossing(1);
    }
    return 2;
}

void CRkMeshTrans::RecordCrossings(EdgeCrossing const crossed[2], int nCrossed,
                                   std::set<_sEdgeConVer*, CompEdgeConVer>& cons) {
    // Each record holds one new vertex at the crossing; a record for an edge cons already holds is
    // dropped with its vertex.
    for (int k = 0; k < nCrossed; ++k) {
        _sEdgeConVer* record = new _sEdgeConVer;
        record->pConEdge = crossed[k].pEdge;
        record->vecConVer.push_back(new _sVertex(crossed[k].pt));
        // The set holds raw pointers, so accepted records and their vertices stay allocated until
        // the owner of cons frees them.
        if (!cons.insert(record).second) {
            delete record->vecConVer.front();
            delete record;
        }
    }
}

// A linear scan in which the earliest match wins; an appended vertex is heap-allocated and the
// vector does not free it.
_sVertex* CRkMeshTrans::InsertVerInVec(std::vector<_sVertex*>& vers, CRkPoint3d const& pt) {
    for (_sVertex* v : vers) {
        if (v->IsEqualTo(pt))
            return v;
    }
    vers.push_back(new _sVertex(pt));
    return vers.back();
}

}  // namespace WqdTriMesh
