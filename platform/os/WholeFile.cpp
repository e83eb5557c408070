#include "platform/os/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace platform {

namespace {

// Closes a descriptor when it goes.
struct WholeFileDescriptor {
    int fd;
    ~WholeFileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads exactly `size` bytes; false on an error or when the file ends first.
bool readWholeFileBytes(int fd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += std::size_t(got);
    }
    return true;
}

}  // namespace

std::unique_ptr<WholeFile> WholeFile::read(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    WholeFileDescriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return nullptr;
    struct stat status {};
    if (::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
    if (status.st_size < 0 || std::uintmax_t(status.st_size) > maxBytes ||
        std::uintmax_t(status.st_size) > std::uintmax_t(PTRDIFF_MAX))
        return nullptr;
    std::unique_ptr<WholeFile> whole(new WholeFile());
    const std::size_t size = std::size_t(status.st_size);
    if (size == 0) return whole;

    // Heap memory, not zero-filled. Not huge pages: on a virtual machine whose
    // host takes back the memory its guest has left free, a huge page freed
    // a while before costs the host's backing of all of it at its first touch
    // (a 64 MiB file took 0.7-0.8 s to read into huge pages here, 80 ms into
    // small ones).
    whole->m_heap.reset(new (std::nothrow) char[size]);
    char* data = whole->m_heap.get();
    if (data == nullptr) return nullptr;
    if (!readWholeFileBytes(in.fd, data, size)) return nullptr;
    whole->m_data = data;
    whole->m_size = size;
    return whole;
}

WholeFile::~WholeFile() = default;

}  // namespace platform
