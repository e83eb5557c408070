#pragma once

// Builders and finders of the records that copying entities between
// databases carries along, for the programming-interface tests.
#include "MurovantexTestSupport.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbTextureUnit.h"

#include <gtest/gtest.h>

// The id of the layer of that name; null when there is none.
inline DbObjectId layerNamed(HvDbDatabase& db, const wchar_t* name) {
    HvDbLayerTable* layers = nullptr;
    DbObjectId id;
    if (db.getLayerTable(layers, KtDb::kForRead) == Vand::eOk) layers->getAt(name, id);
    return id;
}

// The block record of that name, or null.
inline HvDbBlockTableRecord* blockNamed(HvDbDatabase& db, const wchar_t* name) {
    HvDbBlockTable* blocks = nullptr;
    HvDbBlockTableRecord* block = nullptr;
    if (db.getBlockTable(blocks, KtDb::kForRead) == Vand::eOk) blocks->getAt(name, block, KtDb::kForRead);
    return block;
}

inline HvDbMaterialTextureTable* materialsOf(HvDbDatabase& db) {
    HvDbMaterialTextureTable* materials = nullptr;
    db.getSymbolTable(materials, KtDb::kForRead);
    return materials;
}

inline HvDbTextureTable* texturesOf(HvDbDatabase& db) {
    HvDbTextureTable* textures = nullptr;
    db.getSymbolTable(textures, KtDb::kForRead);
    return textures;
}

// A new layer record (with a description, to tell a clone by) and its id.
inline DbObjectId addLayer(HvDbDatabase& db, const wchar_t* name, bool locked = false) {
    HvDbLayerTable* layers = nullptr;
    db.getLayerTable(layers, KtDb::kForWrite);
    auto* record = new HvDbLayerTableRecord();
    record->setName(name);
    record->setDescription(L"copied along");
    record->setIsLocked(locked);
    DbObjectId id;
    EXPECT_EQ(layers->add(id, record), Vand::eOk);
    return id;
}

inline HvDbBlockTableRecord* addBlock(HvDbDatabase& db, const wchar_t* name) {
    HvDbBlockTable* blocks = nullptr;
    db.getBlockTable(blocks, KtDb::kForWrite);
    auto* record = new HvDbBlockTableRecord();
    record->setName(name);
    EXPECT_EQ(blocks->add(record), Vand::eOk);
    return record;
}

// A texture record without an image.
inline DbObjectId addTexture(HvDbDatabase& db, const wchar_t* name) {
    auto* record = new HvDbTextureTableRecord();
    record->setName(name);
    DbObjectId id;
    EXPECT_EQ(texturesOf(db)->add(id, record), Vand::eOk);
    return id;
}

// A material record whose unit 0 (unless `withUnit` is false) uses the
// texture and holds `coordinates` texture coordinates.
inline DbObjectId addMaterial(HvDbDatabase& db, const wchar_t* name, const DbObjectId& texture, int coordinates,
                              bool withUnit = true) {
    auto* record = new HvDbMaterialTextureTableRecord();
    record->setName(name);
    DbObjectId id;
    EXPECT_EQ(materialsOf(db)->add(id, record), Vand::eOk);
    if (!withUnit) return id;
    auto* unit = new RkDbTextureUnit();
    unit->LoadTexture(texture);
    KtArray<vec2d*> coords{0, 8};
    for (int i = 0; i < coordinates; ++i) coords.append(new vec2d());
    unit->TextureCoordArray(coords);
    for (int i = 0; i < coords.length(); ++i) delete coords[i];
    EXPECT_EQ(record->appendDbTextureUnit(unit), Vand::eOk);
    return id;
}

// A box entity of class T appended to `block`, on `layer`, with `material` when not null.
template <typename T = TestBoxEntity>
T* addBox(HvDbBlockTableRecord* block, const DbObjectId& layer, const DbObjectId& material = DbObjectId(),
          const RkGePoint& low = RkGePoint(0, 0, 0), const RkGePoint& high = RkGePoint(1, 1, 1)) {
    T* entity = new T();
    entity->mBox = RkDbExtents(low, high);
    entity->mHasBox = true;
    EXPECT_EQ(block->appendDbEntity(entity), Vand::eOk);
    entity->setLayer(layer);
    if (!material.isNull()) entity->MaterialTextureTableRecordId(material);
    return entity;
}
