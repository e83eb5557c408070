/*
 * Builds, tests, transforms and intersects closed outlines whose edges may be straight or
 * circular. The array holds vertices with a curvature each; GetEdge turns a neighbouring pair into
 * an RkGeShape, and edgesInWalkOrder collects these for the bounding box, selection and
 * intersection code. The even-odd test reads the shoots directly. The transforms change the
 * vertices in place, and because a curvature is half the edge's sweep with the sign reversed, not
 * a radius, it survives moving, turning and scaling.
 */
#include "geometry/RkGeRegion.h"

#include "geometry/AngleHelpers.h"
#include "geometry/RkGeCurve2d.h"

#include <cmath>
#include <stdexcept>

using formkit_detail::kHalfPi;
using formkit_detail::wrapAngle;

RkGeRegion::RkGeRegion(RkGePoint* points, int n) { Init(points, n); }

RkGeRegion::RkGeRegion(const RkGeRect& rect) {
    // The corners run counter-clockwise, so IsOrder gives 1 for a rectangle with positive width
    // and height.
    Add(RkGeShoot(rect.minX(), rect.minY()));
    Add(RkGeShoot(rect.maxX(), rect.minY()));
    Add(RkGeShoot(rect.maxX(), rect.maxY()));
    Add(RkGeShoot(rect.minX(), rect.maxY()));
}

RkGeRegion::~RkGeRegion() = default;

void RkGeRegion::Init(RkGePoint* points, int n) {
    // The check comes before RemoveAll, so a refused call leaves the old shoots in place. A null
    // pointer is accepted with n = 0, which just empties the region.
    if (n < 0 || (n > 0 && !points)) throw std::invalid_argument("region points are invalid");
    RemoveAll();
    for (int i = 0; i < n; ++i) Add(RkGeShoot(points[i]));
}

void RkGeRegion::Init(double* xs, double* ys, int n) {
    if (n < 0 || (n > 0 && (!xs || !ys))) throw std::invalid_argument("region coordinates are invalid");
    RemoveAll();
    for (int i = 0; i < n; ++i) Add(RkGeShoot(xs[i], ys[i]));
}

void RkGeRegion::Init(const RkGeRegion& other) { Copy(other); }

RkGeShape RkGeRegion::GetEdge(int i) const {
    const RkGeShoot& from = GetAt(i);
    // The last shoot wraps to index 0: with 4 shoots, GetEdge(3) runs from 3 to 0. A single shoot
    // gives an edge from its vertex to itself, which is a point shape.
    const RkGeShoot& to = GetAt(i + 1 < GetSize() ? i + 1 : 0);
    return RkGeShape(from.GetPoint(), to.GetPoint(), from.GetC());
}

std::vector<RkGeShape> RkGeRegion::edgesInWalkOrder() const {
    if (IsEmpty()) throw std::invalid_argument("region has no shoots");
    const int n = GetSize();
    // With 4 shoots the order is 3, 0, 1, 2. It fixes the order of the points that Intersect
    // writes and which edge of other ends an early-stopping search.
    std::vector<RkGeShape> edges{GetEdge(n - 1)};
    for (int i = 0; i + 1 < n; ++i) edges.push_back(GetEdge(i));
    return edges;
}

int RkGeRegion::InRegion(const RkGePoint& p) const {
    if (IsEmpty()) throw std::invalid_argument("region has no shoots");
    const int n = GetSize();
    int crossings = 0;
    for (int k = 0; k < n; ++k) {
        // Walk order: the closing edge (last → first) first.
        const int from = (k == 0) ? n - 1 : k - 1;
        const int to = (k == 0) ? 0 : k;
        const RkGeShoot& s = GetAt(from);
        const RkGeShoot& e = GetAt(to);
        // The curvature comes from the start shoot s, matching GetEdge; taking e's would bend the
        // wrong edge.
        crossings += edgeCrossesRay(p.x, p.y, s.GetPoint().x, s.GetPoint().y, e.GetPoint().x, e.GetPoint().y, s.GetC());
    }
    return (crossings % 2 == 1) ? 1 : 0;
}

int RkGeRegion::HitTest(const RkGePoint& p, double /*tol*/) const { return InRegion(p); }

int RkGeRegion::IsOrder() const {
    const int n = GetSize();
    if (n < 2) return 0;
    const RkGeShoot& a = GetAt(0);
    const RkGeShoot& b = GetAt(1);
    const RkGeShoot& z = GetAt(n - 1);
    const RkGePoint& pa = a.GetPoint();
    // alpha points back along the closing edge and beta out along edge 0, both as tangents at
    // vertex 0: an arc's tangent differs from its chord by the curvature. A counter-clockwise turn
    // of less than π from beta to alpha means a left turn. For straight shoots (0,0), (1,0),
    // (0,1), alpha is π/2 and beta 0, so the result is 1.
    const double alpha = std::atan2(z.GetPoint().y - pa.y, z.GetPoint().x - pa.x) - z.GetC();
    const double beta = std::atan2(b.GetPoint().y - pa.y, b.GetPoint().x - pa.x) + a.GetC();
    return wrapAngle(alpha - beta) < formkit_detail::kPi ? 1 : 0;
}

RkGeRegion& RkGeRegion::Offset(const RkGePoint& d) {
    for (int i = 0; i < GetSize(); ++i) ElementAt(i).GetPoint().Offset(d);
    return *this;
}

RkGeRegion& RkGeRegion::Rotate(const RkGePoint& p, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (int i = 0; i < GetSize(); ++i) {
        RkGePoint& v = ElementAt(i).GetPoint();
        const double dx = v.x - p.x;
        const double dy = v.y - p.y;
        v.x = p.x + dx * c - dy * s;
        v.y = p.y + dx * s + dy * c;
    }
    return *this;
}

RkGeRegion& RkGeRegion::Mirror(const RkGePoint& p1, const RkGePoint& p2) {
    for (int i = 0; i < GetSize(); ++i) {
        RkGeShoot& shoot = ElementAt(i);
        shoot.GetPoint().Mirror(p1, p2, RkGeContext::gTol);
        // Reflection puts the bulge on the other side of its chord's direction, so the sign must
        // flip along with the vertices.
        shoot.SetC(-shoot.GetC());
    }
    return *this;
}

RkGeRegion& RkGeRegion::Stretch(const RkGePoint& base, double k) {
    for (int i = 0; i < GetSize(); ++i) ElementAt(i).GetPoint().Stretch(base, k);
    return *this;
}

int RkGeRegion::intersectShape(const RkGeShape& s, std::vector<RkGePoint>& points) const {
    int count = 0;
    for (const RkGeShape& edge : edgesInWalkOrder()) {
        RkGePoint found[2];
        const int n = edge.Intersect(s, found, 0, 0);
        // An overlap ends the walk at once; points from earlier edges stay in the caller's vector.
        if (n < 0) return -1;
        for (int i = 0; i < n; ++i) points.push_back(found[i]);
        count += n;
    }
    return count;
}

int RkGeRegion::Intersect(const RkGeShape& s, RkGePoint* out) const {
    std::vector<RkGePoint> points;
    const int n = intersectShape(s, points);
    // The vector can hold points even when n is −1, and these are copied too.
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = points[i];
    return n;
}

int RkGeRegion::intersectRegion(const RkGeRegion& other, std::vector<RkGePoint>& points, int first) const {
    int count = 0;
    for (const RkGeShape& edge : other.edgesInWalkOrder()) {
        const int n = intersectShape(edge, points);
        if (n < 0) return -1;
        count += n;
        // The break comes after a whole edge of other, so several points can be returned: all
        // those found on that edge.
        if (first && count > 0) break;
    }
    return count;
}

int RkGeRegion::Intersect(const RkGeRegion& other, RkGePoint* out, int first) const {
    std::vector<RkGePoint> points;
    const int n = intersectRegion(other, points, first);
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = points[i];
    return n;
}

bool RkGeRegion::Intersect(const RkGeRegion& other, int inside) const {
    if (other.IsEmpty()) {
        // An empty other counts as inside. With inside 0 the code goes on to tests that need
        // other's edges, which throw.
        if (inside) return true;
    } else {
        int inCount = 0;
        for (int i = 0; i < other.GetSize(); ++i) inCount += InRegion(other.GetAt(i).GetPoint());
        // If other has 4 vertices, 4 inside answers true in both modes; 1 to 3 answer true for
        // meeting and false for containment; 0 settles containment as false and leaves meeting to
        // the tests below.
        if (inCount == other.GetSize() && inside) return true;
        if (inCount > 0) return !inside;
        if (inside) return false;
    }
    // This region may lie wholly within other, where no edges need cross, so its own vertices are
    // tried before the costlier edge search.
    for (int i = 0; i < GetSize(); ++i) {
        if (other.InRegion(GetAt(i).GetPoint())) return true;
    }
    // The points of every edge go to a growable buffer: an outline of many
    // edges can give more than any fixed number of points.
    std::vector<RkGePoint> points;
    const int n = intersectRegion(other, points, 1);
    return n == -1 || n > 0;
}

int RkGeRegion::Contain(const RkGePoint& p1, const RkGePoint& p2) const {
    RkGePoint lo;
    RkGePoint hi;
    GetRect(lo, hi);
    // Both corners of the bounding box lying in the drawn rectangle select the region for either
    // drawing direction.
    if (lo.Contain(p1, p2) && hi.Contain(p1, p2)) return 1;
    if (p2.x >= p1.x) return 0;
    for (const RkGeShape& edge : edgesInWalkOrder()) {
        if (edge.OverLine(p1, 0.0, p2.x - p1.x) || edge.OverLine(p1, kHalfPi, p2.y - p1.y) ||
            edge.OverLine(p2, 0.0, p1.x - p2.x) || edge.OverLine(p2, kHalfPi, p1.y - p2.y))
            return 1;
    }
    return 0;
}

void RkGeRegion::GetRect(RkGePoint& min, RkGePoint& max) const {
    bool firstEdge = true;
    for (const RkGeShape& edge : edgesInWalkOrder()) {
        RkGePoint lo;
        RkGePoint hi;
        edge.GetRect(lo, hi);
        // The first edge is assigned, not merged, since the caller's min and max may hold
        // anything. Edges are used instead of vertices because an arc can reach beyond its ends.
        if (firstEdge) {
            min = lo;
            max = hi;
            firstEdge = false;
            continue;
        }
        min.set(std::fmin(min.x, lo.x), std::fmin(min.y, lo.y), 0.0);
        max.set(std::fmax(max.x, hi.x), std::fmax(max.y, hi.y), 0.0);
    }
}

int RkGeRegion::Similar(const RkGeRegion& /*other*/, double /*tol*/) const { return 0; }

int RkGeRegion::InRegion(const RkGeShape& /*shape*/) const { return 0; }
