#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkMeshData.h"

// Cuts the closed body by the closed cutter (both with outward normals) and
// keeps both pieces: outside receives body minus cutter and body is replaced
// by body intersected with cutter (empty when they do not meet). Both meshes
// come back cut along their intersection lines. When the cut cannot be
// classified, or a piece would not come out closed, body and outside are left
// as they were.
STRATABUILD_API void SplitSolid(WqdTriMesh::CRkMeshData& body, WqdTriMesh::CRkMeshData& cutter,
                                WqdTriMesh::CRkMeshData& outside);
