#pragma once

#include "graphics/VistacoreExport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace scenefiles {

// The most entities a DXF model may be built of once its block references
// are expanded, references inside blocks included.
inline constexpr std::uint64_t kMaxDxfExpandedEntities = std::uint64_t(1) << 22;

// True when the DXF model in `bytes` expands to at most
// kMaxDxfExpandedEntities entities: every entity of its ENTITIES section
// counts one, a reference (INSERT) as many as its block holds, references
// within blocks expanded alike; a reference to a block that is being
// expanded, or to no block, counts nothing. The scene library's DXF reader
// builds every expanded entity in memory, so a few kilobytes of blocks that
// each place the next ten times, nine deep, would make it build a billion
// lines (and the program run out of memory). Otherwise false, with the
// count in `reason` (English, for the log).
VISTACORE_API bool checkDxfExpansion(std::string_view bytes, std::string* reason = nullptr);

}  // namespace scenefiles
