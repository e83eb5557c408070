#pragma once

// The diagnostic mesh dump of the working drawing (command "写ctm测试"): what
// the drawing's meshes hold, written to a folder for inspection in other
// tools. User-interface thread only.

#include <filesystem>

// The files of a dump, in its folder.
inline constexpr const char* kMeshDumpTextFile = "MeshDump.txt";
inline constexpr const char* kMeshDumpMultiMeshFile = "MultiMeshes.ctm";
inline constexpr const char* kMeshDumpEntityFile = "Entities.ctm";

// Walks the model space in database order. Every sub-mesh of a multi-mesh
// goes to the text file as three blocks, each headed "--KtGePoint3dPtrArray":
// its points ("index<TAB>x, y, z;" with three decimals), its flat face
// indices ("position<TAB>index") and its faces ("position<TAB>a, b, c"); it
// is also appended to the multi-mesh CTM file (vertices, no normals). Every
// part of the geometry the graphics system drew for any other entity is
// appended to the entity CTM file. The text file is replaced as a whole;
// the CTM files grow. A mesh without a whole triangle or with a corner
// outside its points is left out of the CTM files. False, writing nothing,
// when `folder` is not an existing folder; false too when a file cannot be
// written.
bool WriteMeshDump(const std::filesystem::path& folder);
