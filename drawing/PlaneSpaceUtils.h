#pragma once

// Plane and space utilities of the drawing library on float coordinates.

namespace drawing {

// Centre of the arc over the chord p1→p2 whose middle lies `height` to the
// right of the chord; 1, or 0 with the outputs untouched for a height of 0
// (a straight chord has no centre).
int ArcCentreFromChord(float x1, float y1, float x2, float y2, float height, float* cx, float* cy);

// Projects a point in space onto the view plane turned by `turn` about the
// vertical axis and inclined by `tilt` (radians).
void ProjectToView(float x, float y, float z, float turn, float tilt, float* u, float* v);

// Height at (x, y) of the plane through three points (a plane standing on
// edge is treated as nearly so).
float PlaneZAt(const float xs[3], const float ys[3], const float zs[3], float x, float y);

// Meeting point of the space segments p0p1 and q0q1 into out; 1 when they
// meet, 0 when they are apart, skew or only touch at their ends (within
// tolerance).
int IntersectSegments3d(const float p0[3], const float p1[3], const float q0[3], const float q1[3], float out[3],
                        float tolerance);

}  // namespace drawing
