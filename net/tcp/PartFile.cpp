#include "net/tcp/PartFile.h"

#include "platform/os/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace relay {

bool PartFile::Open(const std::filesystem::path& target, bool followLink, mode_t mode) {
    Discard();
    if (target.empty() || !target.has_filename()) return false;
    struct stat info {};
    if (!followLink && ::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return false;
    // The file the link chain ends at, as every replacing save resolves it
    // (for a dangling link, the missing file it names; the link is kept).
    std::filesystem::path resolved;
    if (!platform::resolveSaveTarget(target, resolved) || !resolved.has_filename()) return false;
    bool replacing = false;
    if (::stat(resolved.c_str(), &info) == 0) {
        // An existing target is replaced only where it could have been written;
        // one the user made read-only is kept also where access() says yes.
        if (!S_ISREG(info.st_mode) || ::access(resolved.c_str(), W_OK) != 0 || platform::isReadOnlyFile(resolved))
            return false;
        replacing = true;
    } else if (errno != ENOENT) {
        return false;
    }
    // Made exclusively beside the target, never through a link, private
    // until it has its mode: a replaced file's mode and group, else `mode`
    // under the process's mask.
    std::filesystem::path temp;
    const int fd = platform::createReplacement(resolved, temp, platform::NewFile::Private, ".part");
    if (fd < 0) return false;
    m_fd = fd;
    m_temp = temp;
    if (!replacing && ::fchmod(m_fd, mode & platform::newFileMode()) != 0) {
        Discard();
        return false;
    }
    m_target = resolved;
    return true;
}

bool PartFile::Commit() {
    if (m_temp.empty()) return false;
    bool ok = true;
    if (m_fd >= 0 && ::close(m_fd) != 0) ok = false;
    m_fd = -1;
    if (ok && !platform::replaceFile(m_temp, m_target)) ok = false;
    if (!ok) ::unlink(m_temp.c_str());
    m_temp.clear();
    return ok;
}

void PartFile::Discard() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

}  // namespace relay
