#pragma once

// A growable array of plain items (trivially copyable and destructible) whose
// storage can be handed over whole when the items are no longer wanted,
// instead of being freed. The triangulator's large temporary tables are
// such arrays: a table of tens of megabytes is mapped fresh by the heap and
// given back to the system when freed, so that the records made next would
// fault in new zeroed pages while the table's pages, already written, were
// dropped; handed to a record pool they become the storage of those records.
// Internal to Meshforge (not exported).

#include "math/mesh/MeshRecordPool.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace WqdTriMesh {

template <class T>
class HandoverArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the items are copied and dropped as bytes");

public:
    HandoverArray() = default;
    HandoverArray(HandoverArray const&) = delete;
    HandoverArray& operator=(HandoverArray const&) = delete;
    HandoverArray(HandoverArray&& other) noexcept { Steal(other); }
    HandoverArray& operator=(HandoverArray&& other) noexcept {
        if (this != &other) {
            ::operator delete(m_data);
            Steal(other);
        }
        return *this;
    }
    ~HandoverArray() { ::operator delete(m_data); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    T const& operator[](size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    T const* begin() const { return m_data; }
    T const* end() const { return m_data + m_size; }

    // Drops the items, keeping the storage.
    void clear() { m_size = 0; }

    // Room for count items in all; throws std::bad_alloc (the array unchanged) when it cannot be had.
    void reserve(size_t count) {
        if (count <= m_capacity)
            return;
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        T* data = static_cast<T*>(::operator new(count * sizeof(T)));
        if (m_size != 0)
            std::memcpy(static_cast<void*>(data), m_data, m_size * sizeof(T));
        ::operator delete(m_data);
        m_data = data;
        m_capacity = count;
    }

    void push_back(T const& item) {
        if (m_size == m_capacity) {
            const T copy = item;  // item may lie in the storage that grows
            reserve(m_capacity == 0 ? 8 : 2 * m_capacity);
            ::new (static_cast<void*>(m_data + m_size)) T(copy);
        } else {
            ::new (static_cast<void*>(m_data + m_size)) T(item);
        }
        ++m_size;
    }

    // count copies of item, in storage of exactly that many when more is needed.
    void assign(size_t count, T const& item) {
        const T copy = item;
        if (count > m_capacity) {
            HandoverArray fresh;
            fresh.reserve(count);
            *this = std::move(fresh);
        }
        for (size_t i = 0; i < count; ++i)
            ::new (static_cast<void*>(m_data + i)) T(copy);
        m_size = count;
    }

    // Hands over the storage (nothing when there is none) and leaves the array empty, without storage.
    HandedStorage HandOver() {
        HandedStorage out{m_data, m_capacity * sizeof(T)};
        m_data = nullptr;
        m_size = m_capacity = 0;
        return out;
    }

private:
    void Steal(HandoverArray& other) noexcept {
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace WqdTriMesh
