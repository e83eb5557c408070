/*
 * Builds an arc centre from a chord, projects space points onto a tilted view, reads heights off a
 * plane and finds where two space segments meet. The segment routine carries the most logic: it
 * first accepts an end of one segment lying inside the other, then turns away pairs that touch at
 * their ends or do not share a plane. What remains is solved as 2-D line meetings in the
 * coordinate planes, and the point found is checked back in space against both segments.
 */
#include "drawing/PlaneSpaceUtils.h"

#include "drawing/PlaneGeometry.h"

#include <cmath>
#include <initializer_list>

namespace drawing {

namespace {

float length3(const float a[3], const float b[3]) {
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// X lies inside AB by the length test; with `tolerance` >= 0 it must also
// keep more than the tolerance from both ends.
bool insideSegment(const float x[3], const float a[3], const float b[3], float tolerance, bool useTolerance) {
    float ab = length3(a, b), xa = length3(x, a), xb = length3(x, b);
    // The detour over X may exceed AB by less than AB/100000. For AB = 10 that is 0.0001, which
    // still lets X stand about 0.02 off the middle. The strict comparison makes a zero-length AB
    // contain nothing.
    if (!(ab / 100000 > std::fabs(ab - (xa + xb)))) return false;
    return !useTolerance || (xa > tolerance && xb > tolerance);
}

void copy3(float out[3], const float in[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// The 2-D line intersection of two projected segments; a segment that
// projects onto a single point has no line and does not meet.
bool meet2(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, float* x, float* y) {
    if ((ax == bx && ay == by) || (cx == dx && cy == dy)) return false;
    return IntersectLines2f(ax, ay, bx, by, cx, cy, dx, dy, x, y) == 1;
}

}  // namespace

// Works in a frame with p1 at the origin and the chord along x, then turns and shifts the centre
// back. A chord of 10 with height 2 gives radius (25 + 4) / 4 = 7.25 and a local centre of (5,
// 5.25). A negative height makes the radius negative and puts the centre on the other side.
int ArcCentreFromChord(float x1, float y1, float x2, float y2, float height, float* cx, float* cy) {
    if (std::fabs(height) < 1e-12f) return 0;
    float d = Distance2f(x1, y1, x2, y2);
    float a = LineAngle2f(x1, y1, x2, y2);
    float half = d / 2;
    float radius = (half * half + height * height) / (2 * height);
    float x = half, y = radius - height;
    RotatePoint2f(-a, &x, &y);
    *cx = x + x1;
    *cy = y + y1;
    return 1;
}

// The point is first turned about z: u is its sideways part, and its depth part enters v through
// sin(tilt). Tilt 0 therefore gives a front view with v = z.
void ProjectToView(float x, float y, float z, float turn, float tilt, float* u, float* v) {
    *u = x * std::cos(turn) + y * std::sin(turn);
    *v = z * std::cos(tilt) + (y * std::cos(turn) - x * std::sin(turn)) * std::sin(tilt);
}

float PlaneZAt(const float xs[3], const float ys[3], const float zs[3], float x, float y) {
    float d1x = xs[1] - xs[0], d1y = ys[1] - ys[0], d1z = zs[1] - zs[0];
    float d2x = xs[2] - xs[0], d2y = ys[2] - ys[0], d2z = zs[2] - zs[0];
    // (a, b, c) is the cross product of two edges, so it is normal to the plane; the return line
    // solves the plane equation for z.
    float a = d1y * d2z - d1z * d2y;
    float b = d1z * d2x - d1x * d2z;
    float c = d1x * d2y - d1y * d2x;
    // Keeps the division defined when the plane is vertical or the three points line up.
    if (std::fabs(c) < 0.00001f) c = 0.00001f;
    return zs[0] - (a * (x - xs[0]) + b * (y - ys[0])) / c;
}

int IntersectSegments3d(const float p0[3], const float p1[3], const float q0[3], const float q1[3], float out[3],
                        float tolerance) {
    // These four tests catch T-shaped contacts and collinear overlaps, which the projections below
    // cannot resolve to one point.
    if (insideSegment(q0, p0, p1, tolerance, true)) return copy3(out, q0), 1;
    if (insideSegment(q1, p0, p1, tolerance, true)) return copy3(out, q1), 1;
    if (insideSegment(p0, q0, q1, tolerance, true)) return copy3(out, p0), 1;
    if (insideSegment(p1, q0, q1, tolerance, true)) return copy3(out, p1), 1;
    copy3(out, p1);

    // Must follow the tests above: segments sharing an end may still overlap, and that counts as
    // meeting.
    for (const float* p : {p0, p1})
        for (const float* q : {q0, q1})
            if (length3(p, q) < tolerance) return 0;

    float a[3] = {q0[0] - p0[0], q0[1] - p0[1], q0[2] - p0[2]};
    float b[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float c[3] = {q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]};
    float bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    // The triple product is zero when both segments lie in one plane. Its limit is absolute, while
    // the value grows with the product of three lengths.
    if (std::fabs(a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2]) > 0.000001f) return 0;

    float u, v;
    auto xy = [&](float* x, float* y) { return meet2(p0[0], p0[1], p1[0], p1[1], q0[0], q0[1], q1[0], q1[1], x, y); };
    auto yz = [&](float* y, float* z) { return meet2(p0[1], p0[2], p1[1], p1[2], q0[1], q0[2], q1[1], q1[2], y, z); };
    auto xz = [&](float* x, float* z) { return meet2(p0[0], p0[2], p1[0], p1[2], q0[0], q0[2], q1[0], q1[2], x, z); };
    // The top view supplies x and y, and a side view supplies z. If neither side view gives a
    // point, p0's height is used, which is right for a level segment.
    if (xy(&out[0], &out[1])) {
        if (yz(&u, &v))
            out[2] = v;
        else if (xz(&u, &v))
            out[2] = v;
        else
            out[2] = p0[2];
    } else if (yz(&out[1], &out[2])) {
        out[0] = xz(&u, &v) ? u : p0[0];
    } else if (xz(&out[0], &out[2])) {
        out[1] = p0[1];
    }
    // The 2-D solution belongs to unbounded lines, so the point may lie beyond an end; this check
    // confines it to both segments.
    return insideSegment(out, p0, p1, 0, false) && insideSegment(out, q0, q1, 0, false) ? 1 : 0;
}

}  // namespace drawing
