#include "platform/os/ImageBytesCheck.h"

#include <zlib.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Reads fixed-width numbers from a byte range; every read past its end
// fails, and a failed cursor stays failed.
class ByteCursor {
public:
    explicit ByteCursor(std::string_view bytes, size_t at = 0) : m_bytes(bytes), m_at(at), m_ok(at <= bytes.size()) {}

    bool ok() const { return m_ok; }
    size_t at() const { return m_at; }
    size_t left() const { return m_ok ? m_bytes.size() - m_at : 0; }

    // Moves on `count` bytes; false (and failed) when fewer are left.
    bool skip(uint64_t count) {
        if (!m_ok || count > left()) return m_ok = false;
        m_at += static_cast<size_t>(count);
        return true;
    }
    uint8_t u8() { return static_cast<uint8_t>(take(1)); }
    uint16_t le16() { return static_cast<uint16_t>(take(2)); }
    uint32_t le32() { return static_cast<uint32_t>(take(4)); }
    uint16_t be16() { return static_cast<uint16_t>(swap(take(2), 2)); }
    uint32_t be32() { return static_cast<uint32_t>(swap(take(4), 4)); }
    uint64_t le64() { return take(8); }
    uint64_t be64() { return swap(take(8), 8); }

private:
    uint64_t take(size_t count) {
        if (!m_ok || count > left()) {
            m_ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i) value |= uint64_t{static_cast<unsigned char>(m_bytes[m_at + i])} << (8 * i);
        m_at += count;
        return value;
    }
    static uint64_t swap(uint64_t value, size_t count) {
        uint64_t swapped = 0;
        for (size_t i = 0; i < count; ++i) swapped |= ((value >> (8 * i)) & 0xFF) << (8 * (count - 1 - i));
        return swapped;
    }

    std::string_view m_bytes;
    size_t m_at;
    bool m_ok;
};

bool fail(std::string* reason, const char* what) {
    if (reason) *reason = what;
    return false;
}

bool sizeAllowed(uint64_t width, uint64_t height, uint64_t depth = 1) {
    return width >= 1 && height >= 1 && depth >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           depth <= kMaxImageSide && width * height <= kMaxImagePixels && width * height * depth <= kMaxImagePixels;
}

// PNG: the rows of one pass of the picture (all of it unless interlaced),
// each a filter byte and `rowBytes` bytes.
struct PngPass {
    uint64_t rows;
    uint64_t rowBytes;
};

// Inflates the image data (the data of the first run of IDAT chunks, which
// the reader takes as one stream) and checks that the stream ends whole and
// holds every row of every pass with a known filter type. Bytes after the
// last row are not looked at (the reader skips them). The inflated bytes go
// through a small buffer: only the filter bytes are looked at.
bool pngDataFits(std::string_view bytes, const std::vector<std::pair<size_t, size_t>>& spans, uint32_t width,
                 uint32_t height, unsigned bitsPerPixel, bool interlaced, std::string* reason) {
    PngPass passes[7];
    size_t passCount = 0;
    auto addPass = [&](uint64_t columns, uint64_t rows) {
        if (columns > 0 && rows > 0) passes[passCount++] = {rows, (columns * bitsPerPixel + 7) / 8};
    };
    if (!interlaced) {
        addPass(width, height);
    } else {
        // The seven passes: first column and row, then steps across and down.
        static constexpr uint32_t kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& pass : kPasses) {
            const uint64_t columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
            const uint64_t rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
            addPass(columns, rows);
        }
    }
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return fail(reason, "PNG image data cannot be inflated");
    size_t pass = 0;
    uint64_t row = 0;
    uint64_t rowLeft = 0;  // bytes of the row still to come; 0: its filter byte comes next
    const char* damage = nullptr;
    bool ended = false;
    unsigned char buffer[16384];
    for (const auto& [at, length] : spans) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        stream.avail_in = static_cast<uInt>(length);
        while (!ended && !damage) {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            const int result = inflate(&stream, Z_NO_FLUSH);
            const size_t produced = sizeof buffer - stream.avail_out;
            for (size_t i = 0; i < produced && pass < passCount && !damage;) {
                if (rowLeft == 0) {
                    if (buffer[i++] > 4) damage = "PNG row of an unknown filter type";
                    rowLeft = passes[pass].rowBytes;
                    continue;
                }
                const uint64_t taken = std::min<uint64_t>(rowLeft, produced - i);
                i += static_cast<size_t>(taken);
                rowLeft -= taken;
                if (rowLeft == 0 && ++row == passes[pass].rows) {
                    ++pass;
                    row = 0;
                }
            }
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                damage = "PNG image data damaged";
            } else if (stream.avail_in == 0 && stream.avail_out != 0) {
                break;  // on to the next chunk's data
            } else if (produced == 0 && result == Z_BUF_ERROR) {
                damage = "PNG image data damaged";  // no way on with input and room left
            }
        }
        if (ended || damage) break;
    }
    inflateEnd(&stream);
    if (damage) return fail(reason, damage);
    if (!ended) return fail(reason, "PNG image data ends before its stream does");
    if (pass < passCount) return fail(reason, "PNG image data holds fewer bytes than its rows");
    return true;
}

// PNG: chunks of length, type, data and CRC, from IHDR to IEND.
bool checkPng(std::string_view bytes, std::string* reason) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.substr(0, 8) != kSignature) return fail(reason, "no PNG signature");
    ByteCursor cursor(bytes, 8);
    bool first = true;
    bool sawData = false;
    bool dataRunEnded = false;
    std::vector<std::pair<size_t, size_t>> dataSpans;
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned bitsPerPixel = 0;
    bool interlaced = false;
    for (;;) {
        const uint32_t length = cursor.be32();
        const size_t typeAt = cursor.at();
        const uint32_t type = cursor.be32();
        if (!cursor.ok() || length > 0x7FFFFFFFu || uint64_t{length} + 4 > cursor.left())
            return fail(reason, "PNG chunk runs past the end");
        const std::string_view typeAndData = bytes.substr(typeAt, 4 + size_t{length});
        const size_t dataAt = cursor.at();
        cursor.skip(length);
        const uint32_t stored = cursor.be32();
        const uLong computed = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(typeAndData.data()),
                                     static_cast<uInt>(typeAndData.size()));
        if (stored != computed) return fail(reason, "PNG chunk CRC does not match");
        // A chunk type is four letters; one whose first letter is a capital
        // is critical, and the reader gives up on one it does not know (after
        // the image data too, when it has begun the picture).
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char letter = static_cast<char>((type >> shift) & 0xFF);
            if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
                return fail(reason, "PNG chunk type is not four letters");
        }
        const bool critical = (type & 0x20000000u) == 0;
        if (critical && type != 0x49484452u && type != 0x504C5445u && type != 0x49444154u && type != 0x49454E44u)
            return fail(reason, "PNG critical chunk of an unknown type");
        if (first) {
            if (type != 0x49484452u || length != 13) return fail(reason, "PNG does not start with IHDR");
            ByteCursor header(bytes, dataAt);
            width = header.be32();
            height = header.be32();
            const uint8_t bitDepth = header.u8();
            const uint8_t colourType = header.u8();
            const uint8_t compression = header.u8();
            const uint8_t filter = header.u8();
            const uint8_t interlace = header.u8();
            if (!sizeAllowed(width, height)) return fail(reason, "PNG picture size out of range");
            const bool depthFits = (colourType == 0 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 ||
                                                        bitDepth == 8 || bitDepth == 16)) ||
                                   ((colourType == 2 || colourType == 4 || colourType == 6) &&
                                    (bitDepth == 8 || bitDepth == 16)) ||
                                   (colourType == 3 && (bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8));
            if (!depthFits || compression != 0 || filter != 0 || interlace > 1)
                return fail(reason, "PNG header values unknown");
            static constexpr unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            bitsPerPixel = bitDepth * kChannels[colourType];
            interlaced = interlace == 1;
            first = false;
        } else if (type == 0x49444154u) {
            sawData = true;
            if (!dataRunEnded) dataSpans.emplace_back(dataAt, length);
        } else if (type == 0x49454E44u) {
            if (!sawData) return fail(reason, "PNG without image data");
            return pngDataFits(bytes, dataSpans, width, height, bitsPerPixel, interlaced, reason);
        } else if (sawData) {
            dataRunEnded = true;
        }
    }
}

// JPEG: a table segment (`length` bytes from its length field at `at`) is
// whole: Huffman tables of class 0 or 1 and index 0 to 3, each 16 counts of
// at most 256 values in all and those values; quantization tables of 8 or 16
// bit entries and index 0 to 3, each 64 entries; arithmetic conditioning
// pairs of class 0 or 1 (a DC pair's lower bound not above its upper one); a
// restart interval of two bytes. The segment ends with its last table.
bool jpegTablesWhole(uint8_t marker, std::string_view bytes, size_t at, uint16_t length) {
    ByteCursor cursor(bytes.substr(0, at + length), at + 2);
    if (marker == 0xDD) return length == 4;
    while (cursor.left() > 0) {
        const uint8_t kindAndIndex = cursor.u8();
        if (marker == 0xCC) {
            const uint8_t value = cursor.u8();
            if (!cursor.ok() || (kindAndIndex >> 4) > 1) return false;
            if ((kindAndIndex >> 4) == 0 && (value & 0x0F) > (value >> 4)) return false;
            continue;
        }
        if ((kindAndIndex & 0x0F) > 3) return false;
        if (marker == 0xC4) {
            if ((kindAndIndex >> 4) > 1) return false;
            uint32_t values = 0;
            for (int bits = 0; bits < 16; ++bits) values += cursor.u8();
            if (!cursor.ok() || values > 256 || !cursor.skip(values)) return false;
        } else {
            if ((kindAndIndex >> 4) > 1 || !cursor.skip(64u << (kindAndIndex >> 4))) return false;
        }
    }
    return cursor.ok();
}

// JPEG: marker segments from SOI to EOI, with the entropy-coded data of each
// scan up to the next marker.
bool checkJpeg(std::string_view bytes, std::string* reason) {
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return fail(reason, "no JPEG start of image");
    ByteCursor cursor(bytes, 2);
    bool sawFrame = false;
    bool sawScan = false;
    uint8_t frameComponents[4] = {};
    uint8_t frameComponentCount = 0;
    bool scanned[4] = {};
    bool progressive = false;
    for (;;) {
        // As the reader does, bytes before the next marker are passed over
        // (some writers leave a few after a segment, and the reader only
        // warns of them), and so is a stuffed zero there.
        uint8_t marker = 0;
        while (cursor.ok() && marker == 0) {
            while (cursor.ok() && cursor.u8() != 0xFF) {
            }
            marker = cursor.u8();
            while (cursor.ok() && marker == 0xFF) marker = cursor.u8();
        }
        if (!cursor.ok()) return fail(reason, "JPEG ends before its end of image");
        if (marker == 0xD9) {
            if (!sawScan) return fail(reason, "JPEG without a scan");
            return true;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD8) return fail(reason, "JPEG marker out of place");
        // Reserved markers and those of hierarchical pictures: the reader
        // gives up on them wherever they lie (after the scan too).
        if ((marker >= 0x02 && marker <= 0xBF) || marker == 0xC8 || marker == 0xDE || marker == 0xDF ||
            (marker >= 0xF0 && marker <= 0xFD))
            return fail(reason, "JPEG marker the reader does not read");
        const size_t segmentAt = cursor.at();
        const uint16_t length = cursor.be16();
        if (!cursor.ok() || length < 2 || !cursor.skip(length - 2u)) return fail(reason, "JPEG segment runs past the end");
        // The reader reads the segments after a picture's only scan once it
        // has begun the picture, and gives up on a damaged table there.
        if ((marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDD) &&
            !jpegTablesWhole(marker, bytes, segmentAt, length))
            return fail(reason, "JPEG table segment damaged");
        const bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            ByteCursor header(bytes, segmentAt + 2);
            header.u8();  // sample precision
            const uint16_t height = header.be16();
            const uint16_t width = header.be16();
            const uint8_t components = header.u8();
            if (sawFrame) return fail(reason, "JPEG with a second frame header");
            if (!header.ok() || length != 8u + 3u * components || components < 1 || components > 4)
                return fail(reason, "JPEG frame header damaged");
            if (!sizeAllowed(width, height)) return fail(reason, "JPEG picture size out of range");
            if (!codedPixelsFitFile(uint64_t{width} * height, bytes.size()))
                return fail(reason, "JPEG picture larger than its file can hold");
            for (uint8_t i = 0; i < components; ++i) {
                frameComponents[i] = header.u8();
                header.skip(2);  // sampling factors, quantization table
            }
            frameComponentCount = components;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            sawFrame = true;
        }
        if (marker != 0xDA) continue;
        if (!sawFrame) return fail(reason, "JPEG scan before its frame header");
        // Each scan names components of the frame; in a sequential picture
        // each component lies in one scan only.
        ByteCursor scan(bytes, segmentAt + 2);
        const uint8_t scanComponents = scan.u8();
        if (scanComponents < 1 || scanComponents > 4 || length != 6u + 2u * scanComponents)
            return fail(reason, "JPEG scan header damaged");
        for (uint8_t i = 0; i < scanComponents; ++i) {
            const uint8_t id = scan.u8();
            scan.u8();  // its tables
            const auto* found = std::find(frameComponents, frameComponents + frameComponentCount, id);
            if (found == frameComponents + frameComponentCount) return fail(reason, "JPEG scan of a component its frame lacks");
            const size_t index = static_cast<size_t>(found - frameComponents);
            if (!progressive && scanned[index]) return fail(reason, "JPEG scan repeating a component of a sequential picture");
            scanned[index] = true;
        }
        sawScan = true;
        // The scan's data runs to the next marker that is neither a stuffed
        // zero nor a restart marker.
        const size_t dataAt = cursor.at();
        size_t next = dataAt;
        for (;;) {
            next = bytes.find('\xFF', next);
            if (next == std::string_view::npos || next + 1 >= bytes.size())
                return fail(reason, "JPEG scan data runs past the end");
            const auto following = static_cast<unsigned char>(bytes[next + 1]);
            if (following == 0x00 || (following >= 0xD0 && following <= 0xD7) || following == 0xFF) {
                ++next;
                continue;
            }
            break;
        }
        cursor.skip(next - dataAt);
    }
}

// GIF: skips a run of sub-blocks up to its zero-length end.
bool skipSubBlocks(ByteCursor& cursor) {
    for (;;) {
        const uint8_t size = cursor.u8();
        if (!cursor.ok()) return false;
        if (size == 0) return true;
        if (!cursor.skip(size)) return false;
    }
}

// GIF: the bits of an image's coded pixels, least significant first, read
// across the sub-blocks that hold them (whose structure was checked).
class SubBlockBits {
public:
    SubBlockBits(std::string_view bytes, size_t at) : m_bytes(bytes), m_at(at) {}

    // The next `width` bits (at most 12), or false when the data ends first.
    bool read(unsigned width, uint32_t& code) {
        while (m_count < width) {
            if (m_blockLeft == 0) {
                if (m_ended) return false;
                m_blockLeft = static_cast<unsigned char>(m_bytes[m_at++]);
                if (m_blockLeft == 0) {
                    m_ended = true;
                    return false;
                }
            }
            m_bits |= uint32_t{static_cast<unsigned char>(m_bytes[m_at++])} << m_count;
            m_count += 8;
            --m_blockLeft;
        }
        code = m_bits & ((1u << width) - 1);
        m_bits >>= width;
        m_count -= width;
        return true;
    }

private:
    std::string_view m_bytes;
    size_t m_at;
    size_t m_blockLeft = 0;
    uint32_t m_bits = 0;
    unsigned m_count = 0;
    bool m_ended = false;
};

// Decodes the code stream of an image of `pixels` pixels far enough to know
// that the reader gets every pixel from it: each code names a colour, a
// string in the table built so far (or the one being built, when a string
// came before it since the last clear), or clears the table, and the strings
// reach the last pixel before the end code or the end of the data. What comes
// after the last pixel is not looked at, as the reader skips it. Only the
// strings' lengths are kept, so the cost is one step a code.
bool gifCodesFit(std::string_view bytes, size_t dataAt, unsigned codeSize, uint64_t pixels, std::string* reason) {
    constexpr uint32_t kTableSize = 4096;
    constexpr unsigned kWidestCode = 12;
    const uint32_t clear = 1u << codeSize;
    const uint32_t end = clear + 1;
    uint16_t lengths[kTableSize];
    std::fill(lengths, lengths + clear, uint16_t{1});  // the colours
    uint32_t next = clear + 2;
    unsigned width = codeSize + 1;
    bool hasPrevious = false;
    uint16_t previousLength = 0;
    SubBlockBits bits(bytes, dataAt);
    for (uint64_t decoded = 0; decoded < pixels;) {
        uint32_t code = 0;
        if (!bits.read(width, code)) return fail(reason, "GIF image data ends before its last pixel");
        if (code == clear) {
            next = clear + 2;
            width = codeSize + 1;
            hasPrevious = false;
            continue;
        }
        if (code == end) return fail(reason, "GIF image data ends with its end code before its last pixel");
        uint16_t length = 0;
        if (code < next) {
            length = lengths[code];  // a colour, or a string of the table
        } else if (code == next && hasPrevious) {
            // The string being built: the one before it and its own first colour.
            length = static_cast<uint16_t>(previousLength + 1);
        } else {
            return fail(reason, "GIF image data holds a code beyond its table");
        }
        // Every code after the first since a clear adds the string before it
        // and one colour, until the table is full; the codes widen as it grows.
        if (hasPrevious && next < kTableSize) {
            lengths[next++] = static_cast<uint16_t>(previousLength + 1);
            if (next == (1u << width) && width < kWidestCode) ++width;
        }
        hasPrevious = true;
        previousLength = length;
        decoded += length;
    }
    return true;
}

bool checkGif(std::string_view bytes, std::string* reason) {
    if (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a") return fail(reason, "no GIF signature");
    ByteCursor cursor(bytes, 6);
    const uint16_t screenWidth = cursor.le16();
    const uint16_t screenHeight = cursor.le16();
    const uint8_t packed = cursor.u8();
    cursor.skip(2);  // background colour, aspect ratio
    if (!cursor.ok() || !sizeAllowed(screenWidth, screenHeight)) return fail(reason, "GIF screen size out of range");
    const bool globalTable = (packed & 0x80) != 0;
    if (globalTable && !cursor.skip(3u << ((packed & 7) + 1))) return fail(reason, "GIF colour table runs past the end");
    int images = 0;
    for (;;) {
        const uint8_t introducer = cursor.u8();
        if (!cursor.ok()) return fail(reason, "GIF ends before its trailer");
        if (introducer == 0x3B) {
            if (images == 0) return fail(reason, "GIF without an image");
            return true;
        }
        if (introducer == 0x21) {
            // The extensions of a fixed header open with a block of its size;
            // the reader takes a graphic control extension's four bytes as there.
            const uint8_t label = cursor.u8();
            const size_t fixedSize = label == 0xF9 ? 4 : label == 0x01 ? 12 : label == 0xFF ? 11 : 0;
            if (fixedSize != 0 && (cursor.left() == 0 || static_cast<unsigned char>(bytes[cursor.at()]) != fixedSize))
                return fail(reason, "GIF extension header of a wrong size");
            if (!skipSubBlocks(cursor)) return fail(reason, "GIF extension runs past the end");
            continue;
        }
        if (introducer != 0x2C) return fail(reason, "GIF block of an unknown kind");
        const uint16_t left = cursor.le16();
        const uint16_t top = cursor.le16();
        const uint16_t width = cursor.le16();
        const uint16_t height = cursor.le16();
        const uint8_t imagePacked = cursor.u8();
        if (!cursor.ok()) return fail(reason, "GIF image descriptor runs past the end");
        if (width == 0 || height == 0 || uint32_t{left} + width > screenWidth || uint32_t{top} + height > screenHeight)
            return fail(reason, "GIF image outside its screen");
        const bool localTable = (imagePacked & 0x80) != 0;
        if (localTable && !cursor.skip(3u << ((imagePacked & 7) + 1)))
            return fail(reason, "GIF colour table runs past the end");
        if (!localTable && !globalTable) return fail(reason, "GIF image without a colour table");
        const uint8_t codeSize = cursor.u8();
        if (!cursor.ok() || codeSize < 2 || codeSize > 8) return fail(reason, "GIF code size out of range");
        const size_t dataAt = cursor.at();
        if (!skipSubBlocks(cursor)) return fail(reason, "GIF image data runs past the end");
        // The reader keeps every image as a frame of the screen's size.
        if (++images * uint64_t{screenWidth} * screenHeight > kMaxImagePixels)
            return fail(reason, "GIF frames hold more pixels than a picture may");
        // The reader gives up on the whole picture when an image's codes do
        // not give all its pixels (and fails every later GIF of the process).
        if (!gifCodesFit(bytes, dataAt, codeSize, uint64_t{width} * height, reason)) return false;
    }
}

// BMP run-length pixels of `bitCount` (8 or 4) bits from `at`, `width` by
// `rows`: every packet inside the file and the picture, runs and absolute
// pixels inside their row, up to the end-of-bitmap code.
bool checkBmpRunLength(std::string_view bytes, size_t at, uint64_t width, uint64_t rows, uint16_t bitCount,
                       std::string* reason) {
    ByteCursor cursor(bytes, at);
    uint64_t x = 0;
    uint64_t y = 0;
    while (true) {
        const uint8_t count = cursor.u8();
        const uint8_t value = cursor.u8();
        if (!cursor.ok()) return fail(reason, "BMP run-length pixels run past the end");
        if (count > 0 || value > 2) {
            // A run of `count` pixels, or `value` pixels given one by one
            // (padded to a whole word).
            const uint64_t pixels = count > 0 ? count : value;
            if (y >= rows || x + pixels > width) return fail(reason, "BMP run-length pixels outside the picture");
            x += pixels;
            if (count == 0) {
                const uint64_t given = bitCount == 8 ? pixels : (pixels + 1) / 2;
                if (!cursor.skip((given + 1) / 2 * 2)) return fail(reason, "BMP run-length pixels run past the end");
            }
        } else if (value == 0) {  // end of a row
            x = 0;
            if (++y > rows) return fail(reason, "BMP run-length pixels outside the picture");
        } else if (value == 1) {  // end of the picture
            return true;
        } else {  // a move right and up
            const uint8_t right = cursor.u8();
            const uint8_t up = cursor.u8();
            if (!cursor.ok()) return fail(reason, "BMP run-length pixels run past the end");
            x += right;
            y += up;
            if (x > width || y > rows) return fail(reason, "BMP run-length pixels outside the picture");
        }
    }
}

// BMP: the file header, a known information header and the pixel rows.
bool checkBmp(std::string_view bytes, std::string* reason) {
    if (bytes.substr(0, 2) != "BM") return fail(reason, "no BMP signature");
    ByteCursor cursor(bytes, 10);
    const uint32_t pixelsAt = cursor.le32();
    const uint32_t infoSize = cursor.le32();
    if (!cursor.ok()) return fail(reason, "BMP header runs past the end");
    int64_t width = 0;
    int64_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    uint32_t paletteEntryBytes = 4;
    if (infoSize == 12) {
        width = cursor.le16();
        height = cursor.le16();
        planes = cursor.le16();
        bitCount = cursor.le16();
        paletteEntryBytes = 3;
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 || infoSize == 108 ||
               infoSize == 124) {
        width = static_cast<int32_t>(cursor.le32());
        height = static_cast<int32_t>(cursor.le32());
        planes = cursor.le16();
        bitCount = cursor.le16();
        compression = cursor.le32();
        cursor.skip(12);  // image size, resolutions
        coloursUsed = cursor.le32();
    } else {
        return fail(reason, "BMP information header of an unknown size");
    }
    if (!cursor.ok() || uint64_t{14} + infoSize > bytes.size()) return fail(reason, "BMP header runs past the end");
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    if (width <= 0 || !sizeAllowed(static_cast<uint64_t>(width), rows)) return fail(reason, "BMP picture size out of range");
    if (planes != 1) return fail(reason, "BMP plane count is not 1");
    const bool depthKnown = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                            bitCount == 32;
    const bool compressionKnown = compression == 0 || (compression == 1 && bitCount == 8) ||
                                  (compression == 2 && bitCount == 4) ||
                                  (compression == 3 && (bitCount == 16 || bitCount == 32));
    if (!depthKnown || !compressionKnown) return fail(reason, "BMP depth or compression unknown");
    const uint64_t tableEntries = bitCount <= 8 ? (coloursUsed != 0 ? coloursUsed : uint64_t{1} << bitCount) : coloursUsed;
    if (bitCount <= 8 && tableEntries > (uint64_t{1} << bitCount)) return fail(reason, "BMP colour table too long");
    const uint64_t masks = compression == 3 && infoSize == 40 ? 12 : 0;
    const uint64_t tableEnd = 14 + uint64_t{infoSize} + masks + tableEntries * paletteEntryBytes;
    if (pixelsAt < 14 + uint64_t{infoSize} || pixelsAt > bytes.size() || (bitCount <= 8 && tableEnd > pixelsAt))
        return fail(reason, "BMP pixels overlap the headers or lie past the end");
    if (compression == 3) {
        // The reader shifts each colour's mask down to its lowest bit: a mask
        // with no bit inside the pixel never gets there.
        ByteCursor masksAt(bytes, 54);
        const uint32_t red = masksAt.le32();
        const uint32_t green = masksAt.le32();
        const uint32_t blue = masksAt.le32();
        const uint32_t alpha = infoSize >= 56 ? masksAt.le32() : 0;
        auto fits = [&](uint32_t mask) { return bitCount == 32 || (mask >> bitCount) == 0; };
        if (!masksAt.ok() || red == 0 || green == 0 || blue == 0 || !fits(red) || !fits(green) || !fits(blue) ||
            !fits(alpha))
            return fail(reason, "BMP colour masks empty or wider than a pixel");
    }
    if (compression == 1 || compression == 2) {
        // Run-length pixels are stored bottom row first only.
        if (height < 0) return fail(reason, "BMP run-length pixels stored top row first");
        return checkBmpRunLength(bytes, pixelsAt, static_cast<uint64_t>(width), rows, bitCount, reason);
    }
    const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
    if (stride * rows > bytes.size() - pixelsAt) return fail(reason, "BMP rows run past the end");
    return true;
}

// TGA: the header, the colour map and the pixels, packets walked when they
// are run-length coded.
bool checkTga(std::string_view bytes, std::string* reason) {
    ByteCursor cursor(bytes);
    const uint8_t idLength = cursor.u8();
    const uint8_t mapType = cursor.u8();
    const uint8_t imageType = cursor.u8();
    cursor.le16();  // first map entry
    const uint16_t mapLength = cursor.le16();
    const uint8_t mapEntryBits = cursor.u8();
    cursor.skip(4);  // origin
    const uint16_t width = cursor.le16();
    const uint16_t height = cursor.le16();
    const uint8_t depth = cursor.u8();
    cursor.u8();  // descriptor
    if (!cursor.ok()) return fail(reason, "TGA header runs past the end");
    const uint8_t baseType = imageType & 7;
    const bool runLength = (imageType & 8) != 0;
    if ((imageType & ~0x0Bu) != 0 || baseType < 1 || baseType > 3) return fail(reason, "TGA image type unknown");
    if (mapType > 1 || (baseType == 1 && mapType != 1)) return fail(reason, "TGA colour map type unknown");
    const bool depthKnown = baseType == 1   ? depth == 8
                            : baseType == 3 ? depth == 8 || depth == 16
                                            : depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (!depthKnown) return fail(reason, "TGA depth unknown");
    if (!sizeAllowed(width, height)) return fail(reason, "TGA picture size out of range");
    if (mapType == 1) {
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            return fail(reason, "TGA colour map entry size unknown");
    }
    const uint64_t mapBytes = mapType == 1 ? uint64_t{mapLength} * ((mapEntryBits + 7u) / 8u) : 0;
    if (!cursor.skip(idLength) || !cursor.skip(mapBytes)) return fail(reason, "TGA colour map runs past the end");
    const uint64_t pixelBytes = (depth + 7u) / 8u;
    const uint64_t pixels = uint64_t{width} * height;
    if (!runLength) {
        if (pixels * pixelBytes > cursor.left()) return fail(reason, "TGA pixels run past the end");
        return true;
    }
    for (uint64_t done = 0; done < pixels;) {
        const uint8_t packet = cursor.u8();
        const uint64_t count = (packet & 0x7Fu) + 1u;
        if (!cursor.ok() || done + count > pixels) return fail(reason, "TGA packet runs past the picture");
        if (!cursor.skip((packet & 0x80) != 0 ? pixelBytes : count * pixelBytes))
            return fail(reason, "TGA packet runs past the end");
        done += count;
    }
    return true;
}

// DDS: the header, the pixel format and the bytes of every level.
bool checkDds(std::string_view bytes, std::string* reason) {
    if (bytes.substr(0, 4) != "DDS ") return fail(reason, "no DDS signature");
    ByteCursor cursor(bytes, 4);
    const uint32_t headerSize = cursor.le32();
    const uint32_t flags = cursor.le32();
    const uint32_t height = cursor.le32();
    const uint32_t width = cursor.le32();
    cursor.le32();  // pitch or linear size
    const uint32_t depthField = cursor.le32();
    const uint32_t mipmapField = cursor.le32();
    cursor.skip(44);  // reserved
    const uint32_t formatSize = cursor.le32();
    const uint32_t formatFlags = cursor.le32();
    const uint32_t fourCc = cursor.le32();
    const uint32_t bitCount = cursor.le32();
    cursor.skip(16);  // channel masks
    cursor.le32();    // caps
    const uint32_t caps2 = cursor.le32();
    cursor.skip(12);
    if (!cursor.ok() || headerSize != 124 || formatSize != 32) return fail(reason, "DDS header damaged");
    // The reader takes the depth when either the flags or the capabilities announce one.
    const uint32_t depth = (flags & 0x800000u) != 0 || (caps2 & 0x200000u) != 0 ? std::max<uint32_t>(depthField, 1) : 1;
    if (!sizeAllowed(width, height, depth)) return fail(reason, "DDS picture size out of range");
    uint32_t longest = std::max({width, height, depth});
    uint32_t levelsAllowed = 1;
    while (longest > 1) {
        longest >>= 1;
        ++levelsAllowed;
    }
    // The count is taken as it stands whether or not the flags announce it.
    const uint32_t levels = std::max<uint32_t>(mipmapField, 1);
    if (levels > levelsAllowed) return fail(reason, "DDS mipmap count too large for its size");
    uint64_t blockBytes = 0;
    uint64_t pixelBytes = bitCount / 8;
    if ((formatFlags & 0x4u) != 0) {
        switch (fourCc) {
        case 0x31545844u:  // DXT1
        case 0x31495441u:  // ATI1
            blockBytes = 8;
            break;
        case 0x32545844u:  // DXT2
        case 0x33545844u:  // DXT3
        case 0x34545844u:  // DXT4
        case 0x35545844u:  // DXT5
        case 0x32495441u:  // ATI2
            blockBytes = 16;
            break;
        // Uncompressed formats that the header names by their format number
        // instead of by bit count and masks.
        case 0x6Fu:  // R16F
            pixelBytes = 2;
            break;
        case 0x72u:  // R32F
            pixelBytes = 4;
            break;
        case 0x24u:  // A16B16G16R16
        case 0x6Eu:  // Q16W16V16U16
        case 0x71u:  // A16B16G16R16F
            pixelBytes = 8;
            break;
        case 0x74u:  // A32B32G32R32F
            pixelBytes = 16;
            break;
        default:
            return fail(reason, "DDS block format unknown");
        }
    } else if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
        return fail(reason, "DDS bit count unknown");
    }
    const uint64_t faces = (caps2 & 0x200u) != 0 ? 6 : 1;
    uint64_t total = 0;
    uint64_t w = width, h = height, d = depth;
    for (uint32_t level = 0; level < levels; ++level) {
        total += blockBytes != 0 ? ((w + 3) / 4) * ((h + 3) / 4) * d * blockBytes : w * h * d * pixelBytes;
        w = std::max<uint64_t>(w / 2, 1);
        h = std::max<uint64_t>(h / 2, 1);
        d = std::max<uint64_t>(d / 2, 1);
    }
    if (total * faces > cursor.left()) return fail(reason, "DDS levels run past the end");
    return true;
}

// SGI: one run-length row, `length` bytes at `at`, decodes to exactly
// `width` values inside its bytes; after them come its zero count or the
// end of its bytes (some writers leave the zero out).
bool sgiRowFits(std::string_view bytes, uint32_t at, uint32_t length, uint32_t width, uint32_t bytesPerValue) {
    if (at < 512 || uint64_t{at} + length > bytes.size()) return false;
    ByteCursor cursor(bytes.substr(0, size_t{at} + length), at);
    uint64_t values = 0;
    for (;;) {
        if (values == width && cursor.left() == 0) return true;
        const uint32_t code = bytesPerValue == 1 ? cursor.u8() : cursor.be16();
        if (!cursor.ok()) return false;
        const uint32_t count = code & 0x7F;
        if (count == 0) return values == width;
        values += count;
        if (values > width) return false;
        if (!cursor.skip((code & 0x80) != 0 ? uint64_t{count} * bytesPerValue : bytesPerValue)) return false;
    }
}

bool checkSgi(std::string_view bytes, std::string* reason) {
    ByteCursor cursor(bytes);
    const uint16_t magic = cursor.be16();
    const uint8_t storage = cursor.u8();
    const uint8_t bytesPerValue = cursor.u8();
    const uint16_t dimension = cursor.be16();
    const uint16_t xSize = cursor.be16();
    const uint16_t ySize = cursor.be16();
    const uint16_t zSize = cursor.be16();
    if (!cursor.ok() || bytes.size() < 512 || magic != 474) return fail(reason, "no SGI header");
    if (storage > 1 || (bytesPerValue != 1 && bytesPerValue != 2) || dimension < 1 || dimension > 3)
        return fail(reason, "SGI storage, value size or dimension unknown");
    // The sizes a dimension leaves unused are 1 (or 0) in a whole file.
    if ((dimension < 3 && zSize > 1) || (dimension < 2 && ySize > 1))
        return fail(reason, "SGI sizes do not match the dimension");
    const uint32_t rows = dimension == 1 ? 1 : ySize;
    const uint32_t channels = dimension == 3 ? zSize : 1;
    if (channels < 1 || channels > 4 || !sizeAllowed(xSize, rows)) return fail(reason, "SGI picture size out of range");
    const uint64_t rowCount = uint64_t{rows} * channels;
    if (storage == 0) {
        if (rowCount * xSize * bytesPerValue > bytes.size() - 512) return fail(reason, "SGI rows run past the end");
        return true;
    }
    ByteCursor starts(bytes, 512);
    if (!starts.skip(rowCount * 8)) return fail(reason, "SGI row tables run past the end");
    ByteCursor lengths(bytes, 512 + static_cast<size_t>(rowCount) * 4);
    starts = ByteCursor(bytes, 512);
    for (uint64_t row = 0; row < rowCount; ++row) {
        const uint32_t at = starts.be32();
        const uint32_t length = lengths.be32();
        if (!sgiRowFits(bytes, at, length, xSize, bytesPerValue)) return fail(reason, "SGI row damaged");
    }
    return true;
}

// The bytes of one value of a TIFF entry's type; 0 for a type the readers
// do not know (they pass over such entries).
uint64_t tiffTypeBytes(uint64_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;     // bytes, text, signed bytes, undefined
    case 3: case 8: return 2;                     // shorts
    case 4: case 9: case 11: case 13: return 4;   // longs, floats, directories
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;  // rationals, doubles, long8s
    default: return 0;
    }
}

// TIFF: the byte order, the version and the first directory, which names
// the picture's width and length and whose entries' values lie inside the
// bytes. The large form (version 43) has offsets and counts of 8 bytes, and
// entries of 20.
bool checkTiff(std::string_view bytes, std::string* reason) {
    const bool little = bytes.substr(0, 2) == "II";
    const bool big = bytes.substr(0, 2) == "MM";
    if (!little && !big) return fail(reason, "no TIFF header");
    ByteCursor cursor(bytes, 2);
    auto u16 = [&](ByteCursor& c) -> uint64_t { return little ? c.le16() : c.be16(); };
    auto u32 = [&](ByteCursor& c) -> uint64_t { return little ? c.le32() : c.be32(); };
    auto u64 = [&](ByteCursor& c) -> uint64_t { return little ? c.le64() : c.be64(); };
    const uint64_t version = u16(cursor);
    const bool large = version == 43;
    if (!cursor.ok() || (version != 42 && !large)) return fail(reason, "no TIFF header");
    if (large && (u16(cursor) != 8 || u16(cursor) != 0 || !cursor.ok())) return fail(reason, "no TIFF header");
    auto offset = [&](ByteCursor& c) { return large ? u64(c) : u32(c); };
    const uint64_t directoryAt = offset(cursor);
    if (!cursor.ok() || directoryAt < cursor.at() || directoryAt > bytes.size())
        return fail(reason, "TIFF directory lies past the end");
    ByteCursor directory(bytes, static_cast<size_t>(directoryAt));
    const uint64_t entries = large ? u64(directory) : u16(directory);
    const uint64_t entryBytes = large ? 20 : 12;
    const uint64_t valueBytes = large ? 8 : 4;
    if (!directory.ok() || entries == 0 || entries > directory.left() / entryBytes ||
        entries * entryBytes + valueBytes > directory.left())
        return fail(reason, "TIFF directory runs past the end");
    uint64_t width = 0;
    uint64_t length = 0;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t tag = u16(directory);
        const uint64_t type = u16(directory);
        const uint64_t count = large ? u64(directory) : u32(directory);
        ByteCursor value = directory;
        ByteCursor place = directory;
        const uint64_t number = type == 3 ? u16(value) : large && type == 16 ? u64(value) : u32(value);
        directory.skip(valueBytes);
        const bool sizeType = type == 3 || type == 4 || (large && type == 16);
        if ((tag == 256 || tag == 257) && (count != 1 || !sizeType)) return fail(reason, "TIFF size entry damaged");
        // Values that do not fit the entry lie elsewhere in the file: a file
        // cut short or of a damaged offset loses them (the reader would go
        // on without the tag, and show the picture without what it says).
        const uint64_t unit = tiffTypeBytes(type);
        if (unit != 0 && count > valueBytes / unit) {
            const uint64_t at = offset(place);
            if (count > bytes.size() / unit || at > bytes.size() || count * unit > bytes.size() - at)
                return fail(reason, "TIFF directory entry's values lie past the end");
        }
        if (tag == 256) width = number;
        if (tag == 257) length = number;
    }
    if (!sizeAllowed(width, length)) return fail(reason, "TIFF picture size out of range");
    if (!codedPixelsFitFile(width * length, bytes.size())) return fail(reason, "TIFF picture larger than its file can hold");
    return true;
}

}  // namespace

bool checkImageBytes(std::string_view extension, std::string_view bytes, std::string* reason) {
    if (extension == "png") return checkPng(bytes, reason);
    if (extension == "jpg" || extension == "jpeg") return checkJpeg(bytes, reason);
    if (extension == "gif") return checkGif(bytes, reason);
    if (extension == "bmp") return checkBmp(bytes, reason);
    if (extension == "tga") return checkTga(bytes, reason);
    if (extension == "dds") return checkDds(bytes, reason);
    if (extension == "rgb") return checkSgi(bytes, reason);
    if (extension == "tif" || extension == "tiff") return checkTiff(bytes, reason);
    return fail(reason, "no check for pictures of this kind");
}

}  // namespace platform
