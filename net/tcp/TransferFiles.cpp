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
    if (got < 0) got = 0;
    *count = static_cast<uint32_t>(got);
    LogPrint(8, "       332: ReadFromFile ReadBytes=%d", static_cast<int>(got));
    struct stat info {};
    if (got == 0 || ::fstat(file, &info) != 0 || offset + static_cast<uint64_t>(got) >= static_cast<uint64_t>(info.st_size)) {
        ::close(file);
        return -1;
    }
    return file;
}

int AppendToFile(int file, const unsigned char* data, uint32_t count, uint64_t runningTotal) {
    if (file < 0) return -1;
    struct stat info {};
    if (::fstat(file, &info) != 0 || static_cast<uint64_t>(info.st_size) + count != runningTotal) {
        ::close(file);
        return -1;
    }
    uint32_t done = 0;
    while (done < count) {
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
