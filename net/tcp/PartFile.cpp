#include "net/tcp/PartFile.h"

#include "platform/os/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace relay {

namespace {

std::atomic<unsigned> g_partFileSerial{0};

// A hidden name beside `target` that no other transfer of any process uses;
// a long target name is shortened in it, so that it stays a valid name.
std::filesystem::path PartFileName(const std::filesystem::path& target) {
    constexpr std::size_t kMaxStem = 200;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d.%u.part", static_cast<int>(::getpid()), ++g_partFileSerial);
    return target.parent_path() / ("." + target.filename().string().substr(0, kMaxStem) + suffix);
}

}  // namespace

bool PartFile::Open(const std::filesystem::path& target, bool followLink, mode_t mode) {
    Discard();
    if (target.empty() || !target.has_filename()) return false;
    std::filesystem::path resolved = target;
    bool keepMode = false;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (!followLink) return false;
        std::error_code ec;
        resolved = std::filesystem::weakly_canonical(target, ec);
        if (ec || !resolved.has_filename()) return false;
    }
    if (::stat(resolved.c_str(), &info) == 0) {
        // An existing target is replaced only where it could have been written;
        // one the user made read-only is kept also where access() says yes.
        if (!S_ISREG(info.st_mode) || ::access(resolved.c_str(), W_OK) != 0 || platform::isReadOnlyFile(resolved))
            return false;
        keepMode = true;
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        std::filesystem::path temp = PartFileName(resolved);
        m_fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_temp = temp;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    if (m_fd < 0) return false;
    // A replaced file keeps its mode and group; a new one has `mode` under
    // the process's mask.
    if (keepMode && !platform::matchReplacedFile(m_fd, resolved)) {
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
