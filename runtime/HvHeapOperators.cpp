/*
 * Sends the forms of new and delete through one malloc call and one free call, so memory from any
 * of these forms can be released by any other.
 */
#include "runtime/HvHeapOperators.h"

#include <cstdlib>

// malloc(0) may answer null, which would look like an exhausted heap, so a size of 0 asks for 1
// byte.
void* HvHeapOperators::allocRawMem(std::size_t size) noexcept { return std::malloc(size ? size : 1); }

void* HvHeapOperators::allocRawMem(std::size_t size, const char*, int) noexcept { return allocRawMem(size); }

void HvHeapOperators::freeRawMem(void* pointer) noexcept { std::free(pointer); }

void HvHeapOperators::freeRawMem(void* pointer, const char*, int) noexcept { freeRawMem(pointer); }

void* HvHeapOperators::operator new(std::size_t size) noexcept { return allocRawMem(size); }

void* HvHeapOperators::operator new[](std::size_t size) noexcept { return allocRawMem(size); }

void* HvHeapOperators::operator new(std::size_t size, const char* file, int line) noexcept {
    return allocRawMem(size, file, line);
}

void* HvHeapOperators::operator new[](std::size_t size, const char* file, int line) noexcept {
    return allocRawMem(size, file, line);
}

void HvHeapOperators::operator delete(void* pointer) noexcept { freeRawMem(pointer); }

void HvHeapOperators::operator delete[](void* pointer) noexcept { freeRawMem(pointer); }

// The language calls this form by itself when a constructor throws after the matching new; an
// ordinary delete expression uses the one-argument form.
void HvHeapOperators::operator delete(void* pointer, const char* file, int line) noexcept {
    freeRawMem(pointer, file, line);
}

void HvHeapOperators::operator delete[](void* pointer, const char* file, int line) noexcept {
    freeRawMem(pointer, file, line);
}
