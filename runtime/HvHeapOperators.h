#pragma once

#include "runtime/TyperegExport.h"

#include <cstddef>

// Routes the allocation of the classes that derive from it to the C run-time
// heap. An exhausted heap makes `new` answer null (the operators do not throw);
// the file and line arguments of the debugging forms are ignored.
class TYPEREG_API HvHeapOperators {
public:
    // Allocates `size` bytes with malloc; null when the heap is exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void* operator new(std::size_t size, const char* file, int line) noexcept;
    static void* operator new[](std::size_t size, const char* file, int line) noexcept;

    // Releases with free; null is ignored.
    static void operator delete(void* pointer) noexcept;
    static void operator delete[](void* pointer) noexcept;
    static void operator delete(void* pointer, const char* file, int line) noexcept;
    static void operator delete[](void* pointer, const char* file, int line) noexcept;

    HvHeapOperators() = default;
    HvHeapOperators(const HvHeapOperators&) = default;
    // Copies nothing.
    HvHeapOperators& operator=(const HvHeapOperators&) { return *this; }

private:
    static void* allocRawMem(std::size_t size) noexcept;
    static void* allocRawMem(std::size_t size, const char* file, int line) noexcept;
    static void freeRawMem(void* pointer) noexcept;
    static void freeRawMem(void* pointer, const char* file, int line) noexcept;
};
