#pragma once

// The geometry of the entities that a package export writes: every mesh of
// an entity goes to the package writer's geometry file of the current group,
// and the entity's metadata entry (its GUID and one "Subcid" member per mesh:
// material key, placement, type code) goes to the group entry's "Eles".
//   - a triangle mesh gives its points, faces, texture coordinates and image;
//   - a multi-mesh gives each of its parts in the same way, each with the
//     material it is shown with: its own, except a lone part without a
//     picture, which the view draws in the multi-mesh's colour and
//     transparency (HvMulSpTriMesh::PartsShowOwnLook) and which takes the
//     multi-mesh's colour, transparency and reflection;
//   - any other entity gives the geometry the graphics system drew for it:
//     its triangles as surface meshes, its lines as line meshes;
//   - the outline parts of an entity's drawing data become line meshes whose
//     triangles are (a, b, b).
// Every mesh written, surface or line, gives the entity entry its GUID.
// Member names are "<file>-<position>-0" for surfaces and "<file>-<position>-1"
// for outlines, where the position is the sub-element counter (the mesh's
// place in its geometry file); the counter steps once per mesh written, and
// the byte count grows by 32 bytes a vertex and 12 a triangle. A part without
// a whole triangle (or with a corner outside its points) is not written and
// takes no member and no counter step, so member numbers stay the positions
// of their meshes. User-interface thread only.

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>

class CrkPublishQMF;
class HvSpTriMesh;
class RkDbEntity;
class RkEntityGraphInfo;
class RkGeMatrix;

// The meshes of a geometry file are counted in these bytes to decide when the
// export starts the next file.
inline constexpr int64_t kExportBytesPerVertex = 32;
inline constexpr int64_t kExportBytesPerTriangle = 12;

// Fills `info` with the geometry the graphics system drew for the entity
// (triangles as sub-geometries, lines as outline parts), writing its texture
// images into `imageFolder`; false when the entity has no scene node or the
// node holds neither.
using SceneGeometryCollector =
    std::function<bool(RkDbEntity* entity, const std::wstring& imageFolder, RkEntityGraphInfo& info)>;
// Installs the collector that the export and the 3DS import use (empty: the
// built-in one, which asks the entity's scene node) and answers the one it
// replaces.
SceneGeometryCollector SetSceneGeometryCollector(SceneGeometryCollector collector);
// Runs the collector in force.
bool CollectSceneGeometry(RkDbEntity* entity, const std::wstring& imageFolder, RkEntityGraphInfo& info);

// The placement text of a mesh: the 16 values of `matrix` in storage order,
// each with six decimals, joined by commas (the identity gives 143
// characters). Callers hand in the transposed mesh matrix, so the text lists
// the matrix column by column.
std::string MakeTransformText(const RkGeMatrix& matrix);

// The material texts of an entity: its colour as "RRGGBB" in upper-case
// hexadecimal, and its opacity 1 - transparency / 100 (an unset transparency,
// 0xFFFF, counts as 0).
std::string EntityColourText(const RkDbEntity& entity);
float EntityOpacity(const RkDbEntity& entity);

// Exports one entity opened for read: its surface meshes, then its outline
// meshes, then appends its entry (null when it gave no mesh) to the "Eles" of
// `groupEntry`. `fileName` is the geometry file (the group number).
void ExportEntityGeometry(int64_t& byteCount, RkDbEntity* entity, CrkPublishQMF& writer, const std::string& fileName,
                          Json::Value& groupEntry, uint32_t& subElementCounter);

// One surface mesh of a triangle mesh placed by `matrix` into `entityEntry`.
// Its material takes the colour, transparency and reflection of `look`, or
// the mesh's own when `look` is null; the texture is always the mesh's.
void ExportTriMeshGeometry(int64_t& byteCount, HvSpTriMesh* mesh, RkGeMatrix matrix, CrkPublishQMF& writer,
                           const std::string& fileName, Json::Value& entityEntry, const std::string& entityId,
                           const std::string& typeCode, uint32_t& subElementCounter,
                           const RkDbEntity* look = nullptr);

// The surface and line meshes the graphics system drew for `entity`, each
// placed by its own matrix times `matrix`, into `entityEntry`.
void ExportDrawnGeometry(int64_t& byteCount, RkDbEntity* entity, RkGeMatrix matrix, CrkPublishQMF& writer,
                         const std::string& fileName, Json::Value& entityEntry, const std::string& entityId,
                         const std::string& typeCode, uint32_t& subElementCounter);
