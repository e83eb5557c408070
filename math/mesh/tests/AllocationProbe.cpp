// The program's global operator new and delete (the plain, array, sized and
// nothrow forms; the aligned ones are left to the run-time) for tests that
// look at what code allocates: a counter, a region of fresh memory handed
// out top-down that a scope switches allocations to, and a scope that
// refuses allocations after a given number.

#include "AllocationProbe.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Constant-initialised, so that allocations made before main (and after it) find them ready.
std::atomic<bool> g_counting{false};
std::atomic<size_t> g_calls{0};
std::atomic<size_t> g_bytes{0};
std::atomic<size_t> g_largest{0};

// The fresh region: [g_regionLow, g_regionHigh), handed out downwards from g_regionTop.
constexpr size_t kRegionBytes = size_t{768} << 20;
constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
std::atomic<bool> g_fresh{false};
std::atomic<uintptr_t> g_regionTop{0};
std::atomic<bool> g_regionUsedUp{false};
uintptr_t g_regionLow = 0;
uintptr_t g_regionHigh = 0;
uintptr_t g_scopeStart = 0;

void Count(size_t bytes) {
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    g_calls.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(bytes, std::memory_order_relaxed);
    size_t largest = g_largest.load(std::memory_order_relaxed);
    while (bytes > largest && !g_largest.compare_exchange_weak(largest, bytes, std::memory_order_relaxed)) {
    }
}

// Memory from the fresh region, or null when it is not in use or used up.
void* FromRegion(size_t bytes) {
    if (!g_fresh.load(std::memory_order_acquire))
        return nullptr;
    const size_t rounded = (std::max<size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
    uintptr_t top = g_regionTop.load(std::memory_order_relaxed);
    for (;;) {
        if (top - g_regionLow < rounded) {
            g_regionUsedUp.store(true, std::memory_order_relaxed);
            return nullptr;
        }
        if (g_regionTop.compare_exchange_weak(top, top - rounded, std::memory_order_relaxed))
            return reinterpret_cast<void*>(top - rounded);
    }
}

bool InRegion(void* p) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return g_regionHigh != 0 && a >= g_regionLow && a < g_regionHigh;
}

// Allocations still allowed while a failure scope is open; refused ones noted.
std::atomic<bool> g_failing{false};
std::atomic<size_t> g_allowed{0};
std::atomic<bool> g_refused{false};

void* Allocate(size_t bytes) {
    if (g_failing.load(std::memory_order_acquire)) {
        size_t left = g_allowed.load(std::memory_order_relaxed);
        while (left > 0 && !g_allowed.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
        }
        if (left == 0) {
            g_refused.store(true, std::memory_order_relaxed);
            throw std::bad_alloc();
        }
    }
    Count(bytes);
    if (void* p = FromRegion(bytes))
        return p;
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void Release(void* p) {
    if (p && !InRegion(p))
        std::free(p);
}

}  // namespace

void* operator new(size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](size_t bytes) {
    return Allocate(bytes);
}
void* operator new(size_t bytes, std::nothrow_t const&) noexcept {
    try {
        return Allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t bytes, std::nothrow_t const&) noexcept {
    try {
        return Allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::nothrow_t const&) noexcept {
    Release(p);
}
void operator delete[](void* p, std::nothrow_t const&) noexcept {
    Release(p);
}
void operator delete[](void* p) noexcept {
    Release(p);
}
void operator delete(void* p, size_t) noexcept {
    Release(p);
}
void operator delete[](void* p, size_t) noexcept {
    Release(p);
}

namespace mesh_test {

AllocationCounter::AllocationCounter() {
    g_calls = 0;
    g_bytes = 0;
    g_largest = 0;
    g_counting = true;
}

AllocationCounter::~AllocationCounter() {
    g_counting = false;
}

AllocationCount AllocationCounter::Taken() const {
    return {g_calls.load(), g_bytes.load(), g_largest.load()};
}

FreshMemoryScope::FreshMemoryScope() {
    if (g_regionHigh == 0) {
        void* region = ::mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                              -1, 0);
        if (region == MAP_FAILED)
            return;
        g_regionLow = reinterpret_cast<uintptr_t>(region);
        g_regionHigh = g_regionLow + kRegionBytes;
        g_regionTop = g_regionHigh;
    }
    g_scopeStart = g_regionTop.load();
    g_regionUsedUp = false;
    g_fresh.store(true, std::memory_order_release);
}

FreshMemoryScope::~FreshMemoryScope() {
    g_fresh.store(false, std::memory_order_release);
#if defined(__SANITIZE_ADDRESS__)
    // Whatever the scope's memory still points at is reachable for the leak check, as memory from malloc
    // would be.
    if (Active() && Used() > 0)
        __lsan_register_root_region(reinterpret_cast<void*>(g_regionTop.load()), Used());
#endif
}

bool FreshMemoryScope::Active() const {
    return g_regionHigh != 0;
}

size_t FreshMemoryScope::Used() const {
    return Active() ? g_scopeStart - g_regionTop.load() : 0;
}

bool FreshMemoryScope::UsedUp() const {
    return g_regionUsedUp.load();
}

AllocationFailureScope::AllocationFailureScope(size_t allowed) {
    g_allowed = allowed;
    g_refused = false;
    g_failing.store(true, std::memory_order_release);
}

AllocationFailureScope::~AllocationFailureScope() {
    g_failing.store(false, std::memory_order_release);
}

bool AllocationFailureScope::Refused() const {
    return g_refused.load();
}

}  // namespace mesh_test
