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

}  // namespace platform
