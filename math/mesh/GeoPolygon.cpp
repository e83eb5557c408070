/*
 * Holds a polygon as an owned list of heap-allocated vertices, answers questions about it in plan
 * (x and y), and cuts it into triangles. Triangles are kept in three parallel lists of vertex
 * positions, one list per corner, so they are meaningful only for the vertex order they were made
 * from. Triangulate_CutEar copies the vertices into a counter-clockwise working ring and clips
 * ears from it, while Triangulate_Delauney inserts the vertices one by one into a large enclosing
 * triangle and then discards what lies outside. The free functions at the end clip ears by
 * smallest angle on a plain point list and use no polygon object.
 */
#include "math/mesh/GeoPolygon.h"

#include "math/mesh/LineSeg.h"
#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cmath>

namespace RkWqdGeo {

namespace {

// The z part of the cross product: positive when v points to the left of u, so (1,0) and (0,1)
// give 1.
double perp(CRkPoint3d const& u, CRkPoint3d const& v) {
    return u.x * v.y - u.y * v.x;
}

// The plan distance from p to the segment ab.
double PolygonDistToSeg(CRkPoint3d const& p, CRkPoint3d const& a, CRkPoint3d const& b) {
    const double dx = b.x - a.x, dy = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Clamping keeps the foot of the perpendicular on the segment, so beyond an end the distance
    // is to that end. A segment of zero length takes t = 0 and measures to a, which avoids a
    // division by zero.
    const double t = len2 > 0.0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - t * dx, py - t * dy);
}

// Height is ignored, and the limit is inclusive, so a band of 0 still matches equal coordinates.
bool PolygonSamePlace(CRkPoint3d const& a, CRkPoint3d const& b, double band) {
    return std::fabs(a.x - b.x) <= band && std::fabs(a.y - b.y) <= band;
}

// True when the point n lies strictly inside the angle at corner c of the counter-clockwise triangle
// (c, u, w): left of c->u and right of c->w.
bool PolygonInCorner(CRkPoint3d const& c, CRkPoint3d const& u, CRkPoint3d const& w, CRkPoint3d const& n) {
    return Orient2D(c, u, n) > 0 && Orient2D(c, w, n) < 0;
}

}  // namespace

CGeoPolygon::CGeoPolygon() = default;

// Copies the coordinates, so the caller keeps its arrays. A count below 1 or a null array leaves
// the polygon empty.
CGeoPolygon::CGeoPolygon(int n, double* x, double* y, double* z) {
    if (n < 1 || !x || !y || !z)
        return;
    vecVertex.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        vecVertex.push_back(new CRkPoint3d(x[i], y[i], z[i]));
}

CGeoPolygon::CGeoPolygon(int n, CRkPoint3d* pts) {
    if (n < 1 || !pts)
        return;
    vecVertex.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        vecVertex.push_back(new CRkPoint3d(pts[i]));
}

CGeoPolygon::CGeoPolygon(CGeoPolygon const& other) {
    CopyFrom(other);
}

CGeoPolygon& CGeoPolygon::operator=(CGeoPolygon const& other) {
    // Without this test, self-assignment would delete the vertices in Clear before they could be
    // copied.
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CGeoPolygon::~CGeoPolygon() {
    Clear();
}

// Gives this polygon its own copy of each vertex and keeps null entries as null. It appends to
// vecVertex, so the polygon must be empty on entry.
void CGeoPolygon::CopyFrom(CGeoPolygon const& other) {
    vecVertex.reserve(other.vecVertex.size());
    for (CRkPoint3d const* p : other.vecVertex)
        vecVertex.push_back(p ? new CRkPoint3d(*p) : nullptr);
    for (int k = 0; k < 3; ++k)
        vecTri[k] = other.vecTri[k];
}

// Returns the new vertex count, which is one more than the position of the added vertex.
int CGeoPolygon::AddVertex(CRkPoint3d const& pt) {
    vecVertex.push_back(new CRkPoint3d(pt));
    return static_cast<int>(vecVertex.size());
}

// The triangles go too, because they are positions in the vertex list being emptied.
void CGeoPolygon::Clear() {
    for (CRkPoint3d* p : vecVertex)
        delete p;
    vecVertex.clear();
    ClearTriangles();
}

void CGeoPolygon::ClearTriangles() {
    for (auto& list : vecTri)
        list.clear();
}

// Signed plan area, positive for a counter-clockwise ring, summed over a fan of triangles from
// vertex 0. The unit square (0,0), (1,0), (1,1), (0,1) adds 1 + 1 and returns 1.
double CGeoPolygon::Area() const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return 0.0;
    // Measured from the first vertex: the same sum, without the cancellation of products of far-out
    // coordinates.
    const CRkPoint3d& o = *vecVertex[0];
    double sum = 0.0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const CRkPoint3d& p = *vecVertex[i];
        const CRkPoint3d& q = *vecVertex[i + 1];
        sum += (p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y);
    }
    return 0.5 * sum;
}

std::vector<CRkPoint3d> CGeoPolygon::Ring() const {
    std::vector<CRkPoint3d> ring;
    ring.reserve(vecVertex.size());
    for (CRkPoint3d const* p : vecVertex)
        ring.push_back(*p);
    return ring;
}

// Needs at least one vertex, since the box starts from vertex 0; callers test for that first.
void CGeoPolygon::PlanBox(double& xMin, double& yMin, double& xMax, double& yMax) const {
    xMin = xMax = vecVertex[0]->x;
    yMin = yMax = vecVertex[0]->y;
    for (CRkPoint3d const* p : vecVertex) {
        xMin = std::min(xMin, p->x);
        xMax = std::max(xMax, p->x);
        yMin = std::min(yMin, p->y);
        yMax = std::max(yMax, p->y);
    }
}

double CGeoPolygon::BoundaryBand() const {
    if (vecVertex.empty())
        return 0.0;
    double xMin, yMin, xMax, yMax;
    PlanBox(xMin, yMin, xMax, yMax);
    const double extent = std::max(xMax - xMin, yMax - yMin);
    // The band shrinks with polygons smaller than one unit, so it cannot swallow them: an extent
    // of 0.01 gives 1e-8, an extent of 50 gives 1e-6. A box that is not finite gives 0, leaving
    // only exact tests.
    return std::isfinite(extent) ? 1e-6 * std::min(1.0, extent) : 0.0;
}

// Steps cyclically: with four vertices, the one after 3 is 0.
int CGeoPolygon::NextVertex(int i) const {
    return i + 1 >= static_cast<int>(vecVertex.size()) ? 0 : i + 1;
}

int CGeoPolygon::PreviousVertex(int i) const {
    return i - 1 < 0 ? static_cast<int>(vecVertex.size()) - 1 : i - 1;
}

// Returns 1 when no side, apart from those ending at i or j, meets the segment between the two
// vertices. It does not tell whether that segment runs inside or outside the polygon.
int CGeoPolygon::Diagonal(int i, int j) const {
    const int n = static_cast<int>(vecVertex.size());
    if (n == 0 || i < 0 || j < 0 || i >= n || j >= n)
        return 0;
    const _sLineSeg diagonal(*vecVertex[i], *vecVertex[j]);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        // Sides that end at i or j touch the diagonal there anyway and would always count as a
        // hit.
        if (k == i || k == j || k1 == i || k1 == j)
            continue;
        if (IsSegIntersectSeg(diagonal, _sLineSeg(*vecVertex[k], *vecVertex[k1])))
            return 0;
    }
    return 1;
}

// Finds the circle's centre where the perpendicular bisectors of ab and bc meet, then compares
// distances from it; a point on the circle counts as in. For a (0,0), b (2,0), c (0,2), ab is
// flat, so o.x = 1, m2 = 1 and o.y = 1.
int CGeoPolygon::IsInCircle(CRkPoint3d p, CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) const {
    const bool abFlat = std::fabs(a.y - b.y) < 1e-6;
    const bool bcFlat = std::fabs(b.y - c.y) < 1e-6;
    if (abFlat && bcFlat)
        return 0;
    const double mx1 = (a.x + b.x) / 2.0, my1 = (a.y + b.y) / 2.0;
    const double mx2 = (b.x + c.x) / 2.0, my2 = (b.y + c.y) / 2.0;
    CRkPoint3d o;
    // The bisector of a horizontal edge is vertical and has no slope, so its x is taken directly
    // and y comes from the other bisector.
    if (abFlat) {
        const double m2 = -(c.x - b.x) / (c.y - b.y);
        o.x = mx1;
        o.y = m2 * (o.x - mx2) + my2;
    } else if (bcFlat) {
        const double m1 = -(b.x - a.x) / (b.y - a.y);
        o.x = mx2;
        o.y = m1 * (o.x - mx1) + my1;
    } else {
        const double m1 = -(b.x - a.x) / (b.y - a.y);
        const double m2 = -(c.x - b.x) / (c.y - b.y);
        // Equal slopes: the three points are collinear and have no circle.
        if (m1 == m2)
            return 0;
        o.x = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
        o.y = m1 * (o.x - mx1) + my1;
    }
    return b.Dist2d2(o) >= p.Dist2d2(o) ? 1 : 0;
}

// A result of 0 also counts as in, so Triangulate_Delauney replaces such a triangle as well.
int CGeoPolygon::IsInCircle_New(CRkPoint3d p, CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) const {
    return CRkPoint3d::IsPtIn3PCircle(p.x, p.y, a.x, a.y, b.x, b.y, c.x, c.y) >= 0 ? 1 : 0;
}

int CGeoPolygon::IsPointIn(CRkPoint3d& p) const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return 0;
    // In plan: on an edge (exactly, or within the boundary band) counts as inside; otherwise the parity of
    // the edges crossing the horizontal through p on its left, each edge taken half-open in y and its side
    // of p decided exactly.
    const double band = BoundaryBand();
    bool inside = false;
    for (size_t k = 0; k < n; ++k) {
        const CRkPoint3d& a = *vecVertex[k];
        const CRkPoint3d& b = *vecVertex[(k + 1) % n];
        const int side = Orient2D(a, b, p);
        // The exact test stands on its own because the band can be 0 and the distance below is
        // subject to rounding.
        if (side == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
            p.y <= std::max(a.y, b.y))
            return 1;
        if (PolygonDistToSeg(p, a, b) <= band)
            return 1;
        // Comparing with > on both ends counts a vertex level with p once: for p.y = 1, the edge
        // from 0 to 1 is skipped and the edge from 1 to 2 is taken. Horizontal edges never count.
        // In the square from (0,0) to (2,2), the point (1,1) has only the left side to its left,
        // so one flip makes it inside.
        if ((a.y > p.y) != (b.y > p.y) && (b.y > a.y ? side < 0 : side > 0))
            inside = !inside;
    }
    return inside ? 1 : 0;
}

CGeoPolygon::GEOPOLYGONDIRECTION CGeoPolygon::PolygonDirection() const {
    // The sign of the area, exactly: repeated, straight and reflex vertices cannot mislead it.
    switch (RingOrientation(Ring())) {
    case 1:
        return GEO_DIRECTION_CCW;
    case -1:
        return GEO_DIRECTION_CW;
    default:
        return GEO_DIRECTION_UNKNOWN;
    }
}

CGeoPolygon::GEOPOLYGONTYPE CGeoPolygon::PolygonType() const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return GEO_POLYGON_UNKNOWN;
    // Every turn decided exactly; a straight vertex counts with the counter-clockwise ones.
    int sense = 0;
    for (size_t k = 0; k < n; ++k) {
        // A clockwise turn gives 1, anything else -1. A straight vertex therefore makes an
        // otherwise convex clockwise ring concave, but leaves a counter-clockwise one convex.
        const int here = Orient2D(*vecVertex[k], *vecVertex[(k + 1) % n], *vecVertex[(k + 2) % n]) < 0 ? 1 : -1;
        if (sense == 0)
            sense = here;
        else if (here != sense)
            return GEO_POLYGON_CONCAVE;
    }
    return GEO_POLYGON_CONVEX;
}

// The answer presumes a counter-clockwise ring; in a clockwise one an outward corner turns right
// and is reported as concave.
CGeoPolygon::GEOVERTEXTYPE CGeoPolygon::PolygonVertexType(int i) const {
    const int n = static_cast<int>(vecVertex.size());
    if (i < 0 || i >= n)
        return GEO_VERTEX_INVALID;
    const CRkPoint3d* prev = vecVertex[PreviousVertex(i)];
    const CRkPoint3d* here = vecVertex[i];
    const CRkPoint3d* next = vecVertex[NextVertex(i)];
    if (!prev || !here || !next)
        return GEO_VERTEX_INVALID;
    // A straight vertex is concave.
    return Orient2D(*prev, *here, *next) > 0 ? GEO_VERTEX_CONVEX : GEO_VERTEX_CONCAVE;
}

// Vertex i moves to n - 1 - i and the triangle lists are not renumbered, so triangulate after
// reversing.
void CGeoPolygon::ReversePolygonDirection() {
    std::reverse(vecVertex.begin(), vecVertex.end());
}

namespace {

// Takes out of the counter-clockwise working ring what covers no area: a vertex at its predecessor's
// place, and the tip of a spike (a vertex where the ring turns straight back).
void PolygonDropDegenerate(std::vector<CRkPoint3d>& ring, std::vector<int>& index, double band) {
    bool changed = true;
    // Removing a vertex gives its neighbours a new corner that may itself be degenerate, and the
    // vertex sliding into place k is passed over. Passes therefore repeat until one removes
    // nothing or fewer than three vertices remain.
    while (changed && ring.size() >= 3) {
        changed = false;
        for (size_t k = 0; k < ring.size() && ring.size() >= 3; ++k) {
            const size_t m = ring.size();
            const size_t prev = k == 0 ? m - 1 : k - 1, next = k + 1 == m ? 0 : k + 1;
            const CRkPoint3d &a = ring[prev], &b = ring[k], &c = ring[next];
            const bool repeated = PolygonSamePlace(a, b, band);
            // A spike turns back on itself: for a (0,0), b (3,0), c (1,0) the points are collinear
            // and the dot product is 3 * -2 = -6, so b goes. With b (1,0) and c (3,0) it is 2, and
            // the straight vertex stays.
            const bool spike = PolygonSamePlace(a, c, band) ||
                               (Orient2D(a, b, c) == 0 && (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y) < 0.0);
            if (repeated || spike) {
                // The two lists must lose the same position, since index[k] names the polygon
                // vertex that ring[k] came from.
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
                index.erase(index.begin() + static_cast<std::ptrdiff_t>(k));
                changed = true;
            }
        }
    }
}

// True when the vertex k of the counter-clockwise working ring is an ear: a strictly convex corner whose
// triangle holds no other vertex, boundary included. A vertex at one of the triangle's corners (the ring
// touching itself there) blocks only when one of its edges runs into the triangle.
bool PolygonIsEar(std::vector<CRkPoint3d> const& ring, size_t k) {
    const size_t m = ring.size();
    const size_t prev = k == 0 ? m - 1 : k - 1, next = k + 1 == m ? 0 : k + 1;
    const CRkPoint3d &a = ring[prev], &b = ring[k], &c = ring[next];
    if (Orient2D(a, b, c) <= 0)
        return false;
    for (size_t o = 0; o < m; ++o) {
        if (o == prev || o == k || o == next)
            continue;
        const CRkPoint3d& p = ring[o];
        const CRkPoint3d& before = ring[o == 0 ? m - 1 : o - 1];
        const CRkPoint3d& after = ring[o + 1 == m ? 0 : o + 1];
        // Each row starts at one corner and goes on counter-clockwise, the order PolygonInCorner
        // expects.
        const CRkPoint3d* corner[3][3] = {{&a, &b, &c}, {&b, &c, &a}, {&c, &a, &b}};
        bool atCorner = false;
        for (auto const& q : corner) {
            if (p.x == q[0]->x && p.y == q[0]->y) {
                atCorner = true;
                if (PolygonInCorner(*q[0], *q[1], *q[2], before) || PolygonInCorner(*q[0], *q[1], *q[2], after))
                    return false;
            }
        }
        // Zero counts as blocking, so a vertex lying on the cut or on a side also rules the ear
        // out.
        if (!atCorner && Orient2D(a, b, p) >= 0 && Orient2D(b, c, p) >= 0 && Orient2D(c, a, p) >= 0)
            return false;
    }
    return true;
}

// True when two sides of the ring that share no vertex cross at a point inside both.
bool PolygonCrossesItself(std::vector<CRkPoint3d> const& ring) {
    const size_t m = ring.size();
    for (size_t i = 0; i < m; ++i) {
        const CRkPoint3d &a = ring[i], &b = ring[(i + 1) % m];
        for (size_t j = i + 2; j < m; ++j) {
            // The last side ends where side 0 begins, so that pair shares a vertex although the
            // positions are far apart.
            if ((j + 1) % m == i)
                continue;
            const CRkPoint3d &c = ring[j], &d = ring[(j + 1) % m];
            if (std::max(a.x, b.x) < std::min(c.x, d.x) || std::max(c.x, d.x) < std::min(a.x, b.x) ||
                std::max(a.y, b.y) < std::min(c.y, d.y) || std::max(c.y, d.y) < std::min(a.y, b.y))
                continue;
            // Each side must have the other's ends strictly on opposite sides. A zero makes the
            // product 0, so touching or overlapping sides do not count as crossing.
            if (Orient2D(a, b, c) * Orient2D(a, b, d) < 0 && Orient2D(c, d, a) * Orient2D(c, d, b) < 0)
                return true;
        }
    }
    return false;
}

}  // namespace

// Returns 1 on success and 0 with empty lists otherwise. The triangles are counter-clockwise
// whatever the polygon's direction, and there are at most n - 2 of them, fewer when degenerate
// vertices were dropped.
int CGeoPolygon::Triangulate_CutEar() {
    ClearTriangles();
    const size_t n = vecVertex.size();
    if (n < 3)
        return 0;
    const GEOPOLYGONDIRECTION direction = PolygonDirection();
    if (direction == GEO_DIRECTION_UNKNOWN)
        return 0;
    std::vector<CRkPoint3d> ring;
    std::vector<int> index;
    ring.reserve(n);
    index.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        // A clockwise polygon is read backwards, for n = 4 as 3, 2, 1, 0, and index remembers the
        // original positions so that the results refer to the polygon's own order.
        const size_t source = direction == GEO_DIRECTION_CCW ? k : n - 1 - k;
        ring.push_back(*vecVertex[source]);
        index.push_back(static_cast<int>(source));
    }
    const double band = BoundaryBand();
    PolygonDropDegenerate(ring, index, band);
    // A ring crossing itself has no triangulation inside it.
    if (PolygonCrossesItself(ring))
        return 0;
    while (ring.size() > 3) {
        size_t k = 0;
        while (k < ring.size() && !PolygonIsEar(ring, k))
            ++k;
        // No ear in a ring with area left: not a simple ring; no partial result is given.
        if (k == ring.size()) {
            ClearTriangles();
            return 0;
        }
        const size_t m = ring.size();
        const size_t prev = k == 0 ? m - 1 : k - 1, next = k + 1 == m ? 0 : k + 1;
        vecTri[0].push_back(index[prev]);
        vecTri[1].push_back(index[k]);
        vecTri[2].push_back(index[next]);
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
        index.erase(index.begin() + static_cast<std::ptrdiff_t>(k));
        // Cutting an ear can leave a repeated vertex or a spike, which would hide the remaining
        // ears.
        PolygonDropDegenerate(ring, index, band);
    }
    if (ring.size() == 3 && Orient2D(ring[0], ring[1], ring[2]) > 0) {
        vecTri[0].push_back(index[0]);
        vecTri[1].push_back(index[1]);
        vecTri[2].push_back(index[2]);
    }
    return 1;
}

// Inserts the vertices one at a time: triangles whose circle holds the new point are removed, and
// the hole is filled with triangles from its outline to that point. Afterwards, triangles outside
// the polygon are taken away.
int CGeoPolygon::Triangulate_Delauney() {
    ClearTriangles();
    const int n = static_cast<int>(vecVertex.size());
    if (n < 3)
        return 0;
    double xMin, yMin, xMax, yMax;
    PlanBox(xMin, yMin, xMax, yMax);
    const double d = std::max(xMax - xMin, yMax - yMin);
    const double cx = (xMin + xMax) / 2.0, cy = (yMin + yMax) / 2.0;
    // The working points: the vertices, then the three corners of the super-triangle.
    std::vector<CRkPoint3d> pts;
    pts.reserve(static_cast<size_t>(n) + 3);
    for (CRkPoint3d const* p : vecVertex)
        pts.push_back(*p);
    // These corners get positions n, n + 1 and n + 2 and enclose the whole box. A 10 by 4 box at
    // the origin has d = 10 and centre (5,2), giving (-15,-8), (5,22) and (25,-8).
    pts.emplace_back(cx - 2.0 * d, cy - d, 0.0);
    pts.emplace_back(cx, cy + 2.0 * d, 0.0);
    pts.emplace_back(cx + 2.0 * d, cy - d, 0.0);

    struct Tri {
        int a, b, c;
    };
    struct Edge {
        int a, b;
        bool dropped;
    };
    const size_t cap = 4 * static_cast<size_t>(n);
    std::vector<Tri> tris{{n, n + 1, n + 2}};
    std::vector<Edge> edges;
    for (int i = 0; i < n; ++i) {
        for (size_t t = 0; t < tris.size();) {
            const Tri tri = tris[t];
            if (IsInCircle_New(pts[i], pts[tri.a], pts[tri.b], pts[tri.c]) == 1) {
                edges.push_back({tri.a, tri.b, false});
                edges.push_back({tri.b, tri.c, false});
                edges.push_back({tri.c, tri.a, false});
                // t stays put here, because the next triangle has just moved into this position.
                tris.erase(tris.begin() + static_cast<std::ptrdiff_t>(t));
            } else {
                ++t;
            }
        }
        for (size_t e = 0; e < edges.size(); ++e) {
            if (edges[e].dropped)
                continue;
            for (size_t f = e + 1; f < edges.size(); ++f) {
                if (edges[f].dropped)
                    continue;
                // An edge shared by two removed triangles lies inside the hole and is dropped,
                // leaving only the outline. Neighbouring triangles run along it in opposite
                // directions, so both orders are compared.
                if ((edges[e].a == edges[f].a && edges[e].b == edges[f].b) ||
                    (edges[e].a == edges[f].b && edges[e].b == edges[f].a)) {
                    edges[e].dropped = true;
                    edges[f].dropped = true;
                    break;
                }
            }
        }
        for (Edge const& e : edges) {
            // The limit of 4n triangles keeps the list bounded; a regular insertion adds two
            // triangles per point and stays below it.
            if (!e.dropped && tris.size() < cap)
                tris.push_back({e.a, e.b, i});
        }
        edges.clear();
    }

    // Positions that differ by 1 or n - 1 are joined by a side of the polygon itself, which needs
    // no inside test.
    auto ringNeighbours = [n](int a, int b) {
        const int diff = std::abs(a - b);
        return diff == 1 || diff == n - 1;
    };
    // Going backwards means an erase shifts only triangles that were already examined.
    for (size_t t = tris.size(); t-- > 0;) {
        const Tri tri = tris[t];
        bool remove = tri.a >= n || tri.b >= n || tri.c >= n;
        const int corners[3] = {tri.a, tri.b, tri.c};
        for (int s = 0; s < 3 && !remove; ++s) {
            const int a = corners[s], b = corners[(s + 1) % 3];
            if (ringNeighbours(a, b))
                continue;
            CRkPoint3d mid((pts[a].x + pts[b].x) / 2.0, (pts[a].y + pts[b].y) / 2.0, (pts[a].z + pts[b].z) / 2.0);
            // An inner edge whose midpoint falls outside the polygon bridges a notch, so its
            // triangle is discarded.
            if (IsPointIn(mid) == 0)
                remove = true;
        }
        if (remove)
            tris.erase(tris.begin() + static_cast<std::ptrdiff_t>(t));
    }
    for (Tri const& tri : tris) {
        vecTri[0].push_back(tri.a);
        vecTri[1].push_back(tri.b);
        vecTri[2].push_back(tri.c);
    }
    return 1;
}

// Tells whether the direction from A to B points into the ring at A, taking the ring as
// counter-clockwise. With Next (1,0), Prev (0,1) and B (1,1) around the origin, the products are
// 1, -1 and 1, so the answer is true.
bool IsDiagonalInCone(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& Prev, CRkPoint3d const& Next,
                      double tol) {
    const CRkPoint3d d = B - A, p = Prev - A, q = Next - A;
    if (perp(q, p) > tol)
        return perp(d, q) < tol && perp(d, p) > tol;
    // At a reflex or straight corner the interior spans half a turn or more, so being on the inner
    // side of either neighbour is enough.
    return perp(d, q) < tol || perp(d, p) > tol;
}

bool IsEarDiagonal(std::vector<CRkPoint3d> const& Q, int i, int j, double tol) {
    const int n = static_cast<int>(Q.size());
    if (n < 4 || i < 0 || j < 0 || i >= n || j >= n)
        return false;
    const int before = i == 0 ? n - 1 : i - 1;
    const int after = i + 1 == n ? 0 : i + 1;
    // Testing the cone at i alone suffices in a simple ring: a segment that starts inward and
    // meets no other side also arrives from inside.
    if (!IsDiagonalInCone(Q[i], Q[j], Q[before], Q[after], tol))
        return false;
    for (int k = 0; k < n; ++k) {
        const int k0 = k == 0 ? n - 1 : k - 1;
        if (k0 == i || k0 == j || k == i || k == j)
            continue;
        double x = 0.0, y = 0.0;
        if (JH_GetInterPoint_LineSection(Q[i].x, Q[i].y, Q[j].x, Q[j].y, Q[k0].x, Q[k0].y, Q[k].x, Q[k].y, &x, &y,
                                         tol) != 0)
            return false;
    }
    return true;
}

// Clips the valid ear with the smallest angle first. If no ear is found it returns false, and the
// triangles cut so far remain in tris.
bool CutEarByMinAngle(std::vector<CRkPoint3d> const& pts, std::vector<_sTri_ID>& tris) {
    const size_t n = pts.size();
    if (n < 3)
        return false;
    auto triangle = [](int a, int b, int c) {
        _sTri_ID t;
        t.nV1 = a;
        t.nV2 = b;
        t.nV3 = c;
        return t;
    };
    if (n == 3) {
        tris.assign(1, triangle(0, 1, 2));
        return true;
    }
    auto angleAt = [&pts](int prev, int here, int next) {
        return GetTwoSegAngle(pts[prev].x, pts[prev].y, pts[here].x, pts[here].y, pts[next].x, pts[next].y);
    };
    std::vector<int> index(n);
    std::vector<double> angle(n);
    for (size_t k = 0; k < n; ++k) {
        index[k] = static_cast<int>(k);
        angle[k] = angleAt(static_cast<int>(k == 0 ? n - 1 : k - 1), static_cast<int>(k), static_cast<int>((k + 1) % n));
    }
    std::vector<CRkPoint3d> loop(pts);
    while (index.size() > 3) {
        const int m = static_cast<int>(index.size());
        double best = 10.0;
        int chosen = -1;
        for (int k = 0; k < m; ++k) {
            const int prev = k == 0 ? m - 1 : k - 1;
            const int next = k + 1 == m ? 0 : k + 1;
            // The cheaper angle comparison runs first, so the diagonal is tested only for corners
            // that would improve on the best. Equal angles keep the earlier corner.
            if (angle[k] < best && IsEarDiagonal(loop, prev, next, 0.0)) {
                best = angle[k];
                chosen = k;
            }
        }
        if (chosen < 0)
            return false;
        const int prev = chosen == 0 ? m - 1 : chosen - 1;
        const int next = chosen + 1 == m ? 0 : chosen + 1;
        tris.push_back(triangle(index[prev], index[chosen], index[next]));
        const int prevPrev = prev == 0 ? m - 1 : prev - 1;
        const int nextNext = next + 1 == m ? 0 : next + 1;
        // Only the two neighbours of the cut corner change their angle. This must precede the
        // erasures, as prev, next and the outer two are positions in the uncut lists.
        angle[prev] = angleAt(index[prevPrev], index[prev], index[next]);
        angle[next] = angleAt(index[prev], index[next], index[nextNext]);
        // The three lists stay parallel. Cutting position 1 of four stores (0,1,2) and leaves
        // index as 0, 2, 3, which becomes the final triangle.
        angle.erase(angle.begin() + chosen);
        index.erase(index.begin() + chosen);
        loop.erase(loop.begin() + chosen);
    }
    tris.push_back(triangle(index[0], index[1], index[2]));
    return true;
}

}  // namespace RkWqdGeo
