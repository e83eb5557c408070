// Densification: a triangle replaced by a fan of smaller triangles holding
// given lines and points, by the triangle's own lists or by records.

#include "math/mesh/RkDelaunay.h"
#include "math/mesh/RkMeshTrans.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSpaceMath.h"
#include "math/mesh/RkTransReferent.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <unordered_set>

namespace WqdTriMesh {

using RkWqdGeo::CGeoVector;

namespace {

// The frame of the triangle's plane: false when the corners give no plane.
bool TriangleFrame(_sTri const* t, CRkTransReferent& frame) {
    CGeoVector normal;
    CRkPoint3d origin;
    if (!CRkSpaceMath::PlaneFromPoints(CGeoVector(*t->pVer[0]), CGeoVector(*t->pVer[1]), CGeoVector(*t->pVer[2]),
                                       normal, origin))
        return false;
    return frame.SetData(normal, origin);
}

// Whether one of the triangle's lines has two consecutive vertices at the edge's two ends (within 0.01).
bool LinesHoldEdge(_sTri const* t, _sEdge const* e) {
    for (CRkPolyLine const& pl : t->vecPl) {
        std::vector<CRkPoint3d> const& p = pl.vecVertex;
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const bool forward = p[i].Dist2(*e->pVer1) < 1e-4 && p[i + 1].Dist2(*e->pVer2) < 1e-4;
            const bool backward = p[i].Dist2(*e->pVer2) < 1e-4 && p[i + 1].Dist2(*e->pVer1) < 1e-4;
            if (forward || backward)
                return true;
        }
    }
    return false;
}

bool CarriesSign(_sTri const* t, int sign) {
    return t && std::find(t->vecSign.begin(), t->vecSign.end(), sign) != t->vecSign.end();
}

// The split record of edge e in cons, or null.
_sEdgeConVer const* SplitRecordOf(std::set<_sEdgeConVer*, CompEdgeConVer> const& cons, _sEdge* e) {
    if (!e)
        return nullptr;
    _sEdgeConVer probe;
    probe.pConEdge = e;
    auto found = cons.find(&probe);
    return found == cons.end() ? nullptr : *found;
}

}  // namespace

// --- vertices and sign numbers ---

_sVertex* CRkMeshTrans::FindSamePt(_sVertex const* pVertex) const {
    return pVertex ? VertexNear(*pVertex, false) : nullptr;
}

_sVertex* CRkMeshTrans::VertexNear(CRkPoint3d const& pt, bool bExactFirst) const {
    // The vertex set is ordered by x first wherever x differs by more than the set's tolerance t: every
    // vertex within 0.01 of the point lies after the position of a probe 0.01 + 2t to the left, and none
    // lies beyond the first vertex more than 0.01 + t to the right. Between the two, set order is kept.
    CRkMeshData::VertexSet const& set = pMesh->setVertex;
    const double t = pMesh->GetTolerance();
    _sVertex probe(CRkPoint3d(pt.x - 0.01 - 2.0 * t - 1e-9, pt.y, pt.z));
    _sVertex* first = nullptr;
    for (auto it = set.lower_bound(&probe); it != set.end(); ++it) {
        _sVertex* v = *it;
        if (v->x > pt.x + 0.01 + t + 1e-9)
            break;
        const double d2 = v->Dist2(pt);
        if (bExactFirst && d2 == 0.0)
            return v;
        if (d2 < 1e-4 && !first) {
            first = v;
            if (!bExactFirst)
                return v;
        }
    }
    return first;
}

int CRkMeshTrans::GetTriTwinSign(_sTri*& pTri, _sEdge const* pEdge) {
    CRkMeshData& mesh = *pMesh;
    _sTri* twin = mesh.FindTriCoEdge(pEdge, pTri);
    auto fresh = [&](bool bGiveTwin) {
        const int s = mesh.nSignNum++;
        if (bGiveTwin && !LinesHoldEdge(twin, pEdge))
            twin->vecSign.push_back(s);
        return s;
    };
    if (!twin)
        return fresh(false);
    if (twin->vecSign.empty())
        return fresh(true);
    // A number of the twin that neither of its other neighbours carries belongs to this line.
    std::vector<int> candidates = twin->vecSign;
    _sTri* across[2] = {nullptr, nullptr};
    int n = 0;
    for (_sEdge const* e : twin->pEdge) {
        if (e && e != pEdge && n < 2)
            across[n++] = mesh.FindTriCoEdge(e, twin);
    }
    for (size_t k = candidates.size(); k-- > 0;) {
        if (CarriesSign(across[0], candidates[k]) || CarriesSign(across[1], candidates[k]))
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (!candidates.empty())
        return candidates.front();
    return fresh(true);
}

// --- densification by the triangle's own lists ---

void CRkMeshTrans::DenseTri(_sTri* pTri) {
    DenseByLists(pTri);
}

bool CRkMeshTrans::DenseByLists(_sTri* pTri) {
    if (!pTri || pTri->vecPl.empty())
        return false;
    CRkMeshData& mesh = *pMesh;

    // The lines' vertices on or within 1e-4 of a side become side points of the outline (or its corners).
    CRkPolyLine outline;
    for (_sVertex const* v : pTri->pVer)
        outline.AddVertex(*v);
    outline.SetClosed(true);
    auto onSide = [&](CRkPoint3d& p, int a, int b) {
        if (p.Dist2(outline.vecVertex[a]) < 1e-8)
            p = outline.vecVertex[a];
        else if (p.Dist2(outline.vecVertex[b]) < 1e-8)
            p = outline.vecVertex[b];
        else
            outline.InsertVertex(static_cast<unsigned>(b), p);
    };
    for (CRkPolyLine& pl : pTri->vecPl) {
        const size_t n = pl.vecVertex.size();
        for (size_t i = 0; i < n; ++i) {
            CRkPoint3d p = pl.vecVertex[i];
            int a = 0, b = 0;
            const int hit = outline.HitTest(p, a, b);
            if (hit == 1) {
                p = outline.vecVertex[a];
            } else if (hit == 2) {
                onSide(p, a, b);
            } else {
                const size_t m = outline.vecVertex.size();
                size_t nearest = 0;
                double best = DBL_MAX;
                for (size_t k = 0; k < m; ++k) {
                    CRkPoint3d const &s = outline.vecVertex[k], &e = outline.vecVertex[(k + 1) % m];
                    const double d = CRkSpaceMath::Get_Dist_Point_To_LineSection3D_Adv(p.x, p.y, p.z, s.x, s.y, s.z,
                                                                                       e.x, e.y, e.z);
                    if (d < best) {
                        best = d;
                        nearest = k;
                    }
                }
                if (best < 1e-4) {
                    onSide(p, static_cast<int>(nearest), static_cast<int>((nearest + 1) % m));
                } else if (i == 0 || i + 1 == n) {
                    pTri->nSign = 1;  // a line that ends inside the triangle cannot be inserted
                    return false;
                }
            }
            pl.SetVertex(static_cast<unsigned>(i), p);
        }
    }

    CRkTransReferent frame;
    if (!TriangleFrame(pTri, frame)) {
        pTri->nSign = 1;
        return false;
    }
    // Three parallel lists: mesh vertex, its 3-D position, its position in the triangle's frame.
    std::vector<_sVertex*> verts;
    std::vector<CRkPoint3d> pts3, pts2;
    auto cornerAt = [&](CRkPoint3d const& p) -> _sVertex* {
        for (_sVertex* c : pTri->pVer) {
            if (*c == p)
                return c;
        }
        return nullptr;
    };
    auto take = [&](_sVertex* v) {
        CRkPoint3d q;
        if (!frame.Trans3DTo2D(q, *v))
            return false;
        verts.push_back(v);
        pts3.push_back(*v);
        pts2.push_back(q);
        return true;
    };
    for (CRkPoint3d& p : outline.vecVertex) {
        _sVertex* v = cornerAt(p);
        if (!v)
            v = mesh.MakeVertex(p);
        p = *v;
        if (!take(v)) {
            pTri->nSign = 1;
            return false;
        }
    }
    const size_t outlineCount = verts.size();

    // The scratch store is only read triangle by triangle: it needs no index.
    CRkMeshData scratch(0.01);
    CRkDelaunay triangulator(scratch, 0.01);
    triangulator.SetBuildIndex(false);
    triangulator.SetOutline(std::vector<CRkPoint3d>(pts2.begin(), pts2.end()));
    std::vector<std::vector<_sVertex*>> lineVerts;
    for (CRkPolyLine const& pl : pTri->vecPl) {
        std::vector<_sVertex*> line;
        std::vector<CRkPoint3d> line2;
        for (CRkPoint3d const& p : pl.vecVertex) {
            size_t k = 0;
            while (k < outlineCount && !(pts3[k] == p))
                ++k;
            if (k == outlineCount) {
                if (!take(mesh.MakeVertex(p))) {
                    pTri->nSign = 1;
                    return false;
                }
                k = verts.size() - 1;
            }
            line.push_back(verts[k]);
            line2.push_back(pts2[k]);
        }
        if (!line2.empty())
            triangulator.AddSegYS(line2, pl.IsClosed(), false);
        lineVerts.push_back(line);
    }
    for (CRkPoint3d const& p : pTri->vecPt) {
        _sVertex* v = cornerAt(p);
        if (!take(v ? v : mesh.MakeVertex(p))) {
            pTri->nSign = 1;
            return false;
        }
        triangulator.AddVertex(pts2.back());
    }
    if (!triangulator.Delaunay()) {
        pTri->nSign = 1;
        return false;
    }

    std::vector<CRkTri3d> result;
    scratch.OutputData(result);
    if (result.size() == 1 && outlineCount > 3) {
        pTri->nSign = 1;
        return false;
    }
    // Each result corner is the first collected point equal to it; a point the triangulator made itself
    // (where two lines cross) becomes a new vertex at its place in the triangle's plane.
    std::vector<std::array<_sVertex*, 3>> fan;
    for (CRkTri3d const& t : result) {
        std::array<_sVertex*, 3> corners{};
        for (int c = 0; c < 3; ++c) {
            auto found = std::find_if(pts2.begin(), pts2.end(), [&](CRkPoint3d const& q) { return q == t.pt[c]; });
            if (found != pts2.end()) {
                corners[c] = verts[static_cast<size_t>(found - pts2.begin())];
                continue;
            }
            CRkPoint3d p;
            if (!frame.Trans2DTo3D(p, t.pt[c])) {
                pTri->nSign = 1;
                return false;
            }
            take(mesh.MakeVertex(p));
            corners[c] = verts.back();
        }
        fan.push_back(corners);
    }

    // The old triangle goes first, so that the fan's triangles take its place in the edges' slots.
    const bool mark = pTri->bMark;
    mesh.DelTri(pTri);
    pTri = nullptr;
    std::vector<_sTri*> created;
    for (auto const& c : fan) {
        if (_sTri* t = mesh.AddTri(c[0], c[1], c[2])) {
            t->bMark = mark;
            created.push_back(t);
        }
    }

    // Line vertices left without a triangle (merged away by the triangulator) leave the mesh, each once.
    std::unordered_set<_sVertex*> unused;
    for (std::vector<_sVertex*>& line : lineVerts) {
        for (size_t k = line.size(); k-- > 0;) {
            if (line[k]->setTri.empty()) {
                unused.insert(line[k]);
                line.erase(line.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    for (_sVertex* v : unused)
        mesh.DelVoidVet(v);

    // The two triangles on either side of an inserted piece share a new sign number; a piece along a side
    // of the old triangle takes its number from the neighbour there.
    for (std::vector<_sVertex*> const& line : lineVerts) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            _sVertex* a = line[k];
            _sVertex* b = line[k + 1];
            std::vector<_sTri*> both;
            for (_sTri* t : created) {
                const bool hasA = std::find(std::begin(t->pVer), std::end(t->pVer), a) != std::end(t->pVer);
                const bool hasB = std::find(std::begin(t->pVer), std::end(t->pVer), b) != std::end(t->pVer);
                if (hasA && hasB)
                    both.push_back(t);
            }
            if (both.size() == 2) {
                both[0]->vecSign.push_back(mesh.nSignNum);
                both[1]->vecSign.push_back(mesh.nSignNum);
                ++mesh.nSignNum;
            } else if (both.size() == 1) {
                _sTri* t = both[0];
                t->vecSign.push_back(GetTriTwinSign(t, mesh.FindEdgeByVer(a, b, t)));
            }
        }
    }
    return true;
}

// --- densification by a record ---

void CRkMeshTrans::DenseTri(_sDenseTri* pDense, std::set<_sEdgeConVer*, CompEdgeConVer> const& cons) {
    DenseByRecord(pDense, cons);
}

bool CRkMeshTrans::DenseByRecord(_sDenseTri* pDense, std::set<_sEdgeConVer*, CompEdgeConVer> const& cons) {
    if (!pDense || !pDense->pTri)
        return false;
    CRkMeshData& mesh = *pMesh;
    _sTri* T = pDense->pTri;

    // The outline: each corner followed by the split vertices of the edge that starts there.
    DenseLists& lists = m_denseLists;
    std::vector<_sVertex*>& outline = lists.outline;
    outline.clear();
    for (int k = 0; k < 3; ++k) {
        outline.push_back(T->pVer[k]);
        if (_sEdgeConVer const* split = SplitRecordOf(cons, T->pEdge[k])) {
            std::vector<_sVertex*> const& on = split->vecConVer;
            if (split->pConEdge->pVer1 == T->pVer[k])
                outline.insert(outline.end(), on.begin(), on.end());
            else
                outline.insert(outline.end(), on.rbegin(), on.rend());
        }
    }
    CRkTransReferent frame;
    if (!TriangleFrame(T, frame)) {
        T->nSign = -1;
        return false;
    }

    // Every point becomes a mesh vertex within 0.01 of it, or a new one; list index = triangulator tag.
    // The record's vertex then takes the position of the mesh vertex it became, and a vertex at exactly
    // a record vertex's position is taken before any other: a record vertex shared by several pieces and
    // triangles so becomes one mesh vertex for all of them, and an intersection line stays unbroken where
    // vertices crowd within 0.01 of each other (the first vertex in set order could otherwise change as
    // vertices are added, breaking the line between two pieces).
    std::vector<_sVertex*>& list = lists.vertices;
    std::vector<CRkPoint3d>& list2 = lists.points;
    list.clear();
    list2.clear();
    auto vertexFor = [&](_sVertex* p) {
        _sVertex* v = VertexNear(*p, true);
        if (!v)
            v = mesh.MakeVertex(*p);
        if (p != T->pVer[0] && p != T->pVer[1] && p != T->pVer[2])
            static_cast<CRkPoint3d&>(*p) = *v;
        CRkPoint3d q;
        frame.Trans3DTo2D(q, *v);
        list.push_back(v);
        list2.push_back(q);
        return v;
    };
    std::vector<std::pair<_sVertex*, _sVertex*>>& pieces = lists.pieces;
    pieces.clear();
    for (_sSeg const& s : pDense->vecConSeg) {
        _sVertex* a = vertexFor(s.pVer1);
        _sVertex* b = vertexFor(s.pVer2);
        pieces.emplace_back(a, b);
    }
    const size_t segmentEnds = list.size();
    std::vector<CRkPoint3d>& outline2 = lists.outlinePoints;
    outline2.clear();
    for (_sVertex* p : outline) {
        vertexFor(p);
        outline2.push_back(list2.back());
    }

    // The scratch store is only read triangle by triangle: it needs no index, and the triangles outside
    // the outline are skipped there rather than deleted. Store and triangulator are kept from one triangle
    // to the next (emptied, not rebuilt).
    if (m_triangulator) {
        m_triangulator->Reset();
    } else {
        m_scratch = std::make_unique<CRkMeshData>(0.0);
        m_triangulator = std::make_unique<CRkDelaunay>(*m_scratch, 0.0);
        m_triangulator->SetBuildIndex(false);
        m_triangulator->SetKeepOuter(true);
    }
    CRkMeshData& scratch = *m_scratch;
    CRkDelaunay& triangulator = *m_triangulator;
    for (size_t i = 0; i < list.size(); ++i)
        triangulator.AddVertex(list2[i], static_cast<int>(i));
    std::vector<CRkPoint3d>& piece = lists.piece;
    piece.resize(2);
    for (size_t i = 0; i < segmentEnds; i += 2) {
        piece[0] = list2[i];
        piece[1] = list2[i + 1];
        triangulator.AddSegYS(piece, false, false);
    }
    triangulator.SetOutline(outline2);
    if (!triangulator.Delaunay()) {
        T->nSign = -1;
        return false;
    }

    // The fan by list index; a point the triangulator made itself (where two pieces cross) becomes a new
    // vertex at its place in the triangle's plane.
    std::vector<std::array<_sVertex*, 3>>& fan = lists.fan;
    fan.clear();
    // The outer triangles are listed in the store's order: one walk along both skips them.
    std::vector<_sTri*> const& outer = triangulator.OuterTriangles();
    size_t nextOuter = 0;
    for (_sTri const* t : scratch.setTri) {
        if (nextOuter < outer.size() && outer[nextOuter] == t) {
            ++nextOuter;
            continue;
        }
        std::array<_sVertex*, 3> corners{};
        for (int c = 0; c < 3; ++c) {
            const int id = t->pVer[c]->nID;
            if (id >= 0 && static_cast<size_t>(id) < list.size()) {
                corners[c] = list[static_cast<size_t>(id)];
                continue;
            }
            CRkPoint3d p;
            if (!frame.Trans2DTo3D(p, *t->pVer[c])) {
                T->nSign = -1;
                return false;
            }
            corners[c] = mesh.MakeVertex(p);
        }
        fan.push_back(corners);
    }

    const int visit = T->nVisit;
    mesh.DelTri(T);
    for (auto const& c : fan) {
        _sTri* t = mesh.AddTri(c[0], c[1], c[2]);
        if (t && visit == 5)
            t->nVisit = 5;
    }
    // The mesh edges along the inserted pieces are marked.
    for (auto const& [a, b] : pieces) {
        _sEdge key(a, b);
        auto found = mesh.setEdge.find(&key);
        if (a != b && found != mesh.setEdge.end())
            (*found)->bMark = true;
    }
    return true;
}

}  // namespace WqdTriMesh
