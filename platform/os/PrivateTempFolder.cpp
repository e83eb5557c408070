#include "platform/os/PrivateTempFolder.h"

#include "platform/os/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

// True when `path` is a folder (not a link) owned by this user with mode 0700
// after the call.
bool isOwnPrivateFolder(const std::filesystem::path& path) {
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    if ((info.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::filesystem::path privateTempFolderPath() { return tempFolder() / ("strata-" + std::to_string(getuid())); }

std::filesystem::path privateTempFolder() {
    std::filesystem::path folder = privateTempFolderPath();
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        // TMPDIR names no folder one can be made in: the system's temporary
        // folder serves. An entry of the name that is there but is no folder
        // of this user's is refused below, never passed over.
        folder = systemTempFolder() / folder.filename();
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    }
    return isOwnPrivateFolder(folder) ? folder : std::filesystem::path();
}

}  // namespace platform
