#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Image>
#include <osg/ref_ptr>

#include <string>
#include <string_view>

namespace scenefiles {

// The picture of TIFF bytes decoded by the TIFF library's full-colour
// interface, for the TIFFs the scene library's reader does not decode:
// 1, 2 and 4 bits a sample (bilevel scans, of any photometric
// interpretation, uncompressed, PackBits, LZW or CCITT G3/G4 coded; grey and
// palette pictures of few colours), CMYK and tiled pictures. The first
// directory's picture, as stored (its recorded orientation not applied),
// bottom row first, RGB or, when the file holds an alpha sample, RGBA.
// Null, with what failed in `reason` (English, for the log), when the bytes
// hold no picture that interface decodes whole, or one of more pixels than
// a picture may have or than 16384 a byte of the file (2^24 at least).
VISTACORE_API osg::ref_ptr<osg::Image> tiffLibraryDecodedImage(std::string_view bytes, std::string* reason = nullptr);

// Whether the first directory of TIFF bytes holds whole-number samples of
// 32 bits (unsigned or signed, as scientific and map rasters store counts
// and classes). The scene library's TIFF reader takes every 32-bit sample
// for a float, so such a picture decoded to meaningless values; the TIFF
// library's full-colour interface decodes none of them.
VISTACORE_API bool tiffOfWholeNumbersOf32Bits(std::string_view bytes);

}  // namespace scenefiles
