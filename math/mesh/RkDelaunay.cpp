#include "math/mesh/RkDelaunay.h"

#include "math/mesh/CdtFlatInsertion.h"
#include "math/mesh/OrderKeys.h"
#include "math/mesh/RkDelaunayDetail.h"
#include "math/mesh/RkExactPredicates.h"
#include "math/mesh/RkWqdGeoFunc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>

namespace WqdTriMesh {

using namespace cdt_detail;

namespace {

bool CdtIsFinite(CRkPoint3d const& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// The cell of v on an axis of cells cell wide: floor(v / cell), held to plus or minus 2^62 (NaN in cell 0).
int64_t CdtCellIndex(double v, double cell) {
    const double q = v / cell;
    constexpr double kLimit = 0x1p62;
    // A double of magnitude 2^52 or more is whole: q and its floor compare alike with the limits.
    if (!(q > -kLimit))
        return q != q ? 0 : -(int64_t(1) << 62);
    if (q > kLimit)
        return int64_t(1) << 62;
    // The floor by truncation, one less where that rounded up (a negative q with a fraction): exact,
    // and without the longer sequence std::floor takes on processors without a rounding instruction.
    const int64_t whole = static_cast<int64_t>(q);
    return static_cast<double>(whole) > q ? whole - 1 : whole;
}

// WQDCommFunc::CompDouble2 (0 when a and b are equal or less than tol apart, else -1 or 1 as a is
// below or above b), here where the compiler can inline it: the vertex order and the near-vertex
// search call it for every comparison.
inline int CdtCompDouble(double a, double b, double tol) {
    if (a == b || std::fabs(a - b) < tol)
        return 0;
    return a > b ? 1 : -1;
}

// A vertex's key in the triangulator's vertex order, compared as four unsigned numbers.
struct CdtPlanKey {
    uint64_t k[4];
    _sVertex* v;

    CdtPlanKey(CompVertex2D const& order, _sVertex* p)
        : k{DoubleOrderBits(order.Cell(p->x)), DoubleOrderBits(order.Cell(p->y)), DoubleOrderBits(p->x), DoubleOrderBits(p->y)},
          v(p) {}
    bool operator<(CdtPlanKey const& o) const {
        return std::lexicographical_compare(k, k + 4, o.k, o.k + 4);
    }
    bool SamePlace(CdtPlanKey const& o) const { return k[2] == o.k[2] && k[3] == o.k[3]; }
};

}  // namespace

double CompVertex2D::Cell(double v) const {
    return ToleranceCell(v, dTol);
}

bool CompVertex2D::operator()(CRkPoint3d const* a, CRkPoint3d const* b) const {
    // Cell by cell, so that most comparisons round only the x coordinates.
    uint64_t ka = DoubleOrderBits(Cell(a->x)), kb = DoubleOrderBits(Cell(b->x));
    if (ka != kb)
        return ka < kb;
    ka = DoubleOrderBits(Cell(a->y));
    kb = DoubleOrderBits(Cell(b->y));
    if (ka != kb)
        return ka < kb;
    ka = DoubleOrderBits(a->x);
    kb = DoubleOrderBits(b->x);
    if (ka != kb)
        return ka < kb;
    return DoubleOrderBits(a->y) < DoubleOrderBits(b->y);
}

bool CompVertex2D::SamePlace(CRkPoint3d const* a, CRkPoint3d const* b) {
    return DoubleOrderBits(a->x) == DoubleOrderBits(b->x) && DoubleOrderBits(a->y) == DoubleOrderBits(b->y);
}

// --- the triangulator's vertex set ---

DelaunayVertexSet::const_iterator DelaunayVertexSet::find(_sVertex* v) const {
    Settle();
    auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), v, m_order);
    if (at == m_sorted.end() || m_order(v, *at))
        return end();
    return m_sorted.data() + (at - m_sorted.begin());
}

size_t DelaunayVertexSet::erase(_sVertex* v) {
    const_iterator at = find(v);
    if (at == end())
        return 0;
    erase(at);
    return 1;
}

DelaunayVertexSet::const_iterator DelaunayVertexSet::erase(const_iterator pos) {
    const auto at = pos - m_sorted.data();
    m_sorted.erase(m_sorted.begin() + at);
    return m_sorted.data() + at;
}

void DelaunayVertexSet::SettlePending() const {
    if (m_pending.size() <= 8) {
        // A few into many: each put in place by a search, as the ordered set takes them.
        for (_sVertex* v : m_pending) {
            auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), v, m_order);
            if (at == m_sorted.end() || m_order(v, *at))
                m_sorted.insert(at, v);
        }
        m_pending.clear();
        return;
    }
    // Sorted by key, in the order they came among equal keys; the first at each plan position stays,
    // unless a held vertex is there.
    std::vector<CdtPlanKey> keyed;
    keyed.reserve(m_pending.size());
    for (_sVertex* v : m_pending)
        keyed.emplace_back(m_order, v);
    std::stable_sort(keyed.begin(), keyed.end());
    std::vector<_sVertex*> merged;
    merged.reserve(m_sorted.size() + keyed.size());
    size_t i = 0;
    for (size_t j = 0; j < keyed.size(); ++j) {
        if (j > 0 && keyed[j].SamePlace(keyed[j - 1]))
            continue;
        bool held = false;
        for (; i < m_sorted.size(); ++i) {
            const CdtPlanKey h(m_order, m_sorted[i]);
            if (keyed[j] < h)
                break;
            merged.push_back(m_sorted[i]);
            if (h.SamePlace(keyed[j])) {
                held = true;
                ++i;
                break;
            }
        }
        if (!held)
            merged.push_back(keyed[j].v);
    }
    merged.insert(merged.end(), m_sorted.begin() + static_cast<std::ptrdiff_t>(i), m_sorted.end());
    m_sorted.swap(merged);
    m_pending.clear();
}

void DelaunayVertexSet::Recall() const {
    // The store's vertices go through the sorting-in as the insertions in creation order would; those
    // inserted since the set was set aside come after them. Nothing changes when storage cannot be had.
    std::vector<_sVertex*> noted = VerticesMadeBefore(*m_asideIn, m_asideBelow, {});
    m_pending.swap(noted);
    try {
        SettlePending();
    } catch (...) {
        m_pending.swap(noted);
        m_sorted.clear();
        throw;
    }
    m_pending.swap(noted);
    m_asideIn = nullptr;
}

std::vector<_sVertex*> VerticesMadeBefore(CRkMeshData const& store, uint64_t below, std::vector<_sVertex*> const& skip) {
    auto skipped = [&skip](_sVertex* v) { return std::find(skip.begin(), skip.end(), v) != skip.end(); };
    // The numbers below a number taken before the store made many triangles are about as many as its
    // vertices: each vertex is put at its number (the numbers of one store are distinct), which orders them
    // without sorting. The records lie anywhere: each is asked for some vertices ahead.
    if (below <= 2 * static_cast<uint64_t>(store.setVertex.size()) + 64) {
        std::vector<_sVertex*> at(static_cast<size_t>(below), nullptr);
        constexpr int kAhead = 8;
        auto ahead = store.setVertex.begin();
        for (int k = 0; k < kAhead && ahead != store.setVertex.end(); ++k)
            ++ahead;
        for (_sVertex* v : store.setVertex) {
            if (ahead != store.setVertex.end()) {
                __builtin_prefetch(&(*ahead)->nSerial);
                ++ahead;
            }
            if (v->nSerial < below && !skipped(v))
                at[static_cast<size_t>(v->nSerial)] = v;
        }
        std::vector<_sVertex*> out;
        out.reserve(store.setVertex.size());
        for (_sVertex* v : at) {
            if (v)
                out.push_back(v);
        }
        return out;
    }
    std::vector<std::pair<uint64_t, _sVertex*>> made;
    made.reserve(store.setVertex.size());
    for (_sVertex* v : store.setVertex) {
        if (v->nSerial < below && !skipped(v))
            made.emplace_back(v->nSerial, v);
    }
    std::sort(made.begin(), made.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<_sVertex*> out;
    out.reserve(made.size());
    for (auto const& m : made)
        out.push_back(m.second);
    return out;
}

bool DelaunayVertexSet::KeptMeetsDropped(std::vector<_sVertex*> const& dropped, std::vector<char> const& keep) const {
    using Place = std::pair<uint64_t, uint64_t>;
    auto placeOf = [](_sVertex const* v) { return Place(DoubleOrderBits(v->x), DoubleOrderBits(v->y)); };
    std::vector<Place> places;
    places.reserve(dropped.size());
    for (_sVertex const* v : dropped)
        places.push_back(placeOf(v));
    auto hashOf = [](Place const& p) { return ((p.first * 0x9E3779B97F4A7C15ULL) ^ p.second) * 0xD6E8FEB86659FD93ULL; };
    // A bit per hashed place, about sixteen bits a dropped place (small enough to stay in the cache),
    // tells most kept vertices apart from every dropped one without a look into the places.
    int bitsLog2 = 6;
    while (bitsLog2 < 30 && (size_t{1} << bitsLog2) < 16 * places.size())
        ++bitsLog2;
    auto bitOf = [bitsLog2, &hashOf](Place const& p) { return static_cast<size_t>(hashOf(p) >> (64 - bitsLog2)); };
    std::vector<uint64_t> bits((size_t{1} << bitsLog2) / 64, 0);
    // The places by hash in an open-addressing table (a slot holds a place's index plus one, 0 when
    // empty; at most half the slots taken), found without sorting them.
    size_t slots = 16;
    while (slots < 2 * places.size())
        slots <<= 1;
    std::vector<uint32_t> table(slots, 0);
    auto homeOf = [slots, &hashOf](Place const& p) { return static_cast<size_t>(hashOf(p) >> 17) & (slots - 1); };
    for (size_t n = 0; n < places.size(); ++n) {
        const size_t b = bitOf(places[n]);
        bits[b >> 6] |= uint64_t(1) << (b & 63);
        size_t at = homeOf(places[n]);
        while (table[at] != 0)
            at = (at + 1) & (slots - 1);
        table[at] = static_cast<uint32_t>(n + 1);
    }
    auto held = [&](Place const& p) {
        for (size_t at = homeOf(p); table[at] != 0; at = (at + 1) & (slots - 1)) {
            if (places[table[at] - 1] == p)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < m_pending.size(); ++i) {
        if (!keep[i])
            continue;
        const Place p = placeOf(m_pending[i]);
        const size_t b = bitOf(p);
        if (((bits[b >> 6] >> (b & 63)) & 1u) && held(p))
            return true;
    }
    return false;
}

CRkDelaunay::CRkDelaunay(CRkMeshData& mesh, double dTol) : pMesh(&mesh), setVertex(CompVertex2D(dTol)) {
    // Cells twice the tolerance wide: two points within the tolerance are in neighbouring cells
    // whatever the rounding of the division.
    dGridCell = dTol > 0.0 ? 2.0 * dTol : 1.0;
    for (_sVertex* v : mesh.setVertex) {
        GridInsert(v);
        mFixed.insert(v);
        mPreexisting.insert(v);
    }
    // The store's vertices went in in the store's order.
    if (!mesh.setVertex.empty())
        bGridInCreationOrder = false;
}

CRkDelaunay::~CRkDelaunay() {
    for (CRkPolyLine* hole : vecHole)
        delete hole;
}

void CRkDelaunay::Reset() {
    pMesh->ClearAllData();
    ptOrigin = CRkPoint3d();
    pSuper[0] = pSuper[1] = pSuper[2] = nullptr;
    plOutline = CRkPolyLine();
    for (CRkPolyLine* hole : vecHole)
        delete hole;
    vecHole.clear();
    vecSeg.clear();
    mSegStore.clear();
    setVertex.clear();
    // The grid keeps its table: its cells are emptied (the records are gone, only compared by address).
    // A grid set aside is simply forgotten.
    vecGridSetAside = {};
    bGridSetAside = false;
    bGridInStore = false;
    bGridInCreationOrder = true;
    nGridLastSerial = 0;
    mVertexGrid.EraseIf([](_sVertex*) { return true; });
    mFixed.clear();
    mPreexisting.clear();
    mAbsorbed.clear();
    mSegCarrier.clear();
    mConstrained.clear();
    nCavityStamp = 0;
    pHint = nullptr;
    vecHintGrid.clear();
    nHintCells = 0;
    bFlatInserted = false;
    bFlatAcrossHeld = false;
    vecOuter.clear();
}

// --- vertices ---

void CRkDelaunay::SetGridAside(bool bTableToEdges) {
    if (bGridSetAside)
        return;
    HandedStorage table;
    vecGridSetAside = mVertexGrid.ReleaseVertices(bTableToEdges ? &table : nullptr);
    bGridSetAside = true;
    HandGridTableOver(table);
}

void CRkDelaunay::HandGridTableOver(HandedStorage table) {
    // A small table is freed: the heap serves it from memory it reuses anyway, and held through the
    // point insertion it would only add to the peak of a small triangulation.
    constexpr size_t kHandedFrom = size_t(1) << 20;
    if (table.nBytes >= kHandedFrom)
        pMesh->AdoptEdgeStorage(table);
    else
        ::operator delete(table.pData);
}

void CRkDelaunay::SetGridAsideForInsertion() {
    // The grid holds only vertices of the store, none twice, and never the super triangle's corners; when
    // they went in in creation order and the counts agree, it holds every other vertex of the store, and
    // the store's vertices made so far, the corners left out, in creation order make the same grid again.
    // No vertex is made or deleted without the grid being made again first, so the list can be had from
    // the store whenever the grid is next wanted.
    const bool bAsStore = !bGridSetAside && !bGridInStore && bGridInCreationOrder && mPreexisting.empty() &&
                          pSuper[0] && pSuper[1] && pSuper[2] && mVertexGrid.Size() + 3 == pMesh->setVertex.size();
    if (!bAsStore) {
        SetGridAside(true);
        return;
    }
    HandedStorage table;
    mVertexGrid.ReleaseStorage(&table);
    vecGridSetAside = std::vector<_sVertex*>();
    bGridSetAside = true;
    vecInStoreSkip.assign(pSuper, pSuper + 3);
    nInStoreBelow = pMesh->NextSerial();
    bGridInStore = true;
    HandGridTableOver(table);
}

cdt_detail::CdtVertexGrid& CRkDelaunay::Grid() const {
    if (bGridSetAside)
        RemakeGrid();
    return mVertexGrid;
}

void CRkDelaunay::TakeGridListBack() const {
    if (!bGridInStore)
        return;
    vecGridSetAside = VerticesMadeBefore(*pMesh, nInStoreBelow, vecInStoreSkip);
    bGridInStore = false;
}

bool CRkDelaunay::SetListsAsideInStore() {
    constexpr size_t kListsAsideFrom = 4096;
    if (!bGridInCreationOrder || !mPreexisting.empty() || setVertex.IsSetAside())
        return false;
    for (_sVertex const* corner : pSuper) {
        if (!corner || !corner->setTri.empty())
            return false;
    }
    if (!bGridSetAside && !bBuildIndex)
        return false;
    SetGridAside();
    // The grid holds no vertex twice and only vertices of the store; the vertex set, the same vertices and
    // the super triangle's corners, inserted in creation order (the grid's were). Equal counts then mean
    // the same vertices. A grid set aside in the store already holds every vertex of the store but the
    // corners (no vertex was made or deleted since).
    if (bGridInStore && pMesh->setVertex.size() < 3)
        return false;
    const size_t listed = bGridInStore ? pMesh->setVertex.size() - 3 : vecGridSetAside.size();
    if (listed <= kListsAsideFrom || pMesh->setVertex.size() != listed + 3 || setVertex.NotedCount() != listed + 3)
        return false;
    vecInStoreSkip.assign(pSuper, pSuper + 3);
    nInStoreBelow = pMesh->NextSerial();
    vecGridSetAside = std::vector<_sVertex*>();
    setVertex.SetAsideIn(pMesh, nInStoreBelow);
    bGridInStore = true;
    return true;
}

void CRkDelaunay::RemakeGrid() const {
    TakeGridListBack();
    bGridSetAside = false;
    for (_sVertex* v : vecGridSetAside) {
        const CellKey k = CellOf(v->x, v->y);
        mVertexGrid.Insert(k.i, k.j, v);
    }
    vecGridSetAside = {};
}

// Inlined: the points' adding asks for four cells a point (three in the near-vertex search, one in the
// grid), and the call cost about as much as the two divisions.
[[gnu::always_inline]] inline CRkDelaunay::CellKey CRkDelaunay::CellOf(double x, double y) const {
    return CellKey{CdtCellIndex(x, dGridCell), CdtCellIndex(y, dGridCell)};
}

void CRkDelaunay::GridInsert(_sVertex* v) {
    if (v->nSerial <= nGridLastSerial)
        bGridInCreationOrder = false;
    nGridLastSerial = v->nSerial;
    const CellKey k = CellOf(v->x, v->y);
    Grid().Insert(k.i, k.j, v);
}

void CRkDelaunay::GridErase(_sVertex* v) {
    const CellKey k = CellOf(v->x, v->y);
    Grid().Erase(k.i, k.j, v);
}

void CRkDelaunay::EraseFromSetVertex(_sVertex* v) {
    // The set holds one vertex at a plan position: v, or one that came there before it.
    auto it = setVertex.find(v);
    if (it != setVertex.end() && *it == v)
        setVertex.erase(it);
}

_sVertex* CRkDelaunay::FindNearVertex(CRkPoint3d const& pt, bool bFixedFirst) const {
    const double tol = Tolerance();
    const CellKey centre = CellOf(pt.x, pt.y);
    // A vertex within the tolerance on an axis lies between pt - reach and pt + reach (reach a hair
    // above the tolerance covers the rounding of the difference); the cell index grows with the
    // coordinate, so the cells outside the cells of those bounds hold no candidate and are not looked
    // up. The cells left are visited in the same order as all nine would be. Without a positive
    // tolerance only a point at pt itself is near, in the centre cell.
    const double reach = tol > 0.0 ? tol * (1.0 + 0x1p-20) : 0.0;
    const CellKey lo = reach > 0.0 ? CellOf(pt.x - reach, pt.y - reach) : centre;
    const CellKey hi = reach > 0.0 ? CellOf(pt.x + reach, pt.y + reach) : centre;
    _sVertex* best = nullptr;
    bool bestFixed = false;
    double bestDist = 0.0;
    for (int64_t di = -1; di <= 1; ++di) {
        if (centre.i + di < lo.i || centre.i + di > hi.i)
            continue;
        for (int64_t dj = -1; dj <= 1; ++dj) {
            if (centre.j + dj < lo.j || centre.j + dj > hi.j)
                continue;
            Grid().ForEach(centre.i + di, centre.j + dj, [&](_sVertex* v) {
                if (CdtCompDouble(v->x, pt.x, tol) != 0 || CdtCompDouble(v->y, pt.y, tol) != 0)
                    return;
                const bool fixed = bFixedFirst && mFixed.count(v) != 0;
                const double dist = (v->x - pt.x) * (v->x - pt.x) + (v->y - pt.y) * (v->y - pt.y);
                if (!best || (fixed && !bestFixed) || (fixed == bestFixed && dist < bestDist)) {
                    best = v;
                    bestFixed = fixed;
                    bestDist = dist;
                }
            });
        }
    }
    return best;
}

_sVertex* CRkDelaunay::NewVertex(CRkPoint3d const& pt, int nTag) {
    _sVertex* v = pMesh->NewVertexRecord(pt);
    v->nID = nTag;
    // Noted in the store's vertex set and sorted in with the others there before the set is next read
    // (after the vertices at the same key, as a plain insertion puts it); merging goes by the grid.
    pMesh->setVertex.insert_deferred(v);
    // A point without finite x and y is kept as given but left out of the triangulation: it must not
    // stretch the extents the super triangle is made from.
    if (CdtIsFinite(pt))
        pMesh->UpdateExtent(*v);
    setVertex.insert(v);
    GridInsert(v);
    return v;
}

void CRkDelaunay::MoveToConstraint(_sVertex* v, CRkPoint3d const& pt) {
    // A vertex found in the grid was put into the vertex set and not taken out since: the set holds it,
    // or one at its plan position that came first. Taking it out and putting it back at the same plan
    // position leaves the set as it was, so that is only done when the vertex moves in plan.
    const bool bMovesInPlan = !(pt.x == v->x && pt.y == v->y);
    GridErase(v);
    if (bMovesInPlan)
        EraseFromSetVertex(v);
    pMesh->MoveVertex(v, pt);
    // Plain vertices now within the tolerance of the new position merge into it (no constraint vertex
    // is: the point would have been given to it instead).
    while (_sVertex* other = FindNearVertex(pt, false)) {
        GridErase(other);
        EraseFromSetVertex(other);
        mAbsorbed.insert(other);
    }
    GridInsert(v);
    if (bMovesInPlan)
        setVertex.insert(v);
}

_sVertex* CRkDelaunay::AddPoint(CRkPoint3d const& pt, int nTag, PointKind eKind) {
    _sVertex* v = FindNearVertex(pt, eKind != PointKind::Plain);
    if (!v) {
        v = NewVertex(pt, nTag);
    } else {
        if (mPreexisting.erase(v))
            setVertex.insert(v);
        if (eKind == PointKind::Given && !mFixed.count(v))
            MoveToConstraint(v, pt);
    }
    if (eKind != PointKind::Plain)
        mFixed.insert(v);
    return v;
}

_sVertex* CRkDelaunay::AddVertex(CRkPoint3d const& pt) {
    return AddPoint(pt, -1, PointKind::Plain);
}

_sVertex* CRkDelaunay::AddVertex(CRkPoint3d const& pt, int nTag) {
    return AddPoint(pt, nTag, PointKind::Plain);
}

template <class TagOf>
std::vector<_sVertex*> CRkDelaunay::AddChain(std::vector<CRkPoint3d> const& pts, bool bClosed, int nKind, TagOf tagOf) {
    std::vector<_sVertex*> verts;
    verts.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        verts.push_back(AddPoint(pts[i], tagOf(i), PointKind::Given));
    auto append = [&](_sVertex* a, _sVertex* b) {
        if (a == b)
            return;
        _sSeg* seg = NewSeg(a, b);
        vecSeg.push_back(seg);
        if (nKind >= 0)
            RecordOf(seg).nKind = nKind;
    };
    for (size_t i = 0; i + 1 < verts.size(); ++i)
        append(verts[i], verts[i + 1]);
    if (bClosed)
        append(verts.back(), verts.front());
    return verts;
}

int CRkDelaunay::SegKind(_sSeg const* seg) const {
    return RecordOf(seg).nKind;
}

CRkDelaunay::Carrier CRkDelaunay::SegCarrier(_sSeg const* seg) const {
    if (mSegCarrier.empty())
        return Carrier{*seg->pVer1, *seg->pVer2};
    auto found = mSegCarrier.find(seg);
    return found == mSegCarrier.end() ? Carrier{*seg->pVer1, *seg->pVer2} : found->second;
}

bool CRkDelaunay::AddSegYS(std::vector<CRkPoint3d> const& pts, int nTag, bool bClosed) {
    if (pts.size() < 2)
        return false;
    AddChain(pts, bClosed, -1, [nTag](size_t) { return nTag; });
    return true;
}

bool CRkDelaunay::AddSegYS(std::vector<CRkPoint3d> const& pts, bool bClosed, bool bEndTag) {
    if (pts.size() < 2)
        return false;
    const size_t last = pts.size() - 1;
    AddChain(pts, bClosed, -1, [bEndTag, last](size_t i) { return bEndTag ? ((i == 0 || i == last) ? 1 : 0) : -1; });
    return true;
}

bool CRkDelaunay::AddHoleLine(std::vector<CRkPoint3d> const& pts) {
    if (pts.size() < 3)
        return false;
    const int kind = static_cast<int>(vecHole.size()) + 1;
    AddChain(pts, true, kind, [](size_t) { return -1; });
    CRkPolyLine* hole = new CRkPolyLine;
    hole->vecVertex = pts;
    hole->SetClosed(true);
    vecHole.push_back(hole);
    return true;
}

bool CRkDelaunay::SetOutlineTagged(std::vector<CRkPoint3d> const& pts, int nTag, bool bTagged) {
    if (pts.size() < 3)
        return false;
    // Only the last outline set trims; an earlier one stays a constraint line.
    for (_sSeg const* seg : vecSeg) {
        if (RecordOf(seg).nKind == 0)
            RecordOf(seg).nKind = -1;
    }
    const int tag = bTagged ? nTag : -1;
    const std::vector<_sVertex*> verts = AddChain(pts, true, 0, [tag](size_t) { return tag; });
    // The outline's vertices are the positions of its vertices in order, runs of one vertex as one.
    std::vector<CRkPoint3d> kept;
    _sVertex* previous = nullptr;
    for (_sVertex* v : verts) {
        if (v != previous)
            kept.push_back(*v);
        previous = v;
    }
    plOutline.vecVertex = kept;
    return true;
}

bool CRkDelaunay::SetOutline(std::vector<CRkPoint3d> const& pts) {
    return SetOutlineTagged(pts, -1, false);
}

bool CRkDelaunay::SetOutline(std::vector<CRkPoint3d> const& pts, int nTag) {
    return SetOutlineTagged(pts, nTag, true);
}

void CRkDelaunay::SetIsCheckYS(bool b) {
    bCheckYS = b;
}

std::vector<_sVertex*> CRkDelaunay::LiveVertices(std::vector<double>* xy) const {
    std::vector<_sVertex*> live;
    live.reserve(pMesh->setVertex.size());
    if (xy) {
        xy->clear();
        xy->reserve(2 * (pMesh->setVertex.size() + 3));
        xy->resize(6, 0.0);
    }
    const bool bAnyAbsorbed = !mAbsorbed.empty();
    // In the set's order, which is not the records' order in memory: each is asked for ahead.
    constexpr int kAhead = 8;
    auto ahead = pMesh->setVertex.begin();
    for (int k = 0; k < kAhead && ahead != pMesh->setVertex.end(); ++k)
        ++ahead;
    for (_sVertex* v : pMesh->setVertex) {
        if (ahead != pMesh->setVertex.end()) {
            __builtin_prefetch(*ahead);
            ++ahead;
        }
        if (CdtIsFinite(*v) && !(bAnyAbsorbed && mAbsorbed.count(v))) {
            live.push_back(v);
            if (xy) {
                xy->push_back(v->x);
                xy->push_back(v->y);
            }
        }
    }
    return live;
}

// --- point insertion ---

void CRkDelaunay::SetTriBound() {
    const CRkPoint3d mn = pMesh->ptMin, mx = pMesh->ptMax;
    const double w = std::max(mx.x - mn.x, mx.y - mn.y);
    const double cx = (mn.x + mx.x) / 2.0, cy = (mn.y + mx.y) / 2.0;
    if (!(w > 0.0) || !std::isfinite(w) || !std::isfinite(cx) || !std::isfinite(cy))
        throw -1;
    const CRkPoint3d corners[3] = {{cx - 2.0 * w, cy - w, 0.0}, {cx, cy + 2.0 * w, 0.0}, {cx + 2.0 * w, cy - w, 0.0}};
    // The corners are far from every point: they are made directly, never merged.
    for (int k = 0; k < 3; ++k) {
        pSuper[k] = pMesh->NewVertexRecord(corners[k]);
        pMesh->setVertex.insert_deferred(pSuper[k]);
        pMesh->UpdateExtent(*pSuper[k]);
        setVertex.insert(pSuper[k]);
    }
    pHint = pMesh->AddTri(pSuper[2], pSuper[1], pSuper[0]);
    if (!pHint)
        throw -1;
}

void CRkDelaunay::ResetHints() {
    pHint = nullptr;
    vecHintGrid.clear();
    nHintCells = 0;
    const CRkPoint3d mn = pMesh->ptMin, mx = pMesh->ptMax;
    const double w = std::max(mx.x - mn.x, mx.y - mn.y);
    const double n = static_cast<double>(pMesh->setVertex.size());
    if (!(w > 0.0) || !std::isfinite(w) || n < 64.0)
        return;
    nHintCells = static_cast<long>(std::min(std::ceil(std::sqrt(n / 4.0)), 4096.0));
    dHintCell = w / static_cast<double>(nHintCells);
    ptHintMin = mn;
    vecHintGrid.assign(static_cast<size_t>(nHintCells * nHintCells), nullptr);
}

void CRkDelaunay::NoteHint(_sVertex* v, _sTri* t) {
    pHint = t;
    if (nHintCells == 0)
        return;
    const long i = std::clamp(static_cast<long>((v->x - ptHintMin.x) / dHintCell), 0L, nHintCells - 1);
    const long j = std::clamp(static_cast<long>((v->y - ptHintMin.y) / dHintCell), 0L, nHintCells - 1);
    vecHintGrid[static_cast<size_t>(i * nHintCells + j)] = v;
}

_sTri* CRkDelaunay::HintFor(double x, double y) const {
    // Vertices keep triangles while points are inserted, so a noted vertex always has one.
    if (nHintCells > 0 && std::isfinite(x) && std::isfinite(y)) {
        const long ci = std::clamp(static_cast<long>((x - ptHintMin.x) / dHintCell), 0L, nHintCells - 1);
        const long cj = std::clamp(static_cast<long>((y - ptHintMin.y) / dHintCell), 0L, nHintCells - 1);
        for (long ring = 0; ring <= 2; ++ring) {
            for (long i = ci - ring; i <= ci + ring; ++i) {
                for (long j = cj - ring; j <= cj + ring; ++j) {
                    if (i < 0 || j < 0 || i >= nHintCells || j >= nHintCells ||
                        (std::labs(i - ci) != ring && std::labs(j - cj) != ring))
                        continue;
                    _sVertex const* v = vecHintGrid[static_cast<size_t>(i * nHintCells + j)];
                    if (v && !v->setTri.empty())
                        return *v->setTri.begin();
                }
            }
        }
    }
    if (pHint && pMesh->setTri.count(pHint))
        return pHint;
    return nullptr;
}

_sTri* CRkDelaunay::FindTri(double x, double y) const {
    if (pMesh->setTri.empty())
        return nullptr;
    _sTri* t = HintFor(x, y);
    return LocateFrom(t ? t : *pMesh->setTri.begin(), x, y);
}

_sTri* CRkDelaunay::LocateFrom(_sTri* t, double x, double y) const {
    // A visibility walk by exact orientation, trying the edges from a rotating start so that it cannot
    // circle; capped, then a scan of every triangle.
    const size_t cap = pMesh->TriCount() + 8;
    for (size_t step = 0; step < cap; ++step) {
        _sTri* next = nullptr;
        bool outside = false;
        for (int i = 0; i < 3 && !outside; ++i) {
            const int k = static_cast<int>((step + static_cast<size_t>(i)) % 3);
            _sVertex const* a = t->pVer[k];
            _sVertex const* b = t->pVer[(k + 1) % 3];
            if (RkWqdGeo::Orient2D(a->x, a->y, b->x, b->y, x, y) < 0) {
                outside = true;
                next = CdtAcross(t, k);
            }
        }
        if (!outside)
            return t;
        if (!next)
            return nullptr;
        t = next;
    }
    return pMesh->FindTriFrom(0, [x, y](_sTri const* s) {
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            _sVertex const* a = s->pVer[k];
            _sVertex const* b = s->pVer[(k + 1) % 3];
            inside = RkWqdGeo::Orient2D(a->x, a->y, b->x, b->y, x, y) >= 0;
        }
        return inside;
    });
}

void CRkDelaunay::FindCircumTri(_sVertex const* v, _sTri* t, std::vector<_sTri*>& cavity) {
    // Depth-first flood in the order edge 0, edge 1, edge 2, with an explicit stack; a triangle joins
    // when v lies inside or on its circumcircle (exactly decided).
    ++nCavityStamp;
    std::vector<_sTri*> stack{t};
    while (!stack.empty()) {
        _sTri* cur = stack.back();
        stack.pop_back();
        if (!cur || cur->nVisit == nCavityStamp)
            continue;
        if (RkWqdGeo::InCircle2D(*cur->pVer[0], *cur->pVer[1], *cur->pVer[2], *v) < 0)
            continue;
        cur->nVisit = nCavityStamp;
        cavity.push_back(cur);
        for (int k = 2; k >= 0; --k) {
            if (_sTri* across = CdtAcross(cur, k))
                stack.push_back(across);
        }
    }
}

bool CRkDelaunay::InsertPtIntoMesh(_sVertex* v) {
    _sTri* t = FindTri(v->x, v->y);
    if (!t)
        return false;
    // A vertex at the very plan position of one already in the mesh (the store may hold such pairs
    // differing in z) cannot be a corner of its own: it is left out.
    for (_sVertex const* c : t->pVer) {
        if (c->x == v->x && c->y == v->y)
            return false;
    }
    std::vector<_sTri*> cavity;
    FindCircumTri(v, t, cavity);
    // The cavity's boundary: the edges whose far side is not in the cavity, directed as in their
    // (counter-clockwise) triangle.
    std::vector<CdtVertexPair> boundary;
    for (_sTri* c : cavity) {
        for (int k = 0; k < 3; ++k) {
            _sTri const* across = CdtAcross(c, k);
            if (!across || across->nVisit != nCavityStamp)
                boundary.emplace_back(c->pVer[k], c->pVer[(k + 1) % 3]);
        }
    }
    if (boundary.empty())
        return false;
    for (_sTri* c : cavity)
        pMesh->DelTri(c);
    for (CdtVertexPair const& e : boundary) {
        if (_sTri* added = pMesh->AddTri(e.first, e.second, v))
            NoteHint(v, added);
    }
    return true;
}

bool CRkDelaunay::InsertAllFlat(std::vector<_sVertex*>& live, std::vector<double>& xy) {
    // The tables of a triangulation of few points are kept for the next one (a caller triangulating
    // many small sets in turn takes no storage for them again); those of a large one are freed before
    // the store is loaded, so that they are not held beside it.
    constexpr size_t kKeptTablesUpTo = 4096;
    const bool bKeep = live.size() <= kKeptTablesUpTo;
    const bool built = mFlat.Build(pSuper, live, xy.size() == 2 * (live.size() + 3) ? &xy : nullptr);
    xy = std::vector<double>();
    if (built) {
        // The flat arrays hold the vertices now; the list is not wanted again.
        live = std::vector<_sVertex*>();
        mFlat.Result(vecFlatVerts, vecFlatCorners, vecFlatAcross);
    }
    if (!bKeep) {
        // The triangle table's pages, written already, become the storage of the store's first triangle
        // records instead of going back to the system (the heap maps a table of tens of megabytes fresh
        // and unmaps it when it is freed, and the records would fault in as many new pages).
        pMesh->AdoptTriStorage(mFlat.HandOverTriStorage());
        mFlat = cdt_detail::CdtFlatInsertion();
    }
    if (!built)
        return false;
    // The super triangle the store holds is replaced by the whole result.
    pMesh->DelTri(pHint);
    pHint = nullptr;
    // The store's triangle and edge sets are filled once the constraints are recovered and the triangles
    // trimmed, rather than searched and changed for every triangle made and deleted on the way, and when
    // the flat lists and the link's own are given back, so that the sets' nodes are not taken beside them.
    pMesh->LinkTrisBulk(vecFlatVerts, vecFlatCorners, vecFlatAcross);
    // The trimming crosses from triangle to triangle: the flat insertion's sides across are kept for it
    // when the store holds the triangles in their order (the place of the triangle with creation number
    // n is n less the first one's).
    bFlatAcrossHeld = pMesh->m_setsDeferred && pMesh->m_deferredTris.size() == vecFlatAcross.size() / 3 &&
                      (plOutline.vecVertex.size() >= 3 || !vecHole.empty());
    // The trimming then learns from the store's log which of those triangles the recovery deletes.
    if (bFlatAcrossHeld) {
        pMesh->m_gonePlaces.clear();
        pMesh->m_logGonePlaces = true;
    }
    bFreeFlatAcross = !bKeep;
    if (!bKeep) {
        vecFlatVerts = std::vector<_sVertex*>();
        vecFlatCorners = std::vector<int32_t>();
        if (!bFlatAcrossHeld)
            vecFlatAcross = std::vector<int32_t>();
    }
    return true;
}

bool CRkDelaunay::InsertSplitting(_sVertex* v, _sTri* start) {
    _sTri* t = LocateFrom(start, v->x, v->y);
    if (!t)
        return false;
    int onEdge = -1;
    for (int k = 0; k < 3; ++k) {
        _sVertex const* a = t->pVer[k];
        _sVertex const* b = t->pVer[(k + 1) % 3];
        const int o = RkWqdGeo::Orient2D(*a, *b, *v);
        if (o < 0)
            return false;
        if (o == 0) {
            if (onEdge >= 0)
                return false;  // at a corner: not a new position
            onEdge = k;
        }
    }
    // The triangles split are not Delaunay in general: the flips test the recovery's triangles.
    bRecoverySplit = true;
    if (onEdge < 0) {
        _sVertex* c[3] = {t->pVer[0], t->pVer[1], t->pVer[2]};
        pMesh->DelTri(t);
        for (int k = 0; k < 3; ++k)
            AddRecoveryTri(c[k], c[(k + 1) % 3], v);
        return true;
    }
    // On an edge: both triangles beside it are halved; a constraint along it runs through v.
    _sVertex* a = t->pVer[onEdge];
    _sVertex* b = t->pVer[(onEdge + 1) % 3];
    _sTri* n = CdtAcross(t, onEdge);
    std::vector<int> kinds = Unconstrain(a, b);
    for (_sTri* side : {t, n}) {
        if (!side)
            continue;
        const int k = CdtEdgeOf(side, a, b);
        _sVertex* c[3] = {side->pVer[0], side->pVer[1], side->pVer[2]};
        pMesh->DelTri(side);
        AddRecoveryTri(c[(k + 1) % 3], c[(k + 2) % 3], v);
        AddRecoveryTri(c[(k + 2) % 3], c[k], v);
    }
    for (int kind : kinds) {
        Constrain(a, v, kind);
        Constrain(v, b, kind);
    }
    return true;
}

// --- trimming ---

bool CRkDelaunay::IsSuperTri(_sTri const* t) const {
    for (_sVertex const* v : t->pVer) {
        if (v == pSuper[0] || v == pSuper[1] || v == pSuper[2])
            return true;
    }
    return false;
}

namespace {

// A side across, as the crossing reads it: the place of the triangle across it (-1 for none), with
// kConstraintSide added when a constraint runs along it, so that one entry gives both.
constexpr int32_t kConstraintSide = int32_t(1) << 30;

// The sides across the places of a store whose sets are deferred (a place is a creation number less the
// first one's), three a place: the flat insertion's own sides for its triangles, a table of their own for
// the triangles made after it; and which places hold a triangle, a bit each (small enough to stay in the
// cache while the sides are read).
struct CrossSides {
    int32_t* pFlat = nullptr;
    size_t nFlat = 0;
    size_t nCount = 0;
    std::vector<int32_t> vecLater;
    std::vector<uint64_t> vecHeld;

    int32_t& At(size_t i, int k) {
        return i < nFlat ? pFlat[3 * i + static_cast<size_t>(k)] : vecLater[3 * (i - nFlat) + static_cast<size_t>(k)];
    }
    bool IsHeld(size_t j) const { return (vecHeld[j >> 6] >> (j & 63)) & 1u; }
};

using DeferredPlaces = std::deque<_sTri*>;

void SetBit(std::vector<uint64_t>& bits, size_t i) {
    bits[i >> 6] |= uint64_t(1) << (i & 63);
}

// Notes the sides of a flat insertion's triangle at place gone as stale: a side across is named by both
// its triangles, so the triangles beside one the recovery deleted are those it names.
void NoteBesideGone(CrossSides const& sides, size_t gone, std::vector<uint64_t>& stale) {
    for (int k = 0; k < 3; ++k) {
        const int32_t j = sides.pFlat[3 * gone + static_cast<size_t>(k)];
        if (j >= 0 && static_cast<size_t>(j) < sides.nFlat)
            SetBit(stale, static_cast<size_t>(j));
    }
}

// Notes which places hold a triangle, and which of the flat insertion's triangles may have a side whose
// triangle across is gone (stale), from the places the store logged as emptied when it holds them all:
// the flat insertion's places are all held but those (its triangles were made together), and the later
// places are looked at one by one. False, nothing noted, when the log does not account for every flat
// place emptied.
bool NoteHeldFromLog(DeferredPlaces const& slots, size_t heldCount, std::vector<uint32_t> const& gone,
                     CrossSides& sides, std::vector<uint64_t>& stale) {
    const size_t flatCount = sides.nFlat;
    sides.vecHeld.assign((sides.nCount + 63) / 64, 0);
    size_t laterHeld = 0;
    for (size_t i = flatCount; i < sides.nCount; ++i) {
        if (slots[i]) {
            SetBit(sides.vecHeld, i);
            ++laterHeld;
        }
    }
    if (heldCount < laterHeld || heldCount - laterHeld > flatCount)
        return false;
    size_t flatGone = 0;
    for (uint32_t p : gone)
        flatGone += p < flatCount ? 1 : 0;
    if (flatGone != flatCount - (heldCount - laterHeld))
        return false;
    for (size_t w = 0; w < flatCount / 64; ++w)
        sides.vecHeld[w] = ~uint64_t(0);
    for (size_t i = flatCount / 64 * 64; i < flatCount; ++i)
        SetBit(sides.vecHeld, i);
    stale.assign((flatCount + 63) / 64, 0);
    for (uint32_t p : gone) {
        if (p >= flatCount)
            continue;
        uint64_t& word = sides.vecHeld[p >> 6];
        const uint64_t bit = uint64_t(1) << (p & 63);
        // A place logged twice leaves some emptied place unaccounted for.
        if (!(word & bit))
            return false;
        word &= ~bit;
        NoteBesideGone(sides, p, stale);
    }
    return true;
}

// The same from a pass over every place.
void NoteHeldFromPlaces(DeferredPlaces const& slots, CrossSides& sides, std::vector<uint64_t>& stale) {
    sides.vecHeld.assign((sides.nCount + 63) / 64, 0);
    stale.assign((sides.nFlat + 63) / 64, 0);
    size_t i = 0;
    for (_sTri* t : slots) {
        if (t)
            SetBit(sides.vecHeld, i);
        else if (i < sides.nFlat)
            NoteBesideGone(sides, i, stale);
        ++i;
    }
}

// The place of a triangle linked to a vertex (every such triangle is held), or count for a creation
// number out of the places' range.
size_t HeldPlaceOf(_sTri const* t, uint64_t from, size_t count) {
    return t->nSerial >= from && t->nSerial - from < count ? static_cast<size_t>(t->nSerial - from) : count;
}

// The places the crossing starts from, the triangles at a super corner, in creation order (gathered from
// the corners' triangles rather than by looking at the corners of every triangle), each given place 0
// (outside everything) and noted as stale when it is the flat insertion's: only a triangle at two super
// corners has a side with nothing across (the super triangle's own sides).
std::vector<int32_t> GatherStarts(_sVertex* const super[3], uint64_t from, size_t flatCount,
                                  std::vector<int32_t>& place, std::vector<uint64_t>& stale) {
    const size_t count = place.size();
    std::vector<int32_t> starts;
    for (int c = 0; c < 3; ++c) {
        if (!super[c])
            continue;
        for (_sTri* t : super[c]->setTri) {
            const size_t i = HeldPlaceOf(t, from, count);
            if (i < count && place[i] < 0) {
                place[i] = 0;
                starts.push_back(static_cast<int32_t>(i));
                if (i < flatCount)
                    SetBit(stale, i);
            }
        }
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// Reads from the records the sides of the triangles made after the flat insertion, and those of the
// stale ones where nothing is across in the flat insertion's sides or the triangle there is gone.
void ReadSidesFromRecords(DeferredPlaces const& slots, uint64_t from, CrossSides& sides,
                          std::vector<uint64_t> const& stale) {
    const size_t count = sides.nCount, flatCount = sides.nFlat;
    auto placeOf = [from](_sTri const* n) -> int32_t { return n ? static_cast<int32_t>(n->nSerial - from) : -1; };
    auto fromRecords = [&](size_t i, _sTri const* t) {
        for (int k = 0; k < 3; ++k) {
            int32_t& n = sides.At(i, k);
            if (i >= flatCount || n < 0 || !sides.IsHeld(static_cast<size_t>(n)))
                n = placeOf(CdtAcross(t, k));
        }
    };
    for (size_t w = 0; w < stale.size(); ++w) {
        for (uint64_t bits = stale[w]; bits != 0; bits &= bits - 1) {
            const size_t i = 64 * w + static_cast<size_t>(std::countr_zero(bits));
            if (_sTri const* t = slots[i])
                fromRecords(i, t);
        }
    }
    // The records are asked for ahead: the triangle's edge slots, then the edges, then the creation
    // numbers of the triangles across (the word a triangle record shares with bMark, a cache line past
    // its start). The triangles the recovery made lie anywhere: their records take the places of those
    // it deleted.
    constexpr size_t kSlotsAhead = 24, kEdgesAhead = 16, kTrisAhead = 8;
    auto numberLine = [](_sTri const* n) { return reinterpret_cast<char const*>(n) + offsetof(_sTri, bMark); };
    for (size_t i = flatCount; i < count; ++i) {
        if (i + kSlotsAhead < count && slots[i + kSlotsAhead])
            __builtin_prefetch(&slots[i + kSlotsAhead]->pEdge);
        if (i + kEdgesAhead < count && slots[i + kEdgesAhead]) {
            for (_sEdge const* e : slots[i + kEdgesAhead]->pEdge) {
                if (e)
                    __builtin_prefetch(e);
            }
        }
        if (i + kTrisAhead < count && slots[i + kTrisAhead]) {
            for (_sEdge const* e : slots[i + kTrisAhead]->pEdge) {
                if (e && e->pTri1)
                    __builtin_prefetch(numberLine(e->pTri1));
                if (e && e->pTri2)
                    __builtin_prefetch(numberLine(e->pTri2));
            }
        }
        if (_sTri const* t = slots[i])
            fromRecords(i, t);
    }
}

// Marks the sides along a constraint, each constraint edge found among the triangles of one of its ends
// (a triangle with the edge as a side has both ends as corners), so that no pass reads the records of
// every triangle.
void MarkConstraintSides(CdtEdgeKinds const& constrained, uint64_t from, CrossSides& sides) {
    if (constrained.size() == 0)
        return;
    constrained.ForEachEdge([&](CdtVertexPair const& edge) {
        for (_sTri* t : edge.first->setTri) {
            for (int k = 0; k < 3; ++k) {
                if (CdtOrdered(t->pVer[k], t->pVer[(k + 1) % 3]) != edge)
                    continue;
                const size_t i = HeldPlaceOf(t, from, sides.nCount);
                if (i == sides.nCount)
                    continue;
                int32_t& n = sides.At(i, k);
                if (n >= 0)
                    n |= kConstraintSide;
            }
        }
    });
}

// Whether a triangle at place is deleted: outside the outline when the outline trims, or inside a hole
// (a triangle never reached keeps the place of one outside everything).
bool IsTrimmedPlace(int32_t place, bool outlineTrims) {
    const int32_t at = std::max(place, int32_t(0));
    return (at >> 1) != 0 || (outlineTrims && (at & 1) == 0);
}

// The place a triangle gets when it is reached from the one at place i (whose place is from) across its
// side k (side, as the sides table holds it): from, changed by the constraint along that side (an outline
// side toggles the lowest bit when the outline trims, a hole side that hole in the set).
template <class Toggle>
int32_t PlaceAcross(DeferredPlaces const& slots, CdtEdgeKinds const& constrained, bool outlineTrims, Toggle& toggle,
                    int32_t from, size_t i, int k, int32_t side) {
    if (!(side & kConstraintSide))
        return from;
    int32_t inOutline = from & 1, holes = from >> 1;
    if (std::vector<int> const* kinds = constrained.find(CdtOrdered(slots[i]->pVer[k], slots[i]->pVer[(k + 1) % 3]))) {
        for (int kind : *kinds) {
            if (kind == 0 && outlineTrims)
                inOutline ^= 1;
            else if (kind > 0)
                holes = toggle(holes, kind);
        }
    }
    return (holes << 1) | inOutline;
}

// The crossing itself, from the starting places to every place reached, breadth first: each place
// reached gets PlaceAcross of the one it is first reached from. The places reached that are trimmed get
// their bit in trimmed; the number of triangles reached is returned.
template <class Toggle>
size_t CrossPlaces(DeferredPlaces const& slots, CrossSides& sides, CdtEdgeKinds const& constrained,
                   std::vector<int32_t> const& starts, bool outlineTrims, Toggle& toggle,
                   std::vector<int32_t>& place, std::vector<uint64_t>& trimmed) {
    std::vector<int32_t> queue;
    queue.reserve(sides.nCount);
    queue.assign(starts.begin(), starts.end());
    size_t reached = starts.size();
    // The triangles queued lie anywhere in the lists: the sides of one some places ahead are asked for,
    // then the places of the triangles across them.
    constexpr size_t kSidesAhead = 16, kPlacesAhead = 8;
    for (size_t head = 0; head < queue.size(); ++head) {
        if (head + kSidesAhead < queue.size())
            __builtin_prefetch(&sides.At(static_cast<size_t>(queue[head + kSidesAhead]), 0));
        if (head + kPlacesAhead < queue.size()) {
            const size_t ahead = static_cast<size_t>(queue[head + kPlacesAhead]);
            for (int k = 0; k < 3; ++k) {
                const int32_t n = sides.At(ahead, k);
                if (n >= 0)
                    __builtin_prefetch(&place[static_cast<size_t>(n & ~kConstraintSide)]);
            }
        }
        const size_t i = static_cast<size_t>(queue[head]);
        for (int k = 0; k < 3; ++k) {
            const int32_t side = sides.At(i, k);
            if (side < 0)
                continue;
            const int32_t n = side & ~kConstraintSide;
            if (place[static_cast<size_t>(n)] >= 0)
                continue;
            const int32_t at = PlaceAcross(slots, constrained, outlineTrims, toggle, place[i], i, k, side);
            place[static_cast<size_t>(n)] = at;
            if (IsTrimmedPlace(at, outlineTrims))
                SetBit(trimmed, static_cast<size_t>(n));
            reached += sides.IsHeld(static_cast<size_t>(n)) ? 1 : 0;
            queue.push_back(n);
        }
    }
    return reached;
}

// The same crossing made in the order of the places, from the last to the first, rather than breadth
// first, whose front runs across the whole plane and so reads the sides and places out of order: the
// points went in sorted along x and the triangles beside one were mostly made about when it was, so a
// pass over the places reads them nearly in turn. The pass goes down from the last place because the
// crossing starts there: the triangles at the super corners, and along a long outline side, are mostly
// the recovery's, made last. Each place reached is crossed from when the pass comes to it, or at once
// when it is reached from a lower place after the pass has gone by it. Every side of every place
// reached is looked at, so a place reached already must hold what PlaceAcross gives it from there.
// When one does not (the constraints leave a gap, so that a triangle's place depends on the way it is
// reached) the answer is false and the caller crosses breadth first. When all agree, the places are
// those of the breadth-first crossing: the starts hold 0 in both, and every place that crossing reaches
// it reaches from one whose place agrees, across a side that agrees here. The places reached that are
// trimmed get their bit in trimmed; reached is set to the number of triangles reached.
template <class Toggle>
bool CrossPlacesInPlaceOrder(DeferredPlaces const& slots, CrossSides& sides, CdtEdgeKinds const& constrained,
                             size_t startCount, bool outlineTrims, Toggle& toggle, std::vector<int32_t>& place,
                             std::vector<uint64_t>& trimmed, size_t& reached) {
    reached = startCount;
    // Reached after the pass went by them, still to be crossed from. (Unsigned: a list of int32_t pushed
    // to here as well made GCC stop inlining that push into the flat insertion, in the same unity file.)
    std::vector<uint32_t> passed;
    auto crossFrom = [&](size_t i, size_t pass) {
        const int32_t from = place[i];
        int32_t const* const three = &sides.At(i, 0);
        for (int k = 0; k < 3; ++k) {
            const int32_t side = three[k];
            if (side < 0)
                continue;
            const int32_t n = side & ~kConstraintSide;
            const int32_t at =
                (side & kConstraintSide) ? PlaceAcross(slots, constrained, outlineTrims, toggle, from, i, k, side) : from;
            int32_t& there = place[static_cast<size_t>(n)];
            if (there >= 0) {
                if (there != at)
                    return false;
                continue;
            }
            there = at;
            if (IsTrimmedPlace(at, outlineTrims))
                SetBit(trimmed, static_cast<size_t>(n));
            reached += sides.IsHeld(static_cast<size_t>(n)) ? 1 : 0;
            if (static_cast<size_t>(n) > pass)
                passed.push_back(static_cast<uint32_t>(n));
        }
        return true;
    };
    for (size_t pass = sides.nCount; pass-- > 0;) {
        if (place[pass] < 0)
            continue;
        if (!crossFrom(pass, pass))
            return false;
        while (!passed.empty()) {
            const size_t i = static_cast<size_t>(passed.back());
            passed.pop_back();
            if (!crossFrom(i, pass))
                return false;
        }
    }
    return true;
}

// The triangles to delete, in the store's order: those the crossing started from and the trimmed ones.
// When the crossing reached every triangle held, they are the places it noted; otherwise every place is
// looked at.
void GatherDoomed(DeferredPlaces const& slots, size_t heldCount, size_t reached, std::vector<int32_t> const& starts,
                  std::vector<uint64_t>& trimmed, std::vector<int32_t> const& place, bool outlineTrims,
                  std::vector<_sTri*>& doomed) {
    if (reached == heldCount) {
        for (int32_t i : starts)
            SetBit(trimmed, static_cast<size_t>(i));
        for (size_t w = 0; w < trimmed.size(); ++w) {
            for (uint64_t bits = trimmed[w]; bits != 0; bits &= bits - 1) {
                if (_sTri* t = slots[64 * w + static_cast<size_t>(std::countr_zero(bits))])
                    doomed.push_back(t);
            }
        }
        return;
    }
    size_t i = 0;
    auto start = starts.begin();
    for (_sTri* t : slots) {
        const bool bStart = start != starts.end() && static_cast<size_t>(*start) == i;
        if (bStart)
            ++start;
        if (t && (bStart || IsTrimmedPlace(place[i], outlineTrims)))
            doomed.push_back(t);
        ++i;
    }
}

}  // namespace

template <class Toggle>
void CRkDelaunay::CrossFromSuper(bool outlineTrims, Toggle& toggle, std::vector<_sTri*>& doomed) {
    // The same crossing as RemoveOuterTriangles makes over the store's list of triangles, made over the
    // places the store holds its triangles in while the sets are deferred (null where the triangle was
    // deleted), in the same order. The side across a triangle from the flat insertion is the one the flat
    // insertion gave while both triangles are still held (a side has two triangles), so the triangle and
    // edge records are only read for the few triangles the recovery made or left beside one it deleted.
    DeferredPlaces const& slots = pMesh->m_deferredTris;
    const uint64_t from = pMesh->m_deferredFrom;
    const size_t heldCount = pMesh->m_deferredTriCount;
    CrossSides sides;
    sides.nCount = slots.size();
    sides.nFlat = std::min(vecFlatAcross.size() / 3, sides.nCount);
    sides.pFlat = vecFlatAcross.data();
    sides.vecLater.assign(3 * (sides.nCount - sides.nFlat), -1);
    std::vector<uint64_t> stale;
    {
        // The places the store logged as emptied since the flat insertion's triangles were linked; the
        // log is not kept for the deletions after the crossing.
        std::vector<uint32_t> gone;
        gone.swap(pMesh->m_gonePlaces);
        const bool logged = pMesh->m_logGonePlaces;
        pMesh->m_logGonePlaces = false;
        if (!logged || !NoteHeldFromLog(slots, heldCount, gone, sides, stale))
            NoteHeldFromPlaces(slots, sides, stale);
    }
    std::vector<int32_t> place(sides.nCount, -1);
    const std::vector<int32_t> starts = GatherStarts(pSuper, from, sides.nFlat, place, stale);
    ReadSidesFromRecords(slots, from, sides, stale);
    stale = std::vector<uint64_t>();
    MarkConstraintSides(mConstrained, from, sides);
    std::vector<uint64_t> trimmed((sides.nCount + 63) / 64, 0);
    size_t reached = 0;
    if (!CrossPlacesInPlaceOrder(slots, sides, mConstrained, starts.size(), outlineTrims, toggle, place, trimmed, reached)) {
        std::fill(place.begin(), place.end(), -1);
        for (int32_t i : starts)
            place[static_cast<size_t>(i)] = 0;
        std::fill(trimmed.begin(), trimmed.end(), 0);
        reached = CrossPlaces(slots, sides, mConstrained, starts, outlineTrims, toggle, place, trimmed);
    }
    GatherDoomed(slots, heldCount, reached, starts, trimmed, place, outlineTrims, doomed);
}

void CRkDelaunay::RemoveOuterTriangles() {
    const bool outlineTrims = plOutline.vecVertex.size() >= 3;
    std::vector<_sTri*> doomed;
    if (!outlineTrims && vecHole.empty()) {
        // The triangles at a super corner, in the store's triangle order (each corner's set is in that
        // order too): gathered from the corners instead of a pass over every triangle.
        for (_sVertex const* corner : pSuper) {
            if (corner)
                doomed.insert(doomed.end(), corner->setTri.begin(), corner->setTri.end());
        }
        std::sort(doomed.begin(), doomed.end(), RecordOrder());
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    } else {
        // Where each triangle lies: inside the outline or not, and inside which holes, found by crossing
        // from the super triangle (outside everything) to it; crossing an outline or hole edge toggles
        // that side, so overlapping or repeated sides count by parity, as a point-in-polygon ray does.
        // A triangle's place is one number: whether it is inside the outline (the lowest bit) and which
        // set of holes it is inside (the rest: a set numbered on first sight, 0 the empty one); -1 while
        // the crossing has not reached it. Few sets ever occur; each toggle is worked out once.
        std::vector<std::vector<int>> holeSets{std::vector<int>()};
        std::map<std::vector<int>, int32_t> holeSetIds{{std::vector<int>(), 0}};
        std::map<std::pair<int32_t, int>, int32_t> toggled;
        auto toggle = [&](int32_t id, int kind) -> int32_t {
            auto known = toggled.find({id, kind});
            if (known != toggled.end())
                return known->second;
            std::vector<int> holes = holeSets[static_cast<size_t>(id)];
            auto at = std::lower_bound(holes.begin(), holes.end(), kind);
            if (at != holes.end() && *at == kind)
                holes.erase(at);
            else
                holes.insert(at, kind);
            auto named = holeSetIds.emplace(holes, static_cast<int32_t>(holeSets.size()));
            if (named.second)
                holeSets.push_back(holes);
            toggled.emplace(std::make_pair(id, kind), named.first->second);
            return named.first->second;
        };
        // The constraint kinds by edge: every edge crossed is looked up.
        auto kindsAt = [&](CdtVertexPair const& edge) { return mConstrained.find(edge); };
        // A side holds a place and a mark below 2^31.
        if (bFlatAcrossHeld && pMesh->m_setsDeferred && pMesh->m_deferredTris.size() < (size_t{1} << 30)) {
            CrossFromSuper(outlineTrims, toggle, doomed);
            if (bKeepOuter) {
                vecOuter = std::move(doomed);
                return;
            }
            pMesh->DelTris(doomed);
            return;
        }
        std::vector<_sTri*> tris = pMesh->TrisInOrder();
        std::vector<int32_t> place(tris.size(), -1);
        std::vector<int32_t> queue;
        queue.reserve(tris.size());
        for (size_t i = 0; i < tris.size(); ++i) {
            tris[i]->nVisit = static_cast<int32_t>(i);
            if (IsSuperTri(tris[i])) {
                place[i] = 0;
                queue.push_back(static_cast<int32_t>(i));
            }
        }
        // From some thousands of triangles on, the index of the triangle across each edge (-1 for none)
        // and which edges are constraints (bit k of a triangle's mark for its edge k) are found in one
        // pass in the store's order, which is the order of the records in memory, rather than by a chase
        // through the triangle and edge records at every step of the crossing below, which reaches them
        // out of order. Fewer triangles are in the cache anyway: their neighbours and edges are looked
        // up as they are crossed.
        constexpr size_t kMarkFrom = 4096;
        const bool bMark = tris.size() >= kMarkFrom;
        std::vector<int32_t> across(bMark ? 3 * tris.size() : 0);
        std::vector<uint8_t> constrained(bMark ? tris.size() : 0, 0);
        const bool anyConstrained = mConstrained.size() != 0;
        // The edge records some triangles ahead are asked for, and then the triangles across them: the
        // records are where they were made, not in the order of the pass.
        constexpr size_t kEdgesAhead = 16, kTrisAhead = 8;
        for (size_t i = 0; i < across.size() / 3; ++i) {
            if (i + kEdgesAhead < tris.size()) {
                for (_sEdge const* e : tris[i + kEdgesAhead]->pEdge) {
                    if (e)
                        __builtin_prefetch(e);
                }
            }
            if (i + kTrisAhead < tris.size()) {
                for (_sEdge const* e : tris[i + kTrisAhead]->pEdge) {
                    if (e && e->pTri1)
                        __builtin_prefetch(&e->pTri1->nVisit);
                    if (e && e->pTri2)
                        __builtin_prefetch(&e->pTri2->nVisit);
                }
            }
            _sTri const* t = tris[i];
            for (int k = 0; k < 3; ++k) {
                _sTri const* n = CdtAcross(t, k);
                across[3 * i + static_cast<size_t>(k)] = n ? n->nVisit : -1;
                _sVertex* a = t->pVer[k];
                _sVertex* b = t->pVer[(k + 1) % 3];
                if (anyConstrained && mConstrained.MayEnd(a) && mConstrained.MayEnd(b) && kindsAt(CdtOrdered(a, b)))
                    constrained[i] |= static_cast<uint8_t>(1u << k);
            }
        }
        // The triangle across edge k of triangle i (its place in tris, -1 for none), and the kinds of
        // that edge when it is a constraint (null otherwise).
        auto acrossAt = [&](size_t i, int k) -> int32_t {
            if (bMark)
                return across[3 * i + static_cast<size_t>(k)];
            _sTri const* t = CdtAcross(tris[i], k);
            return t ? t->nVisit : -1;
        };
        auto edgeKinds = [&](size_t i, int k) -> std::vector<int> const* {
            if (bMark && !((constrained[i] >> k) & 1u))
                return nullptr;
            return kindsAt(CdtOrdered(tris[i]->pVer[k], tris[i]->pVer[(k + 1) % 3]));
        };
        // The triangles queued lie anywhere in the lists: the sides of one some places ahead are asked
        // for, then the places of the triangles across them.
        constexpr size_t kSidesAhead = 16, kPlacesAhead = 8;
        for (size_t head = 0; head < queue.size(); ++head) {
            if (bMark && head + kSidesAhead < queue.size())
                __builtin_prefetch(&across[3 * static_cast<size_t>(queue[head + kSidesAhead])]);
            if (bMark && head + kPlacesAhead < queue.size()) {
                int32_t const* sides = &across[3 * static_cast<size_t>(queue[head + kPlacesAhead])];
                for (int k = 0; k < 3; ++k) {
                    if (sides[k] >= 0)
                        __builtin_prefetch(&place[static_cast<size_t>(sides[k])]);
                }
            }
            const size_t i = static_cast<size_t>(queue[head]);
            for (int k = 0; k < 3; ++k) {
                const int32_t n = acrossAt(i, k);
                if (n < 0 || place[static_cast<size_t>(n)] >= 0)
                    continue;
                const size_t j = static_cast<size_t>(n);
                int32_t inOutline = place[i] & 1, holes = place[i] >> 1;
                if (std::vector<int> const* kinds = edgeKinds(i, k)) {
                    for (int kind : *kinds) {
                        if (kind == 0 && outlineTrims)
                            inOutline ^= 1;
                        else if (kind > 0)
                            holes = toggle(holes, kind);
                    }
                }
                place[j] = (holes << 1) | inOutline;
                queue.push_back(n);
            }
        }
        for (size_t i = 0; i < tris.size(); ++i) {
            tris[i]->nVisit = -1;
            // A triangle never reached keeps the place of one outside everything.
            const int32_t at = std::max(place[i], int32_t(0));
            if (IsSuperTri(tris[i]) || (at >> 1) != 0 || (outlineTrims && (at & 1) == 0))
                doomed.push_back(tris[i]);
        }
    }
    // Both ways of gathering give the store's triangle order.
    if (bKeepOuter) {
        vecOuter = std::move(doomed);
        return;
    }
    pMesh->DelTris(doomed);
}

bool CRkDelaunay::DropSuperCornersAlone(_sVertex* const super[3]) {
    // Only the triangles at the super corners were taken out, so the triangles left cover a part of the
    // plane whose outside is connected (every triangle taken out reaches a corner, outside the points):
    // by Euler's formula its vertices number 1 + edges - triangles for each piece it falls into, so at
    // least that many. When the store holds that many besides the corners, the triangles form one piece
    // and the corners, which have no triangle left, are the only vertices without one. Otherwise (or
    // when a corner still has a triangle) the caller looks at every vertex.
    for (int k = 0; k < 3; ++k) {
        if (!super[k] || !super[k]->setTri.empty() || super[k] == super[(k + 1) % 3])
            return false;
    }
    const size_t tris = pMesh->setTri.size(), edges = pMesh->setEdge.size();
    if (tris == 0 || edges + 1 < tris || pMesh->setVertex.size() != 3 + (1 + edges - tris))
        return false;
    // Taken out in the set's order, as the pass over every vertex takes them.
    _sVertex* order[3] = {super[0], super[1], super[2]};
    const CompVertexCell before = pMesh->setVertex.key_comp();
    std::sort(order, order + 3, [&before](_sVertex const* a, _sVertex const* b) { return before(a, b); });
    for (_sVertex* v : order)
        pMesh->DelVoidVet(v);
    return true;
}

bool CRkDelaunay::Delaunay() {
    bool result = false;
    bFlatInserted = false;
    bFlatAcrossHeld = false;
    pHint = nullptr;
    vecOuter.clear();
    try {
        // Lists set aside in the store by the last triangulation are taken back first: what follows
        // expects them held.
        TakeGridListBack();
        if (setVertex.IsSetAside())
            (void)setVertex.size();
        // The centre of the extents is kept as the origin of the triangulation; the coordinates are not
        // moved to it: the exact predicates need no such conditioning, and moving there and back would
        // round the caller's coordinates.
        ptOrigin.Set((pMesh->ptMin.x + pMesh->ptMax.x) / 2.0, (pMesh->ptMin.y + pMesh->ptMax.y) / 2.0, 0.0);
        PreDealForEdge();
        // The plan positions are read with the vertices here, for the flat insertion: the records lie
        // anywhere in memory, and each is read once rather than twice.
        std::vector<double> liveXY;
        std::vector<_sVertex*> live = LiveVertices(bStoreInsertion ? nullptr : &liveXY);
        if (live.size() < 3)
            throw -1;
        // A store without triangles, edges or index has nothing to clear: no vertex names a triangle
        // (the pass over every vertex that clearing makes is left out).
        if (!pMesh->setTri.empty() || !pMesh->setEdge.empty() || pMesh->pOctTree.Exists())
            pMesh->ClearTriData();
        if (live.size() == 3) {
            _sVertex* a = live[0];
            _sVertex* b = live[1];
            _sVertex* c = live[2];
            const double A = RkWqdGeo::GetTriAreaCW2D(a->x, a->y, b->x, b->y, c->x, c->y);
            if (std::fabs(A) < 1e-6)
                throw -1;
            if (A > 0.0)
                pMesh->AddTri(c, b, a);
            else
                pMesh->AddTri(a, b, c);
            result = pMesh->TriNum() != 0;
        } else {
            ResetHints();
            SetTriBound();
            // Once every point is in, a large triangulation sets its vertex grid aside: only a crossing of
            // constraints found while they are recovered wants it again. Its table's pages, written
            // already, become the storage of the first edge records the insertion makes rather than going
            // back to the system (the heap maps a table of tens of megabytes fresh and unmaps it when it is
            // freed, and the edges would fault in as many new pages).
            constexpr size_t kGridAsideFrom = 4096;
            if (live.size() > kGridAsideFrom)
                SetGridAsideForInsertion();
            bFlatInserted = !bStoreInsertion && InsertAllFlat(live, liveXY);
            // Only the insertion on the store asks the hints where to start: after the flat insertion the
            // grid of a large triangulation is given back rather than held beside the store's sets.
            constexpr size_t kHintsKeptUpTo = 4096;
            if (bFlatInserted && vecHintGrid.size() > kHintsKeptUpTo) {
                vecHintGrid = std::vector<_sVertex*>();
                nHintCells = 0;
            }
            if (!bFlatInserted) {
                for (_sVertex* v : live)
                    InsertPtIntoMesh(v);
            }
            nRecoveryFrom = pMesh->NextSerial();
            bRecoverySplit = false;
            // A constraint's recovery starts by reading the triangles around its first end and their corners:
            // the records of the ends of a constraint three ahead, the triangles around the first end of one
            // two ahead and their corners for the next one are asked for, since they lie anywhere.
            for (size_t n = 0; n < vecSeg.size(); ++n) {
                if (n + 3 < vecSeg.size()) {
                    __builtin_prefetch(vecSeg[n + 3]->pVer1);
                    __builtin_prefetch(vecSeg[n + 3]->pVer2);
                }
                if (n + 2 < vecSeg.size()) {
                    for (_sTri const* t : vecSeg[n + 2]->pVer1->setTri)
                        __builtin_prefetch(t);
                }
                if (n + 1 < vecSeg.size()) {
                    for (_sTri const* t : vecSeg[n + 1]->pVer1->setTri) {
                        for (_sVertex const* v : t->pVer)
                            __builtin_prefetch(v);
                    }
                }
                DealSegYS(vecSeg[n]);
            }
            if (!vecSeg.empty())
                LegalizeEdges();
            RemoveOuterTriangles();
            // Only the recovery and the trimming read the constraint edges' kinds: they are given back
            // before the store's sets are filled.
            mConstrained.clear();
            if (bFlatAcrossHeld && bFreeFlatAcross)
                vecFlatAcross = std::vector<int32_t>();
            bFlatAcrossHeld = false;
            const bool bListsInStore = !bKeepOuter && SetListsAsideInStore();
            pMesh->SettleSets();
            mAbsorbed.clear();
            _sVertex* const super[3] = {pSuper[0], pSuper[1], pSuper[2]};
            const bool bTrimmedAtCornersOnly = plOutline.vecVertex.size() < 3 && vecHole.empty();
            pSuper[0] = pSuper[1] = pSuper[2] = nullptr;
            if (bKeepOuter) {
                // The trimmed triangles and their vertices stay; the caller empties the store.
                result = pMesh->setTri.size() > vecOuter.size();
            } else {
                // Vertices left without a triangle go (super corners, points outside or in holes, merged
                // ones).
                auto withoutTriangle = [](_sVertex const* v) { return v->setTri.empty(); };
                auto dropped = [this](_sVertex* v) {
                    if (!v->setTri.empty())
                        return false;
                    mFixed.erase(v);
                    mPreexisting.erase(v);
                    return true;
                };
                if (bListsInStore) {
                    // The lists are the store's vertices: the dropped ones leave with the store's below.
                    mFixed.EraseIf(withoutTriangle);
                } else if (bBuildIndex || bGridSetAside) {
                    setVertex.erase_if(withoutTriangle);
                    // The grid is not wanted again before the next point is added: it is set aside
                    // while the index is built (and left so until it is wanted), the dropped vertices
                    // taken out as they would be from the grid.
                    SetGridAside();
                    DropVertices(vecGridSetAside, dropped);
                    // A grid set aside in the store lists no vertex: the dropped ones leave it with the
                    // store's below, and leave the marks here.
                    if (bGridInStore)
                        mFixed.EraseIf(withoutTriangle);
                } else {
                    setVertex.erase_if(withoutTriangle);
                    Grid().EraseIf(dropped);
                }
                if (!(bTrimmedAtCornersOnly && DropSuperCornersAlone(super)))
                    pMesh->DelVoidVet();
                result = pMesh->TriNum() != 0;
            }
        }
    } catch (...) {
        result = false;
        if (bFlatAcrossHeld && bFreeFlatAcross)
            vecFlatAcross = std::vector<int32_t>();
        bFlatAcrossHeld = false;
        // The store is left with its sets filled (or without triangles when even that cannot be had).
        try {
            pMesh->SettleSets();
        } catch (...) {
        }
    }
    pHint = nullptr;
    vecHintGrid.clear();
    nHintCells = 0;
    mConstrained.clear();
    if (bBuildIndex)
        pMesh->ResetOctTree();
    return result;
}

}  // namespace WqdTriMesh
