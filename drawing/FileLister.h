#pragma once

// The recursive file lister: every file under a folder, named relative to it.

#include <string>
#include <vector>

namespace drawing {

// Appends to `out` (not emptied first) the path, relative to `folder`, of
// every file under `folder` and its subfolders whose name matches the Windows
// pattern `filter`; subfolders are entered whatever their names. A folder's
// own files come before those of its subfolders, each level in name order;
// subfolder parts are joined with "\" (as stored names expect). `folder` is a
// GBK path ending with a separator. A folder that cannot be read adds
// nothing; links to folders are not entered. Always true.
bool ListFiles(const char* folder, std::vector<std::string>* out, std::string filter);

// ListFiles with the filter "*.*".
bool ListAllFiles(const char* folder, std::vector<std::string>* out);

}  // namespace drawing
