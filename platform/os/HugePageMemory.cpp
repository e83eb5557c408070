#include "platform/os/HugePageMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void* allocateHugePageMemory(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kHugePageSize) return nullptr;
    const std::size_t length = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    void* memory = std::aligned_alloc(kHugePageSize, length);
    // Only advice: where huge pages are switched off ordinary pages serve.
    if (memory != nullptr) ::madvise(memory, length, MADV_HUGEPAGE);
    return memory;
}

void freeHugePageMemory(void* memory) { std::free(memory); }

void releaseHugePageTail(void* memory, std::size_t keep, std::size_t bytes) {
    if (memory == nullptr || keep >= bytes || bytes > SIZE_MAX - kHugePageSize) return;
    // The allocation covers `bytes` rounded up to whole huge pages; the pages
    // from the first one after `keep` to that end are ours alone.
    const std::size_t length = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    const std::size_t start = (keep + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    if (start < length) ::madvise(static_cast<unsigned char*>(memory) + start, length - start, MADV_DONTNEED);
}

bool releaseFreedHeap() { return ::malloc_trim(0) == 1; }

}  // namespace platform
