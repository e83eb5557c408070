#pragma once

// The one reader of OpenCTM meshes (format version 5, method RAW, MG1 or
// MG2), for the imported-model entities and the viewer's package import.
//
// OpenCTM trusts the counts and lengths it reads: a damaged length makes it
// allocate or write past its buffers. So every mesh is scanned first: the
// scan walks the mesh's structure, checks every count and length against the
// bytes that are there and against the caps below, and finds where the mesh
// ends, so that meshes stored back to back can be read one by one. A packed
// array may not claim more bytes than LZMA could unpack from its packed size,
// so that damaged counts cannot make OpenCTM allocate far beyond the file.

#include "modules/entities/ModelpartsExport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modelparts {

// Caps of a mesh that the reader accepts.
inline constexpr uint32_t kMaxCtmVertices = 1u << 24;
inline constexpr uint32_t kMaxCtmTriangles = 1u << 24;
inline constexpr uint32_t kMaxCtmMaps = 8;
inline constexpr uint32_t kMaxCtmStringBytes = 1u << 16;
// The largest CTM file read into memory.
inline constexpr std::uintmax_t kMaxCtmFileBytes = std::uintmax_t{1} << 30;
// The grey (red, green and blue 204) of an entity made from a CTM mesh, which
// has no colour of its own in the file: it is drawn in it rather than by
// layer (layer "0" is black).
inline constexpr uint8_t kCtmMeshGrey = 204;

// The number of bytes of the mesh that starts at the beginning of `bytes`;
// nothing when it is not a complete, well-formed mesh within the caps.
MODELPARTS_API std::optional<std::size_t> ScanCtmMesh(std::string_view bytes);

// Frees an OpenCTM context.
struct MODELPARTS_API CtmContextFree {
    void operator()(void* context) const;
};
// An OpenCTM import context (CTMcontext) holding one loaded mesh.
using CtmContextPtr = std::unique_ptr<void, CtmContextFree>;

enum class CtmReadStatus {
    Ok,
    Damaged,    // not a complete, well-formed mesh, or OpenCTM refused it
    NoContext,  // OpenCTM could not make a context
};

// Loads the mesh that starts at the beginning of `bytes`, after the scan:
// the context that holds it (the caller owns it) and, in `length`, the bytes
// the mesh took. Null when `status` is not Ok.
MODELPARTS_API CtmContextPtr LoadCtmMesh(std::string_view bytes, std::size_t& length, CtmReadStatus& status);

// One mesh as plain arrays.
struct CtmMeshData {
    std::vector<float> vertices;    // x, y, z per vertex
    std::vector<uint32_t> indices;  // three 0-based vertex numbers per triangle, each below the vertex count
    std::vector<float> normals;     // x, y, z per vertex; empty when the mesh carries none
};

// Copies the mesh of a loaded context into `mesh`; false (and `mesh`
// emptied) when an index names no vertex or a coordinate is not finite.
MODELPARTS_API bool CopyCtmMesh(void* context, CtmMeshData& mesh);

// Reads the first mesh of a CTM file into `mesh`. False, with `mesh` empty
// and the reason in `error`, when the file cannot be read, is larger than
// kMaxCtmFileBytes, or holds no mesh that LoadCtmMesh and CopyCtmMesh accept.
MODELPARTS_API bool ReadCtmFile(const std::filesystem::path& path, CtmMeshData& mesh, std::string& error);

}  // namespace modelparts
