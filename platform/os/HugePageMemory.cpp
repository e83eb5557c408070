#include "platform/os/HugePageMemory.h"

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

}  // namespace platform
