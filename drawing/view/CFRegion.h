#pragma once

// Flat single-precision pick geometry on the view plane:
// - curves: six floats (x, y, z, length, angle, sweep). A segment (sweep 0)
//   starts at (x, y, z) with signed length along `angle` (negative: towards
//   angle + π); an arc or circle has its centre at (x, y), signed radius
//   `length` (negative: every point at angle + π), start angle `angle` and
//   signed sweep (positive counter-clockwise; |sweep| ≥ 2π a full circle).
//   A curve of length 0 is degenerate: it meets nothing and stands for its
//   start point.
// - CFShoot: one region vertex with the shape `angle` of the edge leaving it
//   (0 straight; a ≠ 0 an arc to the next vertex with sweep −2a).
// - CFRegion: a closed pick boundary of shoots, the last edge running back to
//   the first vertex, with the inside test (rightward ray, even-odd), the
//   boundary intersections and the window/crossing selection tests.
//
// Selection modes: 1 window (wholly inside), 0 crossing (inside or meeting
// the boundary). An empty region contains and meets nothing. Intersection
// results go to a caller's buffer of three floats per point and never past
// the capacity given; −1 means the two share a stretch.

#include "drawing/view/CFRect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drawing {

// Values of a curve record and the size of the callers' intersection buffers.
constexpr int kCurveValues = 6;
constexpr int kPickBufferPoints = 100;

// The segment p1→p2 (z 0).
void MakeSegmentCurve(float* out, const float* p1, const float* p2);
// The edge leaving p1 towards p2 with shape a (see CFShoot).
void MakeEdgeCurve(float* out, const float* p1, const float* p2, float a);
// The arc from p2 to p1 through p3, or the segment p1→p2 when the points are
// collinear (radius above 1e20 or not finite).
void ArcThrough3Points(float* out, const float* p1, const float* p2, const float* p3);
// Start, end and middle points (x, y, z) into out; answer out.
float* CurveStartPoint(const float* curve, float* out);
float* CurveEndPoint(const float* curve, float* out);
float* CurveMidPoint(const float* curve, float* out);
// angle, or angle + π for a negative length.
double CurveDirection(const float* curve);
float CurveAbsLength(const float* curve);
bool CurveIsArc(const float* curve);
bool CurveIsCircle(const float* curve);
// The x and y of the lower-left and upper-right corners of the curve's box.
void CurveBounds(const float* curve, float* min, float* max);
// The box of the curve stroked with the given width.
void WideCurveBounds(CFRect& out, float width, const float* curve);
// The segment moved sideways by d (d > 0 to the right of its direction), or
// the arc with radius + d; a degenerate curve is copied.
void OffsetCurve(const float* curve, float* out, float d);
bool PointOnCurve(const float* curve, const float* p, float tol);
bool CurvesEqual(const float* c1, const float* c2, float tol);
// True when p lies strictly left of the segment's line.
bool PointLeftOfSegment(const float* segment, const float* p);
// The ray from o in direction phi, of length L (0 unlimited; negative: |L|
// towards phi + π), meets the curve.
bool RayMeetsCurve(const float* curve, const float* o, float phi, float length);
// The curve lies in the box of c1 and c2, or one of the box's sides meets it.
bool CurveMeetsRect(const float* curve, const float* c1, const float* c2);
bool CurvesMeet(const float* c1, const float* c2, float tol);
// Meeting points of two curves into out (room for two points): −1, 0, 1, 2.
// ext1 = ext2 = 1 intersects the lines through two segments.
int IntersectCurves(const float* c1, const float* c2, float* out, int ext1, int ext2);
// The rightward ray from (px, py) crosses the edge from (x1, y1) to (x2, y2)
// of shape a.
bool EdgeCrossesRay(float px, float py, float x1, float y1, float x2, float y2, double a);

struct CFShoot {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float angle = 0.0f;
};

class CFRegion {
public:
    CFRegion() = default;
    // The corners (x min, y min), (x max, y min), (x max, y max), (x min, y max).
    explicit CFRegion(const CFRect& r);
    // n points given as float triples (their z is not used); n ≤ 0 gives an
    // empty region.
    CFRegion(const float* points, int n);

    int GetSize() const { return int(m_shoots.size()); }
    const CFShoot& operator[](int i) const { return m_shoots[size_t(i)]; }
    CFShoot& operator[](int i) { return m_shoots[size_t(i)]; }
    void Add(const CFShoot& s) { m_shoots.push_back(s); }
    void RemoveAll() { m_shoots.clear(); }

    // Inside by the even-odd rule of the rightward ray: right and top edges
    // of a rectangle belong to it, left and bottom edges do not.
    bool PtInRegion(const float* p) const;
    // Meeting points of the boundary with the curve, written to buffer (at
    // most capacity points); −1 when an edge shares a stretch with it.
    int IntersectCurve(const float* curve, float* buffer, int capacity = kPickBufferPoints) const;
    // The same for every edge of polygon; with stopAtFirst it answers after
    // the first edge that gives a point.
    int IntersectPolygon(const CFRegion& polygon, float* buffer, int stopAtFirst,
                         int capacity = kPickBufferPoints) const;
    // Window: every vertex of polygon inside. Crossing: a vertex inside, a
    // vertex of this region inside polygon, or the boundaries meet.
    bool OverlapsPolygon(const CFRegion& polygon, int mode) const;
    // The box of all edges (x and y); an empty region leaves min and max alone.
    void RegionBounds(float* min, float* max) const;
    // The region lies in the box of c1 and c2, or one of the box's sides meets it.
    bool RegionMeetsRect(const float* c1, const float* c2) const;

    // Appends the stored form: u32 count, then per vertex x, y, z, angle as
    // f32, all little-endian.
    void Store(std::vector<uint8_t>& out) const;
    // Reads the stored form from data; false (region unchanged) when the
    // bytes end early or the count does not fit them. *used gets the bytes read.
    bool Load(const uint8_t* data, size_t size, size_t* used = nullptr);

private:
    // The edge leaving vertex `from` (the last vertex: the closing edge) as a curve.
    void edgeCurve(int from, float* out) const;

    std::vector<CFShoot> m_shoots;
};

// Window: every vertex of polygon inside region (an empty polygon passes).
// Crossing: that, or OverlapsPolygon in crossing mode.
bool PointsInRegion(const CFRegion& region, const CFRegion& polygon, int mode);
// The curve's key points inside (ends, arc middle, circle's box corners);
// crossing mode also takes a meeting with the boundary.
bool CurveInRegion(const CFRegion& region, const float* curve, int mode);

}  // namespace drawing
