#pragma once

#include "geometry/FormkitExport.h"
#include "geometry/RkGePoint.h"

// One planar segment in the x-y plane: a point (r = 0), a line (b = 0), an
// arc (0 < |b| < 2π) or a circle (|b| ≥ 2π). P is the start of a line or the
// centre of an arc; r is the signed length or radius (negative turns the
// direction by π); a is the direction or start angle; b the sweep.
class FORMKIT_API RkGeShape {
public:
    // A point at the origin.
    RkGeShape() = default;
    // A point at (x, y, 0).
    RkGeShape(double x, double y);
    // A point at p (z 0).
    explicit RkGeShape(const RkGePoint& p);
    // The line of length 1 from p toward angle.
    RkGeShape(const RkGePoint& p, double angle);
    // The line from p1 to p2.
    RkGeShape(const RkGePoint& p1, const RkGePoint& p2);
    // P, r, a and b as given.
    RkGeShape(const RkGePoint& p, double r, double a, double b);
    // The outline edge with chord p1→p2 and curvature c (0: straight).
    RkGeShape(const RkGePoint& p1, const RkGePoint& p2, double c);
    // The arc from p2 to p1 through p3, or the line p1→p2 for collinear points.
    RkGeShape(const RkGePoint& p1, const RkGePoint& p2, const RkGePoint& p3);
    // Copies P's x, y, z (w 1), r, a and b.
    RkGeShape(const RkGeShape& s);
    // Copies all four fields.
    RkGeShape& operator=(const RkGeShape& s);
    virtual ~RkGeShape();

    // a, plus π when r < 0.
    double GetStartAngle() const;
    double GetA() const { return GetStartAngle(); }
    // GetStartAngle() + b.
    double GetEndAngle() const { return GetStartAngle() + m_b; }
    // The sweep.
    double GetB() const { return m_b; }
    // |r|.
    double GetR() const;
    double GetRadius() const { return GetR(); }
    // |b·r| for an arc or circle, |r| otherwise.
    double GetLength() const;
    // a = x, or x + π when r < 0.
    void SetA(double x);
    // b = x.
    void SetB(double x) { m_b = x; }
    // r = x, keeping r's sign.
    void SetR(double x);
    // The kinds (1 or 0), tested exactly.
    int IsPoint() const;
    int IsLine() const;
    int IsArc() const;
    int IsCircle() const;
    // The centre or start point P as stored.
    const RkGePoint& GetP() const { return m_p; }
    // The signed radius or length r as stored.
    double GetSignedR() const { return m_r; }
    // The stored angle a.
    double GetRawA() const { return m_a; }

    // Start, end and middle points (z 0 and w 1 where computed).
    RkGePoint GetStartPoint() const;
    RkGePoint GetEndPoint() const;
    RkGePoint GetMiddlePoint() const;
    // Distance from q to the circle, or to the unbounded line.
    double Distance(const RkGePoint& q) const;
    // 1 when q lies on the shape within tol.
    int OnShape(const RkGePoint& q, double tol) const;
    int HitTest(const RkGePoint& q, double tol) const { return OnShape(q, tol); }
    // 1 when q lies strictly left of the directed line through P at angle a.
    int AtLeft(const RkGePoint& q) const;
    // Moves P by d; returns the shape.
    RkGeShape& Offset(const RkGePoint& d);
    // Turns P about p and adds angle to a; returns the shape.
    RkGeShape& Rotate(const RkGePoint& p, double angle);
    // Reflects in the line through p1 and p2; returns the shape.
    RkGeShape& Mirror(const RkGePoint& p1, const RkGePoint& p2);
    // P = base + k·(P − base), r = k·r; returns the shape.
    RkGeShape& Stretch(const RkGePoint& base, double k);
    // 1 when s has the same P (within the squared equal point), r, a and b within tol.
    int Similar(const RkGeShape& s, double tol) const;
    // 1 when the shape crosses the test segment from p, running length in
    // direction angle (negative: the other way; 0: unbounded).
    int OverLine(const RkGePoint& p, double angle, double length) const;
    // True when the two shapes meet within tol (false when either is a point).
    bool Intersect(const RkGeShape& s, double tol) const;
    // The number of intersection points (0..2) written to out, or −1 when the
    // shapes overlap. An extend flag of 1 treats that line as unbounded; when
    // the flags of two lines differ, both are taken as segments.
    int Intersect(const RkGeShape& s, RkGePoint* out, int extendThis, int extendOther) const;
    // Window (drawn left to right) or crossing (right to left) selection.
    int Contain(const RkGePoint& p1, const RkGePoint& p2) const;
    // The bounding rectangle in x and y (z 0).
    void GetRect(RkGePoint& min, RkGePoint& max) const;
    // A copy moved sideways by d (to the right of a line's direction for d > 0;
    // r + d for an arc).
    RkGeShape VertMove(double d) const;

    // The counter-clockwise swept range [start, start + |b|) of an arc with
    // the start brought into [0, 2π).
    double sweepStart() const;

private:
    RkGePoint m_p;
    double m_r = 0.0;
    double m_a = 0.0;
    double m_b = 0.0;
};
