#pragma once

#include "platform/os/PlatformOsExport.h"

#include <filesystem>

namespace platform {

// The step that puts a finished file in place of the one a save replaces.
//
// A file that no one may write (none of its write bits set) is one the user
// made read-only to keep it: it is neither overwritten nor replaced, as the
// system the program was made for refuses both. The mode bits are read rather
// than asked through access(), which answers yes to everything for root.

// True when `file` names an existing file (a link is followed) that has none
// of its write bits set.
PLATFORM_OS_API bool isReadOnlyFile(const std::filesystem::path& file);

// Renames `temporary` over `target`. When the target is a read-only file it
// is refused with errno EACCES and both files stay as they are; on any other
// failure errno tells the cause. The caller removes the temporary file after
// a failure.
PLATFORM_OS_API bool replaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target);

}  // namespace platform
