/*
 * Decides how points, segments and polygons lie to one another in the xy plane. The exact
 * predicates build on one another: the signed cross product feeds the on-segment and intersection
 * tests, and those drive the ray-counting polygon test. A second polygon test works on separate
 * coordinate arrays with a fixed tolerance and its own return codes, so the results of the two
 * must not be mixed. The remaining functions copy or clear records.
 */
#include "drawing/SegmentPredicates.h"

#include <algorithm>
#include <cmath>

namespace drawing {

double CrossAboutPoint3f(const Point3f& a, const Point3f& b, const Point3f& c) {
    // The arithmetic is single precision, so zero means zero after float rounding. Widening helps
    // the callers that multiply two results: tiny values keep their sign instead of vanishing.
    float cross = (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y);
    return double(cross);
}

bool PointOnSegmentExact3f(const Segment3f& s, const Point3f& p) {
    // Both range products are needed: on a vertical segment the x product is 0 for every collinear
    // p, so y has to decide. A zero-length segment contains just its own point.
    return CrossAboutPoint3f(s.end, p, s.start) == 0 && (p.x - s.start.x) * (p.x - s.end.x) <= 0 &&
           (p.y - s.start.y) * (p.y - s.end.y) <= 0;
}

bool SegmentsIntersect3f(const Segment3f& u, const Segment3f& v) {
    // Collinear segments give zero in both side tests below, so this box comparison is what
    // separates them when they are apart.
    bool boxes = std::max(u.start.x, u.end.x) >= std::min(v.start.x, v.end.x) &&
                 std::max(v.start.x, v.end.x) >= std::min(u.start.x, u.end.x) &&
                 std::max(u.start.y, u.end.y) >= std::min(v.start.y, v.end.y) &&
                 std::max(v.start.y, v.end.y) >= std::min(u.start.y, u.end.y);
    if (!boxes) return false;
    // The swapped argument order makes the product non-negative when v's ends lie on opposite
    // sides of u. For u from (0,0) to (4,0) and v from (2,-1) to (2,1) it is 4 * 4 = 16. Zero
    // means an end on u's line and passes.
    if (CrossAboutPoint3f(v.start, u.end, u.start) * CrossAboutPoint3f(u.end, v.end, u.start) < 0) return false;
    return CrossAboutPoint3f(u.start, v.end, v.start) * CrossAboutPoint3f(v.end, u.end, v.start) >= 0;
}

bool SegmentsCrossProperly3f(const Segment3f& u, const Segment3f& v) {
    if (!SegmentsIntersect3f(u, v)) return false;
    return !PointOnSegmentExact3f(u, v.start) && !PointOnSegmentExact3f(u, v.end) &&
           !PointOnSegmentExact3f(v, u.end) && !PointOnSegmentExact3f(v, u.start);
}

int PointInPolygon3f(int n, const Point3f* polygon, const Point3f& p, double /*ignored*/) {
    if (n <= 0 || polygon == nullptr) return 2;
    // The crossing ray runs from p to the left, past every vertex.
    float leftmost = p.x;
    for (int i = 0; i < n; ++i) leftmost = std::min(leftmost, polygon[i].x);
    // The extra 0.1 percent keeps the ray end left of the polygon at large coordinates, where
    // subtracting 1 from a float could be lost in rounding.
    Segment3f ray{p, Point3f{leftmost - 1.0f - std::fabs(leftmost) * 1e-3f, p.y, p.z}};
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Point3f& a = polygon[i];
        const Point3f& b = polygon[(i + 1) % n];
        const Point3f& c = polygon[(i + 2) % n];
        const Point3f& d = polygon[(i + 3) % n];
        Segment3f side{a, b};
        if (PointOnSegmentExact3f(side, p)) return 1;
        if (SegmentsCrossProperly3f(ray, side)) {
            ++count;
            continue;
        }
        // The ray passes through vertex b. It is handled here as the end of its edge, so the next
        // edge does not count it again.
        if (!PointOnSegmentExact3f(ray, b)) continue;
        if (!PointOnSegmentExact3f(ray, c)) {
            // Equal signs mean a and c lie on opposite sides of the ray, a real crossing; a tip
            // that merely touches the ray is not counted.
            if (CrossAboutPoint3f(a, b, p) * CrossAboutPoint3f(b, c, p) > 0) ++count;
            continue;
        }
        // Side b-c lies along the ray, so its neighbours a and d decide. On the next pass the
        // cross product of b and c about p is 0, which prevents a second count.
        if (CrossAboutPoint3f(a, c, p) * CrossAboutPoint3f(c, d, p) > 0) ++count;
    }
    return count % 2 == 1 ? 0 : 2;
}

int PointInPolygonTol2f(int n, const float* xs, const float* ys, float px, float py) {
    const float t = 1e-4f;
    int inside = 0;
    for (int i = 0; i < n; ++i) {
        float x1 = xs[i], y1 = ys[i];
        float x2 = xs[(i + 1) % n], y2 = ys[(i + 1) % n];
        float dy1 = y1 - py, dy2 = y2 - py, prod = dy1 * dy2;
        if (prod > t) continue;
        if (std::fabs(y1 - y2) > t) {
            // xo is how far right of p the edge crosses p's height. For p = (2,1) and the edge
            // (4,0) to (4,4) it is 2, and the edge flips the parity.
            float xo = (x1 - px) - dy1 * (x2 - x1) / (y2 - y1);
            if (std::fabs(xo) + std::fabs(prod) < t) {
                return std::fabs(x1 - px) + std::fabs(y1 - py) < t ? n + 1 : 2;
            }
            if (std::fabs(xo) < t) return -n;
            if (xo < -t) continue;
            if (prod < -t) {
                inside = 1 - inside;
                continue;
            }
            // The edge has an end at p's height. Counting it when it hangs below, but not when it
            // rises, makes a vertex passed through count once and a peak twice.
            if (dy1 > t || dy2 > t) continue;
            inside = 1 - inside;
        }
        if (std::fabs(y1 - py) < t && (x1 - px) * (x2 - px) < 0) return -n;
    }
    return inside;
}

Segment3f& CopySegment3f(Segment3f& dst, const Segment3f& src) {
    dst = src;
    return dst;
}

Point3f& CopyPoint3f(Point3f& dst, const Point3f& src) {
    dst = src;
    return dst;
}

Segment3f& ZeroSegment3f(Segment3f& s) {
    // The zeros come from the default member values of the point record.
    s = Segment3f{};
    return s;
}

}  // namespace drawing
