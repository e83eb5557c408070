#pragma once

// The sample model of graphics/tests/data/solids.hvb: coloured solids side by
// side along the diagonal of the xy plane, one of them on a layer whose
// colour it takes, one half transparent. The table is what the committed
// file holds; the picture tests check each solid's colour where it stands.

#include "database/DbObjectId.h"
#include "geometry/RkGePoint.h"

#include <cstdint>
#include <filesystem>
#include <vector>

class HvDbDatabase;
class RkDbEntity;

struct SampleSolid {
    enum Kind { kBox, kCylinder, kSphere, kCone };
    Kind kind;
    // Base centre (box, cylinder, cone) or centre (sphere).
    RkGePoint at;
    // Box: edge; cylinder, sphere, cone: radius.
    double size;
    // Box, cylinder, cone: height.
    double height;
    // The colour it shows: its own, or its layer's when byLayer.
    uint8_t red, green, blue;
    bool byLayer;
    uint16_t transparency;
    // A point in the middle of what the solid draws.
    RkGePoint middle() const;
};

// The solids in file order.
const std::vector<SampleSolid>& sampleSolids();
// The layer that the by-layer solid stands on.
inline constexpr const wchar_t* kSampleLayerName = L"Cones";

// The committed sample file.
std::filesystem::path sampleModelPath();
// A new shape entity of the solid (not in a database yet).
RkDbEntity* makeSampleEntity(const SampleSolid& solid);
// Adds the sample's layer and solids to the database.
void addSampleModel(HvDbDatabase* db);

// The textured sample of graphics/tests/data/textured.hvb: a sloping
// triangle-mesh surface over the square (0, 0)-(10, 10), which carries the
// quadrant picture spread over its extents once, and a box whose front face
// (towards -y, its first face) carries the picture. Both are white, so that
// the picture shows. Only what model files keep of a texture unit is used:
// units file neither their serial number (a unit textures a box's first face)
// nor their image sizes.
std::filesystem::path texturedSampleModelPath();
// The picture's side in pixels.
inline constexpr int kSamplePictureSide = 64;
// Adds the surface, the box and their texture records; the picture is
// written into `folder` first (the model keeps its bytes).
void addTexturedSampleModel(HvDbDatabase* db, const std::filesystem::path& folder);
// The point of the surface and of the box's front face that shows the
// picture at (u, v).
RkGePoint texturedSurfacePointAt(double u, double v);
RkGePoint texturedBoxFrontPointAt(double u, double v);

// The 3DS sample of graphics/tests/data/model3ds.hvb: one 3DS shape that
// keeps the bytes of the shared 3DS fixture kSample3dsFixture. The path it
// names was a temporary copy when the file was written and exists no more,
// so the shape draws from the bytes it keeps.
std::filesystem::path model3dsSampleModelPath();
inline constexpr const char* kSample3dsFixture = "RotatingCube.3DS";
