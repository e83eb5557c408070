#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkTri3d.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CChaZhi;

namespace WqdTriMesh {

class CRkDelaunay;

// The editing class of the meshes: works on one mesh that the caller owns and
// changes it in place. Densification replaces a triangle by a fan of smaller
// ones so that given lines and points become edges and vertices, and numbers
// the two sides of every inserted line; digging inserts a plan polygon and
// removes the inside or the outside; sorting groups the triangles into the
// regions bounded by inserted lines and classifies them against another mesh.
// Texts are wide strings.
class MESHFORGE_API CRkMeshTrans {
public:
    // Keeps the address of the mesh (not owned).
    explicit CRkMeshTrans(CRkMeshData& mesh);
    // Forgets the mesh; frees nothing.
    virtual ~CRkMeshTrans();
    CRkMeshTrans(CRkMeshTrans const&) = delete;
    CRkMeshTrans& operator=(CRkMeshTrans const&) = delete;

    // --- densification ---

    // Replaces pTri by a fan in which its vecPl lines and vecPt points are edges and vertices (nothing when
    // vecPl is empty); the lines' ends are first snapped onto the triangle's sides. On failure pTri stays,
    // with nSign 1; vertices added by then stay too.
    void DenseTri(_sTri* pTri);
    // Replaces pDense->pTri by a fan holding the record's pieces and the split vertices of its edges in cons;
    // the mesh edges along the pieces are marked. Each record vertex becomes the mesh vertex at its position
    // or the first within 0.01, and is moved onto it, so that all pieces and triangles sharing the record
    // vertex meet at one mesh vertex. On failure the triangle stays, with nSign -1.
    void DenseTri(_sDenseTri* pDense, std::set<_sEdgeConVer*, CompEdgeConVer> const& cons);
    // The first mesh vertex, in the vertex set's order, closer than 0.01 to pVertex; null when none is.
    _sVertex* FindSamePt(_sVertex const* pVertex) const;
    // The sign number pTri takes for an inserted line lying on its edge pEdge: the neighbour's number for that
    // line, or a new number (given to the neighbour too unless the neighbour's own lines hold the edge).
    int GetTriTwinSign(_sTri*& pTri, _sEdge const* pEdge);

    // The part of the triangle on the plane through ptPlane with normal vNormal (any length), its corners
    // classified within dTol: 0 the triangle lies on one side, 1 it lies in the plane, 2 the piece ptA-ptB
    // (ptA = ptB for a single corner). Each edge crossed strictly inside adds a record holding one new vertex
    // at the crossing to cons; a record for an edge cons already holds is dropped with its vertex. ptA and
    // ptB are written only on 2.
    static int Test_Intersect_Tri_And_Plane_3D(_sTri const* pTri, CRkPoint3d const& ptPlane,
                                               RkWqdGeo::CGeoVector const& vNormal, CRkPoint3d& ptA,
                                               CRkPoint3d& ptB, std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                               double dTol);
    // An edge of a triangle that a plane crosses strictly inside, and the crossing.
    struct EdgeCrossing {
        _sEdge* pEdge = nullptr;
        CRkPoint3d pt;
    };
    // The cut of Test_Intersect_Tri_And_Plane_3D with the corners' sides of the plane already classified
    // (side[k] as CRkSpaceMath::PointToPlane gives); the crossed edges, in the order they are met, go to
    // crossed[0 .. nCrossed) instead of into records, so that a caller who may still drop the cut makes
    // no records for it.
    static int CutTriByPlane(_sTri const* pTri, int const side[3], CRkPoint3d const& ptPlane,
                             RkWqdGeo::CGeoVector const& vNormal, CRkPoint3d& ptA, CRkPoint3d& ptB,
                             EdgeCrossing crossed[2], int& nCrossed);
    // The records Test_Intersect_Tri_And_Plane_3D makes for the crossed edges, added to cons in order.
    static void RecordCrossings(EdgeCrossing const crossed[2], int nCrossed,
                                std::set<_sEdgeConVer*, CompEdgeConVer>& cons);

    // --- digging ---

    // Inserts the sides of the plan polygon (closed, points closer than 0.01 merged) into the mesh and removes
    // the triangles inside it (bInside) or outside it; signs are reset and the index rebuilt afterwards.
    // Nothing happens for fewer than 3 points.
    void DigPolygon(std::vector<CRkPoint3d> const& polygon, bool bInside);
    // Records the pieces of the plan segment across every triangle under it; always false.
    bool GetSegMapTri(CRkPoint3d const& ptStart, CRkPoint3d const& ptEnd, std::vector<_sVertex*>& vers,
                      std::set<_sEdgeConVer*, CompEdgeConVer>& cons, std::set<_sDenseTri*, CompDenseTri>& dense);
    // The piece of the plan segment across one triangle: -1 degenerate triangle, 0 none, 1 the triangle
    // stands in the segment's vertical plane, 2 a piece recorded, 3 a single point (its vertex put in vers).
    static int IntersectMapSegAndTri3D(_sTri* pTri, CRkPoint3d const& ptStart, CRkPoint3d const& ptEnd,
                                       std::vector<_sVertex*>& vers, std::set<_sEdgeConVer*, CompEdgeConVer>& cons,
                                       std::set<_sDenseTri*, CompDenseTri>& dense, double dTol);
    // The first vertex of vers at pt (squared distance below 1e-20); else a new vertex at pt, appended.
    static _sVertex* InsertVerInVec(std::vector<_sVertex*>& vers, CRkPoint3d const& pt);
    // nSign of every triangle: 1 when its plan centroid lies inside the polygon, else 0.
    void SignTrisInPolygon(std::vector<CRkPoint3d> const& polygon) const;

    // --- sorting into sides ---

    // Sorts every triangle into vecOut / vecIn (whole regions bounded by lines whose two sides share a sign
    // number, classified against other by one seed triangle), vecSame / vecOpposite (lying on other) and
    // vecFail; triangles with sign numbers go to vecSigned, their numbers as "a,b" texts to vecSignText,
    // after each region. triSeed: the last region's seed. Lists are appended to. Always true.
    bool SortTrisBySign(CRkMeshData& other, std::vector<_sTri*>& vecOut, std::vector<_sTri*>& vecIn,
                        std::vector<_sTri*>& vecSame, std::vector<_sTri*>& vecOpposite, std::vector<_sTri*>& vecFail,
                        std::vector<_sTri*>& vecSigned, std::vector<std::wstring>& vecSignText, CRkTri3d& triSeed);
    // The same with regions bounded by marked edges.
    bool SortTrisByEdge(CRkMeshData& other, std::vector<_sTri*>& vecOut, std::vector<_sTri*>& vecIn,
                        std::vector<_sTri*>& vecSame, std::vector<_sTri*>& vecOpposite, std::vector<_sTri*>& vecFail,
                        std::vector<_sTri*>& vecSigned, std::vector<std::wstring>& vecSignText, CRkTri3d& triSeed);
    // True when a region sorted by sign may not cross pEdge from pTri; else false with pNext across it.
    bool IsEndOfSeg(_sTri const* pTri, _sEdge const* pEdge, _sTri*& pNext);
    // The same for regions bounded by marked edges.
    bool IsEndOfSeg_New(_sTri const* pTri, _sEdge const* pEdge, _sTri*& pNext);
    // Appends the region (bounded by shared sign numbers) of the first triangle on which pt lies; false, tris
    // untouched, when pt lies on none.
    bool GetOneSideTrisByOnePt(CRkPoint3d const& pt, std::vector<_sTri*>& tris);
    // The first sign number of pTri that the triangle across the edge pA-pB also carries; -1 when there is no
    // such triangle or no number is shared.
    int GetHoleTwinSign(_sTri*& pTri, _sVertex*& pA, _sVertex*& pB);

    // --- adjusting to edit points and lines ---

    // Moves the mesh vertices inside the plan polygon up by the difference pInterp gives at their plan
    // position (a vertex where it gives none keeps its height). An edit line of two or more points, and
    // with bAddOutline the polygon's sides (point i to i + 1, no closing side), are first inserted as mesh
    // edges. False, no height changed, when edit is empty, when a single edit point lies over no triangle
    // or when no vertex lies inside the polygon; the insertions have happened by then. False before any
    // insertion when an edit point or a polygon corner has no finite plan position. The vertex set, the
    // extents and the index follow the moved vertices.
    bool AdjustByPtOrPl(std::vector<CRkPoint3d> const& edit, std::vector<CRkPoint3d> const& polygon,
                        CChaZhi* pInterp, bool bAddOutline);
    // The changed stretch of a line (the old points from one before the first change to one after the
    // last) and, for every old point, the old point with z the new minus the old height; false, both
    // emptied, when the lists differ in length or no point changed (1e-6 per axis).
    bool ComputeEditSeg(std::vector<CRkPoint3d> const& oldPts, std::vector<CRkPoint3d> const& newPts,
                        std::vector<CRkPoint3d>& section, std::vector<CRkPoint3d>& diffs);
    // The outline of the region of triangles within plan distance dRange of the line, grown from the
    // triangle under its first point, and the vertices reached (classified in nType: 1 within, -1 beyond;
    // only vertices of nType 0 are classified while growing); false when no triangle lies under the first
    // point or the border is not one loop. Visited triangles keep nSign 1.
    bool ComputeRangeOutline(std::vector<CRkPoint3d> const& line, double dRange, CRkPolyLine& plOutline,
                             std::vector<_sVertex*>& vers);
    // Grows the region from pTri across its three edges and links its border into plOutline; false when
    // the border has fewer than 3 pieces or does not chain into exactly one polyline.
    bool ComputeRangeLine(_sTri* pTri, CRkPolyLine const& line, double dRange2, CRkPolyLine& plOutline,
                          std::vector<_sVertex*>& vers);
    // Grows the region across the edge pA-pB of pTri, appending border pieces and reached vertices.
    void ComputeLimbTriangle(_sVertex* pA, _sVertex* pB, _sTri* pTri, CRkPolyLine const& line, double dRange2,
                             std::vector<CRkSeg3d>& border, std::vector<_sVertex*>& vers);
    // True when the squared plan distance from pt to its nearest point on the line is at most dRange2
    // (within 1e-6); false also when the line gives no nearest point.
    bool ComputeDistanceMin(CRkPoint3d const& pt, CRkPolyLine const& line, double dRange2);
    // Classifies the three corners of pTri and marks it visited (nSign 1).
    void SetTriangleInfo(CRkPolyLine const& line, double dRange2, _sTri* pTri, std::vector<_sVertex*>& vers);
    // The corner of pTri other than pA and pB gets nType 1 when pt lies within the range, else -1, and is
    // appended to vers; nothing when pA and pB are not two corners of pTri.
    void SetPointType(double dRange2, CRkPoint3d const& pt, CRkPolyLine const& line, _sVertex* pA, _sVertex* pB,
                      _sTri* pTri, std::vector<_sVertex*>& vers);
    // The third corner of pTri when pA and pB are two of its corners by position; null otherwise.
    _sVertex* FindVertexPoint(_sTri* pTri, _sVertex* pA, _sVertex* pB);
    // For each point inside or on the polygon: the first vertex of vers at it becomes a fixed base vertex
    // (nType 0) and a sample (x, y, 0) is appended.
    void GetPointData(std::vector<CRkPoint3d> const& pts, CRkPolyLine const& polygon, std::vector<_sVertex*>& vers,
                      std::vector<CRkPoint3d>& samples);
    // The first vertex of vers at pt gets nType 0.
    void SetBaseVertex(CRkPoint3d const& pt, std::vector<_sVertex*>& vers);
    // Replaces samples with zero differences at the polygon's vertices and then values (parallel to pts,
    // whose vertices in vers become base vertices); empty when the polygon has at most 2 vertices.
    void SetDataChaZhi(CRkPolyLine const& polygon, std::vector<CRkPoint3d> const& pts,
                       std::vector<CRkPoint3d> const& values, std::vector<_sVertex*>& vers,
                       std::vector<CRkPoint3d>& samples);

    CRkMeshData* pMesh = nullptr;

private:
    friend class CRkMeshBoolean;

    // Inserts the plan segments pts[i]-pts[i + 1] (and the closing one with bClosed) as mesh edges by
    // densification of the triangles they cross.
    void InsertMapSegments(std::vector<CRkPoint3d> const& pts, bool bClosed);

    // The two densifications; true when the triangle was replaced (and so deleted).
    bool DenseByLists(_sTri* pTri);
    bool DenseByRecord(_sDenseTri* pDense, std::set<_sEdgeConVer*, CompEdgeConVer> const& cons);
    // The first mesh vertex in set order within 0.01 of pt (squared distance below 1e-4); with bExactFirst a
    // vertex at exactly pt before it. Null when none.
    _sVertex* VertexNear(CRkPoint3d const& pt, bool bExactFirst) const;
    // Whether the crossing rule of the sort by sign (bByEdge false) or by edge keeps a region from pTri's
    // edge; else pNext is the triangle across it.
    bool IsEndOf(_sTri const* pTri, _sEdge const* pEdge, _sTri*& pNext, bool bByEdge);
    bool SortTris(bool bByEdge, CRkMeshData& other, std::vector<_sTri*>* lists[6],
                  std::vector<std::wstring>& vecSignText, CRkTri3d& triSeed);
    // Grows the region of seed (already taken) across the edges the crossing rule allows, appending each
    // triangle taken to region and marking it visited.
    void GrowRegion(_sTri* seed, std::vector<_sTri*>& region, bool bByEdge);

    // The scratch store and triangulator of densification by records, made for the first triangle and
    // reset for each further one.
    std::unique_ptr<CRkMeshData> m_scratch;
    std::unique_ptr<CRkDelaunay> m_triangulator;
    // The working lists of densification by records, emptied for each triangle and kept with their storage.
    struct DenseLists {
        std::vector<_sVertex*> outline;
        std::vector<_sVertex*> vertices;
        std::vector<CRkPoint3d> points;
        std::vector<CRkPoint3d> outlinePoints;
        std::vector<std::pair<_sVertex*, _sVertex*>> pieces;
        std::vector<CRkPoint3d> piece;
        std::vector<std::array<_sVertex*, 3>> fan;
    } m_denseLists;
};

}  // namespace WqdTriMesh
