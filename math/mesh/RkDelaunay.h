#pragma once

#include "math/mesh/CdtVertexGrid.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace WqdTriMesh {

namespace cdt_detail {
struct CdtFlip;
}

// The triangulator's vertex order: vertices whose x and y both differ by less
// than the triangulator's own tolerance are one vertex; z plays no part.
struct MESHFORGE_API CompVertex2D {
    CompVertex2D() = default;
    explicit CompVertex2D(double tol) : dTol(tol) {}
    bool operator()(CRkPoint3d const* a, CRkPoint3d const* b) const;

    double dTol = 0.01;
};

// Constrained Delaunay triangulation in the x-y plane into a mesh store: the
// points keep their z; constraint lines become mesh edges; triangles outside
// the outline or inside a hole are removed. Construct on a fresh store, give
// the outline, holes, lines and points in any order, then call Delaunay once.
// The store is not owned and must outlive the triangulator.
class MESHFORGE_API CRkDelaunay {
public:
    // Binds the store; dTol is this triangulator's vertex tolerance.
    CRkDelaunay(CRkMeshData& mesh, double dTol);
    virtual ~CRkDelaunay();
    CRkDelaunay(CRkDelaunay const&) = delete;
    CRkDelaunay& operator=(CRkDelaunay const&) = delete;

    // Empties the store (ClearAllData) and forgets every outline, hole, line and point given, so that the
    // triangulator is as one just made on the emptied store, its settings (SetIsCheckYS, SetBuildIndex)
    // kept. A caller triangulating many small sets in turn keeps one triangulator and its tables.
    void Reset();

    // The vertex at pt: the nearest existing one whose x and y both lie within the tolerance (unchanged),
    // else a new one in the store. Points of the outline, holes and lines keep their own position: such a
    // point within the tolerance of a plain vertex moves that vertex onto it, whichever came first.
    _sVertex* AddVertex(CRkPoint3d const& pt);
    // The same; a new vertex gets nID = nTag.
    _sVertex* AddVertex(CRkPoint3d const& pt, int nTag);
    // A constraint line through pts, its new vertices tagged nTag; false for fewer than 2 points.
    bool AddSegYS(std::vector<CRkPoint3d> const& pts, int nTag, bool bClosed);
    // A constraint line; with bEndTag its first and last new vertices are tagged 1 and the others 0.
    bool AddSegYS(std::vector<CRkPoint3d> const& pts, bool bClosed, bool bEndTag);
    // A closed constraint line and a hole outline; false for fewer than 3 points.
    bool AddHoleLine(std::vector<CRkPoint3d> const& pts);
    // Sets the outline (also a closed constraint line); false for fewer than 3 points.
    bool SetOutline(std::vector<CRkPoint3d> const& pts);
    bool SetOutline(std::vector<CRkPoint3d> const& pts, int nTag);
    // When true, crossing constraint segments are split at their crossing (within the tolerance) first;
    // constraints that still cross are split where they meet while they are recovered.
    void SetIsCheckYS(bool b);
    // When false, Delaunay leaves the store without a triangle index (for a scratch store that is only
    // read triangle by triangle); true by default.
    void SetBuildIndex(bool b) { bBuildIndex = b; }
    // When true, Delaunay leaves the triangles it trims (the super triangle's, those outside the outline
    // or inside a hole) in the store, with the vertices only they use, and lists them in OuterTriangles
    // instead of deleting them one by one: for a scratch store that is read once and then emptied. False
    // by default.
    void SetKeepOuter(bool b) { bKeepOuter = b; }
    // The triangles the last Delaunay left in the store under SetKeepOuter, in the store's triangle order.
    std::vector<_sTri*> const& OuterTriangles() const { return vecOuter; }
    // Triangulates into the store; true when the store then holds a triangle. With an outline the
    // triangles cover exactly the outline less the holes; every constraint becomes a chain of mesh edges
    // (split where constraints cross); the store's coordinates are left exactly as they were given.
    bool Delaunay();

    CRkMeshData* pMesh = nullptr;
    CRkPoint3d ptOrigin;
    _sVertex* pSuper[3] = {nullptr, nullptr, nullptr};
    CRkPolyLine plOutline;
    std::vector<CRkPolyLine*> vecHole;
    std::vector<_sSeg*> vecSeg;
    bool bCheckYS = false;
    bool bBuildIndex = true;
    bool bKeepOuter = false;
    std::set<_sVertex*, CompVertex2D> setVertex;

protected:
    bool InsertPtIntoMesh(_sVertex* v);
    // Inserts the vertices into the super triangle on flat arrays and loads the result into the store;
    // false, store untouched, when the flat insertion could not follow the store's own.
    bool InsertAllFlat(std::vector<_sVertex*> const& live);
    void DealSegYS(_sSeg const* seg);
    void SetTriBound();

private:
    friend struct CRkDelaunayTestPeer;
    using VertexPair = std::pair<_sVertex*, _sVertex*>;

    // How a point enters: a plain point; a point of the outline, a hole or a line, whose position is
    // kept; or the crossing of two constraints, computed and so rounded, which takes a vertex within the
    // tolerance as it is.
    enum class PointKind { Plain, Given, Crossing };

    // The straight side of a constraint as given, before crossings split it at rounded points: vertices
    // exactly on it stay on the constraint's chain of edges.
    struct Carrier {
        CRkPoint3d ptFrom, ptTo;
    };

    // A stretch of constraint still to recover: from a to b, of kind nKind
    // (-1 a line, 0 the outline, k + 1 hole k), part of the side cCarrier.
    struct Stretch {
        _sVertex* a;
        _sVertex* b;
        int nKind;
        Carrier cCarrier;
    };

    // What walking along a stretch from a towards b finds.
    struct StretchWalk {
        enum Outcome { Edge, Vertex, Cavity, Split, Blocked, Failed } eOutcome = Failed;
        _sVertex* pStop = nullptr;        // Vertex, Cavity: where the straight run ends; Split: a vertex
                                          // on the carrier just off a-b, where the stretch is to be split
        _sVertex* pBlock[2] = {nullptr, nullptr};  // Blocked: the constraint edge crossed
        std::vector<_sTri*> vecTri;       // Cavity, Blocked: the triangles crossed so far
        std::vector<_sVertex*> vecRight;  // the crossed edges' ends right of a->b, in order
        std::vector<_sVertex*> vecLeft;   // and those left of it
    };

    struct CellKey {
        int64_t i, j;
        bool operator==(CellKey const& o) const { return i == o.i && j == o.j; }
    };

    int BreakSeg(_sSeg*& s1, _sSeg*& s2, _sSeg*& s1a, _sSeg*& s1b, _sSeg*& s2a, _sSeg*& s2b);
    void FindCircumTri(_sVertex const* v, _sTri* t, std::vector<_sTri*>& cavity);
    _sTri* FindTri(double x, double y) const;
    // The triangle holding (x, y) (inside or on its boundary), walking from t; null when none does.
    _sTri* LocateFrom(_sTri* t, double x, double y) const;
    void PreDealForEdge();
    bool TriPolyDelaunay(std::vector<_sVertex*>& poly);
    // Flips non-constraint edges until every one passes the empty-circle test (bounded).
    void LegalizeEdges();
    // True, with the flip in f, when e is not a constraint, fails the empty-circle test and its two
    // triangles make a strictly convex quadrilateral.
    bool NeedsFlip(_sEdge const* e, cdt_detail::CdtFlip& f) const;

    // --- vertices ---
    double Tolerance() const { return setVertex.key_comp().dTol; }
    // The vertex for pt: the nearest one within the tolerance (a constraint vertex first unless pt is
    // plain), which takes a given constraint point's position when it is a plain one; else a new one.
    _sVertex* AddPoint(CRkPoint3d const& pt, int nTag, PointKind eKind);
    _sVertex* NewVertex(CRkPoint3d const& pt, int nTag);
    _sVertex* FindNearVertex(CRkPoint3d const& pt, bool bFixedFirst) const;
    void MoveToConstraint(_sVertex* v, CRkPoint3d const& pt);
    CellKey CellOf(double x, double y) const;
    void GridInsert(_sVertex* v);
    void GridErase(_sVertex* v);
    void EraseFromSetVertex(_sVertex* v);
    // The store's vertices that take part, in the store's order: not merged away, finite.
    std::vector<_sVertex*> LiveVertices() const;
    // Appends the constraint chain through pts (tags from tagOf) with the given kind; its vertices.
    template <class TagOf>
    std::vector<_sVertex*> AddChain(std::vector<CRkPoint3d> const& pts, bool bClosed, int nKind, TagOf tagOf);
    bool SetOutlineTagged(std::vector<CRkPoint3d> const& pts, int nTag, bool bTagged);
    int SegKind(_sSeg const* seg) const;
    Carrier SegCarrier(_sSeg const* seg) const;

    // --- constraint recovery ---
    StretchWalk WalkStretch(Stretch const& s) const;
    void RecoverStretch(Stretch s, std::vector<Stretch>& work);
    void SplitAtCrossing(Stretch const& s, StretchWalk const& w, std::vector<Stretch>& work);
    // Puts a new vertex into the triangulation by splitting the triangle (or the edge) holding it.
    bool InsertSplitting(_sVertex* v, _sTri* start);
    void Constrain(_sVertex* a, _sVertex* b, int nKind);
    std::vector<int> Unconstrain(_sVertex* a, _sVertex* b);
    bool IsConstrained(_sVertex* a, _sVertex* b) const;

    // --- trimming ---
    bool IsSuperTri(_sTri const* t) const;
    // Deletes the super triangle's triangles and those outside the outline or inside a hole, judged by
    // the recovered outline and hole edges crossed on the way from the super triangle.
    void RemoveOuterTriangles();

    // Where point location starts: a coarse grid over the extents holding the
    // last vertex inserted in each cell (a triangle around the nearest such
    // vertex), else the last triangle made anywhere.
    void ResetHints();
    void NoteHint(_sVertex* v, _sTri* t);
    _sTri* HintFor(double x, double y) const;
    _sTri* pHint = nullptr;
    std::vector<_sVertex*> vecHintGrid;
    long nHintCells = 0;
    CRkPoint3d ptHintMin;
    double dHintCell = 0.0;

    // The vertices by plan cell (twice the tolerance wide), for merging points within the tolerance
    // whatever order they come in.
    cdt_detail::CdtVertexGrid mVertexGrid;
    double dGridCell = 1.0;
    // Vertices whose position is final: constraint vertices and those the store held before.
    std::unordered_set<_sVertex*> mFixed;
    // Store vertices from before that have not yet been handed out (they join setVertex when they are).
    std::unordered_set<_sVertex*> mPreexisting;
    // Plain vertices merged into a vertex that moved onto a constraint point; left out of the mesh.
    std::unordered_set<_sVertex*> mAbsorbed;
    // The kind of each constraint segment that is not a plain line.
    std::unordered_map<_sSeg const*, int> mSegKind;
    // The side each piece of a segment split at a crossing belongs to.
    std::unordered_map<_sSeg const*, Carrier> mSegCarrier;
    // The recovered constraint edges with the kinds of the constraints running along each.
    std::map<VertexPair, std::vector<int>> mConstrained;
    // Marks the triangles of the cavity being collected.
    int32_t nCavityStamp = 0;
    // Insert point by point on the store even where the flat insertion could (the reference it is
    // checked against).
    bool bStoreInsertion = false;
    // Whether the last triangulation's points went in on flat arrays.
    bool bFlatInserted = false;
    // The trimmed triangles left in the store under bKeepOuter, in the store's order.
    std::vector<_sTri*> vecOuter;
};

}  // namespace WqdTriMesh
