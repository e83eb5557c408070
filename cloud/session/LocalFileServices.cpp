/*
 * Works on local files through POSIX calls, while callers hand in GBK path texts that pathFromGbk
 * converts before the system sees them. Finding the folder or name and joining server names walk
 * the text byte by byte, because the trail byte of a two-byte character can equal "\". Nothing is
 * kept between calls. Return codes differ from function to function: 0 is success for MakeFileID
 * but "missing" for GetLocalFileStatus, and the attribute and time setters answer 1 whatever the
 * system replied.
 */
#include "cloud/session/LocalFileServices.h"

#include "platform/os/Folders.h"
#include "platform/os/Prompt.h"
#include "platform/os/TextCodec.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Position of the last "\" or "/" of a GBK text, skipping the trail bytes of
// two-byte characters; npos when there is none.
std::size_t lastPathSeparator(const std::string& path) {
    std::size_t found = std::string::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(path[i]);
        // Skipping the trail byte keeps a character such as 0x95 0x5C from counting as a
        // separator. The bound leaves a lead byte that ends the text to be treated as a single
        // byte.
        if (platform::isGbkLeadByte(byte) && i + 1 < path.size()) {
            ++i;
        } else if (byte == '\\' || byte == '/') {
            found = i;
        }
    }
    return found;
}

// The CRC-32 of the whole file, read in blocks; false when it cannot be read.
bool fileCrc32(const std::filesystem::path& file, uint32_t& crc) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // Opening a folder read-only succeeds on POSIX systems, so the type is checked on the open
    // descriptor and anything but a regular file is refused.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // With Z_NULL zlib returns its starting value, 0, which the loop carries from block to block;
    // an empty file therefore ends as 0.
    uLong value = crc32(0L, Z_NULL, 0);
    static constexpr std::size_t kBlock = 1 << 20;
    std::string block(kBlock, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), kBlock);
        if (got == 0) break;
        if (got < 0) {
            // A read interrupted by a signal has delivered nothing, so it is repeated instead of
            // failing the whole file.
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        value = crc32(value, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(got));
    }
    ::close(fd);
    crc = static_cast<uint32_t>(value);
    return ok;
}

}  // namespace

int32_t MakeFileID(const std::string& localPath, std::string& fileId) {
    if (localPath.empty()) return 1;
    uint32_t crc = 0;
    if (!fileCrc32(platform::pathFromGbk(localPath), crc)) {
        fileId.clear();
        return 2;
    }
    // Eight digits and the terminating zero fill the buffer exactly; the padding turns a CRC of
    // 0x1A2B into "00001a2b".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    fileId = text;
    return 0;
}

int32_t GetLocalFileStatus(const std::string& localPath, LocalFileStatus* status) {
    struct stat info {};
    if (localPath.empty() || ::stat(platform::pathFromGbk(localPath).c_str(), &info) != 0) return 0;
    if (status) {
        // The cast keeps the low 32 bits: a file of 4294967301 bytes reports 5.
        status->nFileLen = static_cast<uint32_t>(info.st_size);
        status->nModTime = static_cast<int32_t>(info.st_mtime);
        status->bIsDir = S_ISDIR(info.st_mode) ? 1 : 0;
    }
    return 1;
}

int32_t CompareLocalFile(const std::string& localPath, const LocalFileStatus* reference, int32_t ignoreLength) {
    LocalFileStatus local;
    if (!GetLocalFileStatus(localPath, &local)) return 1;
    if (ignoreLength) local.nFileLen = reference->nFileLen;
    // Widened to 64 bits so that distant times cannot overflow the subtraction. With a reference
    // time of 1000, a local time of 1001 gives 4 if the lengths agree and 2 if not; 1002 gives 2
    // either way, and 998 gives 3.
    const int64_t apart = static_cast<int64_t>(local.nModTime) - reference->nModTime;
    if (local.nFileLen == reference->nFileLen && apart > -2 && apart < 2) return 4;
    return apart > 0 ? 2 : 3;
}

int32_t SetLocalFileAttr(const std::string& localPath, uint32_t attributes) {
    const std::filesystem::path file = platform::pathFromGbk(localPath);
    struct stat info {};
    if (localPath.empty() || ::stat(file.c_str(), &info) != 0) return 1;
    // The mask drops the file-type bits, which are no part of a mode for chmod, and keeps the rest
    // so that only write permissions change.
    mode_t mode = info.st_mode & 07777;
    if (attributes & 1u) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else {
        mode |= S_IWUSR;
    }
    ::chmod(file.c_str(), mode);
    return 1;
}

int32_t SetLocalFileTime(const std::string& localPath, int32_t time) {
    if (localPath.empty()) return 1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the last-access time as it is; only the second entry, the write time, is
    // set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time;
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, platform::pathFromGbk(localPath).c_str(), times, 0);
    return 1;
}

int32_t SetLocalFileReadOnly(const std::string& localPath, int32_t readOnly) {
    return SetLocalFileAttr(localPath, readOnly ? 33u : 32u);
}

std::string GetFileFolder(const std::string& path) {
    const std::size_t at = lastPathSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string GetFileName(const std::string& path) {
    const std::size_t at = lastPathSeparator(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string GetFileExtLower(const std::string& path) {
    // "." is never the trail byte of a GBK character.
    const std::size_t dot = path.rfind('.');
    return platform::lowerAsciiGbk(dot == std::string::npos ? path : path.substr(dot + 1));
}

bool JoinServerName(const std::string& folder, const std::string& name, std::string& localPath) {
    if (name.empty() || name.find('\0') != std::string::npos || name.find(':') != std::string::npos) return false;
    std::string joined;
    std::size_t partStart = 0;
    // Checks and appends the part from partStart up to `end`. "d1\s1.hvbx" becomes "d1/s1.hvbx",
    // while "d1\" fails on the empty part after its separator.
    const auto takePart = [&](std::size_t end) {
        const std::string_view part(name.data() + partStart, end - partStart);
        if (part.empty() || part == "." || part == "..") return false;
        if (!joined.empty()) joined += '/';
        joined += part;
        return true;
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        if (platform::isGbkLeadByte(byte) && i + 1 < name.size()) {
            ++i;
        } else if (byte == '\\' || byte == '/') {
            if (!takePart(i)) return false;
            partStart = i + 1;
        }
    }
    if (!takePart(name.size())) return false;
    // Assigned only after the last part has passed, which is what leaves `localPath` untouched on
    // a refusal.
    localPath = folder + joined;
    return true;
}

std::string GetServerProjectFolder(const std::string& projectId) { return "QSN\\PRJ\\" + projectId + "\\"; }

std::string GetServerProjectSubFolder(const std::string& projectId, const std::string& name) {
    return GetServerProjectFolder(projectId) + name + "\\";
}

std::string ChooseFileDialog(void* owner, const std::string& initialPath, const std::string& filter, int32_t open) {
    platform::FileDialogRequest request;
    request.save = open == 0;
    request.filter = platform::gbkToWide(filter);
    request.folder = platform::gbkToWide(GetFileFolder(initialPath));
    request.fileName = platform::gbkToWide(GetFileName(initialPath));
    request.owner = owner;
    const std::optional<std::wstring> chosen = platform::askFileName(request);
    return chosen ? platform::wideToGbk(*chosen) : std::string();
}
