#include "SampleModel.h"

#include "database/HvDbCmColor.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "shapes/HvSpBox.h"
#include "shapes/HvSpCone.h"
#include "shapes/HvSpCylinder.h"
#include "shapes/HvSpSphere.h"

#include <cstdlib>

namespace {

constexpr double kStep = 4.5;

RkGePoint diagonal(int place, double z) { return RkGePoint(place * kStep, place * kStep, z); }

}  // namespace

const std::vector<SampleSolid>& sampleSolids() {
    static const std::vector<SampleSolid> solids = {
        {SampleSolid::kBox, diagonal(0, 0), 3, 3, 220, 40, 40, false, 0},
        {SampleSolid::kCylinder, diagonal(1, 0), 1.5, 3, 40, 180, 60, false, 0},
        {SampleSolid::kSphere, diagonal(2, 1.5), 1.6, 0, 50, 80, 220, false, 0},
        {SampleSolid::kCone, diagonal(3, -0.75), 1.5, 3, 230, 200, 30, true, 0},
        {SampleSolid::kBox, diagonal(4, 0), 3, 3, 200, 60, 200, false, 50},
    };
    return solids;
}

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

std::filesystem::path sampleModelPath() {
    const char* data = std::getenv("STRATA_TEST_DATA");
    return std::filesystem::path(data ? data : ".") / "solids.hvb";
}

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
    for (const SampleSolid& solid : sampleSolids()) {
        RkDbEntity* entity = makeSampleEntity(solid);
        if (solid.byLayer) {
            layer->setColor(HvDbCmColor(solid.red, solid.green, solid.blue));
            entity->setLayer(layerId);
        }
        db->addKtDbEntity(entity);
    }
}
