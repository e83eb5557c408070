#include "platform/os/FileReplace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace platform {

bool isReadOnlyFile(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return false;
    return !S_ISDIR(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool replaceFile(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    if (isReadOnlyFile(target)) {
        errno = EACCES;
        return false;
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace platform
