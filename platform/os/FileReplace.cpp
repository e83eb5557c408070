#include "platform/os/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace {

constexpr mode_t kPermissionBits = 07777;

// The process's umask as /proc tells it (Linux 4.7 and later); reading it
// through umask() would change it for a moment under every other thread.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
        return static_cast<mode_t>(mask & 0777);
    }
    return 022;
}

// The mode and group a replacement of `target` takes. False when there is
// no file to take them from (none, or no regular file); `mode` then holds
// the new file's mode.
bool replacedFileMode(const std::filesystem::path& target, NewFile newFile, mode_t& mode, gid_t& group) {
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        mode = status.st_mode & kPermissionBits;
        group = status.st_gid;
        return true;
    }
    mode = newFile == NewFile::Private ? mode_t(0600) : newFileMode();
    return false;
}

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMaxLinks = 40;

std::atomic<unsigned> g_replacementSerial{0};

}  // namespace

bool resolveSaveTarget(const std::filesystem::path& target, std::filesystem::path& resolved) {
    std::filesystem::path file = target;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            // No link (or nothing there): this is the file the save writes.
            resolved = file;
            return true;
        }
        if (links == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        std::string named(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        ssize_t length = 0;
        for (;;) {
            length = ::readlink(file.c_str(), named.data(), named.size());
            if (length < 0) return false;
            if (static_cast<std::size_t>(length) < named.size()) break;
            named.resize(named.size() * 2);  // the link grew since lstat
        }
        named.resize(static_cast<std::size_t>(length));
        const std::filesystem::path next(named);
        // A relative link names a file from the folder the link is in.
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
}

int createReplacement(const std::filesystem::path& target, std::filesystem::path& temporary, NewFile newFile,
                      const std::string& suffix) {
    std::filesystem::path resolved;
    if (!resolveSaveTarget(target, resolved)) return -1;
    if (!resolved.has_filename()) {
        errno = EISDIR;
        return -1;
    }
    // A long name is shortened in the temporary file's, so that it stays a
    // valid name (255 bytes at most) with what is added to it.
    constexpr std::size_t kMaxStem = 200;
    const std::string stem = resolved.filename().string().substr(0, kMaxStem);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::filesystem::path made = resolved.parent_path() /
            (stem + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++g_replacementSerial) + suffix);
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // a stale or planted name: take another
            return -1;
        }
        if (!matchReplacedFile(fd, resolved, newFile)) {
            const int error = errno;
            ::close(fd);
            ::unlink(made.c_str());
            errno = error;
            return -1;
        }
        temporary = made;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool copyFileInto(const std::filesystem::path& source, int fd) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat status {};
    const bool read = ::fstat(in, &status) == 0;
    if (!read || !S_ISREG(status.st_mode)) {
        const int error = read ? EINVAL : errno;
        ::close(in);
        errno = error;
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                if (put == 0) errno = EIO;
                ok = false;
            } else {
                done += put;
            }
        }
        if (!ok) break;
    }
    const int error = errno;
    ::close(in);
    errno = error;
    return ok;
}

bool isReadOnlyFile(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return false;
    return !S_ISDIR(status.st_mode) && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

mode_t newFileMode() { return 0666 & ~currentUmask(); }

bool matchReplacedFile(int fd, const std::filesystem::path& target, NewFile newFile) {
    mode_t mode = 0;
    gid_t group = 0;
    if (replacedFileMode(target, newFile, mode, group)) {
        struct stat own {};
        // The group first: a change of group clears the set-id bits, which
        // the mode below puts back.
        if (::fstat(fd, &own) == 0 && own.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
            // The process may not give that group: the file keeps the process's.
        }
    }
    return ::fchmod(fd, mode) == 0;
}

bool replaceFile(const std::filesystem::path& temporary, const std::filesystem::path& link,
                 ReadOnlyTarget readOnly) {
    std::filesystem::path target;
    if (!resolveSaveTarget(link, target)) return false;
    if (readOnly == ReadOnlyTarget::Refuse && isReadOnlyFile(target)) {
        errno = EACCES;
        return false;
    }
    // The temporary file is this process's own, written and closed; a link
    // in its place is not followed.
    struct stat own {};
    if (::lstat(temporary.c_str(), &own) != 0) return false;
    if (!S_ISREG(own.st_mode)) {
        errno = EINVAL;
        return false;
    }
    mode_t mode = 0;
    gid_t group = 0;
    if (replacedFileMode(target, NewFile::Umask, mode, group)) {
        // The group first: a change of group clears the set-id bits, which
        // the mode below puts back.
        if (own.st_gid != group && ::chown(temporary.c_str(), static_cast<uid_t>(-1), group) != 0) {
            // The process may not give that group: the file keeps the process's.
        }
        if (::chmod(temporary.c_str(), mode) != 0) return false;
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace platform
