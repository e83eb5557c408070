#pragma once

#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkTri3d.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace WqdTriMesh {

class CRkMeshQuery;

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

    // --- classifying, cutting, splitting and uniting (B is changed, A only read) ---
    // The six lists, in argument order: 1 B's triangles outside A, 2 inside A, 3 on A's surface facing as A,
    // 4 facing against A, 5 unclassified, 6 bordering the inserted lines. segs receives the inserted lines;
    // nothing is cleared unless said.

    // ClassifyMesh_New with the six lists handed out as triangles (appended). Always true.
    static bool ClassifyMesh_Out(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                                 std::vector<CRkTri3d>& out1, std::vector<CRkTri3d>& out2,
                                 std::vector<CRkTri3d>& out3, std::vector<CRkTri3d>& out4,
                                 std::vector<CRkTri3d>& out5, std::vector<CRkTri3d>& out6,
                                 std::vector<std::wstring>& texts, CRkTri3d& seed);
    // Cuts B along its intersection lines with A, removes the triangles on A and the unclassified ones, then
    // the part inside A (bInside) or outside it. Always true.
    static bool CutMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs, bool bInside);
    // Cuts B along its intersection lines with A and removes the part bounded by them that holds pt; false,
    // B as it was, when pt lies on no triangle of B (within 1e-6) or that part cannot be found.
    static bool CutMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs, CRkPoint3d const& pt);
    // Replaces outside and inside with B's parts outside and inside A (B is cut along the lines). Always true.
    static bool SplitMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                          std::vector<CRkTri3d>& outside, std::vector<CRkTri3d>& inside);
    // Adds all triangles of A to B (coinciding vertices merge); A is unchanged.
    static void UniteMesh(CRkMeshData& A, CRkMeshData& B);

    // --- fault offset ---

    // Offsets stratum A across fault surface B: A is cut open along a band of dBand on each side of their
    // intersection line and receives two connecting faces and the strip of B between the throw lines (dThrow
    // wide in all, centred on the line); B is cut down to that strip. At a line end inside A the offsets
    // taper to nothing over dTaper; at an end on A's outline they run out to it. bCross joins each band line
    // to the throw line of the other side. False with msg replaced by the reason, A and B unchanged (also for
    // a throw width or a band offset that is not positive: that line cannot be had); msg is left as it was
    // on success.
    static bool StaggerMesh(CRkMeshData& A, CRkMeshData& B, double dThrow, double dBand, double dTaper,
                            std::wstring& msg, bool bCross);

private:
    friend struct CRkMeshBooleanTestPeer;

    // The trace offset in plan by dDist to one side (tapering over dLen at ends that are not through ends),
    // brought onto the outline at through ends and laid onto the surface of the query; false with the reason.
    static bool GetMapOffsetPl(CRkMeshQuery& query, CRkPolyLine const& outline, double const& dLen,
                               double const& dDist, CRkPolyLine const& trace, bool bLeft, bool bStart, bool bEnd,
                               CRkPolyLine& result, std::wstring& reason);
    // Brings the start (bStart) and the end (bEnd) of the line onto the outline; false for a line of fewer
    // than 2 vertices, an outline of fewer than 3, or an end that never enters the outline.
    static bool DealPlOfThrou(CRkPolyLine const& outline, CRkPolyLine& line, bool bStart, bool bEnd);
    // A start inside the outline is lengthened to it along the first segment; vertices outside are dropped
    // and the line starts where it enters.
    static bool DealPlStart(CRkPolyLine const& outline, CRkPolyLine& line);
    // The closed outline of the band between the band lines L and R, along the outline at through ends.
    static bool FormStaggerOutLine(CRkPolyLine& outline, CRkPolyLine& L, CRkPolyLine& R, CRkPoint3d& s0,
                                   CRkPoint3d& sN, bool bStart, bool bEnd, std::vector<CRkPoint3d>& ring);
    // Triangulates into mesh the ring of P followed by Q reversed (shared ends once), with inner points.
    static bool FormMeshByPl(CRkPolyLine const& P, CRkPolyLine const& Q, std::vector<CRkPoint3d> const& inner,
                             CRkMeshData& mesh);
    friend class CRkSolidBoolean;

    // Inserts A's intersection lines into B by B's own triangle lists and sorts B's triangles by sign
    // numbers into the six lists (1 to 5 emptied first). Always true.
    static bool ClassifyMesh(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs, std::vector<_sTri*>& list1,
                             std::vector<_sTri*>& list2, std::vector<_sTri*>& list3, std::vector<_sTri*>& list4,
                             std::vector<_sTri*>& list5, std::vector<_sTri*>& list6, std::vector<std::wstring>& texts,
                             CRkTri3d& seed);
    // The same by split and densification records, sorting by marked edges. Without crossings B is classified
    // whole by its first triangle; an empty A puts all of B in list 1. Always true.
    static bool ClassifyMesh_New(CRkMeshData& A, CRkMeshData& B, std::vector<CRkSeg3d>& segs,
                                 std::vector<_sTri*>& list1, std::vector<_sTri*>& list2, std::vector<_sTri*>& list3,
                                 std::vector<_sTri*>& list4, std::vector<_sTri*>& list5, std::vector<_sTri*>& list6,
                                 std::vector<std::wstring>& texts, CRkTri3d& seed);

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
    // The same with the visitor called directly (RkMeshBooleanPairs.h).
    template <class Visit>
    static void VisitCandidatePairs(CRkMeshData& A, CRkMeshData& B, Visit&& visit);
};

}  // namespace WqdTriMesh
