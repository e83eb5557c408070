#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkTri3d.h"

#include <memory>
#include <vector>

namespace WqdTriMesh {

class PlanTriangleGrid;
class SegmentRepeatFilter;

// Read-only questions about one triangle mesh: which triangles lie at a
// position, along a segment or inside a plan polygon; the height of the mesh
// at a plan position; the vertical projection of segments and polylines onto
// the mesh; the boundary loops of the mesh; the nearest hit of a ray; and on
// which side of a closed mesh a point or a triangle lies. Every spatial search
// narrows the triangles with the mesh's octree first (every triangle when the
// mesh has no index). The mesh is not owned, must outlive the query and must
// not be rebuilt while the query is used (the outline is cached).
class MESHFORGE_API CRkMeshQuery {
public:
    // The answer of the point and triangle classification.
    enum eTriHitMesh {
        eTriHitNone = 0,      // the mesh is empty or no nearest triangle could be chosen
        eTriHitOut = 1,       // off the mesh, on the side the nearest triangle's normal points to
        eTriHitIn = 2,        // off the mesh, on the other side of that plane (or within 1e-6 of it)
        eTriHitSame = 3,      // on the mesh, the direction along the nearest triangle's normal
        eTriHitOpposite = 4,  // on the mesh, the direction not along that normal
    };

    // Binds the mesh; the outline cache starts empty.
    explicit CRkMeshQuery(CRkMeshData const& mesh);
    virtual ~CRkMeshQuery();
    CRkMeshQuery(CRkMeshQuery const&) = delete;
    CRkMeshQuery& operator=(CRkMeshQuery const&) = delete;

    // Copies the corners of the first triangle whose plan projection holds pt; false, tri untouched, when none does.
    bool FindTriIncludePt(CRkPoint3d const& pt, CRkTri3d& tri) const;

    // The height of the mesh at (x, y), the highest where several surfaces lie there; false, z untouched, when
    // no triangle lies under the position.
    bool GetMapPoint(double x, double y, double& z) const;
    // Replaces segs with the pieces of the vertical projection of the polyline onto the mesh (each piece once);
    // false, segs untouched, for fewer than 2 points; true even when no piece was found.
    bool GetMapPolyline(std::vector<CRkPoint3d> const& pts, bool bClosed, std::vector<CRkSeg3d>& segs) const;
    // The same pieces chained into polylines that replace plines; false, plines untouched, for fewer than 2
    // points; false with plines emptied when no piece was found.
    bool GetMapPolyline(std::vector<CRkPoint3d> const& pts, bool bClosed, std::vector<CRkPolyLine>& plines) const;

    // Appends the positions of the mesh vertices (each position once, pts included) whose point-in-polygon
    // answer (1 inside, 0 outside, -1 on the outline within 1e-6) equals nSide, from the triangles near the
    // polygon's plan box; true when pts is then non-empty; false, pts untouched, for fewer than 3 points, a
    // corner without a finite plan position or no triangle near the polygon.
    bool GetPtByPolygon(std::vector<CRkPoint3d> const& polygon, int nSide, std::vector<CRkPoint3d>& pts) const;

    // Replaces plines with all boundary loops of the mesh (isolated triangles have none); false, plines
    // untouched, when there is none. The loops are computed once and cached.
    bool GetOutline(std::vector<CRkPolyLine>& plines);
    // The boundary loop with the most vertices (the earlier on a tie); false when there is none.
    bool GetOutline(CRkPolyLine& pline);

    // Where pt lies against the mesh, judged by the plane of its nearest triangle; a point on the mesh
    // answers eTriHitOpposite.
    eTriHitMesh HitTestPt(CRkPoint3d const& pt) const;
    // eTriHitNone when a, b, c give no plane; else the answer for the centroid with the triangle's normal as
    // the direction (eTriHitSame on a face of the same orientation, eTriHitOpposite on a reversed one).
    eTriHitMesh HitTestTri(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d const& c) const;
    // The nearest point where the ray from origin along dir meets a triangle; false, hit untouched, when
    // it meets none.
    bool IntersectRay(CRkPoint3d& hit, CRkPoint3d const& origin, RkWqdGeo::CGeoVector const& dir);

protected:
    friend class CRkMeshBoolean;
    friend class CRkMeshTrans;
    friend struct CRkMeshQueryTestPeer;

    // Replaces tris with the candidates of a box of half-size 1e-6 around pt: 3-D when b3D, else over the
    // whole height. No exact test follows.
    void FindTriByPos(CRkPoint3d pt, std::vector<_sTri*>& tris, bool b3D) const;
    // The first candidate of FindTriByPos(pt, ..., true) on which pt lies (within 1e-6); null when none.
    _sTri* FindTriHoldingPt(CRkPoint3d const& pt) const;
    // Replaces tris with the candidates along the segment, each once; a segment longer than an eighth of the
    // mesh's box diagonal is searched as 16 pieces.
    void FindTriBySeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<_sTri*>& tris) const;
    // Appends the triangles whose plan projection holds pt (counter-clockwise triangles only); true when tris
    // is then non-empty.
    bool FindTriIncludePt(CRkPoint3d const& pt, std::vector<_sTri*>& tris) const;
    // Replaces tris with the triangles whose plan centroid lies inside the polygon; false, tris untouched, for
    // fewer than 3 points, a corner without a finite plan position or no triangle near the polygon.
    bool GetTrisByPolygon(std::vector<CRkPoint3d> const& polygon, std::vector<_sTri*>& tris) const;
    // Adds the vertices inside the polygon in plan, each once, and drops from vers every vertex that is not
    // inside; true when vers is then non-empty; false, vers untouched, for fewer than 3 points, a corner
    // without a finite plan position or no triangle near the polygon.
    bool GetVersInMapPolygon(std::vector<CRkPoint3d> const& polygon, std::vector<_sVertex*>& vers) const;

private:
    // Appends the candidates of the box spanned by p1 and p2 (no margin).
    void FindTriByShortSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<_sTri*>& tris) const;
    // Appends the pieces of the map of p1-p2 that segs does not hold yet.
    void GetMapLineSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<CRkSeg3d>& segs) const;
    void GetMapLineSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<CRkSeg3d>& segs,
                       SegmentRepeatFilter& held) const;
    // For every triangle crossed by the map of p1-p2: the piece goes to its vecSeg and the triangle to tris.
    void GetTrisByMapSeg(CRkPoint3d const& p1, CRkPoint3d const& p2, std::vector<_sTri*>& tris) const;
    // Replaces tris with the triangles crossed by the map of the polyline, each holding its chained pieces in
    // vecPl, neighbours' chains sharing their ends exactly; false for fewer than 2 points.
    bool GetTrisByMapPl(std::vector<CRkPoint3d> const& pts, bool bClosed, std::vector<_sTri*>& tris) const;

    // Builds the outline cache.
    void FormOutline();
    // Appends one new segment per boundary edge of every triangle with one or two boundary edges; the caller
    // deletes them.
    void GetSegsOfMesh(std::vector<_sSeg*>& segs) const;
    // Replaces plines with the chains of the segments, joined at shared vertex records; false for no segment.
    bool LinkPtrSegs(std::vector<_sSeg*> const& segs, std::vector<CRkPolyLine>& plines) const;

    // The classification of pt, dir deciding between eTriHitSame and eTriHitOpposite on the mesh.
    eTriHitMesh HitTestPt(CRkPoint3d const& pt, RkWqdGeo::CGeoVector const& dir) const;
    // The triangle whose plane decides the classification of a point off the mesh among the equally near
    // ones; null when none can be chosen.
    _sTri* ChooseNearest(CRkPoint3d const& pt, std::vector<_sTri*>& nearest) const;

    // Appends the triangles of the index nodes meeting the box (nodes in the index's order, each node's
    // triangles last to first, or first to last with bFirstToLast); without an index every triangle.
    void CollectTris(double const box[6], std::vector<_sTri*>& tris, bool bFirstToLast = false) const;
    // The same for a plan box over the whole height.
    void CollectTris2D(double minx, double miny, double maxx, double maxy, std::vector<_sTri*>& tris) const;
    // The triangles near the polygon's plan box widened by 1e-6; false for fewer than 3 points or none.
    bool CollectNearPolygon(std::vector<CRkPoint3d> const& polygon, std::vector<_sTri*>& tris) const;

    CRkMeshData const& mMesh;
    std::vector<CRkPolyLine> vecOutline;
    // The plan grid of the height search, made once the query has been asked often enough to pay for it,
    // and dropped when the mesh's index changes.
    mutable std::unique_ptr<PlanTriangleGrid> pPlanGrid;
    mutable size_t nMapQueries = 0;
};

}  // namespace WqdTriMesh
