#include "math/mesh/RkDelaunay.h"

#include "math/interp/WQDCommFunc.h"
#include "math/mesh/GeoPolygon.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace WqdTriMesh {

namespace {

// Signed twice-area of a b c in x-y: positive when counter-clockwise.
double Orient(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

using VertexPair = std::pair<_sVertex*, _sVertex*>;

VertexPair Ordered(_sVertex* a, _sVertex* b) {
    return std::less<_sVertex*>()(b, a) ? VertexPair(b, a) : VertexPair(a, b);
}

// Appends a segment between each pair of neighbouring distinct vertices of the
// chain, and from the last back to the first when closed.
void AppendChainSegs(std::vector<_sVertex*> const& verts, bool bClosed, std::vector<_sSeg*>& segs) {
    for (size_t i = 0; i + 1 < verts.size(); ++i) {
        if (verts[i] != verts[i + 1])
            segs.push_back(new _sSeg(verts[i], verts[i + 1]));
    }
    if (bClosed && verts.back() != verts.front())
        segs.push_back(new _sSeg(verts.back(), verts.front()));
}

}  // namespace

bool CompVertex2D::operator()(CRkPoint3d const* a, CRkPoint3d const* b) const {
    const int c = WQDCommFunc::CompDouble2(a->x, b->x, dTol);
    if (c != 0)
        return c < 0;
    return WQDCommFunc::CompDouble2(a->y, b->y, dTol) < 0;
}

CRkDelaunay::CRkDelaunay(CRkMeshData& mesh, double dTol) : pMesh(&mesh), setVertex(CompVertex2D(dTol)) {}

CRkDelaunay::~CRkDelaunay() {
    for (CRkPolyLine* hole : vecHole)
        delete hole;
    for (_sSeg* seg : vecSeg)
        delete seg;
}

_sVertex* CRkDelaunay::AddVertex(CRkPoint3d const& pt) {
    return AddVertex(pt, -1);
}

_sVertex* CRkDelaunay::AddVertex(CRkPoint3d const& pt, int nTag) {
    _sVertex probe(pt);
    auto found = setVertex.find(&probe);
    if (found != setVertex.end())
        return *found;
    // A vertex the store already holds (it was filled before) is reused as it is.
    auto inStore = pMesh->setVertex.find(&probe);
    _sVertex* v;
    if (inStore != pMesh->setVertex.end()) {
        v = *inStore;
    } else {
        v = new _sVertex(pt);
        v->nID = nTag;
        pMesh->setVertex.insert(v);
        pMesh->UpdateExtent(*v);
    }
    setVertex.insert(v);
    return v;
}

bool CRkDelaunay::AddSegYS(std::vector<CRkPoint3d> const& pts, int nTag, bool bClosed) {
    if (pts.size() < 2)
        return false;
    std::vector<_sVertex*> verts;
    verts.reserve(pts.size());
    for (CRkPoint3d const& p : pts)
        verts.push_back(AddVertex(p, nTag));
    AppendChainSegs(verts, bClosed, vecSeg);
    return true;
}

bool CRkDelaunay::AddSegYS(std::vector<CRkPoint3d> const& pts, bool bClosed, bool bEndTag) {
    if (pts.size() < 2)
        return false;
    std::vector<_sVertex*> verts;
    verts.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        if (bEndTag)
            verts.push_back(AddVertex(pts[i], (i == 0 || i + 1 == pts.size()) ? 1 : 0));
        else
            verts.push_back(AddVertex(pts[i]));
    }
    AppendChainSegs(verts, bClosed, vecSeg);
    return true;
}

bool CRkDelaunay::AddHoleLine(std::vector<CRkPoint3d> const& pts) {
    if (pts.size() < 3)
        return false;
    AddSegYS(pts, true, false);
    CRkPolyLine* hole = new CRkPolyLine;
    hole->vecVertex = pts;
    hole->SetClosed(true);
    vecHole.push_back(hole);
    return true;
}

bool CRkDelaunay::SetOutline(std::vector<CRkPoint3d> const& pts) {
    if (pts.size() < 3)
        return false;
    std::vector<CRkPoint3d> kept;
    _sVertex* last = nullptr;
    for (CRkPoint3d const& p : pts) {
        _sVertex* v = AddVertex(p);
        if (v != last)
            kept.push_back(*v);
        last = v;
    }
    plOutline.vecVertex = kept;
    AddSegYS(pts, true, false);
    return true;
}

bool CRkDelaunay::SetOutline(std::vector<CRkPoint3d> const& pts, int nTag) {
    if (pts.size() < 3)
        return false;
    std::vector<CRkPoint3d> kept;
    _sVertex* last = nullptr;
    for (CRkPoint3d const& p : pts) {
        _sVertex* v = AddVertex(p, nTag);
        if (v != last)
            kept.push_back(*v);
        last = v;
    }
    plOutline.vecVertex = kept;
    AddSegYS(pts, nTag, true);
    return true;
}

void CRkDelaunay::SetIsCheckYS(bool b) {
    bCheckYS = b;
}

bool CRkDelaunay::IsNotMesh() const {
    return pMesh->setVertex.size() < 3;
}

void CRkDelaunay::RekeyAll() {
    pMesh->RekeyVertices();
    std::vector<_sVertex*> all(setVertex.begin(), setVertex.end());
    setVertex.clear();
    for (_sVertex* v : all)
        setVertex.insert(v);
}

void CRkDelaunay::TranslateCoord(bool bBack) {
    if (pMesh->setVertex.empty())
        return;
    if (!bBack) {
        ptOrigin.Set((pMesh->ptMin.x + pMesh->ptMax.x) / 2.0, (pMesh->ptMin.y + pMesh->ptMax.y) / 2.0, 0.0);
    }
    const double sign = bBack ? 1.0 : -1.0;
    const double dx = sign * ptOrigin.x, dy = sign * ptOrigin.y;
    pMesh->ptMin.x += dx;
    pMesh->ptMin.y += dy;
    pMesh->ptMax.x += dx;
    pMesh->ptMax.y += dy;
    for (_sVertex* v : pMesh->setVertex) {
        v->x += dx;
        v->y += dy;
    }
    for (CRkPolyLine* hole : vecHole)
        hole->Offset(ptOrigin, bBack);
    plOutline.Offset(ptOrigin, bBack);
    // Shifting can change tolerant comparisons by a rounding step: re-sort both sets.
    RekeyAll();
}

void CRkDelaunay::SetTriBound() {
    const CRkPoint3d mn = pMesh->ptMin, mx = pMesh->ptMax;
    const double w = std::max(mx.x - mn.x, mx.y - mn.y);
    const double cx = (mn.x + mx.x) / 2.0, cy = (mn.y + mx.y) / 2.0;
    pSuper[0] = AddVertex(CRkPoint3d(cx - 2.0 * w, cy - w, 0.0));
    pSuper[1] = AddVertex(CRkPoint3d(cx, cy + 2.0 * w, 0.0));
    pSuper[2] = AddVertex(CRkPoint3d(cx + 2.0 * w, cy - w, 0.0));
    pHint = pMesh->AddTri(pSuper[2], pSuper[1], pSuper[0]);
    if (!pHint)
        throw -1;
}

void CRkDelaunay::ResetHints() {
    pHint = nullptr;
    vecHintGrid.clear();
    nHintCells = 0;
    const CRkPoint3d mn = pMesh->ptMin, mx = pMesh->ptMax;
    const double w = std::max(mx.x - mn.x, mx.y - mn.y);
    const double n = static_cast<double>(pMesh->setVertex.size());
    if (!(w > 0.0) || n < 64.0)
        return;
    nHintCells = static_cast<long>(std::min(std::ceil(std::sqrt(n / 4.0)), 4096.0));
    dHintCell = w / static_cast<double>(nHintCells);
    ptHintMin = mn;
    vecHintGrid.assign(static_cast<size_t>(nHintCells * nHintCells), nullptr);
}

void CRkDelaunay::NoteHint(_sVertex* v, _sTri* t) {
    pHint = t;
    if (nHintCells == 0)
        return;
    const long i = std::clamp(static_cast<long>((v->x - ptHintMin.x) / dHintCell), 0L, nHintCells - 1);
    const long j = std::clamp(static_cast<long>((v->y - ptHintMin.y) / dHintCell), 0L, nHintCells - 1);
    vecHintGrid[static_cast<size_t>(i * nHintCells + j)] = v;
}

_sTri* CRkDelaunay::HintFor(double x, double y) const {
    // Vertices keep triangles while points are inserted, so a noted vertex always has one.
    if (nHintCells > 0 && std::isfinite(x) && std::isfinite(y)) {
        const long ci = std::clamp(static_cast<long>((x - ptHintMin.x) / dHintCell), 0L, nHintCells - 1);
        const long cj = std::clamp(static_cast<long>((y - ptHintMin.y) / dHintCell), 0L, nHintCells - 1);
        for (long ring = 0; ring <= 2; ++ring) {
            for (long i = ci - ring; i <= ci + ring; ++i) {
                for (long j = cj - ring; j <= cj + ring; ++j) {
                    if (i < 0 || j < 0 || i >= nHintCells || j >= nHintCells ||
                        (std::labs(i - ci) != ring && std::labs(j - cj) != ring))
                        continue;
                    _sVertex const* v = vecHintGrid[static_cast<size_t>(i * nHintCells + j)];
                    if (v && !v->setTri.empty())
                        return *v->setTri.begin();
                }
            }
        }
    }
    if (pHint && pMesh->setTri.count(pHint))
        return pHint;
    return nullptr;
}

_sTri* CRkDelaunay::FindTri(double x, double y) const {
    if (pMesh->setTri.empty())
        return nullptr;
    _sTri* t = HintFor(x, y);
    if (!t)
        t = *pMesh->setTri.begin();
    // The walk can circle on near-degenerate triangles: it is capped at the triangle count.
    const size_t cap = pMesh->setTri.size() + 8;
    for (size_t step = 0; step < cap; ++step) {
        const _sVertex *a = t->pVer[0], *b = t->pVer[1], *c = t->pVer[2];
        const int code = RkWqdGeo::TestPtInTri2D(x, y, a->x, a->y, b->x, b->y, c->x, c->y, false, 0.0);
        if (code < 1 || code > 3)
            return t;
        _sTri* next = t->pEdge[code - 1] ? t->pEdge[code - 1]->CoEdgeTri(t) : nullptr;
        if (!next)
            return nullptr;
        t = next;
    }
    return nullptr;
}

void CRkDelaunay::FindCircumTri(_sVertex const* v, _sTri* t, std::vector<_sTri*>& cavity) const {
    // Depth-first flood in the order edge 0, edge 1, edge 2, with an explicit stack.
    std::vector<_sTri*> stack{t};
    while (!stack.empty()) {
        _sTri* cur = stack.back();
        stack.pop_back();
        if (!cur || std::find(cavity.begin(), cavity.end(), cur) != cavity.end())
            continue;
        const _sVertex *a = cur->pVer[0], *b = cur->pVer[1], *c = cur->pVer[2];
        if (CRkPoint3d::IsPtIn3PCircle(v->x, v->y, a->x, a->y, b->x, b->y, c->x, c->y) == -1)
            continue;
        cavity.push_back(cur);
        for (int k = 2; k >= 0; --k) {
            _sTri* across = cur->pEdge[k] ? cur->pEdge[k]->CoEdgeTri(cur) : nullptr;
            if (across)
                stack.push_back(across);
        }
    }
}

bool CRkDelaunay::InsertPtIntoMesh(_sVertex* v) {
    _sTri* t = FindTri(v->x, v->y);
    if (!t)
        return false;
    std::vector<_sTri*> cavity;
    FindCircumTri(v, t, cavity);
    std::vector<VertexPair> edges;
    edges.reserve(cavity.size() * 3);
    for (_sTri* c : cavity) {
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(c->pVer[k], c->pVer[(k + 1) % 3]);
        pMesh->DelTri(c);
    }
    std::vector<VertexPair> boundary;
    for (size_t i = 0; i < edges.size(); ++i) {
        bool twice = false;
        for (size_t j = 0; j < edges.size() && !twice; ++j) {
            if (j != i && Ordered(edges[i].first, edges[i].second) == Ordered(edges[j].first, edges[j].second))
                twice = true;
        }
        if (!twice)
            boundary.push_back(edges[i]);
    }
    if (boundary.empty())
        return false;
    for (VertexPair const& e : boundary) {
        if (_sTri* added = pMesh->AddTri(e.first, e.second, v))
            NoteHint(v, added);
    }
    return true;
}

_sTri* CRkDelaunay::FindNextTri(_sTri* t, _sVertex* a, _sVertex* b, double x1, double y1, double x2, double y2) {
    if (!a || !b || !t)
        return nullptr;
    if (!RkWqdGeo::IsIntersectLineSeg(x1, y1, x2, y2, a->x, a->y, b->x, b->y, 0.0))
        return nullptr;
    _sTri* n = pMesh->FindTriCoEdge(pMesh->FindEdgeByVer(a, b, t), t);
    if (!n)
        return nullptr;
    pMesh->DelTri(t);
    return n;
}

bool CRkDelaunay::GetSegYsPoly(_sVertex* a, _sVertex* b, std::vector<_sVertex*>& polyA,
                               std::vector<_sVertex*>& polyB, _sVertex*& next) {
    next = nullptr;
    polyA.assign(1, a);
    polyB.assign(1, a);
    auto onSeg = [&](_sVertex const* p) { return RkWqdGeo::IsPtInSeg2DEx(p->x, p->y, a->x, a->y, b->x, b->y, 0.0); };
    auto finish = [&]() {
        std::reverse(polyB.begin(), polyB.end());
        if (polyA.size() < 3) {
            polyA.clear();
            polyB.clear();
            return false;
        }
        return true;
    };
    _sTri* n = nullptr;
    _sVertex *pA = nullptr, *pB = nullptr;
    const std::vector<_sTri*> around(a->setTri.begin(), a->setTri.end());
    for (_sTri* t : around) {
        int k = 0;
        while (k < 3 && t->pVer[k] != a)
            ++k;
        if (k == 3)
            continue;
        _sVertex* p = t->pVer[(k + 1) % 3];
        _sVertex* q = t->pVer[(k + 2) % 3];
        if (p == b || q == b) {
            next = b;
            polyA.clear();
            polyB.clear();
            return false;
        }
        if (onSeg(p)) {
            next = p;
            polyA.clear();
            polyB.clear();
            return false;
        }
        if (onSeg(q)) {
            next = q;
            polyA.clear();
            polyB.clear();
            return false;
        }
        n = FindNextTri(t, p, q, a->x, a->y, b->x, b->y);
        if (n) {
            polyA.push_back(p);
            polyB.push_back(q);
            pA = p;
            pB = q;
            break;
        }
    }
    if (!n)
        return finish();
    // Each step deletes one triangle, so the walk ends within the triangle count.
    for (size_t guard = pMesh->setTri.size() + 1; guard > 0; --guard) {
        _sVertex* r = nullptr;
        for (_sVertex* c : n->pVer) {
            if (c != pA && c != pB)
                r = c;
        }
        if (!r)
            break;
        if (r == b || onSeg(r)) {
            next = r;
            polyA.push_back(r);
            polyB.push_back(r);
            pMesh->DelTri(n);
            break;
        }
        if (_sTri* m = FindNextTri(n, pA, r, a->x, a->y, b->x, b->y)) {
            polyB.push_back(r);
            pB = r;
            n = m;
            continue;
        }
        if (_sTri* m = FindNextTri(n, pB, r, a->x, a->y, b->x, b->y)) {
            polyA.push_back(r);
            pA = r;
            n = m;
            continue;
        }
        break;
    }
    return finish();
}

bool CRkDelaunay::TriPolyDelaunay(std::vector<_sVertex*>& poly) {
    if (poly.size() < 3)
        return false;
    if (poly.size() == 3) {
        pMesh->AddTri(poly[0], poly[1], poly[2]);
        return true;
    }
    std::vector<CRkPoint3d> pts;
    pts.reserve(poly.size());
    for (_sVertex const* v : poly)
        pts.push_back(*v);
    std::vector<RkWqdGeo::_sTri_ID> tris;
    const bool ok = RkWqdGeo::CutEarByMinAngle(pts, tris);
    if (ok) {
        const int n = static_cast<int>(poly.size());
        for (RkWqdGeo::_sTri_ID const& id : tris) {
            if (id.nV1 < 0 || id.nV2 < 0 || id.nV3 < 0 || id.nV1 >= n || id.nV2 >= n || id.nV3 >= n)
                continue;
            pMesh->AddTri(poly[id.nV1], poly[id.nV2], poly[id.nV3]);
        }
    }
    return ok;
}

void CRkDelaunay::DealSegYS(_sSeg const* seg) {
    _sVertex* a = seg->pVer1;
    _sVertex* const b = seg->pVer2;
    std::vector<_sVertex*> polyA, polyB;
    // Every stretch ends at a vertex further along the segment: the vertex count bounds the loop.
    for (size_t guard = pMesh->setVertex.size() + 1; guard > 0 && a; --guard) {
        _sVertex* next = nullptr;
        if (GetSegYsPoly(a, b, polyA, polyB, next)) {
            TriPolyDelaunay(polyA);
            TriPolyDelaunay(polyB);
        }
        if (!next)
            break;
        mConstrained.insert(Ordered(a, next));
        if (next == b)
            break;
        a = next;
    }
}

int CRkDelaunay::BreakSeg(_sSeg*& s1, _sSeg*& s2, _sSeg*& s1a, _sSeg*& s1b, _sSeg*& s2a, _sSeg*& s2b) {
    if (s1->pVer1 == s2->pVer1 || s1->pVer1 == s2->pVer2 || s1->pVer2 == s2->pVer1 || s1->pVer2 == s2->pVer2)
        return 0;
    _sVertex const *a = s1->pVer1, *b = s1->pVer2, *c = s2->pVer1, *d = s2->pVer2;
    double x = 0.0, y = 0.0;
    if (RkWqdGeo::JH_GetInterPoint_LineSection_Ex(a->x, a->y, b->x, b->y, c->x, c->y, d->x, d->y, &x, &y,
                                                  setVertex.key_comp().dTol) != 1)
        return 0;
    const double len = RkWqdGeo::get_dist(b->x, b->y, a->x, a->y);
    const double z = len > 0.0 ? a->z + (b->z - a->z) * RkWqdGeo::get_dist(x, y, a->x, a->y) / len : a->z;
    _sVertex* X = AddVertex(CRkPoint3d(x, y, z));
    s1a = new _sSeg(s1->pVer1, X);
    s1b = new _sSeg(X, s1->pVer2);
    s2a = new _sSeg(s2->pVer1, X);
    s2b = new _sSeg(X, s2->pVer2);
    return 1;
}

void CRkDelaunay::PreDealForEdge() {
    if (!bCheckYS || vecSeg.empty())
        return;
    // Each split adds at most one vertex; the cap keeps a pathological input from running on.
    size_t budget = vecSeg.size() * vecSeg.size() * 4 + 1024;
    size_t i = 0;
    while (i < vecSeg.size() && budget > 0) {
        bool broke = false;
        for (size_t j = i + 1; j < vecSeg.size() && budget > 0; ++j, --budget) {
            _sSeg *s1a = nullptr, *s1b = nullptr, *s2a = nullptr, *s2b = nullptr;
            if (!BreakSeg(vecSeg[i], vecSeg[j], s1a, s1b, s2a, s2b))
                continue;
            delete vecSeg[j];
            delete vecSeg[i];
            vecSeg.erase(vecSeg.begin() + static_cast<std::ptrdiff_t>(j));
            vecSeg.erase(vecSeg.begin() + static_cast<std::ptrdiff_t>(i));
            for (_sSeg* piece : {s2a, s2b, s1a, s1b}) {
                if (piece->pVer1 != piece->pVer2)
                    vecSeg.push_back(piece);
                else
                    delete piece;
            }
            broke = true;
            break;
        }
        if (!broke)
            ++i;
    }
}

void CRkDelaunay::LegalizeEdges() {
    std::vector<VertexPair> queue;
    queue.reserve(pMesh->setEdge.size());
    for (_sEdge* e : pMesh->setEdge)
        queue.emplace_back(e->pVer1, e->pVer2);
    // Each flip strictly improves the triangulation in exact arithmetic; the cap guards rounding.
    size_t budget = 16 * (pMesh->setTri.size() + 16);
    while (!queue.empty() && budget > 0) {
        const VertexPair key = queue.back();
        queue.pop_back();
        if (mConstrained.count(Ordered(key.first, key.second)))
            continue;
        _sEdge probe(key.first, key.second);
        auto found = pMesh->setEdge.find(&probe);
        if (found == pMesh->setEdge.end())
            continue;
        _sEdge* e = *found;
        _sTri *t1 = e->pTri1, *t2 = e->pTri2;
        if (!t1 || !t2)
            continue;
        // t1 = (a, b, c) with a-b the edge in t1's orientation; d the far corner of t2.
        int k = 0;
        while (k < 3 && !((t1->pVer[k] == e->pVer1 && t1->pVer[(k + 1) % 3] == e->pVer2) ||
                          (t1->pVer[k] == e->pVer2 && t1->pVer[(k + 1) % 3] == e->pVer1)))
            ++k;
        if (k == 3)
            continue;
        _sVertex* a = t1->pVer[k];
        _sVertex* b = t1->pVer[(k + 1) % 3];
        _sVertex* c = t1->pVer[(k + 2) % 3];
        _sVertex* d = nullptr;
        for (_sVertex* v : t2->pVer) {
            if (v != a && v != b)
                d = v;
        }
        if (!d || d == c)
            continue;
        if (CRkPoint3d::IsPtIn3PCircle(d->x, d->y, a->x, a->y, b->x, b->y, c->x, c->y) != 1)
            continue;
        // The quadrilateral a d b c must be strictly convex for the flip to c-d.
        if (Orient(*c, *a, *d) <= 0.0 || Orient(*d, *b, *c) <= 0.0)
            continue;
        pMesh->DelTri(t1);
        pMesh->DelTri(t2);
        pMesh->AddTri(c, a, d);
        pMesh->AddTri(d, b, c);
        queue.emplace_back(a, d);
        queue.emplace_back(d, b);
        queue.emplace_back(b, c);
        queue.emplace_back(c, a);
        --budget;
    }
}

bool CRkDelaunay::Delaunay() {
    bool result = false;
    pHint = nullptr;
    try {
        TranslateCoord(false);
        PreDealForEdge();
        if (IsNotMesh())
            throw -1;
        pMesh->ClearTriData();
        if (pMesh->setVertex.size() == 3) {
            auto it = pMesh->setVertex.begin();
            _sVertex* a = *it++;
            _sVertex* b = *it++;
            _sVertex* c = *it;
            const double A = RkWqdGeo::GetTriAreaCW2D(a->x, a->y, b->x, b->y, c->x, c->y);
            if (std::fabs(A) < 1e-6)
                throw -1;
            if (A > 0.0)
                pMesh->AddTri(c, b, a);
            else
                pMesh->AddTri(a, b, c);
            result = pMesh->TriNum() != 0;
        } else {
            ResetHints();
            SetTriBound();
            const std::vector<_sVertex*> order(pMesh->setVertex.begin(), pMesh->setVertex.end());
            for (_sVertex* v : order) {
                if (v != pSuper[0] && v != pSuper[1] && v != pSuper[2])
                    InsertPtIntoMesh(v);
            }
            for (_sSeg const* seg : vecSeg)
                DealSegYS(seg);
            if (!vecSeg.empty())
                LegalizeEdges();
            std::vector<_sTri*> doomed;
            for (_sTri* t : pMesh->setTri) {
                for (_sVertex* v : t->pVer) {
                    if (v == pSuper[0] || v == pSuper[1] || v == pSuper[2]) {
                        doomed.push_back(t);
                        break;
                    }
                }
            }
            for (_sTri* t : doomed)
                pMesh->DelTri(t);
            doomed.clear();
            for (_sTri* t : pMesh->setTri) {
                const CRkPoint3d c((t->pVer[0]->x + t->pVer[1]->x + t->pVer[2]->x) / 3.0,
                                   (t->pVer[0]->y + t->pVer[1]->y + t->pVer[2]->y) / 3.0, 0.0);
                bool inHole = false;
                for (CRkPolyLine const* hole : vecHole) {
                    int nPos = 0;
                    if (hole->HitTest(c, nPos, 0.0) && nPos == 1) {
                        inHole = true;
                        break;
                    }
                }
                int nPos = 0;
                if (inHole || (plOutline.HitTest(c, nPos, 0.0) && nPos == 0))
                    doomed.push_back(t);
            }
            for (_sTri* t : doomed)
                pMesh->DelTri(t);
            for (auto it = setVertex.begin(); it != setVertex.end();) {
                if ((*it)->setTri.empty())
                    it = setVertex.erase(it);
                else
                    ++it;
            }
            pSuper[0] = pSuper[1] = pSuper[2] = nullptr;
            pMesh->DelVoidVet();
            result = pMesh->TriNum() != 0;
        }
    } catch (...) {
        result = false;
    }
    pHint = nullptr;
    vecHintGrid.clear();
    nHintCells = 0;
    mConstrained.clear();
    TranslateCoord(true);
    pMesh->ResetOctTree();
    return result;
}

}  // namespace WqdTriMesh
