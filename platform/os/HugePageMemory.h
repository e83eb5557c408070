#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstddef>

namespace platform {

// The size of a huge page on x86-64.
constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// Memory for a large buffer that is filled at once: `bytes` rounded up to
// whole huge pages, aligned to a huge page and advised to be backed by
// transparent huge pages, so that its first touch costs one page fault per
// 2 MiB instead of one per 4 KiB. Where the system offers no huge pages,
// ordinary pages serve. Null when the memory cannot be had; freed with
// freeHugePageMemory.
PLATFORM_OS_API void* allocateHugePageMemory(std::size_t bytes);
PLATFORM_OS_API void freeHugePageMemory(void* memory);
// Gives the whole huge pages of `memory` (from allocateHugePageMemory with
// `bytes`) that lie beyond its first `keep` bytes back to the system, for a
// buffer that was filled in full once and is then held with less. The memory
// stays allocated; those pages read as zeros when they are touched again.
PLATFORM_OS_API void releaseHugePageTail(void* memory, std::size_t keep, std::size_t bytes);

// Gives the free pages of the heap back to the system. The C library's heap
// keeps what was freed for later allocations, and memory below a block still
// in use is never returned at all: after a large model is closed the process
// went on holding the model's size although nothing used it. True when any
// memory was given back. It walks the heap (tenths of a second after a model
// of a gigabyte), so it is for the end of large work, not for a loop.
PLATFORM_OS_API bool releaseFreedHeap();

}  // namespace platform
