#pragma once

// The double-precision core of the pick and clip geometry of
// LineIntersections.h, CircleIntersections.h and ShapeHitTests.h. Their float
// operations take the numbers they are given into doubles, answer from here
// and round only the points they write. Every test here starts from exact
// differences of the given coordinates (a difference of two floats is exact
// in a double), so a configuration gets the same answer wherever it lies:
// at survey coordinates near 10^6, where one float step is 0.0625, as at the
// origin. The steps and conventions are those of the float operations.

namespace drawing::pick {

struct Point {
    double x = 0;
    double y = 0;
};

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(double k, Point a) { return {k * a.x, k * a.y}; }

double Distance(Point a, Point b);
// Twice the signed area of the triangle a, b, c (positive counterclockwise).
double TriangleArea(Point a, Point b, Point c);
// Direction angle of a→b in [0, 2π), as DirectionAngle2f (π/2 for a = b).
double DirectionAngle(Point a, Point b);
// True when the direction of p from c lies on the arc (angle tolerance tol/r).
bool OnArc(Point c, double r, float start, float end, Point p, double tol);
// The point of the circle about c in direction `angle`.
Point OnCircle(Point c, double r, double angle);

// The frame of a segment p1→p2: p1 at the origin, p2 on +x at `length`
// (coincident points give the frame turned by π/2, as DirectionAngle2f does).
struct Frame {
    Frame(Point p1, Point p2);
    Point To(Point p) const;
    Point From(Point q) const;

    Point origin;
    double cosine = 0;
    double sine = 1;
    double length = 0;
};

// Box and interval tests of LineIntersections.h (strict, widened by tol).
bool IntervalsOverlap(double lo1, double hi1, double lo2, double hi2, double tol);
bool SegmentBoxesOverlap(Point p1, Point p2, Point p3, Point p4, double tol);

// IntersectSegments2f: 0, 1 (*at written) or 2.
int IntersectSegments(Point p1, Point p2, Point p3, Point p4, double tol, Point* at);
// IntersectLinesTol2f: true and *at when the infinite lines meet.
bool IntersectLines(Point p1, Point p2, Point p3, Point p4, double tol, Point* at);
// |p p1| + |p p2| is the segment's length within tol (PointOnSegmentTol2f).
bool PointOnSegment(Point p, Point p1, Point p2, double tol);
// Distance of p from the segment p1p2 (SegmentDistance2f).
double SegmentDistance(Point p, Point p1, Point p2);

// SegmentCircleIntersect2f: the count, points in out[0] (slot A), out[1].
int SegmentCircle(Point c, double r, Point p1, Point p2, double tol, Point out[2]);
// CircleCircleIntersect2f: -1, 0, 1 or 2, points in out[0], out[1].
int CircleCircle(Point c1, double r1, Point c2, double r2, double tol, Point out[2]);
// ArcArcIntersect2f: -1, 0, 1 or 2, the points on both arcs from out[0] on.
int ArcArc(Point c1, double r1, float start1, float end1, Point c2, double r2, float start2, float end2, double tol,
           Point out[2]);

// Shape tests of ShapeHitTests.h on points that may have been computed.
bool PointInConvexPolygon(Point p, int n, const float* xs, const float* ys, double tol);
bool SegmentsMeet(Point p1, Point p2, Point p3, Point p4, double tol);
bool CircleRimMeetsSegment(Point c, double r, Point p1, Point p2, double tol);
bool SegmentHitsArc(Point p1, Point p2, Point c, double r, float start, float end, double tol);
bool SegmentMeetsPolygon(int n, const float* xs, const float* ys, Point p1, Point p2, double tol);

}  // namespace drawing::pick
