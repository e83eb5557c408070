#pragma once

// Checks of a file's mode bits and group, for tests of saves that replace a
// file: the suite runs as root, whom access() lets read and write anything,
// so what a save kept is read from the mode bits themselves.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

// The permission bits (07777) of `file`, a link followed; 0 when it is missing.
inline mode_t fileModeOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

inline gid_t fileGroupOf(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_gid : static_cast<gid_t>(-1);
}

// A group other than the process's own that the process may give a file:
// any group for root, else one of its supplementary groups; none when it
// has no such group (the group checks are then left out).
inline std::optional<gid_t> otherGivableGroup() {
    const gid_t own = ::getegid();
    if (::geteuid() == 0) return own == 4242 ? gid_t(4243) : gid_t(4242);
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return std::nullopt;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgroups(count, groups.data()) != count) return std::nullopt;
    for (gid_t group : groups) {
        if (group != own) return group;
    }
    return std::nullopt;
}

// Gives `file` the group `group` and then the mode `mode` (a change of group
// clears set-id bits); false when either cannot be set.
inline bool setFileModeAndGroup(const std::filesystem::path& file, mode_t mode, std::optional<gid_t> group) {
    if (group && ::chown(file.c_str(), static_cast<uid_t>(-1), *group) != 0) return false;
    return ::chmod(file.c_str(), mode) == 0;
}

// The process's umask, set for the object's life and put back after.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_old;
};
