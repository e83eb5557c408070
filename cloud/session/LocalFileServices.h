#pragma once

#include <cstdint>
#include <string>

// Small services on local files and path texts that the transfers of the
// cloud-data library rely on. Paths are GBK texts; "\" and "/" both separate
// folders (a "\" that is the trail byte of a character does not).

// What the status of a local file reports.
struct LocalFileStatus {
    uint32_t nFileLen = 0;  // length in bytes (low 32 bits)
    int32_t nModTime = 0;   // last write, seconds since 1970-01-01 00:00 UTC
    int32_t bIsDir = 0;     // 1 for a folder
};

// Writes the file id of `localPath` into `fileId`: the CRC-32 of all its
// bytes as 8 lower-case hexadecimal digits ("00000000" for an empty file),
// and returns 0. An empty path returns 1 with `fileId` unchanged; a file that
// cannot be read returns 2 with `fileId` empty, so that it never passes for
// an unchanged file.
int32_t MakeFileID(const std::string& localPath, std::string& fileId);

// 1 when the file or folder exists (`status`, when given, filled), else 0.
int32_t GetLocalFileStatus(const std::string& localPath, LocalFileStatus* status);

// Compares a local file with `reference`: 1 missing, 2 the local file is
// newer, 3 it is not newer, 4 the same (same length and times less than 2
// seconds apart). With `ignoreLength` not 0 the lengths count as equal.
int32_t CompareLocalFile(const std::string& localPath, const LocalFileStatus* reference, int32_t ignoreLength);

// Sets the Windows-style attributes of an existing file: bit 0 (read-only)
// takes every write permission away; without it the owner may write again.
// Other bits have no meaning here. Always 1.
int32_t SetLocalFileAttr(const std::string& localPath, uint32_t attributes);
// Sets the file's last-write time (seconds since 1970). Always 1.
int32_t SetLocalFileTime(const std::string& localPath, int32_t time);
// SetLocalFileAttr with 33 (read-only, archive) or 32 (archive). Always 1.
int32_t SetLocalFileReadOnly(const std::string& localPath, int32_t readOnly);

// The text up to and including its last separator; "" when it has none.
std::string GetFileFolder(const std::string& path);
// The text after its last separator; the whole text when it has none.
std::string GetFileName(const std::string& path);
// The text after its last "." in lower case; the whole text in lower case
// when it has no ".".
std::string GetFileExtLower(const std::string& path);

// Joins a name that came from the server ("main.hvp", "main.hvps\d1\s1.hvbx")
// under `folder` (empty, or ending with a separator): true with `localPath` =
// folder + the name's parts joined by "/", when the name is a plain relative
// path; false, `localPath` untouched, when it is empty, holds a NUL or a ":",
// starts with a separator, or has an empty, "." or ".." part, so that no
// name from a row can reach outside the folder.
bool JoinServerName(const std::string& folder, const std::string& name, std::string& localPath);

// "QSN\PRJ\<projectId>\": a project's folder in the server's file store.
std::string GetServerProjectFolder(const std::string& projectId);
// The project's folder, then `name` and "\".
std::string GetServerProjectSubFolder(const std::string& projectId, const std::string& name);

// Asks the user for a file: an open dialog when `open` is not 0, else a save
// dialog, owned by `owner`, with `filter` in the "Description|pattern|"
// form, starting at `initialPath` (its folder and its name). The chosen full
// path, or "" when cancelled.
std::string ChooseFileDialog(void* owner, const std::string& initialPath, const std::string& filter, int32_t open);
