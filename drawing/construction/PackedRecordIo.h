#pragma once

// Field readers and writers of the packed little-endian records that drawing
// objects, layers and axis grids write on a C stream. Each answers false when
// the stream took or gave fewer bytes than the field holds; a failed read
// leaves its output as it was.

#include "platform/os/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace drawing::packed {

inline bool WriteBytes(FILE* file, const void* bytes, std::size_t n) {
    return n == 0 || (file != nullptr && std::fwrite(bytes, 1, n, file) == n);
}

inline bool ReadBytes(FILE* file, void* bytes, std::size_t n) {
    return n == 0 || (file != nullptr && std::fread(bytes, 1, n, file) == n);
}

inline bool WriteU8(FILE* file, uint8_t value) { return WriteBytes(file, &value, 1); }

inline bool ReadU8(FILE* file, uint8_t& value) { return ReadBytes(file, &value, 1); }

inline bool WriteU32(FILE* file, uint32_t value) {
    const unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteBytes(file, bytes, 4);
}

inline bool ReadU32(FILE* file, uint32_t& value) {
    unsigned char bytes[4];
    if (!ReadBytes(file, bytes, 4)) return false;
    value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
    return true;
}

inline bool WriteF32(FILE* file, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return WriteU32(file, bits);
}

inline bool ReadF32(FILE* file, float& value) {
    uint32_t bits = 0;
    if (!ReadU32(file, bits)) return false;
    std::memcpy(&value, &bits, 4);
    return true;
}

// A fixed name field of `width` bytes: the text (cut to width - 1 bytes,
// never inside a GBK character), its terminator and zero padding.
inline bool WriteNameField(FILE* file, const char* text, std::size_t width) {
    std::string field = platform::cutGbk(text != nullptr ? text : "", width - 1);
    field.resize(width, '\0');
    return WriteBytes(file, field.data(), width);
}

// Reads a fixed name field into out (width bytes); the last byte is always
// made a terminator, so a field without one still ends inside it.
inline bool ReadNameField(FILE* file, char* out, std::size_t width) {
    std::string field(width, '\0');
    if (!ReadBytes(file, field.data(), width)) return false;
    field[width - 1] = '\0';
    std::memcpy(out, field.data(), width);
    return true;
}

}  // namespace drawing::packed
