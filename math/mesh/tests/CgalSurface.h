#pragma once

// Meshes of the store as CGAL surface meshes, for the differential tests and
// the benchmarks that run CGAL beside our code on the same mesh.

#include "math/mesh/RkMeshData.h"
#include "math/mesh/TriID.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <vector>

namespace mesh_test {

using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalSurface = CGAL::Surface_mesh<CgalKernel::Point_3>;

// The surface of the points and index triples.
inline CgalSurface ToCgalSurface(std::vector<CRkPoint3d> const& pts, std::vector<RkWqdGeo::_sTri_ID> const& ids) {
    CgalSurface s;
    std::vector<CgalSurface::Vertex_index> v;
    v.reserve(pts.size());
    for (CRkPoint3d const& p : pts)
        v.push_back(s.add_vertex(CgalKernel::Point_3(p.x, p.y, p.z)));
    for (auto const& id : ids)
        s.add_face(v[id.nV1], v[id.nV2], v[id.nV3]);
    return s;
}

// The surface of the store's triangles (renumbers the store's vertices in nID).
inline CgalSurface ToCgalSurface(WqdTriMesh::CRkMeshData& mesh) {
    std::vector<CRkPoint3d> pts;
    std::vector<RkWqdGeo::_sTri_ID> ids;
    mesh.OutputData(pts, ids);
    return ToCgalSurface(pts, ids);
}

}  // namespace mesh_test
