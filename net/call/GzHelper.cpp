/*
 * Copies a file block by block between a stdio stream and a zlib stream, packing in one direction
 * and unpacking in the other. Both directions turn the GBK path texts into system paths, then open
 * the source before the target, so a source that cannot be opened leaves an existing target
 * untouched. The first failure decides the returned code; errors met while closing count only when
 * nothing failed before. Once the target is open, any failure ends with its removal.
 */
#include "net/call/GzHelper.h"

#include "net/call/NetText.h"
#include "net/call/XmlRecordsetScanner.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Folders.h"

#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

// The header writes the limit as a number of its own, so this check stops the build when one of
// the two is changed alone.
static_assert(CGzHelper::kMaxUnpackedBytes == kMaxRecordsetFileSize,
              "an unpacked result may be as large as the recordset reader takes, and no larger");

namespace {

constexpr std::size_t kBlock = 16384;
constexpr std::size_t kPathLimit = 1024;

// Opens `path` for writing, replacing a file but never following a link;
// the file is private to the user. A file the user made read-only cannot be
// created over: it is left as it is and -1 given, as a refused open does.
int openTarget(const std::filesystem::path& path) {
    if (platform::isReadOnlyFile(path)) {
        errno = EACCES;
        return -1;
    }
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

FILE* createTarget(const std::filesystem::path& path) {
    const int fd = openTarget(path);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "wb");
    // fdopen takes over the descriptor only when it succeeds; otherwise it has to be closed here.
    if (!file) close(fd);
    return file;
}

void removeFile(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace

int CGzHelper::CompressFile(const char* source, const char* target) {
    // The longest accepted source has 1020 bytes (1020 + 3 = 1023), the longest target 1023.
    if (!source || !target || std::strlen(source) + 3 >= kPathLimit || std::strlen(target) >= kPathLimit) return -1;
    const auto sourcePath = platform::pathFromGbk(source);
    const auto targetPath = platform::pathFromGbk(target);
    FILE* in = std::fopen(sourcePath.c_str(), "rb");
    if (!in) return -2;
    const int fd = openTarget(targetPath);
    gzFile out = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0) close(fd);
        std::fclose(in);
        return -3;
    }
    std::vector<char> block(kBlock);
    int result = 0;
    for (;;) {
        const std::size_t read = std::fread(block.data(), 1, block.size(), in);
        if (std::ferror(in)) { result = -1; break; }
        if (read == 0) break;
        if (gzwrite(out, block.data(), static_cast<unsigned>(read)) != static_cast<int>(read)) { result = -2; break; }
    }
    std::fclose(in);
    // gzclose writes out what zlib still buffers, so a full disk may show up only here.
    if (gzclose(out) != Z_OK && result == 0) result = -4;
    if (result != 0) removeFile(targetPath);
    return result;
}

int CGzHelper::UncompressFile(const char* source, const char* target) {
    if (!source || !target || std::strlen(source) >= kPathLimit) return -1;
    const auto sourcePath = platform::pathFromGbk(source);
    const auto targetPath = platform::pathFromGbk(target);
    gzFile in = gzopen(sourcePath.c_str(), "rb");
    if (!in) return -2;
    FILE* out = createTarget(targetPath);
    if (!out) {
        gzclose(in);
        return -3;
    }
    std::vector<char> block(kBlock);
    int result = 0;
    std::uint64_t unpacked = 0;
    for (;;) {
        const int read = gzread(in, block.data(), static_cast<unsigned>(block.size()));
        if (read < 0) { result = -1; break; }
        if (read == 0) break;
        unpacked += static_cast<std::uint64_t>(read);
        // Tested before the write, so the target never grows past the limit; a file of exactly the
        // limit passes.
        if (unpacked > m_unpackLimit) { result = -1; break; }
        if (std::fwrite(block.data(), 1, static_cast<std::size_t>(read), out) != static_cast<std::size_t>(read)) {
            result = -2;
            break;
        }
    }
    // A stream cut short reads as a clean end; gzclose_r reports it.
    if (gzclose(in) != Z_OK && result == 0) result = -1;
    // fclose flushes the last buffered bytes, so its failure counts as a short write.
    if (std::fclose(out) != 0 && result == 0) result = -2;
    if (result != 0) removeFile(targetPath);
    return result;
}
