#pragma once

#include "platform/os/PlatformOsExport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// True when `bytes` hold a picture of the kind `extension` names ("png",
// "jpg"/"jpeg", "gif", "bmp", "tga", "dds", "rgb", "tif"/"tiff") whose
// structure the scene library's picture reader of that kind can be given:
// the picture's size is at least one pixel, at most kMaxImageSide on a side
// and kMaxImagePixels in all, and every part the reader sizes a buffer from
// or walks lies inside the bytes:
// - PNG: the signature, then chunks that fit the bytes and match their CRC,
//   of four-letter types and no unknown critical one, IHDR first with a
//   valid depth and colour type, at least one IDAT, IEND, and the data of
//   the first run of IDAT chunks inflating to a stream that ends whole and
//   holds every row (of every interlace pass) with a filter type of 0 to 4
//   (what follows the last row is not looked at);
// - JPEG: SOI, marker segments inside the bytes (bytes left between two
//   passed over, as the reader passes them), one frame header with 1 to 4
//   components before the first scan, scans of the frame's components (in a
//   sequential picture each component in one scan), whole Huffman,
//   quantization, arithmetic conditioning and restart interval segments, no
//   reserved marker and none of hierarchical pictures, EOI, and no more
//   pixels than the bytes can hold (codedPixelsFitFile);
// - GIF: a known version, colour tables inside the bytes, extensions and
//   images of whole sub-blocks up to the trailer (graphic control, plain
//   text and application extensions opening with their header), at least
//   one image, every image inside the logical screen, with a colour table
//   and a code size of 2 to 8 bits, and the images at most kMaxImagePixels
//   screen pixels in all (the reader keeps each as a frame of the screen's
//   size), and each image's coded pixels decoding to all its pixels: no code
//   beyond the table built so far, neither the end code nor the end of the
//   data before the last pixel (what follows the last pixel is not looked
//   at);
// - BMP: a known header size, one plane, a known depth and compression, the
//   palette before the pixels, colour masks (of bit fields) that are not
//   empty and lie inside a pixel, and uncompressed rows inside the bytes;
//   run-length pixels stored bottom row first, every packet inside the bytes
//   and the picture (no run past its row), up to the end-of-bitmap code;
// - TGA: a known image type and depth, the colour map before the pixels and
//   the pixels (or run-length packets, none running past the picture) inside
//   the bytes;
// - DDS: the header and pixel format sizes, a known block format, format
//   number (the float and 16-bit formats) or bit count, a mipmap count the
//   size allows and every level inside the bytes;
// - RGB (SGI): the magic number, 1 or 2 bytes a channel, 1 to 4 channels,
//   rows inside the bytes, each run-length row decoding to exactly its width
//   within its bytes (then its zero count or its end);
// - TIFF: the byte order mark and 42 (or 43 with offsets of 8 bytes, the
//   large form), the first directory inside the bytes with the picture's
//   width and length, every entry's values inside the bytes, and no more
//   pixels than the bytes can hold (codedPixelsFitFile).
// Otherwise false, with what failed in `reason` (English, for the log).
// Another extension answers false too.
PLATFORM_OS_API bool checkImageBytes(std::string_view extension, std::string_view bytes, std::string* reason = nullptr);

// The longest side a picture may have, in pixels.
inline constexpr uint32_t kMaxImageSide = 32768;
// The most pixels a picture may have (a 16384 by 16384 texture).
inline constexpr uint64_t kMaxImagePixels = uint64_t{16384} * 16384;
// The most pixels a JPEG or TIFF may claim a byte of its file, and the
// pixels any such picture may claim. Coded pixels take some bytes of the
// file however well they pack (a JPEG's Huffman codes at least a bit for
// every 64 pixels, a G4 scan of a drawing some hundreds of pixels a byte;
// only a nearly blank page of more than 2^24 pixels packs tighter): a file
// of a few bytes claiming millions of pixels is refused before a reader sets
// the picture's gigabyte aside and fills it with nothing.
inline constexpr uint64_t kMaxCodedPixelsPerByte = 16384;
inline constexpr uint64_t kMinCodedPixelsAllowed = uint64_t{1} << 24;
// Whether `pixels` pixels may be claimed by a JPEG or TIFF of `fileBytes` bytes.
inline bool codedPixelsFitFile(uint64_t pixels, uint64_t fileBytes) {
    return pixels <= kMinCodedPixelsAllowed ||
           (pixels + kMaxCodedPixelsPerByte - 1) / kMaxCodedPixelsPerByte <= fileBytes;
}

}  // namespace platform
