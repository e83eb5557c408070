#include "math/mesh/GeoPolygon.h"

#include "math/mesh/LineSeg.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace RkWqdGeo {

namespace {

// The z component of (c - b) x (b - a): positive for a clockwise turn a -> b -> c.
double turn(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return (c.x - b.x) * (b.y - a.y) - (c.y - b.y) * (b.x - a.x);
}

double signedTriangleArea(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) {
    return 0.5 * ((a.x * b.y - b.x * a.y) + (b.x * c.y - c.x * b.y) + (c.x * a.y - a.x * c.y));
}

double perp(CRkPoint3d const& u, CRkPoint3d const& v) {
    return u.x * v.y - u.y * v.x;
}

}  // namespace

CGeoPolygon::CGeoPolygon() = default;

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
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

CGeoPolygon::~CGeoPolygon() {
    Clear();
}

void CGeoPolygon::CopyFrom(CGeoPolygon const& other) {
    vecVertex.reserve(other.vecVertex.size());
    for (CRkPoint3d const* p : other.vecVertex)
        vecVertex.push_back(p ? new CRkPoint3d(*p) : nullptr);
    for (int k = 0; k < 3; ++k)
        vecTri[k] = other.vecTri[k];
}

int CGeoPolygon::AddVertex(CRkPoint3d const& pt) {
    vecVertex.push_back(new CRkPoint3d(pt));
    return static_cast<int>(vecVertex.size());
}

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

double CGeoPolygon::Area() const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const CRkPoint3d& p = *vecVertex[i];
        const CRkPoint3d& q = *vecVertex[(i + 1) % n];
        sum += p.x * q.y - q.x * p.y;
    }
    return 0.5 * sum;
}

int CGeoPolygon::NextVertex(int i) const {
    return i + 1 >= static_cast<int>(vecVertex.size()) ? 0 : i + 1;
}

int CGeoPolygon::PreviousVertex(int i) const {
    return i - 1 < 0 ? static_cast<int>(vecVertex.size()) - 1 : i - 1;
}

int CGeoPolygon::Diagonal(int i, int j) const {
    const int n = static_cast<int>(vecVertex.size());
    if (n == 0 || i < 0 || j < 0 || i >= n || j >= n)
        return 0;
    const _sLineSeg diagonal(*vecVertex[i], *vecVertex[j]);
    for (int k = 0; k < n; ++k) {
        const int k1 = (k + 1) % n;
        if (k == i || k == j || k1 == i || k1 == j)
            continue;
        if (IsSegIntersectSeg(diagonal, _sLineSeg(*vecVertex[k], *vecVertex[k1])))
            return 0;
    }
    return 1;
}

int CGeoPolygon::IsInCircle(CRkPoint3d p, CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) const {
    const bool abFlat = std::fabs(a.y - b.y) < 1e-6;
    const bool bcFlat = std::fabs(b.y - c.y) < 1e-6;
    if (abFlat && bcFlat)
        return 0;
    const double mx1 = (a.x + b.x) / 2.0, my1 = (a.y + b.y) / 2.0;
    const double mx2 = (b.x + c.x) / 2.0, my2 = (b.y + c.y) / 2.0;
    CRkPoint3d o;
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

int CGeoPolygon::IsInCircle_New(CRkPoint3d p, CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) const {
    return CRkPoint3d::IsPtIn3PCircle(p.x, p.y, a.x, a.y, b.x, b.y, c.x, c.y) >= 0 ? 1 : 0;
}

int CGeoPolygon::IsPointIn(CRkPoint3d& p) const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return 0;
    // The test works in plan, like the edge records: the point's height plays no part.
    const CRkPoint3d planar(p.x, p.y, 0.0);
    const _sLineSeg ray(planar, CRkPoint3d(-DBL_MAX, p.y, 0.0));
    int count = 0;
    for (size_t k = 0; k < n; ++k) {
        const _sLineSeg edge(*vecVertex[k], *vecVertex[(k + 1) % n]);
        if (IsPtOnSeg3D(edge, planar))
            return 1;
        if (IsSegHorizontal2D(edge))
            continue;
        if (IsPtOnSeg3D(ray, edge.pt1)) {
            if (edge.pt1.y > edge.pt2.y)
                ++count;
        } else if (IsPtOnSeg3D(ray, edge.pt2)) {
            if (edge.pt2.y > edge.pt1.y)
                ++count;
        } else if (IsSegIntersectSeg(edge, ray)) {
            ++count;
        }
    }
    return count % 2 == 1 ? 1 : 0;
}

CGeoPolygon::GEOPOLYGONDIRECTION CGeoPolygon::PolygonDirection() const {
    const size_t n = vecVertex.size();
    if (n == 0)
        return GEO_DIRECTION_UNKNOWN;
    int counter = 0;
    for (size_t k = 0; k < n; ++k) {
        const double z = turn(*vecVertex[k], *vecVertex[(k + 1) % n], *vecVertex[(k + 2) % n]);
        counter += z > 1e-6 ? 1 : -1;
    }
    if (counter > 0)
        return GEO_DIRECTION_CW;
    if (counter < 0)
        return GEO_DIRECTION_CCW;
    return GEO_DIRECTION_UNKNOWN;
}

CGeoPolygon::GEOPOLYGONTYPE CGeoPolygon::PolygonType() const {
    const size_t n = vecVertex.size();
    if (n < 3)
        return GEO_POLYGON_UNKNOWN;
    int sense = 0;
    for (size_t k = 0; k < n; ++k) {
        const double z = turn(*vecVertex[k], *vecVertex[(k + 1) % n], *vecVertex[(k + 2) % n]);
        if (z == 1e-6)
            continue;
        const int here = z > 1e-6 ? 1 : -1;
        if (sense == 0)
            sense = here;
        else if (here != sense)
            return GEO_POLYGON_CONCAVE;
    }
    return GEO_POLYGON_CONVEX;
}

CGeoPolygon::GEOVERTEXTYPE CGeoPolygon::PolygonVertexType(int i) const {
    const int n = static_cast<int>(vecVertex.size());
    if (i < 0 || i >= n)
        return GEO_VERTEX_INVALID;
    const CRkPoint3d* prev = vecVertex[PreviousVertex(i)];
    const CRkPoint3d* here = vecVertex[i];
    const CRkPoint3d* next = vecVertex[NextVertex(i)];
    if (!prev || !here || !next)
        return GEO_VERTEX_INVALID;
    const double area = signedTriangleArea(*prev, *here, *next);
    if (area < 1e-6)
        return GEO_VERTEX_CONCAVE;
    if (area > 1e-6)
        return GEO_VERTEX_CONVEX;
    return GEO_VERTEX_INVALID;
}

void CGeoPolygon::ReversePolygonDirection() {
    std::reverse(vecVertex.begin(), vecVertex.end());
}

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
        const size_t source = direction == GEO_DIRECTION_CCW ? k : n - 1 - k;
        ring.push_back(*vecVertex[source]);
        index.push_back(static_cast<int>(source));
    }
    while (index.size() >= 3) {
        const size_t m = index.size();
        bool cut = false;
        for (size_t k = 0; k < m && !cut; ++k) {
            const size_t prev = k == 0 ? m - 1 : k - 1;
            const size_t next = k + 1 == m ? 0 : k + 1;
            if (!(signedTriangleArea(ring[prev], ring[k], ring[next]) > 1e-6))
                continue;
            CGeoPolygon ear;
            ear.AddVertex(ring[prev]);
            ear.AddVertex(ring[k]);
            ear.AddVertex(ring[next]);
            bool empty = true;
            for (size_t o = 0; o < m && empty; ++o) {
                if (o == prev || o == k || o == next)
                    continue;
                CRkPoint3d other = ring[o];
                if (ear.IsPointIn(other))
                    empty = false;
            }
            if (!empty)
                continue;
            vecTri[0].push_back(index[prev]);
            vecTri[1].push_back(index[k]);
            vecTri[2].push_back(index[next]);
            index.erase(index.begin() + static_cast<std::ptrdiff_t>(k));
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
            cut = true;
        }
        if (!cut) {
            index.pop_back();
            ring.pop_back();
        }
    }
    return 1;
}

int CGeoPolygon::Triangulate_Delauney() {
    ClearTriangles();
    const int n = static_cast<int>(vecVertex.size());
    if (n < 3)
        return 0;
    double xMin = vecVertex[0]->x, xMax = xMin, yMin = vecVertex[0]->y, yMax = yMin;
    for (CRkPoint3d const* p : vecVertex) {
        xMin = std::min(xMin, p->x);
        xMax = std::max(xMax, p->x);
        yMin = std::min(yMin, p->y);
        yMax = std::max(yMax, p->y);
    }
    const double d = std::max(xMax - xMin, yMax - yMin);
    const double cx = (xMin + xMax) / 2.0, cy = (yMin + yMax) / 2.0;
    // The working points: the vertices, then the three corners of the super-triangle.
    std::vector<CRkPoint3d> pts;
    pts.reserve(static_cast<size_t>(n) + 3);
    for (CRkPoint3d const* p : vecVertex)
        pts.push_back(*p);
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
                if ((edges[e].a == edges[f].a && edges[e].b == edges[f].b) ||
                    (edges[e].a == edges[f].b && edges[e].b == edges[f].a)) {
                    edges[e].dropped = true;
                    edges[f].dropped = true;
                    break;
                }
            }
        }
        for (Edge const& e : edges) {
            if (!e.dropped && tris.size() < cap)
                tris.push_back({e.a, e.b, i});
        }
        edges.clear();
    }

    auto ringNeighbours = [n](int a, int b) {
        const int diff = std::abs(a - b);
        return diff == 1 || diff == n - 1;
    };
    for (size_t t = tris.size(); t-- > 0;) {
        const Tri tri = tris[t];
        bool remove = tri.a >= n || tri.b >= n || tri.c >= n;
        const int corners[3] = {tri.a, tri.b, tri.c};
        for (int s = 0; s < 3 && !remove; ++s) {
            const int a = corners[s], b = corners[(s + 1) % 3];
            if (ringNeighbours(a, b))
                continue;
            CRkPoint3d mid((pts[a].x + pts[b].x) / 2.0, (pts[a].y + pts[b].y) / 2.0, (pts[a].z + pts[b].z) / 2.0);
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

bool IsDiagonalInCone(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& Prev, CRkPoint3d const& Next,
                      double tol) {
    const CRkPoint3d d = B - A, p = Prev - A, q = Next - A;
    if (perp(q, p) > tol)
        return perp(d, q) < tol && perp(d, p) > tol;
    return perp(d, q) < tol || perp(d, p) > tol;
}

bool IsEarDiagonal(std::vector<CRkPoint3d> const& Q, int i, int j, double tol) {
    const int n = static_cast<int>(Q.size());
    if (n < 4 || i < 0 || j < 0 || i >= n || j >= n)
        return false;
    const int before = i == 0 ? n - 1 : i - 1;
    const int after = i + 1 == n ? 0 : i + 1;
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
        angle[prev] = angleAt(index[prevPrev], index[prev], index[next]);
        angle[next] = angleAt(index[prev], index[next], index[nextNext]);
        angle.erase(angle.begin() + chosen);
        index.erase(index.begin() + chosen);
        loop.erase(loop.begin() + chosen);
    }
    tris.push_back(triangle(index[0], index[1], index[2]));
    return true;
}

}  // namespace RkWqdGeo
