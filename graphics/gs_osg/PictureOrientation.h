#pragma once

#include "graphics/VistacoreExport.h"

#include <osg/Image>
#include <osg/ref_ptr>

#include <string_view>

namespace scenefiles {

// The orientation a camera or scanner recorded for its picture (the EXIF and
// TIFF orientation tag, 274): how the stored rows and columns are to be
// turned to show the picture as it was taken. 1 is as stored; 2 mirrored
// left to right; 3 turned half round; 4 mirrored top to bottom; 5 mirrored
// along the falling diagonal; 6 turned a quarter clockwise; 7 mirrored along
// the rising diagonal; 8 turned a quarter counter-clockwise.
// The orientation of a JPEG picture (from its Exif segment before the first
// scan) or a TIFF picture (from its first directory), for `extension`
// ("jpg", "jpeg", "tif", "tiff"); 1 for other kinds, for a picture that
// records none or a value outside 1 to 8, and for a record that runs past
// the bytes.
VISTACORE_API int recordedOrientation(std::string_view extension, std::string_view bytes);

// The orientation recorded in a TIFF structure (a TIFF file, or the body of
// an Exif segment after its "Exif\0\0"); 1 when none is recorded or the
// record is out of range or runs past the bytes.
VISTACORE_API int tiffOrientation(std::string_view tiff);

// A copy of `image` turned as `orientation` says, so that it shows as taken
// (a quarter turn swaps its width and height); the image's origin, pixel
// format and file name are kept. Null when the orientation is 1 or unknown
// and when the image is not one plane of whole bytes a pixel (then it is
// shown as stored).
VISTACORE_API osg::ref_ptr<osg::Image> orientedImage(const osg::Image& image, int orientation);

}  // namespace scenefiles
