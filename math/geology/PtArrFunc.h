#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

class CRkPolyLine;

// Sorts the points ascending by x, then by y where x is exactly equal, and
// removes each point that equals the point before it in plan (x and y within
// 1e-6 by WQDCommFunc::WqdCompDouble). A run of close neighbours keeps its
// first point; z takes no part. The list is changed in place.
STRATABUILD_API void UniquePtArr(std::vector<CRkPoint3d>& vecPt);

// Removes each point that equals the point just before it in space (x, y and
// z within 1e-6 by WQDCommFunc::WqdCompDouble); the order is kept and
// repeats that are not neighbours stay.
STRATABUILD_API void UniquePtArr3D(std::vector<CRkPoint3d>& vecPt);

// Replaces vecOut with the open outline of the band of half-width dWidth
// around pl: the vertices of the left plan offset in order, then those of the
// right offset in reverse order. False with vecOut untouched when either
// offset fails; otherwise true when the outline is not empty.
STRATABUILD_API bool CalcPlBoundary(CRkPolyLine const& pl, double dWidth, std::vector<CRkPoint3d>& vecOut);
