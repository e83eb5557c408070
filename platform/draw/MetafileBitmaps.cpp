/*
 * Turns the raw bytes of a bitmap held in a metafile record into a QImage with its rows top-down.
 * For a device-independent bitmap the header is read first and settles the sizes, the masks and
 * the place of the colour table; the pixels start right after that table, and the compression kind
 * picks the row decoder. Indexed pixels are stored as bare indices, and their colours are attached
 * last. The byte readers check no bounds, so lengths have to be compared before rows are read.
 * Nothing is shared between calls, and a failed check or allocation gives null.
 */
#include "platform/draw/MetafileBitmaps.h"

#include "platform/draw/Bitmap.h"

#include <QList>

#include <bit>
#include <cstring>
#include <vector>

namespace platform::draw {

namespace {

// Compression kinds of a bitmap header.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
// 124 bytes is the size of a BITMAPV5HEADER; a larger size field is taken as a sign that the bytes
// are not a bitmap.
constexpr uint32_t kLargestHeaderBytes = 124;
// Bit-field masks stored inside headers of at least this size.
constexpr uint32_t kHeaderWithMasksBytes = 52;
// Entries of a colour table beyond 8 bits per pixel (an optimisation hint) that are still stepped over.
constexpr uint32_t kMaxHintEntries = 4096;
// Four 16-bit words (type, width, height, bytes per row) and two single bytes (planes, bits per
// pixel): 4 * 2 + 2 = 10.
constexpr std::size_t kBitmap16HeadBytes = 10;

// The cast to uint8_t keeps a byte such as 0xFF at 255; a signed char would widen to 0xFFFFFFFF
// and spoil the values put together from it. The caller must know that `at` is within the bytes.
uint32_t byteAt(std::string_view b, std::size_t at) { return uint8_t(b[at]); }
uint32_t wordAt(std::string_view b, std::size_t at) { return byteAt(b, at) | byteAt(b, at + 1) << 8; }
uint32_t dwordAt(std::string_view b, std::size_t at) { return wordAt(b, at) | wordAt(b, at + 2) << 16; }

// The bytes of one row of `width` pixels of `bits` each, padded to `align` bytes.
int64_t rowBytes(int64_t width, int bits, int align) { return (width * bits + 8 * align - 1) / (8 * align) * align; }

// What the header of a device-independent bitmap says.
struct DibHeader {
    // Sizes are 64-bit so that width * height and the row sizes can be multiplied out before they
    // are checked, even when the file holds extreme 32-bit values.
    int64_t width = 0;
    int64_t height = 0;  // rows; positive
    bool bottomUp = true;
    int bits = 0;
    uint32_t compression = BI_RGB;
    // Filled in only for BI_BITFIELDS; uncompressedRows supplies fixed masks for BI_RGB.
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    std::size_t tableAt = 0;        // where the colour table starts
    std::size_t tableEntries = 0;
    // 4 for RGBQUAD entries, 3 after a core header, 2 when the table holds palette indices.
    std::size_t tableEntryBytes = 4;
};

bool knownDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Reads and checks everything that comes before the pixels. On success the whole colour table lies
// within `b`, the depth is a known one and the compression fits it, so the row decoders have only
// the pixel data left to check.
std::optional<DibHeader> readDibHeader(std::string_view b, int colorUsage) {
    if (b.size() < 4) return std::nullopt;
    const uint32_t headerBytes = dwordAt(b, 0);
    DibHeader h;
    uint32_t colorsUsed = 0;
    // The first dword is the header's own size and tells the two layouts apart. The core header
    // has unsigned 16-bit sizes, no compression field and 3-byte colours, and its rows are
    // bottom-up.
    if (headerBytes == kCoreHeaderBytes) {
        if (b.size() < kCoreHeaderBytes) return std::nullopt;
        h.width = wordAt(b, 4);
        h.height = wordAt(b, 6);
        if (wordAt(b, 8) != 1) return std::nullopt;
        h.bits = int(wordAt(b, 10));
        h.tableEntryBytes = 3;
    } else {
        if (headerBytes < kInfoHeaderBytes || headerBytes > kLargestHeaderBytes || headerBytes > b.size()) {
            return std::nullopt;
        }
        h.width = int32_t(dwordAt(b, 4));
        const int64_t height = int32_t(dwordAt(b, 8));
        // The sign of the height gives the row order: -20 means 20 rows stored top-down. Negating
        // in 64 bits also works for the lowest 32-bit value.
        h.bottomUp = height > 0;
        h.height = height < 0 ? -height : height;
        if (wordAt(b, 12) != 1) return std::nullopt;
        h.bits = int(wordAt(b, 14));
        h.compression = dwordAt(b, 16);
        colorsUsed = dwordAt(b, 32);
    }
    h.tableAt = headerBytes;
    // Two 32-bit factors cannot overflow the 64-bit product. As both are at least 1, the limit on
    // the product also bounds each one, so the later casts to int lose nothing.
    if (h.width <= 0 || h.height <= 0 || h.width * h.height > kMaxMetafileBitmapPixels) return std::nullopt;
    if (!knownDepth(h.bits)) return std::nullopt;
    switch (h.compression) {
    case BI_RGB: break;
    case BI_RLE8:
    case BI_RLE4:
        // Run-length rows run bottom-up only, at their own depth.
        if (!h.bottomUp || h.bits != (h.compression == BI_RLE8 ? 8 : 4)) return std::nullopt;
        break;
    case BI_BITFIELDS:
        if (h.bits != 16 && h.bits != 32) return std::nullopt;
        // Longer headers have the masks as fields at offset 40. With a plain 40-byte header the
        // three masks follow it instead, and the colour table moves 12 bytes on, from 40 to 52.
        if (headerBytes >= kHeaderWithMasksBytes) {
            for (int i = 0; i < 3; ++i) h.masks[i] = dwordAt(b, 40 + 4 * std::size_t(i));
        } else {
            if (b.size() < h.tableAt + 12) return std::nullopt;
            for (int i = 0; i < 3; ++i) h.masks[i] = dwordAt(b, h.tableAt + 4 * std::size_t(i));
            h.tableAt += 12;
        }
        break;
    default: return std::nullopt;  // JPEG, PNG and unknown kinds
    }
    // Palette indices are 16-bit words whichever header came before, so this has to override the 3
    // or 4 set above.
    if (colorUsage == DIB_PAL_COLORS) h.tableEntryBytes = 2;
    if (h.bits <= 8) {
        const uint32_t most = 1u << h.bits;
        // A count of 0 means a full table, and a count too large for the depth is cut to it: at 4
        // bits both 0 and 300 give 16 entries, while 10 stays 10.
        h.tableEntries = colorsUsed == 0 || colorsUsed > most ? most : colorsUsed;
    } else {
        if (colorsUsed > kMaxHintEntries) return std::nullopt;
        // Pixels of these depths carry their own colours; the entries are counted only so that the
        // start of the pixels comes out right.
        h.tableEntries = colorsUsed;
    }
    // The pixels start where this table ends, so this check also keeps the subtraction b.size() -
    // pixelsAt in uncompressedRows from wrapping below zero.
    if (b.size() < h.tableAt + h.tableEntries * h.tableEntryBytes) return std::nullopt;
    return h;
}

// The colours of a palette-indexed bitmap, padded with black to 2^bits entries.
QList<QRgb> colorTable(std::string_view b, const DibHeader& h, int colorUsage, std::span<const ColorRef> palette) {
    // The full 2^bits entries give every index that a pixel of this depth can hold a colour, even
    // when the file's table is shorter.
    QList<QRgb> colors(qsizetype(1) << h.bits, qRgb(0, 0, 0));
    for (std::size_t i = 0; i < h.tableEntries && i < std::size_t(colors.size()); ++i) {
        const std::size_t at = h.tableAt + i * h.tableEntryBytes;
        if (colorUsage == DIB_PAL_COLORS) {
            const uint32_t index = wordAt(b, at);
            colors[qsizetype(i)] = index < palette.size() ? qRgbFromColorRef(palette[index]) : qRgb(0, 0, 0);
        } else {
            // File entries are stored blue, green, red.
            colors[qsizetype(i)] = qRgb(int(byteAt(b, at + 2)), int(byteAt(b, at + 1)), int(byteAt(b, at)));
        }
    }
    return colors;
}

// The image row that file row `r` fills.
int targetRow(const DibHeader& h, int64_t r) { return int(h.bottomUp ? h.height - 1 - r : r); }

// One 8-bit channel from a pixel value and its mask.
int maskedChannel(uint32_t value, uint32_t mask) {
    // A zero mask would make the shift 32 and the divisor 0; such a channel reads as 0.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t most = mask >> shift;
    // Scales the field to 0..255. With mask 0x7C00 the shift is 10 and `most` is 31, so a field of
    // 16 gives 16 * 255 / 31 = 131 and 31 gives 255. The product is 64-bit because a wide mask
    // would overflow 32 bits.
    return int(uint64_t((value & mask) >> shift) * 255 / most);
}

std::optional<QImage> uncompressedRows(std::string_view b, std::size_t pixelsAt, const DibHeader& h) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31) / 32 * 4 gives
    // 16.
    const int64_t stride = rowBytes(h.width, h.bits, 4);
    if (int64_t(b.size() - pixelsAt) < stride * h.height) return std::nullopt;
    // Depths of 1, 8 and 24 bits have a QImage format with the same byte layout, so their rows can
    // be copied whole. 4-bit rows are widened to one byte per pixel, and 16 and 32 bits are
    // converted to RGB32.
    QImage::Format format = QImage::Format_RGB32;
    if (h.bits == 1) format = QImage::Format_Mono;
    else if (h.bits <= 8) format = QImage::Format_Indexed8;
    else if (h.bits == 24) format = QImage::Format_BGR888;
    QImage image(int(h.width), int(h.height), format);
    if (image.isNull()) return std::nullopt;
    // Without bit fields, 16-bit pixels hold 5 bits per channel and 32-bit pixels 8 bits, blue
    // lowest in both.
    const uint32_t red = h.compression == BI_BITFIELDS ? h.masks[0] : (h.bits == 16 ? 0x7C00u : 0xFF0000u);
    const uint32_t green = h.compression == BI_BITFIELDS ? h.masks[1] : (h.bits == 16 ? 0x03E0u : 0x00FF00u);
    const uint32_t blue = h.compression == BI_BITFIELDS ? h.masks[2] : (h.bits == 16 ? 0x001Fu : 0x0000FFu);
    for (int64_t r = 0; r < h.height; ++r) {
        const std::size_t from = pixelsAt + std::size_t(r * stride);
        uchar* line = image.scanLine(targetRow(h, r));
        switch (h.bits) {
        // Only the bytes that hold pixels are copied, not the file's padding, so the copy stays
        // within the image's row.
        case 1: std::memcpy(line, b.data() + from, std::size_t((h.width + 7) / 8)); break;
        case 4:
            for (int64_t x = 0; x < h.width; ++x) {
                const uint32_t pair = byteAt(b, from + std::size_t(x / 2));
                // The high half of a byte is the left pixel of the pair.
                line[x] = uchar(x % 2 == 0 ? pair >> 4 : pair & 0x0F);
            }
            break;
        case 8: std::memcpy(line, b.data() + from, std::size_t(h.width)); break;
        case 24: std::memcpy(line, b.data() + from, std::size_t(h.width * 3)); break;
        default: {
            auto* pixels = reinterpret_cast<QRgb*>(line);
            for (int64_t x = 0; x < h.width; ++x) {
                const uint32_t v = h.bits == 16 ? wordAt(b, from + std::size_t(2 * x)) : dwordAt(b, from + std::size_t(4 * x));
                pixels[x] = qRgb(maskedChannel(v, red), maskedChannel(v, green), maskedChannel(v, blue));
            }
            break;
        }
        }
    }
    return image;
}

// Decodes run-length rows (bottom-up) into an 8-bit indexed image; pixels
// that runs skip stay at index 0 and runs past a row's end are cut.
std::optional<QImage> runLengthRows(std::string_view b, std::size_t at, const DibHeader& h) {
    QImage image(int(h.width), int(h.height), QImage::Format_Indexed8);
    if (image.isNull()) return std::nullopt;
    // Runs may skip pixels or stop early, and a new QImage's memory is uninitialised, so the rows
    // are cleared first.
    image.fill(0);
    const bool nibbles = h.compression == BI_RLE4;
    int64_t x = 0;
    int64_t y = 0;
    const auto put = [&](uint32_t index) {
        // x goes on counting past the row's end, so surplus literal pixels are dropped rather than
        // wrapped onto the next row.
        if (x < h.width && y < h.height) image.scanLine(targetRow(h, y))[x] = uchar(index);
        ++x;
    };
    while (at + 2 <= b.size() && y < h.height) {
        const uint32_t count = byteAt(b, at);
        const uint32_t value = byteAt(b, at + 1);
        at += 2;
        if (count > 0) {
            // A run repeats one value; at 4 bits it alternates the two halves of the byte, so the
            // bytes 05 12 give the indices 1 2 1 2 1.
            for (uint32_t i = 0; i < count && x < h.width; ++i) put(nibbles ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of row
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            if (at + 2 > b.size()) return std::nullopt;
            x += byteAt(b, at);
            y += byteAt(b, at + 1);
            at += 2;
        } else {  // `value` literal pixels, padded to a word
            const std::size_t bytes = nibbles ? (value + 1) / 2 : value;
            if (at + bytes > b.size()) return std::nullopt;
            for (uint32_t i = 0; i < value; ++i) {
                const uint32_t pair = byteAt(b, at + (nibbles ? i / 2 : i));
                put(nibbles ? (i % 2 == 0 ? pair >> 4 : pair & 0x0F) : pair);
            }
            // Steps over the padding to an even length: 5 literal 4-bit pixels take 3 bytes and
            // advance by 4. If the padding byte is absent at the very end, the loop condition
            // stops the reading.
            at += (bytes + 1) / 2 * 2;
        }
    }
    return image;
}

}  // namespace

std::optional<MetafileBitmap> decodeDib(std::string_view bytes, int colorUsage, std::span<const ColorRef> palette) {
    if (colorUsage != DIB_RGB_COLORS && colorUsage != DIB_PAL_COLORS) return std::nullopt;
    const std::optional<DibHeader> header = readDibHeader(bytes, colorUsage);
    if (!header) return std::nullopt;
    const std::size_t pixelsAt = header->tableAt + header->tableEntries * header->tableEntryBytes;
    std::optional<QImage> image = header->compression == BI_RLE8 || header->compression == BI_RLE4
                                      ? runLengthRows(bytes, pixelsAt, *header)
                                      : uncompressedRows(bytes, pixelsAt, *header);
    if (!image) return std::nullopt;
    // Attached after decoding because the row decoders write indices only; deeper pixels already
    // hold their final colours.
    if (header->bits <= 8) image->setColorTable(colorTable(bytes, *header, colorUsage, palette));
    return MetafileBitmap{std::move(*image), header->bottomUp};
}

std::optional<QImage> decodeBitmap16(std::string_view bytes, ColorRef zeroColor, ColorRef oneColor) {
    if (bytes.size() < kBitmap16HeadBytes) return std::nullopt;
    // Read as signed 16-bit values, so 0x8000 and above turn negative and are refused below.
    const int64_t width = int16_t(wordAt(bytes, 2));
    const int64_t height = int16_t(wordAt(bytes, 4));
    const int64_t stride = wordAt(bytes, 6);
    const uint32_t planes = byteAt(bytes, 8);
    const int bits = int(byteAt(bytes, 9));
    if (width <= 0 || height <= 0 || width * height > kMaxMetafileBitmapPixels || planes != 1) return std::nullopt;
    if (bits != 1 && bits != 24 && bits != 32) return std::nullopt;
    // The row size comes from the file and may exceed the need but not fall short of it. Rows here
    // are padded to 2 bytes: 3 pixels of 24 bits need 9 bytes, so at least 10.
    if (stride < rowBytes(width, bits, 2) || int64_t(bytes.size() - kBitmap16HeadBytes) < stride * height) {
        return std::nullopt;
    }
    QImage image(int(width), int(height), bits == 1 ? QImage::Format_Mono : QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    for (int64_t r = 0; r < height; ++r) {
        const std::size_t from = kBitmap16HeadBytes + std::size_t(r * stride);
        uchar* line = image.scanLine(int(r));
        if (bits == 1) {
            std::memcpy(line, bytes.data() + from, std::size_t((width + 7) / 8));
            continue;
        }
        auto* pixels = reinterpret_cast<QRgb*>(line);
        const std::size_t step = std::size_t(bits / 8);
        for (int64_t x = 0; x < width; ++x) {
            const std::size_t at = from + std::size_t(x) * step;
            // For 32 bits the step is 4 and the fourth byte is ignored; qRgb sets the alpha to
            // opaque.
            pixels[x] = qRgb(int(byteAt(bytes, at + 2)), int(byteAt(bytes, at + 1)), int(byteAt(bytes, at)));
        }
    }
    // Set bits select entry 1 and clear bits entry 0, so the order of the two colours matters.
    if (bits == 1) image.setColorTable({qRgbFromColorRef(zeroColor), qRgbFromColorRef(oneColor)});
    return image;
}

}  // namespace platform::draw
