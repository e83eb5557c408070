/*
 * Keeps a material's ordered list of owned texture units, files it, walks it and puts an image on
 * an entity. Units join the list in two ways: appendDbTextureUnit gives a unit its database,
 * layer, owner and id, while fileInFields builds units from the filer and leaves their database to
 * a later relevance() call. The record's list and mUnitCount must agree, so each change to that
 * list is followed by GetDataLength. Iterators copy the pointers, not the units, and must not be
 * used once the units are destroyed. hvSetEntityImageTexture goes from entity to record to texture
 * table to unit 0.
 */
#include "database/HvDbMaterialTextureTableRecord.h"

#include "database/DbHostApplicationServices.h"
#include "database/HvDbDatabase.h"
#include "database/HvDbImpDatabase.h"
#include "database/HvDbMaterialTextureTable.h"
#include "database/HvDbTextureTable.h"
#include "database/RkDbEntity.h"
#include "database/RkDbImpObject.h"
#include "database/RkDbTextureUnit.h"
#include "database/RkImage.h"
#include "database/filer/RkDbFiler.h"

#include <set>
#include <string>

HVRX_DEFINE_CONCRETE_CLASS(HvDbMaterialTextureTableRecord, HvDbSymbolTableRecord, 3071)

HvDbMaterialTextureTableRecord::~HvDbMaterialTextureTableRecord() { ReleaseData(); }

void HvDbMaterialTextureTableRecord::ReleaseData() {
    // The same pointer may stand in the list more than once, so the set lets only its first
    // occurrence through to delete: a list of A, B, A destroys A and B once each.
    std::set<RkDbTextureUnit*> destroyed;
    for (int32_t i = 0; i < mUnits.length(); ++i) {
        if (mUnits[i] && destroyed.insert(mUnits[i]).second) delete mUnits[i];
    }
    mUnits.removeAll();
    // Brings mUnitCount to 0 with the emptied list, so that getTextureUnit refuses every index
    // until units are added again.
    GetDataLength();
}

RkDbTextureUnit* HvDbMaterialTextureTableRecord::getTextureUnit(int32_t i) const {
    // The index must lie within both the stored count and the real list length; the second test
    // guards the array access itself.
    if (i < 0 || i >= mUnitCount || i >= mUnits.length()) return nullptr;
    return mUnits[i];
}

Vand::ErrorStatus HvDbMaterialTextureTableRecord::appendDbTextureUnit(RkDbTextureUnit* unit) {
    if (!unit) return Vand::eInvalidInput;
    // Both refusals come before the unit is touched, so on failure it is unchanged and still
    // belongs to the caller.
    HvDbDatabase* db = database();
    if (!db) return Vand::eNoDatabase;
    RkDbImpObject* imp = unit->ImpObject();
    imp->mDatabase = db;
    DbObjectId currentLayer = db->clayer();
    // A layer the unit already has is kept; the database's current layer only fills an empty one.
    if (imp->mLayerId.isNull() && !currentLayer.isNull()) imp->mLayerId = currentLayer;
    imp->mOwnerId = objectId();
    DbStub stub;
    // Each append draws a fresh number from the database's id counter, so a unit that already had
    // an id gets a new one here.
    stub.mId = db->incIdCount();
    stub.mObject = unit;
    unit->objectId(&stub);
    mUnits.append(unit);
    GetDataLength();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbMaterialTextureTableRecord::appendDbTextureUnit(DbObjectId& id, RkDbTextureUnit* unit) {
    Vand::ErrorStatus status = appendDbTextureUnit(unit);
    // The id is read only after success, since the unit gets it during the append; on failure the
    // caller's id stays as it was.
    if (status == Vand::eOk) id = unit->objectId();
    return status;
}

bool HvDbMaterialTextureTableRecord::addTextureUnit_Box(RkDbTextureUnit* first, RkDbTextureUnit* second,
                                                        RkDbTextureUnit* third, RkDbTextureUnit* fourth,
                                                        RkDbTextureUnit* fifth, RkDbTextureUnit* sixth) {
    SetProceduralModel(kProceduralBox);
    // The order of the arguments becomes the order in the list: on an empty list six accepted
    // units take the indices 0 to 5.
    for (RkDbTextureUnit* unit : {first, second, third, fourth, fifth, sixth}) appendDbTextureUnit(unit);
    return true;
}

bool HvDbMaterialTextureTableRecord::removeTextureUnit(RkDbTextureUnit* unit) {
    int32_t index = mUnits.find(unit);
    if (index < 0) return false;
    // Only the first matching entry goes and the unit is not deleted. Units behind it move down
    // one place, so indices held by callers may then name another unit.
    mUnits.removeAt(index);
    GetDataLength();
    return true;
}

Vand::ErrorStatus HvDbMaterialTextureTableRecord::newIterator(HvDbMaterialTextureTableRecordIterator*& iterator, bool,
                                                              bool) {
    iterator = new HvDbMaterialTextureTableRecordIterator();
    // Both flags are ignored here: the iterator gets the whole list, and later changes to the
    // record's list do not show in it.
    iterator->init(mUnits);
    return Vand::eOk;
}

bool HvDbMaterialTextureTableRecord::relevance() {
    for (int32_t i = 0; i < mUnits.length(); ++i) {
        if (!mUnits[i]) continue;
        // The database is set first because the unit's own relevance() follows at once and is
        // meant to work with it.
        mUnits[i]->SetCurDatabase(database());
        mUnits[i]->relevance();
    }
    return true;
}

Vand::ErrorStatus HvDbMaterialTextureTableRecord::fileOutFields(RkDbFiler* filer) const {
    assertReadEnabled();
    filer->writeInt16(kVersion);
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileOutFields(filer);
    if (status != Vand::eOk) return status;
    int32_t count = 0;
    // Null entries are not written, so they must not be counted either, or the reader would take
    // the bytes after the last unit for another unit. A list of A, null, B files the count 2.
    for (int32_t i = 0; i < mUnits.length(); ++i) count += mUnits[i] ? 1 : 0;
    filer->writeInt32(count);
    for (int32_t i = 0; i < mUnits.length(); ++i) {
        if (mUnits[i]) mUnits[i]->fileOutFields(filer);
    }
    filer->writeInt32(mTextureFace);
    filer->writeInt32(mTriMeshType);
    // Fills the reserved place that fileInFields reads and drops for version 2; leaving it out
    // would shift whatever is filed next.
    filer->writeInt32(0);
    return filer->filerStatus();
}

Vand::ErrorStatus HvDbMaterialTextureTableRecord::fileInFields(RkDbFiler* filer) {
    assertWriteEnabled();
    int16_t version = 0;
    filer->readInt16(&version);
    if (version > kVersion) return Vand::eNewerVersion;
    if (version == 0) return Vand::eUnitVersionZero;
    Vand::ErrorStatus status = HvDbSymbolTableRecord::fileInFields(filer);
    if (status != Vand::eOk) return status;
    int32_t count = 0;
    filer->readInt32(&count);
    int64_t remaining = filer->remainingBytes();
    // Checks the count before anything is allocated. Each unit is taken to need at least 2 bytes,
    // so with 10 bytes left a count of 5 passes and 6 is refused (12 > 10). A negative remaining
    // size skips this part, and kMaxUnits is then the limit.
    if (count < 0 || count > kMaxUnits || (remaining >= 0 && static_cast<int64_t>(count) * 2 > remaining)) {
        // The symbol table that reads this record looks at the filer's status after fileIn, so the
        // refusal is recorded there as well as returned.
        filer->setFilerStatus(Vand::eInvalidInput);
        return Vand::eInvalidInput;
    }
    // The old units go only now, after the count has passed, so a refused version or count leaves
    // them in place.
    ReleaseData();
    for (int32_t i = 0; i < count; ++i) {
        auto* unit = new RkDbTextureUnit();
        Vand::ErrorStatus unitStatus = unit->fileInFields(filer);
        if (unitStatus != Vand::eOk || filer->filerStatus() != Vand::eOk) {
            // The unit that failed is not in the list yet and must be deleted here. Units read
            // before it stay, and the count is set to match them.
            delete unit;
            GetDataLength();
            return unitStatus != Vand::eOk ? unitStatus : filer->filerStatus();
        }
        mUnits.append(unit);
    }
    GetDataLength();
    // Version 1 data ends after the units. Reading the three further values from it would eat into
    // the next object, so the present modes are kept.
    if (version == 2) {
        int32_t face = mTextureFace;
        int32_t mesh = mTriMeshType;
        int32_t reserved = 0;
        filer->readInt32(&face);
        filer->readInt32(&mesh);
        filer->readInt32(&reserved);
        mTextureFace = static_cast<TextureFaceType>(face);
        mTriMeshType = static_cast<TriMeshType>(mesh);
    }
    return filer->filerStatus();
}

void HvDbMaterialTextureTableRecordIterator::init(const KtArray<RkDbTextureUnit*>& units) {
    mUnits.removeAll();
    mUnits.append(units);
    mLength = mUnits.length();
}

Vand::ErrorStatus HvDbMaterialTextureTableRecordIterator::getTextureUnit(RkDbTextureUnit*& unit, KtDb::OpenMode mode,
                                                                         bool) {
    // An index of -1, as a failed seek leaves it, and a null entry both answer eOutOfRange, and
    // the caller's pointer is left alone.
    if (mIndex < 0 || mIndex >= mLength || !mUnits[mIndex]) return Vand::eOutOfRange;
    unit = mUnits[mIndex];
    unit->setOpenMode(mode);
    return Vand::eOk;
}

Vand::ErrorStatus HvDbMaterialTextureTableRecordIterator::getTextureUnitId(DbObjectId& id) const {
    if (mIndex < 0 || mIndex >= mLength || !mUnits[mIndex]) return Vand::eOutOfRange;
    id = mUnits[mIndex]->objectId();
    return Vand::eOk;
}

Vand::ErrorStatus HvDbMaterialTextureTableRecordIterator::seek(const RkDbTextureUnit* unit) {
    // Compares pointers only and stops at the first match, so a unit listed twice is found at its
    // lower index.
    for (int32_t i = 0; i < mLength; ++i) {
        if (mUnits[i] == unit) {
            mIndex = i;
            return Vand::eOk;
        }
    }
    mIndex = -1;
    return Vand::eEntityNotFound;
}

Vand::ErrorStatus HvDbMaterialTextureTableRecordIterator::seek(const DbObjectId& id) {
    for (int32_t i = 0; i < mLength; ++i) {
        // The null test must come first, because the entry is asked for its id.
        if (mUnits[i] && mUnits[i]->objectId() == id) {
            mIndex = i;
            return Vand::eOk;
        }
    }
    mIndex = -1;
    return Vand::eEntityNotFound;
}

bool hvSetEntityImageTexture(RkDbEntity* entity, const wchar_t* imagePath) {
    DbHostApplicationServices* services = dbHostApplicationServices();
    HvDbDatabase* db = services ? services->workingDatabase() : nullptr;
    if (!entity || !db) return false;
    HvDbMaterialTextureTable* materials = db->ImpDatabase()->mMaterialTextureTable;
    HvDbTextureTable* textures = db->ImpDatabase()->mTextureTable;
    if (!materials || !textures) return false;

    auto* record = HvDbMaterialTextureTableRecord::cast(entity->MaterialTextureTableRecordId().object());
    // An erased record is treated as none, so the entity moves to a new one instead of drawing on
    // the erased one.
    if (record && record->isErased()) record = nullptr;
    if (!record) {
        record = new HvDbMaterialTextureTableRecord();
        // The drawn number keeps the name apart from those made by earlier calls, as the table
        // refuses a name in use: 120 gives "120_HvDbMaterialTextureTableRecord". The table draws
        // another number for the record's id.
        const std::wstring name = std::to_wstring(db->incIdCount()) + L"_HvDbMaterialTextureTableRecord";
        record->setName(name.c_str());
        DbObjectId recordId;
        if (materials->add(recordId, record) != Vand::eOk) {
            // A refused record was not taken over by the table, so it is still owned here.
            delete record;
            return false;
        }
        entity->MaterialTextureTableRecordId(recordId);
    }

    // The image takes its file name with its path: the table tells pictures
    // apart, and names their records, by file name.
    auto* image = new RkImage();
    image->SetImagePath(imagePath);
    DbObjectId textureId;
    const Vand::ErrorStatus added = textures->add(image, textureId);
    // The table keeps the image it took and hands back the one it already held.
    if (added != Vand::eOk && added != Vand::eDuplicateImage) {
        delete image;
        return false;
    }
    // Reusing unit 0 leaves further units of the record as they are; only the first is given the
    // new texture id.
    RkDbTextureUnit* unit = record->getTextureUnit(0);
    if (unit) {
        unit->LoadTexture(textureId);
    } else {
        unit = new RkDbTextureUnit();
        unit->LoadTexture(textureId);
        if (record->appendDbTextureUnit(unit) != Vand::eOk) delete unit;
    }
    return true;
}
