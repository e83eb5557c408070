#pragma once

// Intersection points of segments, lines and rays with circles and arcs, and
// of circles and arcs with each other, in single precision with a length
// tolerance (conventions as in LineIntersections.h). Two-point results go to
// slot A (xA, yA) and slot B (xB, yB), slot A filled first; slots not filled
// are not written. A count of -1 means the two circles are the same circle.

namespace drawing {

// Points of the segment p1p2 on the circle: 0, 1 or 2 (with two, slot A is
// the one farther along p1→p2).
int SegmentCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float* xA,
                             float* yA, float* xB, float* yB, float tol);

// Points of the segment on the arc: 0, 1 or 2.
int SegmentArcIntersect2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                          float* xA, float* yA, float* xB, float* yB, float tol);

// Points of two circles: -1 (same circle), 0, 1 (touching) or 2 (slot A to
// the left of c1→c2).
int CircleCircleIntersect2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float* xA, float* yA,
                            float* xB, float* yB, float tol);

// Points of circle 1 on arc 2: -1, 0, 1 or 2.
int CircleArcIntersect2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float start2, float end2,
                         float* xA, float* yA, float* xB, float* yB, float tol);

// Points of two arcs: -1 (same circle with meeting ranges), 0, 1 or 2.
int ArcArcIntersect2f(float cx1, float cy1, float r1, float start1, float end1, float cx2, float cy2, float r2,
                      float start2, float end2, float* xA, float* yA, float* xB, float* yB, float tol);

// Points of the infinite line p1p2 on the circle into xs, ys: 0, 1 or 2 (the
// first on the side of c towards which p1→p2 points).
int LineCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float xs[2],
                          float ys[2], float tol);

// Points of the circle ahead of p1 on the ray p1→p2, in order; their number.
int RayCircleIntersect2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float xs[2],
                         float ys[2]);

// Points of the ray on the arc (tol used as an angle); their number.
int RayArcIntersect2f(float cx, float cy, float r, float start, float end, float x1, float y1, float x2, float y2,
                      float xs[2], float ys[2], float tol);

}  // namespace drawing
