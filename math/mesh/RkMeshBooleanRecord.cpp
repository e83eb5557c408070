// The intersection of two meshes as records: split records on the edges and
// densification records on the triangles of the first mesh, the crossing
// vertices shared between neighbouring pieces.

#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkSpaceMath.h"

#include <cfloat>
#include <cmath>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

namespace {

// Moves p onto the first of the corners that it differs from by at most dSnap on every axis.
void SnapToCorner(CRkPoint3d& p, _sTri const* t, double dSnap) {
    for (_sVertex const* corner : t->pVer) {
        if (std::fabs(p.x - corner->x) <= dSnap && std::fabs(p.y - corner->y) <= dSnap &&
            std::fabs(p.z - corner->z) <= dSnap) {
            p = *corner;
            return;
        }
    }
}

void FreeSplitRecords(std::set<_sEdgeConVer*, CompEdgeConVer>& records) {
    for (_sEdgeConVer* r : records) {
        for (_sVertex* v : r->vecConVer)
            delete v;
        delete r;
    }
    records.clear();
}

// Merges the piece end V into the split record X of the same edge: a vertex of X closer than 0.01 to V
// becomes the end instead; otherwise V joins X's list next to its nearest vertex, keeping the list ordered
// from the edge's first end outwards.
void MergeIntoSplit(_sEdgeConVer* X, _sVertex*& V) {
    std::vector<_sVertex*>& list = X->vecConVer;
    for (_sVertex* w : list) {
        if (w->Dist2(*V) < 1e-4) {
            V = w;
            return;
        }
    }
    if (list.empty() || !X->pConEdge || !X->pConEdge->pVer1) {
        list.push_back(V);
        return;
    }
    size_t nearest = 0;
    double best = DBL_MAX;
    for (size_t i = 0; i < list.size(); ++i) {
        const double d = list[i]->Dist2(*V);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    _sVertex const* start = X->pConEdge->pVer1;
    const bool before = start->Dist2(*V) <= start->Dist2(*list[nearest]);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(before ? nearest : nearest + 1), V);
}

bool IsFiniteEnd(CRkPoint3d const& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void CRkMeshBoolean::IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sVertex*>& verts,
                                   std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                   std::set<_sDenseTri*, CompDenseTri>& dense) {
    ForEachCandidatePair(A, B, [&](_sTri* t, _sTri* u, bool bAIsS) {
        _sTri* tA = bAIsS ? t : u;
        _sTri* tB = bAIsS ? u : t;
        if (IntersectTriAndTri3D(tA, tB, verts, cons, dense, 1e-6, 0.01) == 1)
            tA->bMark = true;
        return true;
    });
}

int CRkMeshBoolean::IntersectTriAndTri3D(_sTri* tA, _sTri* tB, std::vector<_sVertex*>& verts,
                                         std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                         std::set<_sDenseTri*, CompDenseTri>& dense, double dEps, double dSnap) {
    CGeoVector NA, NB;
    CRkPoint3d PA, PB;
    if (!CRkSpaceMath::PlaneFromPointsEx(CGeoVector(*tA->pVer[0]), CGeoVector(*tA->pVer[1]),
                                         CGeoVector(*tA->pVer[2]), NA, PA))
        return -1;
    if (!CRkSpaceMath::PlaneFromPointsEx(CGeoVector(*tB->pVer[0]), CGeoVector(*tB->pVer[1]),
                                         CGeoVector(*tB->pVer[2]), NB, PB))
        return -2;
    const int planes = CRkSpaceMath::Test_State_Plane_And_Plane_3D(PA, NA, PB, NB);
    if (planes != 2)
        return planes;

    // The records of tA's crossed edges are made on the way and kept only when they match a piece end.
    std::set<_sEdgeConVer*, CompEdgeConVer> temp;
    CRkPoint3d X1, Y1, X2, Y2, R, S;
    const int onB = CRkMeshTrans::Test_Intersect_Tri_And_Plane_3D(tA, PB, NB, X1, Y1, temp, 1e-6);
    if (onB != 2) {
        FreeSplitRecords(temp);
        return onB;
    }
    const int onA = CRkSpaceMath::Test_Intersect_Tri_And_Plane_3D(*tB->pVer[0], *tB->pVer[1], *tB->pVer[2], PA, NA,
                                                                  X2, Y2, dEps);
    if (onA != 2) {
        FreeSplitRecords(temp);
        return onA;
    }
    const int overlap = CRkSpaceMath::Test_Insertsect_Seg_And_Seg_SamePL_3D(X1, Y1, X2, Y2, R, S);
    if (overlap == 0 || !IsFiniteEnd(R) || (overlap == 2 && !IsFiniteEnd(S))) {
        FreeSplitRecords(temp);
        return 0;
    }
    SnapToCorner(R, tA, dSnap);
    if (overlap == 2)
        SnapToCorner(S, tA, dSnap);
    else
        S = R;
    if (R == S || R.Distance(S) < 1e-6) {
        CRkMeshTrans::InsertVerInVec(verts, R);
        FreeSplitRecords(temp);
        return 3;
    }
    _sVertex* VR = CRkMeshTrans::InsertVerInVec(verts, R);
    _sVertex* VS = CRkMeshTrans::InsertVerInVec(verts, S);

    // Each crossed edge keeps the piece end that lies on it; a second piece ending on the same edge shares
    // or joins the first one's split record.
    for (_sEdgeConVer* E : temp) {
        _sVertex* C = E->vecConVer.front();
        _sVertex** V = nullptr;
        if (C->Dist2(*VR) < 1e-8)
            V = &VR;
        else if (C->Dist2(*VS) < 1e-8)
            V = &VS;
        delete C;
        if (!V) {
            delete E;
            continue;
        }
        E->vecConVer.front() = *V;
        auto placed = cons.insert(E);
        if (placed.second)
            continue;
        delete E;
        MergeIntoSplit(*placed.first, *V);
    }
    temp.clear();

    _sDenseTri* record = new _sDenseTri;
    record->pTri = tA;
    record->vecConSeg.emplace_back(VR, VS);
    auto placed = dense.insert(record);
    if (!placed.second) {
        delete record;
        std::vector<_sSeg>& pieces = (*placed.first)->vecConSeg;
        bool held = false;
        for (_sSeg const& s : pieces)
            held = held || (s.pVer1 == VR && s.pVer2 == VS) || (s.pVer1 == VS && s.pVer2 == VR);
        if (!held)
            pieces.emplace_back(VR, VS);
    }
    return 2;
}

}  // namespace WqdTriMesh
