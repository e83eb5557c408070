/*
 * Keeps one program-wide pair of base folders and puts the library and picture paths together from
 * it on each call, so a later SetLibraryFolders moves them all. Picture names must pass
 * IsBarePictureName before they are joined to a folder, which keeps the resulting path directly
 * inside that folder.
 */
#include "viewer/libraries/LibraryFolders.h"

#include "viewer/common/FileUtilities.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

std::optional<LibraryFolders>& libraryFoldersInForce() {
    static std::optional<LibraryFolders> folders;
    return folders;
}

std::wstring withTrailingSeparator(std::wstring folder) {
    // An empty folder stays empty; a separator added to it would name the root.
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
    return folder;
}

}  // namespace

const LibraryFolders& GetLibraryFolders() {
    std::optional<LibraryFolders>& folders = libraryFoldersInForce();
    // The defaults are worked out at the first request only, and not at all when SetLibraryFolders
    // came first.
    if (!folders) {
        folders = LibraryFolders{
            withTrailingSeparator(GetModuleFolder()),
            withTrailingSeparator(GetCommonFilesSubFolder(L"Tarnel\\RkStratahub\\Strataview\\Materials"))};
    }
    return *folders;
}

void SetLibraryFolders(const LibraryFolders& folders) {
    libraryFoldersInForce() =
        LibraryFolders{withTrailingSeparator(folders.programFolder), withTrailingSeparator(folders.materialsFolder)};
}

std::wstring TypeLibraryFilePath() {
    return GetLibraryFolders().programFolder + L"RkStandardPropertyJson/RkStandardProperty.json";
}

std::wstring MaterialLibraryFilePath() {
    return GetLibraryFolders().programFolder + L"RkStandardPropertyJson/RkmaterialJson.json";
}

std::wstring PhysicalMaterialFilePath() { return GetLibraryFolders().materialsFolder + L"2.0/RkPhysicalMaterial.json"; }

std::wstring ProgramPictureFolder() { return GetLibraryFolders().programFolder + L"Mappicture"; }

std::wstring SharedPictureFolder() { return GetLibraryFolders().materialsFolder + L"Textures/1/Mats"; }

bool IsBarePictureName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    // These characters could lead into another folder or drive: "wood.jpg" passes, "a/wood.jpg"
    // and "C:wood.jpg" do not.
    if (name.find_first_of(L"/\\:") != std::wstring::npos) return false;
    // Two dots inside a name are refused as well, as in "a..b.jpg".
    return name.find(L"..") == std::wstring::npos;
}

std::wstring PicturePathIn(const std::wstring& folder, const std::wstring& name) {
    if (!IsBarePictureName(name)) return {};
    return folder + L"/" + name;
}

std::wstring TexturePicturePath(const std::wstring& name) {
    if (!IsBarePictureName(name)) return {};
    const std::wstring shared = PicturePathIn(SharedPictureFolder(), name);
    std::error_code ec;
    // A lookup error counts as no file. The program folder's path is returned without looking for
    // the file, so a non-empty result does not prove that the picture exists.
    if (std::filesystem::is_regular_file(PathOfText(shared), ec)) return shared;
    return PicturePathIn(ProgramPictureFolder(), name);
}
