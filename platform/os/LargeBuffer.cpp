#include "platform/os/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

std::size_t systemPageSize() {
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? std::size_t(size) : std::size_t(4096);
    }();
    return page;
}

namespace {

// `bytes` rounded up to whole pages; 0 when that does not fit a size_t.
std::size_t wholePages(std::size_t bytes) {
    const std::size_t page = systemPageSize();
    if (bytes > SIZE_MAX - page) return 0;
    return (bytes + page - 1) / page * page;
}

}  // namespace

void* allocateLargeBuffer(std::size_t bytes) {
    const std::size_t length = wholePages(bytes);
    return length == 0 ? nullptr : std::aligned_alloc(systemPageSize(), length);
}

void freeLargeBuffer(void* memory) { std::free(memory); }

void releaseLargeBufferTail(void* memory, std::size_t keep, std::size_t bytes) {
    if (memory == nullptr || keep >= bytes) return;
    // The allocation covers `bytes` rounded up to whole pages; the pages from
    // the first one after `keep` to that end are ours alone.
    const std::size_t length = wholePages(bytes);
    const std::size_t start = wholePages(keep);
    if (start < length) ::madvise(static_cast<unsigned char*>(memory) + start, length - start, MADV_DONTNEED);
}

bool releaseFreedHeap() { return ::malloc_trim(0) == 1; }

}  // namespace platform
