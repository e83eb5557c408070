#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

// Closes the side between two rows of points over the same plan line at
// different elevations: the first row is cut at its plan corners into
// straight runs, each paired with the second-row run between exactly the same
// two plan points, and every pair bounds a vertical face triangulated by the
// plane mesher (meshStep, meshDelLimit). closed says both rows close on
// themselves; both are turned counter-clockwise first. out is emptied first;
// true when every face was built (out holds them all), false with out empty
// otherwise (too few points, no corner, a corner missing from the second row,
// a second-row point off its run, a face the mesher refuses).
STRATABUILD_API bool BuildSideMesh(CGeDataTriMesh& out, std::vector<CRkPoint3d> const& firstRow,
                                   std::vector<CRkPoint3d> const& secondRow, bool closed, double meshStep,
                                   double meshDelLimit);
