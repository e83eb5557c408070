#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace solidpanel {

// The tile files under `folder`: its entries are read in name order (without
// regard to case); a sub-folder is walked at once, looking for a file named
// after that sub-folder; a file named `name` + `extension` exactly is taken
// and ends the walk of the folder that holds it. Links are never followed;
// unreadable folders are skipped.
std::vector<std::filesystem::path> findTileFiles(const std::filesystem::path& folder, const std::string& name,
                                                 const std::string& extension);

}  // namespace solidpanel
