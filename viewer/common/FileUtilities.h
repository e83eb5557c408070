#pragma once

// Identifiers, folders, path pieces, text conversion and folder trees for
// the whole viewer. Path texts are wide; either separator ("/" or "\\") is
// accepted where a path text is taken apart, and texts that name a file on
// disk are turned into paths through UTF-8. Narrow "ANSI" texts are GBK.
// Every function is stateless and may be called from any thread.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A new GUID text, 36 characters "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in
// upper-case hexadecimal without braces; empty when no GUID can be made.
std::wstring NewGuidText();
// True when `text` has the form NewGuidText makes: 36 characters, groups of
// 8, 4, 4, 4 and 12 hexadecimal digits joined by "-", no braces. Lower-case
// digits count only when `lowerCaseAllowed`.
bool IsGuidText(std::wstring_view text, bool lowerCaseAllowed = false);

// The folder of the loaded file (program or shared library) that holds
// `moduleAddress`, normalised and ending with a separator; the program's own
// folder for null. Empty when the file cannot be found.
std::wstring GetModuleFolder(const void* moduleAddress = nullptr);

// `subPath` ("\\" or "/" separated) below the per-user data folder, created
// with its parents; the path without a trailing separator, or empty when the
// folder does not exist afterwards. Stands in for "%APPDATA%".
std::wstring GetAppDataSubFolder(const std::wstring& subPath);
// The same below the per-user data folder, in place of "%CommonProgramFiles%".
std::wstring GetCommonFilesSubFolder(const std::wstring& subPath);
// The same below the temporary folder, in place of "%TEMP%".
std::wstring GetTempSubFolder(const std::wstring& subPath);

// Creates the folder and every missing parent. True when the path exists
// afterwards; a path that names an existing file counts as existing.
bool CreateFolderPath(const std::wstring& folder);
// Creates the folder part of a GBK file path; false when the path has no
// folder part or the folder cannot be made.
bool CreateFolderOfFile(const std::string& filePathAnsi);

// The part after the last separator; the whole text when there is none.
std::wstring GetFileNamePart(const std::wstring& path);
// The path without its file-name part, trailing separator kept; empty when
// the path has no separator.
std::wstring GetFolderPart(const std::wstring& path);
// The text after the last "." of the file-name part, without the dot; empty
// when the name has no dot or that text is longer than 8 characters.
std::wstring GetFileExtensionPart(const std::wstring& path);
// The file-name part without the dot and extension when GetFileExtensionPart
// is not empty; otherwise the input path unchanged.
std::wstring GetFileTitlePart(const std::wstring& path);

// `text` with every occurrence of `piece` removed; unchanged for an empty piece.
std::wstring RemoveSubstring(const std::wstring& text, const std::wstring& piece);

// Cuts a text whose GBK form is longer than 50 bytes to the longest start
// whose GBK form fits 50 bytes, never inside a character; shorter texts stay
// as they are.
void TruncateTextBytes(std::wstring& text);

// The text in GBK, ending at the first zero byte; characters that GBK cannot
// hold become "?".
std::string WideToAnsiString(const std::wstring& text);
// The GBK text as a wide text, exactly the converted characters.
std::wstring AnsiToWideString(const std::string& text);

// Empties `pieces`, then appends each comma-separated piece of `text` with
// white space trimmed at both ends. Empty pieces (consecutive commas) are
// skipped; a piece of white space only is appended as an empty text.
void SplitCommaList(const std::wstring& text, std::vector<std::wstring>& pieces);

// Deletes the folder with everything below it, going on past entries that
// cannot be deleted. Symbolic links are removed themselves, never followed.
// True when the folder itself is gone afterwards.
bool DeleteFolderTree(const std::wstring& folder);
// DeleteFolderTree of a GBK path.
bool DeleteFolderTreeA(const std::string& folderAnsi);

// Appends the full path of every file below `folder`, depth first and in name
// order within a folder, without following linked folders; answers the size
// of `files` afterwards.
int ListFilesRecursive(std::vector<std::wstring>& files, const std::wstring& folder);

// Deletes one file (or symbolic link); false when it is missing, is a folder
// or cannot be deleted.
bool DeleteFileNoConfirm(const std::wstring& file);

// A C stream that closes itself.
struct StdioFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioFileCloser>;
// Opens `path` with the fopen `mode`; null when it cannot be opened.
inline StdioFile OpenStdioFile(const std::filesystem::path& path, const char* mode) {
    return StdioFile(std::fopen(path.c_str(), mode));
}
// Closes the stream; true when that flushed everything written (a null
// stream gives false).
inline bool CloseStdioFile(StdioFile& file) { return file && std::fclose(file.release()) == 0; }

// The text of a text file's bytes: GBK, decoded explicitly whatever the
// process locale, unless the bytes start with the byte order mark of UTF-8
// or UTF-16 (little- or big-endian): then in that form, the mark left out.
std::wstring DecodeGbkTextFile(std::string_view bytes);
// The lines of a text, split at LF, CR LF and a lone CR; the ends are not
// kept and an end at the very end starts no further line.
std::vector<std::wstring> SplitTextLines(std::wstring_view text);
// The lines of a GBK text file (DecodeGbkTextFile, then SplitTextLines).
// False, `lines` unchanged, when the file is not a regular file, is larger
// than `maxBytes` or cannot be read.
bool ReadGbkTextLines(const std::filesystem::path& file, std::vector<std::wstring>& lines, std::uintmax_t maxBytes);

// The path on disk that a wide path text names: UTF-8, "\\" read as "/".
std::filesystem::path PathOfText(const std::wstring& text);
// The wide text of a path on disk.
std::wstring TextOfPath(const std::filesystem::path& path);
