#include "drawing/CircleIntersections.h"

#include "drawing/LineIntersections.h"
#include "drawing/PlaneGeometry.h"
#include "drawing/SpaceVectors.h"

#include <algorithm>
#include <cmath>

namespace drawing {

namespace {

constexpr float kTwoPi = 6.2831855f;

float rootOf(float value) { return std::sqrt(std::max(value, 0.0f)); }

// Keeps the points that `accepted` takes, with the slot rules: a single
// accepted second point moves to slot A. Answers how many were kept.
template <class Accept>
int keepAccepted(int count, const float px[2], const float py[2], float* xA, float* yA, float* xB, float* yB,
                 Accept accepted) {
    if (count <= 0) return count;
    bool first = accepted(px[0], py[0]);
    if (count == 1) {
        if (!first) return 0;
        *xA = px[0];
        *yA = py[0];
        return 1;
    }
    bool second = accepted(px[1], py[1]);
    if (first) {
        *xA = px[0];
        *yA = py[0];
        if (second) {
            *xB = px[1];
            *yB = py[1];
        }
    } else if (second) {
        *xA = px[1];
        *yA = py[1];
    }
    return int(first) + int(second);
}

bool onArc(float cx, float cy, float r, float start, float end, float x, float y, float tol) {
    return AngleInArcRange(DirectionAngle2f(cx, cy, x, y), start, end, tol / r) == 1;
}

}  // namespace

int SegmentCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float* xA,
                             float* yA, float* xB, float* yB, float tol) {
    float angle = DirectionAngle2f(x1, y1, x2, y2);
    float len = Distance2f(x1, y1, x2, y2);
    float a = cx, b = cy;
    ToSegmentFrame2f(x1, y1, angle, &a, &b);
    auto within = [&](float u) { return u >= -tol && u <= len + tol; };
    auto back = [&](float u, float* x, float* y) {
        float v = 0;
        FromSegmentFrame2f(x1, y1, angle, &u, &v);
        *x = u;
        *y = v;
    };
    if (std::fabs(b) > r + tol) return 0;
    if (std::fabs(b) <= r - tol) {
        float h = rootOf(r * r - b * b);
        bool first = within(a + h), second = within(a - h);
        if (first) back(a + h, xA, yA);
        if (second) back(a - h, first ? xB : xA, first ? yB : yA);
        return int(first) + int(second);
    }
    if (!within(a)) return 0;
    back(a, xA, yA);
    return 1;
}

int SegmentArcIntersect2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                          float* xA, float* yA, float* xB, float* yB, float tol) {
    float px[2], py[2];
    int n = SegmentCircleIntersect2f(cx, cy, r, x1, y1, x2, y2, &px[0], &py[0], &px[1], &py[1], tol);
    return keepAccepted(n, px, py, xA, yA, xB, yB,
                        [&](float x, float y) { return onArc(cx, cy, r, start, end, x, y, tol); });
}

int CircleCircleIntersect2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float* xA, float* yA,
                            float* xB, float* yB, float tol) {
    float d = Distance2f(cx1, cy1, cx2, cy2);
    float s = r1 + r2;
    float difference = std::fabs(r1 - r2);
    if (d > s + tol) return 0;
    if (d > s - tol) {
        if (s == 0) return 0;
        *xA = cx1 + (cx2 - cx1) * r1 / s;
        *yA = cy1 + (cy2 - cy1) * r1 / s;
        return 1;
    }
    if (d < tol && difference < tol) return -1;
    if (difference - tol > d) return 0;
    if (d >= difference + tol) {
        float angle = DirectionAngle2f(cx1, cy1, cx2, cy2);
        float x = (d * d - r2 * r2 + r1 * r1) / (2 * d);
        float h = rootOf(r1 * r1 - x * x);
        float ax = x, ay = h, bx = x, by = -h;
        FromSegmentFrame2f(cx1, cy1, angle, &ax, &ay);
        FromSegmentFrame2f(cx1, cy1, angle, &bx, &by);
        *xA = ax;
        *yA = ay;
        *xB = bx;
        *yB = by;
        return 2;
    }
    if (r1 > r2) {
        float phi = DirectionAngle2f(cx1, cy1, cx2, cy2);
        *xA = cx2 + r2 * std::cos(phi);
        *yA = cy2 + r2 * std::sin(phi);
    } else {
        float psi = DirectionAngle2f(cx2, cy2, cx1, cy1);
        *xA = cx1 + r1 * std::cos(psi);
        *yA = cy1 + r1 * std::sin(psi);
    }
    return 1;
}

int CircleArcIntersect2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float start2, float end2,
                         float* xA, float* yA, float* xB, float* yB, float tol) {
    float px[2], py[2];
    int n = CircleCircleIntersect2f(cx1, cy1, r1, cx2, cy2, r2, &px[0], &py[0], &px[1], &py[1], tol);
    if (n <= 0) return n;
    return keepAccepted(n, px, py, xA, yA, xB, yB,
                        [&](float x, float y) { return onArc(cx2, cy2, r2, start2, end2, x, y, tol); });
}

int ArcArcIntersect2f(float cx1, float cy1, float r1, float start1, float end1, float cx2, float cy2, float r2,
                      float start2, float end2, float* xA, float* yA, float* xB, float* yB, float tol) {
    float px[2], py[2];
    int n = CircleCircleIntersect2f(cx1, cy1, r1, cx2, cy2, r2, &px[0], &py[0], &px[1], &py[1], tol);
    if (n == -1) {
        bool meet = AngleInArcRange(start1, start2, end2, tol / r2) || AngleInArcRange(end1, start2, end2, tol / r2) ||
                    AngleInArcRange(start2, start1, end1, tol / r1) || AngleInArcRange(end2, start1, end1, tol / r1);
        return meet ? -1 : 0;
    }
    if (n == 0) return 0;
    return keepAccepted(n, px, py, xA, yA, xB, yB, [&](float x, float y) {
        return onArc(cx1, cy1, r1, start1, end1, x, y, tol) && onArc(cx2, cy2, r2, start2, end2, x, y, tol);
    });
}

int LineCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float xs[2],
                          float ys[2], float tol) {
    float a = float(LineAngle2d(x1, y1, x2, y2));
    float u = x1 - cx, v = y1 - cy;
    RotatePoint2f(a, &u, &v);
    float fv = std::fabs(v);
    int count;
    float us[2];
    if (fv > r + tol) return 0;
    if (fv > r - tol && fv < r + tol) {
        count = 1;
        us[0] = 0;
    } else {
        count = 2;
        us[0] = rootOf(r * r - v * v);
        us[1] = -us[0];
    }
    for (int i = 0; i < count; ++i) {
        float x = us[i], y = v;
        RotatePoint2f(-a, &x, &y);
        xs[i] = x + cx;
        ys[i] = y + cy;
    }
    return count;
}

int RayCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float xs[2],
                         float ys[2]) {
    float px[2], py[2];
    int n = LineCircleIntersect2f(cx, cy, r, x1, y1, x2, y2, px, py, 1e-5f);
    float ray = Distance2f(x1, y1, x2, y2);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        float length = Distance2f(x1, y1, px[i], py[i]);
        if (length == 0 || ray == 0) continue;
        const float toPoint[3] = {(px[i] - x1) / length, (py[i] - y1) / length, 0};
        const float along[3] = {(x2 - x1) / ray, (y2 - y1) / ray, 0};
        if (Dot3f(toPoint, along) > 0) {
            xs[kept] = px[i];
            ys[kept] = py[i];
            ++kept;
        }
    }
    return kept;
}

int RayArcIntersect2f(float cx, float cy, float r, float start, float end, float x1, float y1, float x2, float y2,
                      float xs[2], float ys[2], float tol) {
    float px[2], py[2];
    int n = RayCircleIntersect2f(cx, cy, r, x1, y1, x2, y2, px, py);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        float theta = float(LineAngle2d(cx, cy, px[i], py[i]));
        bool accepted = end < kTwoPi
                            ? (start - tol < theta && theta < end + tol)
                            : ((start - tol < theta && theta < kTwoPi + tol) || (-tol < theta && theta < end - kTwoPi + tol));
        if (accepted) {
            xs[kept] = px[i];
            ys[kept] = py[i];
            ++kept;
        }
    }
    return kept;
}

}  // namespace drawing
