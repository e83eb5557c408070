/*
 * Builds two sample models in a database and works out points on them whose look is known
 * beforehand. The first runs from the solid table through makeSampleEntity, which makes one shape
 * per row, to addSampleModel, which adds them in table order. The second writes a picture, wraps
 * it in texture and material records and ties these by id to a mesh and a box. Builders and point
 * functions draw on the same table and constants, so a change moves geometry and expected points
 * together, while a saved model file keeps the old state until written again.
 */
#include "SampleModel.h"

#include "TextureTestSupport.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbTextureUnit.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpSphere.h"
#include "shapes/HvSpTriMesh.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kStep = 4.5;

// The textured sample: a 6 × 6 grid over the surface's square, and the box.
constexpr int kSurfaceGrid = 6;
constexpr double kSurfaceSide = 10.0;
// Centre in x and y but base in z: the box spans x 13 to 17, y 3 to 7 and z 0 to 3, clear of the
// surface, which ends at x = 10.
const RkGePoint kTexturedBoxCentre(15, 5, 0);
constexpr double kTexturedBoxEdge = 4.0;
constexpr double kTexturedBoxHeight = 3.0;
// Rises from 0 at the origin to 3 at (10, 10). The slopes 0.2 and 0.1 stand again in
// kSurfaceNormalZ, so both must change together.
double surfaceHeight(double x, double y) { return 0.2 * x + 0.1 * y; }
// The upward share of the surface's normal, by which the projection onto the
// extents' level face stretches the picture.
const double kSurfaceNormalZ = 1 / std::sqrt(0.2 * 0.2 + 0.1 * 0.1 + 1);

RkGePoint diagonal(int place, double z) { return RkGePoint(place * kStep, place * kStep, z); }

}  // namespace

const std::vector<SampleSolid>& sampleSolids() {
    // Built on the first call and kept, so the returned reference stays valid. The cone's z of
    // -0.75 is a quarter of its height below 0, which makes it stand from 0 to 3 like the boxes.
    static const std::vector<SampleSolid> solids = {
        {SampleSolid::kBox, diagonal(0, 0), 3, 3, 220, 40, 40, false, 0},
        {SampleSolid::kCylinder, diagonal(1, 0), 1.5, 3, 40, 180, 60, false, 0},
        {SampleSolid::kSphere, diagonal(2, 1.5), 1.6, 0, 50, 80, 220, false, 0},
        {SampleSolid::kCone, diagonal(3, -0.75), 1.5, 3, 230, 200, 30, true, 0},
        {SampleSolid::kBox, diagonal(4, 0), 3, 3, 200, 60, 200, false, 50},
    };
    return solids;
}

// By the table, the first box gives z = 0 + 1.5, the sphere 1.5 - 0.8 = 0.7 and the cone -0.75 +
// 2.25 = 1.5.
RkGePoint SampleSolid::middle() const {
    switch (kind) {
    case kSphere:
        // Below the centre, away from the head light's highlight.
        return RkGePoint(at.x, at.y, at.z - size / 2);
    case kCone:
        // A cone stands from a quarter to one and a quarter of its height above its point.
        return RkGePoint(at.x, at.y, at.z + 0.75 * height);
    default:
        return RkGePoint(at.x, at.y, at.z + height / 2);
    }
}

// The folder is read from the environment at each call; with the variable unset, the path is
// relative to the working directory.
std::filesystem::path sampleModelPath() {
    const char* data = std::getenv("STRATA_TEST_DATA");
    return std::filesystem::path(data ? data : ".") / "solids.hvb";
}

// The caller takes over the raw pointer. A further Kind needs its own case here, since the entity
// is used right after the switch.
RkDbEntity* makeSampleEntity(const SampleSolid& solid) {
    RkDbEntity* entity = nullptr;
    switch (solid.kind) {
    case SampleSolid::kBox: {
        auto* box = new HvSpBox();
        box->Center(solid.at);
        box->LengthX(solid.size);
        box->LengthY(solid.size);
        box->LengthZ(solid.height);
        entity = box;
        break;
    }
    case SampleSolid::kCylinder: {
        auto* cylinder = new HvSpCylinder();
        cylinder->Center(solid.at);
        cylinder->Radius(solid.size);
        cylinder->Height(solid.height);
        entity = cylinder;
        break;
    }
    case SampleSolid::kSphere: {
        auto* sphere = new HvSpSphere();
        sphere->Center(solid.at);
        sphere->Radius(solid.size);
        entity = sphere;
        break;
    }
    case SampleSolid::kCone: {
        auto* cone = new HvSpCone();
        cone->Center(solid.at);
        cone->Radius(solid.size);
        cone->Height(solid.height);
        entity = cone;
        break;
    }
    }
    // Index 256 means by layer. The row's red, green and blue are then left out here, and
    // addSampleModel gives them to the layer instead.
    if (solid.byLayer)
        entity->setColorIndex(256);
    else
        entity->setColor(HvDbCmColor(solid.red, solid.green, solid.blue));
    entity->setTransparency(solid.transparency);
    return entity;
}

void addSampleModel(HvDbDatabase* db) {
    HvDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, KtDb::kForWrite);
    auto* layer = new HvDbLayerTableRecord();
    layer->setName(kSampleLayerName);
    DbObjectId layerId;
    layers->add(layerId, layer);
    layers->close();
    // Entities go in by table order, because the test of the saved file pairs entity i with row i.
    for (const SampleSolid& solid : sampleSolids()) {
        RkDbEntity* entity = makeSampleEntity(solid);
        if (solid.byLayer) {
            layer->setColor(HvDbCmColor(solid.red, solid.green, solid.blue));
            entity->setLayer(layerId);
        }
        db->addKtDbEntity(entity);
    }
}

std::filesystem::path model3dsSampleModelPath() {
    const char* data = std::getenv("STRATA_TEST_DATA");
    return std::filesystem::path(data ? data : ".") / "model3ds.hvb";
}

std::filesystem::path texturedSampleModelPath() {
    const char* data = std::getenv("STRATA_TEST_DATA");
    return std::filesystem::path(data ? data : ".") / "textured.hvb";
}

// At (0.5, 0.5) x and y are 0.5 * 10 * 0.976 = 4.88 and z is 1.46. u reaches 1 at x = 9.76, a
// little short of the mesh's edge.
RkGePoint texturedSurfacePointAt(double u, double v) {
    // u = x / 10 / n.z and v = y / 10 / n.z, from the extents' corner at the origin.
    const double x = u * kSurfaceSide * kSurfaceNormalZ;
    const double y = v * kSurfaceSide * kSurfaceNormalZ;
    return RkGePoint(x, y, surfaceHeight(x, y));
}

// (0, 0) gives (17, 3, 3), (1, 1) gives (13, 3, 0) and the middle (0.5, 0.5) gives (15, 3, 1.5).
RkGePoint texturedBoxFrontPointAt(double u, double v) {
    // The front face's corners take (0, 1), (0, 0), (1, 0), (1, 1) from its
    // lower corner at +x round over the top: u runs towards -x, v downwards.
    const double half = kTexturedBoxEdge / 2;
    return RkGePoint(kTexturedBoxCentre.x + half - u * kTexturedBoxEdge, kTexturedBoxCentre.y - half,
                     kTexturedBoxCentre.z + (1 - v) * kTexturedBoxHeight);
}

void addTexturedSampleModel(HvDbDatabase* db, const std::filesystem::path& folder) {
    const std::filesystem::path picture = folder / "quadrants.png";
    // The file has to exist before its path goes to addTextureRecord.
    writeQuadrantPicture(picture, kSamplePictureSide, kSamplePictureSide);
    const DbObjectId texture = addTextureRecord(db, picture);
    const HvDbCmColor white(255, 255, 255);

    auto* surface = new HvSpTriMesh();
    KtArray<RkGePoint> points;
    // Six points span five gaps: 10 / 5 = 2, so the last point lands exactly on 10.
    const double spacing = kSurfaceSide / (kSurfaceGrid - 1);
    for (int row = 0; row < kSurfaceGrid; ++row) {
        for (int column = 0; column < kSurfaceGrid; ++column) {
            const double x = column * spacing;
            const double y = row * spacing;
            points.append(RkGePoint(x, y, surfaceHeight(x, y)));
        }
    }
    surface->PointArray(points);
    KtArray<int> faces;
    for (int row = 0; row + 1 < kSurfaceGrid; ++row) {
        for (int column = 0; column + 1 < kSurfaceGrid; ++column) {
            // Points lie row by row, so the one above is kSurfaceGrid further on. Row 1, column 2
            // gives corner 8 and the triangles 8, 9, 14 and 9, 15, 14, both counter-clockwise seen
            // from above, so their normals point up.
            const int corner = row * kSurfaceGrid + column;
            for (int index : {corner, corner + 1, corner + kSurfaceGrid, corner + 1, corner + kSurfaceGrid + 1,
                              corner + kSurfaceGrid})
                faces.append(index);
        }
    }
    surface->FaceIndexArray(faces);
    DbObjectId spread;
    HvDbMaterialTextureTableRecord* extents = addMaterialRecord(
        db, L"Quadrants spread", HvDbMaterialTextureTableRecord::kFacePerTriangle,
        HvDbMaterialTextureTableRecord::kTriMeshExtents, spread);
    addTextureUnit(extents, texture, 0)->SetRepeatStruct(RepeatStruct());
    surface->MaterialTextureTableRecordId(spread);
    surface->setColor(white);
    db->addKtDbEntity(surface);

    // Added after the surface, an order the test of the textured file relies on.
    auto* box = new HvSpBox();
    box->Center(kTexturedBoxCentre);
    box->LengthX(kTexturedBoxEdge);
    box->LengthY(kTexturedBoxEdge);
    box->LengthZ(kTexturedBoxHeight);
    DbObjectId front;
    addTextureUnit(addMaterialRecord(db, L"Quadrants in front", HvDbMaterialTextureTableRecord::kFacePerTriangle,
                                     HvDbMaterialTextureTableRecord::kTriMesh0, front),
                   texture, 0);
    box->MaterialTextureTableRecordId(front);
    box->setColor(white);
    db->addKtDbEntity(box);
}
