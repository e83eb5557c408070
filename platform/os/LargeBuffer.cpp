#include "platform/os/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void* allocateLargeBuffer(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kHugePageSize) return nullptr;
    const std::size_t length = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    return std::aligned_alloc(kHugePageSize, length);
}

void freeLargeBuffer(void* memory) { std::free(memory); }

void releaseLargeBufferTail(void* memory, std::size_t keep, std::size_t bytes) {
    if (memory == nullptr || keep >= bytes || bytes > SIZE_MAX - kHugePageSize) return;
    // The allocation covers `bytes` rounded up to whole units; the units from
    // the first one after `keep` to that end are ours alone.
    const std::size_t length = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    const std::size_t start = (keep + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    if (start < length) ::madvise(static_cast<unsigned char*>(memory) + start, length - start, MADV_DONTNEED);
}

bool releaseFreedHeap() { return ::malloc_trim(0) == 1; }

}  // namespace platform
