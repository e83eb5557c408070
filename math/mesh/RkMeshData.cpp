#include "math/mesh/RkMeshData.h"

#include "math/mesh/OrderKeys.h"
#include "math/mesh/SortedSetFill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace WqdTriMesh {

namespace {

void TriBox(_sTri const* t, double box[6]) {
    for (int k = 0; k < 3; ++k) {
        box[k] = DBL_MAX;
        box[k + 3] = -DBL_MAX;
    }
    for (_sVertex const* v : t->pVer) {
        const double c[3] = {v->x, v->y, v->z};
        for (int k = 0; k < 3; ++k) {
            box[k] = std::min(box[k], c[k]);
            box[k + 3] = std::max(box[k + 3], c[k]);
        }
    }
}

// The number of bits that hold v (0 for 0).
unsigned BitWidth(uint64_t v) {
    return static_cast<unsigned>(std::bit_width(v));
}

// The order of noted vertices by CompVertexCell, ties by the order they were noted in, as places in the
// noted list. When every vertex has a whole-number cell on x and on y and both fit one 64-bit key
// together, the places are sorted by that key's digits and only runs of vertices in one x-y cell are
// compared further; false, order untouched, when the cells do not fit.
bool CellPackedOrder(std::vector<_sVertex*> const& pending, CompVertexCell const& order, std::vector<uint32_t>& sortedPlaces) {
    const size_t count = pending.size();
    if (count >= (size_t{1} << 32))
        return false;
    constexpr double kWhole = 0x1p62;
    std::vector<int64_t> cells(2 * count);
    int64_t low[2] = {0, 0}, high[2] = {0, 0};
    for (size_t i = 0; i < count; ++i) {
        _sVertex const* v = pending[i];
        const double c[2] = {order.Cell(v->x), order.Cell(v->y)};
        for (int k = 0; k < 2; ++k) {
            // The cells are whole numbers only when the tolerance is positive. Below 2^62 a value is
            // whole exactly when its truncation gives it back (a shorter test than std::floor's).
            if (!(std::fabs(c[k]) < kWhole))
                return false;
            const int64_t cell = static_cast<int64_t>(c[k]);
            if (static_cast<double>(cell) != c[k])
                return false;
            cells[2 * i + k] = cell;
            low[k] = i == 0 ? cell : std::min(low[k], cell);
            high[k] = i == 0 ? cell : std::max(high[k], cell);
        }
    }
    const unsigned bitsY = BitWidth(static_cast<uint64_t>(high[1] - low[1]));
    const unsigned bitsX = BitWidth(static_cast<uint64_t>(high[0] - low[0]));
    if (bitsX + bitsY > 64)
        return false;
    // Vertices in one x-y cell: by cell z, then exact x, y, z, then the order noted.
    auto lessInCell = [&](uint32_t l, uint32_t r) {
        _sVertex const* a = pending[l];
        _sVertex const* b = pending[r];
        const uint64_t ka[4] = {DoubleOrderBits(order.Cell(a->z)), DoubleOrderBits(a->x), DoubleOrderBits(a->y), DoubleOrderBits(a->z)};
        const uint64_t kb[4] = {DoubleOrderBits(order.Cell(b->z)), DoubleOrderBits(b->x), DoubleOrderBits(b->y), DoubleOrderBits(b->z)};
        for (int k = 0; k < 4; ++k) {
            if (ka[k] != kb[k])
                return ka[k] < kb[k];
        }
        return l < r;
    };
    auto packedCell = [&](size_t i) {
        const uint64_t x = static_cast<uint64_t>(cells[2 * i] - low[0]), y = static_cast<uint64_t>(cells[2 * i + 1] - low[1]);
        return bitsX == 0 ? y : (x << bitsY) | y;
    };
    // Sorted stably on the packed cells, then each run of one x-y cell by lessInCell; the places in that
    // order go to sortedPlaces.
    auto sortItems = [&](auto& items, unsigned keyFrom, auto keyOf, auto placeOf) {
        cells = std::vector<int64_t>();
        SortByKeyBits(items, keyFrom, keyFrom + bitsX + bitsY, keyOf);
        for (size_t from = 0; from < count;) {
            size_t to = from + 1;
            while (to < count && keyOf(items[to]) >> keyFrom == keyOf(items[from]) >> keyFrom)
                ++to;
            if (to - from > 1)
                std::sort(items.begin() + static_cast<std::ptrdiff_t>(from), items.begin() + static_cast<std::ptrdiff_t>(to),
                          [&](auto const& l, auto const& r) { return lessInCell(placeOf(l), placeOf(r)); });
            from = to;
        }
        sortedPlaces.resize(count);
        for (size_t n = 0; n < count; ++n)
            sortedPlaces[n] = placeOf(items[n]);
    };
    // The place fits beside the packed cells in one number for most clouds: the digit sort then moves
    // half as many bytes. The places start in order, so a stable sort on the cells' bits alone orders the
    // numbers as it would order the pairs.
    const unsigned placeBits = std::max(1u, BitWidth(static_cast<uint64_t>(count - 1)));
    if (bitsX + bitsY + placeBits <= 64) {
        std::vector<uint64_t> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = (packedCell(i) << placeBits) | i;
        const uint64_t placeMask = (uint64_t{1} << placeBits) - 1;
        sortItems(keys, placeBits, [](uint64_t k) { return k; },
                  [placeMask](uint64_t k) { return static_cast<uint32_t>(k & placeMask); });
        return true;
    }
    struct Packed {
        uint64_t key;
        uint32_t place;
    };
    std::vector<Packed> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = {packedCell(i), static_cast<uint32_t>(i)};
    sortItems(keys, 0, [](Packed const& p) { return p.key; }, [](Packed const& p) { return p.place; });
    return true;
}

}  // namespace

void VertexMultiset::SortInPending() const {
    CompVertexCell const order = m_tree.key_comp();
    // Many noted vertices (a triangulator's) are sorted on packed cell keys.
    constexpr size_t kPackedFrom = 4096;
    std::vector<uint32_t> places;
    if (m_pending.size() >= kPackedFrom && CellPackedOrder(m_pending, order, places)) {
        std::vector<_sVertex*> sorted(m_pending.size());
        for (size_t n = 0; n < places.size(); ++n)
            sorted[n] = m_pending[places[n]];
        m_pending.swap(sorted);
    } else {
        // Sorted on keys made once per vertex (cells rounded once, not at every comparison), ties by the
        // order they were noted in. The noted list is only rewritten in the sorted order once all
        // storage is had, so a failure here loses nothing.
        struct Entry {
            uint64_t key[6];
            size_t arrival;
        };
        std::vector<Entry> entries(m_pending.size());
        for (size_t i = 0; i < m_pending.size(); ++i) {
            _sVertex const* v = m_pending[i];
            const double c[3] = {v->x, v->y, v->z};
            Entry& e = entries[i];
            for (int k = 0; k < 3; ++k) {
                e.key[k] = DoubleOrderBits(order.Cell(c[k]));
                e.key[k + 3] = DoubleOrderBits(c[k]);
            }
            e.arrival = i;
        }
        std::sort(entries.begin(), entries.end(), [](Entry const& l, Entry const& r) {
            for (int k = 0; k < 6; ++k) {
                if (l.key[k] != r.key[k])
                    return l.key[k] < r.key[k];
            }
            return l.arrival < r.arrival;
        });
        std::vector<_sVertex*> sorted(m_pending.size());
        for (size_t i = 0; i < entries.size(); ++i)
            sorted[i] = m_pending[entries[i].arrival];
        m_pending.swap(sorted);
    }
    // Each vertex goes just before the first held vertex above it (after those at its key), which is
    // where a plain insertion puts it; that place only moves on through the sorted run, so it is
    // walked to from the last one, with a search of the tree only when it lies far ahead.
    constexpr int kWalk = 16;
    Tree& tree = m_tree;
    auto at = tree.end();
    size_t done = 0;
    // The records lie anywhere in memory (in the order they were made, not sorted): each is asked for some
    // insertions ahead of the comparisons that read its position.
    constexpr size_t kAhead = 8;
    try {
        if (tree.empty()) {
            // Into an empty tree the sorted run goes as a tree built at once, as long as each vertex is
            // found in order (not below the one before it); from one that is not, the rest go in one by one
            // below, each at its place.
            struct OutOfOrder {};
            try {
                FillSetFromSorted(tree, m_pending.size(), [&] {
                    _sVertex* v = m_pending[done];
                    if (done != 0 && order(v, m_pending[done - 1]))
                        throw OutOfOrder{};
                    if (done + kAhead < m_pending.size())
                        __builtin_prefetch(m_pending[done + kAhead]);
                    ++done;
                    return v;
                });
            } catch (OutOfOrder const&) {
            }
        }
        const size_t first = done;
        for (; done < m_pending.size(); ++done) {
            if (done + kAhead < m_pending.size())
                __builtin_prefetch(m_pending[done + kAhead]);
            _sVertex* v = m_pending[done];
            if (done == first) {
                at = tree.upper_bound(v);
            } else {
                int steps = 0;
                while (at != tree.end() && !order(v, *at)) {
                    if (++steps > kWalk) {
                        at = tree.upper_bound(v);
                        break;
                    }
                    ++at;
                }
            }
            tree.emplace_hint(at, v);
        }
    } catch (...) {
        // The vertices not yet in the tree stay noted (still in order).
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
        throw;
    }
    std::vector<_sVertex*>().swap(m_pending);
}

CRkMeshData::CRkMeshData(double dTol)
    : setVertex(CompVertexCell(dTol), MeshNodeAllocator<_sVertex*>(&poolNode)),
      setTri(RecordOrder(), MeshNodeAllocator<_sTri*>(&poolNode)),
      setEdge(CompEdge(), MeshNodeAllocator<_sEdge*>(&poolNode)) {
    ResetExtent();
}

CRkMeshData::CRkMeshData() : CRkMeshData(0.01) {}

CRkMeshData::~CRkMeshData() {
    ClearAllData();
}

void CRkMeshData::ResetExtent() {
    ptMax.Set(-DBL_MAX, -DBL_MAX, -DBL_MAX);
    ptMin.Set(DBL_MAX, DBL_MAX, DBL_MAX);
}

void CRkMeshData::ClearAllData() {
    DropDeferredTris();
    ResetExtent();
    // With no record left, creation numbers start again: a store cleared and loaded again numbers its
    // records as a new store would.
    m_nextSerial = 1;
    if (FreeAllRecords())
        return;
    for (_sVertex* v : setVertex)
        FreeRecord(v);
    setVertex.clear();
    ClearEdgeData();
    ClearTriData();
}

void CRkMeshData::ClearEdgeData() {
    for (_sEdge* e : setEdge)
        FreeRecord(e);
    setEdge.clear();
    m_crowdedEdges.clear();
    TrimPools();
}

void CRkMeshData::ClearTriData() {
    DropDeferredTris();
    for (_sTri* t : setTri)
        FreeRecord(t);
    setTri.clear();
    ++m_triSetEdits;
    pOctTree.Drop();
    for (_sVertex* v : setVertex)
        v->setTri.clear();
    ClearEdgeData();
}

namespace {

// Empties a set of the store without giving its nodes back one by one: they go to a set that is never
// destroyed, whose nodes are freed with the pool they came from. Only for a pool that is freed whole
// right after.
template <class Set>
void ForgetNodes(Set& set) {
    alignas(Set) unsigned char storage[sizeof(Set)];
    Set* forgotten = ::new (static_cast<void*>(storage)) Set(set.key_comp(), set.get_allocator());
    forgotten->swap(set);
}

}  // namespace

bool CRkMeshData::FreeAllRecords() {
    static_assert(std::is_trivially_destructible_v<_sEdge>, "edges are freed without their destructor");
    // Each set holds distinct records of its pool, so counts that agree mean that no record or node is
    // held anywhere else.
    VertexMultiset::Tree& vertexTree = setVertex.m_tree;
    if (poolVertex.LiveCount() != setVertex.size() || poolEdge.LiveCount() != setEdge.size() ||
        poolTri.LiveCount() != setTri.size() ||
        poolNode.LiveCount() != vertexTree.size() + setTri.size() + setEdge.size())
        return false;
    pOctTree.Drop();
    m_crowdedEdges.clear();
    // The vertices (their triangle lists may hold storage) and the triangles (their lists) are
    // destroyed; the vertices noted for a later sorting-in are not sorted in for that.
    {
        // In the set's order, which is not the records' order in memory: each is asked for ahead.
        constexpr int kAhead = 8;
        auto ahead = vertexTree.begin();
        for (int k = 0; k < kAhead && ahead != vertexTree.end(); ++k)
            ++ahead;
        for (_sVertex* v : vertexTree) {
            if (ahead != vertexTree.end()) {
                __builtin_prefetch(&(*ahead)->setTri);
                ++ahead;
            }
            v->~_sVertex();
        }
    }
    for (_sVertex* v : setVertex.m_pending)
        v->~_sVertex();
    std::vector<_sVertex*>().swap(setVertex.m_pending);
    for (_sTri* t : setTri)
        t->~_sTri();
    ForgetNodes(vertexTree);
    ForgetNodes(setTri);
    ++m_triSetEdits;
    ForgetNodes(setEdge);
    poolVertex.FreeAll();
    poolEdge.FreeAll();
    poolTri.FreeAll();
    poolNode.FreeAll();
    return true;
}

void CRkMeshData::TrimPools() {
    poolVertex.Trim();
    poolEdge.Trim();
    poolTri.Trim();
    poolNode.Trim();
}

long CRkMeshData::TriNum() const {
    return static_cast<long>(setTri.size());
}

CRkPoint3d CRkMeshData::GetMaxLimit() const {
    return ptMax;
}

CRkPoint3d CRkMeshData::GetMinLimit() const {
    return ptMin;
}

void CRkMeshData::UpdateExtent(_sVertex const& v) {
    ptMax.x = std::max(ptMax.x, v.x);
    ptMax.y = std::max(ptMax.y, v.y);
    ptMax.z = std::max(ptMax.z, v.z);
    ptMin.x = std::min(ptMin.x, v.x);
    ptMin.y = std::min(ptMin.y, v.y);
    ptMin.z = std::min(ptMin.z, v.z);
}

_sVertex* CRkMeshData::FindVertex(CRkPoint3d const& pt) const {
    if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || !std::isfinite(pt.z))
        return nullptr;
    CompVertexCell const& order = setVertex.key_comp();
    const double tol = order.dTol > 0.0 ? order.dTol : 0.0;
    const double tol2 = tol * tol;
    // The cells that can hold a vertex within tol of pt, per axis.
    const double c[3] = {pt.x, pt.y, pt.z};
    double lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = order.Cell(c[i] - tol);
        hi[i] = order.Cell(c[i] + tol);
    }
    constexpr double kBelow = -std::numeric_limits<double>::infinity();
    constexpr double kAbove = std::numeric_limits<double>::quiet_NaN();  // sorts after every number
    auto probe = [](double cx, double cy, double cz, double fill) {
        VertexCellKey k;
        k.cell[0] = cx;
        k.cell[1] = cy;
        k.cell[2] = cz;
        k.pos[0] = k.pos[1] = k.pos[2] = fill;
        return k;
    };
    _sVertex* best = nullptr;
    double bestDist2 = 0.0;
    // One pass forward through the set from the lowest cell that can hold a candidate, jumping over the
    // runs of cells out of reach on y or z (a NaN cell is out of reach), so that the vertices are visited
    // in set order and a tie in distance goes to the first. Cells are whole numbers when the tolerance is
    // positive, so the next cell is the cell plus 1 while that is a different number; without tolerance
    // there is only one cell per axis in reach.
    auto it = setVertex.lower_bound(probe(lo[0], lo[1], lo[2], kBelow));
    while (it != setVertex.end()) {
        _sVertex* v = *it;
        const double cx = order.Cell(v->x);
        if (!(cx >= lo[0] && cx <= hi[0]))
            break;
        const double cy = order.Cell(v->y);
        if (cy < lo[1]) {
            it = setVertex.lower_bound(probe(cx, lo[1], lo[2], kBelow));
            continue;
        }
        if (!(cy <= hi[1])) {
            if (cx >= hi[0])
                break;
            it = cx + 1.0 > cx ? setVertex.lower_bound(probe(cx + 1.0, lo[1], lo[2], kBelow))
                               : setVertex.upper_bound(probe(cx, kAbove, kAbove, kAbove));
            continue;
        }
        const double cz = order.Cell(v->z);
        if (cz < lo[2]) {
            it = setVertex.lower_bound(probe(cx, cy, lo[2], kBelow));
            continue;
        }
        if (!(cz <= hi[2])) {
            it = cy < hi[1] && cy + 1.0 > cy ? setVertex.lower_bound(probe(cx, cy + 1.0, lo[2], kBelow))
                                             : setVertex.upper_bound(probe(cx, cy, kAbove, kAbove));
            continue;
        }
        const double d2 = v->Dist2(pt);
        if (d2 == 0.0)
            return v;  // nothing is nearer, and it is the first vertex at pt
        if (d2 < tol2 && (!best || d2 < bestDist2)) {
            best = v;
            bestDist2 = d2;
        }
        ++it;
    }
    return best;
}

_sVertex* CRkMeshData::MakeVertex(CRkPoint3d const& pt) {
    if (_sVertex* found = FindVertex(pt))
        return found;
    _sVertex* v = NewVertexRecord(pt);
    setVertex.insert(v);
    UpdateExtent(*v);
    return v;
}

namespace {

// The merge partners of points loaded into a store whose vertex set was empty, found through a hash
// table of the store's tolerance cells instead of the ordered set. It gives what FindVertex gives: of
// the vertices in the cells within the tolerance of the point on every axis, one at the point itself,
// else the nearest closer than the tolerance, of several at one distance the first in vertex order
// (vertices of one load are never at one position, so the order of the set decides every tie). Used
// only for points and vertices whose cells are whole numbers well inside the range of int64.
class LoadMergeGrid {
public:
    // Whether the grid finds the partners of a load at tolerance tol: a positive tolerance whose square
    // is a positive number, and every finite coordinate of the points (pointAt as MakeVertices takes
    // it) a cell well inside int64. Points that are not finite never merge and are left out.
    template <class PointAt>
    static bool Serves(CompVertexCell const& order, size_t count, PointAt const& pointAt) {
        const double tol = order.dTol;
        if (!(tol > 0.0) || !(tol * tol > 0.0) || !std::isfinite(tol * tol))
            return false;
        CRkPoint3d p;
        for (size_t i = 0; i < count; ++i) {
            if (!pointAt(i, p))
                continue;
            for (double c : {p.x, p.y, p.z}) {
                if (std::isfinite(c) && !(std::fabs(c / tol) < kLimit))
                    return false;
            }
        }
        return true;
    }

    LoadMergeGrid(CompVertexCell const& order, size_t count) : m_order(order), m_tol2(order.dTol * order.dTol) {
        size_t capacity = 16;
        while (capacity < count * 2)
            capacity <<= 1;
        m_slots.assign(capacity, Slot{});
        m_entries.reserve(count);
    }

    _sVertex* Find(CRkPoint3d const& pt) const {
        if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || !std::isfinite(pt.z))
            return nullptr;
        const double tol = m_order.dTol;
        const double c[3] = {pt.x, pt.y, pt.z};
        int64_t lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            lo[i] = static_cast<int64_t>(m_order.Cell(c[i] - tol));
            hi[i] = static_cast<int64_t>(m_order.Cell(c[i] + tol));
        }
        _sVertex* best = nullptr;
        double bestDist2 = 0.0;
        for (int64_t x = lo[0] >> kShift; x <= hi[0] >> kShift; ++x) {
            for (int64_t y = lo[1] >> kShift; y <= hi[1] >> kShift; ++y) {
                for (int64_t z = lo[2] >> kShift; z <= hi[2] >> kShift; ++z) {
                    for (int32_t at = m_slots[Place(x, y, z)].head; at >= 0;) {
                        Entry const& e = m_entries[static_cast<size_t>(at)];
                        at = e.next;
                        // Only the cells the ordered search visits.
                        if (e.cell[0] < lo[0] || e.cell[0] > hi[0] || e.cell[1] < lo[1] || e.cell[1] > hi[1] ||
                            e.cell[2] < lo[2] || e.cell[2] > hi[2])
                            continue;
                        const double d2 = e.pos.Dist2(pt);
                        if (d2 == 0.0)
                            return e.v;
                        if (d2 < m_tol2 &&
                            (!best || d2 < bestDist2 || (d2 == bestDist2 && m_order(e.v, best)))) {
                            best = e.v;
                            bestDist2 = d2;
                        }
                    }
                }
            }
        }
        return best;
    }

    // Adds a vertex made by the load (one that is not finite is never a partner and is left out).
    void Add(_sVertex* v) {
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            return;
        Entry e;
        e.pos = *v;
        e.v = v;
        const double c[3] = {v->x, v->y, v->z};
        for (int i = 0; i < 3; ++i)
            e.cell[i] = static_cast<int64_t>(m_order.Cell(c[i]));
        const int64_t x = e.cell[0] >> kShift, y = e.cell[1] >> kShift, z = e.cell[2] >> kShift;
        Slot& slot = m_slots[Place(x, y, z)];
        if (slot.head < 0) {
            slot.x = x;
            slot.y = y;
            slot.z = z;
        }
        e.next = slot.head;
        slot.head = static_cast<int32_t>(m_entries.size());
        m_entries.push_back(e);
    }

private:
    // Cells of points below this many tolerances from the origin; the cells around them are below 2^52.
    static constexpr double kLimit = 0x1p50;
    // The table holds blocks of 4 x 4 x 4 cells, so that the cells within the tolerance of a point
    // (three on each axis) are in one or two blocks on each axis.
    static constexpr int kShift = 2;

    struct Slot {
        int64_t x = 0, y = 0, z = 0;
        int32_t head = -1;
    };
    struct Entry {
        CRkPoint3d pos;  // the vertex's position, read here rather than from the record
        int64_t cell[3];
        _sVertex* v;
        int32_t next;
    };

    // The slot of a block: the one holding it or the empty one where it would go (the table is never
    // more than half full: each vertex takes at most one slot).
    size_t Place(int64_t x, int64_t y, int64_t z) const {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 31) ^ static_cast<uint64_t>(y)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 29) ^ static_cast<uint64_t>(z)) * 0x94D049BB133111EBull;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = static_cast<size_t>(h ^ (h >> 32)) & mask;; at = (at + 1) & mask) {
            Slot const& slot = m_slots[at];
            if (slot.head < 0 || (slot.x == x && slot.y == y && slot.z == z))
                return at;
        }
    }

    CompVertexCell m_order;
    double m_tol2;
    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
};

}  // namespace

template <class PointAt>
void CRkMeshData::MakeVertices(size_t count, PointAt pointAt, std::vector<_sVertex*>& map) {
    map.reserve(map.size() + count);
    CRkPoint3d pt;
    // A load into an empty store (the common case: a mesh read in or rebuilt) finds merge partners in a
    // hash table of cells and sorts the new vertices into the set once, at the end; the vertices made
    // and the partners found are those of one MakeVertex after the other.
    if (setVertex.empty() && count >= 64 && count < (size_t{1} << 30) &&
        LoadMergeGrid::Serves(setVertex.key_comp(), count, pointAt)) {
        LoadMergeGrid grid(setVertex.key_comp(), count);
        for (size_t i = 0; i < count; ++i) {
            if (!pointAt(i, pt)) {
                map.push_back(nullptr);
                continue;
            }
            _sVertex* v = grid.Find(pt);
            if (!v) {
                v = NewVertexRecord(pt);
                setVertex.insert_deferred(v);
                UpdateExtent(*v);
                grid.Add(v);
            }
            map.push_back(v);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i)
        map.push_back(pointAt(i, pt) ? MakeVertex(pt) : nullptr);
}

void CRkMeshData::RekeyVertices() {
    std::vector<_sVertex*> all(setVertex.begin(), setVertex.end());
    setVertex.clear();
    for (_sVertex* v : all)
        setVertex.insert(v);
}

_sTri* CRkMeshData::LinkTri(_sVertex* a, _sVertex* b, _sVertex* c) {
    if (a == b || b == c || a == c || !a || !b || !c)
        return nullptr;
    if (m_setsDeferred)
        return LinkTriDeferred(a, b, c);
    _sTri* t = NewTriRecord();
    t->pVer[0] = a;
    t->pVer[1] = b;
    t->pVer[2] = c;
    // The newest triangle: it goes at the end of every set of triangles.
    try {
        setTri.emplace_hint(setTri.end(), t);
    } catch (...) {
        FreeRecord(t);
        throw;
    }
    ++m_triSetEdits;
    // When storage runs out part way, the triangle is taken out again with what was linked of it, so
    // that the store is left as it was.
    try {
        for (_sVertex* v : t->pVer)
            v->setTri.AppendNewest(t);
        CompEdge const before;
        for (int k = 0; k < 3; ++k) {
            _sEdge key(t->pVer[k], t->pVer[(k + 1) % 3]);
            auto at = setEdge.lower_bound(&key);
            _sEdge* e;
            if (at != setEdge.end() && !before(&key, *at)) {
                e = *at;
            } else {
                e = NewEdgeRecord(t->pVer[k], t->pVer[(k + 1) % 3]);
                try {
                    setEdge.emplace_hint(at, e);
                } catch (...) {
                    FreeRecord(e);
                    throw;
                }
            }
            if (!e->AddEdgeTri(t))
                m_crowdedEdges.insert(e);
            t->pEdge[k] = e;
        }
    } catch (...) {
        // As DelTri without the index, which never held the triangle (and takes no storage here).
        for (_sVertex* v : t->pVer)
            v->setTri.erase(t);
        for (_sEdge* e : t->pEdge) {
            if (!e)
                continue;
            e->DelEdgeTri(t);
            if (e->IsEmpty())
                DropEmptiedEdge(e);
        }
        setTri.erase(t);
        FreeRecord(t);
        throw;
    }
    return t;
}

namespace {

// The bulk links below this many vertices make their edges by comparing the ends' records: the fixed cost
// of reading every vertex's creation number first outweighs what it saves on small triangulations.
constexpr size_t kNumbersFrom = 4096;

// The vertex list and corner places of a bulk link in index form, with each vertex's creation number
// (numbers empty: not had) so that an edge's ends are put in record order without reading the records.
struct IndexedCorners {
    std::vector<_sVertex*> const& verts;
    std::vector<int32_t> const& corners;
    std::vector<uint32_t> numbers;
};

// The part of a bulk link both forms share: makes the triangles of a list (cornerOf(i, k) the corner k of
// triangle i) and their edges, and gives the triangles in list order, which is their creation order (the
// order of the triangle sets): triangle i takes creation number firstSerial + i. In the corners' form the
// edge set and the triangle set are loaded too; with the corners as places in a vertex list (indexed), the
// sides across are matched by those places and both sets are left as they are. newEdge(a, b) makes an edge
// on a and b; with the vertices' numbers, newEdgeInOrder(lower, upper, lowerNumber, upperNumber) makes one
// whose ends are in record order already.
template <class CornerOf, class TakeTri, class NewEdge, class NewEdgeInOrder>
void LinkTrisAndEdges(CRkMeshData::EdgeSet& setEdge, CRkMeshData::TriSet& setTri, size_t count, CornerOf cornerOf,
                      TakeTri takeTri, uint64_t firstSerial, NewEdge newEdge, NewEdgeInOrder newEdgeInOrder,
                      std::vector<int32_t> const& across, std::vector<_sTri*>& tris,
                      IndexedCorners const* indexed = nullptr) {
    const bool fillSets = !indexed;
    // The triangles' storage is taken in list order (so that they have the addresses made one after the
    // other gives them); each record is made when the link first reaches it, at its own turn or at a
    // side of an earlier triangle, so that the records are written in one pass over them, not two.
    tris.resize(count);
    for (size_t i = 0; i < count; ++i)
        tris[i] = static_cast<_sTri*>(takeTri());
    std::vector<uint8_t> built(count, 0);
    auto triAt = [&](size_t i) {
        if (built[i])
            return tris[i];
        _sTri* t = ::new (static_cast<void*>(tris[i])) _sTri;
        t->SetSerialUnmarked(firstSerial + i);
        for (size_t k = 0; k < 3; ++k)
            t->pVer[k] = cornerOf(i, k);
        built[i] = 1;
        return t;
    };
    {
        // Each side once, made when its first triangle is met; the one across takes the second place.
        struct EdgeKey {
            _sVertex* a;
            _sVertex* b;
            _sEdge* e;
        };
        std::vector<EdgeKey> edges;
        const bool numbered = indexed && !indexed->numbers.empty();
        if (fillSets)
            edges.reserve(count * 3 / 2 + 3);
        // The triangles across lie anywhere in the list: their places in it and then the records are
        // asked for some triangles ahead.
        constexpr size_t kAheadPlace = 16, kAheadRecord = 8;
        auto ask = [&](size_t ahead, bool record) {
            for (size_t k = 0; k < 3; ++k) {
                const int32_t j = across[3 * ahead + k];
                if (j >= 0 && static_cast<size_t>(j) > ahead) {
                    if (record)
                        __builtin_prefetch(tris[static_cast<size_t>(j)]);
                    else
                        __builtin_prefetch(&tris[static_cast<size_t>(j)]);
                }
            }
        };
        for (size_t i = 0; i < count; ++i) {
            if (i + kAheadPlace < count)
                ask(i + kAheadPlace, false);
            if (i + kAheadRecord < count)
                ask(i + kAheadRecord, true);
            _sTri* t = triAt(i);
            for (size_t k = 0; k < 3; ++k) {
                const int32_t j = across[3 * i + k];
                if (j >= 0 && static_cast<size_t>(j) < i)
                    continue;
                // With the numbers the ends' record order is known without reading the vertices, which lie
                // anywhere in memory.
                _sEdge* e;
                if (numbered) {
                    const uint32_t na = indexed->numbers[static_cast<size_t>(indexed->corners[3 * i + k])];
                    const uint32_t nb = indexed->numbers[static_cast<size_t>(indexed->corners[3 * i + (k + 1) % 3])];
                    e = na < nb ? newEdgeInOrder(t->pVer[k], t->pVer[(k + 1) % 3], na, nb)
                                : newEdgeInOrder(t->pVer[(k + 1) % 3], t->pVer[k], nb, na);
                } else {
                    e = newEdge(t->pVer[k], t->pVer[(k + 1) % 3]);
                }
                e->AddEdgeTri(t);
                t->pEdge[k] = e;
                if (j >= 0) {
                    _sTri* u = triAt(static_cast<size_t>(j));
                    e->AddEdgeTri(u);
                    if (indexed) {
                        // The corners are compared by their places in the vertex list (which holds each
                        // vertex once), so that the record across is only written, not read.
                        int32_t const* mine = indexed->corners.data() + 3 * i;
                        int32_t const* its = indexed->corners.data() + 3 * static_cast<size_t>(j);
                        for (int m = 0; m < 3; ++m) {
                            if (its[m] == mine[(k + 1) % 3] && its[(m + 1) % 3] == mine[k])
                                u->pEdge[m] = e;
                        }
                    } else {
                        for (int m = 0; m < 3; ++m) {
                            if (u->pVer[m] == t->pVer[(k + 1) % 3] && u->pVer[(m + 1) % 3] == t->pVer[k])
                                u->pEdge[m] = e;
                        }
                    }
                }
                if (fillSets)
                    edges.push_back({e->pVer1, e->pVer2, e});
            }
        }
        if (!edges.empty()) {
            // Sorted input goes in at the end of each ordered set, in constant time. The set compares the
            // edges themselves, which lie anywhere in memory: each is asked for a few insertions ahead.
            constexpr size_t kAhead = 8;
            RecordOrder before;
            std::sort(edges.begin(), edges.end(), [&before](EdgeKey const& l, EdgeKey const& r) {
                return before(l.a, r.a) || (l.a == r.a && before(l.b, r.b));
            });
            for (size_t n = 0; n < edges.size(); ++n) {
                if (n + kAhead < edges.size())
                    __builtin_prefetch(edges[n + kAhead].e);
                setEdge.emplace_hint(setEdge.end(), edges[n].e);
            }
        }
    }
    // Newer than every triangle held: each goes in at the end.
    if (fillSets) {
        for (_sTri* t : tris)
            setTri.emplace_hint(setTri.end(), t);
    }
}

}  // namespace

void CRkMeshData::LinkTrisBulk(std::vector<_sVertex*> const& corners, std::vector<int32_t> const& across) {
    ++m_triSetEdits;
    std::vector<_sTri*> tris;
    const size_t count = corners.size() / 3;
    LinkTrisAndEdges(
        setEdge, setTri, count, [&](size_t i, size_t k) { return corners[3 * i + k]; },
        [this] { return poolTri.Take(); }, TakeSerials(count),
        [this](_sVertex* a, _sVertex* b) { return NewEdgeRecord(a, b); },
        [this](_sVertex* lower, _sVertex* upper, uint64_t lowerNumber, uint64_t upperNumber) {
            return NewEdgeRecordInOrder(lower, upper, lowerNumber, upperNumber);
        }, across, tris);
    // Newer than every triangle held: each goes at the end of its corners' sets.
    for (_sTri* t : tris) {
        for (_sVertex* v : t->pVer)
            v->setTri.AppendNewest(t);
    }
}

void CRkMeshData::LinkTrisBulk(std::vector<_sVertex*> const& verts, std::vector<int32_t> const& corners,
                               std::vector<int32_t> const& across) {
    if (m_setsDeferred || !setTri.empty() || !setEdge.empty()) {
        // Not the empty store the bulk link is for: one after the other, the sets filled as they go.
        for (size_t i = 0; i + 2 < corners.size(); i += 3)
            LinkTri(verts[static_cast<size_t>(corners[i])], verts[static_cast<size_t>(corners[i + 1])],
                    verts[static_cast<size_t>(corners[i + 2])]);
        return;
    }
    ++m_triSetEdits;
    // The store has no index while the sets are deferred.
    pOctTree.Drop();
    std::vector<_sTri*> tris;
    IndexedCorners indexed{verts, corners, {}};
    if (verts.size() >= kNumbersFrom && NextSerial() < (uint64_t{1} << 32)) {
        // The creation numbers (distinct in one store, and not 0): the records lie anywhere and are asked
        // for ahead.
        constexpr size_t kAhead = 8;
        indexed.numbers.resize(verts.size());
        for (size_t n = 0; n < verts.size(); ++n) {
            if (n + kAhead < verts.size())
                __builtin_prefetch(&verts[n + kAhead]->nSerial);
            indexed.numbers[n] = static_cast<uint32_t>(verts[n]->nSerial);
            if (indexed.numbers[n] == 0) {
                indexed.numbers.clear();
                break;
            }
        }
    }
    const size_t count = corners.size() / 3;
    const uint64_t firstSerial = TakeSerials(count);
    LinkTrisAndEdges(
        setEdge, setTri, count, [&](size_t i, size_t k) { return verts[static_cast<size_t>(corners[3 * i + k])]; },
        [this] { return poolTri.Take(); }, firstSerial,
        [this](_sVertex* a, _sVertex* b) { return NewEdgeRecord(a, b); },
        [this](_sVertex* lower, _sVertex* upper, uint64_t lowerNumber, uint64_t upperNumber) {
            return NewEdgeRecordInOrder(lower, upper, lowerNumber, upperNumber);
        }, across, tris,
        &indexed);
    indexed.numbers = std::vector<uint32_t>();
    // The triangles are held as deferred before their corners' lists are filled: when storage runs out
    // from here on, the triangles and edges made are deleted again rather than left named by their
    // corners alone.
    m_setsDeferred = true;
    m_deferredFrom = firstSerial;
    m_deferredTriCount = count;
    try {
        m_deferredTris.assign(tris.begin(), tris.end());
    } catch (...) {
        // The table may hold some of them: every one is in the list.
        ForgetDeferredTable();
        DropTrisOf(tris);
        throw;
    }
    try {
        // Each vertex's triangles gathered per vertex (in creation order) and its set filled in one run, so
        // that a set's nodes are made together rather than one for each of its triangles across the mesh.
        std::vector<size_t> first(verts.size() + 1, 0);
        for (int32_t c : corners)
            ++first[static_cast<size_t>(c) + 1];
        for (size_t v = 0; v < verts.size(); ++v)
            first[v + 1] += first[v];
        std::vector<int32_t> byVertex(corners.size());
        {
            std::vector<size_t> next(first.begin(), first.end() - 1);
            for (size_t i = 0; i < count; ++i) {
                for (size_t k = 0; k < 3; ++k)
                    byVertex[next[static_cast<size_t>(corners[3 * i + k])]++] = static_cast<int32_t>(i);
            }
        }
        // The vertex records lie anywhere: each is asked for some vertices ahead. So do the triangles'
        // places in the list of records (a vertex's triangles lie anywhere in it), some places ahead.
        constexpr size_t kAheadVertex = 8, kAheadPlace = 32;
        const size_t places = byVertex.size();
        for (size_t v = 0; v < verts.size(); ++v) {
            if (v + kAheadVertex < verts.size())
                __builtin_prefetch(&verts[v + kAheadVertex]->setTri);
            // In list order, which is creation order, and newer than every triangle held: each at the end,
            // without reading the triangle records.
            TriPtrSet& around = verts[v]->setTri;
            around.reserve(around.size() + (first[v + 1] - first[v]));
            for (size_t p = first[v]; p < first[v + 1]; ++p) {
                if (p + kAheadPlace < places)
                    __builtin_prefetch(&tris[static_cast<size_t>(byVertex[p + kAheadPlace])]);
                around.AppendNewest(tris[static_cast<size_t>(byVertex[p])]);
            }
        }
    } catch (...) {
        DropDeferredTris();
        throw;
    }
}

void CRkMeshData::LinkLoadedTris(std::vector<_sVertex*>& corners) {
    // The triangles LinkTri would refuse (a missing or repeated corner) are left out here too.
    std::vector<_sVertex*>& kept = corners;
    size_t taken = 0;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        _sVertex *a = corners[i], *b = corners[i + 1], *c = corners[i + 2];
        if (a && b && c && a != b && b != c && a != c) {
            kept[taken++] = a;
            kept[taken++] = b;
            kept[taken++] = c;
        }
    }
    kept.resize(taken);
    const size_t count = kept.size() / 3;
    // Side numbers must fit the table's slots.
    bool bulk = setTri.empty() && setEdge.empty() && m_crowdedEdges.empty() && count > 0 && count < (1u << 30);

    // Each directed side once in an open-addressing table (a slot holds the side's number 3 i + k plus 1,
    // its ends read from kept), then each side's triangle across as the one holding the side the other
    // way round. A directed side met twice means a side with more than two triangles or two running it
    // the same way: those are linked one by one, as LinkTri shares them.
    std::vector<int32_t> across;
    if (bulk) {
        size_t capacity = 16;
        while (capacity < count * 4)
            capacity <<= 1;
        std::vector<uint32_t> table(capacity, 0);
        auto from = [&](size_t side) { return kept[side]; };
        auto to = [&](size_t side) { return kept[side - side % 3 + (side % 3 + 1) % 3]; };
        // The slot of the directed side a -> b: the one holding it, or the empty one where it would go.
        auto find = [&](_sVertex const* a, _sVertex const* b) -> uint32_t& {
            uint64_t h = reinterpret_cast<uintptr_t>(a) * 0x9E3779B97F4A7C15ull;
            h = (h ^ (h >> 29) ^ reinterpret_cast<uintptr_t>(b)) * 0xBF58476D1CE4E5B9ull;
            for (size_t at = static_cast<size_t>(h ^ (h >> 32)) & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
                uint32_t& slot = table[at];
                if (slot == 0 || (from(slot - 1) == a && to(slot - 1) == b))
                    return slot;
            }
        };
        for (size_t side = 0; side < count * 3 && bulk; ++side) {
            uint32_t& slot = find(from(side), to(side));
            bulk = slot == 0;
            slot = static_cast<uint32_t>(side + 1);
        }
        if (bulk) {
            across.resize(count * 3);
            for (size_t side = 0; side < count * 3; ++side) {
                const uint32_t other = find(to(side), from(side));
                across[side] = other == 0 ? -1 : static_cast<int32_t>((other - 1) / 3);
            }
        }
    }
    if (bulk) {
        LinkTrisBulk(kept, across);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        LinkTri(kept[3 * i], kept[3 * i + 1], kept[3 * i + 2]);
}

_sTri* CRkMeshData::AddTri(_sVertex* a, _sVertex* b, _sVertex* c) {
    _sTri* t = LinkTri(a, b, c);
    if (t && pOctTree.Exists()) {
        double box[6];
        TriBox(t, box);
        pOctTree->AddItem(t, box[0], box[1], box[2], box[3], box[4], box[5]);
    }
    return t;
}

template <class Emptied>
void CRkMeshData::UnlinkTri(_sTri* t, Emptied emptied) {
    if (pOctTree.Exists()) {
        double box[6];
        TriBox(t, box);
        pOctTree->DelItem(t, box[0], box[1], box[2], box[3], box[4], box[5]);
    }
    for (_sVertex* v : t->pVer) {
        if (v)
            v->setTri.erase(t);
    }
    for (_sEdge* e : t->pEdge) {
        if (!e)
            continue;
        e->DelEdgeTri(t);
        if (!m_crowdedEdges.empty() && m_crowdedEdges.count(e))
            AdoptWaitingTri(e);
        if (e->IsEmpty())
            emptied(e);
    }
}

_sTri* CRkMeshData::LinkTriDeferred(_sVertex* a, _sVertex* b, _sVertex* c) {
    // The place in the table first, so that a refused growth leaves nothing made. The table grows by
    // its small blocks, so that it takes little more room than it holds.
    const size_t at = static_cast<size_t>(NextSerial() - m_deferredFrom);
    if (m_deferredTris.size() <= at)
        m_deferredTris.resize(at + 1, nullptr);
    _sTri* t = NewTriRecord();
    t->pVer[0] = a;
    t->pVer[1] = b;
    t->pVer[2] = c;
    // The edges as LinkTri finds or makes them, found through the triangles around an end (t is not yet
    // among them).
    for (int k = 0; k < 3; ++k) {
        _sVertex* from = t->pVer[k];
        _sVertex* to = t->pVer[(k + 1) % 3];
        _sEdge* e = EdgeOn(from, to);
        if (!e)
            e = NewEdgeRecord(from, to);
        if (!e->AddEdgeTri(t))
            m_crowdedEdges.insert(e);
        t->pEdge[k] = e;
    }
    for (_sVertex* v : t->pVer)
        v->setTri.AppendNewest(t);
    m_deferredTris[at] = t;
    ++m_deferredTriCount;
    ++m_triSetEdits;
    return t;
}

void CRkMeshData::DropEmptiedEdge(_sEdge* e) {
    auto held = setEdge.find(e);
    if (held != setEdge.end() && *held == e) {
        m_crowdedEdges.erase(e);
        setEdge.erase(held);
        FreeRecord(e);
    }
}

void CRkMeshData::DelTri(_sTri* t) {
    if (!t)
        return;
    if (m_setsDeferred) {
        DelTriDeferred(t);
        return;
    }
    UnlinkTri(t, [this](_sEdge* e) { DropEmptiedEdge(e); });
    setTri.erase(t);
    ++m_triSetEdits;
    FreeRecord(t);
}

namespace {

// Takes out of an ordered set the records listed (by their places in records) in the set's order: each
// one the set holds at its key, found by walking on from the last one taken rather than by a search from
// the root, unless it lies far ahead. held[i] becomes 1 for each records[i] taken out.
template <class Set, class T>
void EraseListedInOrder(Set& set, std::vector<T*> const& records, std::vector<uint32_t> const& inSetOrder,
                        std::vector<char>& held) {
    constexpr int kWalk = 16;
    auto const order = set.key_comp();
    auto it = set.end();
    bool started = false;
    for (uint32_t i : inSetOrder) {
        T* r = records[i];
        if (!started) {
            it = set.lower_bound(r);
            started = true;
        } else {
            int steps = 0;
            while (it != set.end() && order(*it, r)) {
                if (++steps > kWalk) {
                    it = set.lower_bound(r);
                    break;
                }
                ++it;
            }
        }
        if (it != set.end() && *it == r) {
            it = set.erase(it);
            held[i] = 1;
        }
    }
}

// The places of records sorted by key(record), a tuple of numbers whose order is the set's order (ties
// by place). The keys are read from the records once, not at every comparison.
template <class T, class Key>
std::vector<uint32_t> PlacesInOrder(std::vector<T*> const& records, Key key) {
    using K = decltype(key(records.front()));
    struct Keyed {
        K k;
        uint32_t place;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(records.size());
    bool sorted = true;
    for (size_t i = 0; i < records.size(); ++i) {
        keyed.push_back({key(records[i]), static_cast<uint32_t>(i)});
        sorted = sorted && (i == 0 || !(keyed[i].k < keyed[i - 1].k));
    }
    if (!sorted)
        std::sort(keyed.begin(), keyed.end(), [](Keyed const& l, Keyed const& r) { return l.k < r.k || (l.k == r.k && l.place < r.place); });
    std::vector<uint32_t> places(records.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = keyed[i].place;
    return places;
}

// A record's key in RecordOrder: its creation number, then its address.
template <class T>
std::pair<uint64_t, uintptr_t> RecordKey(T const* r) {
    return {r->nSerial, reinterpret_cast<uintptr_t>(r)};
}

}  // namespace

void CRkMeshData::DelTriDeferred(_sTri* t) {
    // Every edge a triangle names is held: one left without a triangle goes at once.
    UnlinkTri(t, [this](_sEdge* e) {
        if (!m_crowdedEdges.empty())
            m_crowdedEdges.erase(e);
        FreeRecord(e);
    });
    const uint64_t at = t->nSerial - m_deferredFrom;
    if (t->nSerial >= m_deferredFrom && at < m_deferredTris.size() && m_deferredTris[at] == t) {
        m_deferredTris[at] = nullptr;
        --m_deferredTriCount;
        if (m_logGonePlaces)
            LogGonePlace(at);
    }
    ++m_triSetEdits;
    FreeRecord(t);
}

void CRkMeshData::LogGonePlace(uint64_t at) noexcept {
    // A place the log cannot take ends the log: its reader then looks at every place.
    if (at <= UINT32_MAX) {
        try {
            m_gonePlaces.push_back(static_cast<uint32_t>(at));
            return;
        } catch (std::bad_alloc const&) {
        }
    }
    m_logGonePlaces = false;
    m_gonePlaces = std::vector<uint32_t>();
}

void CRkMeshData::DelTris(std::vector<_sTri*> const& tris) {
    if (m_setsDeferred) {
        // The triangles, and then their corners and edges, lie anywhere: each is asked for some
        // deletions ahead.
        constexpr size_t kAheadRecord = 16, kAheadLinks = 8;
        for (size_t i = 0; i < tris.size(); ++i) {
            if (i + kAheadRecord < tris.size() && tris[i + kAheadRecord])
                __builtin_prefetch(tris[i + kAheadRecord]);
            if (i + kAheadLinks < tris.size() && tris[i + kAheadLinks]) {
                _sTri const* ahead = tris[i + kAheadLinks];
                for (int k = 0; k < 3; ++k) {
                    if (ahead->pVer[k])
                        __builtin_prefetch(&ahead->pVer[k]->setTri);
                    if (ahead->pEdge[k])
                        __builtin_prefetch(ahead->pEdge[k]);
                }
            }
            DelTri(tris[i]);
        }
        return;
    }
    // A few triangles, a few among many, or edges holding a triangle that waits for a place (which takes
    // a place as each triangle goes): one by one.
    constexpr size_t kBulkFrom = 256;
    if (tris.size() < kBulkFrom || tris.size() * 64 < setTri.size() || !m_crowdedEdges.empty() ||
        tris.size() >= (size_t{1} << 31)) {
        for (_sTri* t : tris)
            DelTri(t);
        return;
    }
    // Unlinked as DelTri unlinks each; the edges left without a triangle are noted in the order they
    // were left so, as DelTri would delete them.
    std::vector<_sEdge*> emptied;
    for (_sTri* t : tris) {
        if (t)
            UnlinkTri(t, [&emptied](_sEdge* e) { emptied.push_back(e); });
    }
    // Each set is passed over once in its own order, the records it holds taken out; the records are
    // then freed in the order DelTri would free them.
    std::vector<char> held(emptied.size(), 0);
    // CompEdge: the first end, then the second, each in RecordOrder.
    auto edgeKey = [](_sEdge const* e) { return std::make_pair(RecordKey(e->pVer1), RecordKey(e->pVer2)); };
    EraseListedInOrder(setEdge, emptied, PlacesInOrder(emptied, edgeKey), held);
    for (size_t i = 0; i < emptied.size(); ++i) {
        if (held[i])
            FreeRecord(emptied[i]);
    }
    std::vector<_sTri*> live;
    live.reserve(tris.size());
    for (_sTri* t : tris) {
        if (t)
            live.push_back(t);
    }
    std::vector<char> inSet(live.size(), 0);
    auto triKey = [](_sTri const* t) { return RecordKey(t); };
    EraseListedInOrder(setTri, live, PlacesInOrder(live, triKey), inSet);
    ++m_triSetEdits;
    for (_sTri* t : live)
        FreeRecord(t);
}

void CRkMeshData::AdoptWaitingTri(_sEdge* e) {
    // A triangle linked onto an edge whose two places were already taken names the edge without being
    // held by it (densification of steep or crowded meshes can make such a third triangle). It takes a
    // place as soon as one is free, so that the edge is never deleted under a triangle that names it.
    for (_sVertex* v : {e->pVer1, e->pVer2}) {
        if (!v)
            continue;
        for (_sTri* u : v->setTri) {
            if (e->pTri1 && e->pTri2)
                return;
            if (u == e->pTri1 || u == e->pTri2)
                continue;
            if (u->pEdge[0] == e || u->pEdge[1] == e || u->pEdge[2] == e)
                e->AddEdgeTri(u);
        }
    }
}

_sEdge* CRkMeshData::EdgeOn(_sVertex* a, _sVertex* b) const {
    if (!a || !b)
        return nullptr;
    if (!m_setsDeferred) {
        _sEdge key(a, b);
        auto found = setEdge.find(&key);
        return found == setEdge.end() ? nullptr : *found;
    }
    // Every edge held is named by a triangle held, which has both ends as corners.
    for (_sTri const* u : a->setTri) {
        if (u->pVer[0] != b && u->pVer[1] != b && u->pVer[2] != b)
            continue;
        for (_sEdge* e : u->pEdge) {
            if (e && ((e->pVer1 == a && e->pVer2 == b) || (e->pVer1 == b && e->pVer2 == a)))
                return e;
        }
    }
    return nullptr;
}

std::vector<_sTri*> CRkMeshData::TrisInOrder() const {
    std::vector<_sTri*> tris;
    tris.reserve(TriCount());
    FindTriFrom(0, [&tris](_sTri* t) {
        tris.push_back(t);
        return false;
    });
    return tris;
}

namespace {


// Fills the edge set, empty, with the edges of the triangles held (forEachTri(f) calls f for each in
// creation order), each edge once, taken from the first triangle in its places. The edges are put in the
// set's order first: by their ends' creation numbers (the ends are in record order, and the vertices of
// one store have distinct numbers), counted per lower end and sorted per lower end by the upper one.
// At most edgesHeld edges are gathered (the edge records the store holds).
template <class ForEachTri>
void FillEdgeSet(CRkMeshData::EdgeSet& setEdge, uint64_t numbersBelow, size_t edgesHeld, ForEachTri forEachTri) {
    // Each edge with its ends' numbers (lower, upper) in one key, read from the edge itself where it keeps
    // them (kUnread where it does not: the ends are read below). Both lists are had at their full length
    // at once: grown as they fill, they would be copied again and again (millions of edges at 10^6
    // points) and the larger copies would land on fresh pages.
    constexpr uint64_t kUnread = ~uint64_t{0};
    std::vector<_sEdge*> edges;
    std::vector<uint64_t> ends;
    edges.reserve(edgesHeld);
    ends.reserve(edgesHeld);
    size_t unread = 0;
    forEachTri([&](_sTri const* t) {
        for (_sEdge* e : t->pEdge) {
            if (e && (e->pTri1 ? e->pTri1 : e->pTri2) == t) {
                edges.push_back(e);
                if (e->nEndNumbers != 0) {
                    ends.push_back((e->LowerNumber() << 32) | e->UpperNumber());
                } else {
                    ends.push_back(kUnread);
                    ++unread;
                }
            }
        }
    });
    if (edges.empty())
        return;
    // The set compares each edge with the last one: the edges lie anywhere, so each is asked for ahead of
    // the insertion that reads it (and its upper end, when the edge does not keep the ends' numbers).
    constexpr size_t kAhead = 8;
    auto byComparing = [&setEdge](std::vector<_sEdge*>& list) {
        std::sort(list.begin(), list.end(), CompEdge());
        for (size_t n = 0; n < list.size(); ++n) {
            if (n + kAhead < list.size())
                __builtin_prefetch(&list[n + kAhead]->pVer2->nSerial);
            setEdge.emplace_hint(setEdge.end(), list[n]);
        }
    };
    // The store's numbers are below numbersBelow; counting by them needs a range of the order of the
    // edges' count.
    const uint64_t range = numbersBelow;
    if (range > 4 * edges.size() + 1024 || range >= (uint64_t{1} << 32)) {
        std::vector<uint64_t>().swap(ends);
        byComparing(edges);
        return;
    }
    // Only vertices end edges, and a triangulator makes most of its vertices before its triangles: the
    // counting goes up to the highest lower end's number, not over every number the store gave.
    uint64_t lowersBelow = 0;
    {
        // The ends of an edge that does not keep their numbers lie anywhere: the edges and then their ends
        // are asked for ahead.
        constexpr size_t kAheadEdge = 16, kAheadEnds = 8;
        for (size_t n = 0; n < edges.size(); ++n) {
            if (unread != 0) {
                if (n + kAheadEdge < edges.size() && ends[n + kAheadEdge] == kUnread)
                    __builtin_prefetch(edges[n + kAheadEdge]);
                if (n + kAheadEnds < edges.size() && ends[n + kAheadEnds] == kUnread) {
                    __builtin_prefetch(&edges[n + kAheadEnds]->pVer1->nSerial);
                    __builtin_prefetch(&edges[n + kAheadEnds]->pVer2->nSerial);
                }
            }
            uint64_t lower, upper;
            if (ends[n] != kUnread) {
                lower = ends[n] >> 32;
                upper = ends[n] & 0xffffffffu;
            } else {
                lower = edges[n]->pVer1->nSerial;
                upper = edges[n]->pVer2->nSerial;
            }
            // A vertex made outside a store has no number: the records are compared then.
            if (lower == 0 || upper >= numbersBelow) {
                std::vector<uint64_t>().swap(ends);
                byComparing(edges);
                return;
            }
            ends[n] = (lower << 32) | upper;
            lowersBelow = std::max(lowersBelow, lower + 1);
        }
    }
    // Counted per lower end into places that carry the upper end's number, so that each end's few edges
    // are sorted without reading the list out of order.
    struct Placed {
        uint32_t upperNumber, at;
    };
    std::vector<Placed> placed(edges.size());
    // Two edge records on the same ends (never in a sound mesh) are one key of the set: the first is kept,
    // as insertions one by one keep it.
    bool twoOnSameEnds = false;
    {
        std::vector<uint32_t> first(static_cast<size_t>(lowersBelow) + 1, 0);
        for (uint64_t k : ends)
            ++first[(k >> 32) + 1];
        for (size_t v = 0; v < lowersBelow; ++v)
            first[v + 1] += first[v];
        {
            std::vector<uint32_t> next(first.begin(), first.end() - 1);
            for (size_t n = 0; n < ends.size(); ++n)
                placed[next[ends[n] >> 32]++] = {static_cast<uint32_t>(ends[n]), static_cast<uint32_t>(n)};
        }
        std::vector<uint64_t>().swap(ends);
        for (size_t v = 0; v < lowersBelow; ++v) {
            Placed* from = placed.data() + first[v];
            Placed* to = placed.data() + first[v + 1];
            for (Placed* p = from + 1; p < to; ++p) {
                const Placed x = *p;
                Placed* q = p;
                for (; q > from && q[-1].upperNumber > x.upperNumber; --q)
                    *q = q[-1];
                *q = x;
            }
            for (Placed* p = from + 1; p < to; ++p)
                twoOnSameEnds |= p[-1].upperNumber == p->upperNumber;
        }
    }
    // The edges in the set's order, gathered first so that the insertions below read them one after the
    // other and can ask for each record and its upper end ahead.
    std::vector<_sEdge*> inOrder(edges.size());
    for (size_t n = 0; n < placed.size(); ++n)
        inOrder[n] = edges[placed[n].at];
    std::vector<Placed>().swap(placed);
    std::vector<_sEdge*>().swap(edges);
    if (twoOnSameEnds) {
        // Sorted input goes in at the end of the set, in constant time; the set drops the repeated keys.
        for (size_t n = 0; n < inOrder.size(); ++n) {
            if (n + 2 * kAhead < inOrder.size())
                __builtin_prefetch(inOrder[n + 2 * kAhead]);
            if (unread != 0 && n + kAhead < inOrder.size())
                __builtin_prefetch(&inOrder[n + kAhead]->pVer2->nSerial);
            setEdge.emplace_hint(setEdge.end(), inOrder[n]);
        }
        return;
    }
    // The edges are in the set's order, each key once: the set's tree is built from them at once, without
    // reading the records again.
    size_t taken = 0;
    FillSetFromSorted(setEdge, inOrder.size(), [&] { return inOrder[taken++]; });
}

}  // namespace

void CRkMeshData::SettleSets() {
    if (!m_setsDeferred)
        return;
    // The records lie about in creation order, their edges anywhere (an edge was made with the first of
    // its triangles, which may be far back): each triangle's edges are asked for some triangles ahead.
    auto forEachTri = [this](auto f) {
        constexpr size_t kAhead = 8;
        const size_t count = m_deferredTris.size();
        auto ahead = m_deferredTris.begin();
        for (size_t k = 0; k < kAhead && k < count; ++k)
            ++ahead;
        for (_sTri* t : m_deferredTris) {
            if (ahead != m_deferredTris.end()) {
                if (_sTri const* u = *ahead) {
                    for (_sEdge const* e : u->pEdge)
                        __builtin_prefetch(e);
                }
                ++ahead;
            }
            if (t)
                f(t);
        }
    };
    try {
        // Sorted input goes in at the end of each set, in constant time.
        // The edges gathered are edge records the store holds, at most three for each triangle.
        FillEdgeSet(setEdge, NextSerial(), std::min(poolEdge.LiveCount(), 3 * m_deferredTriCount), forEachTri);
        // The table's blocks are given back as the triangles pass into the set, so that the table is not
        // held beside all of the set's nodes. A triangle leaves the table once the set holds it.
        // The table holds the triangles at their places by creation number, so those it holds come in the
        // set's order: the set's tree is built from them at once.
        FillSetFromSorted(setTri, m_deferredTriCount, [this] {
            while (!m_deferredTris.empty() && !m_deferredTris.front())
                m_deferredTris.pop_front();
            if (m_deferredTris.empty())
                throw std::logic_error("deferred triangles miscounted");
            _sTri* t = m_deferredTris.front();
            m_deferredTris.pop_front();
            return t;
        });
        while (!m_deferredTris.empty()) {
            if (_sTri* t = m_deferredTris.front())
                setTri.emplace_hint(setTri.end(), t);
            m_deferredTris.pop_front();
        }
    } catch (...) {
        // The nodes go back to the pool, the records (those the set took too) are deleted.
        setEdge.clear();
        DropDeferredTris();
        throw;
    }
    m_setsDeferred = false;
    ForgetDeferredTable();
    m_deferredTriCount = 0;
}

void CRkMeshData::ForgetDeferredTable() noexcept {
    m_deferredTris.clear();
    m_deferredTris.shrink_to_fit();
    m_logGonePlaces = false;
    m_gonePlaces = std::vector<uint32_t>();
}

void CRkMeshData::DropDeferredTris() noexcept {
    if (!m_setsDeferred)
        return;
    DropTrisOf(m_deferredTris);
}

template <class List>
void CRkMeshData::DropTrisOf(List const& list) noexcept {
    // The triangles held are those of the list and, when the filling of the sets stopped part way,
    // those the triangle set took from it (the set is empty otherwise).
    auto forEachHeld = [this, &list](auto f) {
        for (_sTri* t : setTri)
            f(t);
        for (_sTri* t : list) {
            if (t)
                f(t);
        }
    };
    // Each edge is left named only by the first triangle in its places (the others forget it while it is
    // still there to be read), so that it is freed once, from that triangle.
    forEachHeld([](_sTri* t) {
        for (_sEdge*& e : t->pEdge) {
            if (e && (e->pTri1 ? e->pTri1 : e->pTri2) != t)
                e = nullptr;
        }
    });
    forEachHeld([this](_sTri* t) {
        for (_sEdge* e : t->pEdge) {
            if (e)
                FreeRecord(e);
        }
        for (_sVertex* v : t->pVer)
            v->setTri.clear();
        FreeRecord(t);
    });
    setTri.clear();
    m_crowdedEdges.clear();
    ++m_triSetEdits;
    m_setsDeferred = false;
    ForgetDeferredTable();
    m_deferredTriCount = 0;
}

MeshOctTreeHandle::~MeshOctTreeHandle() {
    delete m_tree;
}

void MeshOctTreeHandle::Make() const {
    m_owner->MakeOctTree();
}

void MeshOctTreeHandle::Drop() {
    delete m_tree;
    m_tree = nullptr;
    m_due = false;
}

void CRkMeshData::ResetOctTree() {
    pOctTree.Drop();
    if (setTri.empty())
        return;
    pOctTree.m_due = true;
    pOctTree.m_dueMin = ptMin;
    pOctTree.m_dueMax = ptMax;
}

void CRkMeshData::MakeOctTree() const {
    MeshOctTreeHandle const& handle = pOctTree;
    auto* tree = new GeoTreeEx::CRkOctaTreeEx;
    handle.m_tree = tree;
    handle.m_due = false;
    CRkPoint3d const& lo = handle.m_dueMin;
    CRkPoint3d const& hi = handle.m_dueMax;
    tree->Init(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, 8, 0.2);
    // The triangles go in by slices, so that the lists of items and boxes stay small beside the index.
    constexpr size_t kSlice = 2048;
    std::vector<void*> items;
    std::vector<std::array<double, 6>> boxes;
    items.reserve(std::min(kSlice, setTri.size()));
    boxes.reserve(items.capacity());
    // The triangles of a slice are listed first, so that the records and then their corners, which lie
    // anywhere in memory, can be asked for some triangles ahead of working out the boxes.
    constexpr size_t kAheadRecord = 16, kAheadCorners = 8;
    for (auto it = setTri.begin(); it != setTri.end();) {
        items.clear();
        for (; it != setTri.end() && items.size() < kSlice; ++it)
            items.push_back(*it);
        boxes.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            if (i + kAheadRecord < items.size())
                __builtin_prefetch(items[i + kAheadRecord]);
            if (i + kAheadCorners < items.size()) {
                for (_sVertex const* v : static_cast<_sTri const*>(items[i + kAheadCorners])->pVer)
                    __builtin_prefetch(v);
            }
            TriBox(static_cast<_sTri const*>(items[i]), boxes[i].data());
        }
        tree->AddItems(items, boxes);
    }
    handle.m_madeStamp = tree->Stamp();
    handle.m_madeTris = setTri.size();
}

std::vector<_sTri*> const& CRkMeshData::SampleTris(size_t step) const {
    if (m_sampleEdits != m_triSetEdits || m_sampleStep != step) {
        m_sample.clear();
        size_t index = 0;
        for (_sTri* t : setTri) {
            if (index++ % step == 0)
                m_sample.push_back(t);
        }
        m_sampleEdits = m_triSetEdits;
        m_sampleStep = step;
    }
    return m_sample;
}

bool CRkMeshData::IsOctTreeAsBuilt() const {
    // Every change of the tree changes its stamp; triangles linked without the tree change the count,
    // and new vertices beyond the extents the root box a rebuild would take.
    auto same = [](CRkPoint3d const& p, CRkPoint3d const& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    GeoTreeEx::CRkOctaTreeEx const* tree = pOctTree;
    return tree && tree->Stamp() == pOctTree.m_madeStamp && setTri.size() == pOctTree.m_madeTris &&
           same(ptMin, pOctTree.m_dueMin) && same(ptMax, pOctTree.m_dueMax);
}

_sEdge* CRkMeshData::FindEdgeByVer(_sVertex* a, _sVertex* b, _sTri* t) const {
    if (!a || !b || !t)
        return nullptr;
    for (_sEdge* e : t->pEdge) {
        if (e && ((e->pVer1 == a && e->pVer2 == b) || (e->pVer1 == b && e->pVer2 == a)))
            return e;
    }
    return nullptr;
}

_sTri* CRkMeshData::FindTriCoEdge(_sVertex* a, _sVertex* b, _sTri const* t) const {
    if (!a || !b)
        return nullptr;
    _sEdge key(a, b);
    auto found = setEdge.find(&key);
    if (found == setEdge.end())
        return nullptr;
    return (*found)->CoEdgeTri(t);
}

_sTri* CRkMeshData::FindTriCoEdge(_sEdge const* e, _sTri const* t) const {
    return e ? e->CoEdgeTri(t) : nullptr;
}

void CRkMeshData::TopoDelVetTri(_sVertex* v, _sTri* t) {
    if (v)
        v->setTri.erase(t);
}

void CRkMeshData::EraseEdgeFromSet(_sEdge* e) {
    if (e)
        setEdge.erase(e);
}

void CRkMeshData::DelVoidEdge(_sEdge* e) {
    if (!e)
        return;
    auto found = setEdge.find(e);
    if (found == setEdge.end())
        return;
    _sEdge* stored = *found;
    setEdge.erase(found);
    m_crowdedEdges.erase(stored);
    FreeRecord(stored);
}

void CRkMeshData::DelVoidEdge() {
    for (auto it = setEdge.begin(); it != setEdge.end();) {
        if ((*it)->IsEmpty()) {
            m_crowdedEdges.erase(*it);
            FreeRecord(*it);
            it = setEdge.erase(it);
        } else {
            ++it;
        }
    }
}

bool CRkMeshData::EraseVertexEntry(_sVertex* v) {
    auto range = setVertex.equal_range(v);
    for (auto it = range.first; it != range.second; ++it) {
        if (*it == v) {
            setVertex.erase(it);
            return true;
        }
    }
    // Not at its sorted place (moved in place): look for the record itself.
    for (auto it = setVertex.begin(); it != setVertex.end(); ++it) {
        if (*it == v) {
            setVertex.erase(it);
            return true;
        }
    }
    return false;
}

void CRkMeshData::MoveVertex(_sVertex* v, CRkPoint3d const& pt) {
    const bool held = EraseVertexEntry(v);
    v->Set(pt.x, pt.y, pt.z);
    if (held)
        setVertex.insert(v);
    UpdateExtent(*v);
}

void CRkMeshData::DelVoidVet(_sVertex* v) {
    if (v && EraseVertexEntry(v))
        FreeRecord(v);
}

void CRkMeshData::DelVoidVet() {
    // The set's order is not the order of the records in memory: each record is asked for some vertices
    // ahead (the vertex ahead is never the one taken out).
    constexpr int kAhead = 8;
    auto ahead = setVertex.begin();
    for (int k = 0; k < kAhead && ahead != setVertex.end(); ++k)
        ++ahead;
    for (auto it = setVertex.begin(); it != setVertex.end();) {
        if (ahead != setVertex.end()) {
            __builtin_prefetch(&(*ahead)->setTri);
            ++ahead;
        }
        if ((*it)->setTri.empty()) {
            FreeRecord(*it);
            it = setVertex.erase(it);
        } else {
            ++it;
        }
    }
}

void CRkMeshData::InputData(std::vector<CRkPoint3d> const& pts, std::vector<RkWqdGeo::_sTri_ID> const& ids,
                            bool bClear) {
    if (bClear)
        ClearAllData();
    std::vector<_sVertex*> map;
    MakeVertices(
        pts.size(),
        [&pts](size_t i, CRkPoint3d& pt) {
            pt = pts[i];
            return true;
        },
        map);
    const int64_t n = static_cast<int64_t>(map.size());
    {
        std::vector<_sVertex*> corners;
        corners.reserve(ids.size() * 3);
        for (RkWqdGeo::_sTri_ID const& id : ids) {
            if (id.nV1 < 0 || id.nV2 < 0 || id.nV3 < 0 || id.nV1 >= n || id.nV2 >= n || id.nV3 >= n)
                continue;
            corners.insert(corners.end(), {map[id.nV1], map[id.nV2], map[id.nV3]});
        }
        LinkLoadedTris(corners);
    }
    ResetOctTree();
}

void CRkMeshData::InputData(std::vector<CRkTri3d> const& tris, bool bClear) {
    if (bClear)
        ClearAllData();
    for (CRkTri3d const& t : tris) {
        _sVertex* a = MakeVertex(t.pt[0]);
        _sVertex* b = MakeVertex(t.pt[1]);
        _sVertex* c = MakeVertex(t.pt[2]);
        LinkTri(a, b, c);
    }
    ResetOctTree();
}

void CRkMeshData::InputData(CGeDataTriMesh const& mesh, bool bClear) {
    if (bClear)
        ClearAllData();
    std::vector<_sVertex*> map;
    const int32_t nPoints = mesh.aPoints.length();
    MakeVertices(
        static_cast<size_t>(std::max(nPoints, 0)),
        [&mesh](size_t i, CRkPoint3d& pt) {
            CGeDataPoint3D const* p = mesh.aPoints.at(static_cast<int32_t>(i));
            if (!p)
                return false;
            pt = CRkPoint3d(p->x, p->y, p->z);
            return true;
        },
        map);
    for (int32_t i = 0; i < mesh.aFaces.length(); ++i) {
        CGeDataIndex3 const* f = mesh.aFaces.at(i);
        if (!f || f->nV1 < 0 || f->nV2 < 0 || f->nV3 < 0 || f->nV1 >= nPoints || f->nV2 >= nPoints ||
            f->nV3 >= nPoints)
            continue;
        LinkTri(map[f->nV1], map[f->nV2], map[f->nV3]);
    }
    ResetOctTree();
}

void CRkMeshData::OutputData(std::vector<CRkPoint3d>& pts, std::vector<RkWqdGeo::_sTri_ID>& ids) {
    pts.resize(setVertex.size());
    ids.resize(setTri.size());
    int32_t i = 0;
    for (_sVertex* v : setVertex) {
        pts[i] = *v;
        v->nID = i++;
    }
    i = 0;
    for (_sTri* t : setTri) {
        ids[i].nV1 = t->pVer[0]->nID;
        ids[i].nV2 = t->pVer[1]->nID;
        ids[i].nV3 = t->pVer[2]->nID;
        ++i;
    }
}

void CRkMeshData::OutputData(CGeDataTriMesh& mesh) {
    mesh.Clear();
    const int32_t nV = static_cast<int32_t>(setVertex.size());
    const int32_t nT = static_cast<int32_t>(setTri.size());
    mesh.aPoints.setLength(nV);
    mesh.aFaces.setLength(nT);
    if (mesh.aPoints.length() != nV || mesh.aFaces.length() != nT) {
        mesh.aPoints.setLength(0);
        mesh.aFaces.setLength(0);
        return;
    }
    int32_t i = 0;
    for (_sVertex* v : setVertex) {
        mesh.aPoints.at(i) = new CGeDataPoint3D{v->x, v->y, v->z};
        v->nID = i++;
    }
    i = 0;
    for (_sTri* t : setTri)
        mesh.aFaces.at(i++) = new CGeDataIndex3{t->pVer[0]->nID, t->pVer[1]->nID, t->pVer[2]->nID};
}

bool CRkMeshData::OutputData(CRkMeshData& other) {
    if (&other == this || (setVertex.empty() && setTri.empty()))
        return false;
    other.ClearAllData();
    other.ptMax = ptMax;
    other.ptMin = ptMin;
    std::vector<_sVertex*> copies;
    copies.reserve(setVertex.size());
    int32_t i = 0;
    for (_sVertex* v : setVertex) {
        v->nID = i++;
        _sVertex* c = other.NewVertexRecord(static_cast<CRkPoint3d const&>(*v));
        c->nID = v->nID;
        c->nType = v->nType;
        other.setVertex.insert(c);
        copies.push_back(c);
    }
    for (_sTri* t : setTri)
        other.LinkTri(copies[t->pVer[0]->nID], copies[t->pVer[1]->nID], copies[t->pVer[2]->nID]);
    other.ResetOctTree();
    return true;
}

void CRkMeshData::OutputData(std::vector<CRkTri3d>& tris) const {
    tris.clear();
    tris.reserve(setTri.size());
    for (_sTri const* t : setTri)
        tris.emplace_back(*t->pVer[0], *t->pVer[1], *t->pVer[2]);
}

void CRkMeshData::OutputPoints(std::vector<CRkPoint3d>& pts) const {
    pts.clear();
    pts.reserve(setVertex.size());
    for (_sVertex const* v : setVertex)
        pts.push_back(*v);
}

void CRkMeshData::Invert() {
    for (_sTri* t : setTri)
        t->Invert();
}

void CRkMeshData::SetZ(double z) {
    for (_sVertex* v : setVertex)
        v->z = z;
    // The positions moved: re-sort the vertices and rebuild what depends on positions,
    // so that no later lookup or index removal misses a record.
    RekeyVertices();
    for (_sVertex* v : setVertex)
        UpdateExtent(*v);
    if (pOctTree.Exists())
        ResetOctTree();
}

void CRkMeshData::Simplify() {
    CGeDataTriMesh temp;
    OutputData(temp);
    ClearAllData();
    InputData(temp, true);
}

void CRkMeshData::Simplify(double, double) {}

void CRkMeshData::ResetSign() {
    for (_sTri* t : setTri) {
        t->nSign = -1;
        t->nVisit = -1;
        t->vecSign.clear();
    }
    for (_sEdge* e : setEdge)
        e->bMark = false;
    nSignNum = 1;
}

// --- border lines ---

bool CRkMeshData::GetBorderLine(std::vector<CRkPolyLine>& lines, bool bCentre) const {
    if (setTri.empty())
        return false;
    std::vector<CRkSeg3d> segs;
    for (auto it = setTri.begin(); it != setTri.end(); ++it)
        CreateBorderLine(it, segs, bCentre);
    return CRkSeg3d::LinkSeg(segs, lines);
}

bool CRkMeshData::CreateBorderLine(TriSet::const_iterator it, std::vector<CRkSeg3d>& segs, bool bCentre) const {
    _sTri const* t = *it;
    std::vector<CRkPoint3d> onList, crossList;
    bool touching = false;
    for (int k = 0; k < 3; ++k) {
        _sVertex const* a = t->pVer[k];
        _sVertex const* b = t->pVer[(k + 1) % 3];
        const int ma = a->nID, mb = b->nID;
        if ((ma == 0 && mb == 1) || (ma == 1 && mb == 0) || (ma == 1 && mb == 2) || (ma == 2 && mb == 1)) {
            touching = true;
            if (ma == 1)
                onList.push_back(*a);
        } else if ((ma == 0 && mb == 2) || (ma == 2 && mb == 0)) {
            crossList.push_back((*a + *b) * 0.5);
        } else if (ma == 1 && mb == 1) {
            onList.assign({CRkPoint3d(*a), CRkPoint3d(*b)});
            touching = true;
            break;
        }
    }
    if (!touching) {
        if (crossList.size() != 2)
            return false;
        if (!bCentre) {
            segs.emplace_back(crossList[0], crossList[1]);
        } else {
            const CRkPoint3d c = (*t->pVer[0] + *t->pVer[1] + *t->pVer[2]) / 3.0;
            segs.emplace_back(crossList[0], c);
            segs.emplace_back(c, crossList[1]);
        }
        return true;
    }
    if (onList.size() == 1) {
        if (crossList.size() != 1)
            return false;
        segs.emplace_back(onList[0], crossList[0]);
        return true;
    }
    if (onList.size() == 2) {
        for (CRkSeg3d const& s : segs) {
            if (CRkSeg3d::IsSameSeg(s.ptStart, s.ptEnd, onList[0], onList[1]))
                return true;
        }
        segs.emplace_back(onList[0], onList[1]);
        return true;
    }
    return false;
}

// --- consistency checks ---

int CRkMeshData::CheckMeshDataNull() const {
    int flags = 0;
    for (_sTri const* t : setTri) {
        if (!t)
            continue;
        if (!(flags & 1) && (!t->pVer[0] || !t->pVer[1] || !t->pVer[2]))
            flags |= 1;
        if (!(flags & 2) && (!t->pEdge[0] || !t->pEdge[1] || !t->pEdge[2]))
            flags |= 2;
        if (flags == 3)
            break;
    }
    for (_sEdge const* e : setEdge) {
        if (!e->pVer1 || !e->pVer2) {
            flags |= 4;
            break;
        }
    }
    return flags;
}

int CRkMeshData::CheckMeshDataSame() const {
    int flags = 0;
    for (_sTri const* t : setTri) {
        if (!t)
            continue;
        for (int k = 0; k < 3; ++k) {
            if (t->pVer[k] == t->pVer[(k + 1) % 3])
                flags |= 1;
            if (t->pEdge[k] == t->pEdge[(k + 1) % 3])
                flags |= 2;
        }
        if ((flags & 3) == 3)
            break;
    }
    for (_sEdge const* e : setEdge) {
        if (e->pVer1 == e->pVer2)
            flags |= 4;
        if (e->pTri1 && e->pTri1 == e->pTri2)
            flags |= 8;
        if ((flags & 12) == 12)
            break;
    }
    return flags;
}

bool CRkMeshData::CheckTriVerUnite(_sTri const* t) const {
    for (_sVertex const* v : t->pVer) {
        if (!v->setTri.count(const_cast<_sTri*>(t)))
            return false;
    }
    return true;
}

bool CRkMeshData::CheckTriEdgeUnite(_sTri const* t) const {
    for (_sEdge const* e : t->pEdge) {
        if (e->pTri1 != t && e->pTri2 != t)
            return false;
    }
    return true;
}

bool CRkMeshData::CheckTriVerEdgeUnite(_sTri const* t) const {
    for (_sVertex const* v : t->pVer) {
        int ends = 0;
        for (_sEdge const* e : t->pEdge) {
            if (e->pVer1 == v || e->pVer2 == v)
                ++ends;
        }
        if (ends < 2)
            return false;
    }
    return true;
}

bool CRkMeshData::CheckVerTriUnite(_sVertex const* v) const {
    for (_sTri const* t : v->setTri) {
        if (t->pVer[0] != v && t->pVer[1] != v && t->pVer[2] != v)
            return false;
    }
    return true;
}

int CRkMeshData::CheckMeshDataUnite() const {
    int flags = 0;
    for (_sTri const* t : setTri) {
        if (!t)
            continue;
        if (!CheckTriVerUnite(t))
            flags |= 1;
        if (!CheckTriEdgeUnite(t))
            flags |= 2;
        if (!CheckTriVerEdgeUnite(t))
            flags |= 4;
        if ((flags & 7) == 7)
            break;
    }
    for (_sVertex const* v : setVertex) {
        if (!CheckVerTriUnite(v)) {
            flags |= 8;
            break;
        }
    }
    return flags;
}

int CRkMeshData::CheckPointer() const {
    return 0;
}

bool CRkMeshData::CheckEdgeOk() const {
    for (_sEdge const* e : setEdge) {
        std::vector<_sTri*> common;
        for (_sTri* t : e->pVer1->setTri) {
            if (e->pVer2->setTri.count(t))
                common.push_back(t);
        }
        const int slots = (e->pTri1 ? 1 : 0) + (e->pTri2 ? 1 : 0);
        if (static_cast<int>(common.size()) != slots)
            return false;
        for (_sTri* t : common) {
            if (t != e->pTri1 && t != e->pTri2)
                return false;
        }
    }
    return true;
}

bool CRkMeshData::CheckEdgeSetOk() const {
    EdgeSet fresh;
    for (_sEdge* e : setEdge)
        fresh.insert(e);
    return fresh.size() == setEdge.size() && std::equal(fresh.begin(), fresh.end(), setEdge.begin());
}

bool CRkMeshData::CheckHasTheEdge(_sEdge const* e) const {
    for (_sTri const* t : setTri) {
        if (t->pEdge[0] == e || t->pEdge[1] == e || t->pEdge[2] == e)
            return true;
    }
    return false;
}

bool CRkMeshData::CheckHasThePointer(_sVertex const* v) const {
    for (_sTri const* t : setTri) {
        if (t->pVer[0] == v || t->pVer[1] == v || t->pVer[2] == v)
            return true;
    }
    for (_sEdge const* e : setEdge) {
        if (e->pVer1 == v || e->pVer2 == v)
            return true;
    }
    return false;
}

bool CRkMeshData::CheckHasTheTri(_sTri const* t) const {
    for (_sVertex const* v : setVertex) {
        if (v->setTri.count(const_cast<_sTri*>(t)))
            return true;
    }
    for (_sEdge const* e : setEdge) {
        if (e->pTri1 == t || e->pTri2 == t)
            return true;
    }
    return false;
}

bool CRkMeshData::IsMeshOk() {
    const int same = CheckMeshDataSame();
    const int null = CheckMeshDataNull();
    if (null != 0)
        return false;
    const int unite = CheckMeshDataUnite();
    const int pointer = CheckPointer();
    const bool edgeOk = CheckEdgeOk();
    const bool edgeSetOk = CheckEdgeSetOk();
    return same + null + unite + pointer == 0 && edgeOk && edgeSetOk;
}

}  // namespace WqdTriMesh
