#pragma once

#include <filesystem>
#include <string>

// The viewpoint tree of a package as the viewpoint exchange XML that the
// viewpoint pane loads. Every row of the table ViewPoint of the package
// database whose IsDefault is exactly "0" becomes a record (a folder when
// IsFolder is exactly "1"), in row order; a viewpoint reads its camera from
// `cameraFolder` / <Name>.json (a name that could leave that folder is not
// used as a path: the record keeps a new record's camera). Each `view`
// element goes under the first folder element whose id is the row's ParentId,
// at the top level when there is none yet.
//
// Empty when the database holds no such row; the database opened read-only
// and failing to open shows "读取QMF数据库失败" and gives empty too. When a
// record's view XML does not load, the exchange XML without any viewpoint.
std::wstring ImportPackageViewpoints(const std::filesystem::path& databasePath,
                                     const std::filesystem::path& cameraFolder);
