/*
 * Finds how a stored picture is to be turned and makes the turned copy. recordedOrientation
 * chooses the route by extension: a JPEG is walked marker by marker to its Exif body, a TIFF is
 * taken whole, and both end in tiffOrientation, which reads the first directory in the byte order
 * the structure declares. Every failure on that route yields 1, as stored, so callers have no
 * separate error case. orientedImage takes the resulting number and fills a new image pixel by
 * pixel, leaving its source unchanged; null means that the source is to be shown as it is.
 */
#include "graphics/gs_osg/PictureOrientation.h"

#include <cstdint>
#include <cstring>

namespace scenefiles {

namespace {

constexpr uint16_t kOrientationTag = 274;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;

// Reads unsigned fields of the byte order a TIFF structure declares.
class OrderedBytes {
public:
    OrderedBytes(std::string_view bytes, bool bigEndian) : mBytes(bytes), mBigEndian(bigEndian) {}

    // Subtracts from the size instead of adding to the position, so a 64-bit offset read from the
    // picture cannot wrap round and pass the test.
    bool has(uint64_t at, uint64_t count) const { return at <= mBytes.size() && count <= mBytes.size() - at; }
    // The field of `width` bytes at `at`; the caller checked that it is there.
    uint64_t field(uint64_t at, int width) const {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            // Takes the most significant byte first in either order: the little-endian bytes 12 01
            // (hex) are read as 01, then 12, which gives 0x0112, the tag 274.
            const auto byte = static_cast<unsigned char>(mBytes[at + (mBigEndian ? i : width - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    }

private:
    std::string_view mBytes;
    bool mBigEndian;
};

int validOrientation(uint64_t value) { return value >= 1 && value <= 8 ? static_cast<int>(value) : 1; }

// The Exif segment (APP1 opening with "Exif\0\0") of a JPEG picture before
// its first scan; empty when there is none or the segments run past the bytes.
std::string_view jpegExifBody(std::string_view bytes) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return {};
    size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF) return {};
        // Fill bytes before a marker.
        while (at + 1 < bytes.size() && static_cast<unsigned char>(bytes[at + 1]) == 0xFF) ++at;
        if (at + 1 >= bytes.size()) return {};
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        if (marker == 0xDA || marker == 0xD9) return {};  // the first scan, or the end
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (at + 2 > bytes.size()) return {};
        // The length is big-endian whatever order the Exif body declares, and it counts its own
        // two bytes: 16 means 14 bytes of body, and adding 16 to the position reaches the next
        // marker.
        const size_t length = static_cast<size_t>(static_cast<unsigned char>(bytes[at])) << 8 |
                              static_cast<unsigned char>(bytes[at + 1]);
        if (length < 2 || length > bytes.size() - at) return {};
        const std::string_view body = bytes.substr(at + 2, length - 2);
        // APP1 segments also carry other kinds of data, so one with a different opening is passed
        // over and the walk goes on.
        if (marker == 0xE1 && body.size() >= 6 && std::memcmp(body.data(), "Exif\0\0", 6) == 0) return body.substr(6);
        at += length;
    }
    return {};
}

}  // namespace

int tiffOrientation(std::string_view tiff) {
    if (tiff.size() < 8) return 1;
    bool bigEndian = false;
    if (tiff.substr(0, 2) == "MM")
        bigEndian = true;
    else if (tiff.substr(0, 2) != "II")
        return 1;
    const OrderedBytes in(tiff, bigEndian);
    const uint64_t version = in.field(2, 2);
    // The classic form has 4-byte offsets and 12-byte entries; the large
    // form (43) 8-byte offsets and 20-byte entries.
    const bool large = version == 43;
    if (version != 42 && !large) return 1;
    // The large form states its offset width, which must be 8, and holds the directory offset at
    // byte 8. It therefore needs 16 bytes, while the size test above covers only the classic
    // header.
    if (large && (!in.has(4, 12) || in.field(4, 2) != 8)) return 1;
    const uint64_t directory = large ? in.field(8, 8) : in.field(4, 4);
    const int countWidth = large ? 8 : 2;
    const uint64_t entryBytes = large ? 20 : 12;
    if (!in.has(directory, countWidth)) return 1;
    const uint64_t entries = in.field(directory, countWidth);
    const uint64_t first = directory + countWidth;
    // Divides instead of multiplying, so a huge count cannot overflow. After this test each entry
    // lies whole inside the bytes and the loop needs no more checks: with 100 bytes and entries
    // from byte 10, at most 90 / 12 = 7 classic entries pass.
    if (entries > (tiff.size() - first) / entryBytes) return 1;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t entry = first + i * entryBytes;
        if (in.field(entry, 2) != kOrientationTag) continue;
        const uint64_t type = in.field(entry + 2, 2);
        const uint64_t count = in.field(entry + 4, large ? 8 : 4);
        const uint64_t value = entry + (large ? 12 : 8);
        if (count != 1) return 1;
        // A short occupies the first two bytes of the value field in either byte order. Big-endian
        // 00 06 00 00 is 6 when read as two bytes but 393216 when read as four.
        if (type == kTypeShort) return validOrientation(in.field(value, 2));
        if (type == kTypeLong) return validOrientation(in.field(value, 4));
        return 1;
    }
    return 1;
}

int recordedOrientation(std::string_view extension, std::string_view bytes) {
    // The comparison is exact, so the extension has to come in lower case and without its dot.
    if (extension == "jpg" || extension == "jpeg") {
        const std::string_view body = jpegExifBody(bytes);
        return body.empty() ? 1 : tiffOrientation(body);
    }
    if (extension == "tif" || extension == "tiff") return tiffOrientation(bytes);
    return 1;
}

osg::ref_ptr<osg::Image> orientedImage(const osg::Image& image, int orientation) {
    if (orientation < 2 || orientation > 8 || !image.data() || image.r() != 1 || image.isCompressed()) return nullptr;
    const unsigned int bits = image.getPixelSizeInBits();
    if (bits == 0 || bits % 8 != 0) return nullptr;
    const size_t pixelBytes = bits / 8;
    const int width = image.s(), height = image.t();
    const bool quarter = orientation >= 5;
    const int shownWidth = quarter ? height : width, shownHeight = quarter ? width : height;
    osg::ref_ptr<osg::Image> shown = new osg::Image();
    shown->allocateImage(shownWidth, shownHeight, 1, image.getPixelFormat(), image.getDataType(), 1);
    if (!shown->data()) return nullptr;
    shown->setInternalTextureFormat(image.getInternalTextureFormat());
    shown->setOrigin(image.getOrigin());
    shown->setFileName(image.getFileName());
    // Rows counted from the top of the picture, whichever row the image
    // stores first.
    const bool bottomFirst = image.getOrigin() == osg::Image::BOTTOM_LEFT;
    // Its own inverse, so the same function serves the target and the source. With 4 rows stored
    // bottom first, row 0 from the top is stored row 3.
    const auto storedRow = [&](int fromTop, int rows) { return bottomFirst ? rows - 1 - fromTop : fromTop; };
    for (int y = 0; y < shownHeight; ++y) {
        unsigned char* to = shown->data(0, storedRow(y, shownHeight));
        for (int x = 0; x < shownWidth; ++x, to += pixelBytes) {
            // The stored column and row (from the top) that shows at (x, y).
            int column = x, row = y;
            // Each case maps backwards, from the shown pixel to the stored one. For orientation 6
            // and a stored picture 3 wide and 2 high, the shown one is 2 by 3; its top left (0, 0)
            // takes column 0, row 1, the stored bottom left.
            switch (orientation) {
            case 2: column = width - 1 - x; break;
            case 3: column = width - 1 - x; row = height - 1 - y; break;
            case 4: row = height - 1 - y; break;
            case 5: column = y; row = x; break;
            case 6: column = y; row = height - 1 - x; break;
            case 7: column = width - 1 - y; row = height - 1 - x; break;
            case 8: column = width - 1 - y; row = x; break;
            default: break;
            }
            std::memcpy(to, image.data(column, storedRow(row, height)), pixelBytes);
        }
    }
    return shown;
}

}  // namespace scenefiles
