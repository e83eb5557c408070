#pragma once

#include "graphics/VistacoreExport.h"

#include <filesystem>

#include <osg/ref_ptr>

namespace osg {
class Image;
class Node;
}  // namespace osg

// How paths and files reach the scene library: paths as UTF-8 with "\" taken
// as a separator, and files written whole through a temporary file beside
// the target, so that a failed write keeps the old file.

// The wide path of a file to read in this system's form, each part found on
// disk whatever its ASCII case (paths written on Windows name "PIT.DXF" for
// "pit.dxf"). Files written are named as given.
VISTACORE_API std::filesystem::path sceneFilePath(const wchar_t* path);
// Writes the node as a scene file whose type follows the extension (osg,
// osgt, osgb or ive), in the form that extension names (.osgt text, .osgb
// binary), as readSceneFile and the scene library's tools read it; false for
// another extension, when no writer handles it or the file cannot be written.
VISTACORE_API bool writeSceneFile(const osg::Node& node, const wchar_t* path);
VISTACORE_API bool writeSceneNode(const osg::Node& node, const std::filesystem::path& path);
// The node of a scene file (osg, osgt, osgb or ive); null when it is of
// another type, missing, too large or unreadable.
VISTACORE_API osg::ref_ptr<osg::Node> readSceneFile(const std::filesystem::path& path);

// The distance between two levels of a paged scene, and the farthest
// distance at which the coarsest level shows.
inline constexpr double kPagedLevelStep = 100.0;
inline constexpr double kPagedFarthest = 100000.0;
// Builds a paged level-of-detail scene in the folder F (its last component
// the name M) from the level files F/M_1.osg (coarsest) to F/M_N.osg
// (finest): F/M.osg pages in level 2 from F/level/M_2.osg, which pages in
// level 3 from F/level/M_3.osg, and so on; F/level/M_N.osg is level N
// itself. Each level shows from 100·(N − i) to 100·(N − i + 1) units from
// the eye (the coarsest up to 100000). Nothing is written for N < 1, nor
// the last level when its file cannot be read; failures are not reported.
VISTACORE_API void exportPagedLevels(const wchar_t* folder, int levels);
// Writes the image as a PNG file whatever the file's extension; false when it
// cannot be encoded or written.
VISTACORE_API bool writePngFile(const osg::Image& image, const std::filesystem::path& path);
// Writes the image in the format of the file's extension; false when no
// writer handles the extension or the file cannot be written.
VISTACORE_API bool writeImageFile(const osg::Image& image, const std::filesystem::path& path);
