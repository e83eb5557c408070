/*
 * Collects model tile files from a folder tree in a repeatable order. The public function starts a
 * recursive walk that passes one result list down; each level lists its folder completely, sorts
 * it, then descends into sub-folders and looks for the one file name it was given.
 */
#include "modules/plugins/SolidpanelFolderWalk.h"

#include <algorithm>
#include <system_error>

namespace {

// Working on unsigned bytes keeps those above 127 unchanged and sorted after ASCII, whether or not
// char is signed.
unsigned char foldTileChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Name order without regard to ASCII case, ties in byte order.
bool tileNameBefore(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string left = a.filename().string();
    const std::string right = b.filename().string();
    const auto folded = std::mismatch(left.begin(), left.end(), right.begin(), right.end(),
                                      [](char x, char y) { return foldTileChar(x) == foldTileChar(y); });
    if (folded.first != left.end() && folded.second != right.end())
        return foldTileChar(*folded.first) < foldTileChar(*folded.second);
    // Here one name is a prefix of the other, or both differ in case only: "Tile" comes before
    // "Tile1", and "Tile" before "tile".
    if (left.size() != right.size()) return left.size() < right.size();
    return left < right;
}

void walkTileFolder(const std::filesystem::path& folder, const std::string& fileName, const std::string& extension,
                    std::vector<std::filesystem::path>& found, int depth) {
    // A tree deeper than any real tile set ends the walk, not the stack.
    if (depth > 256) return;
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    // A folder that cannot be opened gives no entries; an error part way keeps those already read.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(), tileNameBefore);
    for (const std::filesystem::path& entry : entries) {
        // symlink_status: a link is neither walked nor taken.
        const std::filesystem::file_status status = std::filesystem::symlink_status(entry, error);
        if (error) continue;
        const std::string name = entry.filename().string();
        if (std::filesystem::is_directory(status)) {
            // Inside "Block1" with ".ive" the file wanted is "Block1.ive".
            walkTileFolder(entry, name + extension, extension, found, depth + 1);
        } else if (std::filesystem::is_regular_file(status) && name == fileName) {
            found.push_back(folder / name);
            // Sub-folders sorted before this file have been walked already; those after it are not
            // visited.
            return;
        }
    }
}

}  // namespace

namespace solidpanel {

std::vector<std::filesystem::path> findTileFiles(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& extension) {
    std::vector<std::filesystem::path> found;
    walkTileFolder(folder, name + extension, extension, found, 0);
    return found;
}

}  // namespace solidpanel
