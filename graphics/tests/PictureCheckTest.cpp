// Pictures decoded in this process: sound pictures of every kind the scene
// library reads pass the structure check and decode; the damage that made
// its readers crash, loop for ever, allocate gigabytes or write past a row
// is refused before them; seeded mutations of the sound pictures are decoded
// safely or refused. The sanitizers watch the readers here.
#include "graphics/gs_osg/ImageBytesCheck.h"
#include "graphics/gs_osg/RkVnOsgModelObject.h"
#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <osg/Image>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace picturetest {

struct Picture {
    std::string extension;
    std::string bytes;
    int width = 0;
    int height = 0;
};

void putLe(std::string& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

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
        EXPECT_TRUE(scenefiles::checkImageBytes(picture.extension, picture.bytes, &reason)) << reason;
        const osg::ref_ptr<osg::Image> image = decode(picture.bytes, picture.extension);
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), picture.width);
        EXPECT_EQ(image->t(), picture.height);
        kinds.insert(picture.extension);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"bmp", "dds", "gif", "jpg", "png", "rgb", "tga", "tif"}));
    EXPECT_FALSE(scenefiles::checkImageBytes("xyz", pictureOf(pictures, "png").bytes));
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
        EXPECT_TRUE(scenefiles::checkImageBytes(c.picture.extension, c.picture.bytes, &reason)) << reason;
        const osg::ref_ptr<osg::Image> image = decode(c.picture.bytes, c.picture.extension);
        ASSERT_TRUE(image.valid());
        EXPECT_EQ(image->s(), c.picture.width);
        EXPECT_EQ(image->t(), c.picture.height);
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
        EXPECT_FALSE(scenefiles::checkImageBytes(damaged.extension, damaged.bytes, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(decode(damaged.bytes, damaged.extension).valid());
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
    std::mt19937 random(seed);
    decoded = 0;
    refused = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const Picture& picture = pictures[static_cast<size_t>(round) % pictures.size()];
        const std::string bytes = mutated(picture, random);
        const bool sound = scenefiles::checkImageBytes(picture.extension, bytes);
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
        EXPECT_LE(static_cast<uint64_t>(image->s()) * image->t() * image->r(), scenefiles::kMaxImagePixels);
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

}  // namespace picturetest
