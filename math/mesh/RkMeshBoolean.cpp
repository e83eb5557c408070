// The intersection lines of two meshes: candidate pairs from the two octrees,
// the segment form with its yes/no tests, and the form written onto the
// triangles of the first mesh.

#include "math/mesh/RkMeshBoolean.h"

#include "math/mesh/RkMeshBooleanPairs.h"

#include "math/mesh/PointCellIndex.h"
#include "math/mesh/RkSpaceMath.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace WqdTriMesh {

namespace {

bool IsFiniteCrossing(CRkPoint3d const& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Appends the chained lines as runs of consecutive segments; a closed line ends at its first vertex.
void AppendLineSegments(std::vector<CRkPolyLine> const& lines, std::vector<CRkSeg3d>& segs) {
    for (CRkPolyLine const& line : lines) {
        std::vector<CRkPoint3d> const& p = line.vecVertex;
        if (p.size() < 2)
            continue;
        for (size_t i = 0; i + 1 < p.size(); ++i)
            segs.emplace_back(p[i], p[i + 1]);
        if (line.IsClosed())
            segs.emplace_back(p.back(), p.front());
    }
}

// Erases each point that lies within squared distance 1e-8 of an earlier one (the earliest of a group stays).
void RemoveRepeatedPoints(std::vector<CRkPoint3d>& pts) {
    for (size_t k = pts.size(); k-- > 0;) {
        for (size_t j = 0; j < k; ++j) {
            if (pts[j].Dist2(pts[k]) < 1e-8) {
                pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
    }
}

// Every item within squared distance 1e-8 of one of the sources takes its coordinates; the sources are
// compared in order, so a later match overwrites an earlier one.
template <class Items, class Sources>
void SnapItemsTo(Items& items, Sources const& sources) {
    for (CRkPoint3d& item : items) {
        for (CRkPoint3d const& source : sources) {
            if (source.Dist2(item) < 1e-8)
                item = source;
        }
    }
}

std::vector<CRkPoint3d> ChainVertices(_sTri const* t) {
    std::vector<CRkPoint3d> all;
    for (CRkPolyLine const& pl : t->vecPl)
        all.insert(all.end(), pl.vecVertex.begin(), pl.vecVertex.end());
    return all;
}

// The snap of IntersectTriAndTri3D (an end onto the first corner of t within 0.01 on every axis) where t
// belongs to the other mesh and T is the triangle that receives the crossing: taken only when that corner
// lies on T within 1e-4, the distance within which densification takes a line's end onto T's outline.
// A corner a few millimetres off T would carry the end off T too; T's densification would then refuse
// the line, and T would stay whole across the intersection line.
void SnapToCornersOn(CRkPoint3d& p, _sTri const* t, _sTri const* T) {
    for (_sVertex const* c : t->pVer) {
        if (std::fabs(p.x - c->x) <= 0.01 && std::fabs(p.y - c->y) <= 0.01 && std::fabs(p.z - c->z) <= 0.01) {
            const double d2 = CRkSpaceMath::CalDistPtToTri(*c, *T->pVer[0], *T->pVer[1], *T->pVer[2]);
            if (d2 >= 0.0 && d2 < 1e-8)
                p = *c;
            return;
        }
    }
}

}  // namespace

CRkMeshBoolean::CRkMeshBoolean() = default;

CRkMeshBoolean::~CRkMeshBoolean() = default;

void CRkMeshBoolean::ForEachCandidatePair(CRkMeshData& A, CRkMeshData& B,
                                          std::function<bool(_sTri*, _sTri*, bool)> const& visit) {
    VisitCandidatePairs(A, B, visit);
}

void CRkMeshBoolean::IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs) {
    segs.clear();
    std::vector<CRkSeg3d> pieces;
    SegmentRepeatFilter held;
    ForEachCandidatePair(A, B, [&](_sTri* t, _sTri* u, bool) {
        CRkPoint3d P, Q;
        if (CRkSpaceMath::Test_Intersect_Tri_And_Tri_3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], *u->pVer[0],
                                                        *u->pVer[1], *u->pVer[2], P, Q) == 2 &&
            P != Q && IsFiniteCrossing(P) && IsFiniteCrossing(Q) && held.AddIfNew(P, Q))
            pieces.emplace_back(P, Q);
        return true;
    });
    std::vector<CRkPolyLine> lines;
    CRkSeg3d::LinkSeg(pieces, lines);
    AppendLineSegments(lines, segs);
}

bool CRkMeshBoolean::IsIntersect(CRkMeshData& A, CRkMeshData& B) {
    bool crossing = false;
    ForEachCandidatePair(A, B, [&](_sTri* t, _sTri* u, bool) {
        CRkPoint3d P, Q;
        crossing = CRkSpaceMath::Test_Intersect_Tri_And_Tri_3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], *u->pVer[0],
                                                               *u->pVer[1], *u->pVer[2], P, Q) == 2 &&
                   P != Q;
        return !crossing;
    });
    return crossing;
}

bool CRkMeshBoolean::IsAThroughB(CRkMeshData& A, CRkMeshData& B) {
    std::vector<CRkSeg3d> segs;
    IntersectWith(A, B, segs);
    std::vector<CRkPolyLine> lines;
    if (!CRkSeg3d::LinkSeg(segs, lines) || lines.empty())
        return false;
    return std::all_of(lines.begin(), lines.end(), [](CRkPolyLine const& l) { return l.IsClosed(); });
}

void CRkMeshBoolean::IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sTri*>& tris) {
    std::vector<_sTri*> touched;
    ForEachCandidatePair(A, B, [&](_sTri* t, _sTri* u, bool bAIsS) {
        _sTri* T = bAIsS ? t : u;
        CRkPoint3d P, Q;
        int r = CRkSpaceMath::IntersectTriAndTri3D(*t->pVer[0], *t->pVer[1], *t->pVer[2], *u->pVer[0],
                                                   *u->pVer[1], *u->pVer[2], P, Q, 1e-6, bAIsS ? 0.01 : -1.0);
        // Ends snap onto corners of t; onto those of the other mesh only where they lie on T.
        if (!bAIsS && (r == 2 || r == 3)) {
            SnapToCornersOn(P, t, T);
            SnapToCornersOn(Q, t, T);
            r = P == Q || P.Distance(Q) < 1e-6 ? 3 : 2;
        }
        if (r == 2 && IsFiniteCrossing(P) && IsFiniteCrossing(Q)) {
            if (P.Dist2(Q) <= 1e-8)
                T->vecPt.push_back(P);
            else
                T->vecSeg.emplace_back(P, Q);
            touched.push_back(T);
        } else if (r == 1) {
            T->bMark = true;
        }
        return true;
    });
    // Each triangle once, in the store's order.
    std::sort(touched.begin(), touched.end(), RecordOrder());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    for (_sTri* T : touched) {
        RemoveRepeatedSegs(T->vecSeg);
        if (!T->vecSeg.empty())
            CRkSeg3d::LinkSeg(T->vecSeg, T->vecPl);
        T->vecSeg.clear();
        RemoveRepeatedPoints(T->vecPt);
        const std::vector<CRkPoint3d> chain = ChainVertices(T);
        for (size_t k = T->vecPt.size(); k-- > 0;) {
            const bool onChain = std::any_of(chain.begin(), chain.end(),
                                             [&](CRkPoint3d const& q) { return q.Dist2(T->vecPt[k]) < 1e-8; });
            if (onChain)
                T->vecPt.erase(T->vecPt.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }

    // A line running from one triangle into its neighbour must end on their common edge at the very same
    // coordinates in both: each triangle gives its points to the neighbours still open.
    std::unordered_map<_sTri*, size_t> position;
    for (size_t k = 0; k < touched.size(); ++k)
        position[touched[k]] = k;
    for (size_t k = touched.size(); k-- > 0;) {
        _sTri* T = touched[k];
        tris.push_back(T);
        const std::vector<CRkPoint3d> chain = ChainVertices(T);
        for (int e = 0; e < 3; ++e) {
            _sTri* N = A.FindTriCoEdge(T->pVer[e], T->pVer[(e + 1) % 3], T);
            auto found = N ? position.find(N) : position.end();
            if (found == position.end() || found->second >= k)
                continue;
            for (CRkPolyLine& pl : N->vecPl) {
                SnapItemsTo(pl.vecVertex, chain);
                SnapItemsTo(pl.vecVertex, T->vecPt);
            }
            SnapItemsTo(N->vecPt, chain);
            SnapItemsTo(N->vecPt, T->vecPt);
        }
    }
}

}  // namespace WqdTriMesh
