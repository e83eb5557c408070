#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGeDeviceTypes.h"
#include "geometry/RkGePoint.h"
#include "geometry/RkGeRect.h"
#include "geometry/RkGeShape.h"
#include "geometry/RkGeShoot.h"

#include <vector>

// A closed outline in the x-y plane held as an ordered array of shoots. Edge i
// runs from shoot i to shoot i + 1 with shoot i's curvature; the closing edge
// runs from the last shoot to the first. Operations that walk the edges take
// the closing edge first. Operations that need edges throw
// std::invalid_argument on a region without shoots.
class FORMKIT_API RkGeRegion : public RkGeCArray<RkGeShoot> {
public:
    // No shoots.
    RkGeRegion() = default;
    // n straight shoots from the points' x and y.
    RkGeRegion(RkGePoint* points, int n);
    // Four straight shoots: (min x, min y), (max x, min y), (max x, max y), (min x, max y).
    explicit RkGeRegion(const RkGeRect& rect);
    RkGeRegion(const RkGeRegion&) = default;
    RkGeRegion& operator=(const RkGeRegion&) = default;
    virtual ~RkGeRegion();

    // Replaces the shoots by n straight ones from the points (n < 0 throws).
    void Init(RkGePoint* points, int n);
    // Replaces the shoots by n straight ones from xs and ys (n < 0 throws).
    void Init(double* xs, double* ys, int n);
    // Copies other's shoots.
    void Init(const RkGeRegion& other);

    // The edge from shoot i to the next one (the last to the first), as a shape.
    RkGeShape GetEdge(int i) const;

    // 1 when the point lies inside by the even-odd rule.
    int InRegion(const RkGePoint& p) const;
    // The same as InRegion; tol is not used.
    int HitTest(const RkGePoint& p, double tol) const;
    // 1 when the outline turns counter-clockwise at its first vertex; 0 for
    // fewer than two shoots.
    int IsOrder() const;
    // Moves every vertex by d's x, y and z; returns the region.
    RkGeRegion& Offset(const RkGePoint& d);
    // Turns every vertex about p; returns the region.
    RkGeRegion& Rotate(const RkGePoint& p, double angle);
    // Reflects every vertex in the line p1 p2 (through their midpoint when
    // they coincide) and negates every curvature; returns the region.
    RkGeRegion& Mirror(const RkGePoint& p1, const RkGePoint& p2);
    // Every vertex becomes base + k·(vertex − base); returns the region.
    RkGeRegion& Stretch(const RkGePoint& base, double k);
    // Intersection points of the edges with s written to out (room for two
    // per edge); the count, or −1 when an edge and s overlap.
    int Intersect(const RkGeShape& s, RkGePoint* out) const;
    // The same for every edge of other; with first set it stops at the first
    // edge that gives a point. out needs room for two points per edge of other.
    int Intersect(const RkGeRegion& other, RkGePoint* out, int first) const;
    // With inside 0: true when the regions meet; otherwise true when other
    // lies inside this region.
    bool Intersect(const RkGeRegion& other, int inside) const;
    // Window (drawn left to right) or crossing (right to left) selection.
    int Contain(const RkGePoint& p1, const RkGePoint& p2) const;
    // The bounding rectangle of all edges (z 0).
    void GetRect(RkGePoint& min, RkGePoint& max) const;
    // Always 0.
    int Similar(const RkGeRegion& other, double tol) const;
    int InRegion(const RkGeShape& shape) const;

private:
    // The edges in walking order: the closing edge first.
    std::vector<RkGeShape> edgesInWalkOrder() const;
    int intersectShape(const RkGeShape& s, std::vector<RkGePoint>& points) const;
    int intersectRegion(const RkGeRegion& other, std::vector<RkGePoint>& points, int first) const;
};
