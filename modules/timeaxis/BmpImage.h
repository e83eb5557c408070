#pragma once

#include "modules/timeaxis/ChronodemoExport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A 24-bit uncompressed bitmap file read into memory, rows top-down without
// padding (width x 3 bytes each, blue-green-red).
struct CHRONODEMO_API BmpImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    // The largest side this reader accepts, in pixels.
    static constexpr int32_t kMaxSide = 16384;

    // Reads the file; false with `error` set when it cannot be read or is not
    // a 24-bit uncompressed bitmap whose header, sizes and data agree.
    static bool read(const std::filesystem::path& file, BmpImage& image, std::string& error);
    // Bytes per row without padding.
    size_t rowBytes() const { return static_cast<size_t>(width) * 3; }
};
