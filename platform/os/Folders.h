#pragma once

#include "platform/os/PlatformOsExport.h"

#include <filesystem>
#include <optional>
#include <string>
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
// The system's own temporary folder, /tmp: where temporary files go when the
// folder TMPDIR names cannot be had (removed, not mounted, not writable).
PLATFORM_OS_API std::filesystem::path systemTempFolder();

// Creates `path` and every missing parent; true when the folder exists after.
PLATFORM_OS_API bool createFolderPath(const std::filesystem::path& path);

// Drive letters of paths written on Windows ("D:\\data\\a.hvp"): the settings
// store's key path "Strata\\DriveLetters" maps each letter (the value's name,
// "D" or "d") to an absolute folder of this system (the value, a text). A
// value written into the store's file by hand may be the bare folder
// (D=/srv/data).
inline constexpr std::wstring_view kDriveLettersKey = L"Strata\\DriveLetters";

// The folder a drive letter maps to; none when the letter has no mapping or
// its folder is not absolute.
PLATFORM_OS_API std::optional<std::filesystem::path> driveLetterFolder(char letter);

// The drive letter (upper case) that a path text starts with ("D:", "D:\\...",
// "D:/..."), when that letter has no mapping; 0 otherwise.
PLATFORM_OS_API char unmappedDriveLetter(std::string_view text);

// What the user is told when a path names an unmapped drive letter: which
// letter, and where to map it; empty for any other path.
PLATFORM_OS_API std::wstring unmappedDriveMessage(std::string_view text);

// Turns a UTF-8 path written with Windows separators ("a\\b\\c") into this system's
// form; "/" is kept as it is. Convert GBK texts to UTF-8 first: a GBK trail
// byte can be 0x5C. A path that starts with a drive letter lies in the
// letter's folder; an unmapped letter gives a path under /dev/null, which
// nothing can open, create or write (never a folder relative to the current
// one), and one line on standard error per letter and process.
PLATFORM_OS_API std::filesystem::path pathFromText(std::string_view text);

// The same for a GBK path text: converted to UTF-8 first, so that a trail
// byte 0x5C is never taken for a separator. The text may be the ANSI path
// form of wideToAnsiPath, which also carries characters GBK has not.
PLATFORM_OS_API std::filesystem::path pathFromGbk(std::string_view gbk);

// The path on disk that `path` names when its letters are compared without
// regard to ASCII case, as Windows compares them ("模型/PIT.DXF" for the
// "模型/pit.dxf" on disk): `path` itself when it exists; otherwise each part,
// from the first, is the entry of its folder whose name matches it exactly
// or else the first (in name order) that matches it folded, or else, for a
// part of the short form "STEM~N.EXT" (a model made on Windows names
// "TEXTUR~1.JPG" for the "texture image.jpg" beside it), the entry whose
// short alias it is by the usual short-name rule: the upper-cased first six
// allowed characters of the base (blanks and dots left out), "~N" and the
// first three of the extension, N counting from 1 in name order among the
// entries that share those characters; names that are short names
// themselves have no alias. The parts from the first that no entry matches
// are kept as given. "." and ".." parts are kept as they are.
PLATFORM_OS_API std::filesystem::path existingPathIgnoringCase(const std::filesystem::path& path);

}  // namespace platform
