#include "drawing/ShapeHitTests.h"

#include "drawing/CircleIntersections.h"
#include "drawing/LineIntersections.h"
#include "drawing/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace drawing {

namespace {

// The corners and radii of a wide arc.
struct WideArc {
    float cx, cy, r, w, start, end;
    float inner() const { return r - w / 2; }
    float outer() const { return r + w / 2; }
    // Corners in order: outer at start, outer at end, inner at start, inner at end.
    void corners(float xs[4], float ys[4]) const {
        const float radius[4] = {outer(), outer(), inner(), inner()};
        const float angle[4] = {start, end, start, end};
        for (int i = 0; i < 4; ++i) {
            xs[i] = cx + radius[i] * std::cos(angle[i]);
            ys[i] = cy + radius[i] * std::sin(angle[i]);
        }
    }
    bool contains(float px, float py, float tol) const {
        return PointInWideArc2f(px, py, cx, cy, r, w, start, end, tol) == 1;
    }
};

// The end edge of a wide arc at `angle`, from its outer to its inner corner.
void endEdge(const WideArc& arc, float angle, float edge[4]) {
    edge[0] = arc.cx + arc.outer() * std::cos(angle);
    edge[1] = arc.cy + arc.outer() * std::sin(angle);
    edge[2] = arc.cx + arc.inner() * std::cos(angle);
    edge[3] = arc.cy + arc.inner() * std::sin(angle);
}

bool arcsTouch(float cx1, float cy1, float r1, float s1, float e1, float cx2, float cy2, float r2, float s2, float e2,
               float tol) {
    float xa, ya, xb, yb;
    return ArcArcIntersect2f(cx1, cy1, r1, s1, e1, cx2, cy2, r2, s2, e2, &xa, &ya, &xb, &yb, tol) != 0;
}

}  // namespace

int PointInConvexPolygon2f(float px, float py, int n, const float* xs, const float* ys, float tol) {
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        float length = Distance2f(xs[i], ys[i], xs[j], ys[j]);
        if (TriangleArea2f(xs[i], ys[i], xs[j], ys[j], px, py) < -tol * length) return 0;
    }
    return 1;
}

int PointInDisc2f(float px, float py, float cx, float cy, float r, float tol) {
    return r - Distance2f(px, py, cx, cy) > -tol ? 1 : 0;
}

int PointNearSegment2f(float px, float py, float x1, float y1, float x2, float y2, float tol) {
    float len = Distance2f(x1, y1, x2, y2);
    ToSegmentFrame2f(x1, y1, DirectionAngle2f(x1, y1, x2, y2), &px, &py);
    return px >= -tol && px <= len + tol && py >= -tol && py <= tol ? 1 : 0;
}

int PointOnArcTol2f(float px, float py, float cx, float cy, float r, float start, float end, float tol) {
    if (std::fabs(Distance2f(cx, cy, px, py) - r) > tol) return 0;
    return AngleInArcRange(DirectionAngle2f(cx, cy, px, py), start, end, tol / r);
}

int PointInWideArc2f(float px, float py, float cx, float cy, float r, float w, float start, float end, float tol) {
    if (!AngleInArcRange(DirectionAngle2f(cx, cy, px, py), start, end, tol / r)) return 0;
    float d = Distance2f(cx, cy, px, py);
    return (r - w / 2) - tol < d && d < (r + w / 2) + tol ? 1 : 0;
}

int CollinearTol2f(float x0, float y0, float x1, float y1, float x2, float y2, float tol) {
    return std::fabs(TriangleArea2f(x0, y0, x1, y1, x2, y2)) < tol ? 1 : 0;
}

int SegmentsMeet2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float tol) {
    float x, y;
    int result = IntersectSegments2f(x1, y1, x2, y2, x3, y3, x4, y4, &x, &y, tol);
    return result == 1 || result == 2 ? 1 : 0;
}

int SegmentMeetsArc2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                      float tol) {
    float xa, ya, xb, yb;
    return SegmentArcIntersect2f(x1, y1, x2, y2, cx, cy, r, start, end, &xa, &ya, &xb, &yb, tol) != 0 ? 1 : 0;
}

int SegmentHitsArc2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                     float tol) {
    if (!CircleRimMeetsSegment2f(cx, cy, r, x1, y1, x2, y2, tol)) return 0;
    float xs[2], ys[2];
    int n = SegmentCircleIntersect2f(cx, cy, r, x1, y1, x2, y2, &xs[0], &ys[0], &xs[1], &ys[1], tol);
    for (int i = 0; i < n; ++i)
        if (AngleInArcRange(DirectionAngle2f(cx, cy, xs[i], ys[i]), start, end, tol / r)) return 1;
    return 0;
}

int ArcsMeet2f(float cx1, float cy1, float r1, float start1, float end1, float cx2, float cy2, float r2,
               float start2, float end2, float tol) {
    float xa, ya, xb, yb;
    int n = ArcArcIntersect2f(cx1, cy1, r1, start1, end1, cx2, cy2, r2, start2, end2, &xa, &ya, &xb, &yb, tol);
    return n == -1 || n == 1 || n == 2 ? 1 : 0;
}

int CircleRimMeetsSegment2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float tol) {
    if (Distance2f(cx, cy, x1, y1) <= r - tol && Distance2f(cx, cy, x2, y2) <= r - tol) return 0;
    return SegmentDistance2f(cx, cy, x1, y1, x2, y2) < r + tol ? 1 : 0;
}

int DiscMeetsSegment2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float tol) {
    return SegmentDistance2f(cx, cy, x1, y1, x2, y2) - r < tol ? 1 : 0;
}

int DiscsMeet2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float tol) {
    return r1 + r2 + tol > Distance2f(cx1, cy1, cx2, cy2) ? 1 : 0;
}

int DiscMeetsArc2f(float cx, float cy, float r, float ax, float ay, float ar, float start, float end, float tol) {
    for (float angle : {start, end}) {
        float px = ax + ar * std::cos(angle), py = ay + ar * std::sin(angle);
        if (r - Distance2f(cx, cy, px, py) > -tol) return 1;
    }
    float d = Distance2f(cx, cy, ax, ay);
    float difference = std::fabs(r - ar);
    float gap = difference > d ? difference - d : d - r - ar;
    if (gap > tol) return 0;
    if (std::fabs(gap) < tol) return AngleInArcRange(DirectionAngle2f(ax, ay, cx, cy), start, end, tol / ar);
    if (d >= tol) {
        float angle = DirectionAngle2f(cx, cy, ax, ay);
        float x = (d * d + r * r - ar * ar) / (2 * d);
        float h = std::sqrt(std::max(r * r - x * x, 0.0f));
        for (float side : {h, -h}) {
            float px = x, py = side;
            FromSegmentFrame2f(cx, cy, angle, &px, &py);
            if (AngleInArcRange(DirectionAngle2f(ax, ay, px, py), start, end, tol / ar)) return 1;
        }
        return 0;
    }
    return std::fabs(ar - r) < tol ? 1 : 0;
}

int SegmentMeetsPolygon2f(int n, const float* xs, const float* ys, float x1, float y1, float x2, float y2, float tol) {
    if (PointInConvexPolygon2f(x1, y1, n, xs, ys, tol) || PointInConvexPolygon2f(x2, y2, n, xs, ys, tol)) return 1;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        if (SegmentsMeet2f(xs[i], ys[i], xs[j], ys[j], x1, y1, x2, y2, tol)) return 1;
    }
    return 0;
}

int DiscMeetsPolygon2f(float cx, float cy, float r, int n, const float* xs, const float* ys, float tol) {
    if (PointInConvexPolygon2f(cx, cy, n, xs, ys, tol)) return 1;
    for (int i = 0; i < n; ++i)
        if (r - Distance2f(cx, cy, xs[i], ys[i]) > -tol) return 1;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        if (DiscMeetsSegment2f(cx, cy, r, xs[i], ys[i], xs[j], ys[j], tol)) return 1;
    }
    return 0;
}

int ArcMeetsPolygon2f(int n, const float* xs, const float* ys, float cx, float cy, float r, float start, float end,
                      float tol) {
    for (float angle : {start, end})
        if (PointInConvexPolygon2f(cx + r * std::cos(angle), cy + r * std::sin(angle), n, xs, ys, tol)) return 1;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        if (SegmentHitsArc2f(xs[i], ys[i], xs[j], ys[j], cx, cy, r, start, end, tol)) return 1;
    }
    return 0;
}

int PolygonsMeet2f(int n1, const float* xs1, const float* ys1, int n2, const float* xs2, const float* ys2,
                   float tol) {
    if (n1 <= 0 || n2 <= 0) return 0;
    auto box = [](int n, const float* xs, const float* ys, float b[4]) {
        b[0] = b[2] = xs[0];
        b[1] = b[3] = ys[0];
        for (int i = 1; i < n; ++i) ExtendBox2f(&b[0], &b[1], &b[2], &b[3], xs[i], ys[i]);
    };
    float a[4], b[4];
    box(n1, xs1, ys1, a);
    box(n2, xs2, ys2, b);
    if (!RectsOverlap2f(a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3], tol)) return 0;
    for (int i = 0; i < n1; ++i)
        if (PointInConvexPolygon2f(xs1[i], ys1[i], n2, xs2, ys2, 1e-5f)) return 1;
    for (int i = 0; i < n2; ++i)
        if (PointInConvexPolygon2f(xs2[i], ys2[i], n1, xs1, ys1, 1e-5f)) return 1;
    for (int i = 0; i < n1; ++i) {
        int i2 = (i + 1) % n1;
        for (int j = 0; j < n2; ++j) {
            int j2 = (j + 1) % n2;
            if (SegmentsMeet2f(xs1[i], ys1[i], xs1[i2], ys1[i2], xs2[j], ys2[j], xs2[j2], ys2[j2], tol)) return 1;
        }
    }
    return 0;
}

int DiscMeetsWideArc2f(float cx, float cy, float r, float wx, float wy, float wr, float ww, float wstart, float wend,
                       float tol) {
    WideArc arc{wx, wy, wr, ww, wstart, wend};
    if (arc.contains(cx, cy, tol)) return 1;
    float xs[4], ys[4];
    arc.corners(xs, ys);
    for (int i = 0; i < 4; ++i)
        if (r - Distance2f(cx, cy, xs[i], ys[i]) > -tol) return 1;
    if (DiscMeetsArc2f(cx, cy, r, wx, wy, arc.outer(), wstart, wend, tol)) return 1;
    if (DiscMeetsArc2f(cx, cy, r, wx, wy, arc.inner(), wstart, wend, tol)) return 1;
    for (float angle : {wstart, wend}) {
        float edge[4];
        endEdge(arc, angle, edge);
        if (CircleRimMeetsSegment2f(cx, cy, r, edge[2], edge[3], edge[0], edge[1], tol)) return 1;
    }
    return 0;
}

int SegmentMeetsWideArc2f(float x1, float y1, float x2, float y2, float wx, float wy, float wr, float ww,
                          float wstart, float wend, float tol) {
    WideArc arc{wx, wy, wr, ww, wstart, wend};
    for (int i = 0; i < 2; ++i) {
        float px = i == 0 ? x1 : x2, py = i == 0 ? y1 : y2;
        float d = Distance2f(wx, wy, px, py);
        if (arc.inner() - tol < d && d < arc.outer() + tol &&
            AngleInArcRange(DirectionAngle2f(wx, wy, px, py), wstart, wend, tol / wr))
            return 1;
    }
    if (SegmentHitsArc2f(x1, y1, x2, y2, wx, wy, arc.outer(), wstart, wend, tol)) return 1;
    if (SegmentHitsArc2f(x1, y1, x2, y2, wx, wy, arc.inner(), wstart, wend, tol)) return 1;
    for (float angle : {wstart, wend}) {
        float edge[4];
        endEdge(arc, angle, edge);
        if (SegmentsMeet2f(x1, y1, x2, y2, edge[2], edge[3], edge[0], edge[1], tol)) return 1;
    }
    return 0;
}

int ArcMeetsWideArc2f(float ax, float ay, float ar, float astart, float aend, float bx, float by, float br, float bw,
                      float bstart, float bend, float tol) {
    WideArc wide{bx, by, br, bw, bstart, bend};
    for (float angle : {astart, aend})
        if (wide.contains(ax + ar * std::cos(angle), ay + ar * std::sin(angle), tol)) return 1;
    for (float angle : {bstart, bend}) {
        float edge[4];
        endEdge(wide, angle, edge);
        if (SegmentHitsArc2f(edge[0], edge[1], edge[2], edge[3], ax, ay, ar, astart, aend, tol)) return 1;
    }
    if (arcsTouch(ax, ay, ar, astart, aend, bx, by, wide.outer(), bstart, bend, tol)) return 1;
    return arcsTouch(ax, ay, ar, astart, aend, bx, by, wide.inner(), bstart, bend, tol) ? 1 : 0;
}

int PolygonMeetsWideArc2f(int n, const float* xs, const float* ys, float wx, float wy, float wr, float ww,
                          float wstart, float wend, float tol) {
    WideArc arc{wx, wy, wr, ww, wstart, wend};
    float cxs[4], cys[4];
    arc.corners(cxs, cys);
    for (int i = 0; i < 4; ++i)
        if (PointInConvexPolygon2f(cxs[i], cys[i], n, xs, ys, tol)) return 1;
    for (int i = 0; i < n; ++i)
        if (arc.contains(xs[i], ys[i], tol)) return 1;
    if (ArcMeetsPolygon2f(n, xs, ys, wx, wy, arc.outer(), wstart, wend, tol)) return 1;
    if (ArcMeetsPolygon2f(n, xs, ys, wx, wy, arc.inner(), wstart, wend, tol)) return 1;
    for (float angle : {wstart, wend}) {
        float edge[4];
        endEdge(arc, angle, edge);
        if (SegmentMeetsPolygon2f(n, xs, ys, edge[0], edge[1], edge[2], edge[3], tol)) return 1;
    }
    return 0;
}

int WideArcsMeet2f(float cx1, float cy1, float r1, float w1, float start1, float end1, float cx2, float cy2, float r2,
                   float w2, float start2, float end2, float tol) {
    WideArc first{cx1, cy1, r1, w1, start1, end1}, second{cx2, cy2, r2, w2, start2, end2};
    float xs[4], ys[4];
    first.corners(xs, ys);
    for (int i = 0; i < 4; ++i)
        if (second.contains(xs[i], ys[i], tol)) return 1;
    second.corners(xs, ys);
    for (int i = 0; i < 4; ++i)
        if (first.contains(xs[i], ys[i], tol)) return 1;
    for (float a1 : {start1, end1}) {
        float e1[4];
        endEdge(first, a1, e1);
        for (float a2 : {start2, end2}) {
            float e2[4];
            endEdge(second, a2, e2);
            if (SegmentsMeet2f(e1[2], e1[3], e1[0], e1[1], e2[2], e2[3], e2[0], e2[1], tol)) return 1;
        }
    }
    const float pairs[4][2] = {{first.outer(), second.outer()},
                               {first.inner(), second.outer()},
                               {first.outer(), second.inner()},
                               {first.inner(), second.inner()}};
    for (const auto& pair : pairs)
        if (arcsTouch(cx1, cy1, pair[0], start1, end1, cx2, cy2, pair[1], start2, end2, tol)) return 1;
    return 0;
}

}  // namespace drawing
