/*
 * Converts a QImage into one memory block laid out as a BMP without its 14-byte file header, and
 * back. The capture functions go through BitmapToDib, which fills the block that the size getters,
 * Paint and WriteBmp read. Painting rebuilds a QImage by putting a file header before the block
 * and letting Qt's BMP reader decode it, while WriteBmp puts the same kind of header in front for
 * a file.
 */
#include "drawing/view/DibImage.h"

#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <QImage>
#include <QPainter>

#include <cstring>

namespace drawing {

namespace {

constexpr int kInfoHeaderSize = 40;

void putDibU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

void putDibU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t getDibU32(const std::vector<uint8_t>& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(in[at + size_t(i)]) << (8 * i);
    return v;
}

// Indexed images with at most 16 colours are packed to 4 bits, although the QImage itself holds
// one byte per pixel.
int bitCountOf(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Mono: return 1;
    case QImage::Format_Indexed8: return image.colorCount() <= 16 ? 4 : 8;
    case QImage::Format_RGB888: return 24;
    default: return 32;
    }
}

// Rounds the row's bits up to a multiple of 32. A 24-bit row of 5 pixels has 120 bits, which
// becomes 128 bits or 16 bytes.
size_t rowBytes(int width, int bitCount) { return size_t(((int64_t(width) * bitCount + 31) & ~int64_t(31)) / 8); }

}  // namespace

int DibImage::ColourCount(int bitCount) {
    if (bitCount == 16 || bitCount == 24) return 0;
    // The remainder makes 32 bits shift by 0, which gives the single entry counted for that depth.
    const uint64_t n = uint64_t(1) << (bitCount % 32);
    return n > 256 ? 0 : int(n);
}

int DibImage::FromDcArea(const platform::draw::DrawContext& dc, const platform::draw::Rect& rect) {
    const QImage* pixels = dc.image();
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (pixels == nullptr || w <= 0 || h <= 0) return 0;
    QImage area(w, h, QImage::Format_RGB32);
    // Where the context's image is smaller than the requested size, the rest stays black.
    area.fill(Qt::black);
    {
        // The block ends the painter before the image is read.
        QPainter p(&area);
        p.drawImage(0, 0, *pixels, 0, 0, w, h);
    }
    return BitmapToDib(area, 0) ? 1 : 0;
}

int DibImage::FromBitmap(const platform::draw::DrawContext&, const platform::draw::Bitmap& bitmap) {
    if (bitmap.image() == nullptr) return 0;
    return BitmapToDib(*bitmap.image(), 0) ? 1 : 0;
}

// The new block is built aside and moved into m_dib only at the end, so a refused image leaves the
// earlier DIB in place.
bool DibImage::BitmapToDib(const QImage& source, int compression) {
    if (compression == 3 || source.isNull()) return false;
    const int bits = bitCountOf(source);
    QImage image = source;
    if (bits == 32) image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int colours = ColourCount(bits);
    const size_t stride = rowBytes(w, bits);
    const size_t imageSize = stride * size_t(h);
    const size_t headerBlock = size_t(kInfoHeaderSize + 4 * colours);
    // The zero fill matters: it supplies the row padding, the reserved bytes and the header fields
    // not set below, and the 4-bit packing ORs into it.
    std::vector<uint8_t> dib(headerBlock + imageSize, 0);
    putDibU32(dib, 0, kInfoHeaderSize);
    putDibU32(dib, 4, uint32_t(w));
    putDibU32(dib, 8, uint32_t(h));
    putDibU16(dib, 12, 1);
    putDibU16(dib, 14, uint32_t(bits));
    putDibU32(dib, 16, uint32_t(compression));
    putDibU32(dib, 20, uint32_t(imageSize));
    const QList<QRgb> table = image.colorTable();
    // Entries beyond the image's own table become black. At 32 bits the one counted entry is left
    // zero.
    for (int i = 0; i < colours && bits <= 8; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        const size_t at = size_t(kInfoHeaderSize + 4 * i);
        dib[at] = uint8_t(qBlue(c));
        dib[at + 1] = uint8_t(qGreen(c));
        dib[at + 2] = uint8_t(qRed(c));
    }
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up: with h = 10, image row 0 goes to stored row 9.
        uint8_t* row = dib.data() + headerBlock + size_t(h - 1 - y) * stride;
        const uchar* line = image.constScanLine(y);
        if (bits == 32) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = reinterpret_cast<const QRgb*>(line)[x];
                row[4 * x] = uint8_t(qBlue(c));
                row[4 * x + 1] = uint8_t(qGreen(c));
                row[4 * x + 2] = uint8_t(qRed(c));
            }
        } else if (bits == 24) {
            for (int x = 0; x < w; ++x) {
                // Format_RGB888 holds red, green, blue in memory, while the DIB wants blue first.
                row[3 * x] = line[3 * x + 2];
                row[3 * x + 1] = line[3 * x + 1];
                row[3 * x + 2] = line[3 * x];
            }
        } else if (bits == 8 || bits == 1) {
            // The two row lengths may differ, so the shorter one bounds the copy.
            std::memcpy(row, line, std::min(stride, size_t(image.bytesPerLine())));
        } else {
            // Two pixels share a byte, the left one in the high half: indices 3 and 10 give 0x3A.
            for (int x = 0; x < w; ++x) row[x / 2] |= uint8_t((line[x] & 0x0F) << (x % 2 == 0 ? 4 : 0));
        }
    }
    m_dib = std::move(dib);
    return true;
}

int DibImage::Width() const { return m_dib.empty() ? 0 : int(getDibU32(m_dib, 4)); }

int DibImage::Height() const { return m_dib.empty() ? 0 : int(getDibU32(m_dib, 8)); }

QImage DibImage::ToImage() const {
    if (m_dib.empty()) return {};
    QByteArray bmp;
    const std::string header(14, '\0');
    bmp.append(header.data(), 14);
    bmp.append(reinterpret_cast<const char*>(m_dib.data()), qsizetype(m_dib.size()));
    const int colours = ColourCount(int(m_dib[14]) | int(m_dib[15]) << 8);
    // The reader finds the pixels by this offset, so it must count the colour table: 54 for 24
    // bits, 58 for 32 bits because of its one entry.
    const uint32_t offset = uint32_t(kInfoHeaderSize + 4 * colours + 14);
    bmp[0] = 'B';
    bmp[1] = 'M';
    for (int i = 0; i < 4; ++i) {
        bmp[2 + i] = char(uint8_t(uint32_t(bmp.size()) >> (8 * i)));
        bmp[10 + i] = char(uint8_t(offset >> (8 * i)));
    }
    return QImage::fromData(bmp, "BMP");
}

int DibImage::Paint(platform::draw::DrawContext& dc, const platform::draw::Rect& target,
                    const platform::draw::Rect& source) const {
    const QImage image = ToImage();
    QPainter* painter = dc.painter();
    if (image.isNull() || painter == nullptr) return 0;
    const QRect from(source.left, source.top, source.right - source.left, source.bottom - source.top);
    const QRect to(target.left, target.top, target.right - target.left, target.bottom - target.top);
    // Equal sizes are copied pixel for pixel without smoothing. Otherwise the smoothing hint is
    // set between save and restore, so the caller's painter keeps its own hints.
    if (from.size() == to.size()) {
        painter->drawImage(to.topLeft(), image, from);
        return image.height();
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(to, image, from);
    painter->restore();
    return from.height();
}

int DibImage::WriteBmp(const char* path) const {
    if (m_dib.empty() || path == nullptr) return 0;
    const int colours = ColourCount(int(m_dib[14]) | int(m_dib[15]) << 8);
    std::vector<uint8_t> file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    putDibU32(file, 2, uint32_t(m_dib.size() + 14));
    // The first field of the block is the header size, 40. An 8-bit DIB thus has its pixels at 40
    // + 1024 + 14 = 1078.
    putDibU32(file, 10, uint32_t(getDibU32(m_dib, 0) + 4 * uint32_t(colours) + 14));
    file.insert(file.end(), m_dib.begin(), m_dib.end());
    const std::string bytes(file.begin(), file.end());
    return platform::writeFileReplacing(std::filesystem::path(platform::ansiPathToUtf8(path)), bytes) ? 1 : 0;
}

}  // namespace drawing
