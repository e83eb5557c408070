#pragma once

// A small texture library folder for tests: the guide "TexLibConfig.ini" and
// one tiny PNG image per id, "tex<id>.png", of (id + 1) by (id + 2) pixels,
// named "texture <id>", with the pixel corners of its image as quadrilaterals.

#include <cstdint>
#include <filesystem>
#include <vector>

// The ids of the test library: those the texture test commands use.
inline const std::vector<int32_t> kTestTextureIds = {4, 5, 6, 7, 8, 9, 13, 15, 16, 24, 26, 27};

// Writes a tiny PNG of width by height pixels; false when it could not be written.
bool writeTestTextureImage(const std::filesystem::path& file, int width, int height);

// Makes the folder (with parents) holding the guide and the images of `ids`.
void writeTestTextureLibrary(const std::filesystem::path& folder,
                             const std::vector<int32_t>& ids = kTestTextureIds);
