#pragma once

// Exact orientation tests on point and segment records, segment
// intersection predicates and two point-in-polygon tests. Only x and y are
// compared; z is carried along.

namespace drawing {

// A point record: x, y, z in this order.
struct Point3f {
    float x = 0, y = 0, z = 0;
};

// A segment record: start, then end.
struct Segment3f {
    Point3f start, end;
};

// (a - c) × (b - c) in single precision, widened: positive when c, a, b turn
// counterclockwise.
double CrossAboutPoint3f(const Point3f& a, const Point3f& b, const Point3f& c);

// True when p lies exactly on the segment (ends included), without tolerance.
bool PointOnSegmentExact3f(const Segment3f& s, const Point3f& p);

// True when the segments meet; touching and collinear overlap count.
bool SegmentsIntersect3f(const Segment3f& u, const Segment3f& v);

// True when the segments cross at a point inside both; touching does not count.
bool SegmentsCrossProperly3f(const Segment3f& u, const Segment3f& v);

// 0 when p lies inside the closed polygon, 1 on its outline, 2 outside (the
// last argument is not used).
int PointInPolygon3f(int n, const Point3f* polygon, const Point3f& p, double ignored);

// With tolerance 1e-4: 1 inside, 0 outside, -n on an edge, n + 1 at the first
// vertex of the edge that meets it, 2 at another edge's end.
int PointInPolygonTol2f(int n, const float* xs, const float* ys, float px, float py);

// Copies src into dst and answers dst.
Segment3f& CopySegment3f(Segment3f& dst, const Segment3f& src);
Point3f& CopyPoint3f(Point3f& dst, const Point3f& src);

// Sets all six numbers to 0 and answers s.
Segment3f& ZeroSegment3f(Segment3f& s);

}  // namespace drawing
