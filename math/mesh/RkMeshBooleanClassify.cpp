// Classifying, cutting, splitting and uniting meshes: the intersection lines
// of A are inserted into B, and B's triangles are sorted by where they lie
// relative to A.

#include "math/mesh/RkMeshBoolean.h"
#include "math/mesh/RkMeshQuery.h"
#include "math/mesh/RkMeshTrans.h"

namespace WqdTriMesh {

namespace {

// Appends the lines of the triangle's vecPl as segments (closing segment included for closed lines).
void AppendTriangleLines(_sTri const* t, std::vector<CRkSeg3d>& segs) {
    for (CRkPolyLine const& pl : t->vecPl) {
        std::vector<CRkPoint3d> const& p = pl.vecVertex;
        if (p.size() < 2)
            continue;
        for (size_t i = 0; i + 1 < p.size(); ++i)
            segs.emplace_back(p[i], p[i + 1]);
        if (pl.IsClosed())
            segs.emplace_back(p.back(), p.front());
    }
}

// Without crossings B lies wholly on one side of A: its first triangle decides, and all of B goes to the front
// of list 1 (outside) or list 2 (inside); any other answer leaves the lists alone.
void ClassifyWhole(CRkMeshData& A, CRkMeshData& B, std::vector<_sTri*>& list1, std::vector<_sTri*>& list2) {
    if (B.setTri.empty())
        return;
    _sTri const* first = *B.setTri.begin();
    const CRkMeshQuery::eTriHitMesh c = CRkMeshQuery(A).HitTestTri(*first->pVer[0], *first->pVer[1], *first->pVer[2]);
    if (c == CRkMeshQuery::eTriHitOut)
        list1.insert(list1.begin(), B.setTri.begin(), B.setTri.end());
    else if (c == CRkMeshQuery::eTriHitIn)
        list2.insert(list2.begin(), B.setTri.begin(), B.setTri.end());
}

std::vector<CRkTri3d> AsTriangles(std::vector<_sTri*> const& tris) {
    std::vector<CRkTri3d> out;
    out.reserve(tris.size());
    for (_sTri const* t : tris)
        out.emplace_back(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
    return out;
}

}  // namespace

bool CRkMeshBoolean::ClassifyMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                                  std::vector<_sTri*>& list1, std::vector<_sTri*>& list2, std::vector<_sTri*>& list3,
                                  std::vector<_sTri*>& list4, std::vector<_sTri*>& list5, std::vector<_sTri*>& list6,
                                  std::vector<std::wstring>& texts, CRkTri3d& seed) {
    std::vector<_sTri*> touched;
    IntersectWith(B, A, touched);
    if (touched.empty()) {
        ClassifyWhole(A, B, list1, list2);
        return true;
    }
    B.ResetSign();
    CRkMeshTrans trans(B);
    for (_sTri* t : touched) {
        AppendTriangleLines(t, segs);
        trans.DenseTri(t);
    }
    for (std::vector<_sTri*>* list : {&list1, &list2, &list3, &list4, &list5})
        list->clear();
    trans.SortTrisBySign(A, list1, list2, list3, list4, list5, list6, texts, seed);
    B.ResetSign();
    return true;
}

bool CRkMeshBoolean::ClassifyMesh_New(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                                      std::vector<_sTri*>& list1, std::vector<_sTri*>& list2,
                                      std::vector<_sTri*>& list3, std::vector<_sTri*>& list4,
                                      std::vector<_sTri*>& list5, std::vector<_sTri*>& list6,
                                      std::vector<std::wstring>& texts, CRkTri3d& seed) {
    if (B.setTri.empty())
        return true;
    if (A.setTri.empty()) {
        list1.insert(list1.begin(), B.setTri.begin(), B.setTri.end());
        return true;
    }
    std::vector<_sVertex*> verts;
    std::set<_sEdgeConVer*, CompEdgeConVer> cons;
    std::set<_sDenseTri*, CompDenseTri> dense;
    IntersectWith(B, A, verts, cons, dense);
    if (dense.empty()) {
        ClassifyWhole(A, B, list1, list2);
    } else {
        B.ResetSign();
        CRkMeshTrans trans(B);
        std::vector<_sTri*> failed;
        for (_sDenseTri* record : dense) {
            for (_sSeg const& s : record->vecConSeg)
                segs.emplace_back(*s.pVer1, *s.pVer2);
            if (!trans.DenseByRecord(record, cons))
                failed.push_back(record->pTri);
        }
        // The split records hold vertices of the list, deleted below; only the records go here.
        for (_sEdgeConVer* r : cons)
            delete r;
        for (_sDenseTri* r : dense)
            delete r;
        for (std::vector<_sTri*>* list : {&list1, &list2, &list3, &list4, &list5})
            list->clear();
        // A triangle that could not be densified still holds an uninserted line: it is left unclassified,
        // and no region grows across it.
        for (_sTri* t : failed)
            t->nSign = 1;
        trans.SortTrisByEdge(A, list1, list2, list3, list4, list5, list6, texts, seed);
        B.ResetSign();
    }
    for (_sVertex* v : verts)
        delete v;
    return true;
}

bool CRkMeshBoolean::ClassifyMesh_Out(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                                      std::vector<CRkTri3d>& out1, std::vector<CRkTri3d>& out2,
                                      std::vector<CRkTri3d>& out3, std::vector<CRkTri3d>& out4,
                                      std::vector<CRkTri3d>& out5, std::vector<CRkTri3d>& out6,
                                      std::vector<std::wstring>& texts, CRkTri3d& seed) {
    std::vector<_sTri*> lists[6];
    ClassifyMesh_New(A, B, segs, lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], texts, seed);
    std::vector<CRkTri3d>* outs[6] = {&out1, &out2, &out3, &out4, &out5, &out6};
    for (int k = 0; k < 6; ++k) {
        const std::vector<CRkTri3d> tris = AsTriangles(lists[k]);
        outs[k]->insert(outs[k]->end(), tris.begin(), tris.end());
    }
    return true;
}

bool CRkMeshBoolean::CutMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs, bool bInside) {
    std::vector<_sTri*> lists[6];
    std::vector<std::wstring> texts;
    CRkTri3d seed;
    ClassifyMesh(A, B, segs, lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], texts, seed);
    // Each list from its last entry to its first.
    for (int k : {2, 3, 4, bInside ? 1 : 0}) {
        for (auto it = lists[k].rbegin(); it != lists[k].rend(); ++it)
            B.DelTri(*it);
    }
    return true;
}

bool CRkMeshBoolean::CutMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs, CRkPoint3d const& pt) {
    if (!CRkMeshQuery(B).FindTriHoldingPt(pt))
        return false;
    std::vector<_sTri*> touched;
    IntersectWith(B, A, touched);
    if (touched.empty())
        return true;
    // B as it was, to be put back should the side at the point not be found.
    CRkMeshData before(B.GetTolerance());
    B.OutputData(before);
    const size_t segsBefore = segs.size();
    B.ResetSign();
    CRkMeshTrans trans(B);
    for (_sTri* t : touched) {
        AppendTriangleLines(t, segs);
        trans.DenseTri(t);
    }
    std::vector<_sTri*> side;
    if (!trans.GetOneSideTrisByOnePt(pt, side)) {
        before.OutputData(B);
        segs.resize(segsBefore);
        return false;
    }
    for (auto it = side.rbegin(); it != side.rend(); ++it)
        B.DelTri(*it);
    B.ResetSign();
    return true;
}

bool CRkMeshBoolean::SplitMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                               std::vector<CRkTri3d>& outside, std::vector<CRkTri3d>& inside) {
    std::vector<_sTri*> lists[6];
    std::vector<std::wstring> texts;
    CRkTri3d seed;
    ClassifyMesh_New(A, B, segs, lists[0], lists[1], lists[2], lists[3], lists[4], lists[5], texts, seed);
    outside = AsTriangles(lists[0]);
    inside = AsTriangles(lists[1]);
    return true;
}

void CRkMeshBoolean::UniteMesh(CRkMeshData& A, CRkMeshData& B) {
    CGeDataTriMesh record;
    A.OutputData(record);
    B.InputData(record, false);
}

}  // namespace WqdTriMesh
