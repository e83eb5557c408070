#pragma once

// Yes/no hit tests between drawn shapes within a length tolerance, for
// picking, window selection and clipping: 1 for yes, 0 for no. Shapes are
// separate numbers as in LineIntersections.h, plus:
//   disc or circle (cx, cy, r);
//   wide arc (cx, cy, r, w, start, end): the ring sector between Ri = r - w/2
//     and Ro = r + w/2; its corners are the outer corner at start, the outer
//     corner at end, the inner corner at start and the inner corner at end;
//     its end edges run from the inner to the outer corner;
//   convex polygon (n, xs, ys), counterclockwise, closed.

namespace drawing {

// The point lies inside the polygon or within tol outside it (n <= 0: yes).
int PointInConvexPolygon2f(float px, float py, int n, const float* xs, const float* ys, float tol);
// The point lies within r + tol of the centre.
int PointInDisc2f(float px, float py, float cx, float cy, float r, float tol);
// The point lies in the segment's rectangle grown by tol on every side.
int PointNearSegment2f(float px, float py, float x1, float y1, float x2, float y2, float tol);
// The point lies within tol of the arc.
int PointOnArcTol2f(float px, float py, float cx, float cy, float r, float start, float end, float tol);
// The point lies in the wide arc grown by tol (strict radial bounds).
int PointInWideArc2f(float px, float py, float cx, float cy, float r, float w, float start, float end, float tol);
// Twice the triangle's area is below tol in magnitude.
int CollinearTol2f(float x0, float y0, float x1, float y1, float x2, float y2, float tol);

// The segments meet at a point or overlap.
int SegmentsMeet2f(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, float tol);
// The segment has a point on the arc.
int SegmentMeetsArc2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                      float tol);
// The segment meets the circle's rim at a point that lies on the arc.
int SegmentHitsArc2f(float x1, float y1, float x2, float y2, float cx, float cy, float r, float start, float end,
                     float tol);
// The arcs meet (or lie on one circle with meeting ranges).
int ArcsMeet2f(float cx1, float cy1, float r1, float start1, float end1, float cx2, float cy2, float r2,
               float start2, float end2, float tol);
// The segment meets the circle line (not when it lies wholly inside).
int CircleRimMeetsSegment2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float tol);
// The segment comes within r + tol of the centre.
int DiscMeetsSegment2f(float cx, float cy, float r, float x1, float y1, float x2, float y2, float tol);
// The discs overlap or lie within tol.
int DiscsMeet2f(float cx1, float cy1, float r1, float cx2, float cy2, float r2, float tol);
// The arc touches the disc.
int DiscMeetsArc2f(float cx, float cy, float r, float ax, float ay, float ar, float start, float end, float tol);

// The segment touches the polygon.
int SegmentMeetsPolygon2f(int n, const float* xs, const float* ys, float x1, float y1, float x2, float y2, float tol);
// The disc touches the polygon.
int DiscMeetsPolygon2f(float cx, float cy, float r, int n, const float* xs, const float* ys, float tol);
// The arc touches the polygon.
int ArcMeetsPolygon2f(int n, const float* xs, const float* ys, float cx, float cy, float r, float start, float end,
                      float tol);
// The polygons touch (n1 or n2 <= 0: no).
int PolygonsMeet2f(int n1, const float* xs1, const float* ys1, int n2, const float* xs2, const float* ys2, float tol);

// The disc and the wide arc touch.
int DiscMeetsWideArc2f(float cx, float cy, float r, float wx, float wy, float wr, float ww, float wstart, float wend,
                       float tol);
// The segment and the wide arc touch.
int SegmentMeetsWideArc2f(float x1, float y1, float x2, float y2, float wx, float wy, float wr, float ww,
                          float wstart, float wend, float tol);
// The arc and the wide arc touch.
int ArcMeetsWideArc2f(float ax, float ay, float ar, float astart, float aend, float bx, float by, float br, float bw,
                      float bstart, float bend, float tol);
// The polygon and the wide arc touch.
int PolygonMeetsWideArc2f(int n, const float* xs, const float* ys, float wx, float wy, float wr, float ww,
                          float wstart, float wend, float tol);
// The two wide arcs touch.
int WideArcsMeet2f(float cx1, float cy1, float r1, float w1, float start1, float end1, float cx2, float cy2, float r2,
                   float w2, float start2, float end2, float tol);

}  // namespace drawing
