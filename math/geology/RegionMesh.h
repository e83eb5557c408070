#pragma once

#include "math/geology/StratabuildExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPolyLine.h"

// Covers a band of ground with triangles built section by section: stations
// every step along path; at each, a section perpendicular in plan to
// reference, from the reference line out on both sides until past boundary,
// with points every step. mode 0 lays each section level at its station's
// elevation; any other mode drapes it over base (station elevation plus the
// base's height; a point off the base takes its predecessor's elevation).
// True when every section was built and joined; mesh then holds the
// triangles (what it held before is replaced). False with mesh unchanged for
// a path of fewer than 2 vertices (3 when closed), a reference line of fewer
// than 2, mode 1 without base, a step below 1e-6 or infinite, a section that cannot be
// built (no foot, no boundary crossing, a foot off the base), two
// consecutive sections that cross, or sections of more than 10^7 points in
// all (nothing is built then).
STRATABUILD_API bool BuildRegionMesh(WqdTriMesh::CRkMeshData& mesh, int mode, CRkPolyLine const& path,
                                     CRkPolyLine const& boundary, CRkPolyLine const& reference, double step,
                                     WqdTriMesh::CRkMeshData const* base);
