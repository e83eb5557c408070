#pragma once

#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"

#include <functional>
#include <set>
#include <vector>

namespace WqdTriMesh {

// Work on pairs of triangle meshes A (the first argument) and B (the second):
// their intersection lines in three forms (loose segments chained line after
// line; lines and points written onto A's triangles; split and densification
// records of A's edges and triangles), crossing tests, and the contours of
// one mesh at a height. Every operation is static. The searches prune and
// then rebuild the octree of the mesh with fewer triangles, so both meshes
// are taken by non-const reference and must not be used elsewhere meanwhile;
// no triangle or vertex of either mesh is added, moved or deleted.
class MESHFORGE_API CRkMeshBoolean {
public:
    CRkMeshBoolean();
    virtual ~CRkMeshBoolean();

    // Replaces segs with the intersection lines of A and B as runs of consecutive segments, line after line,
    // each piece once; a closed line ends at its first vertex.
    static void IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs);
    // True when a triangle of A and one of B cross along a piece whose ends differ; false when not or when a
    // mesh has no triangle.
    static bool IsIntersect(CRkMeshData& A, CRkMeshData& B);
    // True when A and B intersect and every intersection line is closed.
    static bool IsAThroughB(CRkMeshData& A, CRkMeshData& B);
    // Replaces plines with the contours of the mesh at height h: the cut by the plane z = h chained into
    // polylines, with the outline of any part lying flat at h. The mesh is not changed.
    static void IntersectWith_Mesh_And_HorPlane(CRkMeshData const& mesh, double h, std::vector<CRkPolyLine>& plines);

private:
    friend struct CRkMeshBooleanTestPeer;

    // Writes the crossings with B onto A's triangles (lines into vecPl, too short pieces into vecPt, coplanar
    // triangles marked), neighbours' crossings sharing exact coordinates on their common edge, and appends each
    // touched triangle of A to tris once.
    static void IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sTri*>& tris);
    // Records the crossings with B as split records of A's edges and densification records of A's triangles;
    // crossing vertices go to verts, which owns them.
    static void IntersectWith(CRkMeshData& A, CRkMeshData& B, std::vector<_sVertex*>& verts,
                              std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                              std::set<_sDenseTri*, CompDenseTri>& dense);
    // Intersects triangle tA of A with tB of B: -1/-2 tA/tB has two corners closer than dEps, 0 none, 1 one
    // plane, 2 a piece recorded, 3 a single point (or shorter than 1e-6 after snapping to tA's corners within
    // dSnap per axis), one vertex put in verts and nothing recorded.
    static int IntersectTriAndTri3D(_sTri* tA, _sTri* tB, std::vector<_sVertex*>& verts,
                                    std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                    std::set<_sDenseTri*, CompDenseTri>& dense, double dEps, double dSnap);

    // Calls visit(t, u, bAIsS) for every candidate pair: t a triangle of the mesh with fewer triangles (A on a
    // tie), u one of the other mesh whose index node meets t's box. visit returns false to stop. The pruned
    // index of the smaller mesh is rebuilt before the pairs are visited.
    static void ForEachCandidatePair(CRkMeshData& A, CRkMeshData& B,
                                     std::function<bool(_sTri*, _sTri*, bool)> const& visit);
};

}  // namespace WqdTriMesh
