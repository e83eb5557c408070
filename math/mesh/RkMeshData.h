#pragma once

#include "math/mesh/GeDataTriMesh.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/MeshRecordPool.h"
#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkOctaTreeEx.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"
#include "math/mesh/RkTri3d.h"
#include "math/mesh/TriID.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace WqdTriMesh {

class CRkDelaunay;
class CRkMeshData;
class CRkMeshQuery;
class CRkMeshBoolean;
class CRkMeshTrans;
class CRkSolidBoolean;

// The storage of a mesh store's records and of the nodes of its three ordered sets. A base of the
// store, so that it is made before the sets and goes after them.
struct MeshStoreStorage {
    static_assert(alignof(_sVertex) <= MeshRecordPool::kAlign && alignof(_sEdge) <= MeshRecordPool::kAlign &&
                      alignof(_sTri) <= MeshRecordPool::kAlign,
                  "the pools align records for pointers and doubles");
    MeshRecordPool poolVertex{sizeof(_sVertex)};
    MeshRecordPool poolEdge{sizeof(_sEdge)};
    MeshRecordPool poolTri{sizeof(_sTri)};
    MeshRecordPool poolNode;
};

// The vertex set of a mesh store: a std::multiset of vertices ordered by CompVertexCell that can also
// take vertices late. insert_deferred only notes the vertex; the noted vertices are sorted in, together,
// before anything reads the set (iteration, searches, erasure, insertion), each after the vertices held
// at its key and those of one key in the order they were noted, so every read sees exactly what a
// std::multiset given the same insertions would hold. A triangulator adding 10^6 points then sorts them
// once and fills the tree from sorted runs, instead of one descent of a growing tree for each point.
// size() and empty() count the noted vertices without sorting them in.
// Sorting them in adds nodes only, as plain insertions would: iterators stay valid. An iteration that is
// running does not see vertices noted after it began, so vertices are noted only by code that does not
// iterate the set while it adds them. The reads sort in through const members, so the set is not
// thread-safe even for reading; a store is used by one thread at a time (nothing in the mesh and
// geology libraries starts a thread).
class MESHFORGE_API VertexMultiset {
public:
    using Tree = std::multiset<_sVertex*, CompVertexCell, MeshNodeAllocator<_sVertex*>>;
    using key_type = _sVertex*;
    using value_type = _sVertex*;
    using key_compare = CompVertexCell;
    using allocator_type = MeshNodeAllocator<_sVertex*>;
    using size_type = size_t;
    using iterator = Tree::iterator;
    using const_iterator = Tree::const_iterator;

    VertexMultiset(CompVertexCell const& order, allocator_type const& alloc) : m_tree(order, alloc) {}
    VertexMultiset(VertexMultiset const&) = delete;
    VertexMultiset& operator=(VertexMultiset const&) = delete;

    // Notes v, to be sorted in before the next read.
    void insert_deferred(_sVertex* v) { m_pending.push_back(v); }

    iterator begin() { return Settled().begin(); }
    iterator end() { return Settled().end(); }
    const_iterator begin() const { return Settled().begin(); }
    const_iterator end() const { return Settled().end(); }
    const_iterator cbegin() const { return Settled().cbegin(); }
    const_iterator cend() const { return Settled().cend(); }

    size_t size() const { return m_tree.size() + m_pending.size(); }
    bool empty() const { return size() == 0; }
    CompVertexCell key_comp() const { return m_tree.key_comp(); }

    void clear() {
        std::vector<_sVertex*>().swap(m_pending);
        m_tree.clear();
    }

    iterator insert(_sVertex* v) { return Settled().insert(v); }
    iterator insert(const_iterator hint, _sVertex* v) { return Settled().insert(hint, v); }
    iterator emplace_hint(const_iterator hint, _sVertex* v) { return Settled().emplace_hint(hint, v); }

    iterator erase(const_iterator pos) { return Settled().erase(pos); }
    size_t erase(_sVertex* const& v) { return Settled().erase(v); }

    template <class K>
    iterator find(K const& k) {
        return Settled().find(k);
    }
    template <class K>
    const_iterator find(K const& k) const {
        return Settled().find(k);
    }
    template <class K>
    size_t count(K const& k) const {
        return Settled().count(k);
    }
    template <class K>
    iterator lower_bound(K const& k) {
        return Settled().lower_bound(k);
    }
    template <class K>
    const_iterator lower_bound(K const& k) const {
        return Settled().lower_bound(k);
    }
    template <class K>
    iterator upper_bound(K const& k) {
        return Settled().upper_bound(k);
    }
    template <class K>
    const_iterator upper_bound(K const& k) const {
        return Settled().upper_bound(k);
    }
    template <class K>
    std::pair<iterator, iterator> equal_range(K const& k) {
        return Settled().equal_range(k);
    }
    template <class K>
    std::pair<const_iterator, const_iterator> equal_range(K const& k) const {
        return Settled().equal_range(k);
    }

private:
    friend class CRkMeshData;

    Tree& Settled() const {
        if (!m_pending.empty())
            SortInPending();
        return m_tree;
    }
    // Sorts the noted vertices into the tree, in one pass over them in order.
    void SortInPending() const;

    mutable Tree m_tree;
    mutable std::vector<_sVertex*> m_pending;
};

// The index of a store's triangles, read as a pointer to the octree (null when the store has none). A
// rebuild only notes that the index is due, with the extents of that moment; the tree is made when it is
// first looked at (converted to a pointer, dereferenced), from the triangles and over the box it would have
// been made from at the rebuild, so every answer is the one an index made at once would give. The store
// makes the tree before anything changes its triangles or their corners while the tree is due. Looking at
// the index through a const store makes it too: like the store, the handle is for one thread at a time.
class MESHFORGE_API MeshOctTreeHandle {
public:
    explicit MeshOctTreeHandle(CRkMeshData const* owner) : m_owner(owner) {}
    MeshOctTreeHandle(MeshOctTreeHandle const&) = delete;
    MeshOctTreeHandle& operator=(MeshOctTreeHandle const&) = delete;
    ~MeshOctTreeHandle();

    operator GeoTreeEx::CRkOctaTreeEx*() const { return Get(); }
    GeoTreeEx::CRkOctaTreeEx* operator->() const { return Get(); }
    GeoTreeEx::CRkOctaTreeEx& operator*() const { return *Get(); }

    // Whether the store has an index, made or due, without making it.
    bool Exists() const { return m_tree != nullptr || m_due; }

private:
    friend class CRkMeshData;

    GeoTreeEx::CRkOctaTreeEx* Get() const {
        if (m_due)
            Make();
        return m_tree;
    }
    // Makes the due tree.
    void Make() const;
    // Frees the tree; nothing is due.
    void Drop();

    CRkMeshData const* m_owner;
    mutable GeoTreeEx::CRkOctaTreeEx* m_tree = nullptr;
    mutable bool m_due = false;
    // The store's extents when the index became due: the tree's root box.
    CRkPoint3d m_dueMin, m_dueMax;
    // The tree's stamp and triangle count when it was made.
    mutable uint64_t m_madeStamp = 0;
    mutable size_t m_madeTris = 0;
};

// The triangle-mesh store: vertices, edges and triangles in three ordered
// sets with their topology links kept consistent, vertices closer than the
// store's tolerance merged, running extents and an octree of the triangles.
// The vertices are ordered by CompVertexCell (the store's tolerance grid, then
// exact position), so a point's merge partner is always found.
// The store owns every record in its sets and the index; pointers to them stay
// valid until the store deletes them. Each store has its own merge tolerance.
// The records and the sets' nodes come from the store's own pools (made by the store only) and are
// freed together when the store is cleared or destroyed.
class MESHFORGE_API CRkMeshData : private MeshStoreStorage {
public:
    // The vertex set: ordered by tolerance cell, then exact position; vertices at one exact position
    // (made by moves or by the triangulator, never by merging) are kept in the order they came.
    // Vertices may be noted for a later sorting-in (VertexMultiset::insert_deferred).
    using VertexSet = VertexMultiset;
    // The triangles in creation order (RecordOrder), searchable by creation number.
    using TriSet = std::set<_sTri*, RecordOrder, MeshNodeAllocator<_sTri*>>;
    using EdgeSet = std::set<_sEdge*, CompEdge, MeshNodeAllocator<_sEdge*>>;

    // An empty store merging vertices closer than dTol.
    explicit CRkMeshData(double dTol);
    // An empty store merging vertices closer than 0.01.
    CRkMeshData();
    virtual ~CRkMeshData();
    CRkMeshData(CRkMeshData const&) = delete;
    CRkMeshData& operator=(CRkMeshData const&) = delete;

    // Resets the extents and deletes every vertex, edge and triangle and the index.
    void ClearAllData();
    // The number of triangles.
    long TriNum() const;
    // The running maximum and minimum of the vertices added since the last clear.
    CRkPoint3d GetMaxLimit() const;
    CRkPoint3d GetMinLimit() const;
    // The merge tolerance of this store.
    double GetTolerance() const { return setVertex.key_comp().dTol; }
    // The stored vertex that a point at pt merges into: the nearest vertex closer than the tolerance
    // or at exactly pt; of several at the same distance, the first in vertex order. Null when there is
    // none or pt has a coordinate that is not finite.
    _sVertex* FindVertex(CRkPoint3d const& pt) const;

    // Loads points and index triples; a triple naming a point outside pts, or whose corners merge, is dropped.
    void InputData(std::vector<CRkPoint3d> const& pts, std::vector<RkWqdGeo::_sTri_ID> const& ids, bool bClear);
    // Loads triangles given by their corners.
    void InputData(std::vector<CRkTri3d> const& tris, bool bClear);
    // Loads the exchange record (each array up to its logical length).
    void InputData(CGeDataTriMesh const& mesh, bool bClear);
    // Writes all vertices (numbering them in nID) and all triangles as points and index triples.
    void OutputData(std::vector<CRkPoint3d>& pts, std::vector<RkWqdGeo::_sTri_ID>& ids);
    // Writes into the exchange record, replacing its content (left empty when storage cannot be had).
    void OutputData(CGeDataTriMesh& mesh);
    // Copies this store into other; false, other unchanged, when this store is empty.
    bool OutputData(CRkMeshData& other);
    // Replaces tris with one triangle per stored triangle.
    void OutputData(std::vector<CRkTri3d>& tris) const;
    // Replaces pts with the positions of all vertices.
    void OutputPoints(std::vector<CRkPoint3d>& pts) const;

    // Reverses every triangle (corners 0 and 1 swap).
    void Invert();
    // Sets z of every vertex, then re-sorts the vertices and rebuilds the extents and the index.
    void SetZ(double z);
    // Rebuilds the store through the exchange record: merges vertices that came closer than the tolerance.
    void Simplify();
    // Does nothing.
    void Simplify(double, double);
    // Clears the signs, visit marks and sign lists of the triangles and the edge marks; nSignNum 1.
    void ResetSign();
    // The consistency verdict of all checks.
    bool IsMeshOk();
    // Border lines between vertices marked 0 and 2 in nID (1: on the border); false when there are no triangles.
    bool GetBorderLine(std::vector<CRkPolyLine>& lines, bool bCentre) const;

    VertexSet setVertex;
    TriSet setTri;
    EdgeSet setEdge;
    // The triangle index, made on first use (see MeshOctTreeHandle).
    MeshOctTreeHandle pOctTree{this};
    CRkPoint3d ptMax;
    CRkPoint3d ptMin;
    int32_t nSignNum = 1;

private:
    friend class CRkDelaunay;
    friend class CRkMeshQuery;
    friend class CRkMeshBoolean;
    friend class CRkMeshTrans;
    friend class CRkSolidBoolean;
    friend class MeshOctTreeHandle;
    friend struct CRkMeshDataTestPeer;

    // Records of this store: made from its pools, and given back to them (after their destructor). Each
    // vertex and triangle takes the next creation number.
    _sVertex* NewVertexRecord(CRkPoint3d const& pt) {
        _sVertex* v = new (poolVertex.Take()) _sVertex(pt);
        v->nSerial = m_nextSerial++;
        return v;
    }
    _sTri* NewTriRecord() {
        _sTri* t = new (poolTri.Take()) _sTri;
        t->SetSerialUnmarked(m_nextSerial++);
        return t;
    }
    _sEdge* NewEdgeRecord(_sVertex* a, _sVertex* b) { return new (poolEdge.Take()) _sEdge(a, b); }
    // An edge whose ends are known to be in record order (lower first) with their creation numbers, made
    // without reading them.
    _sEdge* NewEdgeRecordInOrder(_sVertex* lower, _sVertex* upper, uint64_t lowerNumber, uint64_t upperNumber) {
        return new (poolEdge.Take()) _sEdge(lower, upper, lowerNumber, upperNumber, _sEdge::InRecordOrder{});
    }
    void FreeRecord(_sVertex* v) {
        v->~_sVertex();
        poolVertex.Give(v);
    }
    void FreeRecord(_sTri* t) {
        t->~_sTri();
        poolTri.Give(t);
    }
    void FreeRecord(_sEdge* e) {
        e->~_sEdge();
        poolEdge.Give(e);
    }
    // Frees the blocks of the pools whose records are all given back.
    void TrimPools();
    // Takes storage a caller no longer needs as storage for triangle records or for edge records (see
    // MeshRecordPool::Adopt).
    void AdoptTriStorage(HandedStorage storage) noexcept { poolTri.Adopt(storage); }
    void AdoptEdgeStorage(HandedStorage storage) noexcept { poolEdge.Adopt(storage); }
    // Deletes every vertex, edge and triangle and the sets' nodes by freeing the pools whole, when the
    // sets hold every record and node the pools have out; false, nothing changed, otherwise.
    bool FreeAllRecords();

    // The vertex at pt: the one FindVertex gives, or a new one (growing the extents).
    _sVertex* MakeVertex(CRkPoint3d const& pt);
    // MakeVertex for count points in turn, the vertices appended to map: pointAt(i, pt) gives point i
    // in pt, or false for a point that is missing (null in map, no vertex made).
    template <class PointAt>
    void MakeVertices(size_t count, PointAt pointAt, std::vector<_sVertex*>& map);
    // Links a new triangle without touching the index.
    _sTri* LinkTri(_sVertex* a, _sVertex* b, _sVertex* c);
    // Links many triangles at once into a store that has no triangles or edges yet: corners holds three
    // vertices per triangle, across for each edge k (corner k to corner k + 1) the index of the triangle
    // on its other side or -1, each side named by both its triangles. Makes the records LinkTri makes.
    void LinkTrisBulk(std::vector<_sVertex*> const& corners, std::vector<int32_t> const& across);
    // The same with the corners as indices into verts (verts without repeats), so that each vertex's
    // triangle set is filled in one run, for a triangulator: the triangle and edge sets are left to
    // SettleSets (see below). A store that is not empty, or whose sets are already deferred, links the
    // triangles one after the other instead, its sets filled as they go.
    void LinkTrisBulk(std::vector<_sVertex*> const& verts, std::vector<int32_t> const& corners,
                      std::vector<int32_t> const& across);

    // --- sets filled late ---
    // A triangulator that loads its points at once and then recovers constraints and trims makes and
    // deletes many triangles before anyone reads the store. From an indexed bulk link until SettleSets
    // the triangle and edge sets are left empty: the records are linked to each other and to their corners
    // as always and LinkTri, DelTri and DelTris make and delete the very records they make and delete with
    // the sets filled, but no set is searched or changed for them (an edge is found through the triangles
    // around one of its ends). SettleSets then fills both sets once with the triangles and edges held, in
    // their orders, so that the store is what it would have been. Only the members below read the
    // triangles and edges meanwhile; the store has no index then.
    bool SetsDeferred() const { return m_setsDeferred; }
    // The number of triangles held, the sets filled or not.
    size_t TriCount() const { return m_setsDeferred ? m_deferredTriCount : setTri.size(); }
    // The edge on a and b (either way round), or null when the store has none.
    _sEdge* EdgeOn(_sVertex* a, _sVertex* b) const;
    // Calls visit(t) for each triangle held whose creation number is serial or more, in creation order
    // (the order of setTri), until visit answers true; the triangle it stopped at, or null.
    template <class Visit>
    _sTri* FindTriFrom(uint64_t serial, Visit visit) const;
    // The triangles held, in creation order.
    std::vector<_sTri*> TrisInOrder() const;
    // Fills the triangle and edge sets with the triangles and edges held and ends the deferral. When
    // storage cannot be had, every triangle and edge is deleted instead and std::bad_alloc is thrown.
    void SettleSets();
    // Ends a deferral by deleting every triangle and edge held (their corners' triangle sets emptied);
    // takes no storage.
    void DropDeferredTris() noexcept;
    // LinkTri and DelTri while the sets are deferred.
    _sTri* LinkTriDeferred(_sVertex* a, _sVertex* b, _sVertex* c);
    void DelTriDeferred(_sTri* t);
    bool m_setsDeferred = false;
    // The triangles held while the sets are deferred, by creation number less m_deferredFrom (null for
    // a number that no held triangle has), and their count.
    uint64_t m_deferredFrom = 0;
    std::deque<_sTri*> m_deferredTris;
    // Empties m_deferredTris and gives back its storage.
    void ForgetDeferredTable() noexcept;
    // DropDeferredTris over the triangles of list (and those the triangle set holds) in place of the table.
    template <class List>
    void DropTrisOf(List const& list) noexcept;
    size_t m_deferredTriCount = 0;
    // While m_logGonePlaces, the places of m_deferredTris emptied by deletions, in the order they went (a
    // triangulator that reads the table afterwards learns from it which places are empty).
    bool m_logGonePlaces = false;
    std::vector<uint32_t> m_gonePlaces;
    // Appends place at to the log, or ends the log (emptied, m_logGonePlaces false) when it cannot take it.
    void LogGonePlace(uint64_t at) noexcept;
    // Re-sorts the vertex set after positions moved in place.
    void RekeyVertices();
    // Takes v out of the vertex set, found by identity; false when the set does not hold it.
    bool EraseVertexEntry(_sVertex* v);
    // Moves v (which has no triangles) to pt, keeping the vertex set sorted and growing the extents.
    void MoveVertex(_sVertex* v, CRkPoint3d const& pt);
    void ResetExtent();

    _sTri* AddTri(_sVertex* a, _sVertex* b, _sVertex* c);
    void DelTri(_sTri* t);
    // Deletes each of the distinct triangles of this store listed, with the same records, links, index
    // and set contents as DelTri on each in list order would leave; many at once are taken out of the
    // ordered sets in one pass over each instead of a search for each.
    void DelTris(std::vector<_sTri*> const& tris);
    // Takes t out of the index, its corners' triangle sets and its edges' places (a triangle waiting for a
    // place on an edge takes it); emptied(e) for each edge left without a triangle.
    template <class Emptied>
    void UnlinkTri(_sTri* t, Emptied emptied);
    // An edge left without a triangle leaves the edge set, when the set holds this very record at its key,
    // and is freed (one search for both).
    void DropEmptiedEdge(_sEdge* e);
    // Gives a free place of the edge to a remaining triangle that names it without being held by it.
    void AdoptWaitingTri(_sEdge* e);
    // The edges that refused a triangle because both their places were taken: only these can have a
    // triangle waiting for a place. Entries are only compared, never followed; an edge leaves the set
    // when the store deletes it.
    std::set<_sEdge const*> m_crowdedEdges;
    // The creation number of the next vertex or triangle made (numbers start again at 1 when the store
    // holds no record any more).
    uint64_t m_nextSerial = 1;
    // The creation number the next record will take, and the first of count numbers taken at once.
    uint64_t NextSerial() const { return m_nextSerial; }
    uint64_t TakeSerials(size_t count) {
        const uint64_t first = m_nextSerial;
        m_nextSerial += count;
        return first;
    }
    void UpdateExtent(_sVertex const& v);
    // Drops the index; when the store has triangles, a new one is due over the current extents (made when
    // first looked at).
    void ResetOctTree();
    // Makes the due index into the handle: the tree over the extents noted when it became due, holding
    // every triangle in setTri order under its box.
    void MakeOctTree() const;
    // The triangles at places 0, step, 2 step, ... of setTri (step at least 1): kept from one call to the next
    // until a triangle is added or deleted, so that a caller sampling the same set many times does not walk
    // it each time.
    std::vector<_sTri*> const& SampleTris(size_t step) const;
    // Counts the changes of the triangle set (each addition, deletion or clearing).
    uint64_t m_triSetEdits = 0;
    mutable std::vector<_sTri*> m_sample;
    mutable size_t m_sampleStep = 0;
    mutable uint64_t m_sampleEdits = ~uint64_t{0};
    // Whether the index is still the one ResetOctTree built last, over the same triangles and extents:
    // rebuilding it now would give the very same tree.
    bool IsOctTreeAsBuilt() const;
    // Links the loaded triangles (three corners each, in load order, as LinkTri takes them) at once when
    // the store has no triangles or edges yet and every side has at most two triangles running it in
    // opposite directions; otherwise one after the other. The records are those LinkTri makes either way.
    // corners is used up (left holding the corners of the triangles linked).
    void LinkLoadedTris(std::vector<_sVertex*>& corners);
    _sEdge* FindEdgeByVer(_sVertex* a, _sVertex* b, _sTri* t) const;
    _sTri* FindTriCoEdge(_sVertex* a, _sVertex* b, _sTri const* t) const;
    _sTri* FindTriCoEdge(_sEdge const* e, _sTri const* t) const;
    void TopoDelVetTri(_sVertex* v, _sTri* t);
    void EraseEdgeFromSet(_sEdge* e);
    void DelVoidEdge(_sEdge* e);
    void DelVoidEdge();
    void DelVoidVet(_sVertex* v);
    void DelVoidVet();
    void ClearEdgeData();
    void ClearTriData();
    bool CreateBorderLine(TriSet::const_iterator t, std::vector<CRkSeg3d>& segs, bool bCentre) const;

    int CheckMeshDataNull() const;
    int CheckMeshDataSame() const;
    int CheckMeshDataUnite() const;
    int CheckPointer() const;
    bool CheckEdgeOk() const;
    bool CheckEdgeSetOk() const;
    bool CheckHasTheEdge(_sEdge const* e) const;
    bool CheckHasThePointer(_sVertex const* v) const;
    bool CheckHasTheTri(_sTri const* t) const;
    bool CheckTriEdgeUnite(_sTri const* t) const;
    bool CheckTriVerEdgeUnite(_sTri const* t) const;
    bool CheckTriVerUnite(_sTri const* t) const;
    bool CheckVerTriUnite(_sVertex const* v) const;
};

template <class Visit>
_sTri* CRkMeshData::FindTriFrom(uint64_t serial, Visit visit) const {
    if (!m_setsDeferred) {
        for (auto it = setTri.lower_bound(serial); it != setTri.end(); ++it) {
            if (visit(*it))
                return *it;
        }
        return nullptr;
    }
    const size_t from = serial > m_deferredFrom ? static_cast<size_t>(serial - m_deferredFrom) : 0;
    for (size_t i = from; i < m_deferredTris.size(); ++i) {
        if (_sTri* t = m_deferredTris[i]; t && visit(t))
            return t;
    }
    return nullptr;
}

}  // namespace WqdTriMesh
