#pragma once

// Polyline-level plan functions: the running direction at a vertex and the
// clipping of a polyline by a boundary outline.

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPolyLine.h"

#include <vector>

namespace RkWqdGeo {

// The unit direction of pl at vertex nIndex (3-D): along the end segment at an open end, else the bisector of the incoming and outgoing directions pointing forward; the zero vector where the line doubles back or for an index out of range.
MESHFORGE_API CGeoVector CalcPLineNodeDir(CRkPolyLine const& pl, int nIndex);
// Appends to pieces the parts of pl that lie inside bound in x-y (keeping pl's elevations); true when pieces is not empty afterwards, false at once when pl or bound has fewer than 2 vertices.
MESHFORGE_API bool CatPlineInBound(CRkPolyLine const& pl, CRkPolyLine const& bound, std::vector<CRkPolyLine>& pieces);

}  // namespace RkWqdGeo
