#pragma once

#include "platform/os/PlatformOsExport.h"

#include <filesystem>

namespace platform {

// A temporary folder that only the current user can enter: "strata-<uid>"
// under tempFolder() (under systemTempFolder() when none can be made there),
// created with mode 0700 when missing. An existing entry
// of that name is used only when it is a real folder (not a link) owned by
// the user; its mode is then narrowed to 0700. Empty when no such folder can
// be had. Files that hold query results, cache copies and downloads go here
// instead of the shared temporary folder.
PLATFORM_OS_API std::filesystem::path privateTempFolder();

// Where privateTempFolder() lives when TMPDIR's folder serves, without
// creating or checking anything.
PLATFORM_OS_API std::filesystem::path privateTempFolderPath();

}  // namespace platform
