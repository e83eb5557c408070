#pragma once

// Exact plan predicates: the orientation of three points and the side of a
// point against the circle through three others, decided exactly for any
// finite double input. Each first evaluates in floating point with a
// forward error bound and falls back to exact expansion arithmetic only when
// the rounded value cannot decide the sign, so degenerate input (collinear
// or cocircular points, millimetre detail at 10^6) gets the true answer at
// little cost for the common case.

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

namespace RkWqdGeo {

// +1 when (ax, ay), (bx, by), (cx, cy) turn counter-clockwise, -1 clockwise, 0 when collinear.
MESHFORGE_API int Orient2D(double ax, double ay, double bx, double by, double cx, double cy);
// The same for the x-y positions of three points (z plays no part).
MESHFORGE_API int Orient2D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c);

// For a counter-clockwise a b c: +1 when d lies inside their circle, -1 outside, 0 on it. The sign flips
// for a clockwise a b c; 0 for collinear a b c unless d is on their line.
MESHFORGE_API int InCircle2D(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);
// The same for the x-y positions of four points.
MESHFORGE_API int InCircle2D(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c, CRkPoint3d const& d);

// The sense of the closed ring by the sign of its signed area: +1 counter-clockwise, -1 clockwise, 0 for
// a zero area (or fewer than 3 points); exact.
MESHFORGE_API int RingOrientation(std::vector<CRkPoint3d> const& ring);

}  // namespace RkWqdGeo
