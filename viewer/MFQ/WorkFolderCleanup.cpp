/*
 * Lists a folder once, gathers the directories whose names look like work folders, sorts them by
 * path and deletes all but the last. At start-up the same pass runs on the two folders remembered
 * in the settings file.
 */
#include "viewer/MFQ/WorkFolderCleanup.h"

#include "viewer/common/FileUtilities.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 37 characters are the "$" and the 36 of a GUID text; testing the size first keeps front() and
// substr(1) off an empty name.
bool isWorkFolderName(const std::wstring& name) {
    return name.size() == 37 && name.front() == L'$' && IsGuidText(std::wstring_view(name).substr(1));
}

}  // namespace

void ReadAppFilePaths(const fs::path& configIni) {
    for (const wchar_t* key : {L"EXPORT", L"IMPORT"})
        CleanWorkFolders(platform::iniGetString(L"AppFilePath", key, L"", configIni));
}

void CleanWorkFolders(const std::wstring& folder) {
    if (folder.empty()) return;
    std::vector<fs::path> workFolders;
    std::error_code ec;
    for (fs::directory_iterator it(PathOfText(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (!statusError && fs::is_directory(status) && isWorkFolderName(TextOfPath(it->path().filename())))
            workFolders.push_back(it->path());
    }
    // Directory order is unspecified, so only sorting makes "the last one" definite.
    std::sort(workFolders.begin(), workFolders.end());
    if (!workFolders.empty()) workFolders.pop_back();  // the last one listed stays
    for (const fs::path& workFolder : workFolders) DeleteFolderTree(TextOfPath(workFolder));
}
