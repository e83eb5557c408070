// The intersection of two meshes as records: split records on the edges and
// densification records on the triangles of the first mesh, the crossing
// vertices shared between neighbouring pieces.

#include "math/mesh/MeshRecordMerge.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkSpaceMath.h"

#include <cmath>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

namespace {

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
    SnapToTriCorner(R, tA, dSnap);
    if (overlap == 2)
        SnapToTriCorner(S, tA, dSnap);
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
    FileSplitRecords(temp, VR, VS, cons);
    FileDensePiece(tA, VR, VS, dense);
    return 2;
}

}  // namespace WqdTriMesh
