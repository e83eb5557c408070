#pragma once

// The triangulator's vertices by plan cell, for finding the vertices near a
// point: an open-addressing table of cells, each the head of a list of its
// vertices in one node array, and a bit per hashed cell that tells most empty
// cells without a probe of the table. A cell's vertices are visited newest
// first; removing one keeps the order of the others. Once the table is large,
// the last few vertices inserted wait in a short list before they go into the
// table together, their slots asked for from memory first, so that the table's
// scattered slots are fetched side by side rather than one insertion at a time;
// every member answers for them as for the others.

#include "math/mesh/HandoverArray.h"
#include "math/mesh/MeshElements.h"
#include "math/mesh/ProbeTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace WqdTriMesh::cdt_detail {

class CdtVertexGrid {
public:
    // Puts v into cell (i, j), before the vertices already there.
    void Insert(int64_t i, int64_t j, _sVertex* v) {
        NoteCell(i, j);
        ++m_count;
        // A small table stays in the cache: its vertices go in at once.
        if (m_waitingCount == 0 && m_slots.size() < kWaitFrom) {
            Place(i, j, v);
            return;
        }
        m_waiting[m_waitingCount++] = Entry{i, j, v};
        if (m_waitingCount == kWaiting)
            Flush();
    }

    // Takes v out of cell (i, j); false when the cell does not hold it.
    bool Erase(int64_t i, int64_t j, _sVertex const* v) {
        // The waiting vertices are the newest: the newest entry of v in the cell is taken.
        for (int k = m_waitingCount; k-- > 0;) {
            Entry const& e = m_waiting[k];
            if (e.v == v && e.i == i && e.j == j) {
                std::copy(m_waiting + k + 1, m_waiting + m_waitingCount, m_waiting + k);
                --m_waitingCount;
                --m_count;
                return true;
            }
        }
        return EraseHeld(i, j, v);
    }

    // Calls f(v) for each vertex in cell (i, j), newest first.
    template <class F>
    void ForEach(int64_t i, int64_t j, F&& f) const {
        if (m_count == 0 || !MayHold(i, j))
            return;
        for (int k = m_waitingCount; k-- > 0;) {
            Entry const& e = m_waiting[k];
            if (e.i == i && e.j == j)
                f(e.v);
        }
        if (m_slots.empty())
            return;
        Slot const& s = m_slots[Find(i, j)];
        for (int64_t n = s.head; n >= 0; n = m_nodes[static_cast<std::size_t>(n)].next)
            f(m_nodes[static_cast<std::size_t>(n)].v);
    }

    // Takes out every vertex for which drop(v) is true.
    template <class F>
    void EraseIf(F&& drop) {
        Flush();
        for (Slot& s : m_slots) {
            int64_t* link = &s.head;
            while (*link >= 0) {
                Node& node = m_nodes[static_cast<std::size_t>(*link)];
                if (drop(node.v)) {
                    m_free.push_back(*link);
                    *link = node.next;
                    --m_count;
                } else {
                    link = &node.next;
                }
            }
        }
    }

    std::size_t Size() const { return m_count; }

    // A vertex with its cell, as Release hands it out.
    struct Entry {
        int64_t i, j;
        _sVertex* v;
    };

    // Hands out every vertex with its cell, each cell's vertices oldest first, and frees all storage of
    // the grid, leaving it empty. Inserting the entries in their order makes a grid that visits every
    // cell's vertices as this one did: a caller can set the grid aside in a third of its memory while it
    // is not needed.
    std::vector<Entry> Release() {
        Flush();
        std::vector<Entry> out;
        out.reserve(m_count);
        for (Slot const& s : m_slots) {
            const std::size_t first = out.size();
            for (int64_t n = s.head; n >= 0; n = m_nodes[static_cast<std::size_t>(n)].next)
                out.push_back(Entry{s.i, s.j, m_nodes[static_cast<std::size_t>(n)].v});
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        }
        *this = CdtVertexGrid();
        return out;
    }

    // As Release, the vertices only: a caller that can tell each vertex's cell again sets the grid aside
    // in an eighth of its memory. With table given, the storage of the table of cells (about 24 to 96
    // bytes a cell) is handed over into it instead of freed.
    std::vector<_sVertex*> ReleaseVertices(HandedStorage* table = nullptr) {
        Flush();
        std::vector<_sVertex*> out;
        out.reserve(m_count);
        for (Slot const& s : m_slots) {
            const std::size_t first = out.size();
            for (int64_t n = s.head; n >= 0; n = m_nodes[static_cast<std::size_t>(n)].next)
                out.push_back(m_nodes[static_cast<std::size_t>(n)].v);
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        }
        if (table)
            *table = m_slots.HandOver();
        *this = CdtVertexGrid();
        return out;
    }

    // Frees every storage of the grid without handing out its vertices, leaving it empty: for a caller that
    // can list them again otherwise. With table given, the storage of the table of cells is handed over
    // into it instead of freed.
    void ReleaseStorage(HandedStorage* table = nullptr) {
        if (table)
            *table = m_slots.HandOver();
        *this = CdtVertexGrid();
    }

private:
    static constexpr int64_t kNever = -2;  // a slot no cell has taken
    static constexpr int64_t kNone = -1;   // the end of a list (a cell without vertices)
    static constexpr int kWaiting = 16;    // vertices waiting to go into the table at most
    static constexpr std::size_t kWaitFrom = std::size_t(1) << 15;  // table slots from which they wait
    struct Slot {
        int64_t i = 0, j = 0;
        int64_t head = kNever;
    };
    struct Node {
        _sVertex* v;
        int64_t next;
    };

    // The slot where the probe for cell (i, j) starts.
    std::size_t Home(int64_t i, int64_t j) const {
        return static_cast<std::size_t>(Mix(i, j) >> 20) & (m_slots.size() - 1);
    }

    // Puts the waiting vertices into the table in the order they came, their slots asked for first.
    void Flush() {
        if (m_waitingCount == 0)
            return;
        if (2 * (m_used + static_cast<std::size_t>(m_waitingCount) + 1) > m_slots.size())
            Grow(static_cast<std::size_t>(m_waitingCount));
        for (int k = 0; k < m_waitingCount; ++k)
            __builtin_prefetch(&m_slots[Home(m_waiting[k].i, m_waiting[k].j)]);
        const int count = m_waitingCount;
        m_waitingCount = 0;
        for (int k = 0; k < count; ++k)
            Place(m_waiting[k].i, m_waiting[k].j, m_waiting[k].v);
    }

    // Puts v into cell (i, j) of the table, before the vertices already there.
    void Place(int64_t i, int64_t j, _sVertex* v) {
        if (2 * (m_used + 1) > m_slots.size())
            Grow();
        Slot& s = m_slots[Find(i, j)];
        if (s.head == kNever) {
            s.i = i;
            s.j = j;
            s.head = kNone;
            ++m_used;
        }
        int64_t n;
        if (!m_free.empty()) {
            n = m_free.back();
            m_free.pop_back();
            m_nodes[static_cast<std::size_t>(n)] = Node{v, s.head};
        } else {
            n = static_cast<int64_t>(m_nodes.size());
            m_nodes.push_back(Node{v, s.head});
        }
        s.head = n;
    }

    // Takes v out of cell (i, j) of the table; false when the cell does not hold it there.
    bool EraseHeld(int64_t i, int64_t j, _sVertex const* v) {
        if (m_slots.empty())
            return false;
        Slot& s = m_slots[Find(i, j)];
        if (s.head < 0)
            return false;
        for (int64_t* link = &s.head; *link >= 0; link = &m_nodes[static_cast<std::size_t>(*link)].next) {
            Node& node = m_nodes[static_cast<std::size_t>(*link)];
            if (node.v == v) {
                m_free.push_back(*link);
                *link = node.next;
                --m_count;
                return true;
            }
        }
        return false;
    }

    static uint64_t Mix(int64_t i, int64_t j) {
        return (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(j)) * 0xD6E8FEB86659FD93ULL;
    }

    // The slot of cell (i, j), or the never-taken slot where it would go (the table is never full).
    std::size_t Find(int64_t i, int64_t j) const {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = Home(i, j);; at = (at + 1) & mask) {
            Slot const& s = m_slots[at];
            if (s.head == kNever || (s.i == i && s.j == j))
                return at;
        }
    }

    // At most half the slots taken; cells left without vertices are dropped when the table grows, to
    // the least power of two above twice the cells kept and those to come.
    void Grow(std::size_t coming = 0) {
        HandoverArray<Slot> old = std::move(m_slots);
        std::size_t live = 0;
        for (Slot const& s : old)
            live += s.head >= 0;
        std::size_t size = 64;
        while (size <= 2 * (live + coming + 1))
            size *= 2;
        m_slots.assign(size, Slot{});
        m_used = 0;
        for (Slot const& s : old) {
            if (s.head < 0)
                continue;
            m_slots[Find(s.i, s.j)] = s;
            ++m_used;
        }
    }

    // About sixteen bits per vertex or more (up to 2^28 bits); rebuilt from the table as it grows.
    // Bits are never cleared: a stale one only costs a probe.
    void NoteCell(int64_t i, int64_t j) {
        constexpr int kMaxLog2 = 28;
        if (m_bitsLog2 == 0 || ((m_bitsNoted + 1) * 16 > (std::size_t(1) << m_bitsLog2) && m_bitsLog2 < kMaxLog2)) {
            int log2 = m_bitsLog2 < 12 ? 12 : m_bitsLog2;
            while (log2 < kMaxLog2 && (m_count + 1) * 64 > (std::size_t(1) << log2))
                ++log2;
            m_bitsLog2 = log2;
            m_bits.assign((std::size_t(1) << log2) / 64, 0);
            m_bitsNoted = 0;
            for (Slot const& s : m_slots) {
                if (s.head >= 0)
                    SetBit(s.i, s.j);
            }
            for (int k = 0; k < m_waitingCount; ++k)
                SetBit(m_waiting[k].i, m_waiting[k].j);
        }
        SetBit(i, j);
    }
    // The cells of a 4 x 4 block share one 16-bit run of a word, so that the few neighbouring cells a
    // search looks at are told from one or two words.
    std::size_t Bit(int64_t i, int64_t j) const {
        const std::size_t block = static_cast<std::size_t>(Mix(i >> 2, j >> 2) >> (64 - (m_bitsLog2 - 4)));
        return (block << 4) | static_cast<std::size_t>(((i & 3) << 2) | (j & 3));
    }
    void SetBit(int64_t i, int64_t j) {
        const std::size_t b = Bit(i, j);
        m_bits[b >> 6] |= uint64_t(1) << (b & 63);
        ++m_bitsNoted;
    }
    bool MayHold(int64_t i, int64_t j) const {
        const std::size_t b = Bit(i, j);
        return (m_bits[b >> 6] >> (b & 63)) & 1u;
    }

    Entry m_waiting[kWaiting] = {};
    int m_waitingCount = 0;
    HandoverArray<Slot> m_slots;
    std::vector<Node> m_nodes;
    std::vector<int64_t> m_free;
    std::size_t m_used = 0;   // slots taken by a cell
    std::size_t m_count = 0;  // vertices held
    std::vector<uint64_t> m_bits;
    int m_bitsLog2 = 0;
    std::size_t m_bitsNoted = 0;
};

// A set of vertices by address for the triangulator's marks (fixed, handed out, merged away). Answers
// as std::unordered_set<_sVertex*> does for insert, count, erase, clear and empty.
class CdtVertexMarks {
public:
    bool empty() const { return m_table.empty(); }
    std::size_t size() const { return m_table.size(); }
    std::size_t count(_sVertex const* v) const { return m_table.find(v) ? 1 : 0; }
    // Adds v; false when it was there.
    bool insert(_sVertex const* v) { return m_table.emplace(v).second; }
    // Takes v out: the number taken (0 or 1).
    std::size_t erase(_sVertex const* v) { return m_table.take(v, nullptr) ? 1 : 0; }
    // Takes out every vertex for which drop(v) is true.
    template <class Drop>
    void EraseIf(Drop drop) {
        std::vector<_sVertex const*> gone;
        m_table.ForEachKey([&](_sVertex const* v) {
            if (drop(v))
                gone.push_back(v);
        });
        for (_sVertex const* v : gone)
            m_table.take(v, nullptr);
    }
    void clear() { m_table.clear(); }

private:
    struct Nothing {
        void clear() {}
    };
    ProbeTable<_sVertex const*, Nothing, AddressHash> m_table;
};

// The recovered constraint edges of the triangulator, each (its two vertices in address order) with the
// kinds of the constraints running along it in the order they were added.
class CdtEdgeKinds {
public:
    using Edge = std::pair<_sVertex*, _sVertex*>;

    std::size_t size() const { return m_table.size(); }
    // The kinds along e, or null when e is not held.
    std::vector<int> const* find(Edge const& e) const { return m_table.find(e); }
    std::size_t count(Edge const& e) const { return find(e) ? 1 : 0; }
    // Calls f(e) once for every edge held, in no particular order.
    template <class F>
    void ForEachEdge(F&& f) const {
        m_table.ForEachKey(f);
    }
    // Adds kind along e (holding e from now on).
    void append(Edge const& e, int kind) {
        auto added = m_table.emplace(e);
        if (added.second) {
            m_ends.push_back(e.first);
            m_ends.push_back(e.second);
            m_endsNoted = false;
        }
        added.first->push_back(kind);
    }
    // Takes e out: its kinds (none when it was not held).
    std::vector<int> take(Edge const& e) {
        std::vector<int> kinds;
        m_table.take(e, &kinds);
        return kinds;
    }
    // Forgets every edge; the kind lists' storage and the list of ends are kept while the table is small.
    void clear() {
        constexpr std::size_t kKeptEnds = 2048;
        m_table.clear();
        if (m_ends.size() > kKeptEnds) {
            m_ends = std::vector<_sVertex*>();
            m_endBits = std::vector<uint64_t>();
        }
        m_ends.clear();
        m_endsNoted = false;
    }

    // False when v ends no edge held: a filter in front of find for a pass that looks up many edges,
    // most of them not held. True for every end of an edge held (and now and then for another vertex,
    // such as the end of an edge taken out).
    bool MayEnd(_sVertex const* v) const {
        if (!m_endsNoted)
            NoteEnds();
        const std::size_t b = EndBit(v);
        return (m_endBits[b >> 6] >> (b & 63)) & 1u;
    }

private:
    // A bit per hashed vertex, about sixteen bits an end, for the ends of every edge added since the
    // table was last cleared.
    void NoteEnds() const {
        m_endsLog2 = 6;
        while (m_endsLog2 < 30 && (std::size_t(1) << m_endsLog2) < 16 * m_ends.size())
            ++m_endsLog2;
        m_endBits.assign((std::size_t(1) << m_endsLog2) / 64, 0);
        for (_sVertex const* v : m_ends) {
            const std::size_t b = EndBit(v);
            m_endBits[b >> 6] |= uint64_t(1) << (b & 63);
        }
        m_endsNoted = true;
    }
    std::size_t EndBit(_sVertex const* v) const {
        return static_cast<std::size_t>(AddressHash()(v) >> (64 - m_endsLog2));
    }

    ProbeTable<Edge, std::vector<int>, AddressHash> m_table;
    std::vector<_sVertex*> m_ends;  // both ends of every edge added since the last clear
    mutable std::vector<uint64_t> m_endBits;
    mutable int m_endsLog2 = 6;
    mutable bool m_endsNoted = false;
};

}  // namespace WqdTriMesh::cdt_detail
