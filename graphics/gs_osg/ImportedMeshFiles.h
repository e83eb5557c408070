#pragma once

#include "geometry/RkGeMatrix.h"
#include "geometry/RkGePoint.h"
#include "graphics/VistacoreExport.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

// The two text files of imported building meshes. Both are read line by
// line: a line of more than kMaxLineLength characters ends the file; fields
// are separated by spaces or commas (a run of them counts as one); the first
// field is the line's kind and every later field a number, at most
// kMaxNumbers of them a line. A number is decimal text: an optional minus,
// digits with an optional fraction, an optional exponent ("e" or "E", an
// optional minus, digits) whose magnitude a float can hold (the scene draws
// in single precision). A field of any other form (a plus sign included),
// beyond that magnitude or longer than kMaxFieldLength is skipped, and the numbers
// after it move up one place. A line with fewer numbers than its kind needs
// is passed over.
namespace importedmesh {

inline constexpr size_t kMaxLineLength = 1023;
inline constexpr size_t kMaxFieldLength = 99;
inline constexpr size_t kMaxNumbers = 10;

// One line: its kind and its numbers.
struct MeshLine {
    std::string kind;
    std::vector<double> numbers;
};

// The value of one number field; false when the field is not a number of
// the files' grammar.
VISTACORE_API bool parseNumber(std::string_view field, double& value);
// The kind and numbers of one line (without its line end).
VISTACORE_API MeshLine parseLine(std::string_view line);
// The next line of the stream (a trailing "\r" dropped); false at the end
// of the stream or at a line longer than kMaxLineLength.
VISTACORE_API bool readLine(std::istream& in, std::string& line);

// The triangles that follow one placement.
struct TriangleGroup {
    std::vector<RkGePoint> corners;  // three per triangle
    RkGeMatrix placement;
};

// A triangle-group file: "tr" lines hold the nine coordinates of a
// triangle, four "m" lines of four numbers a placement matrix (in the
// geometry kernel's current matrix form) for the triangles after it; the
// identity stands before the first. An "m" line ends the group before it.
// Other kinds are ignored. False when the file cannot be opened.
VISTACORE_API bool readTriangleGroupFile(const std::filesystem::path& file, std::vector<TriangleGroup>& groups);

// A vertex/face file: lines starting with "v" hold a vertex (x, y, z),
// lines starting with "f" a triangle of three 1-based vertex numbers
// (truncated toward zero). False when the file cannot be opened.
struct VertexFaceMesh {
    std::vector<RkGePoint> points;
    std::vector<int32_t> indices;  // 1-based, three per triangle, as read
};
VISTACORE_API bool readVertexFaceFile(const std::filesystem::path& file, VertexFaceMesh& mesh);

}  // namespace importedmesh
