// Digging a plan polygon into a mesh: its sides mapped onto the mesh as
// pieces, inserted by densification, and the inside or the outside removed.

#include "math/mesh/MeshRecordMerge.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

// The thinned polygon's sides become mesh edges, each triangle is then classed by its centroid,
// and one class is deleted. With bInside true the triangles inside go; with false the ones outside
// go and the inside stays. A polygon refused on the way leaves the triangles as they are, but the
// sign marks are already reset.
void CRkMeshTrans::DigPolygon(std::vector<CRkPoint3d> const& polygon, bool bInside) {
    if (polygon.size() < 3)
        return;
    CRkMeshData& mesh = *pMesh;
    mesh.ResetSign();
    // A polygon with a corner that has no finite plan position has no inside to dig: the mesh stays as
    // it is, as for a polygon that cannot be thinned to three points.
    for (CRkPoint3d const& p : polygon) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
    }
    std::vector<CRkPoint3d> pts = polygon;
    if (!CRkPolyLine::Simply(pts, 0.01, true, false) || pts.size() < 3)
        return;
    if (!mesh.pOctTree)
        mesh.ResetOctTree();
    InsertMapSegments(pts, true);

    // The same thinned points serve for inserting and for classing, so the test follows the border
    // that was cut.
    SignTrisInPolygon(pts);
    const int32_t removed = bInside ? 1 : 0;
    // Collected first, because DelTri changes the set this loop walks.
    std::vector<_sTri*> doomed;
    for (_sTri* t : mesh.setTri) {
        if (t->nSign == removed)
            doomed.push_back(t);
    }
    for (_sTri* t : doomed)
        mesh.DelTri(t);
    mesh.DelVoidEdge();
    mesh.DelVoidVet();
    mesh.ResetOctTree();
    mesh.ResetSign();
}

// Works in two phases: every side is mapped onto the still unsplit triangles, then each recorded
// triangle is replaced once, with all its pieces together. Splitting during the mapping would
// delete triangles that the records still point to.
void CRkMeshTrans::InsertMapSegments(std::vector<CRkPoint3d> const& pts, bool bClosed) {
    std::vector<_sVertex*> vers;
    SplitRecordSet cons;
    DenseRecordSet dense;
    // Four points give four sides when closed, the last from pts[3] back to pts[0], and three when
    // open. The empty case is tested apart because size() - 1 would wrap around.
    const size_t sides = bClosed ? pts.size() : (pts.empty() ? 0 : pts.size() - 1);
    for (size_t i = 0; i < sides; ++i)
        GetSegMapTri(pts[i], pts[(i + 1) % pts.size()], vers, cons, dense);
    for (_sDenseTri* record : dense)
        DenseTri(record, cons);
    for (_sEdgeConVer* r : cons)
        delete r;
    for (_sDenseTri* r : dense)
        delete r;
    // These vertices are only working copies: densification finds or makes the mesh's own vertex
    // for each. They go last because the records point to them.
    for (_sVertex* v : vers)
        delete v;
}

bool CRkMeshTrans::GetSegMapTri(CRkPoint3d const& ptStart, CRkPoint3d const& ptEnd, std::vector<_sVertex*>& vers,
                                std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                std::set<_sDenseTri*, CompDenseTri>& dense) {
    CRkMeshData& mesh = *pMesh;
    if (!mesh.pOctTree)
        mesh.ResetOctTree();
    if (!mesh.pOctTree)
        return false;
    std::vector<GeoTreeEx::_sOctaNode*> nodes;
    // The column is bounded in plan only, so triangles at any height over the segment's box are
    // tried.
    mesh.pOctTree->GetNodesInColumn(std::min(ptStart.x, ptEnd.x), std::min(ptStart.y, ptEnd.y),
                                    std::max(ptStart.x, ptEnd.x), std::max(ptStart.y, ptEnd.y), nodes);
    std::vector<_sTri*> tris;
    for (GeoTreeEx::_sOctaNode const* node : nodes) {
        for (auto it = node->vecItem.rbegin(); it != node->vecItem.rend(); ++it)
            tris.push_back(static_cast<_sTri*>(*it));
    }
    for (_sTri* t : tris)
        IntersectMapSegAndTri3D(t, ptStart, ptEnd, vers, cons, dense, 0.01);
    return false;
}

// Cuts the triangle with the segment's vertical plane to get A-B, lifts the segment onto the
// triangle's plane as P-Q, and files their overlap as a piece. If A-B runs from x = 0 to 10 and
// P-Q from 4 to 20, the piece runs from 4 to 10. Returns 2 for a filed overlap, 3 when it shrinks
// to a point, and -1 for a triangle without a plane.
int CRkMeshTrans::IntersectMapSegAndTri3D(_sTri* pTri, CRkPoint3d const& ptStart, CRkPoint3d const& ptEnd,
                                          std::vector<_sVertex*>& vers, std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                          std::set<_sDenseTri*, CompDenseTri>& dense, double dTol) {
    CRkPoint3d const& C0 = *pTri->pVer[0];
    CRkPoint3d const& C1 = *pTri->pVer[1];
    CRkPoint3d const& C2 = *pTri->pVer[2];
    CGeoVector unitNormal, normal;
    double offset = 0.0;
    CRkPoint3d onPlane;
    if (!CRkSpaceMath::PlaneFromPoints(CGeoVector(C0), CGeoVector(C1), CGeoVector(C2), unitNormal, offset) ||
        !CRkSpaceMath::PlaneFromPointsEx(CGeoVector(C0), CGeoVector(C1), CGeoVector(C2), normal, onPlane))
        return -1;

    // The vertical plane of the segment.
    CGeoVector wallNormal;
    CRkPoint3d wallPoint;
    // A third point straight below the start makes the plane vertical. Ends that coincide in plan
    // leave the three points on one line, which gives no plane.
    const CRkPoint3d below(ptStart.x, ptStart.y, ptStart.z - 100.0);
    if (!CRkSpaceMath::PlaneFromPointsEx(CGeoVector(ptStart), CGeoVector(ptEnd), CGeoVector(below), wallNormal,
                                         wallPoint))
        return 0;
    const int planes = CRkSpaceMath::Test_State_Plane_And_Plane_3D(onPlane, normal, wallPoint, wallNormal);
    if (planes != 2)
        return planes;

    // Split records stay here until the overlap is confirmed, so that a triangle the segment
    // misses adds nothing to cons; each early exit below frees them.
    SplitRecordSet temp;
    CRkPoint3d A, B;
    const int cut = Test_Intersect_Tri_And_Plane_3D(pTri, wallPoint, wallNormal, A, B, temp, 1e-6);
    if (cut != 2) {
        FreeSplitRecords(temp);
        return cut;
    }
    // The segment's ends lifted vertically onto the triangle's plane.
    const CGeoVector up(0.0, 0.0, 1.0);
    CRkPoint3d P, Q;
    if (CRkSpaceMath::IntersectPlaneAndLine(unitNormal, offset, CGeoVector(ptStart), up, P) != 2 ||
        CRkSpaceMath::IntersectPlaneAndLine(unitNormal, offset, CGeoVector(ptEnd), up, Q) != 2) {
        FreeSplitRecords(temp);
        return 0;
    }
    CRkPoint3d X1, X2;
    const int overlap = CRkSpaceMath::Test_Insertsect_Seg_And_Seg_SamePL_3D(A, B, P, Q, X1, X2);
    if (overlap == 0) {
        FreeSplitRecords(temp);
        return 0;
    }
    if (overlap == 1)
        X2 = X1;
    // Snapping comes before the length test, since two ends drawn to the same corner leave no
    // piece.
    SnapToTriCorner(X1, pTri, dTol);
    SnapToTriCorner(X2, pTri, dTol);
    if (X1 == X2 || X1.Distance(X2) < 1e-6) {
        InsertVerInVec(vers, X1);
        FreeSplitRecords(temp);
        return 3;
    }
    _sVertex* V1 = InsertVerInVec(vers, X1);
    _sVertex* V2 = InsertVerInVec(vers, X2);
    FileSplitRecords(temp, V1, V2, cons);
    // Ends on an edge that the segment runs along (or meets without crossing) split that edge too, so the
    // triangle on its other side is split at the same vertices and the dug border has every point.
    FileEndOnTriEdge(pTri, V1, cons, dense);
    FileEndOnTriEdge(pTri, V2, cons, dense);
    if (V1 != V2)
        FileDensePiece(pTri, V1, V2, dense);
    return 2;
}

void CRkMeshTrans::SignTrisInPolygon(std::vector<CRkPoint3d> const& polygon) const {
    CRkMeshData& mesh = *pMesh;
    // Densification marks a triangle it could not split with -1. Without this reset such a
    // triangle would match neither class and survive both kinds of digging.
    for (_sTri* t : mesh.setTri)
        t->nSign = 0;
    std::vector<_sTri*> tris;
    if (!CRkMeshQuery(mesh).CollectNearPolygon(polygon, tris))
        return;
    for (_sTri* t : tris) {
        // The centroid stands for the whole triangle, which holds only once the sides are mesh
        // edges. Corners (0,0), (3,0) and (0,3) are tested at (1,1).
        const CRkPoint3d c((t->pVer[0]->x + t->pVer[1]->x + t->pVer[2]->x) / 3.0,
                           (t->pVer[0]->y + t->pVer[1]->y + t->pVer[2]->y) / 3.0, 0.0);
        if (RkWqdGeo::IsPtInPolygon(polygon, c, 1e-6) == 1)
            t->nSign = 1;
    }
}

}  // namespace WqdTriMesh
