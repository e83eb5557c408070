#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/TriID.h"

#include <vector>

namespace RkWqdGeo {

// A closed ring of vertices in the x-y plane (z is carried but ignored by
// every test) with orientation and convexity tests, a point-in-polygon test
// and two triangulations that write their result as index triples into the
// polygon itself. The polygon owns its vertex points.
class MESHFORGE_API CGeoPolygon {
public:
    enum GEOPOLYGONDIRECTION : int { GEO_DIRECTION_UNKNOWN = 0, GEO_DIRECTION_CW = 1, GEO_DIRECTION_CCW = 2 };
    enum GEOPOLYGONTYPE : int { GEO_POLYGON_UNKNOWN = 0, GEO_POLYGON_CONVEX = 1, GEO_POLYGON_CONCAVE = 2 };
    enum GEOVERTEXTYPE : int { GEO_VERTEX_INVALID = 0, GEO_VERTEX_CONVEX = 1, GEO_VERTEX_CONCAVE = 2 };

    // An empty polygon.
    CGeoPolygon();
    // n vertices (x[i], y[i], z[i]); n < 1 gives an empty polygon.
    CGeoPolygon(int n, double* x, double* y, double* z);
    // n vertices copied from the array.
    CGeoPolygon(int n, CRkPoint3d* pts);
    // Deep copies: the new polygon owns copies of the vertex points.
    CGeoPolygon(CGeoPolygon const& other);
    CGeoPolygon& operator=(CGeoPolygon const& other);
    ~CGeoPolygon();

    // Appends a copy of the point; returns the new vertex count.
    int AddVertex(CRkPoint3d const& pt);
    // Frees every vertex point and empties the vertex and triangle lists.
    void Clear();
    // Signed area of the closed ring, positive counter-clockwise; 0 below three vertices.
    double Area() const;
    // i + 1, or 0 after the last vertex (no range check).
    int NextVertex(int i) const;
    // i - 1, or the last index before 0 (no range check).
    int PreviousVertex(int i) const;
    // 1 when the segment from vertex i to vertex j crosses or touches no edge that has neither i nor j as an end; 0 otherwise or for an empty polygon.
    int Diagonal(int i, int j) const;
    // 1 when p lies within or on the circumcircle of a, b, c (slope construction, 1e-6 absolute); 0 otherwise.
    int IsInCircle(CRkPoint3d p, CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) const;
    // 1 when p lies inside or on the circle through a, b, c (exact test); 0 outside or when a, b, c are exactly collinear.
    int IsInCircle_New(CRkPoint3d p, CRkPoint3d a, CRkPoint3d b, CRkPoint3d c) const;
    // 1 when p lies inside or on the boundary in plan (within 1e-6 of an edge, less for rings smaller than 1);
    // 0 outside or with fewer than 3 vertices. Sides are decided exactly.
    int IsPointIn(CRkPoint3d& p) const;
    // The orientation of the ring by the sign of its area (exactly decided); unknown for a zero area.
    GEOPOLYGONDIRECTION PolygonDirection() const;
    // Convex or concave by the exact sense of every turn; unknown below three vertices.
    GEOPOLYGONTYPE PolygonType() const;
    // The type of vertex i of a counter-clockwise ring (a straight vertex is concave); invalid for an index
    // out of range.
    GEOVERTEXTYPE PolygonVertexType(int i) const;
    // Reverses the vertex order; the triangle lists stay as they are.
    void ReversePolygonDirection();
    // Ear cutting into vecTri (replaced): counter-clockwise triangles of the polygon's own indices, n - 2 of
    // them for n distinct vertices (repeated vertices and spike tips cover nothing and are left out), else 1.
    // 0, with no triangles, below 3 vertices, for a zero area, or for a ring that cannot be cut (not simple).
    int Triangulate_CutEar();
    // Delaunay triangulation by point insertion, trimmed to the polygon, into vecTri (replaced, clockwise triangles); 0 below 3 vertices, else 1.
    int Triangulate_Delauney();

    // The vertices in ring order, each owned by the polygon.
    std::vector<CRkPoint3d*> vecVertex;
    // The last triangulation: entry t of the three lists are the corners of triangle t.
    std::vector<int> vecTri[3];

private:
    void CopyFrom(CGeoPolygon const& other);
    void ClearTriangles();
    // The vertices as values.
    std::vector<CRkPoint3d> Ring() const;
    // The plan bounding box of the vertices (at least one).
    void PlanBox(double& xMin, double& yMin, double& xMax, double& yMax) const;
    // How near an edge a point counts as on it: 1e-6, less for rings smaller than 1 (1e-6 of their extent).
    double BoundaryBand() const;
};

// Triangulates a point loop (counter-clockwise) by always cutting the valid ear of smallest angle, appending index triples to tris; three points give exactly (0, 1, 2). False for fewer than 3 points or when no valid ear is left (triangles appended so far stay).
MESHFORGE_API bool CutEarByMinAngle(std::vector<CRkPoint3d> const& pts, std::vector<_sTri_ID>& tris);
// True when Q[i]Q[j] is a diagonal of the loop Q inside the cone at Q[i] that crosses no edge without i or j as an end.
MESHFORGE_API bool IsEarDiagonal(std::vector<CRkPoint3d> const& Q, int i, int j, double tol);
// True when the direction A->B lies within the cone at A between the loop's neighbours Prev and Next.
MESHFORGE_API bool IsDiagonalInCone(CRkPoint3d const& A, CRkPoint3d const& B, CRkPoint3d const& Prev,
                                    CRkPoint3d const& Next, double tol);

}  // namespace RkWqdGeo
