/*
 * Does picture work on osg::Image objects that callers hold as opaque handles, and moves raw image
 * bytes between files, filers and callers. File access and decoding go through scenefiles.
 * Pictures leave through handOutPicture, which adds the caller's reference; file bytes leave
 * through handOutFileBytes, which copies them into an acdbAlloc buffer, while readImageData fills
 * such a buffer straight from the filer. The class's own state is mStoredPath: it has to be set
 * before decodeData, which takes the decoder from its extension.
 */
#include "graphics/gs_osg/RkVistacoreImageOperate.h"

#include "database/HvApInterface.h"
#include "database/filer/RkDbFiler.h"
#include "graphics/gs_osg/SceneFileGate.h"

#include <osg/Image>

#include <cstring>

namespace {

// The cast checks nothing at run time, so a handle must have started as an osg::Image pointer, as
// those from handOutPicture do. A null handle stays null, and the methods test for that.
osg::Image* osgImageOf(RkGiImageHandle handle) { return static_cast<osg::Image*>(handle); }

// Hands the picture out with one reference for the caller.
RkGiImageHandle handOutPicture(const osg::ref_ptr<osg::Image>& image) {
    // The ref_ptr drops its own reference when the calling method ends. Without this extra one a
    // freshly read or decoded picture would be deleted before the caller saw it.
    if (image) image->ref();
    return image.get();
}

// Copies the bytes into a new buffer for the caller: null and 0 for no bytes.
Vand::ErrorStatus handOutFileBytes(const std::string& bytes, unsigned char*& data, uint32_t& length) {
    data = nullptr;
    length = 0;
    if (bytes.empty()) return Vand::eOk;
    auto* buffer = static_cast<unsigned char*>(acdbAlloc(bytes.size()));
    if (!buffer) return RkVistacoreImageOperate::kUnreadableFile;
    std::memcpy(buffer, bytes.data(), bytes.size());
    data = buffer;
    length = static_cast<uint32_t>(bytes.size());
    return Vand::eOk;
}

}  // namespace

RkGiImageHandle RkVistacoreImageOperate::readImage(const char* path) {
    return path ? handOutPicture(scenefiles::readImageFile(path)) : nullptr;
}

bool RkVistacoreImageOperate::writeImageToFile(RkGiImageHandle image, const char* path) {
    return image && path && scenefiles::writeImageFile(*osgImageOf(image), path);
}

void RkVistacoreImageOperate::scaleImage(RkGiImageHandle image, int s, int t, int r) {
    osg::Image* picture = osgImageOf(image);
    // A picture without pixels has nothing to resample, so it is left alone like a null one.
    if (!picture || !picture->data() || s < 1 || t < 1 || r != 1 || picture->r() != 1) return;
    picture->scaleImage(s, t, r);
}

bool RkVistacoreImageOperate::imageDimensions(RkGiImageHandle image, int& s, int& t, int& r) {
    const osg::Image* picture = osgImageOf(image);
    if (!picture) return false;
    s = picture->s();
    t = picture->t();
    r = picture->r();
    return true;
}

RkGiImageHandle RkVistacoreImageOperate::copyIntoNewImage(RkGiImageHandle image, int s, int t, int r) {
    const osg::Image* source = osgImageOf(image);
    if (!source) return nullptr;
    osg::ref_ptr<osg::Image> copy = new osg::Image();
    // The new image has no pixels yet, so copySubImage allocates it as offset plus source size: a
    // 64 x 32 source at offsets 10, 20, 0 gives a 74 x 52 picture.
    copy->copySubImage(s, t, r, source);
    return handOutPicture(copy);
}

Vand::ErrorStatus RkVistacoreImageOperate::readImageData(RkDbFiler* filer, unsigned char*& data, uint32_t& length) {
    data = nullptr;
    length = 0;
    if (!filer) return Vand::eInvalidInput;
    uint32_t count = 0;
    filer->readUInt32(&count);
    const int64_t remaining = filer->remainingBytes();
    // A filer that cannot tell its remaining bytes answers a negative number; the file size cap
    // then bounds the count instead. With 100 bytes left, a count of 101 fails here, before any
    // memory is asked for.
    const int64_t limit = remaining >= 0 ? remaining : static_cast<int64_t>(scenefiles::kMaxFileBytes);
    if (filer->filerStatus() != Vand::eOk || static_cast<int64_t>(count) > limit) {
        filer->setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    if (count == 0) return Vand::eOk;
    auto* buffer = static_cast<unsigned char*>(acdbAlloc(count));
    if (!buffer) return Vand::eInvalidInput;
    filer->readBytes(buffer, count);
    // The outputs are still null and 0 at this point, so a failed read frees the buffer and leaves
    // the caller nothing to give back.
    if (filer->filerStatus() != Vand::eOk) {
        acdbFree(buffer);
        return Vand::eInvalidInput;
    }
    data = buffer;
    length = count;
    return Vand::eOk;
}

Vand::ErrorStatus RkVistacoreImageOperate::writeImageData(RkDbFiler* filer, const unsigned char* data,
                                                          uint32_t length) {
    if (!filer) return Vand::eInvalidInput;
    // A count without bytes behind it would make readImageData take whatever follows as picture
    // data. Null data is therefore stored as an empty record, which reads back as eOk with no
    // buffer.
    if (!data) length = 0;
    filer->writeUInt32(length);
    if (length > 0) filer->writeBytes(data, length);
    return Vand::eOk;
}

Vand::ErrorStatus RkVistacoreImageOperate::readFileData(const char* path, unsigned char*& data, uint32_t& length) {
    std::string bytes;
    // An empty file counts as unreadable here, whereas readImageFileData lets it through to
    // handOutFileBytes and answers eOk.
    if (!path || !scenefiles::readProjectFile(scenefiles::FileKind::kImage, path, bytes) || bytes.empty())
        return kUnreadableFile;
    return handOutFileBytes(bytes, data, length);
}

Vand::ErrorStatus RkVistacoreImageOperate::readImageFileData(RkGiImageHandle image, unsigned char*& data,
                                                             uint32_t& length) {
    const osg::Image* picture = osgImageOf(image);
    if (!picture) return Vand::eInvalidInput;
    std::string bytes;
    if (!scenefiles::readProjectFile(scenefiles::FileKind::kImage, picture->getFileName(), bytes))
        return kUnreadableFile;
    return handOutFileBytes(bytes, data, length);
}

Vand::ErrorStatus RkVistacoreImageOperate::setImageFileName(RkGiImageHandle image, const char* name) {
    if (osg::Image* picture = osgImageOf(image)) picture->setFileName(name ? name : "");
    return Vand::eInvalidInput;
}

bool RkVistacoreImageOperate::decodeDataToFile(const unsigned char* data, uint32_t length, const char* path) {
    if (!data || !path) return false;
    // The path serves twice: its extension picks the decoder for the bytes, and it is then the
    // file written.
    osg::ref_ptr<osg::Image> image = scenefiles::decodeImage(data, length, path);
    return image && scenefiles::writeImageFile(*image, path);
}

RkGiImageHandle RkVistacoreImageOperate::decodeData(const unsigned char* data, uint32_t length) {
    if (!data) return nullptr;
    return handOutPicture(scenefiles::decodeImage(data, length, mStoredPath));
}

bool RkVistacoreImageOperate::writeImage(RkGiImageHandle image, const std::string& path) {
    return writeImageToFile(image, path.c_str());
}

void RkVistacoreImageOperate::releaseImage(RkGiImageHandle& image) {
    // The picture is deleted here if this was its last reference. Clearing the handle afterwards
    // makes a second call with the same variable do nothing.
    if (osg::Image* picture = osgImageOf(image)) picture->unref();
    image = nullptr;
}

void RkVistacoreImageOperate::freeData(unsigned char*& data) {
    acdbFree(data);
    data = nullptr;
}

bool RkVistacoreImageOperate::imageSize(RkGiImageHandle image, int& s, int& t) {
    s = 0;
    t = 0;
    const osg::Image* picture = osgImageOf(image);
    if (!picture) return false;
    s = picture->s();
    t = picture->t();
    return true;
}

int RkVistacoreImageOperate::forwardToObject(void* object, void* value) {
    if (!object || !value) return -2;
    auto* filer = static_cast<RkDbFiler*>(object);
    const Vand::ErrorStatus status = filer->readUInt8(static_cast<uint8_t*>(value));
    // The filers answer each read with eOk and keep a failure in their status.
    return status != Vand::eOk ? status : filer->filerStatus();
}
