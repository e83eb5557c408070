#include "graphics/gs_osg/TiffPictureReader.h"

#include "platform/os/ImageBytesCheck.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace scenefiles {

namespace {

// The bytes the library reads from, and where it reads.
struct MemoryFile {
    std::string_view bytes;
    toff_t at = 0;
};

tmsize_t readSome(thandle_t handle, void* to, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->at >= file->bytes.size()) return 0;
    const size_t count = std::min<size_t>(static_cast<size_t>(size), file->bytes.size() - file->at);
    std::memcpy(to, file->bytes.data() + file->at, count);
    file->at += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t size = file->bytes.size();
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->at;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    // An offset past the bytes is kept; reads there answer nothing.
    if (offset > ~toff_t{0} - base) return static_cast<toff_t>(-1);
    file->at = base + offset;
    return file->at;
}

int closeNothing(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

// Keeps the library's first error text; warnings are dropped. Both are
// kept from the library's default handlers, which print to the terminal.
int keepError(TIFF*, void* userData, const char* module, const char* format, va_list arguments) {
    auto* reason = static_cast<std::string*>(userData);
    if (!reason->empty()) return 1;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    *reason = std::string("TIFF library: ") + (module ? module : "") + ": " + text;
    return 1;
}
int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool fail(std::string* reason, const std::string& text) {
    if (reason && reason->empty()) *reason = text;
    return false;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The largest block the library may allocate at once for its own buffers
// (a strip or tile of a picture of the largest size).
constexpr tmsize_t kMaxLibraryAllocation = tmsize_t{512} << 20;

// The TIFF of `file`, opened by the library with its messages kept in
// `libraryError` (warnings dropped); null when it does not open.
std::unique_ptr<TIFF, TiffCloser> openTiff(MemoryFile& file, std::string& libraryError) {
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &libraryError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
    // "m": the bytes are read through readSome, never mapped.
    return std::unique_ptr<TIFF, TiffCloser>(TIFFClientOpenExt("picture", "rm", &file, readSome, refuseWrite, seekTo,
                                                               closeNothing, sizeOf, mapNothing, unmapNothing,
                                                               options.get()));
}

}  // namespace

bool tiffOfWholeNumbersOf32Bits(std::string_view bytes) {
    std::string libraryError;
    MemoryFile file{bytes};
    const std::unique_ptr<TIFF, TiffCloser> tiff = openTiff(file, libraryError);
    if (!tiff) return false;
    uint16_t bits = 1, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
    return bits == 32 && (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT);
}

osg::ref_ptr<osg::Image> tiffLibraryDecodedImage(std::string_view bytes, std::string* reason) {
    std::string libraryError;
    MemoryFile file{bytes};
    std::unique_ptr<TIFF, TiffCloser> tiff = openTiff(file, libraryError);
    const auto refused = [&](const std::string& what) {
        fail(reason, libraryError.empty() ? what : libraryError);
        return nullptr;
    };
    if (!tiff) return refused("TIFF not opened");
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return refused("TIFF without its picture's size");
    if (width == 0 || height == 0 || width > platform::kMaxImageSide || height > platform::kMaxImageSide ||
        uint64_t{width} * height > platform::kMaxImagePixels)
        return refused("TIFF picture size out of range");
    // Coded pixels take some bytes of the file however well they pack: a
    // few bytes claiming a picture of millions of pixels are refused before
    // its gigabyte is set aside.
    if (!platform::codedPixelsFitFile(uint64_t{width} * height, bytes.size()))
        return refused("TIFF picture larger than its file can hold");
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tiff.get(), why)) return refused(std::string("TIFF of a form not decoded: ") + why);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
    uint16_t extraSamples = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraSamples, &extraKinds);
    const bool alpha = extraSamples > 0;

    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t{width} * height);
    } catch (const std::bad_alloc&) {
        return refused("TIFF picture too large for the memory");
    }
    // Asked for in the orientation the file records, the rows come as
    // stored, first stored row first; the recorded orientation is applied
    // afterwards, as for every picture. A picture decoded in part is refused.
    // The library reports some sound files' quirks as errors and goes on;
    // it fails the call for pixels it cannot read.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), orientation, 1))
        return refused("TIFF pixels damaged");

    osg::ref_ptr<osg::Image> image = new osg::Image();
    image->allocateImage(static_cast<int>(width), static_cast<int>(height), 1, alpha ? GL_RGBA : GL_RGB,
                         GL_UNSIGNED_BYTE);
    if (!image->data()) return refused("TIFF picture too large for the memory");
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t* from = raster.data() + size_t{row} * width;
        unsigned char* to = image->data(0, static_cast<int>(height - 1 - row));
        for (uint32_t x = 0; x < width; ++x) {
            *to++ = static_cast<unsigned char>(TIFFGetR(from[x]));
            *to++ = static_cast<unsigned char>(TIFFGetG(from[x]));
            *to++ = static_cast<unsigned char>(TIFFGetB(from[x]));
            if (alpha) *to++ = static_cast<unsigned char>(TIFFGetA(from[x]));
        }
    }
    return image;
}

}  // namespace scenefiles
