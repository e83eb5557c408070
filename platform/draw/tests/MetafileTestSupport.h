#pragma once

// Metafiles made in the tests: records with bitmaps and regions written word
// by word, device-independent bitmaps made from a QImage, and a comparison
// of two pictures that forgives edges moved by a pixel or two.

#include "platform/draw/Bitmap.h"
#include "platform/draw/Metafile.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace drawtest {

using platform::draw::Metafile;
using platform::draw::MetafileRecord;

// The file bytes of a metafile holding `records`.
inline std::string wmfOf(std::vector<MetafileRecord> records) {
    Metafile picture;
    picture.records() = std::move(records);
    return picture.toBytes();
}

inline void appendWord(std::vector<int32_t>& params, uint32_t v) { params.push_back(int32_t(int16_t(uint16_t(v)))); }

inline void appendDword(std::vector<int32_t>& params, uint32_t v) {
    appendWord(params, v & 0xFFFF);
    appendWord(params, v >> 16);
}

// Bytes packed two to a word, low byte first, the last word padded with 0.
inline void appendBytes(std::vector<int32_t>& params, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const uint32_t low = uint8_t(bytes[i]);
        const uint32_t high = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        appendWord(params, low | high << 8);
    }
}

inline void putLe(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// A device-independent bitmap of `picture` with a 40-byte header: 24 bits
// per pixel (blue, green, red), or 8 or 1 bits with the picture's colour
// table (an indexed or one-bit picture). Rows run bottom-up unless `topDown`.
inline std::string dibOf(const QImage& picture, int bits, bool topDown = false) {
    const int width = picture.width();
    const int height = picture.height();
    const QList<QRgb> table = bits <= 8 ? picture.colorTable() : QList<QRgb>();
    const int stride = (width * bits + 31) / 32 * 4;
    std::string out;
    putLe(out, 40, 4);
    putLe(out, uint32_t(width), 4);
    putLe(out, uint32_t(topDown ? -height : height), 4);
    putLe(out, 1, 2);
    putLe(out, uint32_t(bits), 2);
    putLe(out, 0, 4);                          // uncompressed
    putLe(out, uint32_t(stride * height), 4);  // image bytes
    putLe(out, 0, 8);                          // resolution
    putLe(out, uint32_t(table.size()), 4);     // colours used
    putLe(out, 0, 4);
    for (QRgb c : table) {
        out.push_back(char(qBlue(c)));
        out.push_back(char(qGreen(c)));
        out.push_back(char(qRed(c)));
        out.push_back('\0');
    }
    for (int r = 0; r < height; ++r) {
        const int y = topDown ? r : height - 1 - r;
        std::string row;
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                const QRgb c = picture.pixel(x, y);
                row.push_back(char(qBlue(c)));
                row.push_back(char(qGreen(c)));
                row.push_back(char(qRed(c)));
            } else if (bits == 8) {
                row.push_back(char(picture.pixelIndex(x, y)));
            } else if (x % 8 == 0) {
                uint32_t packed = 0;
                for (int b = 0; b < 8 && x + b < width; ++b) packed |= uint32_t(picture.pixelIndex(x + b, y)) << (7 - b);
                row.push_back(char(packed));
            }
        }
        row.resize(std::size_t(stride), '\0');
        out += row;
    }
    return out;
}

// A run-length encoded bitmap (8 or 4 bits) of an indexed picture: each row
// bottom-up as runs of equal pixels, an end of row after each, an end of
// picture after the last.
inline std::string runLengthDib(const QImage& picture, int bits) {
    std::string dib = dibOf(picture, 8).substr(0, 40 + 4 * std::size_t(picture.colorCount()));
    dib[14] = char(bits);
    dib[16] = char(bits == 8 ? 1 : 2);  // BI_RLE8, BI_RLE4
    for (int y = picture.height() - 1; y >= 0; --y) {
        int x = 0;
        while (x < picture.width()) {
            const int index = picture.pixelIndex(x, y);
            int run = 1;
            while (x + run < picture.width() && picture.pixelIndex(x + run, y) == index && run < 255) ++run;
            dib += char(run);
            dib += char(bits == 8 ? index : index << 4 | index);
            x += run;
        }
        dib += std::string("\0\0", 2);
    }
    dib += std::string("\0\1", 2);
    return dib;
}

// The pixels of `a` for which no pixel within `radius` (in x and y) of the
// same place in `b` has nearly the same colour.
inline int unmatchedPixels(const QImage& a, const QImage& b, int radius) {
    const auto near = [](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) <= 24 && std::abs(qGreen(p) - qGreen(q)) <= 24 &&
               std::abs(qBlue(p) - qBlue(q)) <= 24;
    };
    int unmatched = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            bool found = false;
            for (int dy = -radius; dy <= radius && !found; ++dy) {
                for (int dx = -radius; dx <= radius && !found; ++dx) {
                    const int u = x + dx;
                    const int v = y + dy;
                    found = u >= 0 && v >= 0 && u < b.width() && v < b.height() && near(p, b.pixel(u, v));
                }
            }
            if (!found) ++unmatched;
        }
    }
    return unmatched;
}

// True when each picture matches the other within `radius` pixels.
inline bool matchWithin(const QImage& a, const QImage& b, int radius) {
    return a.size() == b.size() && unmatchedPixels(a, b, radius) == 0 && unmatchedPixels(b, a, radius) == 0;
}

}  // namespace drawtest
