#pragma once

// A check of one OpenCTM mesh (format version 5, method RAW, MG1 or MG2)
// before OpenCTM reads it. OpenCTM trusts the counts and lengths it reads:
// a damaged length makes it allocate or write past its buffers. The scan
// walks the mesh's structure, checks every count and length against the
// bytes that are there and against the caps below, and finds where the mesh
// ends, so that meshes stored back to back can be read one by one. A packed
// array may not claim more bytes than LZMA could unpack from its packed size,
// so that damaged counts cannot make OpenCTM allocate far beyond the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qmf {

// Caps of a mesh that the loader accepts.
inline constexpr uint32_t kMaxCtmVertices = 1u << 24;
inline constexpr uint32_t kMaxCtmTriangles = 1u << 24;
inline constexpr uint32_t kMaxCtmMaps = 8;
inline constexpr uint32_t kMaxCtmStringBytes = 1u << 16;

// The number of bytes of the mesh that starts at the beginning of `bytes`;
// nothing when it is not a complete, well-formed mesh within the caps.
std::optional<std::size_t> ScanCtmMesh(std::string_view bytes);

}  // namespace qmf
