// Pictures decoded in this process: sound pictures of every kind the scene
// library reads pass the structure check and decode; the damage that made
// its readers crash, loop for ever, allocate gigabytes or write past a row
// is refused before them; seeded mutations of the sound pictures are decoded
// safely or refused. The sanitizers watch the readers here.
#include "platform/os/ImageBytesCheck.h"
#include "graphics/gs_osg/PictureOrientation.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "graphics/gs_osg/TiffPictureReader.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <osg/Image>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <unordered_map>

namespace picturetest {

struct Picture {
    std::string extension;
    std::string bytes;
    int width = 0;
    int height = 0;
};

void putBe(std::string& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * (width - 1 - i))) & 0xFF);
}

uint32_t crc32Of(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk of `type` holding `data`, with its CRC.
std::string pngChunk(std::string_view type, std::string_view data) {
    std::string chunk(4, '\0');
    putBe(chunk, 0, static_cast<uint32_t>(data.size()), 4);
    chunk += type;
    chunk += data;
    std::string crc(4, '\0');
    putBe(crc, 0, crc32Of(chunk.substr(4)), 4);
    return chunk + crc;
}

// Puts right the CRC of every whole chunk of a PNG (the damage inside a
// chunk then reaches the reader instead of the CRC check).
void repairPngCrcs(std::string& bytes) {
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                                static_cast<unsigned char>(bytes[at + 3]);
        if (length > bytes.size() - at - 12) return;
        putBe(bytes, at + 8 + length, crc32Of(std::string_view(bytes).substr(at + 4, 4 + length)), 4);
        at += 12 + length;
    }
}

osg::ref_ptr<osg::Image> patterned(GLenum format, int channels, int width, int height) {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(width, height, 1, format, GL_UNSIGNED_BYTE);
    for (int i = 0; i < width * height * channels; ++i) image->data()[i] = static_cast<unsigned char>((i * 37) ^ (i / 5));
    return image;
}

std::string encoded(const osg::Image& image, const char* extension) {
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    if (!writer) return {};
    std::ostringstream out(std::ios::binary);
    return writer->writeImage(image, out).success() ? out.str() : std::string();
}

// A 24-bit TGA whose pixels are run-length packets: a run of the first
// pixel, then the rest as raw packets of at most 128.
std::string tgaRunLength(int width, int height) {
    std::string bytes(18, '\0');
    bytes[2] = 10;
    putLe(bytes, 12, static_cast<uint32_t>(width), 2);
    putLe(bytes, 14, static_cast<uint32_t>(height), 2);
    bytes[16] = 24;
    const int pixels = width * height;
    auto pixel = [](int i) { return std::string{static_cast<char>(i * 7), static_cast<char>(i * 13), static_cast<char>(i)}; };
    bytes += static_cast<char>(0x80 | 2);  // three copies of one pixel
    bytes += pixel(0);
    for (int done = 3; done < pixels;) {
        const int count = std::min(128, pixels - done);
        bytes += static_cast<char>(count - 1);
        for (int i = 0; i < count; ++i) bytes += pixel(done + i);
        done += count;
    }
    return bytes;
}

// An SGI picture of one-byte values whose rows are run-length coded: each
// row a literal run of its width, then a zero count unless `zeroEnds` is
// false (some writers leave it out).
std::string sgiRunLength(int width, int height, int channels, bool zeroEnds = true) {
    std::string bytes(512, '\0');
    putBe(bytes, 0, 474, 2);
    bytes[2] = 1;  // run-length
    bytes[3] = 1;  // one byte a value
    putBe(bytes, 4, 3, 2);
    putBe(bytes, 6, static_cast<uint32_t>(width), 2);
    putBe(bytes, 8, static_cast<uint32_t>(height), 2);
    putBe(bytes, 10, static_cast<uint32_t>(channels), 2);
    putBe(bytes, 16, 255, 4);  // largest value
    const int rows = height * channels;
    const uint32_t rowBytes = static_cast<uint32_t>(width) + (zeroEnds ? 2 : 1);
    std::string tables(static_cast<size_t>(rows) * 8, '\0');
    std::string data;
    for (int row = 0; row < rows; ++row) {
        putBe(tables, static_cast<size_t>(row) * 4, 512 + static_cast<uint32_t>(rows) * 8 + row * rowBytes, 4);
        putBe(tables, static_cast<size_t>(rows + row) * 4, rowBytes, 4);
        data += static_cast<char>(0x80 | width);
        for (int x = 0; x < width; ++x) data += static_cast<char>(row * 11 + x * 3);
        if (zeroEnds) data += '\0';
    }
    return bytes + tables + data;
}

// A 16-bit BMP of bit fields: 5 bits red, 6 green, 5 blue.
std::string bmpBitFields(int width, int height) {
    const uint32_t stride = static_cast<uint32_t>((width * 16 + 31) / 32 * 4);
    const uint32_t pixels = stride * static_cast<uint32_t>(height);
    std::string bytes(14 + 40 + 12, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe(bytes, 2, static_cast<uint32_t>(bytes.size()) + pixels, 4);
    putLe(bytes, 10, static_cast<uint32_t>(bytes.size()), 4);
    putLe(bytes, 14, 40, 4);
    putLe(bytes, 18, static_cast<uint32_t>(width), 4);
    putLe(bytes, 22, static_cast<uint32_t>(height), 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, 16, 2);
    putLe(bytes, 30, 3, 4);  // bit fields
    putLe(bytes, 34, pixels, 4);
    putLe(bytes, 54, 0xF800, 4);
    putLe(bytes, 58, 0x07E0, 4);
    putLe(bytes, 62, 0x001F, 4);
    for (uint32_t i = 0; i < pixels; ++i) bytes += static_cast<char>(i * 7);
    return bytes;
}

// The smallest GIF: one pixel, its two colours in the global table or in the image's own.
std::string gifOnePixel(bool globalTable) {
    const std::string table("\xff\xff\xff\x00\x00\x00", 6);
    std::string bytes("GIF89a\x01\x00\x01\x00", 10);
    bytes += globalTable ? std::string("\x80\x00\x00", 3) + table : std::string("\x00\x00\x00", 3);
    bytes += std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00", 9);
    bytes += globalTable ? std::string(1, '\0') : std::string(1, '\x80') + table;
    return bytes + std::string("\x02\x02\x44\x01\x00\x3b", 6);
}

// A DDS of an uncompressed format that the header names by its format
// number where a block format's code would stand (the half and whole float
// and 16-bit formats), `bytesPerPixel` a pixel, with `levels` mipmaps.
std::string ddsPerPixelFormat(uint32_t format, uint32_t bytesPerPixel, int width, int height, int levels = 1) {
    std::string bytes(128, '\0');
    bytes.replace(0, 4, "DDS ");
    putLe(bytes, 4, 124, 4);
    putLe(bytes, 8, 0x1007u | (levels > 1 ? 0x20000u : 0u), 4);  // caps, height, width, pixel format (, mipmaps)
    putLe(bytes, 12, static_cast<uint32_t>(height), 4);
    putLe(bytes, 16, static_cast<uint32_t>(width), 4);
    putLe(bytes, 28, static_cast<uint32_t>(levels), 4);
    putLe(bytes, 76, 32, 4);
    putLe(bytes, 80, 0x4, 4);  // the format is named by its code
    putLe(bytes, 84, format, 4);
    putLe(bytes, 108, 0x1000u | (levels > 1 ? 0x400008u : 0u), 4);
    int w = width, h = height;
    for (int level = 0; level < levels; ++level) {
        const uint32_t levelBytes = static_cast<uint32_t>(w * h) * bytesPerPixel;
        for (uint32_t i = 0; i < levelBytes; ++i) bytes += static_cast<char>(i * 29 + level);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    return bytes;
}

// A TIFF of the large form (offsets of 8 bytes) holding a grey picture of
// one byte a pixel in one strip; its width and length are entries of
// `sizeType` (3 short, 4 long, 16 long of 8 bytes).
std::string bigTiff(int width, int height, bool little, uint16_t sizeType = 3) {
    auto put = [little](std::string& bytes, uint64_t value, int width) {
        std::string field(static_cast<size_t>(width), '\0');
        for (int i = 0; i < width; ++i) {
            const uint64_t byte = (value >> (8 * (little ? i : width - 1 - i))) & 0xFF;
            field[static_cast<size_t>(i)] = static_cast<char>(byte);
        }
        bytes += field;
    };
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    const uint64_t directoryAt = 16 + pixels + (pixels % 2);
    std::string bytes(little ? "II" : "MM");
    put(bytes, 43, 2);
    put(bytes, 8, 2);
    put(bytes, 0, 2);
    put(bytes, directoryAt, 8);
    for (uint64_t i = 0; i < pixels; ++i) bytes += static_cast<char>(i * 7);
    bytes.resize(static_cast<size_t>(directoryAt), '\0');
    const struct { uint16_t tag, type; uint64_t value; } entries[] = {
        {256, sizeType, static_cast<uint64_t>(width)}, {257, sizeType, static_cast<uint64_t>(height)},
        {258, 3, 8}, {259, 3, 1}, {262, 3, 1}, {273, 16, 16}, {277, 3, 1},
        {278, 3, static_cast<uint64_t>(height)}, {279, 16, pixels},
    };
    put(bytes, std::size(entries), 8);
    for (const auto& entry : entries) {
        put(bytes, entry.tag, 2);
        put(bytes, entry.type, 2);
        put(bytes, 1, 8);
        const int valueWidth = entry.type == 3 ? 2 : entry.type == 4 ? 4 : 8;
        put(bytes, entry.value, valueWidth);
        bytes += std::string(static_cast<size_t>(8 - valueWidth), '\0');
    }
    put(bytes, 0, 8);  // no further directory
    return bytes;
}

// A JPEG of the scene library's writer with `extra` after its first segment
// (some writers leave bytes there, which the reader passes over).
std::string jpegWithBytesAfterFirstSegment(std::string_view extra) {
    std::string bytes = encoded(*patterned(GL_RGB, 3, 13, 7), "jpg");
    if (bytes.size() < 6) return bytes;
    const size_t length = static_cast<size_t>(static_cast<unsigned char>(bytes[4])) << 8 |
                          static_cast<unsigned char>(bytes[5]);
    return bytes.insert(4 + length, extra);
}

// A colour table of 2^bits entries (GIF's, and a PNG palette).
std::string gifTableOf(int bits) {
    std::string table;
    for (int i = 0; i < (1 << bits); ++i) {
        table += static_cast<char>(i * 53);
        table += static_cast<char>(i * 97);
        table += static_cast<char>(i * 11);
    }
    return table;
}

// The first segment of a JPEG with `marker` (marker, length and data), or
// nothing.
std::string jpegSegment(const std::string& bytes, char marker) {
    const size_t at = bytes.find(std::string("\xff") + marker);
    if (at == std::string::npos || at + 4 > bytes.size()) return {};
    const size_t length = static_cast<unsigned char>(bytes[at + 2]) * 256u + static_cast<unsigned char>(bytes[at + 3]);
    return bytes.substr(at, 2 + length);
}

std::string jpegScanHeader(const std::string& bytes) { return jpegSegment(bytes, '\xda'); }

// A zlib stream holding `data` in stored (uncompressed) blocks of at most
// `blockSize` bytes: the last one marked last unless `ends` is false, then
// the checksum.
std::string zlibStored(std::string_view data, size_t blockSize = 65535, bool ends = true) {
    std::string stream("\x78\x01", 2);
    for (size_t at = 0; at < data.size() || at == 0; at += blockSize) {
        const size_t size = std::min(blockSize, data.size() - at);
        const bool last = at + size >= data.size();
        stream += static_cast<char>(last && ends ? 1 : 0);
        std::string lengths(4, '\0');
        putLe(lengths, 0, static_cast<uint32_t>(size), 2);
        putLe(lengths, 2, static_cast<uint32_t>(~size & 0xFFFF), 2);
        stream += lengths + std::string(data.substr(at, size));
        if (size == 0) break;
    }
    if (!ends) return stream;
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::string checksum(4, '\0');
    putBe(checksum, 0, b << 16 | a, 4);
    return stream + checksum;
}

// The filtered rows of a `width` by `height` PNG of `bitsPerPixel`, in the
// seven passes when `interlaced`: each row its filter byte (the row's number
// modulo 5) and its bytes.
std::string pngRows(int width, int height, int bitsPerPixel, bool interlaced) {
    struct Pass { int x, y, dx, dy; };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    std::string rows;
    for (const Pass& pass : passes) {
        const int columns = width > pass.x ? (width - pass.x + pass.dx - 1) / pass.dx : 0;
        const int count = height > pass.y ? (height - pass.y + pass.dy - 1) / pass.dy : 0;
        if (columns == 0) continue;
        for (int row = 0; row < count; ++row) {
            rows += static_cast<char>(row % 5);
            for (int i = 0; i < (columns * bitsPerPixel + 7) / 8; ++i) rows += static_cast<char>(i * 7 + row * 13);
        }
    }
    return rows;
}

// A PNG of the header's values whose image data is `data`, in IDAT chunks of
// at most `chunkSize` bytes (a palette of 256 colours for colour type 3).
std::string pngOf(int width, int height, int depth, int colourType, bool interlaced, std::string_view data,
                  size_t chunkSize = 1 << 20) {
    std::string header(13, '\0');
    putBe(header, 0, static_cast<uint32_t>(width), 4);
    putBe(header, 4, static_cast<uint32_t>(height), 4);
    header[8] = static_cast<char>(depth);
    header[9] = static_cast<char>(colourType);
    header[12] = interlaced ? 1 : 0;
    std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    if (colourType == 3) bytes += pngChunk("PLTE", gifTableOf(8));
    for (size_t at = 0; at < data.size(); at += chunkSize) bytes += pngChunk("IDAT", data.substr(at, chunkSize));
    return bytes + pngChunk("IEND", "");
}

// GIF pictures with coded pixels of their own, made by hand: a small LZW
// coder (the codes, then their bits at the widths a decoder reads them with)
// and the blocks around them.
struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int codeSize = 2;
    std::string data;  // the coded pixels, cut into sub-blocks when written
    bool interlaced = false;
    int localTableBits = 0;  // 0: the image takes the global table
    size_t blockSize = 255;
};

// Colours 0 to `colours` - 1 in a pattern that repeats little, so that the
// table grows (`seed` varies it).
std::vector<uint8_t> gifPixels(int width, int height, int colours, uint32_t seed = 1) {
    std::vector<uint8_t> pixels;
    std::mt19937 random(seed);
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(static_cast<uint8_t>((i % 3 == 0 ? random() : uint32_t(i * 5 + i / width)) % colours));
    }
    return pixels;
}

// The codes of `pixels`: a clear first (unless `leadingClear` is false),
// a clear whenever the table is full (unless `clearWhenFull` is false: the
// table is then kept as it is), the end code last (unless `endCode` is false).
std::vector<uint32_t> lzwCodes(const std::vector<uint8_t>& pixels, int codeSize, bool leadingClear = true,
                               bool endCode = true, bool clearWhenFull = true) {
    const uint32_t clear = 1u << codeSize;
    std::vector<uint32_t> codes;
    if (leadingClear) codes.push_back(clear);
    std::unordered_map<uint32_t, uint32_t> table;  // string code * 256 + colour -> code
    uint32_t next = clear + 2;
    uint32_t string = pixels.empty() ? 0 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t key = string * 256 + pixels[i];
        if (const auto found = table.find(key); found != table.end()) {
            string = found->second;
            continue;
        }
        codes.push_back(string);
        if (next < 4096) table[key] = next++;
        string = pixels[i];
        if (next == 4096 && clearWhenFull) {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
        }
    }
    if (!pixels.empty()) codes.push_back(string);
    if (endCode) codes.push_back(clear + 1);
    return codes;
}

// The bits of `codes`, least significant first, each at the width a decoder
// reads it with: one bit more than the code size after a clear, one more
// whenever the table reaches the next power of two, at most 12.
std::string packCodes(const std::vector<uint32_t>& codes, int codeSize) {
    const uint32_t clear = 1u << codeSize;
    uint32_t next = clear + 2;
    int width = codeSize + 1;
    bool first = true;
    uint64_t bits = 0;
    int count = 0;
    std::string data;
    for (const uint32_t code : codes) {
        if (code >= (1u << width)) ADD_FAILURE() << "code " << code << " wider than " << width << " bits";
        bits |= uint64_t{code} << count;
        for (count += width; count >= 8; count -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
        if (code == clear) {
            next = clear + 2;
            width = codeSize + 1;
            first = true;
        } else if (code != clear + 1) {
            if (!first && next < 4096 && ++next == (1u << width) && width < 12) ++width;
            first = false;
        }
    }
    if (count > 0) data += static_cast<char>(bits & 0xFF);
    return data;
}

// A GIF of a `width` by `height` screen (with a global table of 2^tableBits
// colours unless tableBits is 0) holding `frames`.
std::string gifOf(int width, int height, int tableBits, const std::vector<GifFrame>& frames) {
    std::string bytes("GIF89a");
    bytes += std::string(7, '\0');
    putLe(bytes, 6, static_cast<uint32_t>(width), 2);
    putLe(bytes, 8, static_cast<uint32_t>(height), 2);
    if (tableBits > 0) {
        bytes[10] = static_cast<char>(0x80 | (tableBits - 1));
        bytes += gifTableOf(tableBits);
    }
    for (const GifFrame& frame : frames) {
        std::string descriptor(10, '\0');
        descriptor[0] = 0x2C;
        putLe(descriptor, 1, static_cast<uint32_t>(frame.left), 2);
        putLe(descriptor, 3, static_cast<uint32_t>(frame.top), 2);
        putLe(descriptor, 5, static_cast<uint32_t>(frame.width), 2);
        putLe(descriptor, 7, static_cast<uint32_t>(frame.height), 2);
        descriptor[9] = static_cast<char>((frame.localTableBits > 0 ? 0x80 | (frame.localTableBits - 1) : 0) |
                                          (frame.interlaced ? 0x40 : 0));
        bytes += descriptor;
        if (frame.localTableBits > 0) bytes += gifTableOf(frame.localTableBits);
        bytes += static_cast<char>(frame.codeSize);
        for (size_t at = 0; at < frame.data.size(); at += frame.blockSize) {
            const size_t size = std::min(frame.blockSize, frame.data.size() - at);
            bytes += static_cast<char>(size);
            bytes += frame.data.substr(at, size);
        }
        bytes += '\0';
    }
    return bytes + ";";
}

// One image filling a `width` by `height` screen, of 2^codeSize colours, coded as `codes`.
std::string gifOfCodes(int width, int height, int codeSize, const std::vector<uint32_t>& codes) {
    return gifOf(width, height, codeSize, {{0, 0, width, height, codeSize, packCodes(codes, codeSize)}});
}

// Sound pictures of every kind, small, made here by the scene library's
// writers where it has one and by hand otherwise.
std::vector<Picture> soundPictures() {
    std::vector<Picture> pictures;
    const struct { GLenum format; int channels; } layouts[] = {{GL_RGB, 3}, {GL_RGBA, 4}, {GL_LUMINANCE, 1}};
    for (const auto& layout : layouts) {
        const osg::ref_ptr<osg::Image> image = patterned(layout.format, layout.channels, 13, 7);
        for (const char* extension : {"bmp", "tga", "dds", "rgb", "png", "jpg", "tif"}) {
            std::string bytes = encoded(*image, extension);
            if (!bytes.empty()) pictures.push_back({extension, std::move(bytes), 13, 7});
        }
    }
    pictures.push_back({"tga", tgaRunLength(9, 5), 9, 5});
    pictures.push_back({"rgb", sgiRunLength(10, 6, 3), 10, 6});
    pictures.push_back({"rgb", sgiRunLength(8, 3, 1, false), 8, 3});
    pictures.push_back({"bmp", bmpBitFields(5, 3), 5, 3});
    pictures.push_back({"gif", gifOnePixel(true), 1, 1});
    pictures.push_back({"gif", gifOnePixel(false), 1, 1});
    return pictures;
}

// The picture of the kind and size (the run-length TGA and SGI pictures made
// by hand have sizes of their own).
const Picture& sizedPicture(const std::vector<Picture>& pictures, const std::string& extension, int width, int height) {
    for (const Picture& picture : pictures) {
        if (picture.extension == extension && picture.width == width && picture.height == height) return picture;
    }
    static const Picture none;
    ADD_FAILURE() << "no " << width << " by " << height << " " << extension;
    return none;
}

const Picture& pictureOf(const std::vector<Picture>& pictures, const std::string& extension) {
    for (const Picture& picture : pictures) {
        if (picture.extension == extension) return picture;
    }
    static const Picture none;
    ADD_FAILURE() << "no sound " << extension;
    return none;
}

osg::ref_ptr<osg::Image> decode(const std::string& bytes, const std::string& extension) {
    return scenefiles::decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                   "picture." + extension);
}

TEST(PictureCheck, SoundPicturesOfEveryKindPassAndDecode) {
    const std::vector<Picture> pictures = soundPictures();
    std::set<std::string> kinds;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.extension);
        std::string reason;
        EXPECT_TRUE(platform::checkImageBytes(picture.extension, picture.bytes, &reason)) << reason;
        const osg::ref_ptr<osg::Image> image = decode(picture.bytes, picture.extension);
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), picture.width);
        EXPECT_EQ(image->t(), picture.height);
        kinds.insert(picture.extension);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"bmp", "dds", "gif", "jpg", "png", "rgb", "tga", "tif"}));
    EXPECT_FALSE(platform::checkImageBytes("xyz", pictureOf(pictures, "png").bytes));
}

// Forms that other programs write and the scene library's readers read.
TEST(PictureCheck, FormsOfOtherWritersPassAndDecode) {
    const struct {
        const char* form;
        Picture picture;
    } cases[] = {
        // Half and whole floats and 16-bit values, as texture tools write
        // pictures of a high dynamic range.
        {"DDS of half floats, four channels", {"dds", ddsPerPixelFormat(0x71, 8, 16, 8), 16, 8}},
        {"DDS of half floats with mipmaps", {"dds", ddsPerPixelFormat(0x71, 8, 16, 8, 5), 16, 8}},
        {"DDS of floats, four channels", {"dds", ddsPerPixelFormat(0x74, 16, 5, 3), 5, 3}},
        {"DDS of floats, one channel", {"dds", ddsPerPixelFormat(0x72, 4, 7, 2, 3), 7, 2}},
        {"DDS of half floats, one channel", {"dds", ddsPerPixelFormat(0x6F, 2, 9, 9, 4), 9, 9}},
        {"DDS of 16-bit values, four channels", {"dds", ddsPerPixelFormat(0x24, 8, 4, 4), 4, 4}},
        {"DDS of signed 16-bit values, four channels", {"dds", ddsPerPixelFormat(0x6E, 8, 4, 4), 4, 4}},
        {"JPEG with bytes between two segments", {"jpg", jpegWithBytesAfterFirstSegment(std::string(2, '\0')), 13, 7}},
        {"JPEG with a stuffed zero between two segments",
         {"jpg", jpegWithBytesAfterFirstSegment(std::string_view("\xFF\x00", 2)), 13, 7}},
        // The large TIFF form, as map tools write large pictures.
        {"large TIFF, little-endian", {"tif", bigTiff(13, 7, true), 13, 7}},
        {"large TIFF, big-endian", {"tif", bigTiff(13, 7, false), 13, 7}},
        {"large TIFF, sizes of 4 bytes", {"tif", bigTiff(5, 9, false, 4), 5, 9}},
        {"large TIFF, sizes of 8 bytes", {"tif", bigTiff(9, 2, true, 16), 9, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::string reason;
        EXPECT_TRUE(platform::checkImageBytes(c.picture.extension, c.picture.bytes, &reason)) << reason;
        const osg::ref_ptr<osg::Image> image = decode(c.picture.bytes, c.picture.extension);
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), c.picture.width);
        EXPECT_EQ(image->t(), c.picture.height);
    }
}

// A BMP of 2 x 2 pixels of `bits` (24 or 32) a pixel, its top row red and
// its bottom row blue, stored top row first (a negative height) or bottom
// row first.
std::string bmpRedOverBlue(int bits, bool topRowFirst) {
    const int bytesPerPixel = bits / 8;
    const uint32_t stride = static_cast<uint32_t>((2 * bits + 31) / 32 * 4);
    std::string bytes(14 + 40, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe(bytes, 2, static_cast<uint32_t>(bytes.size()) + 2 * stride, 4);
    putLe(bytes, 10, static_cast<uint32_t>(bytes.size()), 4);
    putLe(bytes, 14, 40, 4);
    putLe(bytes, 18, 2, 4);
    putLe(bytes, 22, topRowFirst ? static_cast<uint32_t>(-2) : 2u, 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, static_cast<uint32_t>(bits), 2);
    putLe(bytes, 34, 2 * stride, 4);
    const std::string red("\x00\x00\xff\xff", 4), blue("\xff\x00\x00\xff", 4);  // blue, green, red (, unused)
    for (const std::string* colour : topRowFirst ? std::array{&red, &blue} : std::array{&blue, &red}) {
        std::string row;
        for (int x = 0; x < 2; ++x) row += colour->substr(0, bytesPerPixel);
        row.resize(stride, '\0');
        bytes += row;
    }
    return bytes;
}

// Bitmaps stored top row first, as some capture and conversion tools write
// them, are shown as bitmaps stored bottom row first are: the right way up.
TEST(PictureCheck, BitmapsStoredTopRowFirstAreTheRightWayUp) {
    for (int bits : {24, 32}) {
        for (bool topRowFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topRowFirst ? " bits, top row first" : " bits, bottom row first"));
            const osg::ref_ptr<osg::Image> image = decode(bmpRedOverBlue(bits, topRowFirst), "bmp");
            ASSERT_TRUE(image.valid());
            ASSERT_EQ(image->t(), 2);
            ASSERT_EQ(image->getOrigin(), osg::Image::BOTTOM_LEFT);
            const osg::Vec4 bottom = image->getColor(0, 0), top = image->getColor(1, 1);
            EXPECT_GT(bottom.b(), 0.9f);
            EXPECT_LT(bottom.r(), 0.1f);
            EXPECT_GT(top.r(), 0.9f);
            EXPECT_LT(top.b(), 0.1f);
        }
    }
}

// Pictures in forms of other writers that the scene library's readers do not
// decode, from the test data: 8 x 12 pixels, the top half red and the bottom
// half blue. A JPEG of CMYK colours as a photo editor saves it for print
// (ImageMagick's), run-length BMPs of 8 and of 4 bits a pixel, and BMPs of a
// colour table of 2 and of 3 colours (1 and 4 bits a pixel) as ImageMagick
// writes them by default, after an information header of 124 bytes.
std::vector<Picture> picturesOfTheFrameworksReader() {
    std::vector<Picture> pictures;
    for (const char* name : {"red-over-blue-cmyk.jpg", "red-over-blue-rle8.bmp", "red-over-blue-rle4.bmp",
                             "red-over-blue-palette1.bmp", "red-over-blue-palette4.bmp"}) {
        const char* data = std::getenv("STRATA_TEST_DATA");
        const std::string bytes = data ? readTestFile(std::filesystem::path(data) / name) : std::string();
        EXPECT_FALSE(bytes.empty()) << name;
        pictures.push_back({scenefiles::extensionOf(name), bytes, 8, 12});
    }
    return pictures;
}

// Such pictures are decoded as the program's lists show them, by the
// framework's picture reader, the right way up; cut short they are still
// refused by the check.
TEST(PictureCheck, WellFormedPicturesTheLibrarysReadersDoNotDecodeAreDecodedWhole) {
    for (const Picture& picture : picturesOfTheFrameworksReader()) {
        SCOPED_TRACE(picture.extension + " of " + std::to_string(picture.bytes.size()) + " bytes");
        if (picture.bytes.empty()) continue;
        const osg::ref_ptr<osg::Image> image = decode(picture.bytes, picture.extension);
        ASSERT_TRUE(image.valid());
        ASSERT_EQ(image->s(), picture.width);
        ASSERT_EQ(image->t(), picture.height);
        EXPECT_EQ(image->getFileName(), "picture." + picture.extension);
        const osg::Vec4 bottom = image->getColor(0, 0), top = image->getColor(picture.width - 1, picture.height - 1);
        EXPECT_GT(bottom.b(), 0.9f);
        EXPECT_LT(bottom.r(), 0.1f);
        EXPECT_GT(top.r(), 0.9f);
        EXPECT_LT(top.b(), 0.1f);
        EXPECT_FALSE(decode(picture.bytes.substr(0, picture.bytes.size() - 4), picture.extension).valid());
    }
}

// Checks that every pixel of `image` (of `width` x 2 pixels) is red in its
// upper row and blue in its lower, whichever row the image keeps first;
// `opaque` asks for an alpha of one as well.
void expectRedOverBlue(const osg::Image& image, int width, bool opaque = false) {
    ASSERT_EQ(image.s(), width);
    ASSERT_EQ(image.t(), 2);
    const int bottom = image.getOrigin() == osg::Image::BOTTOM_LEFT ? 0 : 1;
    for (int x = 0; x < width; ++x) {
        const osg::Vec4 low = image.getColor(x, bottom), high = image.getColor(x, 1 - bottom);
        EXPECT_GT(low.b(), 0.9f) << x;
        EXPECT_LT(low.r() + low.g(), 0.1f) << x;
        EXPECT_GT(high.r(), 0.9f) << x;
        EXPECT_LT(high.g() + high.b(), 0.1f) << x;
        if (opaque) EXPECT_GT(low.a(), 0.9f) << x;
    }
}

// A BMP of 3 x 2 pixels of a colour table of `bits` (1, 4 or 8) a pixel
// after an information header of `infoSize` bytes (12: the core header of
// three-byte table entries), its top row red and its bottom row blue. Above
// 1 bit a pixel the table's first entries are green and white, which no
// pixel uses; the pixels begin `gap` bytes after the table.
std::string bmpPaletteRedOverBlue(uint32_t infoSize, int bits, uint32_t gap = 0) {
    const uint32_t entryBytes = infoSize == 12 ? 3 : 4;
    const uint32_t entries = 1u << bits;
    std::string table;
    // Entries of blue, green, red; red is entry 2 and blue entry 3 (at 1 bit
    // a pixel, blue 0 and red 1).
    const std::string green("\x00\xff\x00", 3), white("\xff\xff\xff", 3), red("\x00\x00\xff", 3),
        blue("\xff\x00\x00", 3);
    const std::vector<std::string> colours = bits == 1 ? std::vector{blue, red} : std::vector{green, white, red, blue};
    for (uint32_t i = 0; i < entries; ++i) {
        table += i < colours.size() ? colours[i] : std::string(3, '\x40');
        if (entryBytes == 4) table += '\0';
    }
    const uint32_t redIndex = bits == 1 ? 1 : 2, blueIndex = bits == 1 ? 0 : 3;
    const uint32_t stride = (3 * static_cast<uint32_t>(bits) + 31) / 32 * 4;
    std::string pixels;
    for (uint32_t index : {blueIndex, redIndex}) {  // bottom row first
        std::string row(stride, '\0');
        for (int x = 0; x < 3; ++x) {
            const int bit = x * bits;
            row[bit / 8] = static_cast<char>(row[bit / 8] | (index << (8 - bits - bit % 8)));
        }
        pixels += row;
    }
    std::string bytes(14 + infoSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    const uint32_t pixelsAt = 14 + infoSize + static_cast<uint32_t>(table.size()) + gap;
    putLe(bytes, 2, pixelsAt + static_cast<uint32_t>(pixels.size()), 4);
    putLe(bytes, 10, pixelsAt, 4);
    putLe(bytes, 14, infoSize, 4);
    if (infoSize == 12) {
        putLe(bytes, 18, 3, 2);
        putLe(bytes, 20, 2, 2);
        putLe(bytes, 22, 1, 2);
        putLe(bytes, 24, static_cast<uint32_t>(bits), 2);
    } else {
        putLe(bytes, 18, 3, 4);
        putLe(bytes, 22, 2, 4);
        putLe(bytes, 26, 1, 2);
        putLe(bytes, 28, static_cast<uint32_t>(bits), 2);
        putLe(bytes, 34, static_cast<uint32_t>(pixels.size()), 4);
        if (infoSize >= 108) {
            // Colour masks as writers fill them in whatever the depth, and
            // the colour space "sRGB".
            putLe(bytes, 54, 0x00FF0000u, 4);
            putLe(bytes, 58, 0x0000FF00u, 4);
            putLe(bytes, 62, 0x000000FFu, 4);
            putLe(bytes, 66, 0xFF000000u, 4);
            bytes.replace(70, 4, "BGRs");
        }
    }
    return bytes + table + std::string(gap, '\x55') + pixels;
}

// Colour-table BMPs show their table's colours whatever the length of their
// information header (the scene library's reader took the table of a long
// header from its colour masks; neither reader knew the 52- and 56-byte
// headers) and wherever the pixels begin after it.
TEST(PictureCheck, PaletteBitmapsShowTheirTablesColoursAfterEveryHeader) {
    for (uint32_t infoSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        for (int bits : {1, 4, 8}) {
            for (uint32_t gap : {0u, 6u}) {
                SCOPED_TRACE(std::to_string(infoSize) + "-byte header, " + std::to_string(bits) + " bits, gap " +
                             std::to_string(gap));
                const std::string bytes = bmpPaletteRedOverBlue(infoSize, bits, gap);
                std::string reason;
                ASSERT_TRUE(platform::checkImageBytes("bmp", bytes, &reason)) << reason;
                const osg::ref_ptr<osg::Image> image = decode(bytes, "bmp");
                ASSERT_TRUE(image.valid());
                expectRedOverBlue(*image, 3);
            }
        }
    }
}

// A BMP of 2 x 2 pixels of colour masks (16 bits a pixel of 5, 6 and 5
// bits, or 32 of 8 each and an alpha of 8) in an information header of
// `infoSize` bytes (52: no alpha mask, 56), its top row red, its bottom row
// blue.
std::string bmpMaskedRedOverBlue(uint32_t infoSize, int bits) {
    const uint32_t stride = bits == 16 ? 4 : 8;
    std::string bytes(14 + infoSize, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    const uint32_t pixelsAt = 14 + infoSize;
    putLe(bytes, 2, pixelsAt + 2 * stride, 4);
    putLe(bytes, 10, pixelsAt, 4);
    putLe(bytes, 14, infoSize, 4);
    putLe(bytes, 18, 2, 4);
    putLe(bytes, 22, 2, 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, static_cast<uint32_t>(bits), 2);
    putLe(bytes, 30, 3, 4);  // colour masks
    putLe(bytes, 34, 2 * stride, 4);
    const bool wide = bits == 32;
    putLe(bytes, 54, wide ? 0x00FF0000u : 0xF800u, 4);
    putLe(bytes, 58, wide ? 0x0000FF00u : 0x07E0u, 4);
    putLe(bytes, 62, wide ? 0x000000FFu : 0x001Fu, 4);
    if (infoSize >= 56) putLe(bytes, 66, wide ? 0xFF000000u : 0, 4);
    const std::string blue = wide ? std::string("\xff\x00\x00\xff", 4) : std::string("\x1f\x00", 2);
    const std::string red = wide ? std::string("\x00\x00\xff\xff", 4) : std::string("\x00\xf8", 2);
    return bytes + blue + blue + red + red;  // bottom row first
}

// Colour-mask BMPs of the 52- and 56-byte information headers, which image
// editors write and neither picture reader knew, show their colours the
// right way up.
TEST(PictureCheck, BitmapsOfTheMaskHeadersShowTheirColours) {
    for (uint32_t infoSize : {52u, 56u}) {
        for (int bits : {16, 32}) {
            SCOPED_TRACE(std::to_string(infoSize) + "-byte header, " + std::to_string(bits) + " bits");
            const std::string bytes = bmpMaskedRedOverBlue(infoSize, bits);
            std::string reason;
            ASSERT_TRUE(platform::checkImageBytes("bmp", bytes, &reason)) << reason;
            const osg::ref_ptr<osg::Image> image = decode(bytes, "bmp");
            ASSERT_TRUE(image.valid());
            expectRedOverBlue(*image, 2, true);
            EXPECT_FALSE(decode(bytes.substr(0, bytes.size() - 2), "bmp").valid()) << "cut short";
        }
    }
}

// TGA pictures whose rows run right to left from the top-right corner (as
// ImageMagick writes them for that orientation, uncompressed and run-length
// coded; tests/data) show as they are meant to: 16 x 12 pixels, red top
// left, green top right, blue bottom left, white bottom right. The scene
// library's reader showed them mirrored.
TEST(PictureCheck, TgaPicturesStoredRightToLeftAreNotMirrored) {
    const char* data = std::getenv("STRATA_TEST_DATA");
    ASSERT_NE(data, nullptr);
    for (const char* name : {"quadrants-top-right.tga", "quadrants-top-right-rle.tga"}) {
        SCOPED_TRACE(name);
        const osg::ref_ptr<osg::Image> image = decode(readTestFile(std::filesystem::path(data) / name), "tga");
        ASSERT_TRUE(image.valid());
        ASSERT_EQ(image->s(), 16);
        ASSERT_EQ(image->t(), 12);
        const bool bottomFirst = image->getOrigin() == osg::Image::BOTTOM_LEFT;
        // The colour at (x, y) counted from the top-left corner.
        const auto at = [&](int x, int y) { return image->getColor(x, bottomFirst ? 11 - y : y); };
        const struct {
            int x, y;
            osg::Vec4 colour;
        } corners[] = {{2, 2, {1, 0, 0, 1}}, {13, 2, {0, 1, 0, 1}}, {2, 9, {0, 0, 1, 1}}, {13, 9, {1, 1, 1, 1}}};
        for (const auto& corner : corners) {
            const osg::Vec4 shown = at(corner.x, corner.y);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(shown[channel], corner.colour[channel], 0.05) << corner.x << "," << corner.y;
        }
    }
}

// A run-length BMP of 8 bits a pixel, `width` by `height` (stored top row
// first when negative), two colours (red, blue), its pixels the `packets`.
std::string bmpRunLength8(int width, int height, const std::string& packets) {
    std::string bytes(14 + 40, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    const std::string table("\x00\x00\xff\x00\xff\x00\x00\x00", 8);
    const uint32_t pixelsAt = static_cast<uint32_t>(bytes.size() + table.size());
    putLe(bytes, 2, pixelsAt + static_cast<uint32_t>(packets.size()), 4);
    putLe(bytes, 10, pixelsAt, 4);
    putLe(bytes, 14, 40, 4);
    putLe(bytes, 18, static_cast<uint32_t>(width), 4);
    putLe(bytes, 22, static_cast<uint32_t>(height), 4);
    putLe(bytes, 26, 1, 2);
    putLe(bytes, 28, 8, 2);
    putLe(bytes, 30, 1, 4);  // run-length, 8 bits
    putLe(bytes, 34, static_cast<uint32_t>(packets.size()), 4);
    putLe(bytes, 46, 2, 4);  // colours used
    return bytes + table + packets;
}

// Run-length BMP pixels: the packets of sound pictures pass and decode whole;
// packets that run past the bytes or the picture, or that never end, are
// refused before any reader.
TEST(PictureCheck, RunLengthBitmapsAreReadWholeOrRefused) {
    using namespace std::string_literals;
    const std::string end = "\x00\x01"s;
    const std::string row = "\x04\x01\x00\x00"s;  // four blue pixels, end of row
    const struct {
        const char* form;
        int height;
        std::string packets;
        bool sound;
    } cases[] = {
        {"runs", 2, row + "\x04\x00"s + end, true},
        {"pixels one by one, padded", 2, row + "\x00\x03\x00\x01\x00\x00\x01\x01"s + end, true},
        {"a move up that leaves the rest out", 2, "\x00\x02\x00\x01"s + end, true},
        {"bytes after the end code", 2, row + end + "junk"s, true},
        {"no end code", 2, row + "\x04\x00"s, false},
        {"cut inside a packet", 2, row + "\x04"s, false},
        {"a run past its row", 2, "\x05\x01"s + end, false},
        {"pixels one by one past the bytes", 2, "\x00\x04\x01"s, false},
        {"pixels one by one past their row", 2, "\x00\x05\x01\x01\x01\x01\x01\x00"s + end, false},
        {"a move past the picture", 2, "\x00\x02\x00\x03"s + end, false},
        {"more rows than the picture", 2, row + row + "\x01\x01"s + end, false},
        {"stored top row first", -2, row + "\x04\x00"s + end, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const std::string bytes = bmpRunLength8(4, c.height, c.packets);
        std::string reason;
        EXPECT_EQ(platform::checkImageBytes("bmp", bytes, &reason), c.sound) << reason;
        const osg::ref_ptr<osg::Image> image = decode(bytes, "bmp");
        ASSERT_EQ(image.valid(), c.sound);
        if (!c.sound) continue;
        EXPECT_EQ(image->s(), 4);
        EXPECT_EQ(image->t(), 2);
    }
}

TEST(PictureCheck, DamageTheReadersMishandleIsRefusedBeforeThem) {
    const std::vector<Picture> pictures = soundPictures();
    using Edit = std::function<void(std::string&)>;
    const struct {
        const char* damage;
        const char* extension;
        Edit edit;
        // The sound picture damaged, when not the first of its kind.
        std::function<Picture()> sound = nullptr;
    } cases[] = {
        // The reader followed a null pointer to the missing control block.
        {"GIF graphic control extension without its block", "gif",
         [](std::string& b) { b.insert(19, std::string("\x21\xf9\x00", 3)); }},
        {"GIF without an image", "gif", [](std::string& b) { b = b.substr(0, 19) + ";"; }},
        {"GIF image without a colour table", "gif",
         [](std::string& b) { b = b.substr(0, 10) + std::string(1, '\0') + b.substr(11, 2) + b.substr(19); }},
        {"GIF image wider than its screen", "gif", [](std::string& b) { putLe(b, 24, 2, 2); }},
        {"GIF cut in its image data", "gif", [](std::string& b) { b.resize(b.size() - 3); }},
        // Damaged codes of a sound structure. The reader drew garbage from some
        // codes beyond its table and gave up on the rest of these: it then
        // kept the frames it had begun and its decoder, and read no GIF after.
        {"GIF code beyond its table", "gif",
         [](std::string& b) {
             std::vector<uint32_t> codes = lzwCodes(gifPixels(13, 7, 4), 2);
             codes[10] = 15;  // the table holds the colours, clear, end and codes 6 to 14
             b = gifOfCodes(13, 7, 2, codes);
         }},
        {"GIF first code after a clear naming the string being built", "gif",
         [](std::string& b) {
             std::vector<uint32_t> codes = lzwCodes(gifPixels(13, 7, 4), 2);
             codes[1] = 6;
             b = gifOfCodes(13, 7, 2, codes);
         }},
        {"GIF end code before its last pixel", "gif",
         [](std::string& b) {
             std::vector<uint32_t> codes = lzwCodes(gifPixels(13, 7, 4), 2);
             codes.resize(codes.size() / 2);
             codes.push_back(5);
             b = gifOfCodes(13, 7, 2, codes);
         }},
        {"GIF codes ending before its last pixel", "gif",
         [](std::string& b) {
             std::vector<uint32_t> codes = lzwCodes(gifPixels(13, 7, 4), 2);
             codes.resize(codes.size() / 2);
             b = gifOfCodes(13, 7, 2, codes);
         }},
        {"GIF image taller than its codes", "gif",
         [](std::string& b) {
             putLe(b, 8, 2, 2);   // screen height
             putLe(b, 26, 2, 2);  // image height
         }},
        {"GIF second frame's codes cut", "gif",
         [](std::string& b) {
             std::vector<uint32_t> codes = lzwCodes(gifPixels(13, 7, 4), 2);
             const GifFrame whole{0, 0, 13, 7, 2, packCodes(codes, 2)};
             codes.resize(codes.size() - 4);
             GifFrame cut = whole;
             cut.data = packCodes(codes, 2);
             b = gifOf(13, 7, 2, {whole, cut, whole});
         }},
        // The reader kept 16 MB for every one-pixel frame: 5 GB from 7 kB.
        {"GIF of 300 frames on a 2048-pixel screen", "gif",
         [](std::string& b) {
             putLe(b, 6, 2048, 2);
             putLe(b, 8, 2048, 2);
             std::string frames;
             for (int i = 0; i < 300; ++i) frames += b.substr(19, b.size() - 20);
             b = b.substr(0, 19) + frames + ";";
         }},
        // The reader asked for gigabytes and wrote past them.
        {"BMP height of 1 946 157 063", "bmp", [](std::string& b) { putLe(b, 22, 0x74000007u, 4); }},
        {"BMP cut in its rows", "bmp", [](std::string& b) { b.resize(b.size() / 2); }},
        {"BMP of 0 planes", "bmp", [](std::string& b) { putLe(b, 26, 0, 2); }},
        // The reader never came back from a colour mask it could not shift down.
        {"BMP red mask outside its 16 bits", "bmp", [](std::string& b) { putLe(b, 54, 0xFF0000u, 4); }},
        {"BMP empty green mask", "bmp", [](std::string& b) { putLe(b, 58, 0, 4); }},
        // The reader answered a picture of a negative height.
        {"DDS height of 3 556 769 799", "dds", [](std::string& b) { putLe(b, 12, 0xD4000007u, 4); }},
        {"DDS of 123 mipmaps", "dds", [](std::string& b) { putLe(b, 28, 123, 4); }},
        // The reader asked for 3.2 GB: a depth announced by the flags alone.
        {"DDS depth of 11 862 016", "dds",
         [](std::string& b) {
             putLe(b, 8, 0xDC100Fu, 4);
             putLe(b, 24, 0xB50000u, 4);
         }},
        {"DDS cut in its pixels", "dds", [](std::string& b) { b.resize(b.size() - 1); }},
        // The reader never came back from a chunk longer than the file.
        {"PNG chunk longer than the file", "png",
         [](std::string& b) { b = b.substr(0, 33) + pngChunk("cHRM", std::string(32, '\x01')).substr(0, 20); }},
        {"PNG chunk of a wrong CRC", "png", [](std::string& b) { b[b.size() - 20] ^= 0x40; }},
        {"PNG without its end", "png", [](std::string& b) { b.resize(b.size() - 12); }},
        // Image data of sound chunks that the reader gave up on, keeping its
        // row buffer.
        {"PNG image data cut before its stream ends", "png",
         [](std::string& b) {
             const std::string rows = pngRows(13, 7, 24, false);
             b = pngOf(13, 7, 8, 2, false, zlibStored(rows, 40, false));
         }},
        {"PNG image data ending before its last row", "png",
         [](std::string& b) {
             const std::string rows = pngRows(13, 7, 24, false);
             b = pngOf(13, 7, 8, 2, false, zlibStored(rows.substr(0, rows.size() - 1)));
         }},
        {"PNG row of filter type 5", "png",
         [](std::string& b) {
             std::string rows = pngRows(13, 7, 24, false);
             rows[40 * 3] = 5;  // the fourth row's filter byte
             b = pngOf(13, 7, 8, 2, false, zlibStored(rows));
         }},
        {"PNG image data of a wrong checksum", "png",
         [](std::string& b) {
             std::string stream = zlibStored(pngRows(13, 7, 24, false));
             stream.back() ^= 1;
             b = pngOf(13, 7, 8, 2, false, stream);
         }},
        {"PNG image data of a damaged block", "png",
         [](std::string& b) {
             std::string stream = zlibStored(pngRows(13, 7, 24, false), 100);
             stream[5] ^= 1;  // the first block's length no longer matches its complement
             b = pngOf(13, 7, 8, 2, false, stream);
         }},
        {"PNG image data split by another chunk", "png",
         [](std::string& b) {
             const std::string stream = zlibStored(pngRows(13, 7, 24, false));
             b = pngOf(13, 7, 8, 2, false, stream.substr(0, 100));
             b.insert(b.size() - 12, pngChunk("tEXt", std::string("a\0b", 3)) + pngChunk("IDAT", stream.substr(100)));
         }},
        {"PNG chunk of a type that is not four letters after its image data", "png",
         [](std::string& b) { b.insert(b.size() - 12, pngChunk(std::string("tE\xd8t", 4), "a")); }},
        {"PNG critical chunk of an unknown type after its image data", "png",
         [](std::string& b) { b.insert(b.size() - 12, pngChunk("TEXt", "a")); }},
        {"PNG marked interlaced holding the rows of a plain picture", "png",
         [](std::string& b) { b = pngOf(13, 7, 8, 2, true, zlibStored(pngRows(13, 7, 24, false))); }},
        // The reader decoded past its rows, or freed what it never had.
        {"SGI row longer than its width", "rgb",
         [](std::string& b) {
             const size_t firstRow = 512 + 18 * 8;
             b[firstRow] = static_cast<char>(0x80 | 12);
         }},
        {"SGI row going on past its width", "rgb", [](std::string& b) { b[512 + 18 * 8 + 11] = 0x05; }},
        {"SGI row table past the end", "rgb", [](std::string& b) { b.resize(600); }},
        {"TGA packet running past the picture", "tga",
         [](std::string& b) { b[18] = static_cast<char>(0x80 | 0x7F); }},
        {"TGA cut in its pixels", "tga", [](std::string& b) { b.resize(b.size() - 2); }},
        {"JPEG without its end", "jpg", [](std::string& b) { b.resize(b.size() - 2); }},
        // Segments after a picture's only scan, which the reader gave up on
        // after it had begun the picture, keeping its buffer.
        {"JPEG Huffman table of 255 missing values after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\xc4\x00\x13\x00", 5) + std::string(15, '\0') + "\xff"); }},
        {"JPEG quantization table of index 7 after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\xdb\x00\x43\x07", 5) + std::string(64, '\x01')); }},
        {"JPEG arithmetic conditioning of class 2 after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\xcc\x00\x04\x20\x10", 6)); }},
        {"JPEG arithmetic conditioning of a lower bound above its upper after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\xcc\x00\x04\x00\x12", 6)); }},
        {"JPEG reserved marker after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\x02\x00\x04\x00\x00", 6)); }},
        {"JPEG extension marker after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\xf0\x00\x04\x00\x00", 6)); }},
        {"JPEG restart interval of 3 bytes after its scan", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, std::string("\xff\xdd\x00\x05\x00\x10\x00", 7)); }},
        {"JPEG second scan of a sequential picture's components", "jpg",
         [](std::string& b) { b.insert(b.size() - 2, jpegScanHeader(b) + std::string(2, '\0')); }},
        {"JPEG scan of a component its frame lacks", "jpg",
         [](std::string& b) {
             std::string scan = jpegScanHeader(b);
             scan[5] = 9;  // the first component's id
             b.insert(b.size() - 2, scan + std::string(2, '\0'));
         }},
        {"JPEG segment longer than the file", "jpg", [](std::string& b) { putBe(b, 4, 0xFFF0, 2); }},
        {"TIFF directory past the end", "tif", [](std::string& b) { putLe(b, 4, 0x7FFFFFF0u, 4); }},
        {"DDS of half floats cut in its last mipmap", "dds", [](std::string& b) { b.resize(b.size() - 1); },
         [] { return Picture{"dds", ddsPerPixelFormat(0x71, 8, 16, 8, 5)}; }},
        {"DDS of half floats cut in its first level", "dds", [](std::string& b) { b.resize(128 + 16 * 8 * 8 - 1); },
         [] { return Picture{"dds", ddsPerPixelFormat(0x71, 8, 16, 8)}; }},
        {"large TIFF directory past the end", "tif", [](std::string& b) { putLe(b, 8, 0x7FFFFFF0u, 4); },
         [] { return Picture{"tif", bigTiff(13, 7, true)}; }},
        {"large TIFF of offsets of 4 bytes", "tif", [](std::string& b) { putLe(b, 4, 4, 2); },
         [] { return Picture{"tif", bigTiff(13, 7, true)}; }},
        // 20 bytes times this count wrap around to 4.
        {"large TIFF directory of 922 337 203 685 477 581 entries", "tif",
         [](std::string& b) {
             putLe(b, 16 + 13 * 7 + 1, 0xCCCCCCCDu, 4);
             putLe(b, 16 + 13 * 7 + 1 + 4, 0x0CCCCCCCu, 4);
         },
         [] { return Picture{"tif", bigTiff(13, 7, true)}; }},
        {"large TIFF width of 40 000", "tif", [](std::string& b) { putBe(b, 16 + 13 * 7 + 1 + 8 + 12, 40000, 2); },
         [] { return Picture{"tif", bigTiff(13, 7, false)}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        // The run-length TGA and SGI pictures, the BMP of bit fields.
        const bool masks = std::string(c.damage).find("mask") != std::string::npos;
        Picture damaged = c.sound                             ? c.sound()
                          : c.extension == std::string("tga") ? sizedPicture(pictures, "tga", 9, 5)
                          : c.extension == std::string("rgb") ? sizedPicture(pictures, "rgb", 10, 6)
                          : masks                             ? sizedPicture(pictures, "bmp", 5, 3)
                                                              : pictureOf(pictures, c.extension);
        ASSERT_EQ(damaged.extension, c.extension);
        c.edit(damaged.bytes);
        std::string reason;
        EXPECT_FALSE(platform::checkImageBytes(damaged.extension, damaged.bytes, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(decode(damaged.bytes, damaged.extension).valid());
    }
}

// A picture made for a case, named by what it shows.
struct NamedPicture {
    std::string what;
    std::string bytes;
    int width;
    int height;
};

// Each picture passes the check of its kind and decodes whole at its size.
void expectEachPassesAndDecodes(const char* extension, const std::vector<NamedPicture>& cases) {
    for (const NamedPicture& c : cases) {
        SCOPED_TRACE(c.what);
        std::string reason;
        EXPECT_TRUE(platform::checkImageBytes(extension, c.bytes, &reason)) << reason;
        const osg::ref_ptr<osg::Image> image = decode(c.bytes, extension);
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), c.width);
        EXPECT_EQ(image->t(), c.height);
    }
}

TEST(PictureCheck, GifCodesOfOtherWritersPassAndDecode) {
    const std::vector<uint32_t> codes = lzwCodes(gifPixels(13, 7, 4), 2);
    std::vector<uint32_t> uncut = codes;
    uncut.pop_back();
    std::vector<NamedPicture> cases;
    for (int codeSize = 2; codeSize <= 8; ++codeSize) {
        cases.push_back({"code size " + std::to_string(codeSize),
                         gifOfCodes(40, 30, codeSize, lzwCodes(gifPixels(40, 30, 1 << codeSize, codeSize), codeSize)),
                         40, 30});
    }
    const GifFrame interlaced{0, 0, 21, 11, 3, packCodes(lzwCodes(gifPixels(21, 11, 8), 3), 3), true, 3};
    cases.push_back({"interlaced, with a table of its own", gifOf(21, 11, 0, {interlaced}), 21, 11});
    cases.push_back({"no clear first", gifOfCodes(13, 7, 2, lzwCodes(gifPixels(13, 7, 4), 2, false)), 13, 7});
    cases.push_back({"no end code", gifOfCodes(13, 7, 2, uncut), 13, 7});
    std::vector<uint32_t> more = codes;
    more.insert(more.end(), {1, 2, 3});
    GifFrame after{0, 0, 13, 7, 2, packCodes(more, 2) + "after the end"};
    cases.push_back({"codes and bytes after the end code", gifOf(13, 7, 2, {after}), 13, 7});
    std::vector<uint32_t> beyond = uncut;
    beyond.insert(beyond.end(), {4, 7});  // a clear, then a code beyond the table
    cases.push_back({"a code beyond the table after the last pixel", gifOfCodes(13, 7, 2, beyond), 13, 7});
    // One colour: strings of 1, 2, ... 13 pixels; the last runs one past the 90 pixels.
    cases.push_back({"the last string running past the last pixel",
                     gifOfCodes(10, 9, 2, lzwCodes(std::vector<uint8_t>(91, 0), 2)), 10, 9});
    std::mt19937 random(7);
    std::vector<uint8_t> noise(120 * 100);
    for (uint8_t& pixel : noise) pixel = static_cast<uint8_t>(random());
    const std::vector<uint32_t> kept = lzwCodes(noise, 8, true, true, false);
    const std::vector<uint32_t> cleared = lzwCodes(noise, 8);
    ASSERT_GT(kept.size(), 4096u);  // the table fills up
    ASSERT_GT(std::count(cleared.begin(), cleared.end(), 256u), 1);
    cases.push_back({"a full table kept without a clear", gifOfCodes(120, 100, 8, kept), 120, 100});
    cases.push_back({"a clear whenever the table is full", gifOfCodes(120, 100, 8, cleared), 120, 100});
    GifFrame small{0, 0, 13, 7, 2, packCodes(codes, 2)};
    small.blockSize = 1;
    cases.push_back({"sub-blocks of one byte", gifOf(13, 7, 2, {small}), 13, 7});
    const GifFrame inside{3, 2, 5, 3, 2, packCodes(lzwCodes(gifPixels(5, 3, 4), 2), 2)};
    cases.push_back({"an image inside a larger screen", gifOf(13, 7, 2, {inside}), 13, 7});
    std::vector<uint32_t> clears{4};
    clears.insert(clears.end(), codes.begin(), codes.end() - 1);
    clears.insert(clears.end(), {4, 5});
    cases.push_back({"clears twice first and before the end", gifOfCodes(13, 7, 2, clears), 13, 7});
    const GifFrame wide{0, 0, 16, 16, 8, packCodes(lzwCodes(gifPixels(16, 16, 256), 8), 8)};
    cases.push_back({"colours past a table of two", gifOf(16, 16, 1, {wide}), 16, 16});
    expectEachPassesAndDecodes("gif", cases);
    // Pictures of several frames pass too. They are not decoded here: the
    // reader frees its frame sequence with a delete that does not match its
    // allocation, which the sanitizer build stops on.
    const GifFrame frame{0, 0, 13, 7, 2, packCodes(codes, 2)};
    std::string reason;
    EXPECT_TRUE(platform::checkImageBytes("gif", gifOf(13, 7, 2, {frame, small, inside}), &reason)) << reason;
}

TEST(PictureCheck, PngDataOfOtherWritersPassAndDecode) {
    std::vector<NamedPicture> cases;
    const struct { int depth, colourType, bitsPerPixel; } kinds[] = {
        {1, 0, 1}, {2, 0, 2}, {4, 0, 4}, {8, 0, 8}, {16, 0, 16}, {8, 2, 24}, {16, 2, 48},
        {1, 3, 1}, {4, 3, 4}, {8, 3, 8}, {8, 4, 16}, {16, 4, 32}, {8, 6, 32}, {16, 6, 64}};
    for (const auto& kind : kinds) {
        for (const bool interlaced : {false, true}) {
            // Sizes that leave interlace passes empty, and one that fills them all.
            for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {13, 7}}) {
                cases.push_back({"depth " + std::to_string(kind.depth) + " colour type " +
                                     std::to_string(kind.colourType) + (interlaced ? " interlaced " : " ") +
                                     std::to_string(width) + " by " + std::to_string(height),
                                 pngOf(width, height, kind.depth, kind.colourType, interlaced,
                                       zlibStored(pngRows(width, height, kind.bitsPerPixel, interlaced))),
                                 width, height});
            }
        }
    }
    const std::string rows = pngRows(13, 7, 24, false);
    cases.push_back({"more bytes than the rows", pngOf(13, 7, 8, 2, false, zlibStored(rows + std::string(50, '\x09'))),
                     13, 7});
    cases.push_back({"bytes after the stream's end", pngOf(13, 7, 8, 2, false, zlibStored(rows) + "after"), 13, 7});
    cases.push_back({"IDAT chunks of one byte and blocks of 7", pngOf(13, 7, 8, 2, false, zlibStored(rows, 7), 1), 13, 7});
    std::string emptyLast = zlibStored(rows);
    const std::string checksum = emptyLast.substr(emptyLast.size() - 4);
    emptyLast.resize(emptyLast.size() - 4);
    emptyLast[2] = 0;  // the rows' block not the last: an empty block after it is
    emptyLast += std::string("\x01\x00\x00\xff\xff", 5) + checksum;
    cases.push_back({"an empty stored block last", pngOf(13, 7, 8, 2, false, emptyLast), 13, 7});
    expectEachPassesAndDecodes("png", cases);
}

TEST(PictureCheck, JpegSegmentsAfterTheScanOfOtherWritersPassAndDecode) {
    const std::vector<Picture> pictures = soundPictures();
    const Picture& jpeg = pictureOf(pictures, "jpg");
    const struct {
        const char* what;
        std::string segment;
    } cases[] = {
        {"a comment", std::string("\xff\xfe\x00\x07notes", 9)},
        {"an application segment", std::string("\xff\xe1\x00\x04" "ab", 6)},
        {"a restart interval", std::string("\xff\xdd\x00\x04\x00\x10", 6)},
        {"arithmetic conditioning", std::string("\xff\xcc\x00\x08\x00\x21\x10\x05\x17\x40", 10)},
        {"its Huffman table again", jpegSegment(jpeg.bytes, '\xc4')},
        {"its quantization table again", jpegSegment(jpeg.bytes, '\xdb')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.segment.empty());
        std::string bytes = jpeg.bytes;
        bytes.insert(bytes.size() - 2, c.segment);
        std::string reason;
        EXPECT_TRUE(platform::checkImageBytes("jpg", bytes, &reason)) << reason;
        const osg::ref_ptr<osg::Image> image = decode(bytes, "jpg");
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), jpeg.width);
    }
}

TEST(PictureCheck, TheCaptureImageAUserNamesIsReadThroughTheCheck) {
    const TestFolder folder;
    const std::vector<Picture> pictures = soundPictures();
    const Picture& gif = pictureOf(pictures, "gif");
    writeTestFile(folder / "block.gif", gif.bytes);
    std::string damaged = gif.bytes;
    damaged.insert(19, std::string("\x21\xf9\x00", 3));  // the reader followed a null pointer here
    writeTestFile(folder / "damaged.gif", damaged);
    writeTestFile(folder / "block.exr", gif.bytes);
    {
        const RkVnOsgModelObject model(nullptr, (folder / "block.gif").string());
        ASSERT_NE(model.captureImage(), nullptr);
        EXPECT_EQ(model.captureImage()->s(), 1);
    }
    for (const char* name : {"damaged.gif", "missing.png", "block.exr"}) {
        const RkVnOsgModelObject model(nullptr, (folder / name).string());
        EXPECT_EQ(model.captureImage(), nullptr) << name;
    }
}

// One seeded mutation of a sound picture: its header's numbers set to edge
// values, bytes flipped, put in or taken out, the picture cut.
std::string mutated(const Picture& picture, std::mt19937& random) {
    std::string bytes = picture.bytes;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
        switch (random() % 6) {
        case 0: {
            const uint32_t values[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF};
            const size_t at = random() % std::min<size_t>(bytes.size(), 160);
            const int width = 1 << (random() % 3);
            if (at + width <= bytes.size()) putLe(bytes, at, values[random() % std::size(values)], width);
            break;
        }
        case 1:
        case 2: bytes[random() % bytes.size()] ^= static_cast<char>(1u << (random() % 8)); break;
        case 3: bytes.insert(random() % bytes.size(), std::string(1 + random() % 8, static_cast<char>(random()))); break;
        case 4: bytes.erase(random() % bytes.size(), 1 + random() % 8); break;
        default: bytes.resize(random() % bytes.size()); break;
        }
    }
    if (picture.extension == "png" && random() % 2 == 0) repairPngCrcs(bytes);
    return bytes;
}

// Seeded mutations of the pictures, taken in turn: each is refused by the
// check or decoded within the limits. Counts in `decoded` and `refused` how
// many decoded and how many did not.
void fuzzPictures(const std::vector<Picture>& pictures, uint32_t seed, int rounds, int& decoded, int& refused) {
    std::mt19937 random(fuzzSeed(seed));
    decoded = 0;
    refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const Picture& picture = pictures[static_cast<size_t>(round) % pictures.size()];
        const std::string bytes = mutated(picture, random);
        const bool sound = platform::checkImageBytes(picture.extension, bytes);
        const osg::ref_ptr<osg::Image> image = decode(bytes, picture.extension);
        if (!sound) {
            ASSERT_FALSE(image.valid());
        }
        if (!image.valid()) {
            ++refused;
            continue;
        }
        ++decoded;
        ASSERT_NE(image->data(), nullptr);
        EXPECT_GE(image->s(), 1);
        EXPECT_LE(static_cast<uint64_t>(image->s()) * image->t() * image->r(), platform::kMaxImagePixels);
    }
}

TEST(PictureFuzz, DamagedPicturesAreDecodedSafelyOrRefused) {
    const int rounds = fuzzRounds(1500);
    int decoded = 0, refused = 0;
    fuzzPictures(soundPictures(), 20261220u, rounds, decoded, refused);
    // Both ways are taken often (about a third of the mutations decode).
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

// The pictures that the framework's reader decodes for the scene library's.
TEST(PictureFuzz, DamagedPicturesOfTheFrameworksReaderAreDecodedSafelyOrRefused) {
    const std::vector<Picture> pictures = picturesOfTheFrameworksReader();
    for (const Picture& picture : pictures)
        if (picture.bytes.empty()) GTEST_SKIP() << "no test data";
    const int rounds = fuzzRounds(600);
    int decoded = 0, refused = 0;
    fuzzPictures(pictures, 20261222u, rounds, decoded, refused);
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

// The DDS pictures of floats and the large TIFF form, which the check reads
// in ways of their own.
TEST(PictureFuzz, DamagedFloatDdsAndLargeTiffPicturesAreDecodedSafelyOrRefused) {
    const std::vector<Picture> pictures = {
        {"dds", ddsPerPixelFormat(0x71, 8, 6, 4, 3), 6, 4},
        {"dds", ddsPerPixelFormat(0x74, 16, 3, 5), 3, 5},
        {"tif", bigTiff(11, 3, true), 11, 3},
        {"tif", bigTiff(4, 6, false, 16), 4, 6},
    };
    const int rounds = fuzzRounds(600);
    int decoded = 0, refused = 0;
    fuzzPictures(pictures, 20261221u, rounds, decoded, refused);
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

// A damaged picture the check refuses, with its reason, never decodes (the
// reader is not given it); one it passes decodes whole at `width` by
// `height`. Counted in `decoded` or `refused`.
void expectReadWholeOrRefused(const char* extension, const std::string& bytes, int width, int height, int& decoded,
                              int& refused) {
    std::string reason;
    const bool sound = platform::checkImageBytes(extension, bytes, &reason);
    const osg::ref_ptr<osg::Image> image = decode(bytes, extension);
    if (!sound) {
        EXPECT_FALSE(reason.empty());
        ASSERT_FALSE(image.valid());
        ++refused;
        return;
    }
    ASSERT_TRUE(image.valid()) << "check passed";
    EXPECT_EQ(image->s(), width);
    EXPECT_EQ(image->t(), height);
    ++decoded;
}

// Damaged coded pixels inside a sound GIF structure: seeded mutations of
// the codes (bits flipped, bytes set, put in, taken out, the codes cut) and
// of the image's size and code size. A picture the check passes is read
// whole (the reader that gives up on one keeps its frames and reads no GIF
// after it), one it refuses never reaches the reader.
TEST(PictureFuzz, DamagedGifCodesAreReadWholeOrRefused) {
    struct Seed {
        int width;
        int height;
        int tableBits;
        GifFrame frame;
    };
    std::mt19937 noise(11);
    std::vector<uint8_t> random(90 * 70);
    for (uint8_t& pixel : random) pixel = static_cast<uint8_t>(noise());
    const std::vector<Seed> seeds = {
        {13, 7, 2, {0, 0, 13, 7, 2, packCodes(lzwCodes(gifPixels(13, 7, 4), 2), 2)}},
        {30, 20, 0, {0, 0, 30, 20, 5, packCodes(lzwCodes(gifPixels(30, 20, 32), 5), 5), true, 5}},
        {40, 30, 3, {4, 3, 33, 25, 3, packCodes(lzwCodes(gifPixels(33, 25, 8, 3), 3, false, false), 3)}},
        {90, 70, 8, {0, 0, 90, 70, 8, packCodes(lzwCodes(random, 8, true, true, false), 8)}},
    };
    std::mt19937 mutations(fuzzSeed(20261221u));
    const int rounds = fuzzRounds(1200);
    int decoded = 0, refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const Seed& seed = seeds[static_cast<size_t>(round) % seeds.size()];
        GifFrame frame = seed.frame;
        std::string& data = frame.data;
        const int edits = 1 + static_cast<int>(mutations() % 3);
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const size_t at = mutations() % data.size();
            switch (const uint32_t kind = mutations() % 8) {
            default: damageBytesAt(data, at, kind, mutations); break;
            case 7:
                // The image a row shorter or taller (inside its screen), or another code size.
                if (mutations() % 2 == 0) {
                    frame.height = std::clamp(frame.height + (mutations() % 2 == 0 ? 1 : -1), 1,
                                              seed.height - frame.top);
                } else {
                    frame.codeSize = std::clamp(frame.codeSize + (mutations() % 2 == 0 ? 1 : -1), 2, 8);
                }
                break;
            }
        }
        frame.blockSize = 1 + mutations() % 255;
        const std::string bytes = gifOf(seed.width, seed.height, seed.tableBits, {frame});
        ASSERT_NO_FATAL_FAILURE(expectReadWholeOrRefused("gif", bytes, seed.width, seed.height, decoded, refused));
    }
    // Both ways are taken often.
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

// The image data of a PNG: its IDAT chunks' data joined.
std::string pngImageData(const std::string& bytes) {
    std::string data;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                                static_cast<unsigned char>(bytes[at + 3]);
        if (bytes.compare(at + 4, 4, "IDAT") == 0) data += bytes.substr(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// Damaged image data in sound PNG chunks (their CRCs right): seeded
// mutations of the compressed rows of the scene library's writer and of
// stored rows made here (bytes flipped, set, put in, taken out, the data
// cut), in chunks of any size, sometimes under a header a row taller or
// interlaced. A picture the check passes is read whole (the reader that
// gives up keeps its row buffer), one it refuses never reaches the reader.
TEST(PictureFuzz, DamagedPngDataIsReadWholeOrRefused) {
    struct Seed {
        int width, height, depth, colourType;
        bool interlaced;
        std::string data;
        std::string rows;  // of the stored seeds: damaged before they are stored, half the time
    };
    std::vector<Seed> seeds;
    for (const auto& [width, height, depth, colourType, bitsPerPixel, interlaced] :
         {std::tuple{13, 7, 8, 2, 24, false}, {9, 11, 4, 3, 4, true}, {21, 5, 16, 6, 64, false}}) {
        const std::string rows = pngRows(width, height, bitsPerPixel, interlaced);
        seeds.push_back({width, height, depth, colourType, interlaced, zlibStored(rows, 97), rows});
    }
    for (const Picture& picture : soundPictures()) {
        if (picture.extension != "png") continue;
        const unsigned char colourType = static_cast<unsigned char>(picture.bytes[25]);
        seeds.push_back({picture.width, picture.height, static_cast<unsigned char>(picture.bytes[24]), colourType,
                         picture.bytes[28] == 1, pngImageData(picture.bytes), {}});
    }
    ASSERT_GT(seeds.size(), 3u);
    std::mt19937 random(fuzzSeed(20261223u));
    const int rounds = fuzzRounds(1500);
    int decoded = 0, refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        Seed seed = seeds[static_cast<size_t>(round) % seeds.size()];
        const bool rowsDamaged = !seed.rows.empty() && random() % 2 == 0;
        std::string& data = rowsDamaged ? seed.rows : seed.data;
        const int edits = 1 + static_cast<int>(random() % 2);
        for (int e = 0; e < edits && !data.empty(); ++e) {
            const size_t at = random() % data.size();
            switch (const uint32_t kind = random() % 8) {
            default: damageBytesAt(data, at, kind, random); break;
            case 7:
                if (random() % 2 == 0) {
                    seed.height += 1;
                } else {
                    seed.interlaced = !seed.interlaced;
                }
                break;
            }
        }
        if (rowsDamaged) seed.data = zlibStored(seed.rows, 1 + random() % 200);
        const std::string bytes =
            pngOf(seed.width, seed.height, seed.depth, seed.colourType, seed.interlaced, seed.data, 1 + random() % 300);
        ASSERT_NO_FATAL_FAILURE(expectReadWholeOrRefused("png", bytes, seed.width, seed.height, decoded, refused));
    }
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

// Segments after the only scan of a sound JPEG, which the reader reads once
// it has begun the picture: made up (any marker, length and bytes) or copies
// of the picture's own tables and scan header with bytes flipped. A picture
// the check passes is read whole (the reader that gives up there keeps its
// buffer), one it refuses never reaches the reader.
TEST(PictureFuzz, DamagedSegmentsAfterAJpegScanAreReadOrRefused) {
    const std::vector<Picture> pictures = soundPictures();
    std::vector<const Picture*> jpegs;
    for (const Picture& picture : pictures) {
        if (picture.extension == "jpg") jpegs.push_back(&picture);
    }
    ASSERT_FALSE(jpegs.empty());
    std::mt19937 random(fuzzSeed(20261222u));
    const int rounds = fuzzRounds(1500);
    int decoded = 0, refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const Picture& jpeg = *jpegs[static_cast<size_t>(round) % jpegs.size()];
        std::string segments;
        for (int count = 1 + static_cast<int>(random() % 2); count > 0; --count) {
            std::string segment;
            if (random() % 2 == 0) {
                const char markers[] = {'\xc4', '\xdb', '\xda', '\xdd', '\xcc'};
                segment = jpegSegment(jpeg.bytes, markers[random() % std::size(markers)]);
                if (segment.empty()) segment = std::string("\xff\xdd\x00\x04\x00\x01", 6);
            } else {
                const size_t length = 2 + random() % 24;
                segment = std::string("\xff") + static_cast<char>(random() % 0xFF);
                segment += static_cast<char>(length >> 8);
                segment += static_cast<char>(length & 0xFF);
                for (size_t i = 2; i < length; ++i) segment += static_cast<char>(random() % 4 == 0 ? random() : random() % 4);
            }
            for (int flips = static_cast<int>(random() % 3); flips > 0 && segment.size() > 2; --flips)
                segment[2 + random() % (segment.size() - 2)] ^= static_cast<char>(1u << (random() % 8));
            segments += segment;
        }
        std::string bytes = jpeg.bytes;
        bytes.insert(bytes.size() - 2, segments);
        ASSERT_NO_FATAL_FAILURE(expectReadWholeOrRefused("jpg", bytes, jpeg.width, jpeg.height, decoded, refused));
    }
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

}  // namespace picturetest

namespace picturetest {

// The bytes of a picture of tests/data (make_oriented_pictures.py).
std::string testPicture(const char* name) {
    const char* data = std::getenv("STRATA_TEST_DATA");
    return data ? readTestFile(std::filesystem::path(data) / name) : std::string();
}

// The colour shown at (x, y), counted from the top-left corner, whichever
// row the image keeps first.
osg::Vec4 shownAt(const osg::Image& image, int x, int y) {
    return image.getColor(x, image.getOrigin() == osg::Image::BOTTOM_LEFT ? image.t() - 1 - y : y);
}

// Checks that `image` shows 32 x 16 pixels whose quarters (top left, top
// right, bottom left, bottom right) have the `colours`, each channel within
// `tolerance`.
void expectQuadrants(const osg::Image& image, const std::array<osg::Vec4, 4>& colours, float tolerance = 0.06f) {
    ASSERT_EQ(image.s(), 32);
    ASSERT_EQ(image.t(), 16);
    const struct {
        int x, y;
    } centres[] = {{8, 4}, {24, 4}, {8, 12}, {24, 12}};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const osg::Vec4 shown = shownAt(image, centres[quarter].x, centres[quarter].y);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(shown[channel], colours[quarter][channel], tolerance) << "quarter " << quarter << " channel " << channel;
    }
}

const osg::Vec4 kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1), kBlack(0, 0, 0, 1);
const std::array<osg::Vec4, 4> kQuadrants = {kRed, kGreen, kBlue, kWhite};

// A camera's JPEG picture of each of the eight orientations, its pixels
// stored turned or mirrored as the camera held it, shows as taken: 32 pixels
// wide and 16 high, red top left, green top right, blue bottom left, white
// bottom right. So do TIFFs and a CMYK JPEG of other orientations.
TEST(PictureCheck, PicturesShowInTheOrientationTheirCameraRecorded) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string name = "quadrants-exif" + std::to_string(orientation) + ".jpg";
        SCOPED_TRACE(name);
        const std::string bytes = testPicture(name.c_str());
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(scenefiles::recordedOrientation("jpg", bytes), orientation);
        const osg::ref_ptr<osg::Image> image = decode(bytes, "jpg");
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->getFileName(), "picture.jpg");
        expectQuadrants(*image, kQuadrants);
    }
    // Pictures of other readers than the scene library's JPEG reader: a
    // TIFF, a CMYK JPEG (which the framework's reader decodes) and bilevel
    // scans mirrored and turned (which the TIFF library decodes).
    const std::array<osg::Vec4, 4> bilevel = {kBlack, kBlack, kBlack, kWhite};
    const struct {
        const char* name;
        int orientation;
        const std::array<osg::Vec4, 4>& quarters;
    } others[] = {
        {"quadrants-tiff6.tif", 6, kQuadrants},
        {"quadrants-cmyk-exif6.jpg", 6, kQuadrants},
        {"bilevel-orientation4.tif", 4, bilevel},
        {"bilevel-orientation6.tif", 6, bilevel},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.name);
        const std::string bytes = testPicture(c.name);
        const std::string extension = scenefiles::extensionOf(c.name);
        EXPECT_EQ(scenefiles::recordedOrientation(extension, bytes), c.orientation);
        const osg::ref_ptr<osg::Image> image = decode(bytes, extension);
        ASSERT_TRUE(image.valid());
        expectQuadrants(*image, c.quarters, 0.1f);
    }
}

// The recorded orientation as it is read from the bytes: a record out of
// range, of another type, cut short or missing leaves the picture as stored.
TEST(PictureCheck, OrientationRecordsThatDoNotHoldOneAreTakenAsNone) {
    using namespace std::string_literals;
    // A TIFF structure of one directory entry: tag, type, count, value.
    const auto tiffWith = [](bool bigEndian, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        std::string bytes = bigEndian ? "MM\0\x2a\0\0\0\x08"s : "II\x2a\0\x08\0\0\0"s;
        bytes.resize(8 + 2 + 12 + 4, '\0');
        const auto put = [&](size_t at, uint32_t field, int width) {
            for (int i = 0; i < width; ++i)
                bytes[at + (bigEndian ? width - 1 - i : i)] = static_cast<char>((field >> (8 * i)) & 0xFF);
        };
        put(8, 1, 2);
        put(10, tag, 2);
        put(12, type, 2);
        put(14, count, 4);
        put(18, value, type == 3 ? 2 : 4);
        return bytes;
    };
    const struct {
        const char* what;
        std::string tiff;
        int orientation;
    } cases[] = {
        {"little-endian short", tiffWith(false, 274, 3, 1, 6), 6},
        {"big-endian short", tiffWith(true, 274, 3, 1, 8), 8},
        {"long", tiffWith(false, 274, 4, 1, 3), 3},
        {"out of range", tiffWith(false, 274, 3, 1, 9), 1},
        {"zero", tiffWith(false, 274, 3, 1, 0), 1},
        {"a text", tiffWith(false, 274, 2, 1, 6), 1},
        {"two values", tiffWith(false, 274, 3, 2, 6), 1},
        {"another tag", tiffWith(false, 275, 3, 1, 6), 1},
        {"cut inside its entry", tiffWith(false, 274, 3, 1, 6).substr(0, 16), 1},
        {"a directory past the bytes", "II\x2a\0\xff\0\0\0"s + std::string(8, '\0'), 1},
        {"no byte order", "XX\x2a\0\x08\0\0\0"s + std::string(20, '\0'), 1},
        {"nothing", "", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(scenefiles::tiffOrientation(c.tiff), c.orientation) << c.what;

    // In a JPEG the record is the Exif segment's before the first scan.
    const std::string sound = testPicture("quadrants-exif6.jpg");
    ASSERT_GT(sound.size(), 40u);
    const size_t exifAt = sound.find("\xff\xe1"s);
    ASSERT_NE(exifAt, std::string::npos);
    const std::string exif =
        sound.substr(exifAt, 2 + (static_cast<unsigned char>(sound[exifAt + 2]) << 8 | static_cast<unsigned char>(sound[exifAt + 3])));
    const struct {
        const char* what;
        std::string bytes;
        int orientation;
    } jpegs[] = {
        {"as the camera wrote it", sound, 6},
        {"after another segment", "\xff\xd8\xff\xe0\0\x04xx"s + sound.substr(2), 6},
        {"after the first scan", "\xff\xd8\xff\xda\0\x02"s + sound.substr(2), 1},
        {"its length past the bytes", sound.substr(0, exifAt + 2) + "\xff\xff" + sound.substr(exifAt + 4, 20), 1},
        {"cut inside the segment", sound.substr(0, exifAt + 20), 1},
        {"alone after the start of image", "\xff\xd8"s + exif, 6},
        {"no start of image", sound.substr(2), 1},
        {"a PNG's bytes", "\x89PNG\r\n\x1a\n"s + exif, 1},
    };
    for (const auto& c : jpegs) EXPECT_EQ(scenefiles::recordedOrientation("jpg", c.bytes), c.orientation) << c.what;
    EXPECT_EQ(scenefiles::recordedOrientation("png", sound), 1);
}

// A camera's JPEG whose Exif segment is damaged (seeded): the TIFF structure
// inside it of either byte order, its directory of up to 40 entries of
// random tags, types and counts among them the orientation, the Exif and GPS
// directory pointers, offsets and counts set to edge values, bits flipped,
// the segment cut short. The segment is no part of the picture's structure:
// every such picture decodes whole, turned or as stored, and the recorded
// orientation read from it is one of the eight.
TEST(PictureFuzz, DamagedExifSegmentsOfAJpegAreReadSafely) {
    const std::string sound = testPicture("quadrants-exif6.jpg");
    const size_t exifAt = sound.find(std::string("\xff\xe1", 2));
    ASSERT_NE(exifAt, std::string::npos);
    const size_t segmentEnd = exifAt + 2 + (static_cast<unsigned char>(sound[exifAt + 2]) << 8 |
                                            static_cast<unsigned char>(sound[exifAt + 3]));
    ASSERT_LT(segmentEnd, sound.size());
    const uint32_t edges[] = {0, 1, 2, 7, 8, 9, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u,
                              0xFFFFFFF0u, 0xFFFFFFFFu};
    std::mt19937 random(fuzzSeed(20261224u));
    int turned = 0;
    for (int round = 0, rounds = fuzzRounds(400); round < rounds; ++round) {
        SCOPED_TRACE(round);
        const bool big = random() % 2;
        // Fields of the structure in its byte order.
        const auto put = [&](std::string& bytes, size_t at, uint32_t value, int width) {
            for (int i = 0; i < width; ++i)
                bytes[at + i] = static_cast<char>((value >> (8 * (big ? width - 1 - i : i))) & 0xFF);
        };
        const int entries = static_cast<int>(random() % 41);
        std::string tiff(8 + 2 + 12 * entries + 4 + random() % 64, '\0');
        tiff[0] = tiff[1] = big ? 'M' : 'I';
        put(tiff, 2, 42, 2);
        put(tiff, 4, 8, 4);
        put(tiff, 8, static_cast<uint32_t>(entries), 2);
        static const uint16_t tags[] = {274, 274, 0x8769, 0x8825, 0xA005, 256, 257, 282, 0x010F};
        for (int e = 0; e < entries; ++e) {
            const size_t entry = 10 + 12 * static_cast<size_t>(e);
            put(tiff, entry, random() % 3 ? tags[random() % std::size(tags)] : random() % 0x10000, 2);
            put(tiff, entry + 2, random() % 4 ? 3 + random() % 2 : random() % 20, 2);
            put(tiff, entry + 4, random() % 3 ? 1 : edges[random() % std::size(edges)], 4);
            put(tiff, entry + 8, random() % 2 ? 1 + random() % 8 : edges[random() % std::size(edges)], 4);
        }
        for (int edits = static_cast<int>(random() % 4); edits > 0; --edits) {
            const size_t at = random() % tiff.size();
            if (random() % 2 && at + 4 <= tiff.size())
                put(tiff, at, edges[random() % std::size(edges)], random() % 2 ? 2 : 4);
            else
                tiff[at] ^= static_cast<char>(1u << (random() % 8));
        }
        if (random() % 5 == 0) tiff.resize(random() % tiff.size());
        std::string body = std::string("Exif\0\0", 6) + tiff;
        std::string segment = "\xff\xe1" + std::string(2, '\0') + body;
        segment[2] = static_cast<char>((body.size() + 2) >> 8);
        segment[3] = static_cast<char>((body.size() + 2) & 0xFF);
        const std::string bytes = sound.substr(0, exifAt) + segment + sound.substr(segmentEnd);
        const int orientation = scenefiles::recordedOrientation("jpg", bytes);
        ASSERT_GE(orientation, 1);
        ASSERT_LE(orientation, 8);
        const osg::ref_ptr<osg::Image> image = decode(bytes, "jpg");
        ASSERT_TRUE(image.valid());
        ASSERT_TRUE((image->s() == 32 && image->t() == 16) || (image->s() == 16 && image->t() == 32))
            << image->s() << " x " << image->t();
        if (image->s() == 16) ++turned;
    }
    // Both ways are met: a structure that still records a quarter turn, and one that records none.
    EXPECT_GT(turned, 0);
    EXPECT_LT(turned, fuzzRounds(400));
}

// TIFFs the scene library's reader does not decode, decoded by the TIFF
// library: bilevel scans of 1 bit a sample in every compression scanners
// write and both photometric interpretations (black but for the white
// bottom right quarter), grey pictures of 2 and 4 bits, a palette picture
// of 2 bits, a CMYK picture and a tiled one, each shown as stored, the
// right way up.
TEST(PictureCheck, TiffsOfFewBitsCmykAndTilesAreDecoded) {
    const std::array<osg::Vec4, 4> bilevel = {kBlack, kBlack, kBlack, kWhite};
    // The quarters' grey values (red, green, blue, white) at 2 and 4 bits,
    // as the writer quantized them.
    const auto grey = [](float a, float b, float c) {
        return std::array<osg::Vec4, 4>{osg::Vec4(a, a, a, 1), osg::Vec4(b, b, b, 1), osg::Vec4(c, c, c, 1), kWhite};
    };
    const struct {
        const char* name;
        std::array<osg::Vec4, 4> quarters;
    } cases[] = {
        {"bilevel-raw.tif", bilevel},       {"bilevel-miniswhite.tif", bilevel}, {"bilevel-packbits.tif", bilevel},
        {"bilevel-tiff_lzw.tif", bilevel},  {"bilevel-group3.tif", bilevel},     {"bilevel-group4.tif", bilevel},
        {"grey2.tif", grey(0, 85 / 255.f, 0)}, {"grey4.tif", grey(68 / 255.f, 136 / 255.f, 17 / 255.f)},
        {"palette.tif", kQuadrants},        {"quadrants-cmyk.tif", kQuadrants},  {"quadrants-tiled.tif", kQuadrants},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = testPicture(c.name);
        ASSERT_FALSE(bytes.empty());
        const osg::ref_ptr<osg::Image> image = decode(bytes, "tif");
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->getFileName(), "picture.tif");
        expectQuadrants(*image, c.quarters, 0.02f);
    }
}

// TIFFs of other codings ImageMagick writes (JPEG coded strips, tiles of
// 16 bits a sample in Deflate coding, LZW with the difference predictor) are
// decoded whole: 32 x 16 pixels, red over blue.
TEST(PictureCheck, TiffsOfJpegDeflateAndPredictedCodingsAreDecoded) {
    for (const char* name : {"red-over-blue-jpeg.tif", "red-over-blue-zip16-tiled.tif", "red-over-blue-lzw-predictor.tif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = testPicture(name);
        ASSERT_FALSE(bytes.empty());
        const osg::ref_ptr<osg::Image> image = decode(bytes, "tif");
        ASSERT_TRUE(image.valid());
        ASSERT_EQ(image->s(), 32);
        ASSERT_EQ(image->t(), 16);
        const osg::Vec4 top = shownAt(*image, 16, 3), bottom = shownAt(*image, 16, 12);
        EXPECT_GT(top.r(), 0.9f);
        EXPECT_LT(top.b(), 0.1f);
        EXPECT_GT(bottom.b(), 0.9f);
        EXPECT_LT(bottom.r(), 0.1f);
    }
}

// A bilevel scan of a few bytes whose directory claims a picture of
// 16384 x 16384 pixels is refused before the TIFF library decodes it (and
// its gigabyte is set aside); the scan as it was is decoded.
TEST(PictureCheck, TiffsClaimingMorePixelsThanTheirBytesCanHoldAreRefused) {
    const std::string sound = testPicture("black-group4.tif");
    ASSERT_EQ(sound.substr(0, 4), std::string("II*\0", 4));
    // The entries of the first directory that give the width and length.
    const auto withSize = [&](uint32_t side) {
        std::string bytes = sound;
        const uint32_t directory = static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
        const unsigned entries = static_cast<unsigned char>(bytes[directory]);
        for (unsigned i = 0; i < entries; ++i) {
            const size_t entry = directory + 2 + 12 * i;
            const unsigned tag = static_cast<unsigned char>(bytes[entry]) | static_cast<unsigned char>(bytes[entry + 1]) << 8;
            if (tag != 256 && tag != 257) continue;
            for (int k = 0; k < 4; ++k) bytes[entry + 8 + k] = static_cast<char>((side >> (8 * k)) & 0xFF);
        }
        return bytes;
    };
    std::string reason;
    EXPECT_FALSE(scenefiles::tiffLibraryDecodedImage(withSize(16384), &reason).valid());
    EXPECT_EQ(reason, "TIFF picture larger than its file can hold");
    EXPECT_FALSE(decode(withSize(16384), "tif").valid());
    const osg::ref_ptr<osg::Image> image = scenefiles::tiffLibraryDecodedImage(sound, &reason);
    ASSERT_TRUE(image.valid()) << reason;
    EXPECT_EQ(image->s(), 16);
}

// A JPEG and a TIFF of a few hundred bytes whose frame header or directory
// claims a picture of 16384 x 16384 pixels are refused by the check, before
// the scene library's readers set aside the gigabyte of its pixels (its JPEG
// reader decoded the JPEG as a grey picture of that size, its TIFF reader
// gave up on the TIFF only after setting aside its picture). Any such
// picture may claim 2^24 pixels.
TEST(PictureCheck, JpegsAndTiffsClaimingMorePixelsThanTheirBytesCanHoldAreRefused) {
    const std::vector<Picture> sound = soundPictures();
    // The JPEG's frame header, the TIFF's size entries, made to say `side`.
    const auto jpegOfSide = [](std::string bytes, uint32_t side) {
        const size_t frame = bytes.find(std::string("\xff\xc0", 2));
        if (frame != std::string::npos && frame + 9 <= bytes.size()) {
            putBe(bytes, frame + 5, side, 2);
            putBe(bytes, frame + 7, side, 2);
        }
        return bytes;
    };
    const auto tiffOfSide = [](std::string bytes, uint32_t side) {
        if (bytes.substr(0, 2) != "II" || bytes.size() < 8) return std::string();
        const uint32_t directory = readLe(bytes, 4, 4);
        if (directory + 2 > bytes.size()) return std::string();
        const uint32_t entries = readLe(bytes, directory, 2);
        for (uint32_t i = 0; i < entries && directory + 2 + 12 * (i + 1) <= bytes.size(); ++i) {
            const size_t entry = directory + 2 + 12 * i;
            const uint32_t tag = readLe(bytes, entry, 2);
            if (tag == 256 || tag == 257) putLe(bytes, entry + 8, side, readLe(bytes, entry + 2, 2) == 3 ? 2 : 4);
        }
        return bytes;
    };
    for (const auto& [extension, claimed] :
         {std::pair{"jpg", jpegOfSide(pictureOf(sound, "jpg").bytes, 16384)},
          std::pair{"tif", tiffOfSide(pictureOf(sound, "tif").bytes, 16384)},
          std::pair{"jpg", jpegOfSide(testPicture("quadrants-exif6.jpg"), 16384)}}) {
        SCOPED_TRACE(std::string(extension) + " of " + std::to_string(claimed.size()) + " bytes");
        ASSERT_GT(claimed.size(), 100u);
        ASSERT_LT(claimed.size(), 16384u);
        std::string reason;
        EXPECT_FALSE(platform::checkImageBytes(extension, claimed, &reason));
        EXPECT_EQ(reason, std::string(extension == std::string("jpg") ? "JPEG" : "TIFF") +
                              " picture larger than its file can hold");
        EXPECT_FALSE(decode(claimed, extension).valid());
    }
    // Any such picture may claim 2^24 pixels (4096 x 4096), whatever its
    // size: a JPEG of 728 bytes then passes, and one column more does not.
    const std::string camera = testPicture("quadrants-exif6.jpg");
    EXPECT_TRUE(platform::checkImageBytes("jpg", jpegOfSide(camera, 4096)));
    std::string wider = jpegOfSide(camera, 4096);
    putBe(wider, wider.find(std::string("\xff\xc0", 2)) + 7, 4097, 2);
    EXPECT_FALSE(platform::checkImageBytes("jpg", wider));
}

// The pictures of other orientations and of the TIFF library's forms, and a
// BMP of the 52-byte header, damaged: cut short, they are refused whole;
// seeded mutations (bits flipped, bytes changed, put in or taken out) are
// decoded safely or refused.
TEST(PictureFuzz, DamagedOrientedAndFewBitTiffPicturesAreRefusedOrDecodedSafely) {
    std::vector<Picture> pictures;
    for (const char* name : {"quadrants-exif6.jpg", "quadrants-exif7.jpg", "quadrants-tiff6.tif", "bilevel-raw.tif",
                             "bilevel-miniswhite.tif", "bilevel-packbits.tif", "bilevel-tiff_lzw.tif",
                             "bilevel-group3.tif", "bilevel-group4.tif", "grey2.tif", "palette.tif",
                             "quadrants-cmyk.tif", "quadrants-tiled.tif", "quadrants-cmyk-exif6.jpg",
                             "bilevel-orientation4.tif", "bilevel-orientation6.tif", "quadrants-v2header.bmp",
                             "red-over-blue-jpeg.tif", "red-over-blue-zip16-tiled.tif",
                             "red-over-blue-lzw-predictor.tif"}) {
        const std::string bytes = testPicture(name);
        ASSERT_FALSE(bytes.empty()) << name;
        pictures.push_back({scenefiles::extensionOf(name), bytes, 32, 16});
    }
    pictures.push_back({"tif", testPicture("black-group4.tif"), 16, 16});
    for (const Picture& picture : pictures) {
        // Cut before its last pixels (the TIFF writers put the directory
        // after or before the pixels).
        for (size_t keep : {picture.bytes.size() / 4, picture.bytes.size() / 2, picture.bytes.size() - 3}) {
            SCOPED_TRACE(picture.extension + " cut to " + std::to_string(keep));
            EXPECT_FALSE(decode(picture.bytes.substr(0, keep), picture.extension).valid());
        }
    }
    const int rounds = fuzzRounds(600);
    int decoded = 0, refused = 0;
    fuzzPictures(pictures, 20261223u, rounds, decoded, refused);
    EXPECT_GT(decoded, rounds / 15);
    EXPECT_GT(refused, rounds / 15);
}

// Grey PNGs with a transparent grey (a tRNS chunk), as PNG optimisers write
// a grey picture whose alpha is only on or off: every depth, interlaced or
// not, shows its greys where the file puts them, the pixels of the
// transparent grey see-through and the others opaque. The scene library's
// reader garbled every such picture (it read grey and alpha as grey alone).
TEST(PictureCheck, GreyPngsWithATransparentGreyShowTheirGreysAndTransparency) {
    constexpr int kWidth = 32, kHeight = 16;
    for (const int depth : {1, 2, 4, 8, 16}) {
        const uint32_t top = (1u << depth) - 1;
        // The quarters' greys: black, a third, two thirds and white, as
        // near as the depth holds them; the first quarter's is transparent.
        std::array<uint32_t, 4> greys{};
        for (uint32_t quarter = 0; quarter < 4; ++quarter) greys[quarter] = (quarter * top + 1) / 3;
        const auto greyAt = [&](int x, int y) { return greys[(y >= kHeight / 2 ? 2 : 0) + (x >= kWidth / 2 ? 1 : 0)]; };
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + (interlaced ? ", interlaced" : ""));
            struct Pass { int x, y, dx, dy; };
            const std::vector<Pass> passes = interlaced
                ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                : std::vector<Pass>{{0, 0, 1, 1}};
            std::string rows;
            for (const Pass& pass : passes) {
                for (int y = pass.y; y < kHeight; y += pass.dy) {
                    rows += '\0';  // no filter
                    uint32_t bits = 0;
                    int held = 0;
                    for (int x = pass.x; x < kWidth; x += pass.dx) {
                        bits = bits << depth | greyAt(x, y);
                        for (held += depth; held >= 8; held -= 8) rows += static_cast<char>(bits >> (held - 8) & 0xFF);
                    }
                    if (held > 0) rows += static_cast<char>(bits << (8 - held) & 0xFF);
                }
            }
            std::string bytes = pngOf(kWidth, kHeight, depth, 0, interlaced, zlibStored(rows));
            std::string key(2, '\0');
            putBe(key, 0, greys[0], 2);
            bytes.insert(8 + 25, pngChunk("tRNS", key));  // after the header chunk
            std::string reason;
            ASSERT_TRUE(platform::checkImageBytes("png", bytes, &reason)) << reason;
            const osg::ref_ptr<osg::Image> image = decode(bytes, "png");
            ASSERT_TRUE(image.valid());
            ASSERT_EQ(image->s(), kWidth);
            ASSERT_EQ(image->t(), kHeight);
            int wrong = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const osg::Vec4 shown = shownAt(*image, x, y);
                    const float grey = static_cast<float>(greyAt(x, y)) / static_cast<float>(top);
                    const float alpha = greyAt(x, y) == greys[0] ? 0.0f : 1.0f;
                    bool right = std::fabs(shown.a() - alpha) < 0.01f;
                    for (int channel = 0; channel < 3; ++channel)
                        right = right && (alpha == 0.0f || std::fabs(shown[channel] - grey) < 0.01f);
                    if (!right && wrong++ == 0)
                        ADD_FAILURE() << "at (" << x << ", " << y << ") shown " << shown.r() << " " << shown.g() << " "
                                      << shown.b() << " " << shown.a() << ", grey " << grey << " alpha " << alpha;
                }
            }
            EXPECT_EQ(wrong, 0) << "pixels shown wrongly";
        }
    }
}

// A grey TIFF (little-endian, one strip) of 32-bit samples of the sample
// format (1 unsigned, 2 signed whole numbers, 3 floats) holding `samples`,
// each a sample's four bytes.
std::string greyTiffOf32Bits(int width, int height, uint16_t sampleFormat, const std::vector<uint32_t>& samples) {
    std::string bytes("II\x2a\0\0\0\0\0", 8);
    for (uint32_t sample : samples) {
        std::string field(4, '\0');
        putLe(field, 0, sample, 4);
        bytes += field;
    }
    putLe(bytes, 4, static_cast<uint32_t>(bytes.size()), 4);
    const struct { uint16_t tag, type; uint32_t value; } entries[] = {
        {256, 4, static_cast<uint32_t>(width)}, {257, 4, static_cast<uint32_t>(height)}, {258, 3, 32}, {259, 3, 1},
        {262, 3, 1}, {273, 4, 8}, {277, 3, 1}, {278, 4, static_cast<uint32_t>(height)},
        {279, 4, static_cast<uint32_t>(samples.size() * 4)}, {339, 3, sampleFormat},
    };
    std::string field(2, '\0');
    putLe(field, 0, static_cast<uint32_t>(std::size(entries)), 2);
    bytes += field;
    for (const auto& entry : entries) {
        std::string item(12, '\0');
        putLe(item, 0, entry.tag, 2);
        putLe(item, 2, entry.type, 2);
        putLe(item, 4, 1, 4);
        putLe(item, 8, entry.value, entry.type == 3 ? 2 : 4);
        bytes += item;
    }
    return bytes + std::string(4, '\0');  // no further directory
}

// TIFFs of 32-bit whole-number samples (counts and classes of scientific
// and map rasters) are refused: the scene library's reader took their
// samples for floats and decoded meaningless values, and no reader here
// decodes them. A TIFF of 32-bit floats, which that reader decodes, keeps
// its greys.
TEST(PictureCheck, TiffsOfWholeNumbersOf32BitsAreRefusedAndFloatsDecoded) {
    std::vector<uint32_t> whole, floats;
    for (int i = 0; i < 4 * 2; ++i) {
        whole.push_back(static_cast<uint32_t>(i) * 0x20000000u);
        const float grey = static_cast<float>(i % 4) / 3.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &grey, sizeof bits);
        floats.push_back(bits);
    }
    for (const uint16_t format : {1, 2}) {
        SCOPED_TRACE("sample format " + std::to_string(format));
        const std::string bytes = greyTiffOf32Bits(4, 2, format, whole);
        std::string reason;
        EXPECT_TRUE(platform::checkImageBytes("tif", bytes, &reason)) << reason;
        EXPECT_FALSE(decode(bytes, "tif").valid());
    }
    const osg::ref_ptr<osg::Image> image = decode(greyTiffOf32Bits(4, 2, 3, floats), "tif");
    ASSERT_TRUE(image.valid());
    ASSERT_EQ(image->s(), 4);
    ASSERT_EQ(image->t(), 2);
    for (int x = 0; x < 4; ++x) EXPECT_NEAR(shownAt(*image, x, 0).r(), x / 3.0f, 1e-4) << x;
}

}  // namespace picturetest
