#pragma once

// Start-up clean-up of the work folders that packages leave behind when the
// program ends abnormally: folders named "$" and a GUID text beside the
// packages, in the folders where packages are usually written and read.

#include <filesystem>
#include <string>

// Runs CleanWorkFolders on the folders named by the entries "EXPORT" and
// "IMPORT" of the section "AppFilePath" of the settings file `configIni`
// (the program's Config.ini); a missing entry names no folder.
void ReadAppFilePaths(const std::filesystem::path& configIni);

// Deletes the leftover work folders directly in `folder` but the last one in
// name order. Only real folders named "$" followed by an upper-case GUID text
// (8-4-4-4-12 hexadecimal digits) count; links are neither counted nor
// followed, and files and other names are never touched. An empty text or a
// folder that cannot be listed does nothing.
void CleanWorkFolders(const std::wstring& folder);
