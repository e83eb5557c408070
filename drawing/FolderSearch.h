#pragma once

// The drawing library's stand-in for the Windows folder search: GBK paths
// with either separator, Windows file-name patterns and a stable entry order.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace drawing {

// One entry of a searched folder.
struct FolderEntry {
    std::string name;  // GBK, without the folder
    bool isFolder = false;
};

// The file-system path of a GBK path text that may use "\" or "/".
std::filesystem::path NativePath(std::string_view gbkPath);

// True when `name` matches the Windows pattern `pattern` ("*" any run, "?"
// one character, letters compared without case; a pattern ending in ".*" also
// matches names without a dot, so "*.*" matches every name). GBK texts.
bool MatchFileNamePattern(std::string_view name, std::string_view pattern);

// The entries of the folder named by `searchText` (folder + pattern, as
// FindFirstFile takes it) whose names match the pattern, sorted by name
// without case, "." and ".." left out. An unreadable folder gives none.
std::vector<FolderEntry> SearchFolder(std::string_view searchText);

// Splits folder + pattern at the last separator: the folder part keeps its
// separator ("" when there is none) and the pattern is the rest.
void SplitSearchText(std::string_view searchText, std::string& folder, std::string& pattern);

// True when `c` is a path separator ("\" or "/").
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// True when a GBK text ends with a path separator (a "\\" that is the trail
// byte of a double-byte character does not count).
bool EndsWithPathSeparator(std::string_view text);

// Upper-cases the ASCII letters of a GBK text, leaving double-byte characters alone.
std::string UpperGbk(std::string_view text);

}  // namespace drawing
