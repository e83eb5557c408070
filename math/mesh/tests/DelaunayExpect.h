#pragma once

// Checks of a triangulated store against the region it should cover, decided
// with CGAL's exact predicates: what a gap, an overlap, a lost outline or a
// flat triangle looks like to a caller.

#include "math/mesh/RkMeshData.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace delaunay_expect {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

inline K::Point_2 P2(CRkPoint3d const& p) {
    return K::Point_2(p.x, p.y);
}

// What a triangulation should cover: the outline less the holes; lines are further constraints.
struct Region {
    std::vector<CRkPoint3d> outline;
    std::vector<std::vector<CRkPoint3d>> holes;
    std::vector<std::vector<CRkPoint3d>> lines;
};

// The sides of the region's rings and lines, each as its two ends.
inline std::vector<std::pair<CRkPoint3d, CRkPoint3d>> Sides(Region const& r, bool bRingsOnly) {
    std::vector<std::pair<CRkPoint3d, CRkPoint3d>> sides;
    auto ring = [&](std::vector<CRkPoint3d> const& pts) {
        for (size_t i = 0; i < pts.size(); ++i)
            sides.emplace_back(pts[i], pts[(i + 1) % pts.size()]);
    };
    ring(r.outline);
    for (auto const& h : r.holes)
        ring(h);
    if (!bRingsOnly) {
        for (auto const& l : r.lines) {
            for (size_t i = 0; i + 1 < l.size(); ++i)
                sides.emplace_back(l[i], l[i + 1]);
        }
    }
    return sides;
}

// Twice the signed area of a ring, measured from ref so that far coordinates lose nothing.
inline double TwiceArea(std::vector<CRkPoint3d> const& pts, CRkPoint3d const& ref) {
    double sum = 0.0;
    for (size_t i = 0; i < pts.size(); ++i) {
        CRkPoint3d const& a = pts[i];
        CRkPoint3d const& b = pts[(i + 1) % pts.size()];
        sum += (a.x - ref.x) * (b.y - ref.y) - (b.x - ref.x) * (a.y - ref.y);
    }
    return sum;
}

// True when p lies inside or on the outline and not strictly inside a hole.
inline bool InRegion(Region const& r, CRkPoint3d const& p) {
    auto side = [&](std::vector<CRkPoint3d> const& ring) {
        std::vector<K::Point_2> pts;
        for (auto const& q : ring)
            pts.push_back(P2(q));
        return CGAL::bounded_side_2(pts.begin(), pts.end(), P2(p), K());
    };
    if (side(r.outline) == CGAL::ON_UNBOUNDED_SIDE)
        return false;
    for (auto const& h : r.holes) {
        if (side(h) == CGAL::ON_BOUNDED_SIDE)
            return false;
    }
    return true;
}

// Distance of p from the segment ab, or 0 when p lies on it exactly.
inline double OffSegment(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b) {
    if (CGAL::collinear(P2(a), P2(p), P2(b)) && CGAL::collinear_are_ordered_along_line(P2(a), P2(p), P2(b)))
        return 0.0;
    return std::sqrt(CGAL::to_double(CGAL::squared_distance(P2(p), K::Segment_2(P2(a), P2(b)))));
}

// Empty when the store is a sound triangulation of the region: every triangle counter-clockwise and
// not flat, the store consistent, the plan areas summing to the outline's less the holes' (1e-9
// relative), every edge with one triangle on the outline or a hole, every side of the outline, the
// holes and the lines a chain of mesh edges (through vertices within dChainTol of it, which must be 0
// unless constraints cross), no two vertices within dTol of each other in both x and y. Else the
// problems found.
inline std::string MeshProblems(WqdTriMesh::CRkMeshData& mesh, Region const& r, double dTol, double dChainTol = 0.0) {
    using WqdTriMesh::_sEdge;
    using WqdTriMesh::_sTri;
    using WqdTriMesh::_sVertex;
    std::ostringstream out;
    out.precision(17);
    if (!mesh.IsMeshOk())
        out << "store inconsistent; ";
    CRkPoint3d const ref = r.outline.front();
    double area = 0.0;
    for (_sTri const* t : mesh.setTri) {
        if (CGAL::orientation(P2(*t->pVer[0]), P2(*t->pVer[1]), P2(*t->pVer[2])) != CGAL::LEFT_TURN)
            out << "flat or inverted triangle at " << t->pVer[0]->x << "," << t->pVer[0]->y << "; ";
        area += TwiceArea({*t->pVer[0], *t->pVer[1], *t->pVer[2]}, ref) / 2.0;
    }
    double expected = std::fabs(TwiceArea(r.outline, ref)) / 2.0;
    for (auto const& h : r.holes)
        expected -= std::fabs(TwiceArea(h, ref)) / 2.0;
    if (!(std::fabs(area - expected) <= 1e-9 * expected))
        out << "area " << area << " instead of " << expected << "; ";

    const auto rings = Sides(r, true);
    for (_sEdge const* e : mesh.setEdge) {
        if (e->pTri1 && e->pTri2)
            continue;
        const bool onRing = std::any_of(rings.begin(), rings.end(), [&](auto const& s) {
            return OffSegment(*e->pVer1, s.first, s.second) <= dChainTol &&
                   OffSegment(*e->pVer2, s.first, s.second) <= dChainTol;
        });
        if (!onRing)
            out << "open edge " << e->pVer1->x << "," << e->pVer1->y << " - " << e->pVer2->x << "," << e->pVer2->y
                << " on no outline or hole; ";
    }

    // The vertex at p, or the nearest within dChainTol.
    auto vertexAt = [&](CRkPoint3d const& p) -> _sVertex const* {
        _sVertex const* best = nullptr;
        for (_sVertex const* v : mesh.setVertex) {
            const double d = std::hypot(v->x - p.x, v->y - p.y);
            if (d <= dChainTol && (!best || d < std::hypot(best->x - p.x, best->y - p.y)))
                best = v;
        }
        if (!best)
            out << "side end " << p.x << "," << p.y << " is no vertex; ";
        return best;
    };
    for (auto const& [a, b] : Sides(r, false)) {
        _sVertex const* start = vertexAt(a);
        _sVertex const* end = vertexAt(b);
        if (!start || !end)
            continue;
        // Along the side from a: each step to the neighbour on the side that advances least towards b.
        _sVertex const* u = start;
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        double done = 0.0;
        while (u != end) {
            _sVertex const* best = nullptr;
            double bestAt = 0.0;
            for (_sTri const* t : u->setTri) {
                for (_sVertex const* w : t->pVer) {
                    const double along = ((w->x - a.x) * (b.x - a.x) + (w->y - a.y) * (b.y - a.y)) / length;
                    if (w == u || along <= done || OffSegment(*w, a, b) > dChainTol)
                        continue;
                    if (!best || along < bestAt) {
                        best = w;
                        bestAt = along;
                    }
                }
            }
            if (!best) {
                out << "side " << a.x << "," << a.y << " - " << b.x << "," << b.y << " broken at " << u->x << ","
                    << u->y << "; ";
                break;
            }
            u = best;
            done = bestAt;
        }
    }

    std::vector<_sVertex const*> byX(mesh.setVertex.begin(), mesh.setVertex.end());
    std::sort(byX.begin(), byX.end(), [](auto p, auto q) { return p->x < q->x; });
    for (size_t i = 0; i < byX.size(); ++i) {
        for (size_t j = i + 1; j < byX.size() && byX[j]->x - byX[i]->x < dTol; ++j) {
            if (std::fabs(byX[j]->y - byX[i]->y) < dTol)
                out << "vertices within the tolerance at " << byX[i]->x << "," << byX[i]->y << "; ";
        }
    }
    return out.str();
}

// The input points in the region or on its boundary with no vertex within dTol in both x and y.
inline int LostPoints(WqdTriMesh::CRkMeshData const& mesh, Region const& r, std::vector<CRkPoint3d> const& pts,
                      double dTol) {
    std::vector<CRkPoint3d> verts;
    mesh.OutputPoints(verts);
    std::sort(verts.begin(), verts.end(), [](auto const& p, auto const& q) { return p.x < q.x; });
    int lost = 0;
    for (CRkPoint3d const& p : pts) {
        if (!InRegion(r, p))
            continue;
        auto from = std::lower_bound(verts.begin(), verts.end(), p.x - dTol,
                                     [](CRkPoint3d const& v, double x) { return v.x <= x; });
        bool found = false;
        for (auto it = from; it != verts.end() && it->x < p.x + dTol && !found; ++it)
            found = std::fabs(it->y - p.y) < dTol;
        lost += !found;
    }
    return lost;
}

// The edges between two triangles that fail the empty-circle test, those along a constraint excepted.
inline int CountNonDelaunayEdges(WqdTriMesh::CRkMeshData const& mesh,
                                 std::set<std::pair<CRkPoint3d const*, CRkPoint3d const*>> const& constrained = {}) {
    int bad = 0;
    for (WqdTriMesh::_sEdge const* e : mesh.setEdge) {
        if (!e->pTri1 || !e->pTri2)
            continue;
        if (constrained.count({e->pVer1, e->pVer2}) || constrained.count({e->pVer2, e->pVer1}))
            continue;
        WqdTriMesh::_sTri const* t1 = e->pTri1;
        WqdTriMesh::_sVertex const* far = nullptr;
        for (WqdTriMesh::_sVertex const* v : e->pTri2->pVer) {
            if (v != e->pVer1 && v != e->pVer2)
                far = v;
        }
        if (CGAL::side_of_oriented_circle(P2(*t1->pVer[0]), P2(*t1->pVer[1]), P2(*t1->pVer[2]), P2(*far)) ==
            CGAL::ON_POSITIVE_SIDE)
            ++bad;
    }
    return bad;
}

}  // namespace delaunay_expect
