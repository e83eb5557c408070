#pragma once

#include "math/mesh/GeoVector.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"

#include <vector>

struct CGeDataPLine3D;

// An ordered list of 3-D vertices with a flag that says whether the line
// closes back on its first vertex (the first vertex is never stored again at
// the end). Segment k joins vertex k to vertex k + 1; a closed polyline has
// one more segment, from the last vertex back to vertex 0, which every walk
// visits last. Operations named ...2D work on the x-y projection. Points are
// equal when CRkPoint3d::operator== says so (1e-6 per coordinate).
class MESHFORGE_API CRkPolyLine {
public:
    // Empty and open.
    CRkPolyLine();
    CRkPolyLine(CRkPolyLine const& other);
    CRkPolyLine& operator=(CRkPolyLine const& other);
    ~CRkPolyLine();

    // --- editing ---

    // Closed flag and vertices from the exchange record; a count of 0 or less leaves the list empty.
    void SetData(CGeDataPLine3D const& data);
    // Replaces the vertices with a copy, dropping consecutive repeats; the flag is unchanged.
    void SetVertex(std::vector<CRkPoint3d> const& pts);
    // Replaces vertex i; an index past the last vertex changes nothing.
    void SetVertex(unsigned int i, CRkPoint3d const& pt);
    // Appends, without any test.
    void AddVertex(CRkPoint3d const& pt);
    // Inserts before vertex i when i < n, appends otherwise.
    void InsertVertex(unsigned int i, CRkPoint3d const& pt);
    // Removes vertex i when i < n.
    void DelVertex(unsigned int i);
    // Removes all vertices and opens the polyline.
    void Clear();
    void SetClosed(bool bClose);
    bool IsClosed() const;
    // Reverses the vertex order; the flag is kept.
    void Invert();
    // Sets the z of every vertex.
    void SetGC(double z);
    // Moves every vertex by +v when bAdd, by -v otherwise.
    void Offset(CRkPoint3d const& v, bool bAdd);
    // Replaces the vector's content with a copy of the vertices.
    void OutputData(std::vector<CRkPoint3d>& pts) const;

    // --- queries and measures ---

    // The number of vertices.
    unsigned int NumVerts() const;
    // Copies vertex i; false and pt untouched when i >= n.
    bool GetVertex(unsigned int i, CRkPoint3d& pt) const;
    // Index of the first vertex equal to pt, or -1.
    int GetIndex(CRkPoint3d const& pt) const;
    // Per-axis minimum and maximum over all vertices; both untouched when empty.
    void GetBound(CRkPoint3d& ptMin, CRkPoint3d& ptMax) const;
    // 3-D length, the closing segment included when closed; 0 when n < 2.
    double GetLength() const;
    // x-y length, the closing segment included when closed; 0 when n < 2.
    double GetLength2d() const;
    // 3-D length from vertex 0 to vertex i along the open segments; -1.0 when i >= n.
    double GetLength(unsigned int i) const;
    // x-y length from vertex 0 to vertex i along the open segments; -1.0 when i >= n.
    double GetLength2d(unsigned int i) const;
    // 3-D length from vertex 0 to pt along the polyline; -1.0 when n < 2 or pt lies on no segment.
    double GetLength(CRkPoint3d const& pt) const;
    // Signed x-y area of a closed polyline (positive counter-clockwise); 0 when open or empty.
    double GetArea() const;
    // The point at 3-D length len from vertex 0; false when n < 2, len < 0 or len is beyond the end.
    bool GetPoint(double len, CRkPoint3d& pt) const;
    // The same, and the indices of the segment's two vertices.
    bool GetPoint(double len, CRkPoint3d& pt, int& i, int& j) const;
    // Unit direction of the polyline at a point on it (the mean direction at an inner vertex); false when pt is not on it.
    bool GetPtDir(CRkPoint3d const& pt, RkWqdGeo::CGeoVector& dir) const;
    // The nearest point in x-y, its segment's vertex indices and its height interpolated; false when n < 2.
    bool GetNearPt2D(CRkPoint3d const& pt, CRkPoint3d& ptNear, int& i, int& j) const;
    // Height of the polyline at a plan position on it; false (z untouched) when the position is on no segment.
    bool GetZbyXY(double x, double y, double& z) const;
    // 1 on vertex i, 2 on segment i-j, 0 neither (3-D).
    int HitTest(CRkPoint3d const& pt, int& i, int& j) const;
    // 1 on vertex i (3-D distance), 2 on segment i-j in x-y, 0 neither.
    int HitTest2D(CRkPoint3d const& pt, int& i, int& j) const;
    // False when n < 3; otherwise nPos = 1 inside, 0 outside, -1 on the boundary within dTol (the polyline taken as a ring).
    bool HitTest(CRkPoint3d const& pt, int& nPos, double dTol) const;
    // True when pt lies on a segment in x-y within dTol.
    bool IsOn2D(CRkPoint3d const& pt, double dTol) const;
    // The crossing with the infinite x-y line ptA->ptB strictly ahead of ptA and nearest to it; false when there is none.
    bool IntersectWithLine2D(CRkPoint3d const& ptA, CRkPoint3d const& ptB, CRkPoint3d& ptOut) const;
    // The first 3-D intersection of the two polylines, segments taken in order; false when there is none.
    bool IntersectWithPolyLine(CRkPolyLine const& other, CRkPoint3d& ptOut) const;

    // --- offsets and extension ---

    // The plan offset at dDist on the left (bLeft) or right, mitred at the corners; false when n < 2.
    bool GetOffset2D(double dDist, CRkPolyLine& plOut, bool bLeft) const;
    // The plan offset whose distance rises from 0 over dLen at the start (bStart) and falls to 0 over dLen at the end (bEnd).
    bool GetOffset2D(double dLen, double dDist, CRkPolyLine& plOut, bool bLeft, bool bStart, bool bEnd) const;
    // Offsets vertex i by vecDist[i], merging offset points that pass each other; plOut untouched when n < 2, closed with n < 3, or the list does not hold n distances.
    void GetTrimmedOffset(bool bLeft, std::vector<double> const& vecDist, CRkPolyLine& plOut) const;
    // Adds one vertex dLen before the first and one after the last, along the end segments (bBySeg) or the chord; false when dLen < 1e-6 or n < 2.
    bool Extend(double dLen, bool bBySeg);
    // Adds one vertex dLen before the first.
    bool ExtendS(double dLen, bool bBySeg);
    // Adds one vertex dLen after the last.
    bool ExtendE(double dLen, bool bBySeg);

    // --- resampling, thinning and local deformation ---

    // plOut becomes this polyline with every segment divided at about dStep (3-D or x-y lengths); false when n < 2 or dStep <= 1e-6.
    bool Average(double dStep, CRkPolyLine& plOut, bool b3D) const;
    // plOut's vertices become the thinned vertices: by plan distance below dTol (bByDist), or by turning angle above dTol radians.
    void Sample2D(double dTol, CRkPolyLine& plOut, bool bByDist) const;
    // Thins a point list in place to a minimum spacing of dTol; with bClose drops a last point that closes onto the first.
    static bool Simply(std::vector<CRkPoint3d>& vecPts, double dTol, bool bClose, bool b3D);
    // Moves the pivot vertex by (dx, dy, dz) and drags its neighbours with a fall-off (0 none, 1 linear, 2 parabolic, 3 Gaussian) reaching zero at dRadius1 before and dRadius2 after it; false, nothing changed, for a move of other than three values, a zero move, no positive radius or a pivot that is no vertex.
    bool DiverseTypeMove(CRkPoint3d const& ptPivot, std::vector<double> vecMove, double dRadius1, double dRadius2,
                         int nType, bool bProfile);

    // --- plane normal, vertex runs and joining ---

    // Appends the vertices between ptA and ptB (both on the polyline) to vecIn and the others to vecOut; false when the points are equal, n < 2 or a point is not on the open segments.
    bool GetPtsByPtA_PtB(CRkPoint3d const& ptA, CRkPoint3d const& ptB, std::vector<CRkPoint3d>& vecIn,
                         std::vector<CRkPoint3d>& vecOut) const;
    // The vertices of a closed polyline from ptA to ptB along the arc that passes ptC; false when open, n < 3, two points equal or a point not on the ring.
    bool GetPtsInPtA_PtB(CRkPoint3d const& ptA, CRkPoint3d const& ptB, CRkPoint3d const& ptC,
                         std::vector<CRkPoint3d>& vecOut) const;
    // Unit normal of the plane of the polyline from its extreme vertices; false when n < 3 or no plane is found.
    bool GetNor(RkWqdGeo::CGeoVector& vNormal) const;
    // Replaces the vertices by the pieces joined end to end, nearest end first; false when there are no pieces or a piece has no vertices.
    bool BuildPLine(std::vector<CRkPolyLine> const& pieces);

    std::vector<CRkPoint3d> vecVertex;
    bool bClosed = false;

private:
    void CopyObj(CRkPolyLine const& other);
    unsigned int SegmentCount() const;
    void CalcPtZ(CRkPoint3d const& a, CRkPoint3d const& b, CRkPoint3d& pt) const;
    unsigned int PtNumInLen(double len, bool bFromStart) const;
    void CalPtByAnlge(bool bLeft, unsigned int i, unsigned int j, unsigned int k, double dDist,
                      CRkPoint3d& ptOut) const;
    void CalPtByMove(bool bLeft, bool bStart, double dDist, CRkPoint3d& ptOut) const;
    void ComputeMovePos(CRkPoint3d const& ptPivot, std::vector<double> vecMove, CRkPolyLine& plRef, double dRadius,
                        int nType, bool bProfile);
};
