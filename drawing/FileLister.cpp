/*
 * Walks a folder tree depth first, collecting full paths in a private list, then appends them to
 * the caller's list with the starting folder cut off.
 */
#include "drawing/FileLister.h"

#include "drawing/FolderSearch.h"

#include <cstring>

namespace drawing {

namespace {

// Deep trees end here rather than exhausting the stack.
constexpr int kMaxDepth = 256;

// Two searches are needed because the filter applies to files only: with "*.dxf" alone, most
// subfolders would never be found.
void listFolder(const std::string& folder, const std::string& filter, std::vector<std::string>& found, int depth) {
    for (const FolderEntry& entry : SearchFolder(folder + filter)) {
        if (!entry.isFolder) found.push_back(folder + entry.name);
    }
    // Placed after the file search, so a folder at the depth limit still lists its own files.
    if (depth >= kMaxDepth) return;
    for (const FolderEntry& entry : SearchFolder(folder + "*.*")) {
        if (entry.isFolder) listFolder(folder + entry.name + "\\", filter, found, depth + 1);
    }
}

}  // namespace

bool ListFiles(const char* folder, std::vector<std::string>* out, std::string filter) {
    if (folder == nullptr || out == nullptr) return true;
    std::vector<std::string> found;
    listFolder(folder, filter, found, 0);
    // For "d:\a\" the found path "d:\a\b\c.txt" is stored as "b\c.txt".
    std::size_t prefix = std::strlen(folder);
    for (const std::string& path : found) out->push_back(path.substr(prefix));
    return true;
}

bool ListAllFiles(const char* folder, std::vector<std::string>* out) { return ListFiles(folder, out, "*.*"); }

}  // namespace drawing
