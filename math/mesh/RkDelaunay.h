#pragma once

#include "math/mesh/CdtFlatInsertion.h"
#include "math/mesh/CdtVertexGrid.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkMeshData.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace WqdTriMesh {

namespace cdt_detail {
struct CdtFlip;
}

// The triangulator's vertex order: by the cell of the triangulator's tolerance
// grid that x falls in (x divided by the tolerance, rounded to the nearest
// whole number; x itself when the tolerance is not positive), then the cell of
// y, then exact x, then exact y; NaN after every number and all NaNs alike; z
// plays no part. A strict weak order: only vertices at one exact plan position
// sort equal (vertices within the tolerance of each other are merged before
// they get here, whatever the order says of them).
struct MESHFORGE_API CompVertex2D {
    CompVertex2D() = default;
    explicit CompVertex2D(double tol) : dTol(tol) {}
    bool operator()(CRkPoint3d const* a, CRkPoint3d const* b) const;

    // The cell coordinate of the value v on one axis.
    double Cell(double v) const;
    // True when a and b sort equal: the same x and the same y (a NaN the same as any NaN).
    static bool SamePlace(CRkPoint3d const* a, CRkPoint3d const* b);

    double dTol = 0.01;
};

// Takes out of list, keeping the order of the others, every vertex for which drop(v) is true. The list's
// order is not the order of the records in memory: the triangle list of each vertex (what a drop looks at)
// is asked for some vertices ahead.
template <class Drop>
void DropVertices(std::vector<_sVertex*>& list, Drop& drop) {
    constexpr size_t kAhead = 8;
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + kAhead < list.size())
            __builtin_prefetch(&list[i + kAhead]->setTri);
        _sVertex* v = list[i];
        if (!drop(v))
            list[out++] = v;
    }
    list.resize(out);
}

// The vertices of one triangulator, as a std::set<_sVertex*, CompVertex2D>
// holds them: the same elements in the same order, the same answers, for the
// members the triangulator and its callers use. A vertex inserted goes onto a
// pending list and is sorted in only when the set is next read (iterated,
// counted, searched or erased from), so that a triangulation of many points
// does not order them one by one when nobody reads the order. As with the
// ordered set, of vertices inserted at one plan position only the first is
// held until it is erased. Reading rearranges the storage, also through a
// const reference: like the triangulator that owns it, an object is for one
// thread at a time (nothing here is shared between threads). Iterators are
// invalidated by any insertion or erasure. A vertex's position must not change
// while the set holds it. The owner can also set the set aside as a store's
// vertices (SetAsideIn): its storage is freed and the same vertices are taken
// from the store when the set is next read or changed.
class MESHFORGE_API DelaunayVertexSet {
public:
    using value_type = _sVertex*;
    using key_type = _sVertex*;
    using key_compare = CompVertex2D;
    using size_type = size_t;
    using const_iterator = _sVertex* const*;
    using iterator = const_iterator;

    DelaunayVertexSet() = default;
    explicit DelaunayVertexSet(CompVertex2D const& order) : m_order(order) {}

    CompVertex2D key_comp() const { return m_order; }

    const_iterator begin() const {
        Settle();
        return m_sorted.data();
    }
    const_iterator end() const {
        Settle();
        return m_sorted.data() + m_sorted.size();
    }
    size_t size() const {
        Settle();
        return m_sorted.size();
    }
    bool empty() const {
        if (m_asideIn)
            Recall();
        return m_sorted.empty() && m_pending.empty();
    }

    // The held vertex at v's plan position (v itself or the one that came there first), or end().
    const_iterator find(_sVertex* v) const;
    size_t count(_sVertex* v) const { return find(v) != end() ? 1 : 0; }

    // Adds v unless a vertex at its plan position is held; which of the two it is, and where, is
    // settled when the set is next read.
    void insert(_sVertex* v) { m_pending.push_back(v); }

    // Takes out the vertex held at v's plan position: the number taken (0 or 1).
    size_t erase(_sVertex* v);
    // Takes out the vertex at pos (from this set, no insertion or erasure since); the place that follows.
    const_iterator erase(const_iterator pos);
    // Takes out every vertex held for which drop(v) is true. drop may be called more than once for a
    // vertex and must not change the vertices' positions. Vertices not yet sorted in stay unsorted
    // unless a dropped vertex shares its plan position with one kept (which of the two is held must
    // then be settled first).
    template <class Drop>
    void erase_if(Drop drop);

    // Forgets every vertex; the storage is kept for the next use.
    void clear() {
        m_sorted.clear();
        m_pending.clear();
        m_asideIn = nullptr;
    }

    // Frees the set's storage; from the next read or change on, the set holds what it would hold had the
    // vertices of store made before creation number below been inserted, in creation order, into an
    // empty set (and the vertices inserted since, after them). For an owner that knows that the set holds
    // exactly those vertices, inserted in that order, and that the store keeps them, unmoved, until the
    // set is next read.
    void SetAsideIn(CRkMeshData const* store, uint64_t below) {
        m_sorted = std::vector<_sVertex*>();
        m_pending = std::vector<_sVertex*>();
        m_asideIn = store;
        m_asideBelow = below;
    }
    bool IsSetAside() const { return m_asideIn != nullptr; }
    // The vertices inserted and not erased since the set was last sorted, counting those at one plan
    // position once for each insertion (without sorting them in); not meaningful while set aside.
    size_t NotedCount() const { return m_sorted.size() + m_pending.size(); }

private:
    // Sorts the pending vertices in, each unless a vertex at its plan position is held or came before it.
    void Settle() const {
        if (m_asideIn)
            Recall();
        if (!m_pending.empty())
            SettlePending();
    }
    void SettlePending() const;
    // Takes the vertices of a set set aside back from the store (see SetAsideIn).
    void Recall() const;
    // True when some vertex kept in the pending list (keep[i] for m_pending[i]) is at the plan position
    // of one of dropped.
    bool KeptMeetsDropped(std::vector<_sVertex*> const& dropped, std::vector<char> const& keep) const;

    CompVertex2D m_order;
    mutable std::vector<_sVertex*> m_sorted;   // the vertices held, in order
    mutable std::vector<_sVertex*> m_pending;  // inserted since the last read, in the order they came
    // The store the set was set aside in (null when it holds its vertices), and the creation number its
    // vertices there are below.
    mutable CRkMeshData const* m_asideIn = nullptr;
    uint64_t m_asideBelow = 0;
};

// The vertices of store made before creation number below, other than those of skip, in creation order.
std::vector<_sVertex*> VerticesMadeBefore(CRkMeshData const& store, uint64_t below, std::vector<_sVertex*> const& skip);

template <class Drop>
void DelaunayVertexSet::erase_if(Drop drop) {
    if (m_asideIn)
        Recall();
    auto dropFrom = [&drop](std::vector<_sVertex*>& list) { DropVertices(list, drop); };
    if (!m_pending.empty()) {
        // Dropping from the pending list as it stands gives what the ordered set would hold, unless a
        // pending vertex that is kept shares its plan position with a dropped one: the kept one may have
        // been turned away by the dropped one, and is then not held either.
        std::vector<_sVertex*> dropped;
        std::vector<char> keep(m_pending.size(), 1);
        for (_sVertex* v : m_sorted) {
            if (drop(v))
                dropped.push_back(v);
        }
        for (size_t i = 0; i < m_pending.size(); ++i) {
            if (drop(m_pending[i])) {
                keep[i] = 0;
                dropped.push_back(m_pending[i]);
            }
        }
        if (dropped.empty())
            return;
        if (!KeptMeetsDropped(dropped, keep)) {
            size_t out = 0;
            for (size_t i = 0; i < m_pending.size(); ++i) {
                if (keep[i])
                    m_pending[out++] = m_pending[i];
            }
            m_pending.resize(out);
            dropFrom(m_sorted);
            return;
        }
        SettlePending();
    }
    dropFrom(m_sorted);
}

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
    // The constraint segments; their records belong to the triangulator.
    std::vector<_sSeg*> vecSeg;
    bool bCheckYS = false;
    bool bBuildIndex = true;
    bool bKeepOuter = false;
    // The vertices added through this triangulator that take part (those left without a triangle leave
    // at the end of Delaunay).
    DelaunayVertexSet setVertex;

protected:
    bool InsertPtIntoMesh(_sVertex* v);
    // Inserts the vertices into the super triangle on flat arrays and loads the result into the store;
    // false, store untouched, when the flat insertion could not follow the store's own. Once the flat
    // arrays hold the vertices, live is emptied and its storage freed before the store is loaded. xy, when
    // not empty, holds the plan positions as LiveVertices gives them; it is used up.
    bool InsertAllFlat(std::vector<_sVertex*>& live, std::vector<double>& xy);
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
    // The store's vertices that take part, in the store's order: not merged away, finite. With xy given, their
    // plan positions too, two numbers each, after six numbers left for the super triangle's corners (the
    // layout the flat insertion keeps them in).
    std::vector<_sVertex*> LiveVertices(std::vector<double>* xy = nullptr) const;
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
    // A triangle made while the constraints are recovered (the Delaunay flips test its edges).
    _sTri* AddRecoveryTri(_sVertex* a, _sVertex* b, _sVertex* c);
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
    // After a trimming that took out only the triangles at the super corners (given, the store's sets
    // filled): deletes the corners when they are certainly the store's only vertices without a triangle,
    // in the store's vertex order, and says so; false, nothing deleted, when that is not certain.
    bool DropSuperCornersAlone(_sVertex* const super[3]);
    // The crossing of RemoveOuterTriangles over the places of a store whose sets are deferred, with the
    // flat insertion's sides across (bFlatAcrossHeld); the triangles to delete in the store's order.
    template <class Toggle>
    void CrossFromSuper(bool outlineTrims, Toggle& toggle, std::vector<_sTri*>& doomed);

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
    // whatever order they come in. Only reached through Grid().
    mutable cdt_detail::CdtVertexGrid mVertexGrid;
    // The grid's vertices while it is set aside (in the order that makes the same grid again, each in
    // the cell its position gives): a large triangulation sets it aside once its points are all in,
    // before the flat insertion and the store's records take memory, and leaves it so until it is next
    // wanted, so that its table is not held beside them (nor kept with the finished mesh).
    mutable std::vector<_sVertex*> vecGridSetAside;
    mutable bool bGridSetAside = false;
    // The vertex grid, remade from its entries first when it was set aside.
    cdt_detail::CdtVertexGrid& Grid() const;
    // Inserts the entries of the grid set aside again (the rare path of Grid, kept out of its callers).
    __attribute__((noinline)) void RemakeGrid() const;
    // Sets the grid aside (its entries kept, its storage freed) unless it already is. With bTableToEdges,
    // the storage of its table of cells, when it is large, goes to the store as storage of the edge
    // records a triangulation of all the grid's vertices is about to make (more than the table holds),
    // instead of being freed.
    void SetGridAside(bool bTableToEdges = false);
    // SetGridAside(true) for the insertion of all points: when the grid holds exactly the store's vertices
    // but the super triangle's corners, in creation order, it is set aside as the store's vertices made so
    // far (see bGridInStore) without a pass over its cells to list them.
    void SetGridAsideForInsertion();
    // Gives the storage of a grid table handed over to the store's edge records, or frees it when small.
    void HandGridTableOver(HandedStorage table);
    // Whether every vertex went into the grid in creation order (the store had no vertex when the grid
    // was begun, and no vertex went in twice), and the creation number of the last one in.
    bool bGridInCreationOrder = true;
    uint64_t nGridLastSerial = 0;
    // Both the grid set aside and the vertex set can be set aside as the store's vertices made before
    // nInStoreBelow, since a large triangulation's grid, vertex set and store hold the same vertices
    // (but the super triangle's corners, which the grid never holds): the lists are freed before the
    // store's sets are filled, so that they are not held beside the finished store, and made again
    // from the store when next wanted.
    mutable bool bGridInStore = false;
    uint64_t nInStoreBelow = 0;
    std::vector<_sVertex*> vecInStoreSkip;
    // Sets the grid and the vertex set aside in the store when they hold the store's vertices as said
    // above (the triangles trimmed, the sets not yet filled); false, nothing changed, otherwise.
    bool SetListsAsideInStore();
    // Makes the grid's list again when it was set aside in the store.
    void TakeGridListBack() const;
    double dGridCell = 1.0;
    // Vertices whose position is final: constraint vertices and those the store held before.
    cdt_detail::CdtVertexMarks mFixed;
    // Store vertices from before that have not yet been handed out (they join setVertex when they are).
    cdt_detail::CdtVertexMarks mPreexisting;
    // Plain vertices merged into a vertex that moved onto a constraint point; left out of the mesh.
    cdt_detail::CdtVertexMarks mAbsorbed;
    // A constraint segment's record with its kind (-1 a plain line, 0 the outline, k + 1 hole k). The
    // segment is the first member, so that a segment of this store leads to its record.
    struct SegRecord {
        _sSeg seg;
        int nKind = -1;
    };
    static_assert(std::is_standard_layout_v<SegRecord>, "a segment's address is its record's");
    // The records of the constraint segments (those in vecSeg and pieces given up), kept in one store of
    // stable addresses until Reset or destruction rather than allocated one by one.
    std::deque<SegRecord> mSegStore;
    _sSeg* NewSeg(_sVertex* a, _sVertex* b) {
        mSegStore.push_back(SegRecord{_sSeg(a, b), -1});
        return &mSegStore.back().seg;
    }
    // The record of a segment made by NewSeg.
    static SegRecord& RecordOf(_sSeg const* seg) { return *reinterpret_cast<SegRecord*>(const_cast<_sSeg*>(seg)); }
    // The side each piece of a segment split at a crossing belongs to.
    std::unordered_map<_sSeg const*, Carrier> mSegCarrier;
    // The recovered constraint edges with the kinds of the constraints running along each.
    cdt_detail::CdtEdgeKinds mConstrained;
    // The creation number of the first triangle made while the constraints are recovered: those still
    // in the store are the ones from it on.
    uint64_t nRecoveryFrom = 0;
    // Whether the recovery put a vertex in by splitting the triangle or the edge holding it.
    bool bRecoverySplit = false;
    // Marks the triangles of the cavity being collected.
    int32_t nCavityStamp = 0;
    // Insert point by point on the store even where the flat insertion could (the reference it is
    // checked against).
    bool bStoreInsertion = false;
    // Whether the last triangulation's points went in on flat arrays.
    bool bFlatInserted = false;
    // The flat insertion and the triangles it made, kept from one triangulation of few points to the next.
    cdt_detail::CdtFlatInsertion mFlat;
    std::vector<_sVertex*> vecFlatVerts;
    std::vector<int32_t> vecFlatCorners, vecFlatAcross;
    // Whether vecFlatAcross is kept for the trimming (the triangles it names are the store's first ones,
    // in order), and whether it is freed after that.
    bool bFlatAcrossHeld = false;
    bool bFreeFlatAcross = false;
    // The trimmed triangles left in the store under bKeepOuter, in the store's order.
    std::vector<_sTri*> vecOuter;
};

}  // namespace WqdTriMesh
