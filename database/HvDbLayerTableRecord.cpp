/*
 * Keeps the display state of a layer, files it in a fixed order, and passes a colour change on to
 * the entities that lie on the layer. Most setters only store a value; setColor also searches the
 * model space for those entities and reopens them, and setIsLocked changes the transparency too.
 * The static queries start from an id instead of a record and go through a check for a live layer.
 */
#include "database/HvDbLayerTableRecord.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbBlockTable.h"
#include "database/HvDbDatabase.h"
#include "database/RkDbEntity.h"
#include "database/filer/RkDbFiler.h"

#include <vector>

HVRX_DEFINE_CONCRETE_CLASS(HvDbLayerTableRecord, HvDbSymbolTableRecord, 3071)

namespace {

// The live layer record named by `id`, or null.
HvDbLayerTableRecord* liveLayer(const DbObjectId& id) {
    RkDbObject* object = id.object();
    if (!object || object->isErased()) return nullptr;
    return HvDbLayerTableRecord::cast(object);
}

// The model-space entities whose layer id carries `layerNumber`.
std::vector<RkDbEntity*> entitiesOnLayer(int32_t layerNumber) {
    std::vector<RkDbEntity*> found;
    // The search runs over the host's working database. Block table and model record are closed
    // again on the way out, and each entity is closed as soon as its layer id is compared, so the
    // caller gets pointers to closed entities and must open them itself.
    HvDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    HvDbBlockTable* blocks = nullptr;
    if (!db || db->getBlockTable(blocks, KtDb::kForRead) != Vand::eOk) return found;
    HvDbBlockTableRecord* model = nullptr;
    if (blocks->getAt(L"*Model3D", model, KtDb::kForRead) != Vand::eOk || !model) {
        blocks->close();
        return found;
    }
    HvDbBlockTableRecordIterator* iterator = nullptr;
    model->newIterator(iterator, true, true);
    for (iterator->start(); !iterator->done(); iterator->step()) {
        RkDbEntity* entity = nullptr;
        if (iterator->getEntity(entity, KtDb::kForRead) != Vand::eOk) continue;
        if (entity->layerId().asIntId() == layerNumber) found.push_back(entity);
        entity->close();
    }
    delete iterator;
    model->close();
    blocks->close();
    return found;
}

}  // namespace

void HvDbLayerTableRecord::setColor(const HvDbCmColor& colour) {
    // The colour is stored before any entity is closed, so whatever reads this layer during a
    // close already finds the new one.
    mColor = colour;
    for (RkDbEntity* entity : entitiesOnLayer(objectId().asIntId())) {
        // As the open for write does: an entity on a locked layer (this one) stays as it is.
        if (entity->isErased() || mLocked) continue;
        // Nothing in the entity is altered; opening it for write and closing it is what marks it
        // modified.
        entity->setOpenMode(KtDb::kForWrite);
        entity->close();
    }
}

void HvDbLayerTableRecord::setIsLocked(bool locked) {
    // The earlier transparency is not remembered: a layer at 30 goes to 60 when locked and to 0,
    // not 30, when unlocked.
    mTransparency = locked ? kLockedTransparency : 0;
    mLocked = locked;
}

Vand::ErrorStatus HvDbLayerTableRecord::setIsFrozen(bool frozen) {
    mFrozen = frozen;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbLayerTableRecord::setIsHidden(bool hidden) {
    mHidden = hidden;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbLayerTableRecord::setIsReconciled(bool reconciled) {
    mReconciled = reconciled;
    return Vand::eOk;
}

bool HvDbLayerTableRecord::isHidden(const DbObjectId& id) {
    HvDbLayerTableRecord* layer = liveLayer(id);
    if (!layer) return false;
    layer->setOpenMode(KtDb::kForRead);
    // The flag is copied while the record is open for read, so that close() can come before the
    // return.
    bool hidden = layer->mHidden;
    layer->close();
    return hidden;
}

bool HvDbLayerTableRecord::isReconciled(const DbObjectId& id) {
    HvDbLayerTableRecord* layer = liveLayer(id);
    if (!layer) return false;
    layer->setOpenMode(KtDb::kForRead);
    bool reconciled = layer->mReconciled;
    layer->close();
    return reconciled;
}

Vand::ErrorStatus HvDbLayerTableRecord::setDescription(const wchar_t* description) {
    copyText(mDescription, kDescriptionLength, description);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbLayerTableRecord::setMaterialId(const DbObjectId& id) {
    mMaterialId = id;
    return Vand::eOk;
}

Vand::ErrorStatus HvDbLayerTableRecord::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    // fileInFields reads the same fields in this same order, so a field added, removed or moved
    // here must change there too. The wink flag goes before the highlight flag, the reverse of
    // their declaration.
    filer->writeInt16(kVersion);
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    filer->writeBool(mFrozen);
    filer->writeBool(mOff);
    filer->writeBool(mLocked);
    mColor.fileOutFields(filer);
    filer->writeObjectId(mMaterialId);
    fileOutRawText(filer, mDescription);
    filer->writeBool(mInUse);
    filer->writeBool(mHidden);
    filer->writeBool(mReconciled);
    filer->writeBool(mWink);
    filer->writeBool(mHighlight);
    filer->writeInt16(mTransparency);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbLayerTableRecord::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    // Leaving here, or when the base record fails, keeps all fields of this class at their former
    // values.
    if (version != kVersion) return filer->filerStatus();
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileInFields(filer);
    if (status != Vand::eOk) return status;
    filer->readBool(&mFrozen);
    filer->readBool(&mOff);
    filer->readBool(&mLocked);
    mColor.fileInFields(filer);
    filer->readObjectId(&mMaterialId);
    fileInRawText(filer, mDescription, kDescriptionLength);
    filer->readBool(&mInUse);
    filer->readBool(&mHidden);
    filer->readBool(&mReconciled);
    filer->readBool(&mWink);
    filer->readBool(&mHighlight);
    // Read straight into the field and not through setIsLocked, so a locked layer saved with
    // transparency 30 comes back with 30 and not 60.
    filer->readInt16(&mTransparency);
    return filer->filerStatus();
}

