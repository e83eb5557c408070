// Contours of a mesh at a height.

#include "math/mesh/PointCellIndex.h"
#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkSpaceMath.h"

#include <cmath>

namespace WqdTriMesh {

void CRkMeshBoolean::IntersectWith_Mesh_And_HorPlane(CRkMeshData const& mesh, double h,
                                                     std::vector<CRkPolyLine>& plines) {
    plines.clear();
    if (!std::isfinite(h) || mesh.setTri.empty())
        return;

    // Only the triangles of index nodes that meet a thin slab around the height are cut.
    std::vector<_sTri const*> candidates;
    if (mesh.pOctTree) {
        std::vector<GeoTreeEx::_sOctaNode*> nodes;
        mesh.pOctTree->GetNodesInBox(mesh.ptMin.x, mesh.ptMin.y, h - 1e-6, mesh.ptMax.x, mesh.ptMax.y, h + 1e-6,
                                     nodes);
        for (GeoTreeEx::_sOctaNode const* node : nodes) {
            for (auto it = node->vecItem.rbegin(); it != node->vecItem.rend(); ++it)
                candidates.push_back(static_cast<_sTri const*>(*it));
        }
    } else {
        candidates.assign(mesh.setTri.begin(), mesh.setTri.end());
    }

    std::vector<CRkSeg3d> pieces;
    std::vector<CRkTri3d> flat;
    for (_sTri const* t : candidates) {
        CRkPoint3d P, Q;
        const int r =
            CRkSpaceMath::Test_SPIntersect_Tri_And_Plane_3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], h, P, Q);
        if (r == 2 && P != Q)
            pieces.emplace_back(P, Q);
        else if (r == 1)
            flat.emplace_back(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
    }

    // A part of the mesh lying flat at the height is bounded by its outline.
    if (!flat.empty()) {
        CRkMeshData scratch(0.01);
        scratch.InputData(flat, true);
        CRkMeshQuery query(scratch);
        std::vector<CRkPolyLine> loops;
        query.GetOutline(loops);
        for (CRkPolyLine const& loop : loops) {
            std::vector<CRkPoint3d> const& p = loop.vecVertex;
            for (size_t i = 0; i + 1 < p.size(); ++i)
                pieces.emplace_back(p[i], p[i + 1]);
            if (loop.IsClosed() && p.size() >= 2)
                pieces.emplace_back(p.back(), p.front());
        }
    }

    // An edge lying in the plane comes from both its triangles and stays once.
    RemoveRepeatedSegs(pieces);
    if (!pieces.empty())
        CRkSeg3d::LinkSeg(pieces, plines);
}

}  // namespace WqdTriMesh
