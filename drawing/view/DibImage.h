#pragma once

// DibImage: a device-independent bitmap held in memory as the system's BMP
// files carry it (a 40-byte info header, the colour table, the pixel rows
// bottom-up, each padded to 4 bytes): captured from a drawing context,
// painted onto one and written as a BMP file.

#include "platform/draw/DrawContext.h"

#include <cstdint>
#include <vector>

class QImage;

namespace drawing {

class DibImage {
public:
    // Copies the rectangle's width and height of pixels from the context's
    // top-left corner (the rectangle's origin is not used); 1 when a DIB
    // was made (the context must have readable pixels).
    int FromDcArea(const platform::draw::DrawContext& dc, const platform::draw::Rect& rect);
    // The DIB of the bitmap; 1 when one was made.
    int FromBitmap(const platform::draw::DrawContext& dc, const platform::draw::Bitmap& bitmap);
    // Makes the DIB of the image at its own bit count (1, 4, 8, 24 or 32;
    // other formats as 32 bits); false for compression 3 (bit fields) or an
    // empty image.
    bool BitmapToDib(const QImage& image, int compression);
    // Draws the DIB's source rectangle into the destination rectangle:
    // copied when both have one size, else stretched. The number of scan
    // lines drawn; 0 without a DIB.
    int Paint(platform::draw::DrawContext& dc, const platform::draw::Rect& target,
              const platform::draw::Rect& source) const;
    int Width() const;
    int Height() const;
    // Writes the BMP file ("BM", size, offset of the bits, then the DIB);
    // 0 without a DIB or when the file cannot be written (an old file then
    // stays as it was), else 1. The path is GBK.
    int WriteBmp(const char* path) const;
    // Frees the DIB.
    void Release() { m_dib.clear(); }
    void Free() { Release(); }

    // The DIB memory block: info header, colour table and bits.
    const std::vector<uint8_t>& Block() const { return m_dib; }

    // The number of colour-table entries of a bit count: 2, 16, 256 for 1,
    // 4, 8 bits, 1 for 32 bits, 0 for 16 and 24 bits.
    static int ColourCount(int bitCount);

private:
    QImage ToImage() const;

    std::vector<uint8_t> m_dib;
};

}  // namespace drawing
