#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstddef>

namespace platform {

// The size of the system's memory page, the unit large buffers are aligned
// to and given back in.
PLATFORM_OS_API std::size_t systemPageSize();

// Memory for a large buffer that is filled at once: `bytes` rounded up to
// whole pages and aligned to one, not zero-filled. Not advised to be backed
// by transparent huge pages: on a virtual machine whose host takes back the
// memory its guest has left free, a huge page freed a while before costs the
// host's backing of all of it at its first touch (a Kriging system of 5 000
// points, 200 MB, took 5.1-5.5 s to build in huge pages here, 1.7-2.0 s in
// ordinary ones). Null when the memory cannot be had; freed with
// freeLargeBuffer.
PLATFORM_OS_API void* allocateLargeBuffer(std::size_t bytes);
PLATFORM_OS_API void freeLargeBuffer(void* memory);
// Gives the whole pages of `memory` (from allocateLargeBuffer with `bytes`)
// that lie beyond its first `keep` bytes back to the system, for a buffer
// that was filled in full once and is then held with less. The memory stays
// allocated; those pages read as zeros when they are touched again.
PLATFORM_OS_API void releaseLargeBufferTail(void* memory, std::size_t keep, std::size_t bytes);

// Gives the free pages of the heap back to the system. The C library's heap
// keeps what was freed for later allocations, and memory below a block still
// in use is never returned at all: after a large model is closed the process
// went on holding the model's size although nothing used it. True when any
// memory was given back. It walks the heap (tenths of a second after a model
// of a gigabyte), so it is for the end of large work, not for a loop.
PLATFORM_OS_API bool releaseFreedHeap();

}  // namespace platform
