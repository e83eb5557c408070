#pragma once

// File, path and folder utilities of the drawing library. Paths are GBK texts
// with "\" (or "/") separators; folder paths that are joined with file names
// end with a separator.

#include <cstdio>
#include <string>
#include <string_view>

namespace drawing {

// Sets the module's work folder (GBK, ending with a separator; "" for none),
// the prefix that the work-file operations put before a file name.
void SetWorkFolder(std::string_view folder);

// The module's work folder, "" until one is set.
const std::string& GetWorkFolder();

// Creates every folder of `path` up to its last separator (give a trailing
// separator to create the last folder too); 1 when the whole path exists
// afterwards, else 0.
int CreateDirTree(const char* path);

// Creates the folder and its missing parents; nonzero when the folder exists
// or was made, 0 when a file has its name or a parent cannot be made.
int MakeFolderPath(std::string folder);

// Asks the user for a folder with a folder dialog titled `title` (the owner
// window is not used); the chosen folder ending with a separator ("\\" added
// when it has none), or "" when cancelled.
std::string BrowseForFolder(void* owner, std::string title);

// `path` with its extension replaced by `ext`, the whole text in capitals
// ("d:\x\a.dxf", "bmp" gives "D:\X\A.BMP").
std::string ChangeFileExt(std::string path, std::string ext);

// 1 when both files have the same bytes (also when neither can be opened),
// else 0.
int CompareFiles(const char* path1, const char* path2);

// Adds a resource to the module's resources (the stand-in for resources
// linked into a Windows module); a later one of the same type and name
// replaces it. Names and types compare without case.
void RegisterModuleResource(std::string_view type, std::string_view name, std::string_view bytes);

// Writes the module resource of that type and name into a new file at `path`;
// 1 when the file was written, 0 when the resource is missing or the file
// cannot be written (no file is left behind then).
int ExtractResourceToFile(std::string type, std::string name, std::string path);

// 1 when the file exists and can be opened for reading, else 0.
int FileExists(const char* path);

// Deletes the files of `folder` whose names match the Windows pattern; 1 when
// at least one file matched, else 0.
int RemoveFiles(std::string folder, const char* pattern);

// Copies the files of `sourceFolder` that match the pattern into
// `targetFolder` under the same names, never overwriting a file there.
void CopyFiles(std::string sourceFolder, std::string targetFolder, const char* pattern);

// Opens work folder + name with the C mode; on failure shows the error box
// "打不开文件: <name>" and answers null.
FILE* OpenWorkFile(const char* name, const char* mode);

// OpenWorkFile without the error box.
FILE* OpenWorkFileQuiet(const char* name, const char* mode);

// Stores `name` as the module's temporary file name and answers the previous
// one (initially "rk_temp.txt").
std::string SetTempFileName(std::string name);

}  // namespace drawing
