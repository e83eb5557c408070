#pragma once

// Sort keys for the mesh library's own orders: a double's place among doubles as an unsigned number, and a
// stable digit sort on such numbers. Internal to Meshforge (not exported).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace WqdTriMesh {

// The place of v among doubles as an unsigned number: numbers in their order (-0 and +0 alike), NaN after
// every number and all NaNs alike.
inline uint64_t DoubleOrderBits(double v) {
    if (std::isnan(v))
        return std::numeric_limits<uint64_t>::max();
    const double w = v + 0.0;  // -0 becomes +0
    uint64_t bits;
    std::memcpy(&bits, &w, sizeof bits);
    constexpr uint64_t kSign = uint64_t{1} << 63;
    return (bits & kSign) ? ~bits : (bits | kSign);
}

// Sorts items stably by the bits fromBit to toBit (exclusive) of key(item), least significant digit
// first: items with equal bits there keep their order. A digit every item shares is passed over.
template <class T, class Key>
void SortByKeyBits(std::vector<T>& items, unsigned fromBit, unsigned toBit, Key key) {
    constexpr unsigned kDigitBits = 11;
    std::vector<T> spare(items.size());
    std::vector<size_t> start(size_t{1} << kDigitBits);
    for (unsigned shift = fromBit; shift < toBit; shift += kDigitBits) {
        const uint64_t mask = (uint64_t{1} << std::min(kDigitBits, toBit - shift)) - 1;
        std::fill(start.begin(), start.end(), 0);
        for (T const& item : items)
            ++start[(key(item) >> shift) & mask];
        if (std::find(start.begin(), start.end(), items.size()) != start.end())
            continue;
        size_t sum = 0;
        for (size_t& c : start) {
            const size_t n = c;
            c = sum;
            sum += n;
        }
        for (T const& item : items)
            spare[start[(key(item) >> shift) & mask]++] = item;
        items.swap(spare);
    }
}

}  // namespace WqdTriMesh
