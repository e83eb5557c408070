/*
 * Reads and writes scene graphs, saves pictures, and turns a folder of numbered detail levels into
 * a chain of paged files. Whatever is written is first encoded into memory by a scene library
 * plug-in and handed to writeFileReplacing only once the plug-in reports success, so a failed
 * encoding never touches the file on disk. The level export reads with readSceneFile and writes
 * with writeSceneNode, so both its ends keep to the scene extensions.
 */
#include "graphics/gs_osg/SceneFiles.h"

#include "graphics/gs_osg/SceneFileGate.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/TextCodec.h"

#include <osg/ComputeBoundsVisitor>
#include <osg/PagedLOD>
#include <osgDB/FileNameUtils>
#include <osgDB/Options>
#include <osgDB/Registry>

#include <sstream>

namespace {

// The writer options that the scene library's plug-ins take from a file's
// name when they write it themselves, for a file written through a stream:
// .osgt is the text form of the serializer format and .osgb its binary form;
// .osg and .ive have one form each.
osg::ref_ptr<osgDB::Options> sceneWriteOptions(const std::string& extension) {
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options();
    if (extension == "osgt") {
        options->setOptionString("Ascii");
        options->setPluginStringData("fileType", "Ascii");
    } else if (extension == "osgb") {
        options->setPluginStringData("fileType", "Binary");
    }
    return options;
}

}  // namespace

// Finds an existing entry whatever its letter case, so it suits reading; a null path is taken as
// empty text.
std::filesystem::path sceneFilePath(const wchar_t* path) {
    return platform::existingPathIgnoringCase(platform::pathFromText(platform::wideToUtf8(path ? path : L"")));
}

// A file written goes where its name says, letter case and all: a new
// "Scene.osgt" must not replace the "scene.osgt" beside it.
bool writeSceneFile(const osg::Node& node, const wchar_t* path) {
    return writeSceneNode(node, platform::pathFromText(platform::wideToUtf8(path ? path : L"")));
}

bool writeSceneNode(const osg::Node& node, const std::filesystem::path& path) {
    osgDB::ReaderWriter* writer = scenefiles::readerWriterFor(scenefiles::FileKind::kScene, path.string());
    if (!writer) return false;
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    const osg::ref_ptr<osgDB::Options> options = sceneWriteOptions(scenefiles::extensionOf(path.string()));
    if (!writer->writeNode(node, bytes, options.get()).success()) return false;
    return platform::writeFileReplacing(path, bytes.str());
}

// readModelFile would also accept other model formats such as 3ds or obj, so the narrower scene
// list is checked first.
osg::ref_ptr<osg::Node> readSceneFile(const std::filesystem::path& path) {
    if (!scenefiles::isAllowed(scenefiles::FileKind::kScene, path.string())) return nullptr;
    return scenefiles::readModelFile(path);
}

// Level 1 is the coarsest and is seen from farthest away; each file names the next finer one. With
// 3 levels, level 1 shows from 2 steps out to kPagedFarthest, level 2 from 1 to 2 steps, and level
// 3 below 1 step.
void exportPagedLevels(const wchar_t* folder, int levels) {
    std::filesystem::path base = sceneFilePath(folder);
    // A trailing separator leaves a path without a file name: "tiles/" becomes "tiles", which then
    // names the files. A bare root is its own parent, which ends the loop, and its empty name ends
    // the export.
    while (!base.empty() && !base.has_filename() && base.has_parent_path() && base != base.parent_path())
        base = base.parent_path();
    const std::string name = base.filename().string();
    if (name.empty() || levels < 1) return;
    const std::filesystem::path levelFolder = base / "level";
    auto levelFile = [&](int level) { return name + "_" + std::to_string(level) + ".osg"; };
    for (int i = 1; i <= levels; ++i) {
        osg::ref_ptr<osg::Node> node = readSceneFile(base / levelFile(i));
        std::error_code error;
        std::filesystem::create_directories(levelFolder, error);
        // The last level has nothing finer to page in, so it is written as a plain node. With a
        // single level this is the only file written.
        if (i == levels) {
            if (node) writeSceneNode(*node, levelFolder / levelFile(i));
            return;
        }
        osg::ComputeBoundsVisitor bounds;
        if (node) node->accept(bounds);
        osg::ref_ptr<osg::PagedLOD> paged = new osg::PagedLOD();
        // A missing or empty level has no valid bounds and is centred on the origin.
        paged->setCenter(bounds.getBoundingBox().valid() ? osg::Vec3(bounds.getBoundingBox().center()) : osg::Vec3());
        paged->setRangeMode(osg::LOD::DISTANCE_FROM_EYE_POINT);
        const float near = static_cast<float>(kPagedLevelStep * (levels - i));
        const float far = i == 1 ? static_cast<float>(kPagedFarthest) : static_cast<float>(near + kPagedLevelStep);
        // Slot 0 holds this level's own model, stored in the file itself and hence without a file
        // name; slot 1 is the finer file, shown from 0 up to `near`.
        if (node) paged->addChild(node, near, far, "");
        else paged->setRange(0, near, far);
        paged->setFileName(0, "");
        paged->setRange(1, 0.0f, near);
        if (i == 1) {
            // The top file lies beside the "level" folder and must name it; the files inside that
            // folder name their neighbours directly.
            paged->setFileName(1, "level/" + levelFile(i + 1));
            writeSceneNode(*paged, base / (name + ".osg"));
        } else {
            paged->setFileName(1, levelFile(i + 1));
            writeSceneNode(*paged, levelFolder / levelFile(i));
        }
    }
}

// Encodes as PNG whatever extension the path has.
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
    // Null means that the picture can be written as it is; for JPEG a copy without alpha may take
    // its place.
    const osg::ref_ptr<osg::Image> converted = scenefiles::imageForFileFormat(image, extension);
    if (!writer->writeImage(converted ? *converted : image, bytes).success()) return false;
    return platform::writeFileReplacing(path, bytes.str());
}
