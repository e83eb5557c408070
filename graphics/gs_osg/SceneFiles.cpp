#include "graphics/gs_osg/SceneFiles.h"

#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

#include <sstream>

std::filesystem::path sceneFilePath(const wchar_t* path) {
    return platform::pathFromText(platform::wideToUtf8(path ? path : L""));
}

bool writeSceneFile(const osg::Node& node, const wchar_t* path) {
    const std::filesystem::path target = sceneFilePath(path);
    const std::string extension = osgDB::getLowerCaseFileExtension(target.string());
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    if (!writer) return false;
    std::ostringstream bytes;
    if (!writer->writeNode(node, bytes).success()) return false;
    return platform::writeFileReplacing(target, bytes.str());
}

bool writePngFile(const osg::Image& image, const std::filesystem::path& path) {
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension("png");
    if (!writer) return false;
    std::ostringstream bytes;
    if (!writer->writeImage(image, bytes).success()) return false;
    return platform::writeFileReplacing(path, bytes.str());
}

bool writeImageFile(const osg::Image& image, const std::filesystem::path& path) {
    const std::string extension = osgDB::getLowerCaseFileExtension(path.string());
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
    if (!writer) return false;
    std::ostringstream bytes;
    if (!writer->writeImage(image, bytes).success()) return false;
    return platform::writeFileReplacing(path, bytes.str());
}
