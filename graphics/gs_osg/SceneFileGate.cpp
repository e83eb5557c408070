#include "graphics/gs_osg/SceneFileGate.h"

#include "database/KtLogger.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <algorithm>
#include <array>
#include <sstream>
#include <system_error>

namespace scenefiles {

namespace {

constexpr std::array<std::string_view, 10> kImageExtensions = {"png", "jpg", "jpeg", "bmp", "tga",
                                                               "gif", "tif", "tiff", "dds", "rgb"};
constexpr std::array<std::string_view, 8> kModelExtensions = {"3ds", "dxf", "ive", "osg",
                                                              "osgt", "osgb", "obj", "stl"};
constexpr std::array<std::string_view, 3> kFontExtensions = {"ttf", "otf", "ttc"};
constexpr std::array<std::string_view, 4> kSceneExtensions = {"osg", "osgt", "osgb", "ive"};

template <size_t N>
bool inExtensionList(const std::array<std::string_view, N>& list, std::string_view extension) {
    return std::find(list.begin(), list.end(), extension) != list.end();
}

bool isListed(FileKind kind, std::string_view extension) {
    switch (kind) {
    case FileKind::kImage:
        return inExtensionList(kImageExtensions, extension);
    case FileKind::kModel:
        return inExtensionList(kModelExtensions, extension);
    case FileKind::kFont:
        return inExtensionList(kFontExtensions, extension);
    case FileKind::kScene:
        return inExtensionList(kSceneExtensions, extension);
    }
    return false;
}

std::uintmax_t sizeCap(FileKind kind) { return kind == FileKind::kModel || kind == FileKind::kScene ? kMaxModelFileBytes : kMaxFileBytes; }

// Network and archive addresses that some of the scene library's readers follow.
bool namesAnAddress(std::string_view path) {
    return path.find("://") != std::string_view::npos || path.substr(0, 4) == "/vsi";
}

void logRefusal(const char* what, std::string_view path) {
    const std::string text(path);
    KtLogger::getSysLogger()->log(KtLog::kWarn, __FILE__, __LINE__, __func__, "%s: %s", what, text.c_str());
}

// Whether a file that a reader wants to open on a model's behalf may be
// opened: allowed for its kind and, where it is found, within its size cap.
bool mayOpenNested(FileKind kind, const std::string& file, const osgDB::Options* options) {
    if (!isAllowed(kind, file)) {
        logRefusal("file type not allowed", file);
        return false;
    }
    const std::string found = osgDB::findDataFile(file, options);
    std::error_code error;
    const std::uintmax_t size = found.empty() ? 0 : std::filesystem::file_size(found, error);
    if (!error && size > sizeCap(kind)) {
        logRefusal("file too large", file);
        return false;
    }
    return true;
}

// Lets the readers of a model open only allowed pictures and models; every
// other kind of file (scripts, archives, shaders, objects) is refused.
class GatedReadFileCallback : public osgDB::ReadFileCallback {
public:
    using ReadResult = osgDB::ReaderWriter::ReadResult;

    ReadResult openArchive(const std::string& file, osgDB::ReaderWriter::ArchiveStatus, unsigned int,
                           const osgDB::Options*) override {
        return refuse(file);
    }
    ReadResult readObject(const std::string& file, const osgDB::Options*) override { return refuse(file); }
    ReadResult readImage(const std::string& file, const osgDB::Options* options) override {
        if (!mayOpenNested(FileKind::kImage, file, options)) return ReadResult::FILE_NOT_HANDLED;
        return ReadFileCallback::readImage(file, options);
    }
    ReadResult readHeightField(const std::string& file, const osgDB::Options*) override { return refuse(file); }
    ReadResult readNode(const std::string& file, const osgDB::Options* options) override {
        if (!mayOpenNested(FileKind::kModel, file, options)) return ReadResult::FILE_NOT_HANDLED;
        return ReadFileCallback::readNode(file, options);
    }
    ReadResult readShader(const std::string& file, const osgDB::Options*) override { return refuse(file); }
    ReadResult readScript(const std::string& file, const osgDB::Options*) override { return refuse(file); }

private:
    static ReadResult refuse(const std::string& file) {
        logRefusal("file type not allowed", file);
        return ReadResult::FILE_NOT_HANDLED;
    }
};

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

osg::ref_ptr<osg::Image> imageForFileFormat(const osg::Image& image, std::string_view extension) {
    const bool jpeg = extension == "jpg" || extension == "jpeg";
    if (!jpeg || image.getPixelFormat() != GL_RGBA || image.getDataType() != GL_UNSIGNED_BYTE || !image.data())
        return nullptr;
    osg::ref_ptr<osg::Image> opaque = new osg::Image();
    opaque->allocateImage(image.s(), image.t(), 1, GL_RGB, GL_UNSIGNED_BYTE);
    opaque->setOrigin(image.getOrigin());
    for (int row = 0; row < image.t(); ++row) {
        const unsigned char* from = image.data(0, row);
        unsigned char* to = opaque->data(0, row);
        for (int column = 0; column < image.s(); ++column, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return opaque;
}

bool writeImageFile(const osg::Image& image, std::string_view path) {
    osgDB::ReaderWriter* writer = readerWriterFor(FileKind::kImage, path);
    if (!writer) return false;
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    const osg::ref_ptr<osg::Image> converted =
        imageForFileFormat(image, osgDB::getLowerCaseFileExtension(std::string(path)));
    if (!writer->writeImage(converted ? *converted : image, bytes).success()) return false;
    return platform::writeFileReplacing(platform::pathFromGbk(path), bytes.str());
}

osg::ref_ptr<osgDB::Options> modelReadOptions(const std::filesystem::path& folder) {
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options();
    if (!folder.empty()) options->getDatabasePathList().push_back(folder.string());
    options->setReadFileCallback(new GatedReadFileCallback());
    return options;
}

osg::ref_ptr<osg::Node> readModelFile(const std::filesystem::path& path) {
    const std::string name = path.string();
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kModel, name);
    if (!reader) return nullptr;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        logRefusal("no such model file", name);
        return nullptr;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxModelFileBytes) {
        logRefusal("model file too large", name);
        return nullptr;
    }
    osgDB::ReaderWriter::ReadResult result = reader->readNode(name, modelReadOptions(path.parent_path()));
    return result.validNode() ? result.getNode() : nullptr;
}

osg::ref_ptr<osg::Node> readModelStream(std::istream& stream, std::string_view extension,
                                        const std::filesystem::path& folder) {
    osgDB::ReaderWriter* reader = readerWriterFor(FileKind::kModel, "model." + std::string(extension));
    if (!reader) return nullptr;
    osgDB::ReaderWriter::ReadResult result = reader->readNode(stream, modelReadOptions(folder));
    return result.validNode() ? result.getNode() : nullptr;
}

}  // namespace scenefiles
