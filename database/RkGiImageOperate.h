#pragma once

#include "database/MurovantexExport.h"
#include "runtime/VandErrorStatus.h"

#include <cstdint>
#include <string>

class RkDbFiler;

// A decoded picture of the graphics system; opaque here.
typedef void* RkGiImageHandle;

// The picture operations that the graphics system implements and images call.
// Names and paths are narrow texts in the ANSI code page; data buffers are on
// the C heap (allocated with acdbAlloc, freed with acdbFree).
class MUROVANTEX_API RkGiImageOperate {
public:
    RkGiImageOperate() = default;
    RkGiImageOperate(const RkGiImageOperate&) {}
    RkGiImageOperate& operator=(const RkGiImageOperate&) { return *this; }
    virtual ~RkGiImageOperate() = default;

    // 1: the picture decoded from the file, null when it cannot be read.
    virtual RkGiImageHandle readImage(const char* path) = 0;
    // 2: writes the picture to the path.
    virtual bool writeImageToFile(RkGiImageHandle image, const char* path) = 0;
    // 3: scales the picture to s x t x r pixels.
    virtual void scaleImage(RkGiImageHandle image, int s, int t, int r) = 0;
    // 4: the picture's dimensions; false for a null picture.
    virtual bool imageDimensions(RkGiImageHandle image, int& s, int& t, int& r) = 0;
    // 5: a new picture holding a copy of the given one at the offset; null for null.
    virtual RkGiImageHandle copyIntoNewImage(RkGiImageHandle image, int s, int t, int r) = 0;
    // 6-7: a uint32 length and that many bytes; eInvalidInput for a null filer.
    virtual Vand::ErrorStatus readImageData(RkDbFiler* filer, unsigned char*& data, uint32_t& length) = 0;
    virtual Vand::ErrorStatus writeImageData(RkDbFiler* filer, const unsigned char* data, uint32_t length) = 0;
    // 8: the whole file in memory; 503 for an empty file.
    virtual Vand::ErrorStatus readFileData(const char* path, unsigned char*& data, uint32_t& length) = 0;
    // 9: the whole file the picture was read from; eInvalidInput for a null picture.
    virtual Vand::ErrorStatus readImageFileData(RkGiImageHandle image, unsigned char*& data, uint32_t& length) = 0;
    // 10: records the name in the picture.
    virtual Vand::ErrorStatus setImageFileName(RkGiImageHandle image, const char* name) = 0;
    // 11: decodes the bytes with the reader of the path's extension and writes the picture there.
    virtual bool decodeDataToFile(const unsigned char* data, uint32_t length, const char* path) = 0;
    // 12: decodes the bytes with the reader of the current name's extension; null without data or reader.
    virtual RkGiImageHandle decodeData(const unsigned char* data, uint32_t length) = 0;
    // 13: as writeImageToFile.
    virtual bool writeImage(RkGiImageHandle image, const std::string& path) = 0;
    // 14: drops the picture and sets the handle to null.
    virtual void releaseImage(RkGiImageHandle& image) = 0;
    // 15: frees the bytes and sets the pointer to null.
    virtual void freeData(unsigned char*& data) = 0;
    // 16: width and height; 0, 0 and false for a null picture.
    virtual bool imageSize(RkGiImageHandle image, int& s, int& t) = 0;
    // 17: passes the value to the object; -2 for a null object or value.
    virtual int forwardToObject(void* object, void* value) = 0;
    // 18-19: the name whose extension selects the decoder.
    virtual const char* currentName() = 0;
    virtual void setCurrentName(const char* name) = 0;
};
