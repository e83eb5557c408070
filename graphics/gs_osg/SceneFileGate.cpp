#include "graphics/gs_osg/SceneFileGate.h"

#include "database/KtLogger.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <algorithm>
#include <array>
#include <sstream>

namespace scenefiles {

namespace {

constexpr std::array<std::string_view, 10> kImageExtensions = {"png", "jpg", "jpeg", "bmp", "tga",
                                                               "gif", "tif", "tiff", "dds", "rgb"};

bool isListed(FileKind kind, std::string_view extension) {
    switch (kind) {
    case FileKind::kImage:
        return std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
    }
    return false;
}

// Network and archive addresses that some of the scene library's readers follow.
bool namesAnAddress(std::string_view path) {
    return path.find("://") != std::string_view::npos || path.substr(0, 4) == "/vsi";
}

void logRefusal(const char* what, std::string_view path) {
    const std::string text(path);
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, __func__, "%s: %s", what, text.c_str());
}

}  // namespace

std::string extensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool isAllowed(FileKind kind, std::string_view path) {
    return !path.empty() && !namesAnAddress(path) && isListed(kind, extensionOf(path));
}

osgDB::ReaderWriter* readerWriterFor(FileKind kind, std::string_view path) {
    if (!isAllowed(kind, path)) {
        logRefusal("file type not allowed", path);
        return nullptr;
    }
    osgDB::ReaderWriter* readerWriter = osgDB::Registry::instance()->getReaderWriterForExtension(extensionOf(path));
    if (!readerWriter) logRefusal("no reader for the file type", path);
    return readerWriter;
}

bool readProjectFile(FileKind kind, std::string_view path, std::string& bytes) {
    bytes.clear();
    if (!isAllowed(kind, path)) {
        logRefusal("file type not allowed", path);
        return false;
    }
    return platform::readFileBytes(platform::pathFromGbk(path), bytes, kMaxFileBytes);
}

osg::ref_ptr<osg::Image> decodeImage(const unsigned char* bytes, std::size_t length, std::string_view name) {
    if (!bytes) return nullptr;
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kImage, name);
    if (!reader) return nullptr;
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    osgDB::ReaderWriter::ReadResult result = reader->readImage(stream);
    if (!result.validImage()) return nullptr;
    osg::ref_ptr<osg::Image> image = result.getImage();
    image->setFileName(std::string(name));
    return image;
}

osg::ref_ptr<osg::Image> readImageFile(std::string_view path) {
    std::string bytes;
    if (!readProjectFile(FileKind::kImage, path, bytes) || bytes.empty()) return nullptr;
    return decodeImage(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path);
}

bool writeImageFile(const osg::Image& image, std::string_view path) {
    osgDB::ReaderWriter* writer = readerWriterFor(FileKind::kImage, path);
    if (!writer) return false;
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    if (!writer->writeImage(image, bytes).success()) return false;
    return platform::writeFileReplacing(platform::pathFromGbk(path), bytes.str());
}

}  // namespace scenefiles
