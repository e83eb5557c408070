#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <string>
#include <vector>

// Builds the excavation surface of a foundation pit into mesh: the flat bottom
// at bottomZ inside the open plan outline (either orientation, z ignored) and
// one side rising from each bottom edge, shaped by the slope-ratio line of the
// edge's first point (x: horizontal distance outward, y: height above the
// bottom; a level step is a berm). meshStep and meshDelLimit go to every plane
// mesh built. True on success, message untouched. False when the input is
// refused or the build fails: message then holds the reason (left as it was
// only when the outline's orientation cannot be found) and mesh is unchanged.
STRATABUILD_API bool BuildLay_JK(std::vector<CRkPoint3d> const& outline, std::vector<CRkPolyLine> const& slopeLines,
                                 double bottomZ, WqdTriMesh::CRkMeshData& mesh, std::wstring& message,
                                 double meshStep, double meshDelLimit);
