#pragma once

// The folders that the viewer's libraries (material and type-code library
// files, texture pictures, sky boxes) live in, and the safe forms of the
// picture paths built from library files.

#include <string>

// The program folder (library files in "RkStandardPropertyJson", pictures
// in "Mappicture", sky boxes in "Lib/SkyBox") and the shared materials
// folder (pictures in "Textures/1/Mats", the physical material file in
// "2.0"); both end with a separator.
struct LibraryFolders {
    std::wstring programFolder;
    std::wstring materialsFolder;
};

// The folders in force. Until set they are the running program's folder and
// "Tarnel/RkStratahub/Strataview/Materials" below the per-user data folder.
const LibraryFolders& GetLibraryFolders();
// Sets the folders (the application object at start-up, tests); a folder
// without a trailing separator gets one. Application thread only.
void SetLibraryFolders(const LibraryFolders& folders);

// The library files below the program folder.
std::wstring TypeLibraryFilePath();      // "RkStandardPropertyJson/RkStandardProperty.json"
std::wstring MaterialLibraryFilePath();  // "RkStandardPropertyJson/RkmaterialJson.json"
// The physical material file below the shared materials folder ("2.0/RkPhysicalMaterial.json").
std::wstring PhysicalMaterialFilePath();

// The program's picture folder ("Mappicture") and the shared one
// ("Textures/1/Mats"), without a trailing separator.
std::wstring ProgramPictureFolder();
std::wstring SharedPictureFolder();

// True when `name` is a bare file name that a picture may have: not empty,
// not "." or "..", no "/", "\\" or ":", and no "..". A library file that
// names a picture otherwise names a missing picture.
bool IsBarePictureName(const std::wstring& name);

// The path of a picture in `folder` (no trailing separator); empty when the
// name is no bare picture name.
std::wstring PicturePathIn(const std::wstring& folder, const std::wstring& name);

// Where a material's picture is read from: the shared picture folder when
// the file is there, else the program's picture folder; empty for a name
// that is no bare picture name.
std::wstring TexturePicturePath(const std::wstring& name);

// The picture that a new material and a cleared picture name stand for.
inline constexpr const wchar_t* kDefaultPictureName = L"默认贴图.jpg";
