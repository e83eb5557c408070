#pragma once

// Triangle meshes built from polylines into the exchange record: a plane
// outline triangulated in its own plane (optionally with an even grid of
// interior points), and a cross-section swept along a path.

#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <vector>

// Triangulates the closed outline pts in the plane found from its first usable corner; mesh untouched on failure.
MESHFORGE_API bool BuildPlaneMesh(std::vector<CRkPoint3d> const& pts, CGeDataTriMesh& mesh, double dStep,
                                  double dDelLimit);
// Triangulates the closed outline pts given in the 2-D coordinates of the plane (vNormal, ptOrigin); points come out in space.
MESHFORGE_API bool BuildPlaneMesh(RkWqdGeo::CGeoVector const& vNormal, CRkPoint3d const& ptOrigin,
                                  std::vector<CRkPoint3d> const& pts, CGeDataTriMesh& mesh, double dStep,
                                  double dDelLimit);
// Sweeps the section along the whole path into a band of triangles.
MESHFORGE_API bool SweepByPath(CRkPolyLine const& plPath, CRkPolyLine const& plSection, CGeDataTriMesh& mesh,
                               double dStep);
// Sweeps the section along the path's vertices nStart to nEnd, oriented by the whole path's directions there.
MESHFORGE_API bool SweepByPathPart(CRkPolyLine const& plPath, unsigned int nStart, unsigned int nEnd,
                                   CRkPolyLine const& plSection, CGeDataTriMesh& mesh, double dStep);
