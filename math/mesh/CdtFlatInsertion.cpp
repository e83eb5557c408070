#include "math/mesh/CdtFlatInsertion.h"

#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkPredicateStages.h"

#include <algorithm>
#include <cmath>

namespace WqdTriMesh::cdt_detail {

namespace {

// The plan predicates with their floating-point stage inline in the walk and the cavity search.
using RkWqdGeo::predicate_stage::InCircle2DPairs;
using RkWqdGeo::predicate_stage::Orient2D;

}  // namespace

bool CdtFlatInsertion::Build(_sVertex* const super[3], std::vector<_sVertex*> const& live, std::vector<double>* xy) {
    const size_t count = live.size() + 3;
    // Triangle and vertex indices are 32-bit: about two triangles a point.
    if (count > static_cast<size_t>(INT32_MAX / 4))
        return false;
    m_verts.clear();
    m_verts.reserve(count);
    m_verts.insert(m_verts.end(), super, super + 3);
    m_verts.insert(m_verts.end(), live.begin(), live.end());
    if (xy && xy->size() == 2 * count) {
        m_xy.swap(*xy);
        for (size_t i = 0; i < 3; ++i) {
            m_xy[2 * i] = super[i]->x;
            m_xy[2 * i + 1] = super[i]->y;
        }
    } else {
        m_xy.resize(2 * count);
        for (size_t i = 0; i < count; ++i) {
            m_xy[2 * i] = m_verts[i]->x;
            m_xy[2 * i + 1] = m_verts[i]->y;
        }
    }
    m_tris.clear();
    m_tris.reserve(2 * count + 8);
    m_free.clear();
    m_vertexTri.assign(count, -1);
    m_fanStart.assign(count, -1);
    m_fanStamp.assign(count, 0);
    m_cavityStamp = 0;

    ResetHintGrid();

    // The super triangle, corners as the store links it.
    m_last = NewTri();
    m_tris[static_cast<size_t>(m_last)] = Tri{{2, 1, 0}, {-1, -1, -1}};
    for (int32_t k = 0; k < 3; ++k)
        m_vertexTri[static_cast<size_t>(k)] = m_last;

    for (size_t p = 3; p < count; ++p) {
        if (Insert(static_cast<int32_t>(p)) == Step::Irregular)
            return false;
    }
    return true;
}

void CdtFlatInsertion::Result(std::vector<_sVertex*>& verts, std::vector<int32_t>& corners,
                              std::vector<int32_t>& across) {
    std::vector<int32_t>& index = m_index;
    index.assign(m_tris.size(), -1);
    int32_t alive = 0;
    for (size_t t = 0; t < m_tris.size(); ++t) {
        if (m_tris[t].v[0] >= 0)
            index[t] = alive++;
    }
    verts = m_verts;
    corners.clear();
    across.clear();
    corners.reserve(3 * static_cast<size_t>(alive));
    across.reserve(3 * static_cast<size_t>(alive));
    for (Tri const& t : m_tris) {
        if (t.v[0] < 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            corners.push_back(t.v[k]);
            across.push_back(t.n[k] < 0 ? -1 : index[static_cast<size_t>(t.n[k])]);
        }
    }
}

void CdtFlatInsertion::ResetHintGrid() {
    // About four vertices a cell over the points' extents (the points after the three super corners,
    // read from the plan positions already copied rather than from the scattered vertex records).
    m_hintGrid.clear();
    m_hintCells = 0;
    const size_t live = m_verts.size() - 3;
    if (live < 64)
        return;
    double minX = m_xy[6], maxX = minX, minY = m_xy[7], maxY = minY;
    for (size_t i = 3; i < m_verts.size(); ++i) {
        const double x = m_xy[2 * i], y = m_xy[2 * i + 1];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const double w = std::max(maxX - minX, maxY - minY);
    if (!(w > 0.0) || !std::isfinite(w))
        return;
    m_hintCells = static_cast<long>(std::min(std::ceil(std::sqrt(static_cast<double>(live) / 4.0)), 4096.0));
    m_hintCell = w / static_cast<double>(m_hintCells);
    m_hintMinX = minX;
    m_hintMinY = minY;
    m_hintGrid.assign(static_cast<size_t>(m_hintCells * m_hintCells), -1);
}

int32_t CdtFlatInsertion::NewTri() {
    if (!m_free.empty()) {
        const int32_t t = m_free.back();
        m_free.pop_back();
        return t;
    }
    m_tris.push_back(Tri{{-1, -1, -1}, {-1, -1, -1}});
    return static_cast<int32_t>(m_tris.size() - 1);
}

int32_t CdtFlatInsertion::EdgeTowards(int32_t t, int32_t from) const {
    // The index of t's edge that starts at corner from.
    Tri const& tri = m_tris[static_cast<size_t>(t)];
    for (int32_t k = 0; k < 3; ++k) {
        if (tri.v[k] == from)
            return k;
    }
    return -1;
}

void CdtFlatInsertion::NoteHint(int32_t p, int32_t t) {
    m_last = t;
    if (m_hintCells == 0)
        return;
    const double x = m_xy[2 * static_cast<size_t>(p)], y = m_xy[2 * static_cast<size_t>(p) + 1];
    const long i = std::clamp(static_cast<long>((x - m_hintMinX) / m_hintCell), 0L, m_hintCells - 1);
    const long j = std::clamp(static_cast<long>((y - m_hintMinY) / m_hintCell), 0L, m_hintCells - 1);
    m_hintGrid[static_cast<size_t>(i * m_hintCells + j)] = p;
}

int32_t CdtFlatInsertion::StartFor(double x, double y) const {
    if (m_hintCells > 0) {
        const long ci = std::clamp(static_cast<long>((x - m_hintMinX) / m_hintCell), 0L, m_hintCells - 1);
        const long cj = std::clamp(static_cast<long>((y - m_hintMinY) / m_hintCell), 0L, m_hintCells - 1);
        for (long ring = 0; ring <= 2; ++ring) {
            for (long i = ci - ring; i <= ci + ring; ++i) {
                for (long j = cj - ring; j <= cj + ring; ++j) {
                    if (i < 0 || j < 0 || i >= m_hintCells || j >= m_hintCells ||
                        (std::labs(i - ci) != ring && std::labs(j - cj) != ring))
                        continue;
                    const int32_t v = m_hintGrid[static_cast<size_t>(i * m_hintCells + j)];
                    if (v < 0)
                        continue;
                    // Any live triangle will do as a start; the one last made at v usually still is.
                    const int32_t t = m_vertexTri[static_cast<size_t>(v)];
                    if (t >= 0 && m_tris[static_cast<size_t>(t)].v[0] >= 0)
                        return t;
                }
            }
        }
    }
    return m_last;
}

int32_t CdtFlatInsertion::Locate(int32_t t, double x, double y) const {
    // A visibility walk by exact orientation, trying the edges from a rotating start so that it cannot
    // circle; capped, then a scan of every triangle. The side the walk came in by is not tested again:
    // the point lies strictly beyond it as seen from the triangle left, so strictly inside it here.
    static constexpr int kNext[3] = {1, 2, 0};
    const size_t cap = m_tris.size() - m_free.size() + 8;
    double const* xy = m_xy.data();
    int first = 0;  // step % 3
    int32_t from = -1;
    for (size_t step = 0; step < cap; ++step) {
        Tri const& tri = m_tris[static_cast<size_t>(t)];
        int32_t next = -1;
        bool outside = false;
        for (int i = 0; i < 3 && !outside; ++i) {
            const int k = first + i - (first + i >= 3 ? 3 : 0);
            if (from >= 0 && tri.n[k] == from)
                continue;
            const size_t a = static_cast<size_t>(tri.v[k]), b = static_cast<size_t>(tri.v[kNext[k]]);
            if (Orient2D(xy[2 * a], xy[2 * a + 1], xy[2 * b], xy[2 * b + 1], x, y) < 0) {
                outside = true;
                next = tri.n[k];
            }
        }
        if (!outside)
            return t;
        if (next < 0)
            return -1;
        from = t;
        t = next;
        first = kNext[first];
    }
    for (size_t s = 0; s < m_tris.size(); ++s) {
        Tri const& tri = m_tris[s];
        if (tri.v[0] < 0)
            continue;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            const size_t a = static_cast<size_t>(tri.v[k]), b = static_cast<size_t>(tri.v[(k + 1) % 3]);
            inside = RkWqdGeo::Orient2D(m_xy[2 * a], m_xy[2 * a + 1], m_xy[2 * b], m_xy[2 * b + 1], x, y) >= 0;
        }
        if (inside)
            return static_cast<int32_t>(s);
    }
    return -1;
}

CdtFlatInsertion::Step CdtFlatInsertion::Insert(int32_t p) {
    const double x = m_xy[2 * static_cast<size_t>(p)], y = m_xy[2 * static_cast<size_t>(p) + 1];
    const int32_t t = Locate(StartFor(x, y), x, y);
    if (t < 0)
        return Step::Skipped;
    // A point at the very plan position of a corner is left out, as on the store.
    for (int32_t c : m_tris[static_cast<size_t>(t)].v) {
        if (m_xy[2 * static_cast<size_t>(c)] == x && m_xy[2 * static_cast<size_t>(c) + 1] == y)
            return Step::Skipped;
    }

    // The cavity: the triangles joined to t whose circle holds p inside or on it.
    // A triangle reached again after its circle test left it out is not tested again. t comes first
    // without a test: p lies in its closed area (the walk found no side with p strictly outside), so
    // inside or on its circle.
    const int32_t stamp = ++m_cavityStamp;
    double const* xy = m_xy.data();
    m_cavity.clear();
    // The stack grows by at most three entries a cavity triangle.
    if (m_stack.size() < 4)
        m_stack.resize(64);
    size_t depth = 3;
    {
        Tri& tri = m_tris[static_cast<size_t>(t)];
        tri.stamp = stamp;
        m_cavity.push_back(t);
        m_stack[0] = tri.n[2];
        m_stack[1] = tri.n[1];
        m_stack[2] = tri.n[0];
    }
    while (depth > 0) {
        const int32_t cur = m_stack[--depth];
        if (cur < 0)
            continue;
        Tri& tri = m_tris[static_cast<size_t>(cur)];
        if (tri.stamp == stamp || tri.tested == stamp)
            continue;
        const size_t a = static_cast<size_t>(tri.v[0]), b = static_cast<size_t>(tri.v[1]),
                     c = static_cast<size_t>(tri.v[2]);
        if (InCircle2DPairs(xy + 2 * a, xy + 2 * b, xy + 2 * c, x, y) < 0) {
            tri.tested = stamp;
            continue;
        }
        tri.stamp = stamp;
        m_cavity.push_back(cur);
        if (depth + 3 > m_stack.size())
            m_stack.resize(2 * m_stack.size());
        m_stack[depth++] = tri.n[2];
        m_stack[depth++] = tri.n[1];
        m_stack[depth++] = tri.n[0];
    }

    // Its boundary, each side directed as in its cavity triangle, with the triangle outside it. Each new
    // triangle must turn counter-clockwise and each boundary vertex start exactly one side. A side whose
    // outer triangle was tested and left out turns so without a test: p lies inside (or on) the circle of
    // the inner triangle and strictly outside that of the outer one, and both circles pass through the
    // side's ends, so p is strictly on the inner side of the line through them (the two circles differ
    // there by a linear function that vanishes on the line, and the inner triangle's third corner lies on
    // or outside the outer circle, the triangulation being Delaunay). Only sides without a triangle
    // outside are tested.
    m_boundary.clear();
    for (int32_t c : m_cavity) {
        Tri const& tri = m_tris[static_cast<size_t>(c)];
        // Side k (from corner k to corner k1 = k + 1): false when it makes the step irregular. Called with
        // the corner numbers as constants, so that no remainder is worked out per side.
        auto side = [&](int k, int k1) {
            const int32_t out = tri.n[k];
            if (out >= 0 && m_tris[static_cast<size_t>(out)].stamp == stamp)
                return true;
            const int32_t a = tri.v[k], b = tri.v[k1];
            const size_t ia = static_cast<size_t>(a), ib = static_cast<size_t>(b);
            if ((out < 0 || m_tris[static_cast<size_t>(out)].tested != stamp) &&
                Orient2D(xy[2 * ia], xy[2 * ia + 1], xy[2 * ib], xy[2 * ib + 1], x, y) <= 0)
                return false;
            if (m_fanStamp[ia] == stamp)
                return false;
            m_fanStamp[ia] = stamp;
            m_boundary.push_back(Side{a, b, out});
            return true;
        };
        if (!side(0, 1) || !side(1, 2) || !side(2, 0))
            return Step::Irregular;
    }
    if (m_boundary.empty())
        return Step::Skipped;
    for (Side const& side : m_boundary) {
        if (m_fanStamp[static_cast<size_t>(side.b)] != stamp)
            return Step::Irregular;
    }

    for (int32_t c : m_cavity) {
        m_tris[static_cast<size_t>(c)].v[0] = -1;
        m_free.push_back(c);
    }
    m_boundaryTri.clear();
    for (Side const& side : m_boundary) {
        const int32_t a = side.a, b = side.b, out = side.out;
        const int32_t nt = NewTri();
        m_tris[static_cast<size_t>(nt)] = Tri{{a, b, p}, {out, -1, -1}};
        if (out >= 0) {
            const int32_t k = EdgeTowards(out, b);
            if (k < 0 || m_tris[static_cast<size_t>(out)].v[(k + 1) % 3] != a)
                return Step::Irregular;
            m_tris[static_cast<size_t>(out)].n[k] = nt;
        }
        m_fanStart[static_cast<size_t>(a)] = nt;
        m_boundaryTri.push_back(nt);
        m_vertexTri[static_cast<size_t>(a)] = nt;
        m_vertexTri[static_cast<size_t>(b)] = nt;
        m_vertexTri[static_cast<size_t>(p)] = nt;
    }
    // Neighbours around p: the side b-p of triangle (a, b, p) is the side p-b of the one starting at b.
    for (int32_t nt : m_boundaryTri) {
        Tri& tri = m_tris[static_cast<size_t>(nt)];
        const int32_t next = m_fanStart[static_cast<size_t>(tri.v[1])];
        tri.n[1] = next;
        m_tris[static_cast<size_t>(next)].n[2] = nt;
    }
    NoteHint(p, m_boundaryTri.back());
    return Step::Inserted;
}

}  // namespace WqdTriMesh::cdt_detail
