#include "platform/os/WholeFile.h"

#include "platform/os/HugePageMemory.h"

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
        std::uintmax_t(status.st_size) > SIZE_MAX - kHugePageSize)
        return nullptr;
    std::unique_ptr<WholeFile> whole(new WholeFile());
    const std::size_t size = std::size_t(status.st_size);
    if (size == 0) return whole;

    char* data = nullptr;
    // Files from a huge page's size on are read into huge pages.
    if (size < kHugePageSize) {
        whole->m_heap.reset(new (std::nothrow) char[size]);
        data = whole->m_heap.get();
        if (data == nullptr) return nullptr;
    } else {
        whole->m_huge = allocateHugePageMemory(size);
        data = static_cast<char*>(whole->m_huge);
        if (data == nullptr) return nullptr;
    }
    if (!readWholeFileBytes(in.fd, data, size)) return nullptr;
    whole->m_data = data;
    whole->m_size = size;
    return whole;
}

WholeFile::~WholeFile() { freeHugePageMemory(m_huge); }

}  // namespace platform
