#pragma once

// The pictures that metafile records carry: device-independent bitmaps (a
// BITMAPCOREHEADER or BITMAPINFOHEADER, its colour table, then the pixel
// rows) and the older device-dependent bitmaps (a 10-byte Bitmap16 head and
// its rows). Every size, count and row is checked against the bytes the
// record holds before anything is made; pictures larger than
// kMaxMetafileBitmapPixels are refused.

#include "platform/draw/DrawTypes.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::draw {

// The most pixels a picture of a metafile may have (a 32-bit colour copy of
// it stays under 128 MiB).
inline constexpr int64_t kMaxMetafileBitmapPixels = int64_t(1) << 25;

// How the colour table of a device-independent bitmap is given.
inline constexpr int DIB_RGB_COLORS = 0;  // RGBQUAD (or RGBTRIPLE) entries
inline constexpr int DIB_PAL_COLORS = 1;  // 16-bit indices into the selected logical palette

// A decoded picture, its rows top-down whatever the order of the file.
struct MetafileBitmap {
    QImage image;
    bool bottomUp = false;  // the file held the rows bottom-up
};

// Decodes a device-independent bitmap: 1, 4, 8, 16, 24 or 32 bits per
// pixel, uncompressed, with bit-field masks, or run-length encoded (8 and 4
// bits). `palette` resolves DIB_PAL_COLORS tables (indices beyond it are
// black). Null for anything malformed, truncated, too large or of a kind
// not listed (JPEG and PNG contents among them).
std::optional<MetafileBitmap> decodeDib(std::string_view bytes, int colorUsage, std::span<const ColorRef> palette);

// Decodes a Bitmap16 (type, width, height, bytes per row, planes, bits per
// pixel, then the rows top-down): 1 bit per pixel with 0 as `zeroColor` and
// 1 as `oneColor`, or 24 and 32 bits (blue, green, red). Null otherwise.
std::optional<QImage> decodeBitmap16(std::string_view bytes, ColorRef zeroColor, ColorRef oneColor);

}  // namespace platform::draw
