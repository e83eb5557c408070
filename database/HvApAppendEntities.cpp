// Copying entities into another database, with the layer, block, material
// and texture records they refer to.
#include "database/HvApInterface.h"

#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbEntity.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbMaterialTextureTableRecord.h"
#include "database/HvDbTextureTable.h"
#include "database/HvDbTextureTableRecord.h"
#include "database/RkDbEntity.h"
#include "database/RkDbTextureUnit.h"
#include "runtime/VandErrorStatus.h"

#include <cwchar>
#include <memory>

namespace {

// The live record behind `id` as a T, opened for reading and closed again;
// null when the id is null or names something else.
template <typename T>
T* readRecord(const DbObjectId& id) {
    if (id.isNull()) return nullptr;
    T* record = T::cast(id.object());
    if (!record) return nullptr;
    record->setOpenMode(KtDb::kForRead);
    record->close();
    return record;
}

// A clone of `record` as a T, owned by the caller; null when it cannot be made.
template <typename T>
std::unique_ptr<T> cloneRecord(const T* record) {
    HvRxObject* made = record->clone();
    T* copy = T::cast(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    return std::unique_ptr<T>(copy);
}

// The id of the target layer named like `source`, added as a clone of it
// when the table has none.
bool targetLayer(HvDbLayerTable* layers, const HvDbLayerTableRecord* source, DbObjectId& id) {
    if (layers->getAt(source->name(), id) == Vand::eOk) return true;
    std::unique_ptr<HvDbLayerTableRecord> copy = cloneRecord(source);
    if (!copy) return false;
    copy->setName(source->name());
    if (layers->add(id, copy.get()) != Vand::eOk) return false;
    copy.release();
    return true;
}

// Makes sure the block table has a record of that name.
bool ensureBlock(HvDbBlockTable* blocks, const wchar_t* name) {
    if (blocks->has(name)) return true;
    auto record = std::make_unique<HvDbBlockTableRecord>();
    record->setName(name);
    if (blocks->add(record.get()) != Vand::eOk) return false;
    record.release();
    return true;
}

// Appends `entity` to the block record of that name (opened for writing and closed).
bool appendToBlock(HvDbBlockTable* blocks, const wchar_t* name, RkDbEntity* entity) {
    HvDbBlockTableRecord* block = nullptr;
    if (blocks->getAt(name, block, KtDb::kForWrite) != Vand::eOk || !block) return false;
    const bool appended = block->appendDbEntity(entity) == Vand::eOk;
    block->close();
    return appended;
}

// True when unit 0 of both records exists and holds as many texture coordinates.
bool sameCoordinateCount(const HvDbMaterialTextureTableRecord* first, const HvDbMaterialTextureTableRecord* second) {
    RkDbTextureUnit* firstUnit = first->getTextureUnit(0);
    RkDbTextureUnit* secondUnit = second->getTextureUnit(0);
    return firstUnit && secondUnit && firstUnit->TextureCoordArrayNum() == secondUnit->TextureCoordArrayNum();
}

// The id of the target texture record named like `source`, added as a clone
// of it when the table has none (or the record already holding its image).
bool targetTexture(HvDbTextureTable* textures, const HvDbTextureTableRecord* source, DbObjectId& id) {
    if (textures->getAt(source->name(), id) == Vand::eOk) return true;
    std::unique_ptr<HvDbTextureTableRecord> copy = cloneRecord(source);
    if (!copy) return false;
    copy->setName(source->name());
    const Vand::ErrorStatus status = textures->add(id, copy.get());
    if (status == Vand::eDuplicateImage) return !id.isNull();
    if (status != Vand::eOk) return false;
    copy.release();
    return true;
}

// Adds a clone of `source` to the table: under its own name when that is
// free, else "<next id count>_HvDbMaterialTextureTableRecord". Answers the
// added record (owned by the table) with its id, or null.
HvDbMaterialTextureTableRecord* addMaterialCopy(HvDbMaterialTextureTable* materials,
                                                const HvDbMaterialTextureTableRecord* source, DbObjectId& id) {
    std::unique_ptr<HvDbMaterialTextureTableRecord> copy = cloneRecord(source);
    if (!copy) return nullptr;
    if (!materials->has(source->name())) {
        copy->setName(source->name());
    } else {
        HvDbDatabase* db = materials->database();
        if (!db) return nullptr;
        wchar_t name[HvDbSymbolTableRecord::kNameLength];
        std::swprintf(name, HvDbSymbolTableRecord::kNameLength, L"%d_HvDbMaterialTextureTableRecord",
                      db->incIdCount());
        copy->setName(name);
    }
    if (materials->add(id, copy.get()) != Vand::eOk) return nullptr;
    return copy.release();
}

}  // namespace

bool appendEntptrArrToDbDealMaterialInAPI(RkDbEntity* source, RkDbEntity* target, HvDbMaterialTextureTable* materials,
                                          HvDbTextureTable* textures) {
    if (!source || !target || !materials || !textures) return false;
    const HvDbMaterialTextureTableRecord* sourceMaterial =
        readRecord<HvDbMaterialTextureTableRecord>(source->MaterialTextureTableRecordId());
    if (!sourceMaterial) return false;

    HvDbMaterialTextureTableRecord* existing = nullptr;
    if (materials->getAt(sourceMaterial->name(), existing, KtDb::kForRead) == Vand::eOk && existing) {
        const bool same = sameCoordinateCount(sourceMaterial, existing);
        existing->close();
        if (same) {
            target->MaterialTextureTableRecordId(existing->objectId());
            return true;
        }
    }

    DbObjectId materialId;
    HvDbMaterialTextureTableRecord* added = addMaterialCopy(materials, sourceMaterial, materialId);
    if (!added) return false;
    target->MaterialTextureTableRecordId(materialId);

    RkDbTextureUnit* sourceUnit = sourceMaterial->getTextureUnit(0);
    if (!sourceUnit) return false;
    const HvDbTextureTableRecord* sourceTexture = readRecord<HvDbTextureTableRecord>(sourceUnit->GetTextureTdId());
    if (!sourceTexture) return false;
    DbObjectId textureId;
    if (!targetTexture(textures, sourceTexture, textureId)) return false;
    RkDbTextureUnit* unit = added->getTextureUnit(0);
    if (!unit) return false;
    unit->LoadTexture(textureId);
    return true;
}

bool AppendEntSinglePtrToDb(RkDbEntity*& entity, HvDbBlockTable* blocks, HvDbLayerTable* layers,
                            HvDbMaterialTextureTable* materials, HvDbTextureTable* textures, bool cloneFirst) {
    if (!entity || !blocks || !layers) return false;
    RkDbEntity* source = entity;

    // Everything is checked before anything changes, so that a failure leaves
    // both databases and the entity as they were.
    const HvDbLayerTableRecord* sourceLayer = readRecord<HvDbLayerTableRecord>(source->layerId());
    if (!sourceLayer) return false;
    const HvDbBlockTableRecord* owner = readRecord<HvDbBlockTableRecord>(source->ownerId());
    if (!owner) return false;

    std::unique_ptr<RkDbEntity> clone;
    RkDbEntity* appended = source;
    if (cloneFirst) {
        clone = cloneRecord(source);
        if (!clone) return false;
        appended = clone.get();
    }

    DbObjectId layerId;
    if (!targetLayer(layers, sourceLayer, layerId)) return false;
    if (!ensureBlock(blocks, owner->name())) return false;
    appended->setLayer(layerId);
    if (!appendToBlock(blocks, owner->name(), appended)) return false;
    // The block record owns the appended entity now.
    clone.release();

    appendEntptrArrToDbDealMaterialInAPI(source, appended, materials, textures);
    if (HvDbEntity* shape = HvDbEntity::cast(source)) shape->appendEntptrArrToDbDealMaterial(appended, materials, textures);
    entity = appended;
    return true;
}

bool AppendEntPtrArrToDb(HvDbEntityPtrArray& entities, HvDbDatabase* db, bool cloneFirst) {
    if (!db || entities.isEmpty()) return false;
    HvDbBlockTable* blocks = nullptr;
    HvDbLayerTable* layers = nullptr;
    HvDbMaterialTextureTable* materials = nullptr;
    HvDbTextureTable* textures = nullptr;
    auto closeOpened = [&]() {
        if (blocks) blocks->close();
        if (layers) layers->close();
        if (materials) materials->close();
        if (textures) textures->close();
    };
    if (db->getBlockTable(blocks, KtDb::kForWrite) != Vand::eOk) blocks = nullptr;
    if (blocks && db->getLayerTable(layers, KtDb::kForWrite) != Vand::eOk) layers = nullptr;
    if (layers && db->getSymbolTable(materials, KtDb::kForWrite) != Vand::eOk) materials = nullptr;
    if (materials && db->getSymbolTable(textures, KtDb::kForWrite) != Vand::eOk) textures = nullptr;
    if (!blocks || !layers || !materials || !textures) {
        closeOpened();
        return false;
    }
    for (int32_t i = 0; i < entities.length(); ++i) {
        RkDbEntity* entity = entities[i];
        AppendEntSinglePtrToDb(entity, blocks, layers, materials, textures, cloneFirst);
    }
    closeOpened();
    return true;
}

bool AppendEntIdArrToDb(const HvDbObjectIdArray& ids, HvDbDatabase* db) {
    if (!db) return false;
    HvDbEntityPtrArray collected(0, 8);
    for (int32_t i = 0; i < ids.length(); ++i) {
        RkDbObject* object = nullptr;
        if (hvdbOpenRkDbEntity(object, ids[i], KtDb::kForWrite, false) != Vand::eOk) continue;
        RkDbEntity* entity = RkDbEntity::cast(object);
        collected.append(entity);
        entity->close();
    }
    return AppendEntPtrArrToDb(collected, db, true);
}
