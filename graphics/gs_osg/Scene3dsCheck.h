#pragma once

#include "graphics/VistacoreExport.h"

#include <string>
#include <string_view>

namespace scenefiles {

// True when `bytes` hold a 3DS model whose chunk structure the scene
// library's 3DS reader can be given: a main chunk (0x4D4D) first, no longer
// than the bytes; every chunk at least a header long and inside its parent,
// nested at most kMax3dsDepth deep; the chunks that hold others walked, and
// those the reader sizes its arrays or texts from checked against their
// lengths and against each other (names and texts ended inside their chunk
// and within 64 bytes, point, face and mapping counts, face corners below
// the point count, mapping coordinates one per point, material faces below
// the face count, node headers, animation keys), and the floats that place
// things (points, mapping coordinates, mesh matrices, lights, cameras, node
// pivots and bounding boxes, animation keys) finite. Otherwise false, with what
// failed in `reason` (English, for the log). Bytes after the main chunk are
// not read.
VISTACORE_API bool check3dsChunks(std::string_view bytes, std::string* reason = nullptr);

// Moves the materials (0xAFFF) of each editor chunk (0x3D3D) of a 3DS model
// that passed check3dsChunks ahead of the editor's other chunks, keeping the
// order within each group; lengths and every other byte stay as they are.
// The scene library's 3DS reader looks a mesh's material up by its name when
// it reads the mesh, so a material that the file gives after the objects
// using it (the format leaves the order free) was lost with its colour and
// picture.
VISTACORE_API void put3dsMaterialsFirst(std::string& bytes);

// Gives each triangle mesh of a 3DS model that passed check3dsChunks an
// object node of its own in the key framer when the key framer holds nodes
// but none that names that mesh: the scene library's 3DS reader draws only
// the meshes the nodes name once there are any, so a model whose key framer
// holds only its camera and light, or nodes for some of its objects (as
// other writers leave it), lost the others. The node added stands at the
// root with no pivot and no movement, and the mesh's matrix becomes the
// identity, so that the reader leaves the mesh's points where the file puts
// them (the format keeps them in world coordinates). Nothing changes for a
// model without a key framer or one that names every mesh.
VISTACORE_API void give3dsMeshesTheirNodes(std::string& bytes);

// How deep chunks may nest.
inline constexpr int kMax3dsDepth = 12;

}  // namespace scenefiles
