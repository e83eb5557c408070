#pragma once

// Hands a test's input to a triangulator the way callers do: the outline
// (when there is one), the holes, the constraint lines, then the points.

#include "math/mesh/RkDelaunay.h"

namespace mesh_test {

// `In` has outline, holes and lines (point lists) and points.
template <class In>
void GiveToTriangulator(WqdTriMesh::CRkDelaunay& tri, In const& in) {
    if (!in.outline.empty())
        tri.SetOutline(in.outline);
    for (auto const& h : in.holes)
        tri.AddHoleLine(h);
    for (auto const& l : in.lines)
        tri.AddSegYS(l, -1, false);
    for (auto const& p : in.points)
        tri.AddVertex(p);
}

}  // namespace mesh_test
