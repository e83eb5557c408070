#pragma once

#include "math/mesh/MeshforgeExport.h"
#include "math/mesh/RkPoint3d.h"
#include "math/mesh/RkPolyLine.h"
#include "math/mesh/RkSeg3d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// The records of the triangle meshes: vertices, edges, triangles and the
// constraint segments of the triangulator. Each record points at its
// neighbours; none owns or deletes a neighbour (the mesh store owns them all).
namespace WqdTriMesh {

struct _sVertex;
struct _sTri;

// The order of the records in every set and pass of the mesh routines: by creation number (nSerial), which
// the store that makes a record gives it, so that a mesh built from the same input is walked in the same
// order however the heap placed its records, and the results are the same in every run. Records made
// outside a store (number 0) come first, by address among themselves; no store's set holds them.
struct RecordOrder {
    using is_transparent = void;
    bool operator()(_sVertex const* a, _sVertex const* b) const;
    bool operator()(_sTri const* a, _sTri const* b) const;
    // Against a creation number, to find where the records made from that number on begin.
    bool operator()(_sTri const* a, uint64_t serial) const;
    bool operator()(uint64_t serial, _sTri const* b) const;
};

// The triangles around one vertex: a set of triangle pointers kept as a sorted
// array, iterated in creation order (RecordOrder) as the store's triangle set
// iterates. A vertex of a triangulation has about six triangles, so up to
// kInline of them live in the object itself and only busier vertices take
// storage from the heap; each set costs a few words instead of a tree node per
// triangle. Offers the std::set members the mesh routines use. An insertion or
// erasure invalidates the iterators (the elements move within the array).
class TriPtrSet {
public:
    using value_type = _sTri*;
    using key_type = _sTri*;
    using size_type = size_t;
    using const_iterator = _sTri* const*;
    using iterator = const_iterator;

    TriPtrSet() = default;
    TriPtrSet(TriPtrSet const& other) { Assign(other.begin(), other.end()); }
    TriPtrSet(TriPtrSet&& other) noexcept { Steal(other); }
    TriPtrSet& operator=(TriPtrSet const& other) {
        if (this != &other) {
            clear();
            Assign(other.begin(), other.end());
        }
        return *this;
    }
    TriPtrSet& operator=(TriPtrSet&& other) noexcept {
        if (this != &other) {
            Release();
            Steal(other);
        }
        return *this;
    }
    ~TriPtrSet() { Release(); }

    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // Forgets every triangle; heap storage is given back.
    void clear() {
        Release();
        m_size = 0;
        m_cap = kInline;
    }

    const_iterator find(_sTri* t) const {
        // A few triangles are looked through for the pointer itself, without reading the records.
        if (m_size <= kScanUpTo)
            return std::find(begin(), end(), t);
        const_iterator at = LowerBound(t);
        return at != end() && *at == t ? at : end();
    }
    size_t count(_sTri* t) const { return find(t) != end() ? 1 : 0; }

    // Adds t when absent: the place of t and whether it was added.
    std::pair<const_iterator, bool> insert(_sTri* t) {
        const size_t at = static_cast<size_t>(LowerBound(t) - begin());
        if (at < m_size && Data()[at] == t)
            return {begin() + at, false};
        return {InsertAt(at, t), true};
    }
    // Puts t at the end without reading any record: for a caller that knows t comes after every triangle
    // held in record order (a triangle made after all of them).
    void AppendNewest(_sTri* t) { Append(t); }
    // As insert(t); t at the end when it is above every triangle held (the hint is not needed for that).
    std::pair<const_iterator, bool> emplace(_sTri* t) { return insert(t); }
    const_iterator emplace_hint(const_iterator, _sTri* t) {
        if (m_size == 0 || RecordOrder()(Data()[m_size - 1], t))
            return Append(t);
        return insert(t).first;
    }
    const_iterator insert(const_iterator hint, _sTri* t) { return emplace_hint(hint, t); }

    // Room for n triangles without taking storage again.
    void reserve(size_t n) {
        if (n > m_cap)
            Resize(static_cast<uint32_t>(n));
    }

    // Takes t out: the number taken (0 or 1).
    size_t erase(_sTri* t) {
        const_iterator at = find(t);
        if (at == end())
            return 0;
        erase(at);
        return 1;
    }
    // Takes out the element at pos; the place that follows it.
    const_iterator erase(const_iterator pos) {
        _sTri** data = Data();
        const size_t at = static_cast<size_t>(pos - data);
        std::memmove(data + at, data + at + 1, (m_size - at - 1) * sizeof(_sTri*));
        --m_size;
        return Data() + at;
    }

private:
    static constexpr uint32_t kInline = 8;
    // Sets up to this size are searched for a pointer by a plain scan.
    static constexpr uint32_t kScanUpTo = 16;

    bool OnHeap() const { return m_cap > kInline; }
    _sTri** Data() { return OnHeap() ? m_store.heap : m_store.inl; }
    _sTri* const* Data() const { return OnHeap() ? m_store.heap : m_store.inl; }
    const_iterator LowerBound(_sTri* t) const {
        return std::lower_bound(begin(), end(), t, [](_sTri const* a, _sTri const* b) { return RecordOrder()(a, b); });
    }

    const_iterator InsertAt(size_t at, _sTri* t) {
        if (m_size == m_cap)
            Grow();
        _sTri** data = Data();
        std::memmove(data + at + 1, data + at, (m_size - at) * sizeof(_sTri*));
        data[at] = t;
        ++m_size;
        return data + at;
    }
    // InsertAt at the end, without moving anything (the compiler cannot always see that InsertAt's move
    // is empty there, and calls memmove for nothing).
    const_iterator Append(_sTri* t) {
        if (m_size == m_cap)
            Grow();
        _sTri** data = Data();
        data[m_size] = t;
        return data + m_size++;
    }
    void Grow() { Resize(m_cap * 2); }
    void Resize(uint32_t cap) {
        auto* fresh = static_cast<_sTri**>(::operator new(cap * sizeof(_sTri*)));
        std::memcpy(fresh, Data(), m_size * sizeof(_sTri*));
        Release();
        m_store.heap = fresh;
        m_cap = cap;
    }
    void Release() {
        if (OnHeap())
            ::operator delete(m_store.heap);
    }
    void Assign(const_iterator from, const_iterator to) {
        for (; from != to; ++from)
            Append(*from);
    }
    void Steal(TriPtrSet& other) {
        m_size = other.m_size;
        m_cap = other.m_cap;
        m_store = other.m_store;
        other.m_size = 0;
        other.m_cap = kInline;
    }

    uint32_t m_size = 0;
    uint32_t m_cap = kInline;
    union Store {
        _sTri* inl[kInline];
        _sTri** heap;
    } m_store{};
};

// A list that a triangle carries for the mesh routines (sign numbers, crossing pieces, lines, points). Nearly
// every triangle leaves its lists empty, so a list is one pointer, null while nothing was ever put in, and the
// std::vector that holds the elements is made on the first insertion and freed with the list. Offers the
// std::vector members the mesh routines use, with the same meaning and element order; iterators are pointers
// to the elements and, as with std::vector, an insertion or erasure invalidates them. The list hands itself to
// code that takes std::vector<T>& (the vector is made then if there is none yet) or, when the list is const,
// std::vector<T> const& (a list without a vector hands a shared empty one, taking no storage). Copies copy the
// elements.
template <class T>
class AttachedList {
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = T const&;
    using iterator = T*;
    using const_iterator = T const*;

    AttachedList() = default;
    AttachedList(AttachedList const& other) : m_vec(other.empty() ? nullptr : new std::vector<T>(*other.m_vec)) {}
    AttachedList(AttachedList&& other) noexcept : m_vec(other.m_vec) { other.m_vec = nullptr; }
    AttachedList& operator=(AttachedList const& other) {
        if (this != &other) {
            if (other.empty())
                clear();
            else
                Vec() = *other.m_vec;
        }
        return *this;
    }
    AttachedList& operator=(AttachedList&& other) noexcept {
        if (this != &other) {
            delete m_vec;
            m_vec = other.m_vec;
            other.m_vec = nullptr;
        }
        return *this;
    }
    AttachedList& operator=(std::initializer_list<T> items) {
        if (items.size() == 0)
            clear();
        else
            Vec() = items;
        return *this;
    }
    ~AttachedList() { delete m_vec; }

    size_t size() const { return m_vec ? m_vec->size() : 0; }
    bool empty() const { return !m_vec || m_vec->empty(); }

    iterator begin() { return m_vec ? m_vec->data() : nullptr; }
    iterator end() { return m_vec ? m_vec->data() + m_vec->size() : nullptr; }
    const_iterator begin() const { return m_vec ? m_vec->data() : nullptr; }
    const_iterator end() const { return m_vec ? m_vec->data() + m_vec->size() : nullptr; }

    T& operator[](size_t i) { return (*m_vec)[i]; }
    T const& operator[](size_t i) const { return (*m_vec)[i]; }
    T& front() { return m_vec->front(); }
    T const& front() const { return m_vec->front(); }

    void push_back(T const& item) { Vec().push_back(item); }
    void push_back(T&& item) { Vec().push_back(std::move(item)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        return Vec().emplace_back(std::forward<Args>(args)...);
    }

    // Takes out the element at pos; the place that follows it.
    iterator erase(const_iterator pos) {
        const size_t at = static_cast<size_t>(pos - begin());
        m_vec->erase(m_vec->begin() + static_cast<std::ptrdiff_t>(at));
        return m_vec->data() + at;
    }
    // Takes out every element; as with std::vector, the storage stays for the next insertions.
    void clear() {
        if (m_vec)
            m_vec->clear();
    }
    void swap(AttachedList& other) noexcept { std::swap(m_vec, other.m_vec); }

    operator std::vector<T>&() { return Vec(); }
    operator std::vector<T> const&() const { return m_vec ? *m_vec : None(); }

private:
    std::vector<T>& Vec() {
        if (!m_vec)
            m_vec = new std::vector<T>();
        return *m_vec;
    }
    static std::vector<T> const& None() {
        static const std::vector<T> none;
        return none;
    }

    std::vector<T>* m_vec = nullptr;
};

// A record's bMark and the 56-bit number after it share one 64-bit word: bMark in its low byte, the
// number above it (the x86-64 layout of a bool followed by a 56-bit field, checked below). GCC writes
// such a field byte by byte, as it may not touch bMark, which is a separate object: the record makers
// write both in one 8-byte store instead (bMark false), before anything else can read the record.
struct UnmarkedNumberLayout {
    bool bMark;
    uint64_t nNumber : 56;
};
static_assert(sizeof(UnmarkedNumberLayout) == 8 &&
                  std::bit_cast<uint64_t>(UnmarkedNumberLayout{true, 0x123456789abcdeu}) == 0x123456789abcde01u,
              "bMark is the low byte of the word it shares with the number after it");
inline void StoreUnmarkedNumber(void* record, size_t markOffset, uint64_t number) {
    const uint64_t word = (number & ((uint64_t{1} << 56) - 1)) << 8;
    std::memcpy(static_cast<unsigned char*>(record) + markOffset, &word, sizeof word);
}

// A mesh vertex: its position (the base), a number or tag, a point type and
// the triangles that have it as a corner.
struct MESHFORGE_API _sVertex : public CRkPoint3d {
    // Position (0, 0, 0), nID -1, nType 1, no triangles.
    _sVertex();
    // The given position, nID -1, nType 1, no triangles.
    explicit _sVertex(CRkPoint3d const& pt);
    ~_sVertex();

    int32_t nID = -1;
    int32_t nType = 1;
    TriPtrSet setTri;
    // The creation number the store gave the record (0: made outside a store); see RecordOrder.
    uint64_t nSerial = 0;
};

// An undirected edge: its ends in record order and at most two triangles.
struct MESHFORGE_API _sEdge {
    // The ends in record order (equal pointers kept as given); no triangles; bMark false.
    _sEdge(_sVertex* a, _sVertex* b);
    // Marks ends that are given in record order already.
    struct InRecordOrder {};
    // The ends as given, lower first, for a maker that knows their record order and their creation numbers
    // (lowerNumber below upperNumber) without reading them; no triangles; bMark false.
    _sEdge(_sVertex* lower, _sVertex* upper, uint64_t lowerNumber, uint64_t upperNumber, InRecordOrder)
        : pVer1(lower), pVer2(upper) {
        SetEndNumbersUnmarked(PackedEndNumbers(lowerNumber, upperNumber));
    }

    // Takes t into the first free slot; false, nothing changed, when both slots are taken.
    bool AddEdgeTri(_sTri* t);
    // The triangle on the other slot when t is on one slot (possibly null); null when t is on neither.
    _sTri* CoEdgeTri(_sTri const* t) const;
    // Clears the first slot holding t.
    void DelEdgeTri(_sTri const* t);
    // True when both slots are null.
    bool IsEmpty() const;

    _sVertex* pVer1 = nullptr;
    _sVertex* pVer2 = nullptr;
    _sTri* pTri1 = nullptr;
    _sTri* pTri2 = nullptr;
    bool bMark = false;
    // The ends' creation numbers, kept with the edge so that the edge order (CompEdge) reads the edge
    // alone rather than both ends, which lie anywhere in memory: the lower end's number in the high
    // kEndNumberBits bits, the upper end's below it; 0 when an end has no number (made outside a store) or
    // one too large to keep here. The ends and their numbers never change, so the copy stays true. It
    // takes the seven bytes after bMark: an edge is 40 bytes either way.
    static constexpr unsigned kEndNumberBits = 28;
    uint64_t nEndNumbers : 2 * kEndNumberBits = 0;

    // The packed numbers of ends numbered lower and upper (0 when either cannot be kept).
    static constexpr uint64_t PackedEndNumbers(uint64_t lower, uint64_t upper) {
        constexpr uint64_t kLimit = uint64_t{1} << kEndNumberBits;
        return lower == 0 || upper == 0 || lower >= kLimit || upper >= kLimit ? 0 : (lower << kEndNumberBits) | upper;
    }
    uint64_t LowerNumber() const { return nEndNumbers >> kEndNumberBits; }
    uint64_t UpperNumber() const { return nEndNumbers & ((uint64_t{1} << kEndNumberBits) - 1); }
    // Sets nEndNumbers to packed with bMark false in one store of the word they share (see
    // StoreUnmarkedNumber), for an edge being made.
    void SetEndNumbersUnmarked(uint64_t packed) { StoreUnmarkedNumber(this, offsetof(_sEdge, bMark), packed); }
};

// A triangle: corners in orientation order, its three edges (edge k joins
// corner k and corner k + 1), marks and the lists the mesh routines attach.
struct MESHFORGE_API _sTri {
    // Null corners and edges, nSign and nVisit -1, empty lists, bMark false.
    _sTri();
    ~_sTri();

    // Swaps corners 0 and 1; the edge slots stay.
    void Invert();

    _sVertex* pVer[3] = {nullptr, nullptr, nullptr};
    _sEdge* pEdge[3] = {nullptr, nullptr, nullptr};
    int32_t nSign = -1;
    int32_t nVisit = -1;
    AttachedList<int> vecSign;
    AttachedList<CRkSeg3d> vecSeg;
    AttachedList<CRkPolyLine> vecPl;
    AttachedList<CRkPoint3d> vecPt;
    bool bMark = false;
    // The creation number the store gave the record (0: made outside a store); see RecordOrder. It takes
    // the seven bytes after bMark, so that a triangle is 96 bytes rather than 104 (a store numbers far fewer
    // than 2^56 records).
    uint64_t nSerial : 56 = 0;

    // Sets nSerial to serial with bMark false in one store of the word they share (see
    // StoreUnmarkedNumber), for a triangle being made.
    void SetSerialUnmarked(uint64_t serial) { StoreUnmarkedNumber(this, offsetof(_sTri, bMark), serial); }
};

static_assert(std::is_standard_layout_v<_sEdge> && offsetof(_sEdge, bMark) % 8 == 0 &&
                  offsetof(_sEdge, bMark) + 8 <= sizeof(_sEdge),
              "an edge's bMark starts the word it shares with the ends' numbers");
static_assert(std::is_standard_layout_v<_sTri> && offsetof(_sTri, bMark) % 8 == 0 &&
                  offsetof(_sTri, bMark) + 8 <= sizeof(_sTri),
              "a triangle's bMark starts the word it shares with its creation number");

inline bool RecordOrder::operator()(_sVertex const* a, _sVertex const* b) const {
    if (a->nSerial != b->nSerial)
        return a->nSerial < b->nSerial;
    return std::less<_sVertex const*>()(a, b);
}

inline bool RecordOrder::operator()(_sTri const* a, _sTri const* b) const {
    if (a->nSerial != b->nSerial)
        return a->nSerial < b->nSerial;
    return std::less<_sTri const*>()(a, b);
}

inline bool RecordOrder::operator()(_sTri const* a, uint64_t serial) const {
    return a->nSerial < serial;
}

inline bool RecordOrder::operator()(uint64_t serial, _sTri const* b) const {
    return serial < b->nSerial;
}

// A directed constraint segment of the triangulator. Owns nothing.
struct MESHFORGE_API _sSeg {
    _sSeg() = default;
    _sSeg(_sVertex* a, _sVertex* b) : pVer1(a), pVer2(b) {}
    _sSeg(_sSeg const& other) = default;
    _sSeg& operator=(_sSeg const& other) = default;

    _sVertex* pVer1 = nullptr;
    _sVertex* pVer2 = nullptr;
};

// The vertices that split one mesh edge, in order of distance from the edge's
// pVer1. The vertices belong to whoever made the record until a mesh adopts
// their positions.
struct MESHFORGE_API _sEdgeConVer {
    _sEdge* pConEdge = nullptr;
    std::vector<_sVertex*> vecConVer;
};

// Orders split records by the address of their edge: one record per edge in a set. Such a set is searched
// while densification deletes edges (and reuses their storage), so the edge is never read; its order is
// not a pass order (a pass that walks the records sorts them by CompEdge first).
struct MESHFORGE_API CompEdgeConVer {
    bool operator()(_sEdgeConVer const* a, _sEdgeConVer const* b) const;
};

// The segments to insert into one triangle, each a pair of vertices that
// belong to the record's maker (not to the mesh).
struct MESHFORGE_API _sDenseTri {
    _sTri* pTri = nullptr;
    std::vector<_sSeg> vecConSeg;
};

// Orders densification records by their triangle (RecordOrder): one record per triangle in a set, walked
// in the order the triangles were made. The triangles are read: such a set is searched only while they
// live (densification deletes them one by one as it walks the set).
struct MESHFORGE_API CompDenseTri {
    bool operator()(_sDenseTri const* a, _sDenseTri const* b) const;
};

// Orders edges by their ends in record order (pVer1 first, then pVer2).
struct MESHFORGE_API CompEdge {
    bool operator()(_sEdge const* a, _sEdge const* b) const {
        // Edges on one lower end (most neighbours in the set) are told apart without reading that end, and
        // edges that keep their ends' numbers without reading either end: a number equal on both sides is
        // one vertex's (a store numbers its vertices once each), or ties by address as RecordOrder does.
        const bool numbered = a->nEndNumbers != 0 && b->nEndNumbers != 0;
        if (a->pVer1 != b->pVer1) {
            if (numbered && a->LowerNumber() != b->LowerNumber())
                return a->LowerNumber() < b->LowerNumber();
            return RecordOrder()(a->pVer1, b->pVer1);
        }
        if (numbered && a->UpperNumber() != b->UpperNumber())
            return a->UpperNumber() < b->UpperNumber();
        return RecordOrder()(a->pVer2, b->pVer2);
    }
};

// The tolerant vertex comparison: vertices closer than the tolerance are the
// same vertex; others sort by x, y, z with the tolerance as the equality band
// of each axis. It is not a strict weak order (sameness is not transitive), so
// no ordered container is keyed by it; the mesh store uses CompVertexCell.
struct MESHFORGE_API CompVertex {
    CompVertex() = default;
    explicit CompVertex(double tol) : dTol(tol) {}
    bool operator()(CRkPoint3d const* a, CRkPoint3d const* b) const;

    double dTol = 0.01;
};

// The sort key of a vertex in a mesh store: the cell of the store's tolerance
// grid it falls in (each coordinate divided by the tolerance and rounded to the
// nearest whole number; the plain coordinate when the tolerance is not
// positive), then its exact position. NaN sorts after every number.
struct MESHFORGE_API VertexCellKey {
    double cell[3] = {0.0, 0.0, 0.0};
    double pos[3] = {0.0, 0.0, 0.0};
};

// The cell of a tolerance grid that the value v falls in on one axis: v divided by the tolerance and
// rounded to the nearest whole number (half away from zero), by adding or taking away 0.5 and truncating.
// That differs from std::round for the largest value below a half (0.49999999999999994 goes to 1, its
// negative to -1) and for odd whole numbers from 2^52 to 2^53 (one further from zero), which is harmless
// because every vertex order uses this same function. v itself when the tolerance is not positive. Shared
// by the store's and the triangulator's vertex orders.
inline double ToleranceCell(double v, double tol) {
    if (!(tol > 0.0))
        return v;
    const double q = v / tol;
    // Without a library call where the value fits.
    if (std::fabs(q) < 4.0e18)
        return double(static_cast<long long>(q >= 0.0 ? q + 0.5 : q - 0.5));
    return std::round(q);
}

// The vertex order of a mesh store: by cell x, y, z, then by exact x, y, z.
// A strict weak order, so set lookups never miss; only vertices at one exact
// position sort equal. Vertices a tolerance apart sort by x, y, z as with
// CompVertex except where a cell border falls between them, and every vertex
// within the tolerance of a point lies in the 3 x 3 x 3 cells around it, which
// are nine runs of the order. Transparent: sets can be searched by key. A cell
// is a whole number (or infinite, or NaN) whenever the tolerance is positive.
struct MESHFORGE_API CompVertexCell {
    using is_transparent = void;

    CompVertexCell() = default;
    explicit CompVertexCell(double tol) : dTol(tol) {}

    // The cell coordinate of the value v on one axis (here, where every comparison and search can
    // inline it).
    double Cell(double v) const { return ToleranceCell(v, dTol); }

    bool operator()(CRkPoint3d const* a, CRkPoint3d const* b) const {
        // Cell by cell, so that most comparisons round only the x coordinates.
        const double pa[3] = {a->x, a->y, a->z}, pb[3] = {b->x, b->y, b->z};
        for (int i = 0; i < 3; ++i) {
            if (const int r = CompareAxis(Cell(pa[i]), Cell(pb[i])))
                return r < 0;
        }
        for (int i = 0; i < 3; ++i) {
            if (const int r = CompareAxis(pa[i], pb[i]))
                return r < 0;
        }
        return false;
    }
    bool operator()(CRkPoint3d const* a, VertexCellKey const& b) const;
    bool operator()(VertexCellKey const& a, CRkPoint3d const* b) const;

    double dTol = 0.01;

    // -1, 0 or 1 as a sorts before, with or after b, NaN after every number and all NaNs alike: a
    // strict weak order on doubles.
    static int CompareAxis(double a, double b) {
        const bool nanA = std::isnan(a), nanB = std::isnan(b);
        if (nanA || nanB)
            return nanA == nanB ? 0 : (nanA ? 1 : -1);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
};

}  // namespace WqdTriMesh
