#include "platform/os/WholeFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

namespace platform {

namespace {

// Files from this size on are read into huge pages (2 MiB on x86-64).
constexpr std::size_t kWholeFileHugePage = std::size_t(2) << 20;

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
        std::uintmax_t(status.st_size) > SIZE_MAX - kWholeFileHugePage)
        return nullptr;
    std::unique_ptr<WholeFile> whole(new WholeFile());
    const std::size_t size = std::size_t(status.st_size);
    if (size == 0) return whole;

    char* data = nullptr;
    if (size < kWholeFileHugePage) {
        whole->m_heap.reset(new (std::nothrow) char[size]);
        data = whole->m_heap.get();
        if (data == nullptr) return nullptr;
    } else {
        // A huge page can only back a whole, aligned 2 MiB stretch: the
        // mapping is one huge page longer, and the bytes start at the first
        // aligned address in it.
        const std::size_t length = size + kWholeFileHugePage;
        void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return nullptr;
        whole->m_mapping = mapping;
        whole->m_mappingSize = length;
        data = static_cast<char*>(mapping);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(data);
        data += (kWholeFileHugePage - address % kWholeFileHugePage) % kWholeFileHugePage;
        // Only advice: where huge pages are switched off the bytes sit in
        // ordinary pages.
        ::madvise(data, size, MADV_HUGEPAGE);
    }
    if (!readWholeFileBytes(in.fd, data, size)) return nullptr;
    whole->m_data = data;
    whole->m_size = size;
    return whole;
}

WholeFile::~WholeFile() {
    if (m_mapping != nullptr) ::munmap(m_mapping, m_mappingSize);
}

}  // namespace platform
