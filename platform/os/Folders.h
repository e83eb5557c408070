#pragma once

#include "platform/os/PlatformOsExport.h"

#include <filesystem>
#include <string_view>

namespace platform {

// Full path of the running program (from /proc/self/exe).
PLATFORM_OS_API std::filesystem::path programPath();

// Folder that holds the running program; modules are found beside it.
PLATFORM_OS_API std::filesystem::path programFolder();

// Full path of the loaded file (program or shared object) that contains
// `address`; empty when no loaded file holds it.
PLATFORM_OS_API std::filesystem::path modulePathOf(const void* address);

// Folder of the loaded file that contains `address`; empty when unknown.
PLATFORM_OS_API std::filesystem::path moduleFolderOf(const void* address);

// Per-user folders, in place of the Windows shell folders: application data
// ($XDG_DATA_HOME, else ~/.local/share), configuration ($XDG_CONFIG_HOME, else
// ~/.config) and temporary files ($TMPDIR, else /tmp). A relative XDG value is
// ignored, as the XDG rules say. The folders are not created here.
PLATFORM_OS_API std::filesystem::path userDataFolder();
PLATFORM_OS_API std::filesystem::path userConfigFolder();
PLATFORM_OS_API std::filesystem::path tempFolder();

// Creates `path` and every missing parent; true when the folder exists after.
PLATFORM_OS_API bool createFolderPath(const std::filesystem::path& path);

// Turns a UTF-8 path written with Windows separators ("a\\b\\c") into this system's
// form; "/" is kept as it is. Convert GBK texts to UTF-8 first: a GBK trail
// byte can be 0x5C.
PLATFORM_OS_API std::filesystem::path pathFromText(std::string_view text);

// The same for a GBK path text: converted to UTF-8 first, so that a trail
// byte 0x5C is never taken for a separator.
PLATFORM_OS_API std::filesystem::path pathFromGbk(std::string_view gbk);

}  // namespace platform
