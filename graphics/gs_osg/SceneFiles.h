#pragma once

#include "graphics/VistacoreExport.h"

#include <filesystem>

namespace osg {
class Image;
class Node;
}  // namespace osg

// How paths and files reach the scene library: paths as UTF-8 with "\" taken
// as a separator, and files written whole through a temporary file beside
// the target, so that a failed write keeps the old file.

// The wide path in this system's form.
VISTACORE_API std::filesystem::path sceneFilePath(const wchar_t* path);
// Writes the node as a scene file whose type follows the extension; false
// when no writer handles the extension or the file cannot be written.
VISTACORE_API bool writeSceneFile(const osg::Node& node, const wchar_t* path);
// Writes the image as a PNG file whatever the file's extension; false when it
// cannot be encoded or written.
VISTACORE_API bool writePngFile(const osg::Image& image, const std::filesystem::path& path);
// Writes the image in the format of the file's extension; false when no
// writer handles the extension or the file cannot be written.
VISTACORE_API bool writeImageFile(const osg::Image& image, const std::filesystem::path& path);
