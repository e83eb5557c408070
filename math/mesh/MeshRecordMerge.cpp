/*
 * Turns a piece found on a mesh triangle into split vertices on edges and segments on triangles.
 * The ends V1 and V2 pass by reference through the edge filing, which may swap either for a vertex
 * already on the edge, so neighbouring pieces share vertices by pointer. File a piece's ends
 * before the piece itself, so that its segment holds the final pointers.
 */
#include "math/mesh/MeshRecordMerge.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace WqdTriMesh {

namespace {

// Merges the piece end V into the split record X of the same edge.
void MergeIntoSplit(_sEdgeConVer* X, _sVertex*& V) {
    // Works on squared distances: 1e-4 here is 0.01 in length.
    std::vector<_sVertex*>& list = X->vecConVer;
    for (_sVertex* w : list) {
        if (w->Dist2(*V) < 1e-4) {
            V = w;
            return;
        }
    }
    // Without an edge start there is nothing to order by, so V goes last.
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
    // With vertices at 2 and 6 from the start and V at 5, the nearest is 6; 25 <= 36 puts V before
    // it, giving 2, 5, 6.
    _sVertex const* start = X->pConEdge->pVer1;
    const bool before = start->Dist2(*V) <= start->Dist2(*list[nearest]);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(before ? nearest : nearest + 1), V);
}

}  // namespace

void SnapToTriCorner(CRkPoint3d& p, _sTri const* t, double dSnap) {
    for (_sVertex const* corner : t->pVer) {
        if (std::fabs(p.x - corner->x) <= dSnap && std::fabs(p.y - corner->y) <= dSnap &&
            std::fabs(p.z - corner->z) <= dSnap) {
            p = *corner;
            return;
        }
    }
}

// Each vertex must belong to one record of the set; one shared by two would be deleted twice.
void FreeSplitRecords(SplitRecordSet& records) {
    for (_sEdgeConVer* r : records) {
        for (_sVertex* v : r->vecConVer)
            delete v;
        delete r;
    }
    records.clear();
}

void FileSplitRecords(SplitRecordSet& temp, _sVertex*& V1, _sVertex*& V2, SplitRecordSet& cons) {
    // In the order of their edges' ends (the set's own order is that of the edges' addresses): filing one
    // can change V1 or V2, which the next is compared with.
    std::vector<_sEdgeConVer*> records(temp.begin(), temp.end());
    // Records without an edge sort first and tie with each other, which keeps the ordering strict.
    std::sort(records.begin(), records.end(), [](_sEdgeConVer const* a, _sEdgeConVer const* b) {
        if (!a->pConEdge || !b->pConEdge)
            return !a->pConEdge && b->pConEdge;
        return CompEdge()(a->pConEdge, b->pConEdge);
    });
    for (_sEdgeConVer* E : records) {
        _sVertex* C = E->vecConVer.front();
        // Points at the caller's own end, so that a merge below changes V1 or V2 for the caller
        // too.
        _sVertex** V = nullptr;
        if (C->Dist2(*V1) < 1e-8)
            V = &V1;
        else if (C->Dist2(*V2) < 1e-8)
            V = &V2;
        // The record's own vertex goes in either case: the end replaces it, or the record is
        // dropped.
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
}

void FileEndOnTriEdge(_sTri const* tri, _sVertex*& V, SplitRecordSet& cons, DenseRecordSet& dense) {
    constexpr double kOnEdge2 = 1e-8;
    for (_sVertex const* corner : tri->pVer) {
        if (corner->Dist2(*V) < kOnEdge2)
            return;
    }
    for (int k = 0; k < 3; ++k) {
        // Relies on pEdge[k] joining pVer[k] and pVer[k + 1], wrapping round.
        _sEdge* edge = tri->pEdge[k];
        _sVertex const& a = *tri->pVer[k];
        _sVertex const& b = *tri->pVer[(k + 1) % 3];
        const CRkPoint3d ab = b - a;
        const double len2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        if (!edge || len2 <= 0.0)
            continue;
        const CRkPoint3d av = *V - a;
        // Position of V's projection along the edge: for a at 0, b at 4 and V at 1, t = 4 / 16 =
        // 0.25.
        const double t = (av.x * ab.x + av.y * ab.y + av.z * ab.z) / len2;
        if (t <= 0.0 || t >= 1.0 || V->Dist2(a + ab * t) >= kOnEdge2)
            continue;
        auto* record = new _sEdgeConVer;
        record->pConEdge = edge;
        record->vecConVer.push_back(V);
        auto placed = cons.insert(record);
        if (!placed.second) {
            delete record;
            MergeIntoSplit(*placed.first, V);
        }
        // A border edge has no twin, so nothing more is filed.
        if (_sTri* twin = edge->pTri1 == tri ? edge->pTri2 : edge->pTri1) {
            auto* twinRecord = new _sDenseTri;
            twinRecord->pTri = twin;
            if (!dense.insert(twinRecord).second)
                delete twinRecord;
        }
        return;
    }
}

void FileDensePiece(_sTri* tri, _sVertex* V1, _sVertex* V2, DenseRecordSet& dense) {
    _sDenseTri* record = new _sDenseTri;
    record->pTri = tri;
    record->vecConSeg.emplace_back(V1, V2);
    auto placed = dense.insert(record);
    if (placed.second)
        return;
    delete record;
    std::vector<_sSeg>& pieces = (*placed.first)->vecConSeg;
    for (_sSeg const& s : pieces) {
        // Ends are compared by address, not by position.
        if ((s.pVer1 == V1 && s.pVer2 == V2) || (s.pVer1 == V2 && s.pVer2 == V1))
            return;
    }
    pieces.emplace_back(V1, V2);
}

}  // namespace WqdTriMesh
