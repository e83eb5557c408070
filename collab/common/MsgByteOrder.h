#pragma once

#include <cstdint>

// Little-endian 32-bit values at any byte address of a message image or a
// record; the images are written field by field, never as whole structures.
namespace collab {

// The 32-bit little-endian value at `bytes`.
inline uint32_t LoadLe32(const unsigned char* bytes) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// Writes `value` at `bytes` as 4 little-endian bytes.
inline void StoreLe32(unsigned char* bytes, uint32_t value) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace collab
