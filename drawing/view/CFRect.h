#pragma once

// CFRect: the single-precision rectangle of extents, zoom windows and pick
// windows, with the small float point operations that the pick geometry
// shares. The constructors and Set order the corners per axis; assignment,
// offsets and inflations store what they are given, so an inverted rectangle
// can exist (its width is then negative). The empty rectangle is all zero.

#include "platform/draw/DrawTypes.h"

namespace drawing {

class CFRect {
public:
    // (0, 0, 0, 0).
    CFRect() = default;
    // The rectangle spanned by (x1, y1) and (x2, y2), corners ordered.
    CFRect(float x1, float y1, float x2, float y2);
    // The rectangle spanned by the x and y of two points, corners ordered.
    CFRect(const float* p1, const float* p2);

    // As the constructors; answers this rectangle.
    CFRect& Set(float x1, float y1, float x2, float y2);
    CFRect& Set(const float* p1, const float* p2);

    // Signed extents: x max − x min, y max − y min.
    float Width() const { return xMax - xMin; }
    float Height() const { return yMax - yMin; }
    // |width| · |height|.
    float Area() const;
    // (x min, y min, 0) and (x max, y max, 0) into out; answers out.
    float* MinCorner(float out[3]) const;
    float* MaxCorner(float out[3]) const;
    // True when |width| or |height| is below tol.
    bool IsThin(float tol) const;
    // True when all four values have magnitude below tol.
    bool IsNearOrigin(float tol) const;
    // True when the point lies in the rectangle grown by tol on every side
    // (a negative tol shrinks it); edges included.
    bool PtInRect(const float* p, float tol) const { return PtInRect(p[0], p[1], tol); }
    bool PtInRect(float x, float y, float tol) const;
    // Moves by d's x and y / by minus them.
    CFRect& Offset(const float* d);
    CFRect& Unoffset(const float* d);
    // x min −= dx0, y min −= dy0, x max += dx1, y max += dy1.
    CFRect& Inflate(float dx0, float dy0, float dx1, float dy1);
    // Grows by cx on both x sides and by cy on both y sides.
    CFRect& Inflate(int cx, int cy);
    // The four values truncated toward zero, same order.
    platform::draw::Rect ToRECT() const;
    // True when all four corners of r lie in this rectangle (tolerance 0).
    bool Contains(const CFRect& r) const;
    // True when a corner of either rectangle lies in the other (tolerance 0).
    bool CornersOverlap(const CFRect& r) const;
    // Becomes the bounding box of its corners turned about centre by angle.
    CFRect& RotatedBounds(const float* centre, float angle);

    // The smallest rectangle holding both.
    CFRect operator|(const CFRect& r) const;
    // The common part, or (0, 0, 0, 0) when the two do not overlap (touching
    // rectangles do not overlap; a rectangle overlaps itself).
    CFRect operator&(const CFRect& r) const;

    float xMin = 0.0f;
    float yMin = 0.0f;
    float xMax = 0.0f;
    float yMax = 0.0f;
};

// 3-D distance of two float points.
float Distance3f(const float* p, const float* q);
// True when |dx|, |dy| and |dz| are all strictly below tol.
bool PointsEqualTol(const float* p, const float* q, float tol);
// True when x, y and z each lie between the corners' values, bounds included.
bool PointInBox(const float* p, const float* c1, const float* c2);
// Turns (x, y) about the origin by +angle (radians).
void RotateXY(float& x, float& y, float angle);
// Turns p's x and y about centre by +angle.
void RotateAbout(float* p, const float* centre, float angle);

}  // namespace drawing
