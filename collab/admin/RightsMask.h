#pragma once

#include <cstdint>

// Rights are kept as 32-bit masks in which function or sub-function number n
// (1 to 32) is bit n - 1; other numbers wrap round (bit (n - 1) AND 31).

// The bit of number `n`.
inline uint32_t RightBit(int32_t n) { return 1u << ((static_cast<uint32_t>(n) - 1u) & 31u); }

// Whether the bit of number `n` is set in `mask`.
inline bool IsRightBitSet(uint32_t mask, int32_t n) { return (mask & RightBit(n)) != 0; }
