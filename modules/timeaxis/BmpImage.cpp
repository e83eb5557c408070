/*
 * Loads a 24-bit uncompressed bitmap whole and unpacks it into rows without padding, top row
 * first. read() checks the file's length, then the header fields, then that the pixel data lies
 * within the file. It fills `image` after these checks, so a refused file leaves it as it was.
 */
#include "modules/timeaxis/BmpImage.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;

// Reads four bytes, low byte first, without a range check; read() makes sure that 54 bytes are
// there before it asks for a field.
uint32_t bmpU32(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t bmpU16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace

bool BmpImage::read(const std::filesystem::path& file, BmpImage& image, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    // The largest file the caps allow, plus the headers and some slack.
    constexpr std::streamoff kMaxFileBytes = static_cast<std::streamoff>(kMaxSide) * kMaxSide * 3 + (1 << 20);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg() answers -1 on failure, and the upper limit is applied before a buffer of that size
    // is allocated.
    if (size < 0 || size > kMaxFileBytes) {
        error = "bitmap too large: " + file.string();
        return false;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "cannot read " + file.string();
        return false;
    }
    if (bytes.size() < kBmpFileHeaderBytes + kBmpInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') {
        error = "not a bitmap file: " + file.string();
        return false;
    }
    const uint32_t dataOffset = bmpU32(bytes, 10);
    const uint32_t infoSize = bmpU32(bytes, 14);
    const int32_t width = static_cast<int32_t>(bmpU32(bytes, 18));
    const int32_t rawHeight = static_cast<int32_t>(bmpU32(bytes, 22));
    const uint16_t planes = bmpU16(bytes, 26);
    const uint16_t bitCount = bmpU16(bytes, 28);
    const uint32_t compression = bmpU32(bytes, 30);
    if (infoSize < kBmpInfoHeaderBytes || planes != 1 || bitCount != 24 || compression != 0) {
        error = "not a 24-bit uncompressed bitmap: " + file.string();
        return false;
    }
    // Widened first, because -2147483648 has no positive counterpart in 32 bits.
    const int64_t height = std::llabs(static_cast<int64_t>(rawHeight));
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        error = "bad bitmap size: " + file.string();
        return false;
    }
    const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
    // The offset is compared with the file's size before it is subtracted, as the unsigned
    // difference could wrap otherwise.
    if (dataOffset < kBmpFileHeaderBytes + infoSize || dataOffset > bytes.size() ||
        bytes.size() - dataOffset < stride * static_cast<uint64_t>(height)) {
        error = "bitmap data too short: " + file.string();
        return false;
    }
    image.width = width;
    image.height = static_cast<int32_t>(height);
    // rowBytes() is computed from image.width, which therefore has to be set first.
    image.pixels.resize(image.rowBytes() * static_cast<size_t>(height));
    // A positive height stores the rows bottom-up.
    const bool bottomUp = rawHeight > 0;
    for (int64_t row = 0; row < height; ++row) {
        // In a bottom-up bitmap of 3 rows, row 0 comes from stored row 2. The source advances by
        // the padded stride and the target by the plain row: 12 and 9 bytes at a width of 3.
        const int64_t stored = bottomUp ? height - 1 - row : row;
        const uint8_t* from = bytes.data() + dataOffset + static_cast<size_t>(stored) * stride;
        std::copy(from, from + image.rowBytes(), image.pixels.begin() + static_cast<ptrdiff_t>(row * image.rowBytes()));
    }
    return true;
}
