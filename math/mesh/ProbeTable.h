#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace WqdTriMesh {

// A table with linear probing, kept at most half full, for the mesh routines' maps keyed by address:
// no allocation per entry. An erased entry's gap is closed by moving later entries of its run
// back, so every entry stays reachable from its home slot without markers. Emptying keeps a small table,
// and the values' own storage with it, for the next use (a value is emptied when its slot is taken
// again: by its clear() when it has one, else made anew); a large table is freed. Hash maps a key to 64
// well-mixed bits.
template <class Key, class Value, class Hash>
class ProbeTable {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    // The value at k, or null.
    Value const* find(Key const& k) const {
        if (m_count == 0)
            return nullptr;
        Slot const& s = m_slots[Find(k)];
        return s.used ? &s.value : nullptr;
    }

    // The value at k, made empty when k was not held; true with it when k was not held.
    std::pair<Value*, bool> emplace(Key const& k) {
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        Slot& s = m_slots[Find(k)];
        if (s.used)
            return {&s.value, false};
        s.used = true;
        s.key = k;
        if constexpr (requires(Value& v) { v.clear(); })
            s.value.clear();
        else
            s.value = Value();
        ++m_count;
        return {&s.value, true};
    }

    // Takes k out, its value copied to out when out is given; false when k was not held.
    bool take(Key const& k, Value* out) {
        if (m_count == 0)
            return false;
        const std::size_t mask = m_slots.size() - 1;
        std::size_t gap = Find(k);
        if (!m_slots[gap].used)
            return false;
        if (out)
            *out = m_slots[gap].value;
        m_slots[gap].used = false;
        --m_count;
        for (std::size_t at = (gap + 1) & mask; m_slots[at].used; at = (at + 1) & mask) {
            const std::size_t home = Home(m_slots[at].key);
            // The entry stays when its home lies cyclically in (gap, at].
            const bool stays = gap < at ? (home > gap && home <= at) : (home > gap || home <= at);
            if (!stays) {
                std::swap(m_slots[gap], m_slots[at]);
                gap = at;
            }
        }
        return true;
    }

    // Calls f(k) for every key held.
    template <class F>
    void ForEachKey(F&& f) const {
        if (m_count == 0)
            return;
        for (Slot const& s : m_slots) {
            if (s.used)
                f(s.key);
        }
    }

    // Forgets every entry; a large table is freed.
    void clear() {
        if (m_slots.size() > kKeptSlots) {
            m_slots = std::vector<Slot>();
        } else if (m_count > 0) {
            for (Slot& s : m_slots)
                s.used = false;
        }
        m_count = 0;
    }

private:
    static constexpr std::size_t kKeptSlots = 1024;
    struct Slot {
        Key key{};
        bool used = false;
        Value value{};
    };

    std::size_t Home(Key const& k) const { return static_cast<std::size_t>(Hash()(k) >> 32) & (m_slots.size() - 1); }
    // The slot holding k, or the free slot where it would go (the table is never full).
    std::size_t Find(Key const& k) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = Home(k);
        while (m_slots[at].used && !(m_slots[at].key == k))
            at = (at + 1) & mask;
        return at;
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.resize(old.empty() ? 16 : 2 * old.size());
        for (Slot& s : old) {
            if (s.used)
                std::swap(m_slots[Find(s.key)], s);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

struct AddressHash {
    uint64_t operator()(void const* p) const {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ULL;
    }
    template <class A, class B>
    uint64_t operator()(std::pair<A*, B*> const& e) const {
        const uint64_t a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e.first));
        const uint64_t b = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e.second));
        return (a * 0x9E3779B97F4A7C15ULL ^ b) * 0xD6E8FEB86659FD93ULL;
    }
};

}  // namespace WqdTriMesh
