/*
 * Holds the block table, the model space and the layer table of the working database open between
 * calls, so that a series of appends and lookups need not open them again. Init comes first: as
 * long as a pointer is null, the members that need it return eInvalidInput. Entities are listed by
 * the walk shared with the C functions, and GetAllLayerId is built on GetAllLayerNameAndId. Both
 * walks close the table or record they start from.
 */
#include "modules/plugins/RkReadWriteTool.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbBlockTableRecord.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbLayerTable.h"
#include "database/HvDbLayerTableRecord.h"
#include "database/RkDbEntity.h"
#include "modules/plugins/MurokitWalks.h"

// The order matters, since the model space is looked up in the block table. Each pointer is reset
// to null when its step fails, which is what the other members and Release test.
Vand::ErrorStatus RkReadWriteTool::Init() {
    HvDbDatabase* database = dbHostApplicationServices()->workingDatabase();
    if (!database) return kMurokitNoWorkingDatabase;
    if (database->getBlockTable(mBlockTable, KtDb::kForRead) != Vand::eOk || !mBlockTable) {
        mBlockTable = nullptr;
        return Vand::eInvalidInput;
    }
    if (mBlockTable->getAt(L"*Model3D", mModelSpace, KtDb::kForRead, false) != Vand::eOk || !mModelSpace) {
        mModelSpace = nullptr;
        return Vand::eInvalidInput;
    }
    if (database->getSymbolTable(mLayerTable, KtDb::kForRead) != Vand::eOk || !mLayerTable) {
        mLayerTable = nullptr;
        return Vand::eInvalidInput;
    }
    return Vand::eOk;
}

// Closes in the reverse order of Init. Null pointers are skipped, so it also fits an Init that
// stopped halfway.
Vand::ErrorStatus RkReadWriteTool::Release() {
    if (mLayerTable) mLayerTable->close();
    if (mModelSpace) mModelSpace->close();
    if (mBlockTable) mBlockTable->close();
    return Vand::eOk;
}

Vand::ErrorStatus RkReadWriteTool::AddEntityToModelSpace(RkDbEntity* entity) {
    DbObjectId id;
    return AddEntityToModelSpace(id, entity);
}

// Whatever code the database gives for a refused append, the caller sees eInvalidInput. The entity
// is closed only after it was accepted, so a refused one can still be changed or deleted.
Vand::ErrorStatus RkReadWriteTool::AddEntityToModelSpace(DbObjectId& id, RkDbEntity* entity) {
    if (!mModelSpace || !entity) return Vand::eInvalidInput;
    if (mModelSpace->appendDbEntity(id, entity) != Vand::eOk) return Vand::eInvalidInput;
    entity->close();
    return Vand::eOk;
}

Vand::ErrorStatus RkReadWriteTool::AddLayerToModelSpace(HvDbLayerTableRecord* layer) {
    DbObjectId id;
    return AddLayerToModelSpace(id, layer);
}

Vand::ErrorStatus RkReadWriteTool::AddLayerToModelSpace(DbObjectId& id, HvDbLayerTableRecord* layer) {
    if (!mLayerTable || !layer) return Vand::eInvalidInput;
    // The id goes to a local first, so the caller's id is unchanged when the table refuses the
    // record or reports success with a null id.
    DbObjectId added;
    if (mLayerTable->add(added, layer) != Vand::eOk || added.isNull()) return Vand::eInvalidInput;
    id = added;
    layer->close();
    return Vand::eOk;
}

// The table's code is passed on as it is; a record that was opened is the caller's to close.
Vand::ErrorStatus RkReadWriteTool::FindLayerToModelSpace(const std::wstring& name, HvDbLayerTableRecord*& layer,
                                                         KtDb::OpenMode mode, bool openErased) const {
    if (!mLayerTable) return Vand::eInvalidInput;
    return mLayerTable->getAt(name.c_str(), layer, mode, openErased);
}

// The list is emptied before the model space is tested, so a failed call does not return old ids.
// The lambda holds the name by reference, which is fine because the walk ends before this method
// returns.
Vand::ErrorStatus RkReadWriteTool::GetEntitysOnLayer(const std::wstring& name, HvDbObjectIdArray& ids) {
    ids.setLength(0);
    if (!mModelSpace) return Vand::eInvalidInput;
    return murokitEntitiesOnLayer(mModelSpace, ids, [&name](const RkDbEntity& entity) {
        return HvDbSymbolTableRecord::namesEqual(entity.layer(), name.c_str());
    });
}

Vand::ErrorStatus RkReadWriteTool::GetAllLayerNameAndId(RkLayerNameIdMap& layers) {
    layers.clear();
    if (!mLayerTable) return Vand::eInvalidInput;
    try {
        HvDbLayerTableIterator* iterator = nullptr;
        const Vand::ErrorStatus made = mLayerTable->newIterator(iterator, true, true);
        // Closed as soon as the iterator exists, and also when none could be made; the walk goes
        // on through the iterator alone.
        mLayerTable->close();
        if (made != Vand::eOk || !iterator) return made != Vand::eOk ? made : Vand::eInvalidInput;
        for (; !iterator->done(); iterator->step()) {
            HvDbLayerTableRecord* layer = nullptr;
            if (iterator->getRecord(layer, KtDb::kForRead, false) != Vand::eOk || !layer) continue;
            const wchar_t* layerName = nullptr;
            // emplace does not overwrite: two records named "A" with the ids 5 and 9 leave "A"
            // with 5. A layer whose name cannot be read is left out.
            if (layer->getName(layerName) == Vand::eOk && layerName) layers.emplace(layerName, layer->objectId());
            layer->close();
        }
        delete iterator;
        return Vand::eOk;
    } catch (...) {
        return kMurokitWalkFailed;
    }
}

// The ids come out in the map's key order, which compares character codes: layers "b", "a" and "A"
// are listed as "A", "a", "b". If the walk fails, the array stays empty, even when some layers had
// been read.
Vand::ErrorStatus RkReadWriteTool::GetAllLayerId(HvDbObjectIdArray& ids) {
    ids.setLength(0);
    RkLayerNameIdMap layers;
    const Vand::ErrorStatus status = GetAllLayerNameAndId(layers);
    if (status != Vand::eOk) return status;
    for (const auto& [name, id] : layers) ids.append(id);
    return status;
}
