#pragma once

#include "database/RkGiImageOperate.h"
#include "graphics/VistacoreExport.h"

#include <string>

// The picture operations of the graphics system, which the database's images
// call through RkGiImageOperate. A picture handle is an osg::Image; the
// handles that readImage, copyIntoNewImage and decodeData answer carry one
// reference for the caller, who gives it back with releaseImage. Byte buffers
// handed out come from acdbAlloc and go back with freeData. Every file passes
// the image allow-list of the graphics system (SceneFileGate.h). The one
// instance lives with the graphics utilities that hand it out.
class VISTACORE_API RkVistacoreImageOperate : public RkGiImageOperate {
public:
    // The status of a file that cannot be read (missing, empty, refused).
    static constexpr Vand::ErrorStatus kUnreadableFile = static_cast<Vand::ErrorStatus>(503);

    RkVistacoreImageOperate() = default;
    ~RkVistacoreImageOperate() override = default;

    // The picture of the file, or null when it cannot be read or is refused.
    RkGiImageHandle readImage(const char* path) override;
    // Writes the picture, encoded by the path's extension; false for a null
    // picture or a refused or failed write.
    bool writeImageToFile(RkGiImageHandle image, const char* path) override;
    // Rescales the picture in place; nothing for a null picture, sizes below 1
    // or a volume.
    void scaleImage(RkGiImageHandle image, int s, int t, int r) override;
    // s, t and r of the picture; false and outputs untouched for null.
    bool imageDimensions(RkGiImageHandle image, int& s, int& t, int& r) override;
    // A new picture holding the source copied in at the offsets; null for a
    // null source.
    RkGiImageHandle copyIntoNewImage(RkGiImageHandle image, int s, int t, int r) override;
    // The image-bytes record: a uint32 count and that many bytes, in a new
    // buffer (null for 0 bytes). eInvalidInput for a null filer, and for a
    // count beyond the bytes left (the filer then fails, nothing is allocated).
    Vand::ErrorStatus readImageData(RkDbFiler* filer, unsigned char*& data, uint32_t& length) override;
    Vand::ErrorStatus writeImageData(RkDbFiler* filer, const unsigned char* data, uint32_t length) override;
    // The whole file in a new buffer; kUnreadableFile and no buffer when it is
    // empty, missing, too large or refused.
    Vand::ErrorStatus readFileData(const char* path, unsigned char*& data, uint32_t& length) override;
    // The whole file named by the picture's file name; an empty file gives eOk
    // and no buffer, a file that cannot be read kUnreadableFile, a null
    // picture eInvalidInput.
    Vand::ErrorStatus readImageFileData(RkGiImageHandle image, unsigned char*& data, uint32_t& length) override;
    // Names the picture (when not null); answers eInvalidInput in every case.
    Vand::ErrorStatus setImageFileName(RkGiImageHandle image, const char* name) override;
    // Decodes the bytes by the path's extension and writes the picture there;
    // false without data, reader or picture, or when the write fails.
    bool decodeDataToFile(const unsigned char* data, uint32_t length, const char* path) override;
    // Decodes the bytes by the extension of the current name and names the
    // picture after it; null without data, reader or picture.
    RkGiImageHandle decodeData(const unsigned char* data, uint32_t length) override;
    bool writeImage(RkGiImageHandle image, const std::string& path) override;
    // Gives back the caller's reference and sets the handle to null.
    void releaseImage(RkGiImageHandle& image) override;
    void freeData(unsigned char*& data) override;
    // Width and height (both 0 first); false for a null picture.
    bool imageSize(RkGiImageHandle image, int& s, int& t) override;
    // Reads one byte: `object` is the filer, `value` the uint8_t it fills.
    // The filer's status, or -2 when either is null.
    int forwardToObject(void* object, void* value) override;
    // The name whose extension chooses the decoder of decodeData.
    const char* currentName() override { return mStoredPath.c_str(); }
    void setCurrentName(const char* name) override { mStoredPath = name ? name : ""; }

private:
    std::string mStoredPath;
};
