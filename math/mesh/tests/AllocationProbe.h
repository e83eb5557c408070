#pragma once

// What a test binary that links AllocationProbe.cpp allocates through the
// global operator new, and where: that file replaces the program's operator
// new and delete. Every allocation is counted; outside a FreshMemoryScope it
// comes from malloc as usual.

#include <cstddef>

namespace mesh_test {

// The allocations made through operator new on any thread: how many, how many bytes in all and the largest
// single request.
struct AllocationCount {
    size_t calls = 0;
    size_t bytes = 0;
    size_t largest = 0;
};

// Counts the allocations made while it lives (one counter at a time).
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(AllocationCounter const&) = delete;
    AllocationCounter& operator=(AllocationCounter const&) = delete;

    // What was allocated since construction.
    AllocationCount Taken() const;
};

// While it lives, every allocation of the process comes from a region of memory of its own, handed out
// from its top downwards (so later allocations lie at lower addresses, the reverse of what malloc mostly
// does) and never reused: deleting such memory does nothing. The region holds a few hundred megabytes;
// once it is used up, allocations come from malloc again. One scope at a time.
class FreshMemoryScope {
public:
    FreshMemoryScope();
    ~FreshMemoryScope();
    FreshMemoryScope(FreshMemoryScope const&) = delete;
    FreshMemoryScope& operator=(FreshMemoryScope const&) = delete;

    // Whether the region could be had (when not, the scope changes nothing).
    bool Active() const;
    // The bytes handed out from the region since the scope opened.
    size_t Used() const;
    // Whether an allocation found the region used up (and came from malloc) since the scope opened.
    bool UsedUp() const;
};

// While it lives, the allocations through operator new (on any thread) after the first `allowed` ones fail
// with std::bad_alloc, as they would once memory has run out (the nothrow forms answer null). One scope at a
// time.
class AllocationFailureScope {
public:
    explicit AllocationFailureScope(size_t allowed);
    ~AllocationFailureScope();
    AllocationFailureScope(AllocationFailureScope const&) = delete;
    AllocationFailureScope& operator=(AllocationFailureScope const&) = delete;

    // Whether an allocation was refused since the scope opened.
    bool Refused() const;
};

}  // namespace mesh_test
