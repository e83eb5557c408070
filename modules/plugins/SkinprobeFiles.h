#pragma once

// The text files the texture test module reads: world files beside
// georeferenced images, survey point files and the point and triangle lists
// of a mesh, and the file patterns ("<folder>/*.jpg") that name them.

#include "geometry/RkGePoint.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace skinprobe {

// The regular files of the pattern's folder whose names match its last part
// ('*' and '?', without regard to ASCII case), in name order; none when the
// folder cannot be read.
std::vector<std::filesystem::path> listPatternFiles(const std::filesystem::path& pattern);

// The world files looked for beside an image, in order: the image's path with
// ".jpg" or ".tif" at its end replaced by ".jgw" or ".tfw", then the path
// with its file name lower-cased and every ".jpg" and ".tif" in that name so
// replaced (its folders keep their case). A name holding neither is its own
// world file.
std::vector<std::filesystem::path> worldFileCandidates(const std::filesystem::path& image);

// Places an image of width by height pixels by its world file: lines 1 and 4
// give the pixel sizes (signs dropped), lines 5 and 6 the upper-left
// corner; `width` and `height` become the ground size and `corner` the
// lower-left corner (its z unchanged). A line without a leading number counts
// as 0. A world file is found whatever the ASCII case of its name. False,
// with the outputs unchanged, when no world file opens.
bool readWorldFile(const std::filesystem::path& image, double pixelsWide, double pixelsHigh, RkGePoint& corner,
                   double& width, double& height);

// The pixel size the projection images of the test data are placed with,
// whatever their own size.
inline constexpr double kProjectionPixelsWide = 6586;
inline constexpr double kProjectionPixelsHigh = 5906;

// The points of a survey point file: records "number y x z" separated by
// white space, read up to the first incomplete or malformed record. None
// when the file cannot be opened.
std::vector<RkGePoint> readSurveyPoints(const std::filesystem::path& file);
// Records "x y z" up to the first incomplete or malformed one.
std::vector<std::array<double, 3>> readPointTriples(const std::filesystem::path& file);
// Records of three integers up to the first incomplete or malformed one.
std::vector<std::array<int32_t, 3>> readIndexTriples(const std::filesystem::path& file);

}  // namespace skinprobe
