#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"

#include <set>
#include <vector>

namespace WqdTriMesh {

// The editing class of the meshes: works on one mesh that the caller owns and
// changes it in place. Here: the plane test of a mesh triangle that produces
// the split records of its crossed edges, and the shared vertex list of the
// record-based routines.
class MESHFORGE_API CRkMeshTrans {
public:
    // Keeps the address of the mesh (not owned).
    explicit CRkMeshTrans(CRkMeshData& mesh);
    // Forgets the mesh; frees nothing.
    virtual ~CRkMeshTrans();
    CRkMeshTrans(CRkMeshTrans const&) = delete;
    CRkMeshTrans& operator=(CRkMeshTrans const&) = delete;

    // The part of the triangle on the plane through ptPlane with normal vNormal (any length), its corners
    // classified within dTol: 0 the triangle lies on one side, 1 it lies in the plane, 2 the piece ptA-ptB
    // (ptA = ptB for a single corner). Each edge crossed strictly inside adds a record holding one new vertex
    // at the crossing to cons; a record for an edge cons already holds is dropped with its vertex. ptA and
    // ptB are written only on 2.
    static int Test_Intersect_Tri_And_Plane_3D(_sTri const* pTri, CRkPoint3d const& ptPlane,
                                               RkWqdGeo::CGeoVector const& vNormal, CRkPoint3d& ptA,
                                               CRkPoint3d& ptB, std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                               double dTol);
    // The first vertex of vers at pt (squared distance below 1e-20); else a new vertex at pt, appended.
    static _sVertex* InsertVerInVec(std::vector<_sVertex*>& vers, CRkPoint3d const& pt);

    CRkMeshData* pMesh = nullptr;
};

}  // namespace WqdTriMesh
