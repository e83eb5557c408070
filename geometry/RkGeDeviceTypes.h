#pragma once

// Small value types that stand in for the window system's integer point,
// size and rectangle, and for its growable array, where the geometry
// library's interfaces use them.

#include "geometry/FormkitExport.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

// An integer device point.
struct RkGeCPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr RkGeCPoint() = default;
    constexpr RkGeCPoint(int32_t px, int32_t py) : x(px), y(py) {}
    constexpr bool operator==(const RkGeCPoint&) const = default;
};

// An integer extent.
struct RkGeCSize {
    int32_t cx = 0;
    int32_t cy = 0;

    constexpr RkGeCSize() = default;
    constexpr RkGeCSize(int32_t sx, int32_t sy) : cx(sx), cy(sy) {}
    constexpr bool operator==(const RkGeCSize&) const = default;
};

// The plain four-integer rectangle record: left, top, right, bottom.
struct RkGeRawRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// An integer device rectangle with the usual helpers.
struct RkGeCRect : RkGeRawRect {
    constexpr RkGeCRect() = default;
    constexpr RkGeCRect(int32_t l, int32_t t, int32_t r, int32_t b) : RkGeRawRect{l, t, r, b} {}

    // right − left.
    constexpr int32_t Width() const { return right - left; }
    // bottom − top.
    constexpr int32_t Height() const { return bottom - top; }
    constexpr bool operator==(const RkGeCRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// A growable array whose element access checks the index: an index outside
// 0..size−1 throws std::invalid_argument.
template <class T>
class RkGeCArray {
public:
    // Number of elements.
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    // True when there are no elements.
    bool IsEmpty() const { return m_items.empty(); }
    // Largest valid index (−1 when empty).
    int GetUpperBound() const { return GetSize() - 1; }
    // Resizes to n elements (new ones default-constructed); n < 0 throws.
    void SetSize(int n) {
        if (n < 0) throw std::invalid_argument("array size is negative");
        m_items.resize(static_cast<std::size_t>(n));
    }
    // Element i (checked).
    const T& GetAt(int i) const { return m_items[checked(i)]; }
    T& ElementAt(int i) { return m_items[checked(i)]; }
    const T& operator[](int i) const { return GetAt(i); }
    T& operator[](int i) { return ElementAt(i); }
    // Replaces element i (checked).
    void SetAt(int i, const T& value) { m_items[checked(i)] = value; }
    // Appends value; returns its index.
    int Add(const T& value) {
        m_items.push_back(value);
        return GetSize() - 1;
    }
    // Inserts count copies of value before index i (0..size); bad arguments throw.
    void InsertAt(int i, const T& value, int count = 1) {
        if (i < 0 || i > GetSize() || count < 0) throw std::invalid_argument("array insert position is invalid");
        m_items.insert(m_items.begin() + i, static_cast<std::size_t>(count), value);
    }
    // Removes count elements from index i; a range outside the array throws.
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || count < 0 || i + count > GetSize()) throw std::invalid_argument("array remove range is invalid");
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }
    // Removes every element.
    void RemoveAll() { m_items.clear(); }
    // Replaces the contents by a copy of other's.
    void Copy(const RkGeCArray& other) { m_items = other.m_items; }
    // Appends other's elements; returns the index of the first appended one.
    int Append(const RkGeCArray& other) {
        const int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    // The elements as a contiguous block (null when empty).
    T* GetData() { return m_items.empty() ? nullptr : m_items.data(); }
    const T* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }

private:
    std::size_t checked(int i) const {
        if (i < 0 || i >= GetSize()) throw std::invalid_argument("array index is out of range");
        return static_cast<std::size_t>(i);
    }

    std::vector<T> m_items;
};
