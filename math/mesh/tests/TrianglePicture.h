#pragma once

// Pictures of triangle meshes for review, drawn in software so that the mesh
// tests need neither a display nor the graphics library: an orthographic
// view from a chosen direction with a depth buffer, triangles coloured by
// height and lit from the eye, their edges drawn thin and grey, and border
// edges (an edge of one triangle only, so also every crack) drawn black.

#include "math/mesh/RkTri3d.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mesh_test {

// An RGB picture, rows from the top, three bytes a pixel.
struct TrianglePicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    // The colour of the pixel at column x, row y (from the top).
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// Where the picture is looked at from: the compass angle of the eye about +z from +x and its angle above
// the horizontal, both in degrees.
struct PictureView {
    double azimuthDeg = -60.0;
    double elevationDeg = 35.0;
};

// Draws the triangles into a width by height picture on white, the whole mesh fitted with a margin.
// Degenerate triangles are left out; an empty list gives a white picture.
TrianglePicture DrawTriangles(std::vector<CRkTri3d> const& tris, int width, int height, PictureView view = {});

// Writes the picture as an 8-bit RGB PNG file through a temporary file beside it; false, nothing left
// behind, when it cannot be written.
bool WritePng(std::filesystem::path const& file, TrianglePicture const& picture);

// The folder for the pictures a test binary writes for review: test-output/<name> under the program
// folder of the tests (STRATA_BIN_DIR, else the working folder), made when missing.
std::filesystem::path ReviewFolder(char const* name);

}  // namespace mesh_test
