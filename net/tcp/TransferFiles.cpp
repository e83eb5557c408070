/*
 * Moves a file through a message exchange chunk by chunk, and checks the names and folders
 * involved. The descriptor carries the state: the reading and appending calls answer it while the
 * transfer can go on, and close it and answer -1 once it ends or fails, so the caller must replace
 * its descriptor with the answer. ReadFileAhead instead leaves the file open and records what it
 * read for TakeFileAhead. Names are walked as GBK bytes, stepping over both bytes of a double-byte
 * character.
 */
#include "net/tcp/TransferFiles.h"

#include "net/tcp/EventsinkClient.h"
#include "platform/os/Folders.h"
#include "platform/os/TextCodec.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace sockrelay {

std::filesystem::path PathOfText(const std::string& gbkName) {
    return platform::pathFromGbk(gbkName);
}

int ReadFromFile(int file, uint64_t offset, unsigned char* buffer, uint32_t size, uint32_t* count) {
    *count = 0;
    if (file < 0) return -1;
    LogPrint(8, "       331: ReadFromFile SeekTo=%d BufSize=%d", static_cast<int>(offset), static_cast<int>(size));
    ssize_t got;
    do {
        got = ::pread(file, buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    // A failed read counts as zero bytes, so the test below closes the file just as it does at the
    // end.
    if (got < 0) got = 0;
    *count = static_cast<uint32_t>(got);
    LogPrint(8, "       332: ReadFromFile ReadBytes=%d", static_cast<int>(got));
    struct stat info {};
    // Comparing with the length closes the file together with its last bytes, without a further
    // empty read: at offset 900 of a 1000-byte file, 100 bytes read give 900 + 100 >= 1000. So -1
    // can come with a count whose bytes still have to be used.
    if (got == 0 || ::fstat(file, &info) != 0 || offset + static_cast<uint64_t>(got) >= static_cast<uint64_t>(info.st_size)) {
        ::close(file);
        return -1;
    }
    return file;
}

namespace {

bool SameFileState(struct stat const& a, struct stat const& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

void ReadFileAhead(int file, uint64_t offset, unsigned char* buffer, uint32_t size, FileReadAhead& ahead) {
    ahead = FileReadAhead{};
    struct stat before {};
    if (file < 0 || ::fstat(file, &before) != 0) return;
    ssize_t got;
    do {
        got = ::pread(file, buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    struct stat after {};
    // A change while the bytes were read leaves nothing held: they are read again when wanted.
    if (got <= 0 || ::fstat(file, &after) != 0 || !SameFileState(before, after)) return;
    ahead.held = true;
    ahead.offset = offset;
    ahead.count = static_cast<uint32_t>(got);
    ahead.length = static_cast<int64_t>(after.st_size);
    ahead.changedSeconds = static_cast<int64_t>(after.st_mtim.tv_sec);
    ahead.changedNanoseconds = static_cast<int64_t>(after.st_mtim.tv_nsec);
}

int TakeFileAhead(int file, uint64_t offset, FileReadAhead const& ahead, unsigned char* buffer, uint32_t size,
                  uint32_t* count) {
    struct stat now {};
    // No bytes are copied here: buffer must be the one ReadFileAhead filled, still unchanged. A
    // difference in offset, length or change time leads to a fresh read over it.
    const bool asRead = file >= 0 && ahead.held && ahead.offset == offset && ahead.count <= size &&
                        ::fstat(file, &now) == 0 && static_cast<int64_t>(now.st_size) == ahead.length &&
                        static_cast<int64_t>(now.st_mtim.tv_sec) == ahead.changedSeconds &&
                        static_cast<int64_t>(now.st_mtim.tv_nsec) == ahead.changedNanoseconds;
    if (!asRead) return ReadFromFile(file, offset, buffer, size, count);
    LogPrint(8, "       332: ReadFromFile ReadBytes=%d (read ahead)", static_cast<int>(ahead.count));
    *count = ahead.count;
    if (offset + ahead.count >= static_cast<uint64_t>(now.st_size)) {
        ::close(file);
        return -1;
    }
    return file;
}

int AppendToFile(int file, const unsigned char* data, uint32_t count, uint64_t runningTotal) {
    if (file < 0) return -1;
    struct stat info {};
    // The length must be exactly what came before this chunk: 200 for a running total of 300 and
    // 100 new bytes. A lost or repeated chunk fails here before anything is written.
    if (::fstat(file, &info) != 0 || static_cast<uint64_t>(info.st_size) + count != runningTotal) {
        ::close(file);
        return -1;
    }
    uint32_t done = 0;
    while (done < count) {
        // pwrite may take fewer bytes than asked, so data pointer and file position both move on
        // by what is done.
        ssize_t wrote = ::pwrite(file, data + done, count - done, info.st_size + done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(file);
            return -1;
        }
        done += static_cast<uint32_t>(wrote);
    }
    return file;
}

int MakeFileFolders(const std::string& path, char separator) {
    auto isSeparator = [separator](char c) { return separator ? c == separator : (c == '/' || c == '\\'); };
    std::error_code ec;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (platform::isGbkLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
            ++i;  // a trail byte is never a separator
            continue;
        }
        // The text before a leading separator is empty and names no folder. For "/a/b" only "/a"
        // is created; the last part needs a separator after it.
        if (!isSeparator(path[i]) || i == 0) continue;
        std::filesystem::path folder = PathOfText(path.substr(0, i));
        if (!std::filesystem::exists(folder, ec)) std::filesystem::create_directory(folder, ec);
    }
    return std::filesystem::is_directory(PathOfText(path), ec) ? 1 : 0;
}

bool IsPlainServerFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (platform::isGbkLeadByte(c) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\' || c == ':' || c < 0x20) return false;
    }
    return true;
}

}  // namespace sockrelay
