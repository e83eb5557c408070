#pragma once

// The candidate pairs of two meshes' triangles, for the passes over them in this library: the visitor is
// called directly for each pair rather than through a function object (a pass visits many thousands).

#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkOctaTreeEx.h"

#include <algorithm>
#include <span>
#include <vector>

namespace WqdTriMesh {

namespace candidate_pairs {

// The bounding box of the triangle's corners: min x, y, z, max x, y, z.
inline void TriangleBox(_sTri const* t, double box[6]) {
    for (int k = 0; k < 3; ++k) {
        const double c[3] = {t->pVer[k]->x, t->pVer[k]->y, t->pVer[k]->z};
        for (int a = 0; a < 3; ++a) {
            box[a] = k == 0 ? c[a] : std::min(box[a], c[a]);
            box[a + 3] = k == 0 ? c[a] : std::max(box[a + 3], c[a]);
        }
    }
}

// Whether boxes a and b overlap or touch (CRkOctaTreeEx::IsBoxMeet's rule, inlined for the pair loop).
inline bool BoxesMeet(double const a[6], double const b[6]) {
    return !(a[0] > b[3] || b[0] > a[3] || a[1] > b[4] || b[1] > a[4] || a[2] > b[5] || b[2] > a[5]);
}

}  // namespace candidate_pairs

template <class Visit>
void CRkMeshBoolean::VisitCandidatePairs(CRkMeshData& A, CRkMeshData& B, Visit&& visit) {
    if (A.setTri.empty() || B.setTri.empty())
        return;
    const bool aIsS = A.TriNum() <= B.TriNum();
    CRkMeshData& S = aIsS ? A : B;
    CRkMeshData& L = aIsS ? B : A;
    if (!S.pOctTree)
        S.ResetOctTree();
    if (!L.pOctTree)
        L.ResetOctTree();
    if (!S.pOctTree || !L.pOctTree)
        return;
    // The candidates are the smaller mesh's triangles in the index nodes near the other index. The index
    // is left whole as the rebuild after a pruning search would make it: an index still as built is only
    // read; any other is pruned, then rebuilt at once, whatever the visitor does.
    std::vector<GeoTreeEx::_sOctaNode*> nodes;
    std::vector<GeoTreeEx::OctaNodeBox> boxed;
    // The pairs of candidate t: the items of L's nodes meeting t's box, node by node in search order.
    auto visitNodes = [&](_sTri* t, std::span<GeoTreeEx::OctaNodeBox const> near, double const box[6]) {
        for (GeoTreeEx::OctaNodeBox const& n : near) {
            if (!candidate_pairs::BoxesMeet(n.dBox, box))
                continue;
            for (void* other : n.pNode->vecItem) {
                if (!visit(t, static_cast<_sTri*>(other), aIsS))
                    return false;
            }
        }
        return true;
    };
    auto visitCandidate = [&](_sTri* t) {
        double box[6];
        candidate_pairs::TriangleBox(t, box);
        nodes.clear();
        L.pOctTree->GetNodesInBox(box[0], box[1], box[2], box[3], box[4], box[5], nodes);
        boxed.clear();
        for (GeoTreeEx::_sOctaNode* n : nodes)
            boxed.push_back({{n->dBox[0], n->dBox[1], n->dBox[2], n->dBox[3], n->dBox[4], n->dBox[5]}, n});
        return visitNodes(t, boxed, box);
    };
    if (S.IsOctTreeAsBuilt()) {
        // Node by node of S: L's nodes meeting the node's data box hold, in search order, those meeting the
        // box of any triangle within it; a triangle reaching outside it (moved since it was indexed) is
        // searched on its own.
        S.pOctTree->ForEachNodeNearTree(
            *L.pOctTree, [&](GeoTreeEx::_sOctaNode const* node, std::span<GeoTreeEx::OctaNodeBox const> near) {
                for (void* item : node->vecItem) {
                    _sTri* t = static_cast<_sTri*>(item);
                    double box[6];
                    candidate_pairs::TriangleBox(t, box);
                    const bool within = GeoTreeEx::CRkOctaTreeEx::IsBoxIn(box, node->dDataBox);
                    if (!(within ? visitNodes(t, near, box) : visitCandidate(t)))
                        return false;
                }
                return true;
            });
        return;
    }
    std::vector<void*> candidates;
    S.pOctTree->GetItemsNearTree(*L.pOctTree, candidates);
    S.ResetOctTree();
    for (void* item : candidates) {
        if (!visitCandidate(static_cast<_sTri*>(item)))
            return;
    }
}

}  // namespace WqdTriMesh
