#pragma once

#include "platform/os/FileReplace.h"
#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Ini files with the private-profile semantics the system relies on:
// - section and key names compare case-insensitively (ASCII folding);
// - names and values are trimmed of spaces and tabs; a value wrapped in a
//   matching pair of double or single quotes loses them;
// - lines whose first non-blank character is ';' are comments;
// - the first section and the first key of a name win;
// - a missing file, section or key gives the default;
// - texts are bytes: GBK values pass through untouched;
// - a write rewrites only the line it changes (or adds one) and keeps every
//   other line and byte as it is; it replaces the file through a temporary
//   file beside it, so a failed write leaves the old file whole;
// - a UTF-8 byte-order mark at the start of the file is no part of its first
//   line, and a write keeps it;
// - a file longer than 16 MiB reads as a missing one, and a write leaves it
//   as it is (false, lastFileReplaceError() EFBIG).
// Every call reads the file afresh; writes in this process are serialised.

// The value of `key` in `section`, or `defaultValue` (trailing blanks cut).
PLATFORM_OS_API std::string iniGetString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue,
                                         const std::filesystem::path& file);

// The value read as a decimal integer (leading sign and digits; a value that
// does not start with a number gives 0), or `defaultValue` when missing.
PLATFORM_OS_API int32_t iniGetInt(std::string_view section, std::string_view key, int32_t defaultValue,
                                  const std::filesystem::path& file);

// The lines of `section` as "key=value" texts (trimmed, comments and blank
// lines left out), in file order; empty when the section is missing.
PLATFORM_OS_API std::vector<std::string> iniGetSection(std::string_view section,
                                                       const std::filesystem::path& file);

// The key names of `section`, in file order.
PLATFORM_OS_API std::vector<std::string> iniGetKeys(std::string_view section,
                                                    const std::filesystem::path& file);

// The section names of the file, in file order.
PLATFORM_OS_API std::vector<std::string> iniGetSectionNames(const std::filesystem::path& file);

// Writes `key`=`value` into `section`, creating the file and the section when
// needed. A missing `value` deletes the key; a missing `key` deletes the whole
// section. Answers false when the file cannot be written, is read-only or is
// there but cannot be read (the old file stays as it is) and, writing
// nothing, when the section, key or value holds a line break or the key a "=".
PLATFORM_OS_API bool iniWriteString(std::string_view section, std::optional<std::string_view> key,
                                    std::optional<std::string_view> value,
                                    const std::filesystem::path& file);

// Wide forms for the viewer wing: names and values are converted to and from
// the GBK code page, as the ANSI profile functions store them.
PLATFORM_OS_API std::wstring iniGetString(std::wstring_view section, std::wstring_view key,
                                          std::wstring_view defaultValue,
                                          const std::filesystem::path& file);
PLATFORM_OS_API int32_t iniGetInt(std::wstring_view section, std::wstring_view key, int32_t defaultValue,
                                  const std::filesystem::path& file);
PLATFORM_OS_API bool iniWriteString(std::wstring_view section, std::optional<std::wstring_view> key,
                                    std::optional<std::wstring_view> value,
                                    const std::filesystem::path& file);

// Writes `bytes` to `file` through a temporary file beside it that is renamed
// over the target; the old file stays when any step fails. A read-only target
// is refused (EACCES) unless `readOnly` says Replace. A replaced file's
// permission bits and group are kept; a new file gets 0666 less the umask
// (see FileReplace.h).
PLATFORM_OS_API bool writeFileReplacing(const std::filesystem::path& file, std::string_view bytes,
                                        ReadOnlyTarget readOnly = ReadOnlyTarget::Refuse);

// The errno of the step that failed in this thread's last writeFileReplacing
// (EACCES, ENOSPC, EFBIG, ...), 0 when it succeeded or none has run since
// clearFileReplaceError: what a caller tells the user a save failed for.
PLATFORM_OS_API int lastFileReplaceError();
PLATFORM_OS_API void clearFileReplaceError();

// Reads the whole of a regular file into `bytes`. False (and `bytes` left
// empty) when it is not a regular file, is longer than `maxBytes`, or cannot
// be read to its end.
PLATFORM_OS_API bool readFileBytes(const std::filesystem::path& file, std::string& bytes,
                                   std::uintmax_t maxBytes = UINTMAX_MAX);

}  // namespace platform
