// The constraint handling of the triangulator: crossing constraints split
// before or while they are recovered, each constraint recovered as a chain of
// edges by walking along it, and the Delaunay flips outside the constraints.

#include "math/mesh/RkDelaunay.h"

#include "math/mesh/RkDelaunayDetail.h"
#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <utility>

namespace WqdTriMesh {

using namespace cdt_detail;

bool CRkDelaunay::IsConstrained(_sVertex* a, _sVertex* b) const {
    return mConstrained.count(CdtOrdered(a, b)) != 0;
}

void CRkDelaunay::Constrain(_sVertex* a, _sVertex* b, int nKind) {
    mConstrained.append(CdtOrdered(a, b), nKind);
}

std::vector<int> CRkDelaunay::Unconstrain(_sVertex* a, _sVertex* b) {
    return mConstrained.take(CdtOrdered(a, b));
}

CRkDelaunay::StretchWalk CRkDelaunay::WalkStretch(Stretch const& s) const {
    StretchWalk w;
    _sVertex* const a = s.a;
    _sVertex* const b = s.b;
    auto forward = [&](_sVertex const* v) {
        return (v->x - a->x) * (b->x - a->x) + (v->y - a->y) * (b->y - a->y) > 0.0;
    };
    // A vertex exactly on the carrier, strictly between a and b, when the carrier is not a-b itself.
    const Carrier& c = s.cCarrier;
    const bool bent = !(c.ptFrom.x == a->x && c.ptFrom.y == a->y && c.ptTo.x == b->x && c.ptTo.y == b->y);
    auto onCarrier = [&](_sVertex const* v) {
        return bent && RkWqdGeo::Orient2D(c.ptFrom, c.ptTo, *v) == 0 && forward(v) &&
               (v->x - b->x) * (a->x - b->x) + (v->y - b->y) * (a->y - b->y) > 0.0;
    };
    auto split = [&](_sVertex* v) {
        w.eOutcome = StretchWalk::Split;
        w.pStop = v;
        return w;
    };
    // The triangle around a through whose far edge the segment leaves a, or an edge along it.
    _sTri* t = nullptr;
    _sVertex *p = nullptr, *q = nullptr;
    for (_sTri* around : a->setTri) {
        const int k = CdtCornerOf(around, a);
        _sVertex* sp = around->pVer[(k + 1) % 3];
        _sVertex* sq = around->pVer[(k + 2) % 3];
        if (sp == b || sq == b) {
            w.eOutcome = StretchWalk::Edge;
            w.pStop = b;
            return w;
        }
        const int op = RkWqdGeo::Orient2D(*a, *b, *sp);
        const int oq = RkWqdGeo::Orient2D(*a, *b, *sq);
        for (auto [v, o] : {std::pair{sp, op}, std::pair{sq, oq}}) {
            if (o == 0 && forward(v)) {
                w.eOutcome = StretchWalk::Vertex;
                w.pStop = v;
                return w;
            }
            if (onCarrier(v))
                return split(v);
        }
        if (op < 0 && oq > 0) {
            t = around;
            p = sp;
            q = sq;
            break;
        }
    }
    if (!t)
        return w;
    w.vecTri.push_back(t);
    w.vecRight.push_back(p);
    w.vecLeft.push_back(q);
    // Each step crosses one edge p-q (p right of a->b, q left) into the next triangle.
    for (size_t guard = pMesh->TriCount() + 1; guard > 0; --guard) {
        if (IsConstrained(p, q)) {
            w.eOutcome = StretchWalk::Blocked;
            w.pBlock[0] = p;
            w.pBlock[1] = q;
            return w;
        }
        const int k = CdtEdgeOf(t, p, q);
        _sTri* n = k >= 0 ? CdtAcross(t, k) : nullptr;
        if (!n)
            return w;
        w.vecTri.push_back(n);
        _sVertex* r = n->pVer[(CdtEdgeOf(n, p, q) + 2) % 3];
        const int o = RkWqdGeo::Orient2D(*a, *b, *r);
        if (o == 0) {
            // r is b or lies on the segment before it (a vertex cannot lie inside the edges around b).
            w.eOutcome = StretchWalk::Cavity;
            w.pStop = r;
            return w;
        }
        if (onCarrier(r))
            return split(r);
        if (o > 0) {
            w.vecLeft.push_back(r);
            q = r;
        } else {
            w.vecRight.push_back(r);
            p = r;
        }
        t = n;
    }
    return w;
}

bool CRkDelaunay::TriPolyDelaunay(std::vector<_sVertex*>& poly) {
    // poly is a counter-clockwise loop closed by its last-to-first side, all other vertices strictly on
    // one side of that side. Each sub-polygon takes the triangle on its closing side whose circumcircle
    // holds none of its vertices (the constrained Delaunay choice); that choice never makes a flat
    // triangle, whatever the shape.
    if (poly.size() < 3)
        return false;
    std::vector<std::pair<size_t, size_t>> jobs{{0, poly.size() - 1}};
    while (!jobs.empty()) {
        const auto [lo, hi] = jobs.back();
        jobs.pop_back();
        if (hi - lo < 2)
            continue;
        size_t c = lo + 1;
        for (size_t i = lo + 2; i < hi; ++i) {
            if (RkWqdGeo::InCircle2D(*poly[lo], *poly[c], *poly[hi], *poly[i]) > 0)
                c = i;
        }
        AddRecoveryTri(poly[lo], poly[c], poly[hi]);
        jobs.emplace_back(c, hi);
        jobs.emplace_back(lo, c);
    }
    return true;
}

void CRkDelaunay::SplitAtCrossing(Stretch const& s, StretchWalk const& w, std::vector<Stretch>& work) {
    _sVertex* p = w.pBlock[0];
    _sVertex* q = w.pBlock[1];
    _sVertex* a = s.a;
    _sVertex* b = s.b;
    // The crossing of a-b with the constraint edge p-q; its z on p-q, the constraint recovered first.
    double x = 0.0, y = 0.0;
    CdtCrossing(*a, *b, *p, *q, x, y);
    const CRkPoint3d X(x, y, CdtZOn(*p, *q, x, y));

    _sVertex* v = FindNearVertex(X, true);
    if (!v) {
        v = NewVertex(X, -1);
        if (!InsertSplitting(v, w.vecTri.back())) {
            // Rounding put the crossing where no new vertex fits (on a corner): use the nearer end of p-q.
            GridErase(v);
            EraseFromSetVertex(v);
            pMesh->DelVoidVet(v);
            v = X.Distance2d(*p) <= X.Distance2d(*q) ? p : q;
        }
    }
    mFixed.insert(v);
    const std::vector<int> kinds = Unconstrain(p, q);
    // Last in, first out: the crossed constraint's halves are recovered before a's.
    work.push_back({v, b, s.nKind, s.cCarrier});
    work.push_back({a, v, s.nKind, s.cCarrier});
    const Carrier crossed{*p, *q};
    for (int kind : kinds) {
        work.push_back({v, q, kind, crossed});
        work.push_back({p, v, kind, crossed});
    }
}

void CRkDelaunay::RecoverStretch(Stretch s, std::vector<Stretch>& work) {
    // Every straight run ends at a vertex further along the segment: the vertex count bounds the loop.
    for (size_t guard = pMesh->setVertex.size() + 1; guard > 0 && s.a != s.b; --guard) {
        const StretchWalk w = WalkStretch(s);
        switch (w.eOutcome) {
        case StretchWalk::Edge:
            Constrain(s.a, s.b, s.nKind);
            return;
        case StretchWalk::Vertex:
            Constrain(s.a, w.pStop, s.nKind);
            s.a = w.pStop;
            break;
        case StretchWalk::Cavity: {
            for (_sTri* t : w.vecTri)
                pMesh->DelTri(t);
            std::vector<_sVertex*> right{s.a}, left{w.pStop};
            right.insert(right.end(), w.vecRight.begin(), w.vecRight.end());
            right.push_back(w.pStop);
            left.insert(left.end(), w.vecLeft.rbegin(), w.vecLeft.rend());
            left.push_back(s.a);
            TriPolyDelaunay(right);
            TriPolyDelaunay(left);
            Constrain(s.a, w.pStop, s.nKind);
            s.a = w.pStop;
            break;
        }
        case StretchWalk::Split:
            work.push_back({w.pStop, s.b, s.nKind, s.cCarrier});
            s.b = w.pStop;
            break;
        case StretchWalk::Blocked:
            SplitAtCrossing(s, w, work);
            return;
        case StretchWalk::Failed:
            return;
        }
    }
}

void CRkDelaunay::DealSegYS(_sSeg const* seg) {
    std::vector<Stretch> work{{seg->pVer1, seg->pVer2, SegKind(seg), SegCarrier(seg)}};
    // Each crossing split adds a vertex or bends both constraints to one; the budget stops a runaway.
    size_t budget = 4 * (pMesh->setVertex.size() + vecSeg.size()) + 64;
    while (!work.empty() && budget-- > 0) {
        const Stretch s = work.back();
        work.pop_back();
        RecoverStretch(s, work);
    }
}

int CRkDelaunay::BreakSeg(_sSeg*& s1, _sSeg*& s2, _sSeg*& s1a, _sSeg*& s1b, _sSeg*& s2a, _sSeg*& s2b) {
    if (s1->pVer1 == s2->pVer1 || s1->pVer1 == s2->pVer2 || s1->pVer2 == s2->pVer1 || s1->pVer2 == s2->pVer2)
        return 0;
    _sVertex const *a = s1->pVer1, *b = s1->pVer2, *c = s2->pVer1, *d = s2->pVer2;
    double x = 0.0, y = 0.0;
    if (RkWqdGeo::JH_GetInterPoint_LineSection_Ex(a->x, a->y, b->x, b->y, c->x, c->y, d->x, d->y, &x, &y,
                                                  Tolerance()) != 1)
        return 0;
    // A proper crossing is placed by the plain formula, closer than the rotated frame puts it.
    if (RkWqdGeo::Orient2D(*a, *b, *c) * RkWqdGeo::Orient2D(*a, *b, *d) < 0 &&
        RkWqdGeo::Orient2D(*c, *d, *a) * RkWqdGeo::Orient2D(*c, *d, *b) < 0)
        CdtCrossing(*a, *b, *c, *d, x, y);
    _sVertex* X = AddPoint(CRkPoint3d(x, y, CdtZOn(*a, *b, x, y)), -1, PointKind::Crossing);
    s1a = NewSeg(s1->pVer1, X);
    s1b = NewSeg(X, s1->pVer2);
    s2a = NewSeg(s2->pVer1, X);
    s2b = NewSeg(X, s2->pVer2);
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
            const int kind1 = SegKind(vecSeg[i]), kind2 = SegKind(vecSeg[j]);
            const Carrier carrier1 = SegCarrier(vecSeg[i]), carrier2 = SegCarrier(vecSeg[j]);
            for (_sSeg const* gone : {vecSeg[i], vecSeg[j]})
                mSegCarrier.erase(gone);
            vecSeg.erase(vecSeg.begin() + static_cast<std::ptrdiff_t>(j));
            vecSeg.erase(vecSeg.begin() + static_cast<std::ptrdiff_t>(i));
            for (int k = 0; k < 4; ++k) {
                _sSeg* piece = k == 0 ? s2a : k == 1 ? s2b : k == 2 ? s1a : s1b;
                if (piece->pVer1 == piece->pVer2)
                    continue;
                vecSeg.push_back(piece);
                const int kind = k < 2 ? kind2 : kind1;
                RecordOf(piece).nKind = kind;
                mSegCarrier[piece] = k < 2 ? carrier2 : carrier1;
            }
            broke = true;
            break;
        }
        if (!broke)
            ++i;
    }
}

bool CRkDelaunay::NeedsFlip(_sEdge const* e, CdtFlip& f) const {
    _sTri* t1 = e->pTri1;
    _sTri* t2 = e->pTri2;
    if (!t1 || !t2)
        return false;
    // t1 = (a, b, c) with a-b the edge in t1's orientation; d the far corner of t2.
    const int k = CdtEdgeOf(t1, e->pVer1, e->pVer2);
    if (k < 0)
        return false;
    _sVertex* a = t1->pVer[k];
    _sVertex* b = t1->pVer[(k + 1) % 3];
    _sVertex* c = t1->pVer[(k + 2) % 3];
    _sVertex* d = nullptr;
    for (_sVertex* v : t2->pVer) {
        if (v != a && v != b)
            d = v;
    }
    if (!d || d == c)
        return false;
    if (RkWqdGeo::InCircle2D(*a, *b, *c, *d) <= 0)
        return false;
    // The quadrilateral a d b c must be strictly convex for the flip to c-d.
    if (RkWqdGeo::Orient2D(*c, *a, *d) <= 0 || RkWqdGeo::Orient2D(*d, *b, *c) <= 0)
        return false;
    if (IsConstrained(e->pVer1, e->pVer2))
        return false;
    f = CdtFlip{t1, t2, a, b, c, d};
    return true;
}

_sTri* CRkDelaunay::AddRecoveryTri(_sVertex* a, _sVertex* b, _sVertex* c) {
    return pMesh->AddTri(a, b, c);
}

void CRkDelaunay::LegalizeEdges() {
    // Only the edges that fail at the start are queued, in the store's edge order: an edge that passes
    // can fail later only when a flip changes one of its triangles, and every flip queues the four
    // edges it changes, so the flips are the same as with every edge queued.
    // After the flat insertion every edge passes (each step left every triangle's open circumcircle
    // empty: the cavity was all the triangles whose closed circle holds the point, and star-shaped from
    // it), and an edge between two triangles that the recovery left alone still does: only the edges of
    // the triangles the recovery made are tested, each once. Otherwise every edge is tested by way of its
    // first triangle, walking the triangles (made together, so neighbours in memory) rather than the edge
    // set; an edge without a first triangle never needs a flip. The failing ones the store holds are then
    // put in the edge set's order.
    // When no vertex was put in by splitting, the recovery only took out the triangles each constraint
    // crosses and filled the two sides with the constrained Delaunay triangulation of each (the triangle
    // on every closing side has the polygon's largest angle there, so no polygon vertex is inside its
    // circle): a constrained Delaunay triangulation stays one under that change, and the flat insertion
    // made a Delaunay one, so no edge fails and none is tested.
    if (bFlatInserted && !bRecoverySplit)
        return;
    std::vector<_sEdge const*> failing;
    CdtFlip flip;
    if (bFlatInserted) {
        // The triangles made since the recovery began (the recovery makes all of them), in creation order.
        pMesh->FindTriFrom(nRecoveryFrom, [&](_sTri const* t) {
            for (_sEdge const* e : t->pEdge) {
                if (e && NeedsFlip(e, flip))
                    failing.push_back(e);
            }
            return false;
        });
        std::sort(failing.begin(), failing.end());
        failing.erase(std::unique(failing.begin(), failing.end()), failing.end());
    } else {
        pMesh->FindTriFrom(0, [&](_sTri const* t) {
            for (_sEdge const* e : t->pEdge) {
                if (e && e->pTri1 == t && NeedsFlip(e, flip))
                    failing.push_back(e);
            }
            return false;
        });
    }
    std::sort(failing.begin(), failing.end(), CompEdge());
    failing.erase(std::unique(failing.begin(), failing.end()), failing.end());
    std::vector<CdtVertexPair> queue;
    queue.reserve(failing.size());
    for (_sEdge const* e : failing) {
        if (pMesh->EdgeOn(e->pVer1, e->pVer2) == e)
            queue.emplace_back(e->pVer1, e->pVer2);
    }
    // Each flip strictly improves the triangulation; the cap is a guard only.
    size_t budget = 16 * (pMesh->TriCount() + 16);
    while (!queue.empty() && budget > 0) {
        const CdtVertexPair key = queue.back();
        queue.pop_back();
        _sEdge const* found = pMesh->EdgeOn(key.first, key.second);
        if (!found || !NeedsFlip(found, flip))
            continue;
        pMesh->DelTri(flip.t1);
        pMesh->DelTri(flip.t2);
        pMesh->AddTri(flip.c, flip.a, flip.d);
        pMesh->AddTri(flip.d, flip.b, flip.c);
        queue.emplace_back(flip.a, flip.d);
        queue.emplace_back(flip.d, flip.b);
        queue.emplace_back(flip.b, flip.c);
        queue.emplace_back(flip.c, flip.a);
        --budget;
    }
}

}  // namespace WqdTriMesh
