#pragma once

#include "database/MurovantexExport.h"

#include <filesystem>
#include <functional>

class RkDbHvbFiler;

// Writes a whole file through `filer`: points the filer at a memory stream,
// lets `body` write everything (body answers false when it failed), and only
// when every write worked replaces the file at `path` with those bytes (a
// temporary file beside it, renamed over it). A failed write or save leaves
// the old file as it was. The filer is detached from the stream afterwards,
// and its write-failure mark is cleared. True when the file was replaced.
MUROVANTEX_API bool writeHvbFileReplacing(RkDbHvbFiler& filer, const std::filesystem::path& path,
                                          const std::function<bool(RkDbHvbFiler&)>& body);
